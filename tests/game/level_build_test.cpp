/*
 * Checks that building a level is reproducible and leaves the game ready to play. The checks cover
 * pinned digests and draw counts, independence from thread count, window size and loading redraws,
 * ship starts, per-zone recipes, actor, lift and infection counts, the opening camera, the lowest
 * zone base, the completion rule and level codes. Most tests read a BuiltLevel through the
 * LevelTest fixture's built(n); a few build afresh with build_level_with or build_level_now. Tests
 * that touch the shared globals (world, game_mode, camera and zoom) save them first and put back
 * those they restore. The leak test builds, collects every GL list and texture the zones hold,
 * frees the zones and requires each name to be gone.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <malloc.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "game/level_build.h"
#include "support/level_fixture.h"
#include "gl/meshes.h"
#include "world/landscape.h"
#include "world/zone.h"

namespace {

using leveltest::BuiltLevel;
using leveltest::LevelTest;

// The digests and draw counts below take in the maze list builders, the platform bodies and
// the landscapes with their decoration lists, textures and mask.
struct PinnedLevel {
    // The level handed to built(); code is the level code the build must report, and digest and
    // draws must be reproduced exactly.
    int32_t level;
    const char* code;
    uint64_t digest;
    int64_t draws;
};
// Order matters: only the first levels_built entries are checked, so a sanitized run checks level
// 0 alone.
const PinnedLevel pinned_levels[] = {
    {0, "brim", 0x754a5770f79ba5daull, 17977477},
    {1, "cask", 0x2c8bec34ffcd7f50ull, 19502768},
    {19, "wisp", 0x864ff43a57e84fa8ull, 17761184},
    {20, "bjsp", 0xafcd3cc14d3d04faull, 18473744},
};

// Under a sanitizer a level build takes minutes: the first level of a list stands for the rest.
#ifdef QUELB_SANITIZED
constexpr size_t levels_built = 1;
#else
constexpr size_t levels_built = 4;
#endif
// Keeps the first levels_built entries of the list, e.g. {0, 1, 19} stays whole normally but
// becomes {0} under a sanitizer.
std::vector<int32_t> levels(std::initializer_list<int32_t> all) {
    return std::vector<int32_t>(all.begin(), all.begin() + std::min(all.size(), levels_built));
}

TEST_F(LevelTest, EachLevelHasItsPinnedDigestAndDrawCount) {
    // The min keeps the span inside the table: 4 entries and levels_built 4 check all four.
    for (const PinnedLevel& p : std::span(pinned_levels, std::min(std::size(pinned_levels), levels_built))) {
        SCOPED_TRACE(p.level);
        const BuiltLevel& b = built(p.level);
        EXPECT_STREQ(b.code, p.code);
        // Prints the actual digest in hex on failure, so it can be compared with the pinned
        // constant.
        EXPECT_EQ(b.digest, p.digest) << std::hex << b.digest;
        EXPECT_EQ(b.draws, p.draws);
    }
}

TEST_F(LevelTest, DigestHoldsForThreadsLoadingScreenAndWindowSize) {
    const BuiltLevel& reference = built(0);
    // Another window, another thread count than the reference's, and a redraw at every call.
    const leveltest::BuildSetting s{300, 200, omp_get_max_threads() + 1, true};
    // A fresh build with its own settings, not the fixture's copy, so any dependence on threads,
    // window or redraws would change the results.
    const BuiltLevel again = leveltest::build_level_with(0, s);
    EXPECT_EQ(again.digest, reference.digest);
    EXPECT_EQ(again.draws, reference.draws);
    // memcmp requires each zone's whole ZoneDigest to match byte for byte, not only the combined
    // digest.
    for (int32_t k = 0; k < zone_count; ++k)
        EXPECT_EQ(std::memcmp(&again.zones[k], &reference.zones[k], sizeof(ZoneDigest)), 0) << "zone " << k;
}

// Exact float equality: levels 0 and 1 must place the ship at these constants and compute the
// heading with the same cos and sin of the same angle. Later levels are only bounded to ±1500 with
// a unit heading.
TEST_F(LevelTest, ShipStartsOfTheFirstLevelsAndLater) {
    const BuiltLevel& first = built(0);
    EXPECT_EQ(first.ship_position[0], -1350.0f);
    EXPECT_EQ(first.ship_position[1], 666.0f);
    EXPECT_EQ(first.ship_heading.x, std::cos(3.1415f));
    EXPECT_EQ(first.ship_heading.y, std::sin(3.1415f));
    EXPECT_EQ(first.ship_height, 500.0f);
    EXPECT_EQ(first.ship_radius, 20.0f);
    const BuiltLevel& second = built(1);
    EXPECT_EQ(second.ship_position[0], 1166.0f);
    EXPECT_EQ(second.ship_position[1], 1666.0f);
    EXPECT_EQ(second.ship_heading.x, std::cos(-2.0943334f));
    EXPECT_EQ(second.ship_heading.y, std::sin(-2.0943334f));
    for (int32_t n : {19, 20}) {
        const BuiltLevel& later = built(n);
        EXPECT_LE(std::fabs(later.ship_position[0]), 1500.0f);
        EXPECT_LE(std::fabs(later.ship_position[1]), 1500.0f);
        EXPECT_NEAR(std::hypot(later.ship_heading.x, later.ship_heading.y), 1.0f, 1e-6f);
    }
}

TEST_F(LevelTest, RecipesFollowTheWorldType) {
    for (int32_t n : {0, 1}) {
        const BuiltLevel& b = built(n);
        SCOPED_TRACE(n);
        // Level n has world type 10 + n, so the branch below on n is a branch on world type.
        EXPECT_EQ(b.world_type, 10 + n);
        for (int32_t k = 0; k < zone_count; ++k) {
            SCOPED_TRACE(k);
            const ZoneParams& p = b.params[k];
            const bool even = k % 2 == 0;
            if (n == 0) {
                // Traced for level 0: zone 0 gives 8, zone 1 gives 9, zone 2 gives 6, zone 4 gives
                // 5, and zone 6 gives 8.
                EXPECT_EQ(p.maze_layout, k == 2 ? 6 : k == 4 ? 5 : even ? 8 : 9);
                EXPECT_EQ(p.spawner_kind, 8);
                EXPECT_EQ(p.hub_count, 25);
                EXPECT_EQ(p.height_scale, even ? 600.0f : 550.0f);
                EXPECT_EQ(p.guarded_pad_count, even ? 10 : 0);
                EXPECT_LT(p.emitter_pad_count, even ? 8 : 3);
                EXPECT_EQ(p.maze_settings.deck_height, 100.0f);
                if (even) {
                    EXPECT_EQ(p.has_maze_grid, 0);
                }
            } else {
                EXPECT_EQ(p.maze_layout, 12);
                EXPECT_EQ(p.spawner_kind, 0);
                EXPECT_EQ(p.hub_count, 48);
                EXPECT_EQ(p.height_scale, 750.0f);
                EXPECT_EQ(p.guarded_pad_count, even ? 3 : 0);
                EXPECT_EQ(p.emitter_pad_count, 0);
                EXPECT_EQ(p.population_kind, even ? 7 : 4);
                if (!even) {
                    EXPECT_EQ(p.actor_count, 150);
                }
                EXPECT_EQ(p.maze_settings.deck_height, 200.0f);
                EXPECT_EQ(p.maze_settings.bridge_decor_every, 7);
            }
            EXPECT_EQ(p.hub_mode, 3);
            EXPECT_EQ(p.maze_settings.hub_radius, 80.0f);
            EXPECT_EQ(p.maze_settings.bridge_half_width, 25.0f);
            // The arena, cell (64, 64) of the world, is moved to the origin and the zone shown
            // at its old centre.
            EXPECT_EQ(p.origin[0], 3125.0f);
            EXPECT_EQ(p.origin[1], -3125.0f);
            // The arena's c0 corner is the negated origin, and the arena radius equals that
            // half-width, 3125.
            EXPECT_EQ(p.arena_rect.c0.x, -3125.0f);
            EXPECT_EQ(p.arena_rect.c0.y, 3125.0f);
            EXPECT_EQ(b.states[k].arena_radius, 3125.0f);
            EXPECT_EQ(b.states[k].active, 1);
            EXPECT_EQ(b.states[k].build_state, 1);
        }
    }
    // This value falls from 150 to 142 between levels 0 and 1 and is 0 at level 19. The actor
    // count bound below depends on it.
    EXPECT_EQ(built(0).difficulty_values[2], 150);
    EXPECT_EQ(built(1).difficulty_values[2], 142);
    EXPECT_EQ(built(19).difficulty_values[2], 0);
}

TEST_F(LevelTest, ActorCountsComeFromTheRecipes) {
    for (int32_t n : levels({0, 1, 19})) {
        const BuiltLevel& b = built(n);
        for (int32_t k = 0; k < zone_count; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(b.craft_counts[k], b.params[k].actor_count);
            // Level 1's odd zones have a fixed count of 150, matching the recipe check above.
            if (b.world_type == 11 && k % 2 == 1) {
                EXPECT_EQ(b.craft_counts[k], 150);
            } else if (b.craft_counts[k] != 75) {
                // A candidate count: the base 75 up to the spread of the level.
                EXPECT_GE(b.craft_counts[k], 75);
                // The upper bound for level 0 is 75 + 300 - 150 - 1 = 224, and for level 1 it is
                // 232. Level 19, whose value is 0, is given 300 directly.
                EXPECT_LE(b.craft_counts[k], n == 19 ? 300 : 75 + 300 - b.difficulty_values[2] - 1);
            }
        }
    }
}

TEST_F(LevelTest, EveryConnectedGroupGetsOneLift) {
    for (int32_t n : levels({0, 1})) {
        const BuiltLevel& b = built(n);
        EXPECT_GT(b.lift_stop_hubs, 0);
        // One lift per stop hub, capped at 99.
        EXPECT_EQ(b.lift_count, std::min(b.lift_stop_hubs, 99));
    }
}

TEST_F(LevelTest, TheBuildLeavesPlayReady) {
    for (int32_t n : levels({0, 1})) {
        const BuiltLevel& b = built(n);
        EXPECT_TRUE(b.cells_cleared);
        EXPECT_EQ(b.live_rand_after, 0);
        EXPECT_EQ(b.camera_type, CameraType::high_chase);
        EXPECT_EQ(b.zoom, 0.33f);
        EXPECT_EQ(b.level_after, n);
        EXPECT_EQ(b.goal.valid, 1);
        EXPECT_GE(b.goal.radius, 20.0f);
        EXPECT_LE(b.goal.radius, 50.0f);
        EXPECT_EQ(b.goal.zone, 9);  // each zone's build replaces the goal; zone 9's stands
        // Every zone has a landscape; its textured islands carry infected platforms.
        EXPECT_GT(b.infection_candidates, 1);
        // Half the candidates, at most 8: e.g. 10 candidates give 5, and 20 give 8.
        EXPECT_EQ(b.infections_target, std::min(b.infection_candidates / 2, 8));
    }
}

// The opening view: the low chase at zoom 0.2 outside the infection mode, the high chase with
// the zoom clamped to 0.33 in it; eye and target start at the origin, so the camera snaps.
TEST_F(LevelTest, TheOpeningCameraByGameMode) {
    // Leaves level 0 in the global world, since set_level_camera works on it. The globals it
    // changes are saved here and put back at the end.
    built_in_world(0);
    const GameMode saved_mode = game_mode;
    const CameraType saved_type = world.camera_type;
    const float saved_zoom = view_zoom;
    const Vec3 saved_eye = eye_position, saved_target = look_at_point;
    struct Case {
        GameMode mode;
        CameraType type;
        float zoom;
    };
    for (const Case c : {Case{GameMode::goal, CameraType::low_chase, 0.2f},
                         Case{GameMode::infection, CameraType::high_chase, 0.33f}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        game_mode = c.mode;
        // Each case starts from no camera and a saved high chase, so the result comes from
        // set_level_camera and the game mode alone.
        world.camera_type = CameraType::none;
        world.saved_camera_type = CameraType::high_chase;
        // Eye and target are moved off the origin so the check below shows the target was reset to
        // the ship.
        eye_position = look_at_point = Vec3{1.0f, 2.0f, 3.0f};
        set_level_camera(&world);
        EXPECT_EQ(world.camera_type, c.type);
        EXPECT_EQ(view_zoom, c.zoom);
        // set_level_camera clears the saved camera type.
        EXPECT_EQ(world.saved_camera_type, CameraType::none);
        EXPECT_FLOAT_EQ(look_at_point.x, world.ship.pose.ship_position.x) << "snapped to the ship";
    }
    game_mode = saved_mode;
    world.camera_type = saved_type;
    view_zoom = saved_zoom;
    eye_position = saved_eye;
    look_at_point = saved_target;
}

// A build only ever lowers the lowest zone base: a second build of a level whose zones all
// stand higher than the value keeps it.
TEST_F(LevelTest, TheLowestZoneBaseIsNeverRaised) {
    const BuiltLevel& first = built(0);
    // Starting from 0 keeps the value at most 0. Setting the world value 100 below it makes every
    // active zone stand higher, so the rebuild must leave it unchanged.
    float lowest = 0.0f;
    for (const ZoneState& st : first.states)
        if (st.active) lowest = std::min(lowest, st.base_height);
    const float saved = world.lowest_zone_base;
    world.lowest_zone_base = lowest - 100.0f;
    built_afresh(0);
    EXPECT_EQ(world.lowest_zone_base, lowest - 100.0f);
    world.lowest_zone_base = saved;
}

// Not a fixture test: only the completion rule is checked, done when destroyed reaches or passes
// the target. A target of 0 is complete at once.
TEST(LevelCompletion, InfectionTargetMetOrPassed) {
    const GameMode saved_mode = game_mode;
    game_mode = GameMode::infection;
    struct Case {
        int32_t target, destroyed;
        bool complete;
    };
    for (const Case& c : {Case{0, 0, true}, Case{3, 2, false}, Case{3, 3, true}, Case{3, 4, true}}) {
        world.infections_target = c.target;
        world.infections_destroyed = c.destroyed;
        EXPECT_EQ(test_level_complete(world), c.complete) << c.target << " " << c.destroyed;
    }
    // Zeroed so later tests find no leftover counts.
    world.infections_target = world.infections_destroyed = 0;
    game_mode = saved_mode;
}

TEST_F(LevelTest, LevelTwentyAdvancesTheCodeOfLevelNineteen) {
    LevelCode code;
    std::memcpy(code.letters, built(19).code, 4);
    // Level 20's code is level 19's advanced five times.
    for (int i = 0; i < 5; ++i) advance_level_code(&code);
    EXPECT_EQ(std::string(code.letters, 4), std::string(built(20).code));
}

// GL names the level holds: display lists (the maze's minimap, bridge, hub and crossing lists,
// the platforms', the mask and the landscapes' tile and island lists) and textures (the zones'
// landscape textures and the islands').
struct LevelNames {
    std::vector<uint32_t> lists, textures;
};
// Gathers the GL names from every zone slot. List ids of 0 or below and texture 0 are skipped, and
// islands are read from index 1.
LevelNames level_gl_names() {
    LevelNames names;
    const auto list = [&](int64_t id) {
        if (id > 0) names.lists.push_back(static_cast<uint32_t>(id));
    };
    // Sized to the capacity the collector may fill; its return value is how many entries it wrote.
    std::vector<int32_t> maze_lists(maze_graph_list_capacity);
    for (Zone* z : world.zone_slots) {
        const int32_t n = collect_maze_graph_lists(z->maze, maze_lists.data());
        for (int32_t k = 0; k < n; ++k) list(maze_lists[k]);
        for (int32_t p = 0; p < z->platform_count; ++p)
            for (int32_t id : z->platforms[p].outline.list_ids) list(id);
        list(z->header.mask_list);
        for (uint32_t t : z->header.landscape_textures)
            if (t != 0) names.textures.push_back(t);
        const Landscape& l = *z->landscape;
        for (const auto& lod : l.tile_lists)
            for (uint32_t id : lod) list(id);
        for (const auto* set : {&l.tile_lists_b, &l.tile_lists_c, &l.tile_lists_d})
            for (const auto& lod : *set)
                for (uint32_t id : lod) list(id);
        for (int32_t k = 1; k < l.island_count; ++k) {
            for (uint32_t id : l.islands[k].lists) list(id);
            for (uint32_t id : l.islands[k].lists_b) list(id);
            if (l.islands[k].textured) names.textures.push_back(l.islands[k].texture);
        }
    }
    return names;
}

size_t heap_in_use() {
    // glibc's mallinfo2: uordblks counts bytes allocated in the arenas and hblkhd bytes in mmapped
    // blocks, so together they are the live heap.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

size_t resident_bytes() {
    long pages = 0, resident = 0;
    // The second field of /proc/self/statm is the resident page count. It is counted here in
    // 4096-byte pages, and a missing file or failed read gives 0.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * 4096;
}

// Three builds: the reference's settles the allocator's and the driver's pools, the third must
// need nothing more than the second.
TEST_F(LevelTest, BuildsInARowLeakNeitherMemoryNorLists) {
    // The fixture's build is build 1; the loop makes builds 2 and 3.
    const BuiltLevel& reference = built(0);
    size_t heap_after_second = 0, resident_after_second = 0, resident_most = 0;
    for (int32_t build = 2; build <= 3; ++build) {
        const BuiltLevel b = leveltest::build_level_now(0);
        EXPECT_EQ(b.digest, reference.digest);
        const LevelNames names = level_gl_names();
        // Minimum counts, so an empty collection cannot pass the checks below trivially.
        ASSERT_GT(names.lists.size(), 1000u);
        ASSERT_GT(names.textures.size(), 40u);
        for (uint32_t name : names.lists) ASSERT_TRUE(glIsList(name));
        for (uint32_t name : names.textures) ASSERT_TRUE(glIsTexture(name));
        // free_zones must delete every list and texture just seen live and leave no meshes.
        free_zones(&world);
        for (uint32_t name : names.lists) ASSERT_FALSE(glIsList(name)) << "list " << name << " outlived its zone";
        for (uint32_t name : names.textures) ASSERT_FALSE(glIsTexture(name)) << "texture " << name;
        EXPECT_EQ(mesh_count, 0);
        // The comma operator records both samples right after the second build.
        if (build == 2) heap_after_second = heap_in_use(), resident_after_second = resident_bytes();
        if (build > 2) resident_most = std::max(resident_most, resident_bytes());
    }
    const size_t heap = heap_in_use();
    // The heap after the third build may grow by under 1 MiB over the second's.
    EXPECT_LT(heap, heap_after_second + (1u << 20)) << heap << " bytes in use, " << heap_after_second << " after two";
    // Freed zones give their pages back: a level's worth (over 1 GB) stayed resident before.
    EXPECT_LT(resident_most, resident_after_second + (128u << 20))
        << resident_most << " bytes resident between builds, " << resident_after_second << " after two";
}

}  // namespace
