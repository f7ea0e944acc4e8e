// The embedded instruments and sound effects: layout, sizes, levels and the fixed values
// that the oscillators read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/deck.h"
#include "audio/offline_decks.h"
#include "audio/voice.h"
#include "dsp/effects.h"
#include "platform/platform.h"
#include "tools/gen_songs.h"
#include "tools/mix_report_core.h"

namespace {

constexpr int k_instrument_count = 33;
constexpr int k_effect_count = 19;
constexpr size_t k_data_start = 46;

struct Wave {
    std::string name;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
};

uint32_t read32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t read16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

Wave find_wave(const std::string& name) {
    Wave w;
    w.name = name;
    plat::ResourceBytes r;
    if (plat::find_resource(name.c_str(), "WAVE", &r)) {
        w.bytes = r.data;
        w.size = r.size;
    }
    return w;
}

std::vector<Wave> all_waves() {
    std::vector<Wave> out;
    for (int n = 1; n <= k_instrument_count; ++n) out.push_back(find_wave("INS_" + std::to_string(n)));
    for (int n = 1; n <= k_effect_count; ++n) out.push_back(find_wave("SFX_" + std::to_string(n)));
    return out;
}

// What the engine plays: the bytes from 46 on, as long as the RIFF size says minus 46.
size_t engine_bytes(const Wave& w) { return size_t(read32(w.bytes + 4)) - k_data_start; }

// Signed 16-bit value at byte `offset` of the frames, as the oscillators read it.
int value_at(const Wave& w, size_t offset) {
    return int16_t(read16(w.bytes + k_data_start + offset));
}

int sample(const Wave& w, size_t index) { return value_at(w, index * 2); }

size_t frame_total(const Wave& w) { return engine_bytes(w) / 4; }

double mono(const Wave& w, size_t frame) { return (sample(w, frame * 2) + sample(w, frame * 2 + 1)) * 0.5; }

int remainder_of(int v, int m) { return v % m; }
int abs_remainder(int v, int m) { return std::abs(v) % m; }

// ---- Layout --------------------------------------------------------------------------------

TEST(SamplesLayout, EveryWaveHasTheFixedHeader) {
    for (const Wave& w : all_waves()) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        ASSERT_GT(w.size, k_data_start);
        const unsigned char* b = w.bytes;
        EXPECT_EQ(std::memcmp(b, "RIFF", 4), 0);
        EXPECT_EQ(read32(b + 4), w.size - 8);
        EXPECT_EQ(std::memcmp(b + 8, "WAVE", 4), 0);
        EXPECT_EQ(std::memcmp(b + 12, "fmt ", 4), 0);
        EXPECT_EQ(read32(b + 16), 18u);
        EXPECT_EQ(read16(b + 20), 1);       // PCM
        EXPECT_EQ(read16(b + 22), 2);       // stereo
        EXPECT_EQ(read32(b + 24), 44100u);  // frames per second
        EXPECT_EQ(read32(b + 28), 176400u);
        EXPECT_EQ(read16(b + 32), 4);
        EXPECT_EQ(read16(b + 34), 16);
        EXPECT_EQ(read16(b + 36), 0);  // no fmt extension
        EXPECT_EQ(std::memcmp(b + 38, "data", 4), 0);
        // The data chunk is the only other chunk and runs to the end.
        EXPECT_EQ(read32(b + 42), w.size - k_data_start);
        EXPECT_EQ((w.size - k_data_start) % 4, 0u);
    }
}

TEST(SamplesLayout, SizesFitTheirUse) {
    for (int n = 1; n <= k_instrument_count; ++n) {
        Wave w = find_wave("INS_" + std::to_string(n));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        EXPECT_GE(w.size - k_data_start, 4096u);
        // The oscillators read fixed values up to byte 2050 and spectra of 128 frames.
        EXPECT_GT(engine_bytes(w), 2052u + 512u);
    }
    for (int n = 1; n <= k_effect_count; ++n) {
        Wave w = find_wave("SFX_" + std::to_string(n));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        EXPECT_LE(w.size - k_data_start, 500000u);  // one sound-effect channel
    }
}

