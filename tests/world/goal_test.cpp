/*
 * Checks three ways of placing the goal in a zone. choose_goal_free_cell takes a floored maze-grid
 * cell chosen by two draws, choose_goal_in_hub uses the zone's hubs, and choose_goal_by_search can
 * fall back to the first live bridge. When nothing fits, a call leaves world.goal as it was. The
 * fixture swaps a bare zone into world.zone_slots[2] and restores the old pointer in TearDown, so
 * every call names zone 2. The zone's base height is set to 12 so that the goal's height can be
 * checked.
 */
#include <gtest/gtest.h>

#include "world/goal.h"
#include "world/maze_grid.h"
#include "zone_test_support.h"

namespace {

using zonetest::FixedDraws;

// Zone 2 of the World is a bare zone for the test.
struct GoalTest : ::testing::Test {
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    Zone* saved = nullptr;
    void SetUp() override {
        set_live_rand(true);
        // Fixed seed so the draws in these tests repeat from run to run.
        crt_srand(17);
        saved = world.zone_slots[2];
        world.zone_slots[2] = zone.get();
        // Resets the global goal, so each test starts with valid at 0.
        world.goal = Goal{};
        zone->header.base_height = 12.0f;
    }
    void TearDown() override { world.zone_slots[2] = saved; }
};

TEST_F(GoalTest, WithoutPlatformsTheFirstDrawnFloorCellIsTaken) {
    zone->header.has_maze_grid = 1;
    build_maze_grid(zone.get());
    MazeGridCell& wanted = zone->maze_grid.cells[5 * maze_grid_side + 9];
    wanted.no_floor = 0;
    // Supplies 5 and then 9 as the two draws, which pick cell 5 * maze_grid_side + 9, the only
    // cell given floor.
    FixedDraws draws({5, 9});
    choose_goal_free_cell(&world, 2);
    // Exactly two draws are taken, because the first cell drawn already has floor.
    EXPECT_EQ(draws.taken(), 2u);
    EXPECT_EQ(world.goal.position[0], wanted.centre.x);
    EXPECT_EQ(world.goal.position[1], wanted.centre.y);
    EXPECT_EQ(world.goal.radius, 50.0f);  // the cell's diagonal, 111.9, clamped
    EXPECT_EQ(world.goal.height, 12.0f);
    EXPECT_EQ(world.goal.zone, 2);
    EXPECT_EQ(world.goal.valid, 1);
}

TEST_F(GoalTest, NoFreeCellLeavesTheGoal) {
    zone->maze_grid.width = zone->maze_grid.height = 4;
    // With no cell floored nothing qualifies, so the goal's zone and valid flag stay as they were.
    for (MazeGridCell& c : zone->maze_grid.cells) c.no_floor = 1;
    world.goal.zone = 7;
    choose_goal_free_cell(&world, 2);
    EXPECT_EQ(world.goal.zone, 7);
    EXPECT_EQ(world.goal.valid, 0);
}

TEST_F(GoalTest, RadiiAreClampedTo20And50) {
    zonetest::lay_two_hub_maze(zone.get(), Vec2{-600.0f, 0.0f}, Vec2{600.0f, 0.0f});
    zone->maze.live_bridge_count = 1;
    struct Case {
        float size, hub_radius, search_radius;
    };
    // The hub radius comes out as size / 3 and the search radius as size / 2, each clamped to
    // 20..50. Size 30 gives 10 and 15, both raised to 20; 160 gives 53.3 and 80, both cut to 50;
    // 90 gives 30 and 45 unchanged.
    for (const Case& c : {Case{30.0f, 20.0f, 20.0f}, Case{160.0f, 50.0f, 50.0f}, Case{90.0f, 30.0f, 45.0f}}) {
        choose_goal_in_hub(&world, c.size, 2);
        EXPECT_FLOAT_EQ(world.goal.radius, c.hub_radius);
        choose_goal_by_search(&world, c.size, 2);
        EXPECT_FLOAT_EQ(world.goal.radius, c.search_radius);
    }
}

TEST_F(GoalTest, HubsTooSmallFallBackToTheFirstLiveHub) {
    zonetest::lay_two_hub_maze(zone.get(), Vec2{-600.0f, 0.0f}, Vec2{600.0f, 0.0f});
    // r = 50: no spot lies within R - 2.1 r of the centre when R <= 105.
    ASSERT_TRUE(choose_goal_in_hub(&world, 160.0f, 2));
    EXPECT_EQ(world.goal.position[0], zone->maze.hub_outlines[0].centre.x);
    EXPECT_EQ(world.goal.position[1], zone->maze.hub_outlines[0].centre.y);
    // No hub at all: false, and nothing written.
    auto empty = zonetest::make_bare_zone();
    // A bare zone has no hubs at all.
    world.zone_slots[2] = empty.get();
    world.goal = Goal{};
    EXPECT_FALSE(choose_goal_in_hub(&world, 160.0f, 2));
    EXPECT_EQ(world.goal.valid, 0);
    world.zone_slots[2] = zone.get();
}

TEST_F(GoalTest, SearchFallsBackToTheFirstLiveBridge) {
    MazeGraph& g = zone->maze;
    g.bridge_count = 10;
    for (int32_t k = 0; k < 10; ++k) g.bridges[k].live = 0;
    g.bridges[7].live = 1;
    g.bridges[7].midpoint = Vec2{123.0f, -45.0f};
    g.live_bridge_count = 1;
    // Line pairs that leave no room for a spot of radius 20.
    g.line_count = 10;
    for (int32_t k = 0; k < 10; ++k) {
        g.lines_a[k] = OutlineSegment{{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 0.0f}, 1};
        g.lines_b[k] = OutlineSegment{{0.0f, 1.0f}, {10.0f, 1.0f}, {10.0f, 0.0f}, 1};
    }
    ASSERT_TRUE(choose_goal_by_search(&world, 25.0f, 2));
    EXPECT_EQ(world.goal.position[0], 123.0f);
    EXPECT_EQ(world.goal.position[1], -45.0f);
    // Size 25 gives 25 / 2 = 12.5, which is raised to the lower clamp of 20.
    EXPECT_EQ(world.goal.radius, 20.0f);
    // With no live bridge counted, the search has nothing to fall back on.
    g.live_bridge_count = 0;
    world.goal = Goal{};
    EXPECT_FALSE(choose_goal_by_search(&world, 25.0f, 2));
    EXPECT_EQ(world.goal.valid, 0);
}

}  // namespace
