/*
 * Tests the shared random stream: a generator with per-thread state that yields 15-bit values, a
 * 100,000-entry table read through a cursor, and helpers that turn single draws into rolls,
 * colours, vectors and poses. In table mode each draw moves the cursor one entry and wraps at the
 * end. In live mode draws come from the generator and the cursor stays put. skip_random_ints must
 * leave either state exactly as the same number of draws would. Most fixture tests queue chosen
 * draws and read get_random_cursor to pin how many draws each helper takes. The file ends with
 * truncating conversions that map the out-of-range, NaN and infinite inputs tested to the minimum
 * integer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "math/float_convert.h"
#include "math/random_stream.h"
#include "math/draw_counting_support.h"

namespace {

using MathRandomFixture = MathDrawsFixture;

TEST(MathCrtRand, SequenceAfterSeedOne) {
    crt_srand(1);
    // Values after seeding with 1, and later tests that expect 41 as a first draw rely on this
    // sequence.
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int32_t e : expected) EXPECT_EQ(crt_rand(), e);
}

TEST(MathCrtRand, StatePerThreadStartsAtOne) {
    crt_srand(999);
    crt_rand();
    int32_t first = -1;
    std::thread t([&] { first = crt_rand(); });
    t.join();
    // The spawned thread never saw crt_srand(999), so its first draw equals the first draw after
    // seed 1, which shows the state is per thread and starts at 1.
    EXPECT_EQ(first, 41);
}

TEST(MathCrtRand, StateAfterStepsMatchesTheCalls) {
    for (uint32_t seed : {1u, 909808u, 0xDEADBEEFu}) {
        crt_srand(seed);
        uint64_t done = 0;
        for (uint64_t steps : {0ull, 1ull, 2ull, 3ull, 1000ull, 65537ull, 4000000ull}) {
            for (; done < steps; ++done) crt_rand();
            // crt_rand_state_after jumps ahead without calling crt_rand, and the 4,000,000-step
            // case checks the jump over a long run.
            EXPECT_EQ(crt_rand_state_after(seed, steps), crt_rand_state) << seed << " after " << steps;
        }
    }
    // The generator's period is 2^32: a whole period (and more) wraps round.
    EXPECT_EQ(crt_rand_state_after(12345u, 1ull << 32), 12345u);
    // Counts are effectively taken modulo 2^32, so 2^32 + 3 steps land where 3 steps do.
    EXPECT_EQ(crt_rand_state_after(12345u, (1ull << 32) + 3), crt_rand_state_after(12345u, 3));
}

TEST(MathCrtRand, ValuesStayInFifteenBits) {
    crt_srand(0xDEADBEEF);
    for (int i = 0; i < 100000; ++i) {
        int32_t v = crt_rand();
        ASSERT_GE(v, 0);
        // Every draw is in 0..32767, the range that unit_from_draw maps onto 0..1.
        ASSERT_LE(v, 32767);
    }
}

TEST_F(MathRandomFixture, TableDrawsStartAtEntryOneAndWrap) {
    // Entry i holds i mod 32768, so a drawn value shows which entry it came from.
    for (uint32_t i = 0; i < k_random_table_size; ++i) random_stream.random_table[i] = int32_t(i % 32768);
    set_live_rand(false);
    set_random_cursor(0);
    // From cursor 0 the draw returns entry 1 and leaves the cursor on it.
    EXPECT_EQ(take_random_int(), 1);
    EXPECT_EQ(get_random_cursor(), 1u);
    for (uint32_t i = 2; i < k_random_table_size; ++i) take_random_int();
    // After size - 2 more draws the cursor sits on the last entry.
    EXPECT_EQ(get_random_cursor(), k_random_table_size - 1);
    EXPECT_EQ(take_random_int(), 0);  // entry 0 after 99,999 further draws
    EXPECT_EQ(take_random_int(), 1);  // 100,000 draws repeat from the same entry
}

TEST_F(MathRandomFixture, LiveDrawsLeaveCursorAlone) {
    set_live_rand(true);
    set_random_cursor(1234);
    crt_srand(1);
    // Live draws come from crt_rand, so the first draw after seed 1 is 41, and 1,000 more leave
    // the cursor at 1234.
    EXPECT_EQ(take_random_int(), 41);
    for (int i = 0; i < 1000; ++i) take_random_int();
    EXPECT_EQ(get_random_cursor(), 1234u);
}

// Skipping leaves the stream where the same number of draws would, in both modes and
// across the table's wrap.
TEST_F(MathRandomFixture, SkippingEqualsDrawing) {
    // Cursor 99990 sits ten entries before the end, so counts above ten cross the wrap, and 250003
    // crosses it more than once.
    for (bool live : {true, false})
        for (uint64_t count : {0ull, 1ull, 4ull, 99999ull, 100000ull, 250003ull}) {
            SCOPED_TRACE(count);
            set_live_rand(live);
            crt_srand(77);
            set_random_cursor(99990);
            for (uint64_t i = 0; i < count; ++i) take_random_int();
            const uint32_t state = crt_rand_state, cursor = get_random_cursor();
            // Seed and cursor are reset before the skip, so it starts from the same state the
            // draws did.
            crt_srand(77);
            set_random_cursor(99990);
            skip_random_ints(count);
            EXPECT_EQ(crt_rand_state, state);
            EXPECT_EQ(get_random_cursor(), cursor);
        }
}

TEST_F(MathRandomFixture, FillTableUsesLiveGeneratorAndResetsCursor) {
    set_random_cursor(77);
    crt_srand(1);
    fill_random_table();
    // Filling puts the cursor back to 0 whatever it was before.
    EXPECT_EQ(get_random_cursor(), 0u);
    // Entry i holds the (i+1)th value after seed 1: 41, 18467, and 26500 at index 3.
    EXPECT_EQ(random_stream.random_table[0], 41);
    EXPECT_EQ(random_stream.random_table[1], 18467);
    EXPECT_EQ(random_stream.random_table[3], 26500);
    crt_srand(1);
    for (uint32_t i = 0; i < k_random_table_size; ++i) crt_rand();
    // The table took exactly 100,000 values.
    crt_srand(1);
    for (uint32_t i = 0; i < k_random_table_size - 1; ++i) crt_rand();
    // The last entry equals the 100,000th value after reseeding, so the fill took no extra draws
    // before or between entries.
    EXPECT_EQ(random_stream.random_table[k_random_table_size - 1], crt_rand());
}

TEST_F(MathRandomFixture, ConcurrentTableDrawsStayInTable) {
    for (uint32_t i = 0; i < k_random_table_size; ++i) random_stream.random_table[i] = int32_t(i % 32768);
    set_live_rand(false);
    // Starting ten entries before the end makes every thread cross the wrap while the others are
    // drawing.
    set_random_cursor(k_random_table_size - 10);
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200000; ++i) {
                int32_t v = take_random_int();
                // A value outside 0..32767, or a cursor at or past the table size, would mean a
                // draw went outside the table.
                if (v < 0 || v > 32767 || get_random_cursor() >= k_random_table_size) bad = true;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(bad);
}

TEST(MathRandomUnit, EndsAndThresholdsOverEveryDraw) {
    // unit_from_draw maps 0 to 0 and 32767 to exactly 1.
    EXPECT_EQ(unit_from_draw(32767), 1.0f);
    EXPECT_EQ(unit_from_draw(0), 0.0f);
    int half = 0, fifth = 0, below_one = 0, flips = 0;
    for (int32_t d = 0; d <= 32767; ++d) {
        float u = unit_from_draw(d);
        half += u > 0.5f;
        fifth += u < 0.2f;
        below_one += u < 1.0f;
        bool flip = sign_flip_from_draw(d);
        flips += flip;
        ASSERT_EQ(flip, d >= 16384) << d;
    }
    // u > 0.5 holds for draws 16384..32767, which is 16384 values, and u < 0.2 holds for 0..6553,
    // which is 6554.
    EXPECT_EQ(half, 16384);
    EXPECT_EQ(fifth, 6554);
    EXPECT_EQ(below_one, 32767);  // roll_chance(1.0) false only for 32767
    EXPECT_EQ(flips, 16384);
}

TEST_F(MathRandomFixture, RollsUseOneDrawEach) {
    // One draw per roll, in order: 16383 is not above one half but 16384 is; 6553 is below one
    // fifth but 6554 is not; 32767 maps to 1.0, which is not below 1.0, while 32766 is; 0 is not
    // below 0.0.
    queue_draws({16383, 16384, 6553, 6554, 32767, 32766, 0});
    EXPECT_FALSE(roll_half_chance());
    EXPECT_TRUE(roll_half_chance());
    EXPECT_TRUE(roll_fifth_chance());
    EXPECT_FALSE(roll_fifth_chance());
    EXPECT_FALSE(roll_chance(1.0f));
    EXPECT_TRUE(roll_chance(1.0f));
    EXPECT_FALSE(roll_chance(0.0f));
    // Seven rolls moved the cursor seven entries.
    EXPECT_EQ(get_random_cursor(), 7u);
}

TEST_F(MathRandomFixture, GreyClampsAboveOnly) {
    Vec3 g;
    queue_draws({6554, 6553, 32767, 0});
    // With 0.9 and 0.5, draw 6554 pushes the grey to the clamp at 1.0, draw 6553 stays just below
    // it, and all three channels get the same value.
    EXPECT_EQ(make_random_grey(&g, 0.9f, 0.5f).x, 1.0f);
    make_random_grey(&g, 0.9f, 0.5f);
    EXPECT_LT(g.x, 1.0f);
    EXPECT_EQ(g.y, g.x);
    EXPECT_EQ(g.z, g.x);
    EXPECT_EQ(make_random_grey(&g, 0.9f, 0.5f).x, 1.0f);
    // Draw 0 with -0.3 returns -0.3 unchanged, because there is no lower clamp.
    EXPECT_FLOAT_EQ(make_random_grey(&g, -0.3f, 0.5f).x, -0.3f);
}

TEST_F(MathRandomFixture, ColourPicksByDrawModulo) {
    struct Case {
        Vec3 (*pick)(Vec3*);
        int32_t draw;
        Vec3 expected;
    };
    // Each picker selects by remainder. Primary uses modulo 6, so 9 % 6 = 3 gives green and 32765
    // % 6 = 5 gives yellow. Bright and pastel use modulo 5, so 6 % 5 = 1, 32767 % 5 = 2 and 5 % 5
    // = 0.
    const Case cases[] = {
        {pick_primary_colour, 0, {0, 0, 0}},       {pick_primary_colour, 7, {1, 1, 1}},
        {pick_primary_colour, 2, {1, 0, 0}},       {pick_primary_colour, 9, {0, 1, 0}},
        {pick_primary_colour, 4, {0, 0, 1}},       {pick_primary_colour, 32765, {1, 1, 0}},
        {pick_bright_colour, 0, {0.1f, 0, 0}},     {pick_bright_colour, 6, {1, 0.5f, 0}},
        {pick_bright_colour, 32767, {1, 1, 0}},    {pick_bright_colour, 3, {0, 1, 0}},
        {pick_bright_colour, 4, {0, 0, 1}},        {pick_pastel_colour, 5, {0.5f, 0.1f, 0.5f}},
        {pick_pastel_colour, 1, {1, 0.5f, 0}},     {pick_pastel_colour, 2, {1, 1, 0}},
        {pick_pastel_colour, 3, {0.5f, 1, 0.5f}},  {pick_pastel_colour, 4, {1, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        queue_draws({c.draw});
        Vec3 out;
        Vec3 r = c.pick(&out);
        EXPECT_EQ(out.x, c.expected.x) << c.draw;
        EXPECT_EQ(out.y, c.expected.y) << c.draw;
        EXPECT_EQ(out.z, c.expected.z) << c.draw;
        // The returned Vec3 matches what was written through the pointer, and each pick takes
        // exactly one draw.
        EXPECT_EQ(r.x, out.x);
        EXPECT_EQ(get_random_cursor(), 1u);
    }
}

TEST(MathRandomColour, SnapToPrimary) {
    struct Case {
        Vec3 in, expected;
    };
    // The nearest of black, white, red, green, blue and yellow wins, and ties go to black. For
    // (0.4, 0.4, 0), black is about 0.57 away and red about 0.72.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0}},   // equally far from all six: black first
        {{20, 20, 20}, {0, 0, 0}},         // farther than 10 from all
        {{0.9f, 0.8f, 0.95f}, {1, 1, 1}},  {{0.9f, 0.1f, 0.2f}, {1, 0, 0}},
        {{0.1f, 0.7f, 0.2f}, {0, 1, 0}},   {{0.2f, 0.1f, 0.6f}, {0, 0, 1}},
        {{0.8f, 0.9f, 0.1f}, {1, 1, 0}},   {{0.4f, 0.4f, 0.0f}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 col = c.in;
        Vec3 r = snap_to_primary_colour(&col);
        EXPECT_EQ(col.x, c.expected.x);
        EXPECT_EQ(col.y, c.expected.y);
        EXPECT_EQ(col.z, c.expected.z);
        EXPECT_EQ(r.z, col.z);
    }
}

TEST_F(MathRandomFixture, SignedValueDrawsAndWritesY) {
    Vec2 v{7.0f, 9.0f};
    queue_draws({32767, 32767, 32767, 32767, 16383});
    // Without the sign flag one draw is taken, and 32767 gives the full 4.
    EXPECT_EQ(make_random_signed_value(&v, 4.0f, false), 4.0f);
    EXPECT_EQ(v.y, 9.0f);  // y untouched without the sign draw
    // With the flag a second draw picks the sign: 32767 flips the value to -4, and y is expected
    // to become 100.
    EXPECT_EQ(make_random_signed_value(&v, 4.0f, true), -4.0f);
    EXPECT_EQ(v.y, 100.0f);
    // Sign draw 16383 is below 16384, so the value stays positive, and the three calls take five
    // draws in all.
    EXPECT_EQ(make_random_signed_value(&v, 4.0f, true), 4.0f);
    EXPECT_EQ(get_random_cursor(), 5u);
}

TEST_F(MathRandomFixture, RandomVec2DrawOrder) {
    Vec2 v;
    queue_draws({32767, 20000, 0, 0});
    make_random_vec2(&v, 3.0f, true);  // x magnitude, x sign, y magnitude, y sign
    // Magnitude 32767 gives 3, then sign draw 20000 is at least 16384 and flips it to -3, and y
    // magnitude 0 gives 0.
    EXPECT_EQ(v.x, -3.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(get_random_cursor(), 4u);

    queue_draws({32767, 32767});
    // Without signs only the two magnitude draws are taken.
    make_random_vec2(&v, 2.0f, false);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(get_random_cursor(), 2u);
}

TEST_F(MathRandomFixture, RandomVec3ThreeDrawsInOrder) {
    Vec3 v;
    // The draws feed x, y and z in that order, each through unit_from_draw.
    queue_draws({0, 32767, 16383});
    make_random_vec3(&v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(v.z, unit_from_draw(16383));
    EXPECT_EQ(get_random_cursor(), 3u);
}

TEST_F(MathRandomFixture, CurvePosesCloseTheRing) {
    // Directions 9%8=1, 2, 3, 4; pieces 50 (48:2, 14:8), 47, 13, 100.
    for (int pieces : {48, 14}) {
        // Triple k pairs direction k with direction k+1, the last wrapping to the first, and adds
        // the raw piece draw reduced modulo 48 or 14, while last is reset to 0.
        queue_draws({9, 2, 3, 4, 50, 47, 13, 100});
        CurveChainPose pose;
        pose.last = 55;
        if (pieces == 48) make_curve_pose48(&pose); else make_curve_pose14(&pose);
        EXPECT_EQ(pose.last, 0);
        const int32_t dirs[4][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
        const int32_t raw[4] = {50, 47, 13, 100};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(pose.triples[k][0], dirs[k][0]);
            EXPECT_EQ(pose.triples[k][1], dirs[k][1]);
            EXPECT_EQ(pose.triples[k][2], raw[k] % pieces);
        }
        EXPECT_EQ(get_random_cursor(), 8u);
    }
    // Four triples of three ints plus last make 13 four-byte fields with no padding.
    static_assert(sizeof(CurveChainPose) == 13 * 4);
}

TEST_F(MathRandomFixture, FiveMod7KeepsFirst) {
    queue_draws({7, 8, 13, 14, 32767});
    int32_t row[6] = {99, -1, -1, -1, -1, -1};
    // Entry 0 is kept, and entries 1..5 each take one draw modulo 7: 7 gives 0, 8 gives 1, 13
    // gives 6 and 14 gives 0.
    randomize_five_mod7(row);
    const int32_t expected[6] = {99, 0, 1, 6, 0, 32767 % 7};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(row[k], expected[k]);
    EXPECT_EQ(get_random_cursor(), 5u);
}

TEST(MathRandomFlicker, UsesSixPointTwoEightThree) {
    EXPECT_EQ(compute_random_flicker_at_phase(0, 0.0f), 0.0f);
    // The expected value uses the constant 6.283, so a full-unit draw leaves a small nonzero
    // result.
    EXPECT_FLOAT_EQ(compute_random_flicker_at_phase(32767, 0.0f), std::fabs(std::sin(6.283f)));
    EXPECT_FLOAT_EQ(compute_random_flicker_at_phase(0, 0.25f), 1.0f);
    EXPECT_NE(compute_random_flicker_at_phase(32767, 0.0f), 0.0f);  // not 2 pi
}

TEST(MathRandomFlicker, ReadsFirstAnimationPhase) {
    // animation_phase is shared global state, so it is saved here and restored at the end for
    // later tests.
    const float saved[4] = {animation_phase[0], animation_phase[1], animation_phase[2], animation_phase[3]};
    animation_phase[0] = 0.25f;
    // Entry 1 is set to a different phase, yet results follow entry 0 alone.
    animation_phase[1] = 0.5f;
    EXPECT_FLOAT_EQ(compute_random_flicker(0), 1.0f);
    animation_phase[0] = 0.0f;
    EXPECT_EQ(compute_random_flicker(0), 0.0f);
    EXPECT_EQ(compute_random_flicker(12345), compute_random_flicker_at_phase(12345, 0.0f));
    for (int k = 0; k < 4; ++k) animation_phase[k] = saved[k];
}

TEST(MathFloatConvert, TruncatesLikeX86) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        double in;
        int32_t expected;
    };
    // Truncation is toward zero, and any input whose truncated value does not fit, as well as NaN
    // or infinity, gives INT32_MIN, the x86 integer-indefinite result.
    const Case cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MIN},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},  // truncates to -2^31, which fits
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MIN},
        {-1e300, INT32_MIN},
        {nan, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(truncate_to_int32(c.in), c.expected) << c.in;
    // 2147483520 is the largest float below 2^31, so it converts exactly, while the float 2^31
    // does not fit.
    EXPECT_EQ(truncate_to_int32(2147483520.0f), 2147483520);
    EXPECT_EQ(truncate_to_int32(2147483648.0f), INT32_MIN);
    EXPECT_EQ(truncate_to_int32(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(truncate_to_int32(-7.99f), -7);
    EXPECT_EQ(truncate_to_int32(std::nanf("")), INT32_MIN);
    EXPECT_EQ(truncate_to_int32(-INFINITY), INT32_MIN);
}

TEST(FloatConvert, Int64TruncatesLikeX86) {
    const double nan = std::nan(""), inf = INFINITY;
    struct Case {
        double in;
        int64_t expected;
    };
    // The same rule holds for 64 bits: only truncated values within [-2^63, 2^63) convert, and
    // everything else gives INT64_MIN.
    const Case cases[] = {
        {-1.9, -1},
        {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
        {9223372036854775808.0, INT64_MIN},
        {-9223372036854774784.0, -9223372036854774784},
        {-9223372036854775808.0, INT64_MIN},  // -2^63 itself fits
        {-9223372036854777856.0, INT64_MIN},  // the next double below does not
        {nan, INT64_MIN},
        {inf, INT64_MIN},
        {-inf, INT64_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(truncate_to_int64(c.in), c.expected) << c.in;
    // The literal 1e18f is already the float 999999984306749440, and that exact value is returned.
    EXPECT_EQ(truncate_to_int64(1e18f), 999999984306749440);
    EXPECT_EQ(truncate_to_int64(INFINITY), INT64_MIN);
}

}  // namespace