TEST(SamplesLayout, InstrumentsEndInSilence) {
    for (int n = 1; n <= k_instrument_count; ++n) {
        Wave w = find_wave("INS_" + std::to_string(n));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        // The last 128 frames that the engine plays are silent (so are the file's last ones).
        size_t frames = frame_total(w);
        for (size_t f = frames - 128; f < frames; ++f) {
            ASSERT_EQ(sample(w, f * 2), 0) << "frame " << f;
            ASSERT_EQ(sample(w, f * 2 + 1), 0) << "frame " << f;
        }
        size_t file_frames = (w.size - k_data_start) / 4;
        for (size_t f = file_frames - 128; f < file_frames; ++f) ASSERT_EQ(sample(w, f * 2) | sample(w, f * 2 + 1), 0);
    }
}

// ---- Levels --------------------------------------------------------------------------------

TEST(SamplesLevels, SoundAndNoClipping) {
    for (const Wave& w : all_waves()) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        size_t count = engine_bytes(w) / 2;
        double sum = 0.0;
        int peak = 0;
        int run[2] = {0, 0};
        int longest = 0;
        for (size_t i = 0; i < count; ++i) {
            int v = sample(w, i);
            sum += double(v) * v;
            peak = std::max(peak, std::abs(v));
            int& r = run[i % 2];
            r = std::abs(v) >= 32767 ? r + 1 : 0;
            longest = std::max(longest, r);
        }
        double rms = std::sqrt(sum / double(count));
        EXPECT_GT(rms, 300.0);     // clearly audible (above -40 dBFS)
        EXPECT_GT(peak, 6000);     // and not left at a whisper (levelled by loudness, a
                                   // sound with a quiet body peaks near -15 dBFS)
        EXPECT_LT(longest, 2);     // no flat-topped runs at full scale
    }
}

// ---- Keyboards -----------------------------------------------------------------------------

struct Keyboard {
    int instrument;
    int first_note;
    double segment_seconds;
};

const Keyboard k_keyboards[] = {
    {13, 19, 0.5}, {14, 19, 0.5}, {15, 39, 0.5}, {16, 39, 0.5}, {17, 39, 0.5}, {18, 39, 1.0}, {19, 39, 1.0},
};

double midi_note_hz(int note) {
    static const double base[12] = {27.5, 29.14, 30.87, 32.7, 34.65, 36.71, 38.89, 41.2, 43.65, 46.25, 49.0, 51.5};
    return base[note % 12] * double(1 << (note / 12));
}

// Normalised autocorrelation of the mono signal (its mean removed) at a fractional lag.
double correlation(const Wave& w, size_t from, size_t frames, double lag) {
    size_t whole = size_t(lag);
    double frac = lag - double(whole);
    std::vector<double> x(frames), y(frames);
    double mx = 0.0, my = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        x[i] = mono(w, from + i);
        y[i] = mono(w, from + i + whole) * (1.0 - frac) + mono(w, from + i + whole + 1) * frac;
        mx += x[i];
        my += y[i];
    }
    mx /= double(frames);
    my /= double(frames);
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        xy += (x[i] - mx) * (y[i] - my);
        xx += (x[i] - mx) * (x[i] - mx);
        yy += (y[i] - my) * (y[i] - my);
    }
    return xy / std::sqrt(xx * yy + 1e-9);
}

