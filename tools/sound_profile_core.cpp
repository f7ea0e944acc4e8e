/*
 * Reads two byte ranges of a raw 16-bit stereo capture, mixes each to mono and reports their
 * loudness and how clearly their music differs. run_sound_profile parses the arguments,
 * profile_capture reads both stretches through read_stretch and mono_frames, and compare_stretches
 * does the comparison. Each stretch is cut into `pieces` equal pieces, each piece becomes a
 * semitone profile, and every pair of profiles gets an RMS distance. The split of the pieces into
 * their own stretches is then ranked by separation against every other split into two equal
 * groups.
 */
#include "tools/sound_profile_core.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace soundprofile {

namespace {

constexpr double pi = 3.14159265358979323846;
// Note n is MIDI note 36 + n, so n = 0 gives 440 · 2^(-33/12) ≈ 65.4 Hz.
constexpr int lowest_note = 36;  // C2, 65 Hz (MIDI numbering)
constexpr int note_count = 72;   // up to B7, 3951 Hz

double rms_dbfs(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) sum += double(v) * double(v);
    const double mean = x.empty() ? 0.0 : sum / double(x.size());
    // The tiny offset keeps the logarithm finite for silence or an empty stretch, which comes out
    // at -200 dB.
    return 10.0 * std::log10(mean + 1e-20);
}

// Power at each semitone of frames [begin, end), in dB, summed over Hann-windowed blocks
// (Goertzel at each note's frequency); the mean over the notes is taken out, so the profile
// says which notes and timbres sound, not how loud.
std::vector<double> semitone_profile(const std::vector<float>& x, size_t begin, size_t end) {
    std::vector<double> power(note_count, 0.0);
    std::vector<double> windowed(block);
    // Blocks overlap by half; a tail shorter than a block is skipped, so a range shorter than one
    // block leaves every power at zero and the profile all zeros.
    for (size_t start = begin; start + block <= end; start += block / 2) {
        for (int i = 0; i < block; ++i)
            windowed[i] = double(x[start + i]) * (0.5 - 0.5 * std::cos(2.0 * pi * i / block));
        for (int n = 0; n < note_count; ++n) {
            const double hz = 440.0 * std::pow(2.0, (lowest_note + n - 69) / 12.0);
            // Goertzel coefficient 2cos(2πf/rate) for the note's frequency.
            const double c = 2.0 * std::cos(2.0 * pi * hz / rate);
            double s1 = 0.0, s2 = 0.0;
            for (double v : windowed) {
                const double s0 = v + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            // Squared magnitude at the note's frequency, taken from the last two filter states.
            power[n] += s1 * s1 + s2 * s2 - c * s1 * s2;
        }
    }
    double mean = 0.0;
    for (double& p : power) {
        p = 10.0 * std::log10(p + 1e-12);
        mean += p / note_count;
    }
    // Taking out the mean makes a stretch played uniformly louder give the same profile.
    for (double& p : power) p -= mean;
    return power;
}

// Root mean square of the difference of two profiles, in dB.
double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (int n = 0; n < note_count; ++n) sum += (a[n] - b[n]) * (a[n] - b[n]);
    return std::sqrt(sum / note_count);
}

// How far the pieces of one group lie from the other's against how far they lie within
// their groups: the mean distance across less the mean distance within.
double separation(const std::vector<std::vector<double>>& d, unsigned group) {
    double across = 0.0, within = 0.0;
    int across_count = 0, within_count = 0;
    for (int i = 0; i < int(d.size()); ++i)
        for (int j = i + 1; j < int(d.size()); ++j) {
            // Bit i of `group` says which group piece i is in; a pair counts as within when both
            // bits agree.
            if (((group >> i) & 1) == ((group >> j) & 1)) within += d[i][j], ++within_count;
            else across += d[i][j], ++across_count;
        }
    return across / across_count - within / within_count;
}

std::string range_text(const char* name, ByteRange r) {
    return std::string("stretch ") + name + " (bytes " + std::to_string(r.begin) + " to " + std::to_string(r.end) + ")";
}

// The stretch's frames, or false with the reason.
bool read_stretch(std::FILE* f, long file_bytes, const char* name, ByteRange r, std::vector<float>* out,
                  std::string* error) {
    if (r.begin < 0 || r.end <= r.begin) {
        *error = range_text(name, r) + " is empty or reversed";
        return false;
    }
    if (r.end > file_bytes) {
        *error = range_text(name, r) + " ends past the capture's " + std::to_string(file_bytes) + " bytes";
        return false;
    }
    // The seek rounds the start down to a whole frame so samples stay aligned; for example a start
    // of 10 seeks to 8 when a frame is 4 bytes.
    std::vector<unsigned char> bytes(size_t(r.end - r.begin));
    if (std::fseek(f, r.begin - r.begin % bytes_per_frame, SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        *error = "cannot read " + range_text(name, r);
        return false;
    }
    *out = mono_frames(bytes.data(), bytes.size());
    return true;
}

// A whole decimal number, or false.
bool parse_offset(const char* text, long* out) {
    char* end = nullptr;
    errno = 0;
    *out = std::strtol(text, &end, 10);
    // Accepts only when at least one digit was read, nothing follows and there was no overflow;
    // negative values pass here and are refused by read_stretch.
    return end != text && *end == '\0' && errno == 0;
}

}  // namespace

