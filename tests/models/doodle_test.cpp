// The doodle walk: pure, no GL.
#include <gtest/gtest.h>

#include <vector>

#include "models/shapes/doodles.h"

namespace {

TEST(Doodle, BranchAtTheMaximumDepthEmitsNothing) {
    DoodleState state = make_doodle_state(3);
    std::vector<Vec3> out;
    EXPECT_EQ(trace_doodle_branch(Vec2{1.0f, 2.0f}, 0.0f, 1.0f, 1.0f, &state, 1.0f, 0.01f, 11, 11, &out), 0.0f);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(state.counts[0], 3u + 5u);
}

// The last branch level: no walk runs for a length at or below 0, and the arcsine walk never
// for the full length 1; each call emits its two corners around its sub-branches.
TEST(Doodle, WalksRunOnlyForTheirLengths) {
    struct Case {
        uint8_t flags[4];
        float d;
        size_t vertices;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, -7.3e-8f, 2},  // the length at depth 10
        {{0, 0, 0, 1}, 1.0f, 2},      // the arcsine walk needs d < 0.999999
        {{0, 0, 0, 0}, 0.5f, 2},
    };
    for (const Case& c : cases) {
        DoodleState state{{c.flags[0], c.flags[1], c.flags[2], c.flags[3]}, {1, 1, 1, 1}};
        std::vector<Vec3> out;
        trace_doodle_branch(Vec2{0.0f, 0.0f}, 0.0f, 1.0f, 1.0f, &state, c.d, 0.01f, 10, 11, &out);
        EXPECT_EQ(out.size(), c.vertices) << c.d;
    }
    // The sine walk steps (sin s, cos s) from the start: first vertex one unit up.
    DoodleState state{{1, 0, 0, 0}, {1, 1, 1, 1}};
    std::vector<Vec3> out;
    trace_doodle_branch(Vec2{2.0f, 3.0f}, 0.5f, 2.0f, 1.0f, &state, 0.055f, 0.01f, 10, 11, &out);
    ASSERT_EQ(out.size(), 6u + 2u);
    EXPECT_EQ(out[0].x, 4.0f);
    EXPECT_EQ(out[0].y, 4.0f);
    EXPECT_EQ(out[0].z, 0.5f);
}

TEST(Doodle, TwentyDoodlesFromTheirStartCounters) {
    const DoodleState first = make_doodle_state(0);
    EXPECT_EQ(first.counts[0], 5u);
    EXPECT_EQ(first.counts[1], 3u);
    EXPECT_EQ(first.counts[2], 9u);
    EXPECT_EQ(first.counts[3], 2u);
    for (uint8_t f : first.flags) EXPECT_EQ(f, 0);

    std::vector<Vec3> zero, again, last;
    trace_doodle(0, &zero);
    trace_doodle(0, &again);
    trace_doodle(19, &last);
    EXPECT_EQ(zero.size(), 18192u);
    EXPECT_EQ(last.size(), 20717u);
    ASSERT_EQ(zero.size(), again.size());
    for (size_t k = 0; k < zero.size(); ++k) {
        ASSERT_EQ(zero[k].x, again[k].x);
        ASSERT_EQ(zero[k].y, again[k].y);
    }
    // With all flags clear the first call walks nothing: its first vertex is its corner.
    EXPECT_EQ(zero[0].x, 0.0f);
    EXPECT_EQ(zero[0].y, 0.0f);
    // 2,047 calls, each with its two corners.
    for (int32_t i = 0; i < doodle_count; ++i) {
        std::vector<Vec3> v;
        trace_doodle(i, &v);
        EXPECT_GE(v.size(), 4094u) << i;
    }
}

}  // namespace
