// The sound profile's measures: compares two stretches of a raw capture of the program's output
// (16-bit stereo at the output rate, as SDL's disk audio driver writes it) by their loudness
// and by whether they play different music. Each stretch is cut into eight pieces and each
// piece measured by its semitone spectrum; of every way to split the sixteen pieces into two
// groups of eight, the split into the two stretches should be among those whose groups lie
// furthest apart. Where both stretches play the same music every split is as likely to come
// first, so a rank of r says so by chance once in 6435 / r.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace soundprofile {

constexpr double rate = 44100.0;
constexpr int bytes_per_frame = 4;  // 16-bit left and right
constexpr int block = 4096;         // frames per analysed block, Hann-windowed
constexpr int pieces = 8;           // of each stretch
// Frames a stretch needs at least: four blocks in each piece.
constexpr size_t shortest_stretch = size_t(pieces) * 4 * block;
// Ways to split the sixteen pieces into two groups of eight, each counted once.
constexpr int split_count = 6435;

// What the tool prints of two stretches a and b.
struct Comparison {
    double rms_a = 0.0, rms_b = 0.0;  // dBFS; -200 for silence
    double separation = 0.0;          // dB, mean profile distance across less within
    int rank = 0;                     // of the split into a and b, 1 = furthest apart
    int splits = 0;
};

// A stretch of the capture as byte offsets [begin, end), taken in whole frames.
struct ByteRange {
    long begin = 0, end = 0;
};

// Mono frames (left and right averaged, full scale 1) of 16-bit stereo bytes; a trailing part
// of a frame is left out.
std::vector<float> mono_frames(const unsigned char* bytes, size_t count);

// Compares two stretches of mono frames at the output rate. False, with the reason in *error,
// when either is shorter than shortest_stretch.
bool compare_stretches(const std::vector<float>& a, const std::vector<float>& b, Comparison* out,
                       std::string* error);

// Reads stretches a and b of the capture at `path` and compares them. False, with the reason
// in *error, when the file cannot be read, a range is empty, reversed or not within the file,
// or a stretch is too short.
bool profile_capture(const char* path, ByteRange a, ByteRange b, Comparison* out, std::string* error);

// The tool: sound_profile <capture> <a begin> <a end> <b begin> <b end> prints
//   rms_a <dBFS> rms_b <dBFS> separation <dB> rank <r> splits <6435>
// on `out` and returns 0; else writes the usage or the reason on `err` and returns 2.
int run_sound_profile(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace soundprofile
