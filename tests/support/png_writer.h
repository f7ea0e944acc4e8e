// Test support: writes an 8-bit RGB image as a PNG file so a person can look at what a test
// drew. Uncompressed (stored deflate blocks); no library needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngout {

// `rgb` holds width x height pixels of three bytes, top row first. False when the file
// cannot be written.
bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// The bytes write_rgb_png writes.
std::vector<uint8_t> encode_rgb_png(int width, int height, const std::vector<uint8_t>& rgb);

// `rgba` as glReadPixels gives it (bottom row first); the file shows the top row first.
bool write_gl_rgba_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace pngout
