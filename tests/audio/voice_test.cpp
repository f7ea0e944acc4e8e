/*
 * Tests the voice that renders one note of a sampled instrument into 16-bit stereo frames. It
 * covers plain playback with 256-frame linear fades, ring modulation, oscillator, spectrum and
 * chooser types that read settings from fixed byte offsets of the instrument, half speed, and
 * generating runs of frames. The fixture builds the note table and swaps the global wavetable_bank
 * for a sawtooth bank, restoring it afterwards. Each test takes a zeroed, reset voice and starts
 * it with start_voice, directly or through start and a Note. It then calls generate_voice_frame
 * once per frame and reads the output, done flag and counters. Expected values repeat the voice's
 * float and truncation steps, so most comparisons are exact.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/deck.h"
#include "audio/voice.h"
#include "audio/wave_cycle.h"
#include "audio/wavetable_bank.h"

namespace {

// start_voice turns this into frames_per_16th 4725, as StartLoadsTheNote checks. The chooser
// periods 4725, 9450 and 18900 below are one, two and four sixteenths.
constexpr int32_t BYTES_PER_32ND = 9450;  // 140 bpm: 4,725 frames per sixteenth
constexpr int32_t NOTE_A4 = 48;           // 440 Hz

// A sawtooth bank: every table and column audible, cheap to fill.
float* saw_bank() {
    // Built on the first call and kept for the whole process. Values rise by 1/64 per row and wrap
    // every 128 rows, from -1 at table 0, row 0, column 0 up to 126/64 - 1, so every column holds
    // a ramp.
    static std::unique_ptr<float[]> bank = [] {
        std::unique_ptr<float[]> b(new float[WAVETABLE_BANK_FLOATS]);
        for (int t = 0; t < WAVETABLE_COUNT; ++t)
            for (int r = 0; r < WAVETABLE_ROWS; ++r)
                for (int c = 0; c < WAVETABLE_COLUMNS; ++c)
                    b[wavetable_index(t, r, c)] = static_cast<float>((r + t + c / 8) % 128) / 64.0f - 1.0f;
        return b;
    }();
    return bank.get();
}

struct VoiceTest : ::testing::Test {
    float* saved_bank = nullptr;
    // The note table is built before any voice starts, since start_voice looks note_hz up in it.
    // The real bank pointer is saved so TearDown can put it back for other tests.
    void SetUp() override {
        build_note_table();
        saved_bank = wavetable_bank;
        wavetable_bank = saw_bank();
    }
    void TearDown() override { wavetable_bank = saved_bank; }
};

// An instrument: two detuned tones, with chosen values at the fixed byte offsets the
// oscillators read.
std::vector<int16_t> make_instrument(int frames) {
    // Interleaved stereo, left then right in each frame, with two sines per channel so both
    // channels vary everywhere.
    std::vector<int16_t> s(2 * size_t(frames));
    for (int j = 0; j < frames; ++j) {
        s[2 * j] = static_cast<int16_t>(14000.0 * std::sin(j * 0.0627) + 3000.0 * std::sin(j * 0.31));
        s[2 * j + 1] = static_cast<int16_t>(12000.0 * std::sin(j * 0.0631 + 0.5) + 2000.0 * std::cos(j * 0.17));
    }
    // Writes one 16-bit word at a byte offset and skips offsets beyond the sample, so a short
    // instrument just loses them.
    auto word = [&](int byte, int16_t v) { if (byte / 2 < int(s.size())) s[byte / 2] = v; };
    word(128, -1234);   // T1 = 82
    word(256, 4567);    // T2 = 87
    word(258, -999);
    // Offsets 256 and 512 feed the pitch choice of types 6 and 7. 4567 and 3001 leave remainders 7
    // and 1 for both widths, 12 and 24.
    word(512, 3001);
    word(514, -2222);
    word(1024, 1713);
    word(1026, -77);
    word(2050, 2999);
    return s;
}

// Zeroing first gives defined values to the fields reset_voice does not write, such as remaining
// and the cycle points, so whole-voice memcmp comparisons between voices are meaningful.
std::unique_ptr<Voice> idle_voice() {
    auto v = std::make_unique<Voice>();
    std::memset(v.get(), 0, sizeof(Voice));
    reset_voice(v.get());
    return v;
}

// The defaults give a plain sample (type 0) at A4 on an even track, at full speed and volume, from
// the start, at 140 bpm.
struct Note {
    int32_t type = 0;
    int32_t note = NOTE_A4;
    int32_t track = 0;
    uint8_t half = 0;
    float volume = 1.0f;
    int32_t start_byte = 0;
    int32_t play_bytes = -1;  // -1: the whole sample after start_byte
    int32_t bytes_per_32nd = BYTES_PER_32ND;
};

void start(Voice* v, const std::vector<int16_t>& s, const Note& n) {
    const int32_t bytes = static_cast<int32_t>(s.size() * 2);
    // start_voice takes, in order: samples, bytes to play, volume, start byte, half speed, note,
    // type, tempo, track, total sample bytes, and the two send flags, which are both off here.
    const int32_t play = n.play_bytes < 0 ? bytes - n.start_byte : n.play_bytes;
    start_voice(v, s.data(), play, n.volume, n.start_byte, n.half, n.note, n.type, n.bytes_per_32nd, n.track,
                bytes, 0, 0);
}

// Truncates toward zero, then narrows to 16 bits with wrap-around, the way the voice converts its
// output.
int16_t trunc16(double x) { return static_cast<int16_t>(static_cast<int32_t>(x)); }

// Fade-out is checked first, so it wins when both apply. For example, position 128 with 2000
// frames left gives 0.5 × volume, and a note with 100 frames left gives 100/256 × volume from its
// first frame.
float fade_gain(int32_t position, int32_t remaining, float volume) {
    if (remaining <= 256) return static_cast<float>(remaining) / 256.0f * volume;
    if (position <= 256) return static_cast<float>(position) / 256.0f * volume;
    return volume;
}

}  // namespace

TEST_F(VoiceTest, StartIgnoresMissingSampleOrEmptyLength) {
    const auto s = make_instrument(4096);
    auto v = idle_voice();
    Note n;
    n.type = 15;
    start(v.get(), s, n);
    for (int i = 0; i < 300; ++i) generate_voice_frame(v.get());
    // The voice is mid-note, so any write by the refused starts would show in the byte comparison.
    const Voice before = *v;
    start_voice(v.get(), nullptr, 4000, 1.0f, 0, 0, 30, 3, BYTES_PER_32ND, 1, 16384, 1, 1);
    EXPECT_EQ(std::memcmp(&before, v.get(), sizeof(Voice)), 0);
    start_voice(v.get(), s.data(), 0, 1.0f, 0, 0, 30, 3, BYTES_PER_32ND, 1, 16384, 1, 1);
    EXPECT_EQ(std::memcmp(&before, v.get(), sizeof(Voice)), 0);
}

TEST_F(VoiceTest, StartLoadsTheNote) {
    const auto s = make_instrument(4096);
    auto v = idle_voice();
    v->smoothing_ring[5][0] = 77;
    v->cycle.history_re[2][3] = 1.5f;
    v->cycle.points[9] = 0.25f;
    // 4003 bytes is 1000 whole frames (4003 / 4, truncated), and start byte 403 is frame 100. The
    // last two arguments set repeat_send to 1 and feedback_send to 0.
    start_voice(v.get(), s.data(), 4003, 0.7f, 403, 1, 0, 15, BYTES_PER_32ND, 5, 16384, 1, 0);
    EXPECT_EQ(v->length_frames, 1000);  // whole frames only
    EXPECT_EQ(v->remaining, 1000);
    EXPECT_EQ(v->start_frame, 100);
    EXPECT_EQ(v->note_hz, 27);  // note 0 is the first table entry, not silence
    EXPECT_EQ(v->current_hz, 27);
    EXPECT_EQ(v->frames_per_16th, 4725);
    EXPECT_EQ(v->track_index, 5);
    EXPECT_EQ(v->half_speed, 1);
    EXPECT_EQ(v->repeat_send, 1);
    EXPECT_EQ(v->feedback_send, 0);
    EXPECT_EQ(v->active, 1);
    EXPECT_EQ(v->done, 0);
    EXPECT_FLOAT_EQ(v->volume, 0.7f);
    EXPECT_EQ(v->cycle.last_variant, -1);
    EXPECT_EQ(v->cycle.fade, 1.0f);
    EXPECT_EQ(v->cycle.fade_step, 0.3f);
    EXPECT_EQ(v->cycle.history_re[2][3], 0.0f);
    EXPECT_EQ(v->smoothing_ring[5][0], 77);  // the ring is kept
    EXPECT_EQ(v->cycle.points[9], 0.25f);

    // Note 12 is one octave above note 0: 55 Hz against 27.
    start_voice(v.get(), s.data(), 400, 1.0f, 0, 0, 12, 0, BYTES_PER_32ND, 0, 16384, 0, 0);
    EXPECT_EQ(v->note_hz, 55);
    start_voice(v.get(), s.data(), 400, 1.0f, 0, 0, 143, 0, BYTES_PER_32ND, 0, 16384, 0, 0);
    EXPECT_EQ(v->note_hz, 105472);
}

TEST_F(VoiceTest, ResetBuildsAnIdleVoiceThatEndsAtOnce) {
    auto v = std::make_unique<Voice>();
    // The 0x5A pattern shows which fields reset_voice writes; remaining and the cycle points keep
    // the pattern.
    std::memset(v.get(), 0x5A, sizeof(Voice));
    const int32_t remaining = v->remaining;
    const float point = v->cycle.points[3];
    EXPECT_EQ(reset_voice(v.get()), v.get());
    EXPECT_EQ(v->active, 0);
    EXPECT_EQ(v->done, 0);
    EXPECT_EQ(v->samples, nullptr);
    EXPECT_EQ(v->length_frames, 0);
    EXPECT_EQ(v->smoothing_ring[31][1], 0);
    EXPECT_EQ(v->cycle.history_count, 0u);
    EXPECT_EQ(v->cycle.slopes[7], 0.0f);
    EXPECT_EQ(v->cycle.last_variant, -1);
    EXPECT_EQ(v->remaining, remaining);  // not written
    EXPECT_EQ(v->cycle.points[3], point);

    v = idle_voice();
    // An idle voice has nothing to play, so its first frame marks it done with silent output.
    generate_voice_frame(v.get());
    EXPECT_EQ(v->done, 1);
    EXPECT_EQ(v->output.left, 0);
    EXPECT_EQ(v->output.right, 0);
}

TEST_F(VoiceTest, ReturnToIdleKeepsCycleRingAndRemaining) {
    const auto s = make_instrument(4096);
    auto v = idle_voice();
    Note n;
    n.type = 26;
    start(v.get(), s, n);
    for (int i = 0; i < 500; ++i) generate_voice_frame(v.get());
    const Voice before = *v;
    // The cycle, smoothing ring, remaining count and previous output survive, so a later start on
    // this voice can still draw on the ring.
    return_voice_to_idle(v.get());
    EXPECT_EQ(v->active, 0);
    EXPECT_EQ(v->samples, nullptr);
    EXPECT_EQ(v->position, 0);
    EXPECT_EQ(v->cycle_count, 0);
    EXPECT_EQ(v->output.left, 0);
    EXPECT_EQ(v->remaining, before.remaining);
    EXPECT_EQ(std::memcmp(&v->cycle, &before.cycle, sizeof(WaveCycle)), 0);
    EXPECT_EQ(std::memcmp(v->smoothing_ring, before.smoothing_ring, sizeof before.smoothing_ring), 0);
    EXPECT_EQ(v->previous_output.left, before.previous_output.left);
}

TEST_F(VoiceTest, PlainSampleFadesInAndOut) {
    std::vector<int16_t> s(2 * 4096);
    // A constant 10000 / -8000 at volume 0.5 gives 5000 / -4000 at full gain, so each fade step is
    // easy to read off.
    for (size_t i = 0; i < s.size(); i += 2) s[i] = 10000, s[i + 1] = -8000;
    auto v = idle_voice();
    Note n;
    n.volume = 0.5f;
    n.play_bytes = 2000 * 4;
    start(v.get(), s, n);
    std::vector<StereoFrame16> out;
    while (!v->done) {
        generate_voice_frame(v.get());
        out.push_back(v->output);
    }
    ASSERT_EQ(out.size(), 2001u);  // 2000 frames, then the call that marks it done
    // At frame 128, with 1872 frames left, the fade-in gives 0.5, so the output is 2500. At frame
    // 1872, with 128 left, it is again 2500. At frame 1999, with 1 left, it is 10000 × 1/256 × 0.5
    // = 19.5, truncated to 19.
    EXPECT_EQ(out[0].left, 0);
    EXPECT_EQ(out[128].left, 2500);
    EXPECT_EQ(out[128].right, -2000);
    EXPECT_EQ(out[256].left, 5000);
    EXPECT_EQ(out[1000].left, 5000);
    EXPECT_EQ(out[1744].left, 5000);  // remaining 256: fade-out starts
    EXPECT_EQ(out[1872].left, 2500);
    EXPECT_EQ(out[1999].left, 19);  // remaining 1
    EXPECT_EQ(out[2000].left, 0);
    generate_voice_frame(v.get());
    EXPECT_EQ(v->output.left, 0);
    // Calls after done stay silent and leave the position at the note's end.
    EXPECT_EQ(v->position, 2000);

    // A note of 256 frames or less: the fade-out wins from the first frame.
    n.play_bytes = 100 * 4;
    start(v.get(), s, n);
    generate_voice_frame(v.get());
    EXPECT_EQ(v->output.left, trunc16(10000.0f * (100.0f / 256.0f * 0.5f)));
    for (int i = 0; i < 99; ++i) generate_voice_frame(v.get());
    EXPECT_EQ(v->output.left, trunc16(10000.0f * (1.0f / 256.0f * 0.5f)));

    // A length cut below the position ends the note at the next call.
    n.volume = 0.5f;
    start(v.get(), s, n);
    for (int i = 0; i < 10; ++i) generate_voice_frame(v.get());
    // Shrinking length_frames below the current position of 10 stands for a note cut short while
    // it plays.
    v->length_frames = 5;
    generate_voice_frame(v.get());
    EXPECT_EQ(v->done, 1);
    EXPECT_EQ(v->output.left, 0);

    // Conversion into 16 bits wraps.
    for (size_t i = 0; i < s.size(); i += 2) s[i] = 30000;
    // 30000 × 2 = 60000 does not fit in 16 bits and wraps to -5536. Frame 300 is past the
    // 256-frame fade-in, so the full gain applies.
    n.volume = 2.0f;
    n.play_bytes = -1;
    start(v.get(), s, n);
    for (int i = 0; i <= 300; ++i) generate_voice_frame(v.get());
    EXPECT_EQ(v->output.left, static_cast<int16_t>(60000 - 65536));
}

TEST_F(VoiceTest, OscillatorGateFallsBackToThePlainSample) {
    const auto s = make_instrument(4096);
    auto plain = idle_voice();
    start(plain.get(), s, Note{});
    // Each case starts a voice that must fall back to the plain sample: type 0, a 1024-byte
    // instrument, note 200, or type 808 with note -3. Each must then match plain type 0 at A4
    // frame for frame, including the final call that marks it done.
    struct Case {
        const char* name;
        int32_t type, note, sample_bytes;
    } cases[] = {{"type 0", 0, NOTE_A4, 16384}, {"short instrument", 15, NOTE_A4, 1024},
                 {"pitchless note", 15, 200, 16384}, {"negative note", 808, -3, 16384}};
    for (const Case& c : cases) {
        // For the 1024-byte case this is min(1000, 256) = 256 frames.
        const int32_t frames = std::min(1000, c.sample_bytes / 4);  // the caller clamps to the sample
        auto v = idle_voice();
        start_voice(v.get(), s.data(), frames * 4, 1.0f, 0, 0, c.note, c.type, BYTES_PER_32ND, 0, c.sample_bytes, 0, 0);
        auto p = idle_voice();
        start_voice(p.get(), s.data(), frames * 4, 1.0f, 0, 0, NOTE_A4, 0, BYTES_PER_32ND, 0, 16384, 0, 0);
        for (int i = 0; i <= frames; ++i) {
            generate_voice_frame(v.get());
            generate_voice_frame(p.get());
            ASSERT_EQ(v->output.left, p->output.left) << c.name << " frame " << i;
            ASSERT_EQ(v->output.right, p->output.right) << c.name << " frame " << i;
        }
        EXPECT_EQ(v->done, 1);
    }
}

TEST_F(VoiceTest, RingModulationScalesTwice) {
    const auto s = make_instrument(4096);
    // Types 53, -1, 807, 809 and 100000 all ring-modulate with a 440 Hz sine, while 808 fell back
    // to the plain sample above. The fade gain is applied both before and after the
    // multiplication: at gain 0.8 a sample of 10000 becomes 8000 × sine, truncated, then × 0.8
    // again.
    for (int32_t type : {53, -1, 807, 809, 100000}) {
        auto v = idle_voice();
        Note n;
        n.type = type;
        n.volume = 0.8f;
        n.play_bytes = 3000 * 4;
        start(v.get(), s, n);
        for (int32_t pos = 0; pos < 3000; ++pos) {
            generate_voice_frame(v.get());
            const float g = fade_gain(pos, 3000 - pos, 0.8f);
            // Seconds in single precision; the product and the sine in double.
            const double m = std::sin(static_cast<double>(static_cast<float>(pos) / 44100.0f) * 440.0 * 6.283f);
            const int16_t l1 = trunc16(static_cast<float>(s[2 * pos]) * g);
            const int16_t r1 = trunc16(static_cast<float>(s[2 * pos + 1]) * g);
            ASSERT_EQ(v->output.left, trunc16(static_cast<float>(trunc16(l1 * m)) * g)) << type << " " << pos;
            ASSERT_EQ(v->output.right, trunc16(static_cast<float>(trunc16(r1 * m)) * g)) << type << " " << pos;
        }
    }
}

TEST_F(VoiceTest, SampleBlocksRestartEvery128FramesInOppositePhase) {
    const auto s = make_instrument(8192);
    for (int32_t track : {2, 3}) {
        auto v = idle_voice();
        Note n;
        n.type = static_cast<int32_t>(SoundType::sample_blocks);
        n.track = track;
        n.start_byte = 4 * 100;
        start(v.get(), s, n);
        WaveCycle block;
        std::memset(&block, 0, sizeof block);
        for (int32_t pos = 0; pos < 1000; ++pos) {
            // Every 128 frames the voice rebuilds its cycle from the next 128 instrument frames
            // after start frame 100. The expected block is rebuilt at the same positions, so at
            // position 130 it comes from frames 228 onward and cycle_count is 2.
            if (pos % 128 == 0) build_cycle_from_sample(&block, s.data() + 2 * (100 + pos));
            generate_voice_frame(v.get());
            EXPECT_EQ(v->cycle_count, pos / 128 + 1);
            const float g = fade_gain(pos, v->length_frames - pos, 1.0f);
            const int16_t value = trunc16(static_cast<float>(trunc16(block.points[pos % 128] * 32760.0f)) * g);
            // Even tracks give left +value and right -value; odd tracks flip both signs.
            const int16_t sign = track % 2 == 0 ? 1 : -1;
            ASSERT_EQ(v->output.left, sign * value) << pos;
            ASSERT_EQ(v->output.right, -sign * value) << pos;
        }
    }
}

// Every oscillator type through a voice: it sounds, its channels are in opposite phase and
// an odd track mirrors an even one.
TEST_F(VoiceTest, EveryOscillatorTypeSoundsMirroredOnNeighbouringTracks) {
    const auto s = make_instrument(16384);
    std::vector<int32_t> types;
    // Types 1 to 52 plus sample_blocks. Each is played on track 0 and track 1 side by side so
    // their frames can be compared.
    for (int32_t t = 1; t <= 52; ++t) types.push_back(t);
    types.push_back(static_cast<int32_t>(SoundType::sample_blocks));
    for (int32_t type : types) {
        auto even = idle_voice(), odd = idle_voice();
        Note n;
        n.type = type;
        n.play_bytes = 12000 * 4;
        start(even.get(), s, n);
        n.track = 1;
        start(odd.get(), s, n);
        int loud = 0;
        for (int f = 0; f < 12000; ++f) {
            generate_voice_frame(even.get());
            generate_voice_frame(odd.get());
            ASSERT_EQ(even->output.left, -even->output.right) << "type " << type << " frame " << f;
            ASSERT_EQ(odd->output.left, even->output.right) << "type " << type << " frame " << f;
            ASSERT_EQ(odd->output.right, even->output.left) << "type " << type << " frame " << f;
            // Counts the frames louder than 200; more than 1000 of the 12000 must be, which rules
            // out a silent type.
            loud += std::abs(even->output.left) > 200;
        }
        EXPECT_GT(loud, 1000) << "type " << type;
        // One more call after the 12000 frames marks the note done.
        generate_voice_frame(even.get());
        EXPECT_EQ(even->done, 1) << "type " << type;
    }
}

TEST_F(VoiceTest, HalfSpeedUsesEveryFrameTwice) {
    const auto s = make_instrument(4096);
    for (int32_t type : {0, 16}) {
        auto v = idle_voice();
        Note n;
        n.type = type;
        n.half = 1;
        // 300 frames at half speed take 599 calls before the call that marks the note done; type
        // 16 checks only that count.
        n.play_bytes = 300 * 4;
        start(v.get(), s, n);
        int calls = 0;
        StereoFrame16 prev = {0, 0};
        while (true) {
            generate_voice_frame(v.get());
            if (v->done) break;
            ++calls;
            if (type == 0 && calls % 2 == 0) {  // every second call: mean with the previous output
                const int32_t pos = v->position;
                // The test's integer mean truncates toward zero, and the voice's output must equal
                // it.
                const int16_t fresh = trunc16(static_cast<float>(s[2 * pos]) * fade_gain(pos, 300 - pos, 1.0f));
                EXPECT_EQ(v->output.left, static_cast<int16_t>((prev.left + fresh) / 2)) << calls;
            }
            prev = v->output;
        }
        EXPECT_EQ(calls, 2 * 300 - 1) << type;
        EXPECT_EQ(v->position, 300);
    }
}

TEST_F(VoiceTest, SpectrumTypesRebuildEveryFewCycles) {
    const auto s = make_instrument(16384);
    // Types 1 to 3 rebuild at position 0, then at every (K + 1)-th cycle start.
    struct Case {
        int32_t type, k;
    } cases[] = {{1, 440 / 32}, {2, 440 / 32}, {3, 440 / 128}};
    // K is the note's 440 Hz divided by 32 or by 128: 13 for types 1 and 2, 3 for type 3. A
    // rebuild thus happens every 14th or every 4th cycle start. With K = 13, cycle_count 14 gives
    // (14 + 13) / 14 = 1 rebuild, and 15 gives 2.
    for (const Case& c : cases) {
        auto v = idle_voice();
        Note n;
        n.type = c.type;
        start(v.get(), s, n);
        generate_voice_frame(v.get());
        EXPECT_EQ(v->cycle.history_count, 1u) << c.type;
        for (int i = 1; i < 12000; ++i) generate_voice_frame(v.get());
        EXPECT_GT(v->cycle_count, 100) << c.type;
        EXPECT_EQ(v->cycle.history_count, uint32_t((v->cycle_count + c.k) / (c.k + 1))) << c.type;
    }
    // Types 4 to 7 rebuild twice at position 0: once for the position, once for the boundary.
    for (int32_t type : {4, 5, 6, 7}) {
        auto v = idle_voice();
        Note n;
        n.type = type;
        start(v.get(), s, n);
        generate_voice_frame(v.get());
        // Two rebuilds after the first frame, and the boundary flag is already consumed.
        EXPECT_EQ(v->cycle.history_count, 2u) << type;
        EXPECT_EQ(v->boundary_due, 0) << type;
    }
}

TEST_F(VoiceTest, RepitchingTypesChooseTheirPitchFromTheInstrument) {
    const auto s = make_instrument(16384);
    auto S = [&](int byte) { return static_cast<int32_t>(s[byte / 2]); };
    auto L = [&](int frame) { return static_cast<int32_t>(s[2 * frame]); };
    for (int32_t type : {6, 7}) {
        auto v = idle_voice();
        Note n;
        n.type = type;
        start(v.get(), s, n);
        // Types 6 and 7 pick a note within 12 or 24 steps above A4 from the word at byte 256, and
        // later from byte 512. 4567 mod 12 = 7 gives note_table[55] first; 3001 then gives note
        // 49.
        const int32_t width = type == 6 ? 12 : 24;
        generate_voice_frame(v.get());
        EXPECT_EQ(v->repick_count, 1);
        EXPECT_EQ(v->current_hz, note_table[(std::abs(S(256)) % width + NOTE_A4) % 142]);
        // The next eighth's boundary is taken at the first cycle start after it.
        for (int i = 1; i <= 2 * 4725; ++i) generate_voice_frame(v.get());
        // After one eighth (2 × 4725 frames) the boundary is pending but not yet taken. It is
        // taken at the next cycle start, which must come within one period of the current pitch
        // plus two frames.
        EXPECT_EQ(v->repick_count, 1);
        EXPECT_EQ(v->boundary_due, 1);
        int waited = 0;
        while (v->repick_count == 1) generate_voice_frame(v.get()), ++waited;
        EXPECT_LT(waited, 44100 / v->current_hz + 2);
        EXPECT_EQ(v->repick_count, 2);
        EXPECT_EQ(v->current_hz, note_table[(std::abs(S(512)) % width + NOTE_A4) % 142]);
        EXPECT_EQ(v->phase_offset, -(v->position - 1));
        EXPECT_EQ(v->boundary_due, 0);
    }
    struct Rule {
        int32_t type, m, j, w;
    } rules[] = {{29, 4, 17, 24}, {30, 4, 13, 24}, {31, 2, 13, 24}, {32, 4, 13, 36}, {33, 4, 17, 36}, {34, 8, 17, 36}};
    // Types 29 to 34 choose from the left sample at frame j, within w steps, and count repicks
    // modulo m, so every m listed gives repick_count 1 after the first frame. Type 29, for
    // example, reads left frame 17, modulo 24.
    for (const Rule& r : rules) {
        auto v = idle_voice();
        Note n;
        n.type = r.type;
        start(v.get(), s, n);
        generate_voice_frame(v.get());
        EXPECT_EQ(v->repick_count, 1 % r.m) << r.type;
        EXPECT_EQ(v->current_hz, note_table[(std::abs(L(r.j % 512)) % r.w + NOTE_A4) % 142]) << r.type;
        EXPECT_EQ(v->last_phase, 0.0f);
    }
}

TEST_F(VoiceTest, ChoosersRepickEveryPeriod) {
    const auto s = make_instrument(20000);
    struct Case {
        int32_t type, period;
    } cases[] = {{27, 4725}, {28, 9450}, {44, 9450}, {45, 18900}, {46, 9450}, {47, 18900}};
    // The repick must fall exactly on the frame at the end of each period, and only types 44 and
    // above set the crossfade flag.
    for (const Case& c : cases) {
        auto v = idle_voice();
        Note n;
        n.type = c.type;
        start(v.get(), s, n);
        generate_voice_frame(v.get());
        EXPECT_EQ(v->repick_count, 1) << c.type;
        for (int i = 1; i < c.period; ++i) generate_voice_frame(v.get());
        EXPECT_EQ(v->repick_count, 1) << c.type;
        generate_voice_frame(v.get());
        EXPECT_EQ(v->repick_count, 2) << c.type;
        EXPECT_EQ(v->cycle.crossfade, c.type >= 44 ? 1 : 0) << c.type;
    }
}

TEST_F(VoiceTest, EnvelopeTypesFollowTheSample) {
    const auto s = make_instrument(16384);
    // Types 11 and 12 drive an envelope from the instrument. It must stay between 0 and 1 and rise
    // above 0.05 somewhere in the first 8000 frames.
    for (int32_t type : {11, 12}) {
        auto v = idle_voice();
        Note n;
        n.type = type;
        start(v.get(), s, n);
        float biggest = 0.0f;
        for (int i = 0; i < 8000; ++i) {
            generate_voice_frame(v.get());
            ASSERT_GE(v->envelope, 0.0f);
            ASSERT_LE(v->envelope, 1.0f);
            biggest = std::fmax(biggest, v->envelope);
        }
        EXPECT_GT(biggest, 0.05f) << type;
    }
}

TEST_F(VoiceTest, BankColumnStopsAtTheLastColumn) {
    auto s = make_instrument(16384);
    for (size_t i = 1; i < s.size(); i += 2) s[i] &= ~1;  // every right sample even
    auto v = idle_voice();
    Note n;
    n.type = 8;
    start(v.get(), s, n);
    generate_voice_frame(v.get());
    // Jumps the cycle count far past the bank's width; the cycle starts that follow must then load
    // the last column, 1023, of table 82.
    v->cycle_count = 5000;
    while (v->cycle_count == 5000) generate_voice_frame(v.get());
    EXPECT_EQ(v->cycle_count, 5003);
    WaveCycle want;
    std::memset(&want, 0, sizeof want);
    want.last_variant = -1;
    load_bank_column(&want, 82, 1023);  // T1 = |-1234| rem 128
    EXPECT_EQ(std::memcmp(v->cycle.points, want.points, sizeof want.points), 0);
}

TEST_F(VoiceTest, NewNoteAveragesTheOldRing) {
    const auto s = make_instrument(16384);
    Note n;
    n.type = 26;  // eight-frame smoothing
    auto reused = idle_voice();
    start(reused.get(), s, n);
    for (int i = 0; i < 777; ++i) generate_voice_frame(reused.get());
    int16_t old_ring[VOICE_RING_SLOTS][2];
    std::memcpy(old_ring, reused->smoothing_ring, sizeof old_ring);
    auto fresh = idle_voice();
    // reused keeps the ring left by 777 frames of the earlier note, while fresh starts from zeros.
    start(reused.get(), s, n);
    start(fresh.get(), s, n);
    generate_voice_frame(reused.get());
    generate_voice_frame(fresh.get());
    generate_voice_frame(reused.get());
    generate_voice_frame(fresh.get());
    // After two frames, slots 0 and 1 are new and slot 1 matches fresh. Slots 2 to 7 still hold
    // the old note's values, which the smoothing averages in, so the outputs differ.
    for (int slot = 2; slot < 8; ++slot) EXPECT_EQ(reused->smoothing_ring[slot][0], old_ring[slot][0]);
    EXPECT_EQ(reused->smoothing_ring[1][0], fresh->smoothing_ring[1][0]);
    EXPECT_NE(reused->output.left, fresh->output.left);
}

// Short sixteenths must not divide by zero in the bank and chooser types.
TEST_F(VoiceTest, TinySixteenthsDoNotDivideByZero) {
    const auto s = make_instrument(16384);
    for (int32_t type : {4, 5, 6, 7, 27, 28, 29, 30, 31, 32, 33, 34, 44, 45, 46, 47}) {
        // Tempos of 0 to 15 bytes per 32nd; each 600-frame note must still end with done set after
        // the extra call.
        for (int32_t bytes_per_32nd : {0, 4, 8, 15}) {
            auto v = idle_voice();
            Note n;
            n.type = type;
            n.bytes_per_32nd = bytes_per_32nd;
            n.play_bytes = 600 * 4;
            start(v.get(), s, n);
            for (int i = 0; i < 601; ++i) generate_voice_frame(v.get());
            EXPECT_EQ(v->done, 1) << type;
        }
    }
}

// An instrument that ends at a protected page: every sound type must stay inside it, even
// where its fixed reads and 128-frame blocks reach past the end.
TEST_F(VoiceTest, ReadsStayInsideShortInstruments) {
    // The instrument's last byte sits just before a PROT_NONE page, so any read past its end
    // faults and stops the test process.
    const long page = sysconf(_SC_PAGESIZE);
    const int32_t bytes = 1100;
    char* region = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    ASSERT_EQ(mprotect(region + page, page, PROT_NONE), 0);
    int16_t* data = reinterpret_cast<int16_t*>(region + page - bytes);
    for (int i = 0; i < bytes / 2; ++i) data[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    std::vector<int32_t> types = {808, 53};
    for (int32_t t = 1; t <= 52; ++t) types.push_back(t);
    for (int32_t type : types) {
        auto v = idle_voice();
        // Plays 200 frames from byte 240 (frame 60) at a tempo of 16 bytes per 32nd, for types 808
        // and 53 as well as 1 to 52.
        start_voice(v.get(), data, 200 * 4, 1.0f, 60 * 4, 0, NOTE_A4, type, 16, 0, bytes, 0, 0);
        for (int i = 0; i <= 200; ++i) generate_voice_frame(v.get());
        EXPECT_EQ(v->done, 1) << type;
    }
    munmap(region, 2 * page);
}

// The embedded instruments, where the build has them: every sound type stays inside each
// of them and keeps its channels in opposite phase.
TEST_F(VoiceTest, EmbeddedInstrumentsPlayEverySoundType) {
    std::vector<int32_t> types = {0, 808, 53};
    for (int32_t t = 1; t <= 52; ++t) types.push_back(t);
    int found = 0;
    for (int k = 1; k <= 33; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "INS_%d", k);
        plat::ResourceBytes wave;
        // Instruments absent from this build are skipped; the whole test is skipped only when none
        // is found.
        if (!plat::find_resource(name, "WAVE", &wave)) continue;
        ++found;
        ASSERT_GT(wave.size, 46u + 4096u) << name;
        // Sample frames start 46 bytes into each WAVE resource, and the rest is taken as the
        // playable length.
        const auto* frames = reinterpret_cast<const int16_t*>(wave.data + 46);
        const int32_t bytes = static_cast<int32_t>(wave.size - 46);
        for (int32_t type : types) {
            auto v = idle_voice();
            const int32_t play = std::min(bytes, 1000 * 4);
            start_voice(v.get(), frames, play, 1.0f, 0, 0, 40 + k, type, BYTES_PER_32ND, 2, bytes, 0, 0);
            for (int i = 0; i < play / 4; ++i) {
                generate_voice_frame(v.get());
                // Types 0 and 53 are exempt from the opposite-phase check; every other type must
                // keep its channels in opposite phase.
                if (type != 0 && type != 53) {
                    ASSERT_EQ(v->output.left, -v->output.right) << name << " type " << type << " frame " << i;
                }
            }
            generate_voice_frame(v.get());
            EXPECT_EQ(v->done, 1) << name << " type " << type;
        }
    }
    if (found == 0) GTEST_SKIP() << "no embedded instruments in this build";
}

// Frames made a run at a time are the frames made one by one, for every sound type, both
// track parities, half speed and notes shorter than their fades; so is the voice after them.
TEST_F(VoiceTest, RunsOfFramesAreTheFramesOneByOne) {
    const auto s = make_instrument(16384);
    std::vector<int32_t> types = {0, 808};
    for (int32_t t = 1; t <= 52; ++t) types.push_back(t);
    // Run lengths cycle through these eight sizes, 1505 frames per round, mixing single frames,
    // block-sized runs and long runs.
    const int sizes[] = {1, 7, 128, 300, 2, 64, 1000, 3};
    for (int32_t type : types)
        for (int variant = 0; variant < 4; ++variant) {
            // Variant 0 is an even track, 1 an odd track, 2 half speed on an even track, and 3 a
            // 400-frame note from frame 15900 on an odd track.
            SCOPED_TRACE(::testing::Message() << "type " << type << " variant " << variant);
            Note n;
            n.type = type;
            n.track = variant & 1;
            n.half = variant == 2;
            n.volume = 0.8f;
            n.play_bytes = variant == 3 ? 4 * 400 : 4 * 12000;
            n.start_byte = variant == 3 ? 4 * 15900 : 4 * 100;  // the short note runs off the end
            auto one = idle_voice(), run = idle_voice();
            start(one.get(), s, n);
            start(run.get(), s, n);
            std::vector<int16_t> frames(2 * 1000);
            int mismatches = 0;
            // 24600 frames requested covers the 12000-frame notes even at half speed, which take
            // about twice as many calls.
            for (int done = 0, k = 0; done < 24600; ++k) {
                const int want = sizes[k % 8];
                const int made = generate_voice_frames(run.get(), frames.data(), want);
                for (int i = 0; i < want; ++i) {
                    // Once the one-by-one voice is done, the run must have returned exactly the
                    // number of frames compared before that point.
                    if (one->done) {
                        EXPECT_EQ(made, i);
                        break;
                    }
                    generate_voice_frame(one.get());
                    if (one->output.left != frames[2 * i] || one->output.right != frames[2 * i + 1]) ++mismatches;
                }
                // After every run the two voices must match byte for byte, counters and rings
                // included.
                if (std::memcmp(one.get(), run.get(), sizeof(Voice)) != 0) ++mismatches;
                done += want;
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_TRUE(run->done);
            EXPECT_EQ(std::memcmp(one.get(), run.get(), sizeof(Voice)), 0);
        }
}
