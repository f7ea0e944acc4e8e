/*
 * Checks the zone's 16 by 16 broad-phase grid. build_broadphase_grid files each live outline line
 * and platform into every cell it crosses, and sweep_path_broadphase walks a move through those
 * cells to report the nearest piece that blocks it. The fixture builds a bare zone and appends
 * lines or wall platforms straight into the zone's tables. It then has to call
 * build_broadphase_grid, or add_platforms_to_broadphase, because the sweep reads only the grid. A
 * cell's index is its column times 16 plus its row; columns count from x = -3125 and rows count
 * down from y = 3125.
 */
#include <gtest/gtest.h>

#include "world/broadphase.h"
#include "zone_test_support.h"

namespace {

// Width of one grid cell: the 6250-unit span split 16 ways, 390.625 units.
constexpr float cell = 6250.0f / 16.0f;

struct BroadPhaseTest : ::testing::Test {
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    MazeGraph& g = zone->maze;
    void SetUp() override { set_live_rand(true); }
    void add_line(Vec2 a, Vec2 b) {
        // Appends to lines_a and raises line_count; sweeps do not see the new line until the grid
        // is rebuilt.
        OutlineSegment& s = g.lines_a[g.line_count++];
        s.start = a;
        s.end = b;
        s.live = 1;
        refresh_segment_direction(&s);
    }
    // A wall across the x axis at x, from y = -300 to 300, as platform p.
    void add_wall_platform(float x, float wall_height) {
        Platform& p = zone->platforms[zone->platform_count++];
        make_rect_outline(&p.outline, Vec2{x, -300.0f}, Vec2{x, 300.0f}, 2.0f, 0);
        p.wall_height = wall_height;
        p.collision_off = 0;
    }
    // Counts the entries of one kind in a cell by scanning only its first count entries.
    int32_t count_kind(int32_t index, int32_t kind) const {
        const BroadPhaseCell& c = zone->broadphase.cells[index];
        int32_t n = 0;
        for (int32_t i = 0; i < c.count; ++i) n += c.entries[i].kind == kind;
        return n;
    }
};

TEST_F(BroadPhaseTest, AnEdgeIsListedInEveryCellItCrosses) {
    // x from -3000 to -2000 gives columns (x + 3125) / 390.625 = 0.32 to 2.88, so columns 0 to 2.
    // y = 3000 gives row (3125 - 3000) / 390.625 = 0.32, so row 0.
    add_line(Vec2{-3000.0f, 3000.0f}, Vec2{-2000.0f, 3000.0f});                   // columns 0..2, row 0
    // A short line kept inside column 5 and row 5, so it lands in the single cell 5 * 16 + 5 = 85.
    add_line(Vec2{-3125.0f + 5.2f * cell, 3125.0f - 5.5f * cell}, Vec2{-3125.0f + 5.8f * cell, 3125.0f - 5.4f * cell});
    build_broadphase_grid(zone.get());
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(zone->broadphase.cells[c * 16].count, 1) << c;
    EXPECT_EQ(zone->broadphase.cells[3 * 16].count, 0);
    EXPECT_EQ(zone->broadphase.cells[1 * 16].entries[0].owner, 0);
    EXPECT_EQ(zone->broadphase.cells[1 * 16].entries[0].kind, broadphase_line_a);
    EXPECT_EQ(zone->broadphase.cells[5 * 16 + 5].count, 1);
    EXPECT_EQ(zone->broadphase.cells[5 * 16 + 5].entries[0].owner, 1);
    int32_t total = 0;
    for (const BroadPhaseCell& c : zone->broadphase.cells) total += c.count;
    // Three cells for the first line plus one for the second.
    EXPECT_EQ(total, 4);
    EXPECT_EQ(compute_broadphase_column(*zone, -3125.0f + 2.5f * cell), 2);
    EXPECT_EQ(compute_broadphase_row(*zone, 3125.0f - 2.5f * cell), 2);
}

TEST_F(BroadPhaseTest, AFullCellStopsCountingAt999) {
    // All 1000 lines fall in one cell. Columns run from (10 + 3125) / 390.625 = 8.03 to 8.05 and
    // rows from 7.97 to 7.95, so every line is in column 8, row 7.
    for (int32_t i = 0; i < 1000; ++i) add_line(Vec2{10.0f, 10.0f}, Vec2{20.0f, 20.0f});
    build_broadphase_grid(zone.get());
    const BroadPhaseCell& c = zone->broadphase.cells[8 * 16 + 7];
    EXPECT_EQ(c.count, 999);
    EXPECT_EQ(c.entries[998].owner, 998);
    EXPECT_EQ(c.entries[999].owner, 999);  // the 1000th went into the last slot, uncounted
}

TEST_F(BroadPhaseTest, SweepReportsTheNearerWall) {
    add_wall_platform(100.0f, 0.0f);
    // Platform 1 at x = 50 is nearer the origin than platform 0 at x = 100, though it was added
    // later.
    add_wall_platform(50.0f, 0.0f);
    build_broadphase_grid(zone.get());
    Vec2 shift{7.0f, 7.0f};
    int32_t kind = -3, owner = -3;
    // A move straight along y never reaches either wall. On a miss the call writes neither shift
    // nor kind, so the preset values survive.
    EXPECT_FALSE(sweep_path_broadphase(*zone, Vec2{0.0f, 0.0f}, Vec2{0.0f, 40.0f}, 0.0f, 20.0f, &shift, &kind, &owner));
    EXPECT_EQ(shift.x, 7.0f);
    EXPECT_EQ(kind, -3);
    ASSERT_TRUE(sweep_path_broadphase(*zone, Vec2{0.0f, 0.0f}, Vec2{200.0f, 0.0f}, 0.0f, 20.0f, &shift, &kind, &owner));
    EXPECT_EQ(kind, broadphase_platform);
    EXPECT_EQ(owner, 1);
    // The shift reported for the hit stops short of the wall's line at x = 50.
    EXPECT_NEAR(shift.x, 48.0f, 1e-3f);
    // Too high above the floor for a flat piece.
    EXPECT_FALSE(sweep_path_broadphase(*zone, Vec2{0.0f, 0.0f}, Vec2{200.0f, 0.0f}, 20.0f, 20.0f, &shift, &kind, &owner));
    // A move shorter than 0.0001 hits nothing.
    EXPECT_FALSE(sweep_path_broadphase(*zone, Vec2{49.99f, 0.0f}, Vec2{0.00005f, 0.0f}, 0.0f, 20.0f, &shift, &kind, &owner));
}

TEST_F(BroadPhaseTest, WalledPlatformsBlockUpToTheirHeightPlusTheBand) {
    add_wall_platform(50.0f, 30.0f);
    build_broadphase_grid(zone.get());
    struct Case {
        float height;
        bool blocks;
    };
    // With wall height 30 and a band of 10, the wall blocks heights from -10 up to, but not
    // including, 40. Both -10.5 and 40 fall outside that range.
    for (const Case& c : {Case{-10.0f, true}, Case{-10.5f, false}, Case{39.9f, true}, Case{40.0f, false}, Case{0.0f, true}}) {
        Vec2 shift;
        int32_t kind, owner;
        EXPECT_EQ(sweep_path_broadphase(*zone, Vec2{0.0f, 0.0f}, Vec2{100.0f, 0.0f}, c.height, 10.0f, &shift, &kind, &owner),
                  c.blocks)
            << c.height;
    }
    // With collision_off set, the same platform no longer blocks the move.
    zone->platforms[0].collision_off = 1;
    Vec2 shift;
    int32_t kind, owner;
    EXPECT_FALSE(sweep_path_broadphase(*zone, Vec2{0.0f, 0.0f}, Vec2{100.0f, 0.0f}, 0.0f, 10.0f, &shift, &kind, &owner));
}

TEST_F(BroadPhaseTest, ARerolledZoneSkipsTheKeptPieces) {
    add_wall_platform(50.0f, 0.0f);
    build_broadphase_grid(zone.get());
    // Setting kept_count to count in every cell marks all entries as kept, and a re-rolled zone's
    // sweep passes over them.
    for (BroadPhaseCell& c : zone->broadphase.cells) c.kept_count = c.count;
    zone->rerolled = 1;
    Vec2 shift;
    int32_t kind, owner;
    EXPECT_FALSE(sweep_path_broadphase(*zone, Vec2{0.0f, 0.0f}, Vec2{100.0f, 0.0f}, 0.0f, 10.0f, &shift, &kind, &owner));
    // Platforms added after the re-roll still block.
    add_wall_platform(70.0f, 0.0f);
    // Adds platform 1 to the existing grid without rebuilding it. It is not among the kept
    // entries, so the sweep meets it.
    add_platforms_to_broadphase(zone.get(), 1, 1);
    EXPECT_TRUE(sweep_path_broadphase(*zone, Vec2{0.0f, 0.0f}, Vec2{100.0f, 0.0f}, 0.0f, 10.0f, &shift, &kind, &owner));
    EXPECT_EQ(owner, 1);
}

TEST_F(BroadPhaseTest, ElementUnderAPoint) {
    zonetest::lay_two_hub_maze(zone.get(), Vec2{-500.0f, 0.0f}, Vec2{500.0f, 0.0f});
    build_broadphase_grid(zone.get());
    bool on_bridge = true;
    // Presets of 7 show that every output is written on each call, the miss included.
    int32_t bridge = 7, hub = 7;
    // A point 70 from hub 0's centre lies inside its rim, so the call reports the hub and no
    // bridge.
    ASSERT_TRUE(find_maze_element_at(g, *zone, Vec2{-500.0f, 70.0f}, &on_bridge, &bridge, &hub));
    EXPECT_FALSE(on_bridge);
    EXPECT_EQ(hub, 0);
    EXPECT_EQ(bridge, -1);
    ASSERT_TRUE(find_maze_element_at(g, *zone, Vec2{0.0f, 0.0f}, &on_bridge, &bridge, &hub));
    EXPECT_TRUE(on_bridge);
    EXPECT_EQ(hub, -1);
    EXPECT_GE(bridge, 0);
    const float rim = g.hub_outlines[0].radius;
    // One unit past hub 0's radius, below its centre, the point is on no element. The call returns
    // false and still sets both indices to -1.
    EXPECT_FALSE(find_maze_element_at(g, *zone, Vec2{-500.0f, -rim - 1.0f}, &on_bridge, &bridge, &hub));
    EXPECT_EQ(bridge, -1);
    EXPECT_EQ(hub, -1);
}

}  // namespace
