/*
 * Checks the dsp conversion and mixing routines against plain per-sample formulas, and runs most
 * checks at every vector level the processor can be limited to. Float to 16-bit PCM conversion is
 * tested on a table of edge values, both as one block and one sample at a time. PCM to float
 * conversion is tested for its scale and for writing nothing past the requested count. Scaled and
 * resampled sums into interleaved stereo accumulators must equal the scalar loops exactly, which
 * covers each step width and each leftover tail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/mix.h"
#include "dsp/processor.h"

namespace {

// Runs `body` at each vector level the processor may take, back at the widest after.
template <class F>
void at_every_level(F body) {
    // Levels 0 to 2 are run in turn, and SCOPED_TRACE tags any failure with the level it happened
    // at.
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        dsp::limit_vector_level(level);
        body();
    }
    dsp::limit_vector_level(2);
}

// A float pattern with no round numbers, the same on every run.
std::vector<float> pattern(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // seed >> 8 keeps 24 bits, and subtracting 2^23 centres them, so the values span [-1, 1):
        // 0 maps to -1.0 and 2^23 maps to 0.0.
        v[i] = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23);
    }
    return v;
}

TEST(DspMix, FloatsToPcmScalesRoundsAndClamps) {
    struct Case { float in; int16_t out; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The expected outputs show rounding half to even and clamping to [-32768, 32767]: 1.5/32768
    // and 2.5/32768 both give 2, -32767.5/32768 gives -32768, and 1.0 clamps to 32767. NaN is
    // expected at the low end.
    const Case cases[] = {
        {0.0f, 0},           {0.5f, 16384},        {-0.5f, -16384},      {1.0f, 32767},
        {-1.0f, -32768},     {2.0f, 32767},        {-2.0f, -32768},      {1.5f / 32768, 2},
        {2.5f / 32768, 2},   {-2.5f / 32768, -2},  {0.4f / 32768, 0},    {1e30f, 32767},
        {-inf, -32768},      {nan, -32768},        {32766.6f / 32768, 32767}, {-32767.5f / 32768, -32768},
        {100.7f / 32768, 101},
    };
    constexpr uint32_t n = sizeof cases / sizeof cases[0];
    float in[n];
    for (uint32_t i = 0; i < n; ++i) in[i] = cases[i].in;
    // All at once (eight at a step, then one by one) and each alone: the same samples.
    int16_t block[n], alone[n];
    // With 17 cases the block call takes two eight-wide steps and leaves one case for the tail.
    dsp::floats_to_pcm(in, block, n);
    for (uint32_t i = 0; i < n; ++i) dsp::floats_to_pcm(in + i, alone + i, 1);
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(block[i], cases[i].out) << "case " << i;
        EXPECT_EQ(alone[i], cases[i].out) << "case " << i;
    }
}

TEST(DspMix, PcmToFloatsIsFullScaleOne) {
    const int16_t edges[] = {-32768, 32767, 1, -1, 0, 16384};
    // The scale divides by 32768, so -32768 maps to exactly -1 and 32767 falls just short of 1.
    const float expect[] = {-1.0f, 32767.0f / 32768.0f, 1.0f / 32768.0f, -1.0f / 32768.0f, 0.0f, 0.5f};
    std::vector<int16_t> in(53);
    for (size_t i = 0; i < in.size(); ++i) in[i] = edges[i % 6];
    at_every_level([&] {
        // The counts fall below, at and past one eight-wide step, with and without a leftover.
        for (uint32_t n : {1u, 7u, 8u, 17u, 53u}) {
            // The -9 fill marks any element written past n.
            std::vector<float> out(in.size(), -9.0f);
            dsp::pcm_to_floats(in.data(), out.data(), n);
            for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(out[i], expect[i % 6]) << n << " " << i;
            for (uint32_t i = n; i < out.size(); ++i) EXPECT_EQ(out[i], -9.0f) << "past " << n;
        }
    });
}

TEST(DspMix, ScaledSumsAreTheScalarSumsAtEveryWidth) {
    const float pinned_acc[] = {1.0f, 1.0f};
    const float pinned_src[] = {0.5f, -0.25f};
    float acc[2] = {pinned_acc[0], pinned_acc[1]};
    // Even elements take the first gain and odd ones the second: 1 + 0.5 × 2 = 2 and 1 + (-0.25) ×
    // 4 = 0.
    dsp::add_scaled(acc, pinned_src, 1, 2.0f, 4.0f);
    EXPECT_EQ(acc[0], 2.0f);
    EXPECT_EQ(acc[1], 0.0f);

    const std::vector<float> src = pattern(2 * 40, 7), start = pattern(2 * 40, 11);
    at_every_level([&] {
        for (uint32_t frames = 0; frames <= 37; ++frames) {
            std::vector<float> got = start, want = start;
            dsp::add_scaled(got.data(), src.data(), frames, 0.3f, -1.7f);
            for (uint32_t i = 0; i < frames; ++i) {
                want[2 * i] += src[2 * i] * 0.3f;
                want[2 * i + 1] += src[2 * i + 1] * -1.7f;
            }
            // Vectors are compared exactly, so every width must round each product and sum just as
            // the scalar loop does.
            EXPECT_EQ(got, want) << frames << " frames";
        }
    });
}

TEST(DspMix, ResampledSumsInterpolateBetweenNeighbours) {
    // Half speed over a ramp: every other output frame lies halfway between two.
    const float ramp[] = {0, 0, 1, -1, 2, -2, 3, -3, 4, -4};
    float acc[8] = {};
    // A step of 2^31 is half a frame in 32.32 fixed point, so output frame 1 sits at 0.5: left 0.5
    // × 1 = 0.5 and right -0.5 × 2 = -1.
    dsp::add_resampled(ramp, 0, uint64_t(1) << 31, 4, acc, 1.0f, 2.0f);
    const float expect[] = {0, 0, 0.5f, -1, 1, -2, 1.5f, -3};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(acc[i], expect[i]) << i;
}

TEST(DspMix, ResampledSumsAreTheScalarSumsAtEveryWidth) {
    struct Case { uint64_t frac, step; uint32_t frames; };
    // The cases cover an exact one-frame step, steps below and above one frame, the largest start
    // fraction and the smallest step.
    const Case cases[] = {
        {0, uint64_t(1) << 32, 33},
        {0x80000000u, (uint64_t(30001) << 32) / 44100, 40},
        {0x12345678u, (uint64_t(123457) << 32) / 44100, 29},
        {0xFFFFFFFFu, (uint64_t(11025) << 32) / 44100, 17},
        {7, (uint64_t(200000) << 32) / 44100, 9},
        {0x40000000u, 1, 3},
    };
    const std::vector<float> seq = pattern(2 * 256, 3), start = pattern(2 * 40, 5);
    at_every_level([&] {
        for (const Case& c : cases) {
            std::vector<float> got = start, want = start;
            dsp::add_resampled(seq.data(), c.frac, c.step, c.frames, got.data(), 0.8f, 1.3f);
            for (uint32_t i = 0; i < c.frames; ++i) {
                const uint64_t at = c.frac + uint64_t(i) * c.step;
                const float* h = seq.data() + 2 * (at >> 32);
                // The top 24 bits of the fraction scaled by 2^-24 give t in [0, 1); a fraction of
                // 0x80000000 gives t = 0.5.
                const float t = float(uint32_t(at) >> 8) * (1.0f / 16777216.0f);
                // h[2] and h[3] are read even when t is 0, so one input frame past the last
                // position must exist.
                want[2 * i] += (h[0] + (h[2] - h[0]) * t) * 0.8f;
                want[2 * i + 1] += (h[1] + (h[3] - h[1]) * t) * 1.3f;
            }
            EXPECT_EQ(got, want) << "step " << c.step << " frac " << c.frac;
        }
    });
}

}  // namespace
