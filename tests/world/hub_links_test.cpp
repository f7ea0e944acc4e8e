// Hub placement and linking rules, and the labelling of connected groups.
#include <gtest/gtest.h>

#include <cmath>

#include "world/maze_layout.h"
#include "world/world_test_support.h"

namespace {

using worldtest::empty_maze;

TEST(HubLinks, LongestLink) {
    struct Case {
        float distance;
        bool joined;
    };
    // Hubs of radius 80 join when their centres are at most 1000 apart. At 0.01 further the link
    // is refused and no line or neighbour is added.
    for (const Case& c : {Case{1000.0f, true}, Case{1000.01f, false}}) {
        auto g = empty_maze();
        add_hub(g.get(), Vec2{0, 0}, 80.0f);
        add_hub(g.get(), Vec2{c.distance, 0}, 80.0f);
        link_hubs(g.get(), 0, 1, 25.0f);
        EXPECT_EQ(g->link_count, c.joined ? 1 : 0) << c.distance;
        EXPECT_EQ(g->line_count, c.joined ? 1 : 0);
        EXPECT_EQ(g->hubs[0].neighbour_total, c.joined ? 1 : 0);
    }
}

TEST(HubLinks, BridgeRunsFromRimToRim) {
    auto g = empty_maze();
    add_hub(g.get(), Vec2{0, 0}, 80.0f);
    add_hub(g.get(), Vec2{600, 0}, 80.0f);
    link_hubs(g.get(), 0, 1, 25.0f);
    ASSERT_EQ(g->line_count, 1);
    const OutlineSegment& a = g->lines_a[0];
    const OutlineSegment& b = g->lines_b[0];
    // From hub b's rim to hub a's rim, half-width 25 either side of the centre line.
    EXPECT_NEAR(a.start.x, 600.0f - std::sqrt(80.0f * 80.0f - 25.0f * 25.0f), 3.0f);
    EXPECT_NEAR(a.end.x, std::sqrt(80.0f * 80.0f - 25.0f * 25.0f), 3.0f);
    EXPECT_FLOAT_EQ(std::fabs(a.start.y), 25.0f);
    EXPECT_FLOAT_EQ(a.start.y, -b.start.y);
    // The spokes point into their hubs.
    EXPECT_FLOAT_EQ(g->hubs[0].spokes[0].direction.x, -1.0f);
    EXPECT_FLOAT_EQ(g->hubs[1].spokes[0].direction.x, 1.0f);
    EXPECT_EQ(g->hubs[0].neighbours[0], 1);
    // Each rim was opened where the bridge meets it.
    int32_t dead = 0;
    for (int32_t i = 0; i < g->hub_outlines[0].segment_count; ++i) dead += !g->hub_outlines[0].segments[i].live;
    EXPECT_GE(dead, 1);
}

TEST(HubLinks, SpokesStaySixtyDegreesApart) {
    struct Case {
        Vec2 spoke;
        bool joined;
    };
    // The new link's direction into hub 0 is exactly (1, 0).
    for (const Case& c : {Case{{0.5f, 0.8660254f}, true}, Case{{0.50001f, 0.8660197f}, false}}) {
        auto g = empty_maze();
        add_hub(g.get(), Vec2{0, 0}, 80.0f);
        add_hub(g.get(), Vec2{-500, 0}, 80.0f);
        Hub& h = g->hubs[0];
        h.spokes[0] = OutlineSegment{{}, {}, c.spoke, 1};
        h.neighbours[0] = 7;
        h.neighbour_total = 1;
        EXPECT_EQ(join_hub_neighbours(g.get(), 0, 1), c.joined) << c.spoke.x;
        EXPECT_EQ(h.neighbour_total, c.joined ? 2 : 1);
        EXPECT_EQ(g->hubs[1].neighbour_total, c.joined ? 1 : 0);
    }
}

TEST(HubLinks, HubFitRules) {
    auto g = empty_maze();
    const Vec2 p{0, 0};
    for (int k = 0; k < 8; ++k) {
        // Eight hubs 40 degrees apart on a circle of radius 1000 round the candidate.
        const float a = static_cast<float>(k) * k_full_turn / 9.0f;
        add_hub(g.get(), Vec2{1000.0f * std::cos(a), 1000.0f * std::sin(a)}, 80.0f);
    }
    EXPECT_TRUE(test_hub_fits(*g, p, 80.0f, 1.5f, 25.0f));  // exactly 8 within 1500
    const float a = 8.0f * k_full_turn / 9.0f;
    add_hub(g.get(), Vec2{1000.0f * std::cos(a), 1000.0f * std::sin(a)}, 80.0f);
    EXPECT_FALSE(test_hub_fits(*g, p, 80.0f, 1.5f, 25.0f));  // 9
    g->hubs[8].live = 0;
    EXPECT_TRUE(test_hub_fits(*g, p, 80.0f, 1.5f, 25.0f));  // dead hubs do not count
    // Spacing: (r + radius) x k.
    EXPECT_FALSE(test_hub_fits(*g, Vec2{1000.0f - 239.0f, 0}, 80.0f, 1.5f, 25.0f));
    EXPECT_TRUE(test_hub_fits(*g, Vec2{1000.0f - 241.0f, 0}, 80.0f, 1.5f, 25.0f));
}

TEST(HubLinks, HubFitAgainstBridgeLinesAndCrossings) {
    struct Case {
        float b_line_y;
        bool fits;
    };
    // Clearance r x k + 2w = 170; the candidate stands 100 from line A.
    for (const Case& c : {Case{500.0f, true}, Case{200.0f, false}}) {
        auto g = empty_maze();
        g->lines_a[0] = OutlineSegment{{-500, 0}, {500, 0}, {1000, 0}, 1};
        g->lines_b[0] = OutlineSegment{{-500, c.b_line_y}, {500, c.b_line_y}, {1000, 0}, 1};
        g->line_count = g->line_count_b = 1;
        EXPECT_EQ(test_hub_fits(*g, Vec2{0, 100}, 80.0f, 1.5f, 25.0f), c.fits) << c.b_line_y;
        // Killing line A alone makes the candidate fit, so a pair with a dead line A is skipped.
        g->lines_a[0].live = 0;
        EXPECT_TRUE(test_hub_fits(*g, Vec2{0, 100}, 80.0f, 1.5f, 25.0f));
    }
    auto g = empty_maze();
    Crossing& x = g->crossings[0];
    x.live = 1;
    // A 20 x 20 square; each corner lies 14.14 from its centre.
    x.corners[0] = {-10, -10}, x.corners[1] = {10, -10}, x.corners[2] = {10, 10}, x.corners[3] = {-10, 10};
    g->crossing_count = 1;
    // Clearance r x k + reach = 120 + 14.14.
    EXPECT_FALSE(test_hub_fits(*g, Vec2{0, 134}, 80.0f, 1.5f, 25.0f));
    // The candidate at y = 134 is inside 120 + 14.14 = 134.14, and the one at y = 135 is outside.
    EXPECT_TRUE(test_hub_fits(*g, Vec2{0, 135}, 80.0f, 1.5f, 25.0f));
    // For a bridge, 62.5 is 2.5 times the half-width 25, so the reach is 76.64. A bridge whose
    // centre line is at y = 70 is inside it, and one at y = 80 is outside.
    EXPECT_FALSE(test_bridge_clear_of_crossings(*g, Vec2{-500, 70}, Vec2{500, 70}, 25.0f));  // 62.5 + 14.14
    EXPECT_TRUE(test_bridge_clear_of_crossings(*g, Vec2{-500, 80}, Vec2{500, 80}, 25.0f));
}

TEST(HubLinks, HubInTheWayBlocksALink) {
    auto g = empty_maze();
    add_hub(g.get(), Vec2{0, 0}, 80.0f);
    add_hub(g.get(), Vec2{900, 0}, 80.0f);
    add_hub(g.get(), Vec2{450, 100}, 80.0f);  // 100 from the line, within 2w + radius = 130
    link_hubs(g.get(), 0, 1, 25.0f);
    EXPECT_EQ(g->link_count, 0);
    EXPECT_EQ(g->hubs[0].neighbour_total, 0);
    // Moved to 140 from the line, beyond 130, hub 2 no longer blocks the link.
    g->hubs[2].centre = Vec2{450, 140};
    link_hubs(g.get(), 0, 1, 25.0f);
    EXPECT_EQ(g->link_count, 1);
}

TEST(HubLinks, LinkLimitAndSelfLinks) {
    auto g = empty_maze();
    for (int k = 0; k < 4; ++k) add_hub(g.get(), Vec2{static_cast<float>(k) * 700.0f - 1000.0f, 0}, 80.0f);
    // A hub is never linked to itself, and the refused call adds no link.
    link_hubs(g.get(), 1, 1, 25.0f);
    EXPECT_EQ(g->link_count, 0);
    // Starting link_count at 74 shows the limit is 75 links.
    g->link_count = 74;
    link_hubs(g.get(), 0, 1, 25.0f);  // the 75th
    EXPECT_EQ(g->link_count, 75);
    EXPECT_EQ(g->line_count, 1);
    link_hubs(g.get(), 2, 3, 25.0f);  // a 76th passes every other rule
    EXPECT_EQ(g->link_count, 75);
    EXPECT_EQ(g->line_count, 1);
    EXPECT_EQ(g->hubs[2].neighbour_total, 0);
}

TEST(HubLinks, FullHubTableReturnsTheSlotWritten) {
    auto g = empty_maze();
    // add_hub returns the slot it wrote, so the first 99 hubs go to slots 0 to 98.
    for (int k = 0; k < 99; ++k) EXPECT_EQ(add_hub(g.get(), Vec2{static_cast<float>(k), 0}, 80.0f), k);
    EXPECT_EQ(g->hub_count, 99);
    // Once 99 hubs are stored, the next hub is written into slot 99 without raising hub_count. A
    // further call overwrites slot 99 again.
    EXPECT_EQ(add_hub(g.get(), Vec2{-5, -5}, 70.0f), 99);
    EXPECT_EQ(g->hub_count, 99);
    EXPECT_EQ(g->hubs[99].centre.x, -5.0f);
    EXPECT_EQ(g->hub_outlines[99].radius, 70.0f);
    EXPECT_EQ(g->hubs[98].centre.x, 98.0f);  // slot 98 is left alone
    EXPECT_EQ(add_hub(g.get(), Vec2{-6, -6}, 70.0f), 99);
}

TEST(HubLinks, LabellingMarksTheFirstHubOfEachGroup) {
    auto g = empty_maze();
    // Hubs on a 3 by 2 grid, 800 apart; hub k sits at column k % 3 and row k / 3.
    for (int k = 0; k < 6; ++k) add_hub(g.get(), Vec2{static_cast<float>(k % 3) * 800.0f, static_cast<float>(k / 3) * 800.0f}, 80.0f);
    // Groups {0, 3}, {1, 2, 5}; hub 4 alone.
    link_hubs(g.get(), 3, 0, 25.0f);
    link_hubs(g.get(), 2, 1, 25.0f);
    link_hubs(g.get(), 2, 5, 25.0f);
    g->hubs[4].lift_stop = 1;
    // lift_stop ends at 1 on the lowest-index hub of each linked group (0 for {0, 3} and 1 for {1,
    // 2, 5}) and at 0 on the other linked hubs. The lone hub 4 ends with 1.
    label_hub_components(g.get());
    const uint8_t expected[6] = {1, 1, 0, 0, 1, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(g->hubs[k].lift_stop, expected[k]) << k;
    drop_unlinked_hubs(g.get());
    label_hub_components(g.get());
    // drop_unlinked_hubs kills the unlinked hub 4, and labelling again then leaves its flag at 0.
    EXPECT_EQ(g->hubs[4].live, 0);
    EXPECT_EQ(g->hubs[4].lift_stop, 0);
}

TEST(HubLinks, ShortLinesDie) {
    auto g = empty_maze();
    // Line A of pair 0 is only 0.0005 long.
    g->lines_a[0] = OutlineSegment{{0, 0}, {0.0005f, 0}, {}, 1};
    g->lines_b[0] = OutlineSegment{{0, 50}, {100, 50}, {}, 1};
    g->lines_a[1] = OutlineSegment{{0, 0}, {100, 0}, {}, 1};
    g->lines_b[1] = OutlineSegment{{0, 50}, {100, 50}, {}, 1};
    g->line_count = g->line_count_b = 2;
    update_bridge_lines(g.get());
    // The short line A kills both lines of its pair. The other pair stays live and gets direction
    // end minus start, 100.
    EXPECT_EQ(g->lines_a[0].live, 0);
    EXPECT_EQ(g->lines_b[0].live, 0);
    EXPECT_EQ(g->lines_a[1].live, 1);
    EXPECT_EQ(g->lines_a[1].direction.x, 100.0f);
}

}  // namespace