TEST(SamplesKeyboards, EachSegmentHoldsItsNoteAndEndsSilent) {
    for (const Keyboard& k : k_keyboards) {
        Wave w = find_wave("INS_" + std::to_string(k.instrument));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        size_t seg = size_t(k.segment_seconds * 44100.0 + 0.5);
        ASSERT_GE(frame_total(w), seg * 24);
        for (int s : {0, 7, 12, 23}) {
            SCOPED_TRACE(s);
            size_t start = seg * size_t(s);
            // Heard from the segment start, silent over its last 256 frames.
            double energy = 0.0;
            for (size_t f = start; f < start + 4410; ++f) energy += mono(w, f) * mono(w, f);
            EXPECT_GT(std::sqrt(energy / 4410.0), 500.0);
            for (size_t f = start + seg - 256; f < start + seg; ++f) ASSERT_LE(std::abs(mono(w, f)), 64.0);
            // The note's period fits better than a semitone either side.
            double lag = 44100.0 / midi_note_hz(k.first_note + s);
            size_t from = start + 2205;
            double at = correlation(w, from, 2048, lag);
            EXPECT_GT(at, correlation(w, from, 2048, lag * 1.0594631));
            EXPECT_GT(at, correlation(w, from, 2048, lag / 1.0594631));
            EXPECT_GT(at, 0.5);
        }
    }
}

// ---- Oscillator sources ----------------------------------------------------------------------

TEST(SamplesSources, SpectrumSourcesRepeatEvery128Frames) {
    // The spectrum oscillators take 128-frame blocks as one cycle: these sources hold a tone
    // whose period is 128 frames.
    for (int n : {21, 22, 23, 24, 25}) {
        Wave w = find_wave("INS_" + std::to_string(n));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        EXPECT_GT(correlation(w, 44100, 1024, 128.0), 0.95);
        EXPECT_LT(correlation(w, 44100, 1024, 96.0), 0.5);
    }
}

TEST(SamplesSources, BankAndFormulaValues) {
    struct Expect {
        int instrument;
        int table1, table2;          // |S(128)|, |S(256)| rem 128
        int p1, p2, p3;              // S(514) rem 13, S(1024) rem 15, S(2050) rem 17 (signed)
        int r1, r2, r3;              // |S(128)|, |S(258)|, |S(512)| rem 16
        int rot1;                    // S(1026) rem 13
    };
    const Expect cases[] = {
        {26, 48, 16, 5, 4, 6, 0, 9, 4, 3},
        {27, 24, 40, -7, 11, -13, 8, 3, 11, -5},
        {28, 27, 80, 5, 4, 6, 11, 9, 4, 3},  // table 27: the note and its twelfth
        {29, 48, 16, 5, 4, 6, 0, 9, 4, 3},
    };
    for (const Expect& e : cases) {
        Wave w = find_wave("INS_" + std::to_string(e.instrument));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        EXPECT_EQ(abs_remainder(value_at(w, 128), 128), e.table1);
        EXPECT_EQ(abs_remainder(value_at(w, 256), 128), e.table2);
        EXPECT_EQ(remainder_of(value_at(w, 514), 13), e.p1);
        EXPECT_EQ(remainder_of(value_at(w, 1024), 15), e.p2);
        EXPECT_EQ(remainder_of(value_at(w, 2050), 17), e.p3);
        EXPECT_EQ(abs_remainder(value_at(w, 128), 16), e.r1);
        EXPECT_EQ(abs_remainder(value_at(w, 258), 16), e.r2);
        EXPECT_EQ(abs_remainder(value_at(w, 512), 16), e.r3);
        EXPECT_EQ(remainder_of(value_at(w, 1026), 13), e.rot1);
    }
    // The spectrum sources carry the same tables and parameter sizes.
    for (int n : {21, 22, 23, 24, 25}) {
        Wave w = find_wave("INS_" + std::to_string(n));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        EXPECT_EQ(abs_remainder(value_at(w, 128), 128), 48);
        EXPECT_EQ(abs_remainder(value_at(w, 256), 128), 16);
        EXPECT_EQ(abs_remainder(value_at(w, 514), 13), 5);
        EXPECT_EQ(abs_remainder(value_at(w, 2050), 17), 6);
    }
}