std::vector<float> mono_frames(const unsigned char* bytes, size_t count) {
    std::vector<float> mono;
    mono.reserve(count / bytes_per_frame);
    // A trailing partial frame is ignored.
    for (size_t i = 0; i + bytes_per_frame <= count; i += bytes_per_frame) {
        const auto left = int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8));
        const auto right = int16_t(uint16_t(bytes[i + 2] | bytes[i + 3] << 8));
        // Dividing the sum of two 16-bit samples by 65536 keeps the mono value within [-1, 1).
        mono.push_back(float(left + right) / 65536.0f);
    }
    return mono;
}

bool compare_stretches(const std::vector<float>& a, const std::vector<float>& b, Comparison* out,
                       std::string* error) {
    if (a.size() < shortest_stretch || b.size() < shortest_stretch) {
        *error = "stretches of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
                 " frames are too short (each needs " + std::to_string(shortest_stretch) + ")";
        return false;
    }
    // Frames past the last whole piece are left out.
    const size_t piece_a = a.size() / pieces, piece_b = b.size() / pieces;
    std::vector<std::vector<double>> profiles;
    for (int k = 0; k < pieces; ++k) profiles.push_back(semitone_profile(a, k * piece_a, (k + 1) * piece_a));
    for (int k = 0; k < pieces; ++k) profiles.push_back(semitone_profile(b, k * piece_b, (k + 1) * piece_b));
    std::vector<std::vector<double>> d(2 * pieces, std::vector<double>(2 * pieces, 0.0));
    for (int i = 0; i < 2 * pieces; ++i)
        for (int j = 0; j < 2 * pieces; ++j) d[i][j] = distance(profiles[i], profiles[j]);
    // Every split of the pieces into two groups of `pieces`, each counted once (piece 0 in the
    // first group): the rank of the split into the stretches among them.
    const unsigned stretches = (1u << pieces) - 1;
    Comparison c;
    // The mask with the low `pieces` bits set puts the first stretch's pieces in one group and the
    // second's in the other.
    c.separation = separation(d, stretches);
    c.rank = 1;
    for (unsigned group = 0; group < (1u << (2 * pieces)); ++group) {
        // Requiring bit 0 counts each split once, not also its complement.
        if (!(group & 1) || __builtin_popcount(group) != pieces) continue;
        ++c.splits;
        // Ties count against the stretches, so rank 1 means every other split separates strictly
        // less.
        if (group != stretches && separation(d, group) >= c.separation) ++c.rank;
    }
    c.rms_a = rms_dbfs(a);
    c.rms_b = rms_dbfs(b);
    *out = c;
    return true;
}

bool profile_capture(const char* path, ByteRange a, ByteRange b, Comparison* out, std::string* error) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    long file_bytes = -1;
    // If the seek or tell fails, file_bytes stays -1, no stretch is read and the error is set
    // after closing.
    if (std::fseek(f, 0, SEEK_END) == 0) file_bytes = std::ftell(f);
    std::vector<float> frames_a, frames_b;
    const bool read = file_bytes >= 0 && read_stretch(f, file_bytes, "a", a, &frames_a, error) &&
                      read_stretch(f, file_bytes, "b", b, &frames_b, error);
    std::fclose(f);
    if (file_bytes < 0) *error = std::string("cannot read ") + path;
    return read && compare_stretches(frames_a, frames_b, out, error);
}

int run_sound_profile(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    // Every failure, usage or reading, exits with 2.
    if (argc != 6) {
        std::fprintf(err, "usage: sound_profile <capture> <a begin> <a end> <b begin> <b end>\n");
        return 2;
    }
    long offsets[4] = {};
    for (int k = 0; k < 4; ++k) {
        if (!parse_offset(argv[2 + k], &offsets[k])) {
            std::fprintf(err, "sound_profile: '%s' is not a byte offset\n", argv[2 + k]);
            return 2;
        }
    }
    Comparison c;
    std::string error;
    if (!profile_capture(argv[1], {offsets[0], offsets[1]}, {offsets[2], offsets[3]}, &c, &error)) {
        std::fprintf(err, "sound_profile: %s\n", error.c_str());
        return 2;
    }
    std::fprintf(out, "rms_a %.1f rms_b %.1f separation %.2f rank %d splits %d\n", c.rms_a, c.rms_b, c.separation,
                 c.rank, c.splits);
    return 0;
}

}  // namespace soundprofile
