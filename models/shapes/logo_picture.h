// The logo picture: a 100 x 50 picture of coloured points, compiled once into logo_list.
//
// The picture is stored as 20,000 printable characters, four per pixel, rows from the top
// down, each row left to right; each character is one 6-bit digit (its code minus 33), and
// the four digits of a pixel, most significant first, give its red, green and blue bytes.
#pragma once

#include <cstdint>

constexpr int32_t logo_columns = 100;
constexpr int32_t logo_rows = 50;
constexpr int32_t logo_char_count = logo_columns * logo_rows * 4;

// The stored picture (exactly logo_char_count characters, no terminator needed).
extern const char* const logo_picture_chars;

extern int32_t logo_list;

struct LogoRgb {
    int32_t r, g, b;  // 0..255
};
// Decodes the four characters of one pixel.
LogoRgb decode_logo_pixel(const char* four);

struct LogoPoint {
    int32_t x, y;  // x 0..99, y 0..-49
    float r, g, b;
};
// The colour a pixel is drawn in at phase f: bright pixels (r + g + b above 1) become an
// orange whose brightness depends on the pixel and the phase.
void colour_logo_pixel(LogoRgb rgb, float phase, float out[3]);
// The phase after one pixel: sqrt(f x 0.01) + f + 0.01.
float advance_logo_phase(float phase);
// The 5,000 points of the list in emission order.
void fill_logo_points(LogoPoint* out);

// Compiles logo_list (GL_POINTS) under the list-compile guard (exit 9499 when a list is
// already open). Main thread, start-up; no random draws.
void build_logo_image_list();