TEST(SamplesSources, BankArpeggioTablesAndSteps) {
    // Tables at L(128 + 4k) and the semitone steps at the left samples of frames 17k and 13k.
    const int tables[8] = {36, 16, 80, 36, 48, 27, 16, 8};
    const int steps17[8] = {0, 7, 12, 3, 15, 10, 19, 22};
    const int steps13[4] = {0, 12, 7, 19};
    Wave w = find_wave("INS_28");
    ASSERT_NE(w.bytes, nullptr);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(abs_remainder(value_at(w, size_t(128 + 4 * k) * 4), 128), tables[k]) << k;
        EXPECT_EQ(abs_remainder(value_at(w, size_t(17 * k) * 4), 24), steps17[k] % 24) << k;
        EXPECT_EQ(abs_remainder(value_at(w, size_t(17 * k) * 4), 36), steps17[k]) << k;
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(abs_remainder(value_at(w, size_t(13 * k) * 4), 24), steps13[k]) << k;
}

TEST(SamplesSources, ArpeggioStepsStayInTheMinorPentatonic) {
    const int expected[16] = {0, 7, 12, 15, 19, 15, 12, 7, 3, 10, 12, 22, 19, 15, 12, 7};
    Wave w = find_wave("INS_25");
    ASSERT_NE(w.bytes, nullptr);
    for (int n = 1; n <= 127; ++n) {
        int v = value_at(w, size_t(256 * n));
        EXPECT_EQ(abs_remainder(v, 24), expected[(n - 1) % 16]) << n;
        int step = abs_remainder(v, 12);
        EXPECT_TRUE(step == 0 || step == 3 || step == 5 || step == 7 || step == 10) << n;
    }
}

TEST(SamplesSources, ChooserSequence) {
    // Choices at R(96 + k): the right samples of frames 96 onward; never the 5x choice.
    const int pattern[16] = {0, 3, 1, 6, 0, 4, 2, 3, 1, 0, 6, 3, 2, 4, 0, 1};
    Wave w = find_wave("INS_29");
    ASSERT_NE(w.bytes, nullptr);
    for (int k = 0; k < 160; ++k) {
        int sel = abs_remainder(value_at(w, size_t(96 + k) * 4 + 2), 7);
        EXPECT_EQ(sel, pattern[k % 16]) << k;
    }
    // The first choice is also the plain one of the sets that reduce it mod 3.
    EXPECT_EQ(abs_remainder(value_at(w, 514), 7) % 3, 0);
}

// One note of an instrument played by the engine's voice (sound type `type`), the left
// channel in both (oscillators write the right as its opposite).
mixreport::Stereo play_note(int instrument, int type, int note, double seconds) {
    static std::unique_ptr<float[]> bank = prepare_offline_audio();
    wavetable_bank = bank.get();
    build_note_table();
    Wave w = find_wave("INS_" + std::to_string(instrument));
    auto v = std::make_unique<Voice>();
    reset_voice(v.get());
    const int32_t bytes = int32_t(engine_bytes(w));
    start_voice(v.get(), reinterpret_cast<const int16_t*>(w.bytes + k_data_start), bytes, 1.0f, 0, 0, note, type, 11025,
                0, bytes, 0, 0);
    mixreport::Stereo s;
    for (int i = 0; i < int(seconds * 44100); ++i) {
        generate_voice_frame(v.get());
        s.left.push_back(v->output.left / 32768.0f);
        s.right.push_back(v->output.left / 32768.0f);
    }
    return s;
}

// Energy of the means over 50 ms (from 0.2 s on) against the whole: an offset that wanders
// at a few hertz under the note.
double drift_share(const mixreport::Stereo& s) {
    double drift = 0.0, power = 0.0;
    for (size_t k = 8820; k + 2205 <= s.frames(); k += 2205) {
        double m = 0.0;
        for (size_t i = k; i < k + 2205; ++i) {
            m += s.left[i];
            power += double(s.left[i]) * s.left[i];
        }
        drift += (m / 2205) * (m / 2205) * 2205;
    }
    return drift / power;
}

