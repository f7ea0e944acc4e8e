// Renders songs and sound effects through the engine offline and prints what the mix
// measures: per song the mix of both decks, each deck and each track.
//
//   mix_report [--seconds S] [--no-effects] [--no-tracks] [song ...]
//
// Songs default to 0 to 11, played whole; effects are measured at their volume steps
// against the songs measured.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/gen_songs.h"
#include "tools/mix_report_core.h"

using namespace mixreport;

namespace {

// NaN prints "-" right-aligned in width columns, so width must equal what format prints: " %6.1f"
// takes 7 characters.
void print_value(double v, const char* format, int width) {
    if (std::isnan(v))
        std::printf("%*s", width, "-");
    else
        std::printf(format, v);
}

void print_header() {
    // These widths must match the formats print_row uses for each column.
    std::printf("%-7s %7s %6s", "part", "LUFS", "peak");
    for (const char* b : band_names) std::printf(" %6s", b);
    std::printf(" %8s %6s %6s %s\n", "corr<250", "mono", "inkey", "most out of key");
}

void print_row(const char* name, const Figures& f) {
    std::printf("%-7s ", name);
    // NaN loudness means no block passed the gate, so the row ends after the loudness column.
    if (std::isnan(f.lufs)) {
        std::printf("%7s  (silent)\n", "-");
        return;
    }
    print_value(f.lufs, "%7.1f", 7);
    print_value(f.peak_db, " %6.1f", 7);
    // Shares are fractions, printed as percent: 0.159 shows as 15.9.
    for (double b : f.bands) print_value(b * 100, " %6.1f", 7);
    print_value(f.correlation, " %8.2f", 9);
    print_value(f.mono_loss, " %6.1f", 7);
    print_value(f.in_key, " %6.2f", 7);
    // outside is -1 when no out-of-key pitch class has energy, and then nothing is printed.
    if (f.outside >= 0) std::printf(" %s %.2f", pitch_class_names[f.outside], f.outside_share);
    std::printf("\n");
}

std::string key_text(uint16_t mask) {
    std::string s;
    // Bit pc names pitch class pc, so mask 0x009 (bits 0 and 3) gives "A C".
    for (int pc = 0; pc < 12; ++pc)
        if (mask & (1u << pc)) s += std::string(s.empty() ? "" : " ") + pitch_class_names[pc];
    return s;
}

void add(Stereo* sum, const Stereo& s) {
    // The first call copies s; later calls add sample by sample over s's length, so no later
    // signal may be longer than the first. Sums are not clipped.
    if (sum->left.empty()) {
        *sum = s;
        return;
    }
    for (size_t i = 0; i < s.frames(); ++i) {
        sum->left[i] += s.left[i];
        sum->right[i] += s.right[i];
    }
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 0;  // whole songs
    bool effects = true, tracks = true;
    std::vector<int> songs;
    // "--seconds" with no value falls through to the usage message. A song must start with a digit
    // and read at most 11 through atoi, so "12" is refused and "3x" means song 3.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-effects"))
            effects = false;
        else if (!std::strcmp(argv[i], "--no-tracks"))
            tracks = false;
        else if (argv[i][0] >= '0' && argv[i][0] <= '9' && std::atoi(argv[i]) <= 11)
            songs.push_back(std::atoi(argv[i]));
        else {
            std::fprintf(stderr, "usage: mix_report [--seconds S] [--no-effects] [--no-tracks] [song 0-11 ...]\n");
            return 2;
        }
    }
    if (songs.empty())
        for (int n = 0; n <= 11; ++n) songs.push_back(n);

    std::vector<Figures> mixes;
    std::printf("Band shares in %%; pink noise:");
    for (int b = 0; b < BAND_COUNT; ++b) std::printf(" %s %.1f", band_names[b], pink_shares[b] * 100);
    std::printf("\n");
    for (int n : songs) {
        const songgen::SongKey key = songgen::song_key(n);
        // Without --seconds, each song is measured over its own length from song_seconds.
        const double length = seconds > 0 ? seconds : song_seconds(n);
        std::printf("\nsong %d  key %s (%s)  %.1f s\n", n, pitch_class_names[key.root], key_text(key.pitch_classes).c_str(),
                    length);
        print_header();
        const SongFigures song = measure_song(n, length);
        const Figures& mix = song.mix;
        mixes.push_back(mix);
        print_row("mix", mix);
        if (tracks) {
            // Deck figures come from summing the solo renders, tracks 0 to 7 into A and 8 on into
            // B by t / 8, not from rendering each deck.
            Stereo decks[2];
            Figures figures[TRACKS];
            for (int t = 0; t < TRACKS; ++t) {
                const Stereo s = render_song(n, length, t);
                figures[t] = measure(s, key.pitch_classes);
                add(&decks[t / 8], s);
            }
            print_row("deck A", measure(decks[0], key.pitch_classes));
            print_row("deck B", measure(decks[1], key.pitch_classes));
            for (int t = 0; t < TRACKS; ++t) {
                char name[8];
                // t = 11 gives "B3".
                std::snprintf(name, sizeof name, "%c%d", t < 8 ? 'A' : 'B', t % 8);
                print_row(name, figures[t]);
            }
        }
        std::printf("roles (LUFS):");
        for (int r = 0; r < ROLES; ++r) {
            std::printf(" %s ", role_names[r]);
            // Width 1 prints a role missing from this song as a bare "-".
            print_value(song.role_lufs[r], "%.1f", 1);
        }
        std::printf("\n");
        const std::string missed = song_misses(song);
        std::printf("targets: %s\n", missed.empty() ? "all met" : missed.c_str());
    }

    std::printf("\nMixes of both decks\n");
    std::printf("%4s ", "song");
    print_header();
    // loudest starts at minus infinity so the first mix sets it.
    double sum_lufs = 0, loudest = -INFINITY;
    for (size_t i = 0; i < songs.size(); ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "%d", songs[i]);
        std::printf("%4s ", name);
        print_row("mix", mixes[i]);
        sum_lufs += mixes[i].lufs;
        loudest = std::max(loudest, mixes[i].lufs);
    }
    // songs is never empty here, since an empty list was filled with 0 to 11.
    const double mean_lufs = sum_lufs / double(songs.size());

    if (effects) {
        std::printf("\nSound effects at their volume steps (loudness: the loudest 400 ms), music %.1f LUFS mean, "
                    "%.1f loudest\n",
                    mean_lufs, loudest);
        std::printf("%6s %4s %7s %6s %7s %9s %9s\n", "effect", "step", "seconds", "peak", "LUFS", "over mean",
                    "over top");
        for (int id = 0; id < EFFECTS; ++id) {
            const Stereo s = render_effect(id, effect_steps[id]);
            const double l = max_momentary_loudness(s);
            std::printf("SFX_%-2d %4d %7.2f", id + 1, effect_steps[id], s.frames() / RATE);
            print_value(sample_peak_db(s), " %6.1f", 7);
            print_value(l, " %7.1f", 8);
            // Positive values mean the effect's loudest 400 ms is louder than the mean or loudest
            // song.
            print_value(l - mean_lufs, " %9.1f", 10);
            print_value(l - loudest, " %9.1f", 10);
            std::printf("\n");
        }
    }
    return 0;
}
