// The sound profile on synthetic captures whose answer is known: silence, a steady tone, a
// tone that changes where stretch b begins, noise; and its refusals of what it cannot measure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sound_profile_core.h"

namespace {

using namespace soundprofile;

constexpr double k_pi = 3.14159265358979323846;

// What a stretch plays: a sine of `hz` at `amplitude` (0 Hz: silence), or white noise of
// `amplitude` from `seed` when that is nonzero. Both channels alike.
struct Sound {
    double hz = 0.0, amplitude = 0.0;
    uint32_t seed = 0;
};
constexpr Sound silence{};
constexpr Sound tone(double hz, double amplitude = 0.5) { return Sound{hz, amplitude, 0}; }
constexpr Sound noise(uint32_t seed, double amplitude = 0.5) { return Sound{0.0, amplitude, seed}; }

// Frames of each stretch: a little over the shortest, so pieces do not fall on blocks.
constexpr size_t stretch_frames = shortest_stretch + 3001;
constexpr long stretch_bytes = long(stretch_frames) * bytes_per_frame;

void append_frames(std::vector<unsigned char>* bytes, const Sound& s, size_t frames, size_t first_frame) {
    uint32_t state = s.seed;
    for (size_t i = 0; i < frames; ++i) {
        double v = 0.0;
        if (s.seed != 0) {
            state = state * 1664525u + 1013904223u;
            v = s.amplitude * (double(state >> 8) / double(1u << 24) * 2.0 - 1.0);
        } else if (s.hz > 0.0) {
            v = s.amplitude * std::sin(2.0 * k_pi * s.hz * double(first_frame + i) / rate);
        }
        const auto sample = uint16_t(int16_t(std::lround(v * 32767.0)));
        for (int channel = 0; channel < 2; ++channel) {
            bytes->push_back(uint8_t(sample & 0xFF));
            bytes->push_back(uint8_t(sample >> 8));
        }
    }
}

// A capture file in the test's temporary folder, removed with the record.
struct CaptureFile {
    std::string path;
    explicit CaptureFile(const std::vector<unsigned char>& bytes) {
        path = testing::TempDir() + "sound_profile_capture_" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (!f) return;
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    ~CaptureFile() { std::remove(path.c_str()); }
};

// What was written to a temporary file.
std::string read_back(std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
    return text;
}

// Stretch a then stretch b, back to back.
std::vector<unsigned char> capture_of(const Sound& a, const Sound& b) {
    std::vector<unsigned char> bytes;
    append_frames(&bytes, a, stretch_frames, 0);
    append_frames(&bytes, b, stretch_frames, stretch_frames);
    return bytes;
}

TEST(SoundProfile, MonoFramesAverageBothChannelsAtFullScaleOne) {
    struct Case {
        int16_t left, right;
        float mono;
    };
    const Case cases[] = {
        {0, 0, 0.0f},
        {32767, 32767, 32767.0f / 32768.0f},
        {-32768, -32768, -1.0f},
        {1000, -1000, 0.0f},
        {16384, 0, 0.25f},
        {-2, 1, -1.0f / 65536.0f},
    };
    std::vector<unsigned char> bytes;
    for (const Case& c : cases) {
        for (int16_t v : {c.left, c.right}) {
            bytes.push_back(uint8_t(uint16_t(v) & 0xFF));
            bytes.push_back(uint8_t(uint16_t(v) >> 8));
        }
    }
    bytes.push_back(0x7F);  // a part of a frame at the end is left out
    const std::vector<float> mono = mono_frames(bytes.data(), bytes.size());
    ASSERT_EQ(mono.size(), std::size(cases));
    for (size_t i = 0; i < mono.size(); ++i) EXPECT_EQ(mono[i], cases[i].mono) << i;
}

TEST(SoundProfile, RanksTheSplitIntoTheStretchesFirstOnlyWhenTheMusicChanges) {
    struct Case {
        const char* name;
        Sound a, b;
        double rms_a, rms_b;        // dBFS, within 0.05
        int lowest_rank, highest_rank;
        double least_separation, most_separation;  // dB
    };
    // A sine of amplitude 0.5 has an RMS of -9.03 dBFS; uniform noise of 0.5, -10.79.
    const Case cases[] = {
        // Every profile alike: every split ties with the stretches' one.
        {"silence", silence, silence, -200.0, -200.0, split_count, split_count, 0.0, 0.0},
        {"one tone", tone(440.0), tone(440.0), -9.03, -9.03, 100, split_count, -1.0, 1.0},
        // The profiles leave loudness out (of sounds that stand above the 16-bit floor at every note).
        {"noise louder in b", noise(7, 0.25), noise(7 * 7919), -16.81, -10.79, 100, split_count, -1.0, 1.0},
        {"a different tone at the split", tone(440.0), tone(660.0), -9.03, -9.03, 1, 1, 10.0, 1000.0},
        {"a tone a semitone up at the split", tone(440.0), tone(466.16), -9.03, -9.03, 1, 1, 10.0, 1000.0},
        {"noise", noise(7), noise(7 * 7919), -10.79, -10.79, 100, split_count, -1.0, 1.0},
        {"noise then a tone", noise(7), tone(440.0), -10.79, -9.03, 1, 1, 10.0, 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureFile file(capture_of(c.a, c.b));
        Comparison out;
        std::string error;
        ASSERT_TRUE(profile_capture(file.path.c_str(), {0, stretch_bytes}, {stretch_bytes, 2 * stretch_bytes}, &out,
                                    &error))
            << error;
        EXPECT_NEAR(out.rms_a, c.rms_a, 0.05);
        EXPECT_NEAR(out.rms_b, c.rms_b, 0.05);
        EXPECT_GE(out.rank, c.lowest_rank);
        EXPECT_LE(out.rank, c.highest_rank);
        EXPECT_GE(out.separation, c.least_separation);
        EXPECT_LE(out.separation, c.most_separation);
        EXPECT_EQ(out.splits, split_count);
    }
}

// The tool's command line on a capture of two short tone stretches: what it prints and the
// status it ends with, for a good call and for every call it refuses.
TEST(SoundProfile, CommandLineRefusesWhatItCannotMeasureWithStatusTwo) {
    const CaptureFile file(capture_of(tone(440.0), tone(660.0)));
    const std::string whole = std::to_string(2 * stretch_bytes), half = std::to_string(stretch_bytes);
    const std::string short_end = std::to_string((shortest_stretch - 1) * bytes_per_frame);
    const std::string missing = testing::TempDir() + "sound_profile_no_such_capture.raw";
    struct Case {
        std::vector<std::string> args;  // after the program's name
        int status;
        std::string printed;  // the start of stdout, or of stderr when the status is not 0
    };
    const Case cases[] = {
        {{file.path, "0", half, half, whole}, 0, "rms_a -9.0 rms_b -9.0 separation 28.68 rank 1 splits 6435\n"},
        {{}, 2, "usage: sound_profile <capture> <a begin> <a end> <b begin> <b end>\n"},
        {{file.path, "0", half, half}, 2, "usage: sound_profile"},
        {{missing, "0", half, half, whole}, 2, "sound_profile: cannot read "},
        {{file.path, "0", "12k", half, whole}, 2, "sound_profile: '12k' is not a byte offset\n"},
        {{file.path, "0", half, "", whole}, 2, "sound_profile: '' is not a byte offset\n"},
        {{file.path, half, "0", half, whole}, 2,
         "sound_profile: stretch a (bytes " + half + " to 0) is empty or reversed\n"},
        {{file.path, "0", half, half, half}, 2,
         "sound_profile: stretch b (bytes " + half + " to " + half + ") is empty or reversed\n"},
        {{file.path, "-4", half, half, whole}, 2, "sound_profile: stretch a (bytes -4 to "},
        {{file.path, "0", half, half, std::to_string(2 * stretch_bytes + 4)}, 2,
         "sound_profile: stretch b (bytes " + half + " to " + std::to_string(2 * stretch_bytes + 4) +
             ") ends past the capture's " + whole + " bytes\n"},
        // A stretch one frame short of what the measure needs.
        {{file.path, "0", short_end, half, whole}, 2,
         "sound_profile: stretches of 131071 and " + std::to_string(stretch_frames) +
             " frames are too short (each needs 131072)\n"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"sound_profile"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        EXPECT_EQ(run_sound_profile(int(argv.size()), argv.data(), out, err), c.status);
        const std::string printed = read_back(out), complained = read_back(err);
        std::fclose(out);
        std::fclose(err);
        const std::string& expected_stream = c.status == 0 ? printed : complained;
        EXPECT_EQ(expected_stream.substr(0, c.printed.size()), c.printed);
        EXPECT_EQ(c.status == 0 ? complained : printed, "");
    }
}

}  // namespace