TEST(SamplesSources, BankPadHoldsItsNoteAndItsTwelfth) {
    // The pad's bank type on INS_28: column 0 of its table all along, shaped into the note
    // and the fifth an octave over it.
    const mixreport::Chroma c = mixreport::tonal_chroma(play_note(28, 11, 39, 3.0));  // C4
    EXPECT_GT(mixreport::in_key_share(c, (1 << 3) | (1 << 10)), 0.97);                // C and G
    EXPECT_GT(c.energy[3] / c.total(), 0.3);
}

TEST(SamplesSources, OscillatorsCarryNoWanderingOffset) {
    // The oscillators shape each cycle by one sine period: a first harmonic in a spectrum
    // source, or a moving bank column, leaves an offset that wanders with each cycle start.
    struct Case {
        int instrument, type, note;
    };
    const Case cases[] = {{21, 2, 39}, {22, 2, 46}, {23, 2, 19}, {24, 2, 46}, {25, 6, 39}, {28, 11, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE("INS_" + std::to_string(c.instrument));
        const mixreport::Stereo s = play_note(c.instrument, c.type, c.note, 1.5);
        EXPECT_LT(drift_share(s), 0.005);  // with a first harmonic: 0.02 to 0.09
    }
}

TEST(SamplesSources, PreRollIsQuiet) {
    // The value carriers keep their first 640 frames quiet, so a plain note starts cleanly.
    for (int n : {26, 27, 28, 29}) {
        Wave w = find_wave("INS_" + std::to_string(n));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        double sum = 0.0;
        for (size_t i = 0; i < 640 * 2; ++i) sum += double(sample(w, i)) * sample(w, i);
        EXPECT_LT(std::sqrt(sum / 1280.0), 1000.0);
        double body = 0.0;
        for (size_t i = 44100 * 2; i < 44100 * 2 + 4410 * 2; ++i) body += double(sample(w, i)) * sample(w, i);
        EXPECT_GT(std::sqrt(body / 8820.0), 3000.0);
    }
}

// ---- Through the engine --------------------------------------------------------------------

// Frames [from, from + count) of a wave (clipped to what the engine plays), full scale 1.0.
mixreport::Stereo stereo_of(const Wave& w, size_t from = 0, size_t count = SIZE_MAX) {
    mixreport::Stereo s;
    const size_t end = std::min(frame_total(w), count == SIZE_MAX ? SIZE_MAX : from + count);
    for (size_t f = from; f < end; ++f) {
        s.left.push_back(float(sample(w, f * 2) / 32768.0));
        s.right.push_back(float(sample(w, f * 2 + 1) / 32768.0));
    }
    return s;
}

// Runs the engine's own effect over a signal.
mixreport::Stereo through(mixreport::Stereo s, dsp::Effect* e) {
    std::vector<float> x(s.frames() * 2);
    for (size_t i = 0; i < s.frames(); ++i) {
        x[2 * i] = s.left[i];
        x[2 * i + 1] = s.right[i];
    }
    dsp::process_effect(e, x.data(), int(s.frames()));
    for (size_t i = 0; i < s.frames(); ++i) {
        s.left[i] = x[2 * i];
        s.right[i] = x[2 * i + 1];
    }
    return s;
}

std::unique_ptr<dsp::Effect> eq(float center, float gain) {
    auto e = std::make_unique<dsp::Effect>();
    dsp::init_effect(e.get(), dsp::SoundEffectKind::ParamEq);
    dsp::apply_param_eq(&e->eq, dsp::ParamEqParams{center, 36.0f, gain});
    return e;
}

// What a track makes of a sound: its fixed tilt, -9 dB at 80 Hz and +9 dB at 2,500 Hz.
mixreport::Stereo through_track_tilt(const mixreport::Stereo& s) {
    auto low = eq(80.0f, -9.0f), high = eq(2500.0f, 9.0f);
    return through(through(s, low.get()), high.get());
}

// A track's echo: the left channel 1 ms late and the right 4 ms on even tracks, the reverse
// on odd ones.
mixreport::Stereo through_track_echo(const mixreport::Stereo& s, bool even) {
    auto e = std::make_unique<dsp::Effect>();
    dsp::init_effect(e.get(), dsp::SoundEffectKind::Echo);
    dsp::apply_echo(&e->echo, dsp::EchoParams{100.0f, 0.0f, even ? 1.0f : 4.0f, even ? 4.0f : 1.0f, 0});
    mixreport::Stereo padded = s;
    padded.left.resize(s.frames() + 256, 0.0f);
    padded.right.resize(s.frames() + 256, 0.0f);
    return through(padded, e.get());
}

// The pitch classes every song's key holds (bit i: i semitones above A).
uint16_t pitch_classes_of_every_key() {
    uint16_t mask = 0xfff;
    for (int n = 0; n <= 11; ++n) mask &= songgen::song_key(n).pitch_classes;
    return mask;
}

// Strength of frequency `hz` in a Hann-windowed stretch of one channel.
double strength(const std::vector<float>& x, size_t from, size_t count, double hz) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < count; ++i) {
        double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(count));
        double ph = 2.0 * M_PI * hz * double(i) / 44100.0;
        re += x[from + i] * w * std::cos(ph);
        im += x[from + i] * w * std::sin(ph);
    }
    return re * re + im * im;
}

