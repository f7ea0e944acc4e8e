// The help picture: 98 x 83 pixels, four printable characters a pixel (6 bits each, minus
// 33), row-major from the top left.
#pragma once

#include <cstdint>

constexpr int32_t help_picture_columns = 98;
constexpr int32_t help_picture_rows = 83;
constexpr int32_t help_picture_length = help_picture_columns * help_picture_rows * 4;  // 32,536

extern const char* const help_picture_text;  // help_picture_length characters

// The colour of one pixel from its four characters, each channel 0..255.
void decode_picture_pixel(const char* characters, int32_t rgb[3]);
