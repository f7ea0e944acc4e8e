// The mix report's measures on fixtures whose figures are known, and its renders of the
// songs and effects through the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/gen_songs.h"
#include "tools/mix_report_core.h"

namespace {

using namespace mixreport;

constexpr double PI = 3.14159265358979323846;

// Sum of sines: frequency, left amplitude, right amplitude.
struct Tone {
    double hz, left, right;
};
Stereo tones(const std::vector<Tone>& parts, double seconds) {
    Stereo s;
    const size_t n = size_t(seconds * RATE);
    s.left.assign(n, 0.0f);
    s.right.assign(n, 0.0f);
    for (size_t p = 0; p < parts.size(); ++p) {
        const double phase = 2.399963 * double(p);  // spread, so peaks do not pile up
        for (size_t i = 0; i < n; ++i) {
            const double v = std::sin(2 * PI * parts[p].hz * double(i) / RATE + phase);
            s.left[i] += float(parts[p].left * v);
            s.right[i] += float(parts[p].right * v);
        }
    }
    return s;
}

Stereo append(Stereo a, const Stereo& b) {
    a.left.insert(a.left.end(), b.left.begin(), b.left.end());
    a.right.insert(a.right.end(), b.right.begin(), b.right.end());
    return a;
}

// Pitch classes from A: C major is C D E F G A B.
constexpr uint16_t C_MAJOR = (1 << 3) | (1 << 5) | (1 << 7) | (1 << 8) | (1 << 10) | (1 << 0) | (1 << 2);

double note_hz(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

TEST(MixReportLoudness, SinesReadAsTheKWeightingSays) {
    struct Case {
        double hz, left, right, lufs;
    };
    const Case cases[] = {
        {1000, 1.0, 0.0, -3.01},   // full scale in one channel
        {1000, 1.0, 1.0, 0.0},     // both channels add their powers
        {1000, 0.1, 0.1, -20.0},
        // The high pass takes 1.2 dB at 100 Hz; the shelf adds 4 dB at 10 kHz, both against
        // the 0.69 dB that 1 kHz gets.
        {100, 1.0, 1.0, -1.87},
        {10000, 0.5, 0.5, -2.71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        const Stereo s = tones({{c.hz, c.left, c.right}}, 3.0);
        EXPECT_NEAR(integrated_loudness(s), c.lufs, 0.15);
        EXPECT_NEAR(sample_peak_db(s), 20 * std::log10(c.left), 0.01);
    }
    EXPECT_TRUE(std::isnan(integrated_loudness(tones({}, 1.0))));
}

TEST(MixReportLoudness, GatingLeavesOutTheQuietPart) {
    const Stereo loud = tones({{1000, 0.5, 0.5}}, 2.0);
    const Stereo quiet = tones({{1000, 0.005, 0.005}}, 8.0);  // 40 dB under
    const Stereo both = append(loud, quiet);
    // The blocks across the edge count in part (0.34 LU); without the gates the quiet eight
    // seconds would take 7 LU off.
    EXPECT_NEAR(integrated_loudness(both), integrated_loudness(loud) - 0.34, 0.1);
    EXPECT_NEAR(max_momentary_loudness(both), -6.02, 0.1);
}

TEST(MixReportStereo, CorrelationBelow250HzAndMonoLoss) {
    struct Case {
        const char* name;
        std::vector<Tone> parts;
        double correlation, loss;
    };
    const Case cases[] = {
        {"identical", {{100, 0.5, 0.5}, {3000, 0.3, 0.3}}, 1.0, 0.0},
        {"low end opposite", {{100, 0.5, -0.5}}, -1.0, INFINITY},
        // Opposite above 250 Hz only: the low end still correlates, the fold-down loses the top.
        // The K-weighting counts the top 4.4 dB over the low tone.
        {"top opposite", {{80, 0.3, 0.3}, {2000, 0.3, -0.3}}, 1.0, 6.0},
        {"one side", {{100, 0.5, 0.0}}, NAN, 3.01},  // no correlation with silence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Stereo s = tones(c.parts, 2.0);
        if (std::isnan(c.correlation))
            EXPECT_TRUE(std::isnan(low_correlation(s)));
        else
            EXPECT_NEAR(low_correlation(s), c.correlation, 0.01);
        if (std::isinf(c.loss))
            EXPECT_TRUE(mono_loss(s) > 60) << mono_loss(s);
        else
            EXPECT_NEAR(mono_loss(s), c.loss, 0.2);
    }
    // Two unrelated low tones in the two channels: no correlation, half the power folded.
    const Stereo apart = tones({{90, 0.5, 0.0}, {130, 0.0, 0.5}}, 2.0);
    EXPECT_NEAR(low_correlation(apart), 0.0, 0.05);
    EXPECT_NEAR(mono_loss(apart), 3.0, 0.2);
}

TEST(MixReportSpectrum, PinkFixtureSharesAndLowDrift) {
    // Equal tones spaced evenly in log frequency carry equal energy per octave.
    std::vector<Tone> pink;
    for (int i = 0; i < 240; ++i) {
        const double hz = 20.5 * std::pow(19900.0 / 20.5, (i + 0.5) / 240.0);
        pink.push_back({hz, 0.01, 0.01});
    }
    const Stereo s = tones(pink, 2.0);
    double shares[BAND_COUNT];
    band_shares(s, shares);
    const double expected[BAND_COUNT] = {0.0, 0.159, 0.207, 0.301, 0.159, 0.174};
    double sum = 0;
    for (int b = 0; b < BAND_COUNT; ++b) {
        EXPECT_NEAR(shares[b], expected[b], 0.02) << band_names[b];
        EXPECT_NEAR(pink_shares[b], expected[b], 0.001) << band_names[b];
        sum += shares[b];
    }
    EXPECT_NEAR(sum, 1.0, 1e-9);

    const Stereo drift = tones({{8, 0.5, -0.5}, {440, 0.5, 0.5}}, 2.0);
    band_shares(drift, shares);
    EXPECT_NEAR(shares[0], 0.5, 0.02);
    EXPECT_NEAR(shares[3], 0.5, 0.02);
}

TEST(MixReportKey, ChromaFoldsPeaksToPitchClasses) {
    // The C major scale over two octaves, a note at a time, each with two overtones.
    Stereo scale;
    const int steps[] = {-9, -7, -5, -4, -2, 0, 2, 3, 5, 7, 8, 10, 12, 14};  // C4 .. B5
    for (int st : steps) {
        const double f = note_hz(st);
        scale = append(scale, tones({{f, 0.3, 0.3}, {2 * f, 0.1, 0.1}, {4 * f, 0.05, 0.05}}, 0.4));
    }
    const Chroma c = tonal_chroma(scale);
    EXPECT_GT(in_key_share(c, C_MAJOR), 0.97);
    for (int pc = 0; pc < 12; ++pc)
        if (C_MAJOR & (1 << pc)) {
            EXPECT_GT(c.energy[pc], 0.0) << pitch_class_names[pc];
        }
    // One in eight notes out of key (a C sharp at the same level).
    Stereo with_sharp = append(scale, tones({{note_hz(-8), 0.3, 0.3}}, 0.8));
    const Chroma d = tonal_chroma(with_sharp);
    EXPECT_NEAR(in_key_share(d, C_MAJOR), 7.0 / 8.0, 0.05);
    EXPECT_EQ(strongest_outside(d, C_MAJOR), 4);  // C sharp
    EXPECT_STREQ(pitch_class_names[4], "C#");
    // Peaks count up to the top of the band: a C sharp at 8.87 kHz (C#9) as loud as a scale note
    // takes its share, unless the fold stops at 5 kHz.
    const Stereo high = append(scale, tones({{note_hz(-8) * 32, 0.3, 0.3}}, 0.8));
    EXPECT_LT(in_key_share(tonal_chroma(high), C_MAJOR), 0.92);
    EXPECT_GT(in_key_share(tonal_chroma(high, 5000.0), C_MAJOR), 0.97);
    // A low tone at 52 Hz is found (G sharp), one at 30 Hz is below the range.
    const Chroma low = tonal_chroma(tones({{51.9, 0.5, 0.5}, {30, 0.5, 0.5}}, 2.0));
    EXPECT_GT(low.energy[11] / low.total(), 0.99);
    // Noise has no peaks that stand out; the figure is not made of it.
    Stereo noise = tones({}, 2.0);
    uint32_t state = 1;
    for (size_t i = 0; i < noise.frames(); ++i) {
        state = state * 214013u + 2531011u;
        noise.left[i] = noise.right[i] = float(int((state >> 16) & 32767) - 16384) / 65536.0f;
    }
    EXPECT_LT(tonal_chroma(noise).total(), 0.01 * c.total());
}

TEST(MixReportKey, SongKeysAreScalesThatAvoidGSharp) {
    for (int n = 0; n <= 11; ++n) {
        const songgen::SongKey key = songgen::song_key(n);
        int count = 0;
        for (int pc = 0; pc < 12; ++pc) count += (key.pitch_classes >> pc) & 1;
        EXPECT_EQ(count, 7) << n;
        EXPECT_TRUE(key.pitch_classes & (1 << key.root)) << n;
        EXPECT_FALSE(key.pitch_classes & (1 << 11)) << n;
    }
}

// ---- Renders through the engine -------------------------------------------------------------

TEST(MixReportRender, EverySongMeasuresInSaneRanges) {
    for (int n = 0; n <= 11; ++n) {
        SCOPED_TRACE(n);
        EXPECT_GT(song_seconds(n), 5.0);
        EXPECT_LT(song_seconds(n), 60.0);
        const Figures f = measure(render_song(n, 3.0), songgen::song_key(n).pitch_classes);
        EXPECT_GT(f.lufs, -40.0);
        EXPECT_LT(f.lufs, -5.0);
        EXPECT_LE(f.peak_db, 0.0);
        double sum = 0;
        for (double b : f.bands) {
            EXPECT_GE(b, 0.0);
            sum += b;
        }
        EXPECT_NEAR(sum, 1.0, 1e-9);
        EXPECT_GE(f.correlation, -1.0);
        EXPECT_LE(f.correlation, 1.0);
        EXPECT_TRUE(std::isfinite(f.mono_loss));
        EXPECT_GT(f.in_key, 0.3);
        EXPECT_LE(f.in_key, 1.0);
    }
}

TEST(MixReportRender, SoloTracksSumToTheMix) {
    const double seconds = 1.5;
    const Stereo mix = render_song(6, seconds);
    Stereo sum = render_song(6, seconds, 0);
    int sounding = 0;
    for (int t = 0; t < TRACKS; ++t) {
        const Stereo s = t == 0 ? sum : render_song(6, seconds, t);
        if (!std::isnan(sample_peak_db(s))) ++sounding;
        if (t == 0) continue;
        for (size_t i = 0; i < s.frames(); ++i) {
            sum.left[i] += s.left[i];
            sum.right[i] += s.right[i];
        }
    }
    EXPECT_GE(sounding, 8);
    ASSERT_EQ(sum.frames(), mix.frames());
    float worst = 0;
    for (size_t i = 0; i < mix.frames(); ++i)
        worst = std::max({worst, std::fabs(sum.left[i] - mix.left[i]), std::fabs(sum.right[i] - mix.right[i])});
    EXPECT_LE(worst * 32768.0f, 16.0f);  // rounding of each buffer's share
}

TEST(MixReportRender, EffectsPlayToTheirEndAtTheirStep) {
    for (int id : {4, 12}) {
        SCOPED_TRACE(id);
        const Stereo full = render_effect(id, 10);
        const Stereo step9 = render_effect(id, 9);
        ASSERT_FALSE(std::isnan(max_momentary_loudness(full)));
        // Step 9 is 10 dB under full volume.
        EXPECT_NEAR(max_momentary_loudness(full) - max_momentary_loudness(step9), 10.0, 0.2);
        // The last frames are silent: the whole effect was rendered.
        const size_t n = full.frames();
        for (size_t i = n - 512; i < n; ++i) EXPECT_EQ(full.left[i], 0.0f);
    }
    EXPECT_EQ(effect_steps[12], 9);  // kills
    EXPECT_EQ(effect_steps[4], 10);
}

TEST(MixReportRender, ARoleRendersOnlyItsNotes) {
    // Song 2's kick is alone on deck A's first track: its role sounds as that track solo.
    songgen::SongRole roles[songgen::k_measured_roles];
    songgen::song_roles(2, roles);
    ASSERT_STREQ(roles[0].name, "kick");
    const double seconds = 3.0;
    const double role = integrated_loudness(render_song_role(2, seconds, roles[0].tracks, roles[0].instrument_tracks,
                                                             roles[0].instrument));
    EXPECT_NEAR(role, integrated_loudness(render_song(2, seconds, 0)), 0.2);
    // An instrument no note plays leaves the song silent.
    EXPECT_TRUE(std::isnan(integrated_loudness(render_song_role(2, seconds, 0, 0xffff, 63))));
}

// ---- Targets --------------------------------------------------------------------------------

SongFigures meeting_figures() {
    SongFigures f{};
    f.mix.lufs = -16.5;
    f.mix.peak_db = -3.0;
    const double bands[BAND_COUNT] = {0.002, 0.20, 0.20, 0.30, 0.12, 0.178};
    std::copy(bands, bands + BAND_COUNT, f.mix.bands);
    f.mix.correlation = 0.95;
    f.mix.mono_loss = 1.2;
    f.mix.in_key = 0.97;
    const double roles[ROLES] = {-24.0, -25.0, -23.5, -31.0, -22.0, -26.0};
    std::copy(roles, roles + ROLES, f.role_lufs);
    return f;
}

TEST(MixReportTargets, EachMissIsNamed) {
    EXPECT_EQ(song_misses(meeting_figures()), "");
    struct Case {
        const char* miss;
        void (*change)(SongFigures*);
    };
    const Case cases[] = {
        {"20-60", [](SongFigures* f) { f->mix.bands[1] = 0.27, f->mix.bands[3] = 0.23; }},
        {"2k-6k", [](SongFigures* f) { f->mix.bands[4] = 0.05, f->mix.bands[3] = 0.37; }},
        {"<20", [](SongFigures* f) { f->mix.bands[0] = 0.012; }},
        {"key", [](SongFigures* f) { f->mix.in_key = 0.84; }},
        {"loudness", [](SongFigures* f) { f->mix.lufs = -18.1; }},
        {"loudness", [](SongFigures* f) { f->mix.lufs = -13.9; }},
        {"peak", [](SongFigures* f) { f->mix.peak_db = -0.9; }},
        {"corr", [](SongFigures* f) { f->mix.correlation = 0.79; }},
        {"mono", [](SongFigures* f) { f->mix.mono_loss = 1.6; }},
        {"kick/snare/bass", [](SongFigures* f) { f->role_lufs[1] = -26.1; }},
        {"hats", [](SongFigures* f) { f->role_lufs[3] = -29.0; }},  // 5.2 LU under
        {"hats", [](SongFigures* f) { f->role_lufs[3] = -33.0; }},  // 8.8 LU under
        {"lead", [](SongFigures* f) { f->role_lufs[4] = -23.6; }},  // under the bass
        {"lead", [](SongFigures* f) { f->role_lufs[5] = -21.0; }},  // under the pads
        {"lead", [](SongFigures* f) { f->role_lufs[4] = NAN; }},
    };
    for (const Case& c : cases) {
        SongFigures f = meeting_figures();
        c.change(&f);
        EXPECT_EQ(song_misses(f), c.miss);
    }
    // A song without pads is held to the other roles.
    SongFigures no_pads = meeting_figures();
    no_pads.role_lufs[5] = NAN;
    EXPECT_EQ(song_misses(no_pads), "");
}

// The opening eight seconds of every song through the engine: the mix of both decks meets the
// loudness, peak, low-end, stereo and key targets, and its roles their levels. What a song's
// opening is known to miss is listed; anything else missed fails.
TEST(MixReportTargets, EverySongsOpeningMeetsTheTargets) {
    const char* const known[12] = {
        "60-250",  // the title's intro: pads and pluck, the drums come in at bar 2
        "20-60",
        "",
        "",
        "",
        "",
        "",
        "60-250",
        "60-250,kick/snare/bass",
        "20-60,>6k",
        "60-250,2k-6k,>6k,hats",
        "20-60,60-250",
    };

    for (int n = 0; n <= 11; ++n) {
        SCOPED_TRACE(n);
        const SongFigures f = measure_song(n, 8.0);
        const std::string missed = song_misses(f);
        const std::string allowed = std::string(",") + known[n] + ",";
        size_t start = 0;
        while (start < missed.size()) {
            size_t end = missed.find(',', start);
            if (end == std::string::npos) end = missed.size();
            const std::string name = missed.substr(start, end - start);
            EXPECT_NE(allowed.find("," + name + ","), std::string::npos) << "misses " << name << " (" << missed << ")";
            start = end + 1;
        }
        // Never allowed to miss: peak, drift, low-end correlation, key.
        EXPECT_LT(f.mix.peak_db, -1.0);
        EXPECT_LT(f.mix.bands[0], 0.01);
        EXPECT_GT(f.mix.correlation, 0.8);
        EXPECT_GE(f.mix.in_key, 0.85);
    }
}

}  // namespace
