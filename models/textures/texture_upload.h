// The four ways a generated RGBA8 image reaches GL: level 0 of a name the caller made, linear
// filtering, no mipmaps; a grey image (red, green and blue equal everywhere) is stored as
// luminance and alpha. Main thread only; the name stays bound to the active unit.
#pragma once

#include <cstdint>

struct ModelLibrary;

constexpr int32_t staging_image_pixels = 1024 * 1024;

// Through a static staging copy (at most 1,048,576 pixels; a larger or negative size ends the
// process with 34726), GL_REPEAT.
void upload_texture_repeat(ModelLibrary* lib, int32_t name, const uint8_t* pixels, int32_t width, int32_t height);
// Through a second staging copy, GL_CLAMP.
void upload_texture_clamp(ModelLibrary* lib, int32_t name, const uint8_t* pixels, int32_t width, int32_t height);
// 4096 x 4096 straight from the caller's image, GL_REPEAT; a grey one is packed into a block
// made for the call (exit 34725 when it cannot be made).
void upload_texture_4096(ModelLibrary* lib, int32_t name, const uint8_t* pixels);
// 512 x 512 straight from the caller's image, GL_REPEAT.
void upload_texture_512(ModelLibrary* lib, int32_t name, const uint8_t* pixels);

// The staging copies of the last uploads (tests).
const uint8_t* repeat_staging_pixels();
const uint8_t* clamp_staging_pixels();
