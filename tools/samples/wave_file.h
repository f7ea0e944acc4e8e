// The sample generator's output: 16-bit PCM after scaling, closed by a silent tail, and the
// WAVE file around it (stereo, 44,100 Hz, an 18-byte fmt chunk, so the frames start at byte
// 46, where the engine reads them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/samples/dsp.h"

namespace samplegen {

constexpr int k_header_bytes = 46;
constexpr int k_silent_tail = 256;  // frames of silence that close every sample

struct Sample {
    std::string name;
    std::vector<int16_t> data;  // interleaved left, right
};

// Converts to 16 bits (full scale 1.0) and appends the silent tail.
std::vector<int16_t> to_pcm(const Stereo& s);
// Scales to `peak` (after removing the offset unless `keep_dc`), then converts.
Sample finish(const std::string& name, Stereo s, double peak, bool keep_dc = false);
// The bytes of the WAVE file of `data`.
std::vector<uint8_t> wave_bytes(const std::vector<int16_t>& data);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace samplegen
