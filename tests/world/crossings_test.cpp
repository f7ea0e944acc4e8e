// The crossing split: how a new bridge piece cuts the pairs it meets.
#include <gtest/gtest.h>

#include <cstring>

#include "math/geometry.h"
#include "world/maze_layout.h"
#include "world/world_test_support.h"

namespace {

// An old horizontal bridge: line A along y = 10, line B along y = -10, x from -100 to 100.
std::unique_ptr<MazeGraph> maze_with_old_bridge() {
    // Storing the first bridge into an empty graph returns 0, the pair index it was stored at.
    auto g = worldtest::make_maze_graph();
    EXPECT_EQ(split_bridge_at_crossings(g.get(), {-100, 10}, {100, 10}, {-100, -10}, {100, -10}, -1, -1, -1), 0);
    return g;
}

// Counts the pairs whose line A and line B are both live.
int32_t live_pairs(const MazeGraph& g) {
    int32_t n = 0;
    for (int32_t k = 0; k < g.line_count; ++k) n += g.lines_a[k].live && g.lines_b[k].live;
    return n;
}

TEST(CrossingSplit, MissIsStoredWhole) {
    auto g = maze_with_old_bridge();
    // A bridge between y = 50 and y = 70 clears the old one at -10 to 10. It is stored whole as
    // pair 1, and no crossing is recorded.
    EXPECT_EQ(split_bridge_at_crossings(g.get(), {-100, 50}, {100, 50}, {-100, 70}, {100, 70}, -1, -1, -1), 1);
    EXPECT_EQ(g->line_count, 2);
    EXPECT_EQ(g->line_count_b, 2);
    EXPECT_EQ(g->walls_a, 1);
    EXPECT_EQ(g->crossing_count, 0);
    // direction holds end minus start, not normalised: 100 - (-100) = 200.
    EXPECT_EQ(g->lines_b[1].direction.x, 200.0f);
}

TEST(CrossingSplit, FullCrossing) {
    auto g = maze_with_old_bridge();
    // A vertical bridge straight through the old one is cut rather than stored whole, and the call
    // returns -1.
    EXPECT_EQ(split_bridge_at_crossings(g.get(), {-10, -100}, {-10, 100}, {10, -100}, {10, 100}, -1, -1, -1), -1);
    // The old pair is marked dead rather than removed, so line_count still counts it.
    EXPECT_EQ(g->lines_a[0].live, 0);
    EXPECT_EQ(g->lines_b[0].live, 0);
    EXPECT_EQ(g->line_count, 5);  // four new pairs
    EXPECT_EQ(live_pairs(*g), 4);
    ASSERT_EQ(g->crossing_count, 1);
    const Crossing& c = g->crossings[0];
    EXPECT_EQ(c.live, 1);
    EXPECT_EQ(c.three_corners, 0);
    // Four corners going round the crossing square.
    float area = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const Vec2 p = c.corners[k], q = c.corners[(k + 1) % 4];
        EXPECT_FLOAT_EQ(std::fabs(p.x), 10.0f);
        EXPECT_FLOAT_EQ(std::fabs(p.y), 10.0f);
        area += p.x * q.y - q.x * p.y;
    }
    // The shoelace sum over the four corners is twice the area. Half of it equals 20 x 20 = 400
    // only if the corners go round the square in order.
    EXPECT_FLOAT_EQ(std::fabs(area) / 2.0f, 400.0f);
    // No two live pieces cross away from their ends (pieces meet at the crossing's corners).
    const auto inner = [](const OutlineSegment& l) {
        // Trims 1% off each end of a piece, so two pieces that only share a corner point are not
        // reported as crossing.
        const Vec2 d = scale_vec2(sub_vec2(l.end, l.start), 0.01f);
        return std::pair<Vec2, Vec2>{add_vec2(l.start, d), sub_vec2(l.end, d)};
    };
    for (int32_t i = 0; i < g->line_count; ++i) {
        for (int32_t j = i + 1; j < g->line_count; ++j) {
            // A pair counts as live here by its line A alone.
            if (!g->lines_a[i].live || !g->lines_a[j].live) continue;
            for (const OutlineSegment* s : {&g->lines_a[i], &g->lines_b[i]}) {
                for (const OutlineSegment* t : {&g->lines_a[j], &g->lines_b[j]}) {
                    const auto [s0, s1] = inner(*s);
                    const auto [t0, t1] = inner(*t);
                    Vec2 x;
                    EXPECT_FALSE(intersect_segments2(s0, s1, t0, t1, &x, false)) << i << " " << j;
                }
            }
        }
    }
}

