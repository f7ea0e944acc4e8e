// The sample generator's output: PCM conversion and WAVE files.
#include "tools/samples/wave_file.h"

#include <cmath>
#include <cstdio>

namespace samplegen {

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Writes the two bytes least significant first, as WAVE fields are little-endian.
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Copies exactly four characters and no terminator.
void put_tag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> wave_bytes(const std::vector<int16_t>& data) {
    uint32_t data_bytes = uint32_t(data.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(k_header_bytes + data_bytes);
    put_tag(b, "RIFF");
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk with its header
    // (8 + 18) and the data header (8) make 38, plus the frames.
    put32(b, 38 + data_bytes);
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    // An 18-byte fmt body includes the extension-size field written below, which puts the first
    // frame at byte 46.
    put32(b, 18);
    put16(b, 1);       // PCM
    put16(b, 2);       // stereo
    put32(b, k_rate);  // frames per second
    put32(b, k_rate * 4);
    put16(b, 4);   // bytes per frame
    put16(b, 16);  // bits per sample
    put16(b, 0);   // no extension
    put_tag(b, "data");
    put32(b, data_bytes);
    for (int16_t s : data) put16(b, uint16_t(s));
    return b;
}

std::vector<int16_t> to_pcm(const Stereo& s) {
    std::vector<int16_t> out;
    out.reserve(s.left.size() * 2 + k_silent_tail * 2);
    for (size_t i = 0; i < s.left.size(); ++i) {
        // The clamp keeps full scale at ±32767, so -32768 never appears; halves round away from
        // zero.
        out.push_back(int16_t(std::lround(clampd(s.left[i], -1.0, 1.0) * 32767.0)));
        out.push_back(int16_t(std::lround(clampd(s.right[i], -1.0, 1.0) * 32767.0)));
    }
    // The tail is k_silent_tail frames of two zero samples each.
    out.insert(out.end(), size_t(k_silent_tail * 2), int16_t(0));
    return out;
}

Sample finish(const std::string& name, Stereo s, double peak, bool keep_dc) {
    // The offset is removed before scaling, so the peak is measured on the final waveform.
    if (!keep_dc) remove_dc(s);
    scale_to_peak(s, peak);
    return Sample{name, to_pcm(s)};
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write; either failure returns false.
    return std::fclose(f) == 0 && ok;
}

}  // namespace samplegen