// The strongest frequency in [lo, hi]: a scan in steps of `step` Hz, then one in 0.01 Hz
// steps around the best.
double strongest_frequency(const std::vector<float>& x, size_t from, size_t count, double lo, double hi,
                           double step = 0.5) {
    double best = -1.0, best_hz = lo;
    for (double hz = lo; hz <= hi; hz += step)
        if (double v = strength(x, from, count, hz); v > best) best = v, best_hz = hz;
    if (step > 0.01) return strongest_frequency(x, from, count, best_hz - step, best_hz + step, 0.01);
    return best_hz;
}

// Instruments played as recorded on tracks, with the length of their notes' segments (0 for
// one-shots).
struct TrackSound {
    int instrument;
    double segment_seconds;
};
const TrackSound k_track_sounds[] = {
    {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0},
    {13, 0.5}, {14, 0.5}, {15, 0.5}, {16, 0.5}, {17, 0.5}, {18, 1.0}, {19, 1.0}, {20, 0.5},
    {30, 0}, {31, 0}, {32, 0}, {33, 0},
};

TEST(SamplesTrackSounds, AllMeasureTheSameThroughTheTrackTilt) {
    // Loudness (the loudest 400 ms; keyboards the power mean of their 24 notes) of what a
    // track plays, so that role volumes follow from loudness.
    for (const TrackSound& t : k_track_sounds) {
        Wave w = find_wave("INS_" + std::to_string(t.instrument));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        double lufs = 0.0;
        if (t.segment_seconds == 0) {
            lufs = mixreport::max_momentary_loudness(through_track_tilt(stereo_of(w)));
        } else {
            size_t seg = size_t(t.segment_seconds * 44100.0 + 0.5);
            double power = 0.0;
            for (size_t k = 0; k < 24; ++k)
                power += std::pow(10.0, mixreport::max_momentary_loudness(through_track_tilt(stereo_of(w, k * seg, seg))) / 10.0);
            lufs = 10.0 * std::log10(power / 24.0);
        }
        EXPECT_NEAR(lufs, -18.0, 0.2);
    }
}

