/*
 * Tests the wave-cycle builders and per-frame formula oscillators by running them over chosen
 * inputs and checking the results. A table pairs each builder with the variant number it must
 * leave in last_variant and with whether its points get sine shaping. The first test runs every
 * builder over several inputs and frame positions and checks range, variant, the shaped first
 * point and one slope. Later tests write a formula out by hand for fixed inputs and compare it
 * point by point, weighting shaped points with shape() from the support header. The last test
 * checks that the five frame formulas stay within [-1, 1] and fade in over the first 250 frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/formula_osc.h"
#include "wave_cycle_test_support.h"

namespace {

using wave_test::fresh_cycle;
using wave_test::shape;

// One row per builder: the name used in failure messages, the builder, the variant it must record,
// and whether its points are sine-shaped, which forces point 0 to exactly 0.
struct BuilderCase {
    const char* name;
    CycleBuilder build;
    int variant;
    bool shaped;
};

// Variants run 18 to 34 in table order; the three pulse builders are unshaped because their output
// is a two-level square.
const BuilderCase BUILDERS[] = {
    {"ratio", build_ratio_cycle, 18, true},
    {"ratio_drop", build_ratio_drop_cycle, 19, true},
    {"sine_cosine", build_sine_cosine_cycle, 20, true},
    {"sine_product", build_sine_product_cycle, 21, true},
    {"scaled_sine_product", build_scaled_sine_product_cycle, 22, true},
    {"rotation_root", build_rotation_root_cycle, 23, true},
    {"rotation", build_rotation_cycle, 24, true},
    {"rotation_walk", build_rotation_walk_cycle, 25, true},
    {"modular", build_modular_cycle, 26, true},
    {"modular_root", build_modular_root_cycle, 27, true},
    {"slow_modular_root", build_slow_modular_root_cycle, 28, true},
    {"remainder", build_remainder_cycle, 29, true},
    {"nested_cosine", build_nested_cosine_cycle, 30, true},
    {"nested_cosine_growth", build_nested_cosine_growth_cycle, 31, true},
    {"slow_pulse", build_slow_pulse_cycle, 32, false},
    {"drifting_pulse", build_drifting_pulse_cycle, 33, false},
    {"pulse", build_pulse_cycle, 34, false},
};

}  // namespace

TEST(FormulaBuilders, FinishUnderTheirVariantWithinRange) {
    // Zeros, the ends of the 16-bit range, and mixed signs, so every builder sees both signs and
    // large magnitudes.
    const int32_t inputs[][3] = {{0, 0, 0}, {1234, -5678, 910}, {-32768, 32767, -1}, {77, 15, 17}};
    for (const BuilderCase& b : BUILDERS)
        for (const auto& q : inputs)
            for (int32_t p : {0, 441, 100000}) {
                // A fresh cycle for every run, so a last_variant left by an earlier builder cannot
                // make the check pass.
                WaveCycle c = fresh_cycle();
                b.build(&c, p, 0.3f, q[0], q[1], q[2]);
                EXPECT_EQ(c.last_variant, b.variant) << b.name;
                for (int i = 0; i < WAVE_POINTS; ++i) {
                    ASSERT_TRUE(c.points[i] >= -1.0f && c.points[i] <= 1.0f) << b.name << " point " << i;
                    if (b.shaped && i == 0) {
                        EXPECT_EQ(c.points[0], 0.0f) << b.name;  // sin(0) shaping
                    }
                }
                // Exact equality: slope 5 must be the forward difference of points 4 and 5 divided
                // by 128, computed in float.
                EXPECT_EQ(c.slopes[5], (c.points[5] - c.points[4]) / 128.0f);
            }
}

TEST(FormulaBuilders, ZeroInputs) {
    WaveCycle c = fresh_cycle();
    build_ratio_cycle(&c, 1000, 0.0f, 0, 0, 0);
    for (float p : c.points) EXPECT_EQ(p, 0.0f);

    // Rotation about (1, 0, 0): the starting vector is zero, so are the points.
    build_rotation_cycle(&c, 1000, 0.0f, 0, 0, 0);
    for (float p : c.points) EXPECT_EQ(p, 0.0f);
    build_rotation_root_cycle(&c, 1000, 0.0f, 0, 0, 0);
    for (float p : c.points) EXPECT_EQ(p, 0.0f);

    // The walk steps along x from (1, 1, 1): distances |(1 - (1 + i), -1, -1)|.
    build_rotation_walk_cycle(&c, 1000, 0.0f, 0, 0, 0);
    // Point i measures the distance sqrt(i*i + 2); for example i = 1 gives sqrt(3), about 1.732,
    // before the sine and the shaping.
    for (int i = 1; i < 6; ++i) {
        const float dx = -static_cast<float>(i);
        const float raw = std::sin(6.283f * std::sqrt(dx * dx + 2.0f));
        EXPECT_NEAR(c.points[i], raw * shape(i), 1e-6) << i;
    }

    // Remainder rule: t = -1 at L = 0, and the test keeps it (E' = 228 is not below D = 4).
    build_remainder_cycle(&c, 1000, 0.1f, 0, 0, 0);
    // Point 0 is skipped because shaping makes it 0 rather than -1.
    for (int i = 1; i < WAVE_POINTS; ++i) EXPECT_EQ(c.points[i], -1.0f * shape(i)) << i;
}

TEST(FormulaBuilders, SignOfInputsCarriesExceptInTheRatioBuilder) {
    WaveCycle pos = fresh_cycle(), neg = fresh_cycle();
    build_ratio_cycle(&pos, 5000, 0.0f, 5, 7, 9);
    build_ratio_cycle(&neg, 5000, 0.0f, -5, -7, -9);
    // memcmp needs the two sets of points to be bitwise equal, so the ratio builder must ignore
    // the sign of all three inputs.
    EXPECT_EQ(std::memcmp(pos.points, neg.points, sizeof pos.points), 0);

    // Sine-cosine: L flips sign with the inputs; the sine part flips, the cosine part stays.
    build_sine_cosine_cycle(&pos, 5000, 0.0f, 5, 7, 9);
    build_sine_cosine_cycle(&neg, 5000, 0.0f, -5, -7, -9);
    int differ = 0;
    for (int i = 1; i < WAVE_POINTS; ++i) differ += pos.points[i] != neg.points[i];
    // Sign symmetry fails here: more than 100 of the points must change when the inputs are
    // negated.
    EXPECT_GT(differ, 100);
}

TEST(FormulaBuilders, PulseWidthFromTheFormula) {
    // All-zero inputs: L = 0, r = 1, t = 1, v = 0, W = 0.5, n = 64.
    WaveCycle c = fresh_cycle();
    for (CycleBuilder b : {build_pulse_cycle, build_slow_pulse_cycle, build_drifting_pulse_cycle}) {
        b(&c, 3000, 0.0f, 0, 0, 0);
        // W = 0.5 over 128 points puts the edge at point 64: points 0 to 63 are high and the rest
        // are low.
        for (int i = 0; i < WAVE_POINTS; ++i) EXPECT_EQ(c.points[i], i < 64 ? 0.3f : -0.3f) << i;
    }
    // Other inputs: the count of high points follows W (no sine shaping).
    for (int32_t q1 : {3, 11, -6}) {
        build_pulse_cycle(&c, 20000, 0.0f, q1, 4, 5);
        // Each input is reduced mod 13, 15 and 17 and divided by that modulus, the same reduction
        // the builders use for their three inputs.
        const float a = (q1 % 13) / 13.0f, b = 4 / 15.0f, cc = 5 / 17.0f;
        // Algebraically this is -(a + b + c).
        const float x2 = (a - b - cc) + (b - cc - a) + (cc - a - b);
        // Frame 20000 at 44100 Hz gives cos(0.4535...), a slow modulation of the level.
        const double l = 0.2f * x2 * std::cos(20000.0f / 44100.0f) * 6.283f;
        const double r = std::cos(39.47609 * std::sin(0.777 * l));
        const double w = std::fmin(std::fabs(r * (std::cos(0.555 * l) + std::sin(0.333 * l)) / 2.0), 1.0);
        int high = 0;
        for (float p : c.points) high += p == 0.3f;
        // The tolerance of one point covers float and double giving different results near the
        // edge of 128 * w.
        EXPECT_NEAR(high, static_cast<int>(128.0 * w), 1) << q1;
        // The high points must also come first, before all the low ones.
        for (int i = 0; i < high; ++i) EXPECT_EQ(c.points[i], 0.3f);
    }
}

TEST(FormulaBuilders, ModularRuleFirstPoints) {
    // Variant 26 written out for points 0..3 with Q = (9, 4, 100): a = 9/13, b = 4/15, c = 15/17.
    WaveCycle c = fresh_cycle();
    build_modular_cycle(&c, 30000, 0.0f, 9, 4, 100);
    // 100 % 17 = 15, so the third input becomes 15/17.
    const float a = 9 / 13.0f, b = 4 / 15.0f, cc = (100 % 17) / 17.0f;
    const float lfo = std::cos(30000.0f / 44100.0f);
    float k = 1.0f;
    for (int i = 0; i < 4; ++i) {
        const int h = i * i;
        const float w = k * lfo * 6.283f, w2 = w * w;
        // a1 falls in 1 to 7, b1 in 1 to 5, and d is 13, 26 or 39, so none of the modulo divisors
        // below can be zero.
        const int a1 = std::abs(static_cast<int>(13.0f * std::sin(w * a)) % 7) + 1;
        const int b1 = std::abs(static_cast<int>(15.0f * std::sin(w * b)) % 5) + 1;
        const int d = 13 * (std::abs(static_cast<int>(17.0f * std::sin(w * cc)) % 3) + 1);
        const float raw = (std::cos(w2 * a) * ((3 * h + 17 * a1) % (13 * b1) % 32) / 32.0f +
                           std::cos(w2 * b) * ((5 * h + 15 * b1) % d % 64) / 64.0f +
                           std::cos(w2 * cc) * ((d + 7 * h) % (13 * a1) % 128) / 128.0f) *
                          0.33333334f;
        EXPECT_NEAR(c.points[i], raw * shape(i), 1e-6) << i;
        // The frequency factor grows by 1/1280 per point.
        k += 1.0f / 1280.0f;
    }
}

TEST(FormulaFrameOscillators, FadeInRangeAndLevel) {
    using Formula = float (*)(int32_t, float, int32_t, int32_t, int32_t);
    const Formula formulas[] = {compute_triple_sine_value, compute_quint_sine_value, compute_octave_stack_value,
                                compute_feedback_sine_value, compute_feedback_product_value};
    for (int n = 0; n < 5; ++n) {
        // Frame 0 must give exactly 0 because the fade-in scale 0.004 * p is zero there.
        EXPECT_EQ(formulas[n](0, 440.0f, 1000, -2000, 3000), 0.0f) << n;
        float biggest_early = 0.0f, biggest_late = 0.0f;
        // Frames are sampled every 7 up to 60000, which covers both the fade-in and the full
        // level.
        for (int32_t p = 1; p < 60000; p += 7) {
            const float v = formulas[n](p, 440.0f, 1000, -2000, 3000);
            ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << n << " at " << p;
            if (p < 25) biggest_early = std::fmax(biggest_early, std::fabs(v));
            if (p >= 250) biggest_late = std::fmax(biggest_late, std::fabs(v));
        }
        EXPECT_LE(biggest_early, 0.1f) << n;  // at most 10% of full level before frame 25
        EXPECT_GT(biggest_late, 0.05f) << n;
    }
    // The triple sine written out at a frame past the fade-in.
    const int32_t p = 1000;
    // C++ integer % truncates toward zero: 1000 % 13 = 12 gives a = 12/13, -2000 % 15 = -5 gives b
    // = -1/3, and 3000 % 17 = 8 gives c = 8/17.
    const float a = 1000 % 13 / 13.0f, b = -2000 % 15 / 15.0f, c = 3000 % 17 / 17.0f;
    const float t = static_cast<float>(p) / 44100.0f * 440.0f * 6.283f;
    const float h = 3.0f * t;
    const float m = std::sin(h * (2.0f * c + a + c * b * a));
    const double v = 3.0 * std::sin(m * h + t) * std::sin(t) * std::sin(b * t / 2.0);
    EXPECT_NEAR(compute_triple_sine_value(p, 440.0f, 1000, -2000, 3000), std::fmax(-1.0, std::fmin(1.0, v)), 1e-5);
    // Between frames 0 and 250 the value is the clamped formula scaled by 0.004 p.
    const float early = compute_triple_sine_value(100, 440.0f, 1000, -2000, 3000);
    const float t100 = 100.0f / 44100.0f * 440.0f * 6.283f;
    const float m100 = std::sin(3.0f * t100 * (2.0f * c + a + c * b * a));
    const double v100 = 3.0 * std::sin(m100 * 3.0f * t100 + t100) * std::sin(t100) * std::sin(b * t100 / 2.0);
    // At frame 100 the fade scale is 0.004 * 100 = 0.4.
    EXPECT_NEAR(early, std::fmax(-1.0, std::fmin(1.0, v100)) * 0.4, 1e-5);
}