TEST(CrossingSplit, JunctionsThroughEitherSide) {
    struct Case {
        const char* side;
        float from_y;      // the new bridge comes from here and ends at y = 0
        float far_side_y;  // the third corner lies on the other old line
    };
    // The new bridge comes from y = 100 or y = -100 and stops at y = 0, between the old lines. It
    // passes through only one old line, which gives a three-cornered junction.
    for (const Case& c : {Case{"A", 100.0f, -10.0f}, Case{"B", -100.0f, 10.0f}}) {
        auto g = maze_with_old_bridge();
        EXPECT_EQ(split_bridge_at_crossings(g.get(), {-10, c.from_y}, {-10, 0}, {10, c.from_y}, {10, 0}, -1, -1, -1), -1)
            << c.side;
        EXPECT_EQ(g->lines_a[0].live, 0);
        // The old pair is killed, and its two halves plus the new stub are added: 1 + 3 slots.
        EXPECT_EQ(g->line_count, 4);  // three new pairs
        EXPECT_EQ(live_pairs(*g), 3);
        ASSERT_EQ(g->crossing_count, 1);
        const Crossing& x = g->crossings[0];
        EXPECT_EQ(x.three_corners, 1);
        // The third corner lies on the far old line at x = 0, and the fourth is the new bridge's
        // end point (0, 0).
        EXPECT_FLOAT_EQ(x.corners[2].x, 0.0f);
        EXPECT_FLOAT_EQ(x.corners[2].y, c.far_side_y);
        EXPECT_EQ(x.corners[3].x, 0.0f);
        EXPECT_EQ(x.corners[3].y, 0.0f);
        EXPECT_FLOAT_EQ(std::fabs(x.corners[0].y), 10.0f);
    }
}

TEST(CrossingSplit, OneLineCrossingLeavesBothAlone) {
    auto g = maze_with_old_bridge();
    // Only the new bridge's first line crosses old line A within its span.
    EXPECT_EQ(split_bridge_at_crossings(g.get(), {-110, 100}, {-90, 0}, {-130, 100}, {-110, 0}, -1, -1, -1), 1);
    // New line A meets y = 10 at x = -110 + 18 = -92, inside the old span. New line B meets it at
    // x = -130 + 18 = -112, outside -100 to 100. So nothing is split, and the call returns 1, the
    // pair where the bridge is stored whole.
    EXPECT_EQ(g->lines_a[0].live, 1);
    EXPECT_EQ(g->crossing_count, 0);
}

TEST(CrossingSplit, SkippedPairsAreNotCut) {
    auto g = maze_with_old_bridge();
    // This is the crossing from FullCrossing, but with 0 among the trailing arguments. Old pair 0
    // is passed over, so the new bridge is stored whole at pair 1.
    EXPECT_EQ(split_bridge_at_crossings(g.get(), {-10, -100}, {-10, 100}, {10, -100}, {10, 100}, 5, 0, -1), 1);
    EXPECT_EQ(g->lines_a[0].live, 1);
    EXPECT_EQ(g->crossing_count, 0);
}

TEST(CrossingSplit, FullLineTablesRewriteTheSpareSlot) {
    auto g = worldtest::make_maze_graph();
    // Fills the line tables up to bridge_line_count_limit, all dead, so the new bridge has nothing
    // to cut.
    g->line_count = g->line_count_b = bridge_line_count_limit;
    for (int32_t k = 0; k < bridge_line_count_limit; ++k) g->lines_a[k].live = 0;
    // With the tables at the limit, the call returns 3997 and writes the pair into slot 3998
    // without raising line_count.
    EXPECT_EQ(split_bridge_at_crossings(g.get(), {0, 0}, {5, 0}, {0, 1}, {5, 1}, -1, -1, -1), 3997);
    EXPECT_EQ(g->line_count, bridge_line_count_limit);
    EXPECT_EQ(g->lines_a[3998].end.x, 5.0f);
    EXPECT_EQ(g->lines_a[3999].end.x, 0.0f);  // never used
}

TEST(CrossingSplit, FullCrossingTableDropsTheRecord) {
    auto g = maze_with_old_bridge();
    // Marks the crossing table full and keeps a copy of its last record for comparison.
    g->crossing_count = crossing_capacity;
    const Crossing last = g->crossings[crossing_capacity - 1];
    // These hub_outlines values are read before the call, to detect any write past the end of the
    // crossing table.
    const int32_t outline_count = g->hub_outlines[0].segment_count;
    const int32_t outline_seed = g->hub_outlines[0].seed;
    EXPECT_EQ(split_bridge_at_crossings(g.get(), {-10, -100}, {-10, 100}, {10, -100}, {10, 100}, -1, -1, -1), -1);
    EXPECT_EQ(g->crossing_count, crossing_capacity);
    // The last record is unchanged byte for byte: with no room left, the new crossing is not
    // written.
    EXPECT_EQ(std::memcmp(&g->crossings[crossing_capacity - 1], &last, sizeof last), 0);
    // What follows the table is untouched.
    EXPECT_EQ(g->hub_outlines[0].segment_count, outline_count);
    EXPECT_EQ(g->hub_outlines[0].seed, outline_seed);
    EXPECT_EQ(g->hub_outlines[0].list_ids[0], 0);
    EXPECT_EQ(live_pairs(*g), 4);  // the bridges are still cut
}

}  // namespace
