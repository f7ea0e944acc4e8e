// Compares two stretches of a raw capture of the program's output (16-bit stereo at the output
// rate, as SDL's disk audio driver writes it): their loudness, and whether they play different
// music. Each stretch is cut into eight pieces and each piece measured by its semitone
// spectrum; of every way to split the sixteen pieces into two groups of eight, the split into
// the two stretches should be among those whose groups lie furthest apart. Where both
// stretches play the same music every split is as likely to come first, so a rank of r says
// so by chance once in 6435 / r.
// Run by the end-to-end play test: sound_profile <capture> <a begin> <a end> <b begin> <b end>
// (byte offsets) prints
//   rms_a <dBFS> rms_b <dBFS> separation <dB> rank <r> splits <6435>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double rate = 44100.0;
constexpr double pi = 3.14159265358979323846;
constexpr int block = 4096;            // frames per analysed block, Hann-windowed
constexpr int lowest_note = 36;        // C2, 65 Hz (MIDI numbering)
constexpr int note_count = 72;         // up to B7, 3951 Hz
constexpr int bytes_per_frame = 4;
constexpr int pieces = 8;              // of each stretch

// Mono frames (left and right averaged, full scale 1) of bytes [begin, end) of the file.
std::vector<float> read_mono(FILE* f, long begin, long end) {
    std::vector<float> mono;
    if (end <= begin || std::fseek(f, begin - begin % bytes_per_frame, SEEK_SET) != 0) return mono;
    std::vector<int16_t> pairs(size_t(end - begin) / 2);
    pairs.resize(std::fread(pairs.data(), 2, pairs.size(), f) / 2 * 2);
    mono.reserve(pairs.size() / 2);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) mono.push_back(float(pairs[i] + pairs[i + 1]) / 65536.0f);
    return mono;
}

double rms_dbfs(const std::vector<float>& x, size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += double(x[i]) * double(x[i]);
    const double mean = end > begin ? sum / double(end - begin) : 0.0;
    return 10.0 * std::log10(mean + 1e-20);
}

// Power at each semitone of frames [begin, end), in dB, summed over Hann-windowed blocks
// (Goertzel at each note's frequency); the mean over the notes is taken out, so the profile
// says which notes and timbres sound, not how loud.
std::vector<double> semitone_profile(const std::vector<float>& x, size_t begin, size_t end) {
    std::vector<double> power(note_count, 0.0);
    std::vector<double> windowed(block);
    for (size_t start = begin; start + block <= end; start += block / 2) {
        for (int i = 0; i < block; ++i)
            windowed[i] = double(x[start + i]) * (0.5 - 0.5 * std::cos(2.0 * pi * i / block));
        for (int n = 0; n < note_count; ++n) {
            const double hz = 440.0 * std::pow(2.0, (lowest_note + n - 69) / 12.0);
            const double c = 2.0 * std::cos(2.0 * pi * hz / rate);
            double s1 = 0.0, s2 = 0.0;
            for (double v : windowed) {
                const double s0 = v + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            power[n] += s1 * s1 + s2 * s2 - c * s1 * s2;
        }
    }
    double mean = 0.0;
    for (double& p : power) {
        p = 10.0 * std::log10(p + 1e-12);
        mean += p / note_count;
    }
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
            if (((group >> i) & 1) == ((group >> j) & 1)) within += d[i][j], ++within_count;
            else across += d[i][j], ++across_count;
        }
    return across / across_count - within / within_count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: sound_profile <capture> <a begin> <a end> <b begin> <b end>\n");
        return 2;
    }
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::fprintf(stderr, "sound_profile: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::vector<float> a = read_mono(f, std::atol(argv[2]), std::atol(argv[3]));
    const std::vector<float> b = read_mono(f, std::atol(argv[4]), std::atol(argv[5]));
    std::fclose(f);
    const size_t piece_a = a.size() / pieces, piece_b = b.size() / pieces;
    if (piece_a < 4 * block || piece_b < 4 * block) {
        std::fprintf(stderr, "sound_profile: stretches of %zu and %zu frames are too short\n", a.size(), b.size());
        return 2;
    }
    std::vector<std::vector<double>> profiles;
    for (int k = 0; k < pieces; ++k) profiles.push_back(semitone_profile(a, k * piece_a, (k + 1) * piece_a));
    for (int k = 0; k < pieces; ++k) profiles.push_back(semitone_profile(b, k * piece_b, (k + 1) * piece_b));
    std::vector<std::vector<double>> d(2 * pieces, std::vector<double>(2 * pieces, 0.0));
    for (int i = 0; i < 2 * pieces; ++i)
        for (int j = 0; j < 2 * pieces; ++j) d[i][j] = distance(profiles[i], profiles[j]);
    // Every split of the pieces into two groups of `pieces`, each counted once (piece 0 in the
    // first group): the rank of the split into the stretches among them.
    const unsigned stretches = (1u << pieces) - 1;
    const double actual = separation(d, stretches);
    int rank = 1, splits = 0;
    for (unsigned group = 0; group < (1u << (2 * pieces)); ++group) {
        if (!(group & 1) || __builtin_popcount(group) != pieces) continue;
        ++splits;
        if (group != stretches && separation(d, group) >= actual) ++rank;
    }
    std::printf("rms_a %.1f rms_b %.1f separation %.2f rank %d splits %d\n", rms_dbfs(a, 0, a.size()),
                rms_dbfs(b, 0, b.size()), actual, rank, splits);
    return 0;
}