TEST(SamplesTrackSounds, LowSoundsLeaveTheirTracksCentred) {
    // Each carries the opposite of its tracks' echo skew: after the echo its low band is the
    // same in both channels, and a fold to mono keeps its loudness.
    struct Case {
        int instrument;
        bool even;
        double segment_seconds;
    };
    const Case cases[] = {
        {1, true, 0}, {11, true, 0}, {7, true, 0}, {12, true, 0}, {8, true, 0}, {33, true, 0},
        {2, false, 0}, {6, false, 0}, {13, false, 0.5}, {14, false, 0.5},
    };
    for (const Case& c : cases) {
        Wave w = find_wave("INS_" + std::to_string(c.instrument));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        mixreport::Stereo s = c.segment_seconds > 0 ? stereo_of(w, size_t(7 * c.segment_seconds * 44100.0 + 0.5),
                                                                 size_t(c.segment_seconds * 44100.0 + 0.5))
                                                    : stereo_of(w);
        mixreport::Stereo heard = through_track_echo(s, c.even);
        EXPECT_GT(mixreport::low_correlation(heard), 0.95);
        EXPECT_LT(mixreport::mono_loss(heard), 0.5);
        // On the other parity the skew doubles: the instruments are made for one.
        EXPECT_LT(mixreport::low_correlation(through_track_echo(s, !c.even)), 0.9);
    }
}

TEST(SamplesTrackSounds, LeadsKeepTheirLevelInMonoOnEvenTracks) {
    // The leads, the loudest role, carry the even tracks' skew too: folded to mono after the
    // echo they keep their level there (within what their detuned sides lose), and lose it on
    // odd tracks.
    for (int instrument : {18, 19}) {
        Wave w = find_wave("INS_" + std::to_string(instrument));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        for (int note : {0, 7, 19}) {
            SCOPED_TRACE(note);
            const mixreport::Stereo s = stereo_of(w, size_t(note) * 44100, 44100);
            const double even = mixreport::mono_loss(through_track_echo(s, true));
            const double odd = mixreport::mono_loss(through_track_echo(s, false));
            EXPECT_LT(even, 1.5);
            EXPECT_GT(odd, even + 2.0);
        }
    }
}

TEST(SamplesDrums, TunedToPitchClassesEverySongKeyHolds) {
    // Fundamental once the pitch glide has landed, on the channel the skew leaves early.
    struct Case {
        int instrument;
        double hz;           // target
        int pitch_class;     // from A
        double from, seconds;
        bool left;
    };
    const Case cases[] = {
        {1, 55.0, 0, 0.06, 0.25, false},     // kick: A
        {11, 49.0, 10, 0.08, 0.3, false},    // second kit's kick: G
        {12, 220.0, 0, 0.03, 0.12, false},   // conga: A
        {7, 146.83, 5, 0.06, 0.2, false},    // tom: D
        {2, 196.0, 10, 0.045, 0.06, true},   // snare body: G
        {6, 196.0, 10, 0.03, 0.05, true},    // second kit's snare body: G
    };
    const uint16_t shared = pitch_classes_of_every_key();
    for (const Case& c : cases) {
        Wave w = find_wave("INS_" + std::to_string(c.instrument));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        mixreport::Stereo s = stereo_of(w);
        double hz = strongest_frequency(c.left ? s.left : s.right, size_t(c.from * 44100.0), size_t(c.seconds * 44100.0),
                                        c.hz * 0.8, c.hz * 1.25);
        double cents = 1200.0 * std::log2(hz / c.hz);
        EXPECT_NEAR(cents, 0.0, 15.0) << hz << " Hz";
        EXPECT_EQ(int(std::lround(12.0 * std::log2(hz / 27.5))) % 12, c.pitch_class);
        EXPECT_TRUE(shared & (1u << c.pitch_class)) << "pitch class " << c.pitch_class << " not in every key";
    }
}

TEST(SamplesDrums, TonesOfBothKitsStayOnPitchClassesEverySongKeyHolds) {
    // Tonal energy (spectral peaks from 40 Hz to 5 kHz) of the drums and percussion that
    // have a pitch: both kicks and snares, the tom, rimshot, conga and cowbell.
    const uint16_t shared = pitch_classes_of_every_key();
    for (int n : {1, 2, 6, 7, 8, 11, 12, 33}) {
        Wave w = find_wave("INS_" + std::to_string(n));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        EXPECT_GT(mixreport::in_key_share(mixreport::tonal_chroma(stereo_of(w), 5000.0), shared), 0.95);
    }
}

