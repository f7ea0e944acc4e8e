// Test support: writes an 8-bit RGB picture as a PNG file (stored deflate blocks, no zlib).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testpng {

// rgb holds width x height x 3 bytes, top row first. False when the file cannot be written.
bool write_png_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// The PNG bytes themselves.
std::vector<uint8_t> encode_png_rgb(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace testpng
