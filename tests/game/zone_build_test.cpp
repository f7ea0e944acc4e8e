/*
 * Checks zone building on slot 0 of the World. The fixture frees every zone, puts a fresh zone in
 * slot 0, resets its state and seeds the live random generator with 4321, so placements repeat
 * from run to run. A test first fills slot 0's recipe through recipe(), then calls build_zones or
 * finish_zone_build, and reads back the header, the craft, the random draws, the landscape and
 * mask, the lifts and items, or the fatal exits. TearDown frees the zones again and restores the
 * global level, which several tests change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/zone_build.h"
#include "support/fatal_exit_line.h"
#include "support/level_fixture.h"
#include "world/zone_recipes.h"

namespace {

using leveltest::LevelTest;

// One zone in slot 0 of the World, built from a recipe of our own, on the program's set-up
// that Base makes.
template <class Base>
struct ZoneSlotTest : Base {
    // Skips the rest when the base set-up already failed. Otherwise it saves the global level so
    // TearDown can put it back.
    void SetUp() override {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        saved_level = level;
        free_zones(&world);
        world.zone_slots[0] = construct_zone(new Zone);
        reset_zone_state(&world.zone_states[0]);
        set_live_rand(true);
        crt_srand(4321);
    }
    void TearDown() override {
        free_zones(&world);
        level = saved_level;
        Base::TearDown();
    }
    // A recipe of world type 10's even zones with the arena and counts given.
    ZoneParams& recipe(const RectRecord& arena, int32_t actors, int32_t spawner_kind) {
        world.world_type = 10;
        write_difficulty_values(&world);
        apply_world_type_settings(&world);
        reset_zone_recipe(&world, 0);
        fill_zone_recipe(&world, 0);
        ZoneParams& p = world.zone_params[0];
        p.arena_rect = arena;
        p.actor_count = actors;
        p.spawner_kind = spawner_kind;
        p.emitter_pad_count = 0;
        p.guarded_pad_count = 0;
        p.maze_layout = 6;
        return p;
    }
    Zone& zone() { return *world.zone_slots[0]; }
    int32_t saved_level = 0;
};
using ZoneBuildTest = ZoneSlotTest<LevelTest>;
// The count and layout exits come before any builder runs, so these need no object library
// (each death test's child sets itself up afresh).
using ZoneBuildExitTest = ZoneSlotTest<gltest::GlProgramTest>;

// The arena 100..900 on both axes becomes -400..400 about a new origin at (500, 500), which is its
// centre, with radius 400. The 350 actors asked for come back as 300 in the recipe and in the
// craft count. The level picks the respawn chance and delay: level 0 gives 0.002 and 200, level 10
// gives 0.007 and 150, level 36 gives 0.02 and 20, and level 40 gives 0.02 and 0.
TEST_F(ZoneBuildTest, ArenaMovesToTheOriginAndTheHeaderFollowsTheLevel) {
    struct Case {
        int32_t level;
        float chance;
        int32_t delay;
    };
    for (const Case& c : {Case{0, 0.002f, 200}, Case{36, 0.02f, 20}, Case{40, 0.02f, 0}, Case{10, 0.007f, 150}}) {
        SCOPED_TRACE(c.level);
        level = c.level;
        RectRecord arena;
        make_rect(&arena, 100.0f, 100.0f, 900.0f, 900.0f);
        ZoneParams& p = recipe(arena, 350, 0);
        world.lift_count = 0;
        build_zones(&world, 0, 1, true, false, false, 1);
        const ZoneHeader& h = zone().header;
        EXPECT_EQ(p.actor_count, 300);
        EXPECT_EQ(zone().craft_count, 300);
        EXPECT_EQ(h.arena_rect.c0.x, -400.0f);
        EXPECT_EQ(h.arena_rect.c0.y, 400.0f);
        EXPECT_EQ(h.arena_rect.c3.x, 400.0f);
        EXPECT_EQ(h.arena_rect.c3.y, -400.0f);
        EXPECT_EQ(h.origin[0], 500.0f);
        EXPECT_EQ(h.origin[1], 500.0f);
        EXPECT_EQ(h.arena_centre.x, 0.0f);
        EXPECT_EQ(h.arena_radius, 400.0f);
        EXPECT_FLOAT_EQ(h.near_respawn_chance, c.chance);
        EXPECT_EQ(h.craft_respawn_delay, c.delay);
        EXPECT_EQ(h.decoration_cycle, 500);
        EXPECT_EQ(h.small_craft, 1);
        EXPECT_EQ(h.landscape_variant, 1);
        EXPECT_EQ(h.hub_feature_flag, 1);
        EXPECT_EQ(h.swirl_enabled, 0);  // spawner kind 0
        EXPECT_EQ(world.zone_states[0].active, 1);
        EXPECT_EQ(world.zone_states[0].build_state, 1);
        EXPECT_EQ(world.zone_states[0].craft_maze_collision, 1);
        EXPECT_EQ(zone().maze.settings.hub_radius, 80.0f);
        EXPECT_EQ(zone().maze.settings.bridge_half_width, 25.0f);
        // Slot 0 is rebuilt fresh before the next case, so no case builds onto the previous zone.
        free_zones(&world);
        world.zone_slots[0] = construct_zone(new Zone);
        reset_zone_state(&world.zone_states[0]);
    }
}

// Spawner kind 8 turns the swirl spawner on, with period 99 and strength 1000.
TEST_F(ZoneBuildTest, CraftStandApartInsideTheMarginsOrWaitDead) {
    RectRecord arena;
    make_square_around(&arena, Vec2{}, 400.0f);
    recipe(arena, 300, 8);
    build_zones(&world, 0, 1, true, false, false, 1);
    const Zone& z = zone();
    EXPECT_EQ(z.header.swirl_enabled, 1);
    EXPECT_EQ(z.swirl_spawner.period, 99);
    EXPECT_EQ(z.swirl_spawner.strength, 1000.0f);
    int32_t placed = 0, waiting = 0;
    for (int32_t i = 0; i < z.craft_count; ++i) {
        const Craft& c = z.craft[i];
        EXPECT_EQ(c.slot_index, i);
        if (c.pooled) {
            EXPECT_EQ(c.dead, 1);  // ring craft wait for their platform
        }
        // A craft left dead at the origin never got a place, so it counts as waiting and is kept
        // out of the bounds and spacing checks.
        const bool at_template = c.position.x == 0.0f && c.position.y == 0.0f;
        if (at_template && c.dead) {
            ++waiting;
            continue;
        }
        ++placed;
        // Radius 10 (small craft): x within x0 + 20 .. x0 + 780.
        EXPECT_GE(c.position.x, -400.0f + 2.0f * c.radius);
        EXPECT_LE(c.position.x, 400.0f - 2.0f * c.radius);
        for (int32_t j = 0; j < i; ++j) {
            const Craft& o = z.craft[j];
            if (o.position.x == 0.0f && o.position.y == 0.0f && o.dead) continue;
            // Each pair of placed craft is measured apart at least 2.5 times their summed radii,
            // which is 50 for two craft of radius 10.
            ASSERT_GE(measure_distance2(c.position, o.position), (c.radius + o.radius) * 2.5f) << i << " " << j;
        }
    }
    // An 800 arena holds far fewer than 300 craft 50 apart: the rest wait at their templates.
    EXPECT_GT(placed, 20);
    EXPECT_GT(waiting, 0);
    EXPECT_EQ(placed + waiting, 300);
}

// Set by note_placement when the build reports its "craft placement" step: it holds the random
// state at that moment.
uint32_t state_after_placement;
void note_placement(const char* step, int32_t) {
    if (std::string(step) == "craft placement") state_after_placement = crt_rand_state;
}

TEST_F(ZoneBuildTest, NoCraftTakeNoPlacementDrawsButTheRestIsBuilt) {
    RectRecord arena;
    make_square_around(&arena, Vec2{}, 3125.0f);
    recipe(arena, 0, 0);
    // finish_zone_build is called directly, without build_zones, so the craft count and arena it
    // reads are set by hand.
    zone().craft_count = 0;
    zone().header.arena_rect = arena;
    const uint32_t from = crt_rand_state;
    // Starts at a value other than `from`, so a probe that never fires does not read as zero
    // draws.
    state_after_placement = ~from;
    // The probe is a global hook. It is cleared right after the build so that later tests run
    // without it.
    level_build_step_probe = note_placement;
    finish_zone_build(&zone(), world.zone_actors[0]);
    level_build_step_probe = nullptr;
    EXPECT_EQ(leveltest::count_draws_between(from, state_after_placement), 0);
    // The landscape (its reset alone draws 256 values) and the mask are still made.
    EXPECT_GT(leveltest::count_draws_between(from, crt_rand_state), 256);
    ASSERT_NE(zone().landscape, nullptr);
    EXPECT_NE(zone().header.mask_list, 0u);
    EXPECT_NE(zone().header.landscape_textures[0], 0u);
}

TEST_F(ZoneBuildTest, AZoneWithoutALandscapeStillGetsItsMask) {
    RectRecord arena;
    make_square_around(&arena, Vec2{}, 3125.0f);
    // Switching the landscape off removes the landscape and its textures, but the mask list is
    // still made.
    recipe(arena, 20, 0).has_landscape = 0;
    build_zones(&world, 0, 1, true, false, false, 1);
    EXPECT_EQ(zone().landscape, nullptr);
    EXPECT_NE(zone().header.mask_list, 0u);
    EXPECT_EQ(zone().header.landscape_textures[0], 0u);
}

// The count and range checks come before the recipe is read, so only the layout exit needs one.
// Slot 9 with a count of 2 runs past the last zone.
TEST_F(ZoneBuildExitTest, CountAndLayoutExits) {
    RectRecord arena;
    make_square_around(&arena, Vec2{}, 3125.0f);
    EXPECT_FATAL_EXIT(build_zones(&world, 0, 0, true, false, false, 1), 118295, "zone build of no zones");
    EXPECT_FATAL_EXIT(build_zones(&world, 9, 2, true, false, false, 1), 4433651, "zone build past the last zone");
    recipe(arena, 10, 0).maze_layout = 13;
    EXPECT_FATAL_EXIT(build_zones(&world, 0, 1, true, false, false, 1), 345, "unknown maze layout");
}

TEST_F(ZoneBuildTest, LiftStopsGetLiftsAndItemBursts) {
    RectRecord arena;
    make_square_around(&arena, Vec2{}, 3125.0f);
    recipe(arena, 10, 0);
    world.lift_count = 0;
    // Every lift starts unused with an invalid first stop, so any lift the build sets up shows up
    // here.
    for (Lift& l : world.lifts) l.in_use = 0, l.stops[0].valid = 0;
    build_zones(&world, 0, 1, true, false, false, 1);
    const MazeGraph& g = zone().maze;
    int32_t stops = 0;
    for (int32_t i = 0; i < g.hub_count; ++i) {
        if (!g.hubs[i].lift_stop) continue;
        // Lifts are taken in hub order from index 0, because lift_count starts at 0.
        const Lift& lift = world.lifts[stops++];
        EXPECT_EQ(g.hubs[i].live, 0);
        EXPECT_EQ(g.hubs[i].rim_open, 1);
        EXPECT_EQ(lift.in_use, 1);
        EXPECT_EQ(lift.current_stop, 0);
        EXPECT_EQ(lift.stops[0].valid, 1);
        EXPECT_EQ(lift.stops[0].owner, i);
        EXPECT_EQ(lift.stops[0].point[0], g.hubs[i].centre.x);
        EXPECT_EQ(lift.stops[0].point[2], 1.0f);
    }
    ASSERT_GT(stops, 0);
    EXPECT_EQ(world.lift_count, stops);
    // 30 quads or six rings of about 35 debris objects per stop.
    EXPECT_GE(zone().item_count, 30 * stops);
    // The items are sorted by their grid cells, the unbinned ones last.
    for (int32_t i = 1; i < zone().item_count; ++i) EXPECT_LE(zone().items[i - 1].grid_cell, zone().items[i].grid_cell);
}

// With 99 lifts already counted, the new stop goes into slot 99, the count stays at 99, and slot
// 98 is left untouched.
TEST_F(ZoneBuildTest, LiftsPastTheNinetyNinthShareTheLastSlot) {
    RectRecord arena;
    make_square_around(&arena, Vec2{}, 3125.0f);
    recipe(arena, 10, 0);
    world.lift_count = 99;
    for (Lift& l : world.lifts) l.in_use = 0, l.stops[0].valid = 0;
    build_zones(&world, 0, 1, true, false, false, 1);
    EXPECT_EQ(world.lift_count, 99);
    EXPECT_EQ(world.lifts[99].in_use, 1);
    EXPECT_EQ(world.lifts[99].stops[0].valid, 1);
    EXPECT_EQ(world.lifts[98].in_use, 0);
}

}  // namespace
