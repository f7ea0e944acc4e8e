/*
 * Tests the key-path stepper and the three key-path generators against hand-built keys and against
 * queued or live random draws. The fixture gives each test a fresh KeyPath after the draw-counting
 * base setup. set_keys lays keys along x and resets time, current key and the finished flag, so a
 * test can override those fields before calling advance_key_path. The expectations show that each
 * call adds 0.6 to time before it looks for a segment. The generator tests pin how many draws each
 * generator takes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "math/key_path.h"
#include "math/random_stream.h"
#include "math/draw_counting_support.h"

namespace {

struct MathKeyPath : MathDrawsFixture {
    void SetUp() override {
        MathDrawsFixture::SetUp();
        // A fresh path for each test, so keys and fields left by one test never reach the next.
        path = std::make_unique<KeyPath>();
    }
    // Keys along x at the given times, heading (1, 0), value 0 = the key's index.
    void set_keys(std::initializer_list<float> times, bool loop) {
        int k = 0;
        for (float t : times) {
            PathKey& key = path->keys[k];
            key.x = 10.0f * k;
            key.y = 1.0f;
            key.z = -2.0f * k;
            key.time = t;
            key.heading_x = 1.0f;
            key.heading_y = 0.0f;
            // values[0] holds the key index, so a test can tell which key the stepper copied
            // values from.
            key.values[0].i = k;
            ++k;
        }
        // The count, not the array, bounds what the stepper reads, so keys beyond it may keep
        // stale data.
        path->key_count = k;
        path->loop = loop ? 1 : 0;
        path->time = 0.0f;
        path->current_key = 0;
        path->finished = 0;
    }
    std::unique_ptr<KeyPath> path;
};

TEST_F(MathKeyPath, EmptyOrPastTheEndOnlyAdvancesTime) {
    set_keys({}, false);
    advance_key_path(path.get());
    // Even an empty path gains the 0.6 step, and with no keys it never sets finished.
    EXPECT_FLOAT_EQ(path->time, 0.6f);
    EXPECT_EQ(path->finished, 0);
    set_keys({0.0f, 6.0f}, false);
    // A current_key equal to key_count names no segment, so the call only moves time and leaves
    // position and current_key as they were set.
    path->current_key = 2;
    path->position = Vec3{7, 7, 7};
    advance_key_path(path.get());
    EXPECT_FLOAT_EQ(path->time, 0.6f);
    EXPECT_EQ(path->position.x, 7.0f);
    EXPECT_EQ(path->current_key, 2);
    path->current_key = -1;  // never read before the first key
    advance_key_path(path.get());
    EXPECT_FLOAT_EQ(path->time, 1.2f);
}

TEST_F(MathKeyPath, InterpolatesWithinSegment) {
    set_keys({0.0f, 1.2f, 3.0f}, false);
    advance_key_path(path.get());  // time 0.6: half of segment 0
    // x = 0 + (0.6 / 1.2) * 10 = 5 and z = 0 + 0.5 * -2 = -1, while y is 1 at both keys.
    EXPECT_NEAR(path->position.x, 5.0f, 1e-5f);
    EXPECT_EQ(path->position.y, 1.0f);
    EXPECT_NEAR(path->position.z, -1.0f, 1e-5f);
    EXPECT_EQ(path->values[0].i, 0);
    EXPECT_EQ(path->current_key, 0);
    advance_key_path(path.get());  // time 1.2: end of segment 0 still matches it
    EXPECT_EQ(path->current_key, 0);
    advance_key_path(path.get());  // time 1.8: segment 1
    EXPECT_EQ(path->current_key, 1);
    EXPECT_EQ(path->values[0].i, 1);
    // Segment 1 runs from 1.2 to 3.0, so the fraction is 0.6 / 1.8 = 1/3 and x = 10 + 10/3.
    EXPECT_NEAR(path->position.x, 10.0f + 10.0f * (0.6f / 1.8f), 1e-4f);
    EXPECT_NEAR(path->heading.x, 1.0f, 1e-6f);
}

TEST_F(MathKeyPath, FinishesOnLastKeyWithoutLoop) {
    set_keys({0.0f, 1.0f, 2.0f}, false);
    path->keys[2].values[3].f = 4.5f;
    path->keys[2].heading_x = 0.0f;
    path->keys[2].heading_y = -1.0f;
    path->time = 1.5f;
    path->current_key = 1;
    advance_key_path(path.get());  // time 2.1: beyond segment 1, walks onto the last key
    EXPECT_EQ(path->finished, 1);
    // On finishing, current_key goes back to 0, and position, heading and values are copied from
    // the last key rather than interpolated.
    EXPECT_EQ(path->current_key, 0);
    EXPECT_EQ(path->position.x, 20.0f);
    EXPECT_EQ(path->position.z, -4.0f);
    EXPECT_EQ(path->heading.y, -1.0f);
    EXPECT_EQ(path->values[0].i, 2);
    EXPECT_EQ(path->values[3].f, 4.5f);
    const float time = path->time;
    // Once finished, further calls leave time and position unchanged.
    advance_key_path(path.get());
    EXPECT_EQ(path->time, time);
    EXPECT_EQ(path->position.x, 20.0f);
}

TEST_F(MathKeyPath, LoopRestartsAtStepTimeInSameCall) {
    set_keys({0.0f, 1.0f, 2.0f}, true);
    path->time = 1.9f;
    path->current_key = 1;
    // Looping wraps time to the 0.6 step rather than to 2.5 - 2.0, then finds segment 0 in the
    // same call, so x = 0.6 * 10 = 6.
    advance_key_path(path.get());  // 2.5 is past the end
    EXPECT_EQ(path->finished, 0);
    EXPECT_EQ(path->time, 0.6f);
    EXPECT_EQ(path->current_key, 0);
    EXPECT_NEAR(path->position.x, 6.0f, 1e-5f);
}

TEST_F(MathKeyPath, LoopWithoutSegmentAtStepTimeStopsAfterOneCycle) {
    set_keys({1.0f, 2.0f, 3.0f}, true);  // nothing spans time 0.6
    path->time = 2.9f;
    path->current_key = 1;
    path->position = Vec3{-5, -5, -5};
    advance_key_path(path.get());  // 3.5: wraps, finds no segment for 0.6, stops
    EXPECT_EQ(path->time, 0.6f);
    EXPECT_EQ(path->current_key, 0);
    // No segment matched, so position keeps the value set before the call.
    EXPECT_EQ(path->position.x, -5.0f);
    advance_key_path(path.get());  // 1.2: segment 0 again
    EXPECT_EQ(path->current_key, 0);
    // Segment 0 spans 1.0 to 2.0, so the fraction 0.2 gives x = 2.
    EXPECT_NEAR(path->position.x, 2.0f, 1e-5f);

    // Every key before 0.6, and a single looping key: each step stops, none hangs.
    set_keys({0.1f, 0.2f}, true);
    // Both keys lie before 0.6, so every wrap finds no segment, and each call must stop rather
    // than spin.
    for (int k = 0; k < 5; ++k) advance_key_path(path.get());
    EXPECT_EQ(path->time, 0.6f);
    set_keys({0.0f}, true);
    path->keys[1].time = 100.0f;  // stale key past the count is never read
    // A single key forms no segment, so position must stay at this value.
    path->position = Vec3{-9, -9, -9};
    for (int k = 0; k < 5; ++k) advance_key_path(path.get());
    EXPECT_EQ(path->time, 0.6f);
    EXPECT_EQ(path->position.x, -9.0f);
}

TEST_F(MathKeyPath, EqualKeyTimesGiveNoNaN) {
    set_keys({0.0f, 0.6f, 0.6f, 5.0f}, false);
    path->time = 0.0f;
    path->current_key = 1;
    // Time 0.6 lands on key 1, whose segment to key 2 has zero length, and the result is key 1's
    // position without a division by that length.
    advance_key_path(path.get());
    EXPECT_EQ(path->current_key, 1);
    EXPECT_EQ(path->position.x, 10.0f);
    EXPECT_FALSE(std::isnan(path->heading.x));
}

TEST_F(MathKeyPath, OppositeHeadingsTurnCounterClockwise) {
    set_keys({0.0f, 1.2f}, false);
    path->keys[1].heading_x = -1.0f;
    advance_key_path(path.get());  // m = 0.5: half of a 180-degree turn
    EXPECT_NEAR(path->heading.x, 0.0f, 1e-3f);
    EXPECT_NEAR(path->heading.y, 1.0f, 1e-6f);
    // Towards (0, -1) the turn is still counter-clockwise by 90 degrees.
    set_keys({0.0f, 1.2f}, false);
    path->keys[1].heading_x = 0.0f;
    path->keys[1].heading_y = -1.0f;
    advance_key_path(path.get());
    // At m = 0.5 the heading lies at 0.785398 radians, counter-clockwise from (1, 0).
    EXPECT_NEAR(path->heading.x, std::cos(0.785398f), 1e-5f);
    EXPECT_NEAR(path->heading.y, std::sin(0.785398f), 1e-5f);
}

TEST_F(MathKeyPath, DegenerateHeadingsDrawARandomOne) {
    set_keys({0.0f, 1.2f}, false);
    path->keys[0].heading_x = 0.0f;
    path->keys[1].heading_x = 0.0f;
    queue_draws({0, 0, 32767, 32767});  // (0, -1)
    advance_key_path(path.get());
    // Both headings are (0, 0), so a random heading takes four draws in make_random_vec2 order: x
    // magnitude 0, x sign, y magnitude 1, and y sign 32767, which flips y to -1.
    EXPECT_EQ(draws_taken(), 4u);
    EXPECT_EQ(path->heading.y, -1.0f);
}

TEST_F(MathKeyPath, RandomPathDrawCountsAndValues) {
    struct Case {
        int n;
        uint32_t draws;
    };
    // 8 per key, 2 more for keys 0, 3, 6, ...
    for (Case c : {Case{1, 10u}, Case{3, 26u}, Case{4, 36u}, Case{7, 62u}}) {
        std::vector<int32_t> draws(100, 20000);
        queue_draws(draws);
        generate_random_key_path(path.get(), c.n, 30.0f, Vec2{100, 200}, 50.0f);
        EXPECT_EQ(draws_taken(), c.draws) << c.n;
    }
    // A degenerate heading takes four more.
    std::vector<int32_t> draws(100, 20000);
    draws[4] = draws[6] = 0;  // key 0's hx and hy magnitudes
    queue_draws(draws);
    generate_random_key_path(path.get(), 2, 30.0f, Vec2{100, 200}, 50.0f);
    // Key 0 takes 8 draws, plus 4 to redraw its heading, plus its 2 extra draws, and key 1 takes
    // 8.
    EXPECT_EQ(draws_taken(), 8u + 4u + 2u + 8u);

    // Live draws seeded with 5 have no fixed expected values here, so only the ranges, unit-length
    // headings and times are checked.
    set_live_rand(true);
    crt_srand(5);
    generate_random_key_path(path.get(), 6, 30.0f, Vec2{100, 200}, 50.0f);
    for (int k = 0; k < 6; ++k) {
        const PathKey& key = path->keys[k];
        EXPECT_LE(std::fabs(key.x - 100.0f), 50.0f);
        EXPECT_NEAR(std::hypot(key.heading_x, key.heading_y), 1.0f, 1e-5f);
        // Times step by 30 / 6 = 5 per key, and the last key is pinned to the full period.
        EXPECT_FLOAT_EQ(key.time, k == 5 ? 30.0f : 5.0f * k);
    }
    const PathKey& k3 = path->keys[3];
    // Key 3 is one of the keys that take the two extra draws, and these are the values it is
    // expected to carry.
    EXPECT_EQ(k3.values[0].bytes[0], 0);
    EXPECT_EQ(k3.values[0].bytes[1], 1);
    EXPECT_EQ(k3.values[1].i, 1);
    EXPECT_EQ(k3.values[2].i, 1);
    EXPECT_EQ(k3.values[3].i, 10);
    EXPECT_NEAR(std::hypot(k3.values[4].f, k3.values[5].f), 60.0f, 1e-3f);
    // The last key closes the path on the first.
    EXPECT_EQ(path->keys[5].x, path->keys[0].x);
    EXPECT_EQ(path->keys[5].heading_y, path->keys[0].heading_y);
    EXPECT_EQ(path->keys[5].values[3].i, 10);
}

TEST_F(MathKeyPath, CirclePath) {
    // An empty queue: a circle with a nonzero radius must take no draws.
    queue_draws({});
    generate_circle_key_path(path.get(), 8, 16.0f, Vec2{5, -5}, 10.0f);
    EXPECT_EQ(draws_taken(), 0u);
    for (int k = 0; k < 7; ++k) {
        const PathKey& key = path->keys[k];
        float f = key.x - 5.0f, g = key.y + 5.0f;
        EXPECT_NEAR(std::hypot(f, g), 10.0f, 1e-4f);
        EXPECT_NEAR(key.heading_x, -g / 10.0f, 1e-5f);  // counter-clockwise tangent
        EXPECT_NEAR(key.heading_y, f / 10.0f, 1e-5f);
        // Times are 16 / 8 = 2 apart, and key 7 closes the ring by copying key 0's x while taking
        // the full period as its time.
        EXPECT_NEAR(key.time, 2.0f * k, 1e-5f);
    }
    EXPECT_EQ(path->keys[7].x, path->keys[0].x);
    EXPECT_EQ(path->keys[7].time, 16.0f);
    // Radius 0: random headings (four draws per key).
    queue_draws(std::vector<int32_t>(40, 9000));
    // With radius 0 every heading is degenerate, so each of the 3 keys draws one, for 3 * 4 = 12
    // draws.
    generate_circle_key_path(path.get(), 3, 3.0f, Vec2{0, 0}, 0.0f);
    EXPECT_EQ(draws_taken(), 12u);
}

TEST_F(MathKeyPath, SinePathMirrorsAcrossYAxis) {
    queue_draws({});
    generate_sine_key_path(path.get(), 8);
    EXPECT_EQ(draws_taken(), 0u);
    // x steps by 25 out to 75, then restarts at 0 and runs negative for the second half.
    const float xs[7] = {0, 25, 50, 75, 0, -25, -50};
    for (int k = 0; k < 7; ++k) {
        EXPECT_FLOAT_EQ(path->keys[k].x, xs[k]) << k;
        // Times are 100 / 8 = 12.5 apart.
        EXPECT_NEAR(path->keys[k].time, 12.5f * k, 1e-4f);
    }
    EXPECT_EQ(path->keys[1].heading_x, 1.0f);
    // Second half: key 5 uses the angle 3 steps in, mirroring key 3.
    EXPECT_NEAR(path->keys[5].y, path->keys[3].y, 1e-3f);
    const PathKey& k5 = path->keys[5];
    EXPECT_NEAR(k5.heading_x * k5.x + k5.heading_y * k5.y, 0.0f, 1e-3f);  // perpendicular
    // The closing key is fixed at x 0, time 100 and heading x 1.
    EXPECT_EQ(path->keys[7].x, 0.0f);
    EXPECT_EQ(path->keys[7].time, 100.0f);
    EXPECT_EQ(path->keys[7].heading_x, 1.0f);
}

TEST_F(MathKeyPath, GeneratorsIgnoreCountsOutOfRange) {
    path->keys[0].x = 42.0f;
    // Counts of 0, below 0 or 501 make every generator return without writing, and the sine
    // generator also ignores 1, so key 0 keeps its x.
    for (int n : {0, -3, 501}) {
        generate_random_key_path(path.get(), n, 10.0f, Vec2{}, 1.0f);
        generate_circle_key_path(path.get(), n, 10.0f, Vec2{}, 1.0f);
        generate_sine_key_path(path.get(), n);
    }
    generate_sine_key_path(path.get(), 1);
    EXPECT_EQ(path->keys[0].x, 42.0f);
}

}  // namespace