TEST(SamplesDrums, KicksAttackSurvivesTheNoteFadeIn) {
    // Every note rises from silence over its first 256 frames; the kicks start late enough
    // that their first 30 ms keep nearly all their energy, and they are over in 0.4 s.
    for (int n : {1, 11}) {
        Wave w = find_wave("INS_" + std::to_string(n));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        double whole = 0.0, faded = 0.0;
        for (size_t f = 0; f < 1323; ++f) {
            double g = std::min(1.0, double(f) / 256.0);
            for (int c = 0; c < 2; ++c) {
                double v = sample(w, f * 2 + size_t(c));
                whole += v * v;
                faded += v * v * g * g;
            }
        }
        EXPECT_GT(faded / whole, 0.97);
    }
    Wave kick = find_wave("INS_1");
    ASSERT_NE(kick.bytes, nullptr);
    EXPECT_LT(frame_total(kick), size_t(0.4 * 44100));
}

// ---- Sound effects ---------------------------------------------------------------------------

TEST(SamplesEffects, HeardOverTheMusicAtTheirVolumeSteps) {
    // The songs are levelled to -16 LUFS; every effect's loudest 400 ms, played by the
    // engine at the step the game uses, stands 4.5 LU over them.
    for (int id = 0; id < mixreport::EFFECTS; ++id) {
        SCOPED_TRACE(id);
        const double lufs = mixreport::max_momentary_loudness(mixreport::render_effect(id, mixreport::effect_steps[id]));
        EXPECT_NEAR(lufs, -16.0 + 4.5, 0.3);
    }
}

TEST(SamplesEffects, ExplosionLastsAboutASecond) {
    // The blow restarts it every 100 ms while held.
    Wave w = find_wave("SFX_5");
    ASSERT_NE(w.bytes, nullptr);
    EXPECT_NEAR(double(frame_total(w)) / 44100.0, 1.0, 0.05);
}

TEST(SamplesEffects, ShotHasABody) {
    Wave w = find_wave("SFX_16");
    ASSERT_NE(w.bytes, nullptr);
    double bands[mixreport::BAND_COUNT];
    mixreport::band_shares(stereo_of(w), bands);
    EXPECT_GT(bands[1] + bands[2], 0.25);  // 20 to 250 Hz
}

TEST(SamplesEffects, JinglesStayOnPitchClassesEverySongKeyHolds) {
    const uint16_t shared = pitch_classes_of_every_key();
    for (int n : {7, 8, 12, 18}) {
        Wave w = find_wave("SFX_" + std::to_string(n));
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.bytes, nullptr);
        EXPECT_GT(mixreport::in_key_share(mixreport::tonal_chroma(stereo_of(w), 5000.0), shared), 0.95);
    }
}

TEST(SamplesEffects, BombPickupBeepsStartWithoutClicks) {
    // A gate that opens or jumps in one frame shows as a spike in the second difference,
    // far over what the low-passed beeps and the clunk make.
    Wave w = find_wave("SFX_9");
    ASSERT_NE(w.bytes, nullptr);
    const mixreport::Stereo s = stereo_of(w);
    double peak = 0.0, spike = 0.0;
    for (size_t i = 2; i < s.frames(); ++i)
        for (const std::vector<float>* x : {&s.left, &s.right}) {
            peak = std::max(peak, double(std::fabs((*x)[i])));
            spike = std::max(spike, double(std::fabs((*x)[i] - 2.0f * (*x)[i - 1] + (*x)[i - 2])));
        }
    EXPECT_LT(spike / peak, 0.1);  // the hard gates made 0.46
}

}  // namespace
