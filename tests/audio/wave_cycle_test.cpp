/*
 * Tests the wave-cycle routines: how finish_wave_cycle fades, clamps, shapes and computes slopes,
 * how read_wave_cycle interpolates, the two sample-frame builders, and the wavetable-bank column
 * loaders. Each test starts from fresh_cycle and drives a cycle through successive finishes or
 * builds. It then compares points, stored and previous against values worked out by hand. The bank
 * tests swap the global wavetable_bank for a pattern bank through BankScope, so every loaded point
 * traces back to its table, row and column exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "audio/wave_cycle.h"
#include "audio/wavetable_bank.h"
#include "wave_cycle_test_support.h"

namespace {

using wave_test::fresh_cycle;
using wave_test::shape;

// A bank whose entry at [t][r][c] encodes its own index, exactly, as a float in [0, 1).
float* pattern_bank() {
    // Built once on first call and kept for the whole run. Dividing by 2^24 only changes the
    // exponent, so each entry keeps n exactly while n fits the float significand, which lets loads
    // be checked with EXPECT_EQ.
    static std::unique_ptr<float[]> bank = [] {
        std::unique_ptr<float[]> b(new float[WAVETABLE_BANK_FLOATS]);
        for (size_t n = 0; n < WAVETABLE_BANK_FLOATS; ++n) b[n] = static_cast<float>(n) / 16777216.0f;
        return b;
    }();
    return bank.get();
}

struct BankScope {
    // The default initializer runs before the constructor body, so the bank already in place is
    // saved before being swapped out. It is restored when the scope ends, even if an assertion
    // returns early.
    float* saved = wavetable_bank;
    BankScope() { wavetable_bank = pattern_bank(); }
    ~BankScope() { wavetable_bank = saved; }
};

// Goes through wavetable_index, so the expectation follows the bank's layout rather than assuming
// one.
float pattern_value(int t, int r, int c) { return static_cast<float>(wavetable_index(t, r, c)) / 16777216.0f; }

void fill(WaveCycle* c, float v) {
    for (float& p : c->points) p = v;
}

}  // namespace

// last_variant starts at -1, so the first finish takes the new points outright, although crossfade
// is set and previous holds other values.
TEST(WaveCycleFinish, FirstFinishTakesNewCycleWhateverTheCrossfade) {
    WaveCycle c = fresh_cycle();
    c.crossfade = 1;
    fill(&c, 0.5f);
    for (float& p : c.previous) p = -0.75f;
    finish_wave_cycle(&c, false, 20);
    EXPECT_EQ(c.last_variant, 20);
    EXPECT_FLOAT_EQ(c.fade, 1.0f);  // 1 + step, capped
    for (int i = 0; i < WAVE_POINTS; ++i) {
        EXPECT_EQ(c.points[i], 0.5f);
        EXPECT_EQ(c.stored[i], 0.5f);
    }
}

// Changing the variant from 20 to 21 moves the old stored cycle into previous and restarts the
// fade; with crossfade off the fade still advances, but the output stays the new cycle.
TEST(WaveCycleFinish, VariantChangeRestartsFadeEvenWithoutCrossfade) {
    WaveCycle c = fresh_cycle();
    fill(&c, 0.25f);
    finish_wave_cycle(&c, false, 20);
    fill(&c, -0.5f);
    finish_wave_cycle(&c, false, 21);
    EXPECT_EQ(c.last_variant, 21);
    EXPECT_FLOAT_EQ(c.fade, 0.3f);  // restarted at 0, then one step
    for (int i = 0; i < WAVE_POINTS; ++i) {
        EXPECT_EQ(c.previous[i], 0.25f);
        EXPECT_EQ(c.points[i], -0.5f);  // output not affected
    }
}

TEST(WaveCycleFinish, LinearCrossfadeStepsFromPreviousToNew) {
    WaveCycle c = fresh_cycle();
    c.crossfade = 1;
    c.fade_step = 0.25f;
    fill(&c, 1.0f);
    finish_wave_cycle(&c, false, 18);
    const float expected[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f};  // fade 0, .25, .5, .75, 1, 1
    // The first pass changes variant 18 to 19 and restarts the fade at 0. Later passes keep 19, so
    // the fade keeps stepping by 0.25 without restarting. With previous at 1 and new at 0, each
    // output equals 1 minus the fade used.
    for (int step = 0; step < 6; ++step) {
        fill(&c, 0.0f);
        finish_wave_cycle(&c, false, 19);
        EXPECT_FLOAT_EQ(c.points[7], expected[step]) << "step " << step;
    }
}

TEST(WaveCycleFinish, CurvedCrossfadeKeepsMostlyTheOldCycleAtFirst) {
    WaveCycle c = fresh_cycle();
    c.crossfade = 1;
    c.crossfade_curve = 1;
    fill(&c, -1.0f);
    finish_wave_cycle(&c, false, 30);
    float fade = 0.0f;
    for (int step = 0; step < 5; ++step) {
        fill(&c, 1.0f);
        finish_wave_cycle(&c, false, 31);
        const float f4 = fade * fade * fade * fade;
        // With old -1 and new 1 this reduces to fade - 1 + fade^4: fade 0 gives -1, fade 0.3 gives
        // -0.6919 and fade 1 gives 1. Each pass uses the fade from before its step.
        const float want = fade * (f4 * 1.0f - (1.0f - f4) * -1.0f) + (1.0f - f4) * -1.0f;
        EXPECT_FLOAT_EQ(c.points[3], want) << "step " << step;
        // Mirrors the cycle's own fade: 0, 0.3, 0.6, 0.9, then capped at 1 on the fifth pass.
        fade = std::fmin(fade + 0.3f, 1.0f);
    }
    EXPECT_EQ(c.points[3], 1.0f);  // fade reached 1
}

TEST(WaveCycleFinish, ScratchBuildLeavesNoCrossfadeAndStoresOnlyTheSecondCycle) {
    WaveCycle c = fresh_cycle();
    c.crossfade = 1;
    fill(&c, 0.9f);
    finish_wave_cycle(&c, false, 24);  // an earlier stored cycle
    c.scratch_build = 1;
    fill(&c, -0.4f);
    finish_wave_cycle(&c, false, 25);
    // A scratch build clears the variant to -1 and leaves stored as it was.
    EXPECT_EQ(c.last_variant, -1);
    EXPECT_EQ(c.stored[0], 0.9f);  // scratch does not store
    c.scratch_build = 0;
    fill(&c, 0.2f);
    // Because the variant is -1 again, this finish acts like a first one and takes the new cycle
    // whole, despite crossfade being on.
    finish_wave_cycle(&c, false, 15);
    for (int i = 0; i < WAVE_POINTS; ++i) {
        EXPECT_EQ(c.points[i], 0.2f);
        EXPECT_EQ(c.stored[i], 0.2f);
    }
}

TEST(WaveCycleFinish, ClampsShapesAndComputesTangents) {
    WaveCycle c = fresh_cycle();
    fill(&c, 0.5f);
    // Values above 1 clamp to 1 and values below -1 clamp to -1; the NaN also ends at -1.
    c.points[0] = 3.5f;
    c.points[1] = std::numeric_limits<float>::quiet_NaN();
    c.points[2] = -7.0f;
    finish_wave_cycle(&c, false, 20);
    EXPECT_EQ(c.points[0], 1.0f);
    EXPECT_EQ(c.points[1], -1.0f);
    EXPECT_EQ(c.points[2], -1.0f);
    // Each slope is the difference from the preceding point divided by 128. Slope 0 is not a
    // wrap-around difference but equals slope 127.
    for (int i = 1; i < WAVE_POINTS; ++i) EXPECT_EQ(c.slopes[i], (c.points[i] - c.points[i - 1]) / 128.0f);
    EXPECT_EQ(c.slopes[0], c.slopes[127]);

    WaveCycle s = fresh_cycle();
    fill(&s, 1.0f);
    // With shaping on, an all-one cycle becomes the shaping sine itself; the checks at 32 and 96
    // put its extremes at a quarter and three quarters of the cycle.
    finish_wave_cycle(&s, true, 20);
    for (int i = 0; i < WAVE_POINTS; ++i) EXPECT_EQ(s.points[i], shape(i));
    EXPECT_GT(s.points[32], 0.99f);
    EXPECT_LT(s.points[96], -0.99f);
}

TEST(WaveCycleRead, HitsPointsAndWrapsPhase) {
    WaveCycle c = fresh_cycle();
    for (int i = 0; i < WAVE_POINTS; ++i) c.points[i] = std::sin(static_cast<float>(i) * 0.2f) * 0.8f;
    finish_wave_cycle(&c, false, 20);
    // Phase is taken modulo 1, so 5.0 lands on point 0 and 40/128 lands on point 40 exactly.
    EXPECT_EQ(read_wave_cycle(&c, 5.0f), c.points[0]);
    EXPECT_EQ(read_wave_cycle(&c, 0.0f), c.points[0]);
    EXPECT_FLOAT_EQ(read_wave_cycle(&c, 40.0f / 128.0f), c.points[40]);

    // Just below a whole cycle: between point 127 and point 0.
    auto between_last_and_first = [&](float phase) {
        const float x = phase - std::floor(phase);
        // t is the position within the last interval: for 2.999, x = 0.999 and t = (0.999 -
        // 0.9921875) x 128 ≈ 0.872. The cubic Hermite basis then blends points 127 and 0, using
        // their slopes unscaled as tangents.
        const double t = (x - 127.0f / 128.0f) * 128.0f;
        const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
        const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
        return h00 * c.points[127] + h10 * c.slopes[127] + h01 * c.points[0] + h11 * c.slopes[0];
    };
    EXPECT_NEAR(read_wave_cycle(&c, 2.999f), between_last_and_first(2.999f), 1e-5);
    EXPECT_NEAR(read_wave_cycle(&c, -0.001f), between_last_and_first(-0.001f), 1e-5);
    // Both phases wrap to about 0.999, differing only through float rounding of the floor
    // subtraction, hence the looser tolerance.
    EXPECT_NEAR(read_wave_cycle(&c, 2.999f), read_wave_cycle(&c, -0.001f), 1e-3);
}

TEST(WaveCycleSpectrum, ReproducesTheBlockAndAveragesTheHistory) {
    int16_t frames[2 * WAVE_POINTS];
    for (int j = 0; j < WAVE_POINTS; ++j) {
        const int v = static_cast<int>(20000.0 * std::sin(j * 3 * 6.2831853 / 128) + 6000.0 * std::cos(j * 7 * 6.2831853 / 128));
        // The two channels straddle v, so their truncated mean in block_value is the mono value
        // the rebuild starts from.
        frames[2 * j] = static_cast<int16_t>(v + 101);
        frames[2 * j + 1] = static_cast<int16_t>(v - 100);
    }
    auto block_value = [&](int i) {
        const int m = (frames[2 * i] + frames[2 * i + 1]) / 2;
        // Each mono sample is scaled by 8193 / 2^28 and then shaped by the same sine as in
        // finish_wave_cycle.
        return static_cast<float>(m * 8193) / 268435456.0f * shape(i);
    };

    WaveCycle c = fresh_cycle();
    rebuild_cycle_from_spectrum(&c, frames, 1);
    EXPECT_EQ(c.history_count, 1u);
    EXPECT_EQ(c.last_variant, VARIANT_SPECTRUM);
    for (int i = 0; i < WAVE_POINTS; ++i) EXPECT_NEAR(c.points[i], block_value(i), 2e-4) << i;

    WaveCycle h = fresh_cycle();
    for (int n = 1; n <= 5; ++n) {
        rebuild_cycle_from_spectrum(&h, frames, 4);
        // With a history of 4, the nth rebuild of the same block gives n/4 of the value until four
        // are held, as if the average always divides by four and unfilled slots count as zero.
        const float level = n >= 4 ? 1.0f : n / 4.0f;
        EXPECT_NEAR(h.points[10], block_value(10) * level, 2e-4) << "rebuild " << n;
    }
}

TEST(WaveCycleSampleFilter, ImpulseGivesTheTapsAndSilenceGivesZero) {
    int16_t frames[2 * WAVE_POINTS] = {};
    WaveCycle c = fresh_cycle();
    build_cycle_from_sample(&c, frames);
    for (float p : c.points) EXPECT_EQ(p, 0.0f);

    frames[0] = 16384;
    frames[1] = 16384;  // m = 0.5
    build_cycle_from_sample(&c, frames);
    // Taps 65..127 of the output are past the filter's reach.
    for (int i = 65; i < WAVE_POINTS; ++i) EXPECT_EQ(c.points[i], 0.0f);
    // Windowed half rises from ~0 at tap 0 and peaks near the turned kernel's centre.
    EXPECT_NEAR(c.points[0], 0.0f, 0.02f);
    float biggest = 0.0f;
    int at = 0;
    for (int i = 0; i < 65; ++i)
        if (std::fabs(c.points[i]) > biggest) biggest = std::fabs(c.points[i]), at = i;
    // The peak index only needs to be within 2 of 32.
    EXPECT_NEAR(at, 32, 2);

    // A shifted impulse shifts the output: a filter, not a per-block shape.
    int16_t later[2 * WAVE_POINTS] = {};
    later[2 * 10] = 16384;
    later[2 * 10 + 1] = 16384;
    WaveCycle d = fresh_cycle();
    build_cycle_from_sample(&d, later);
    // Points 0..9 of d are not checked; for the rest, moving the impulse by 10 frames moves the
    // output by exactly 10 points.
    for (int i = 0; i + 10 < WAVE_POINTS; ++i) EXPECT_EQ(d.points[i + 10], c.points[i]);
}

TEST(WaveCycleBank, LoadsClampAndWarp) {
    BankScope scope;
    WaveCycle c = fresh_cycle();
    load_bank_column(&c, 5, 77);
    for (int i = 0; i < WAVE_POINTS; ++i) EXPECT_EQ(c.points[i], pattern_value(5, i, 77) * shape(i));
    EXPECT_EQ(c.last_variant, VARIANT_BANK_COLUMN);

    // Out-of-range arguments clamp: table 500 to 127 and column 5000 to 1023, and negatives to 0.
    load_bank_column(&c, 500, 5000);
    for (int i = 0; i < WAVE_POINTS; ++i) EXPECT_EQ(c.points[i], pattern_value(127, i, 1023) * shape(i));
    load_bank_column(&c, -3, -9);
    for (int i = 0; i < WAVE_POINTS; ++i) EXPECT_EQ(c.points[i], pattern_value(0, i, 0) * shape(i));

    load_warped_bank_column(&c, 9, 300, -0.5f);  // |factor|: rows 0,0,1,1,2,...
    for (int i = 0; i < WAVE_POINTS; ++i) EXPECT_EQ(c.points[i], pattern_value(9, i / 2, 300) * shape(i));
    EXPECT_EQ(c.last_variant, VARIANT_WARPED_BANK_COLUMN);
    load_warped_bank_column(&c, 9, 300, 3.0f);  // compresses and repeats the last row
    // Factor 3 maps point i to row 3i, held at row 127 from point 43 on (3 x 43 = 129).
    for (int i = 0; i < WAVE_POINTS; ++i)
        EXPECT_EQ(c.points[i], pattern_value(9, std::min(3 * i, 127), 300) * shape(i));

    // Table 200 and column 2000 clamp to 127 and 1023 before the two columns are multiplied point
    // by point and then shaped.
    load_bank_column_product(&c, 2, 10, 200, 2000);
    for (int i = 0; i < WAVE_POINTS; ++i)
        EXPECT_EQ(c.points[i], pattern_value(2, i, 10) * pattern_value(127, i, 1023) * shape(i));
    EXPECT_EQ(c.last_variant, VARIANT_BANK_COLUMN_PRODUCT);
}
