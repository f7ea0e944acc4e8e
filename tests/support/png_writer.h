// Writes RGBA8 pictures as PNG files (uncompressed deflate), for a person to look at what a
// test drew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gltest {

// `rgba` holds width x height pixels, bottom row first (as glReadPixels gives them); the
// file shows the top row first. True when the whole file was written.
bool write_png_rgba(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace gltest
