/*
 * Tests the life of zone records: construct_zone's draw count, its initial state and its GL list,
 * which destroy_zone deletes. It also covers the clamping of header and marker seeds, and how
 * allocate_zones, free_zones and release_world_at_exit set the World's ten slots and call the
 * release_frame hook. The GL-backed tests use live draws from a fixed seed, so the number of draws
 * between two generator states can be counted exactly.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>

#include "support/gl_fixture.h"
#include "world/zone.h"
#include "world/world_hooks.h"
#include "world/zones.h"
#include "zone_test_support.h"

namespace {

using zonetest::FixedDraws;

struct ZoneRecordGlTest : gltest::GlTest {
    void SetUp() override {
        GlTest::SetUp();
        set_live_rand(true);
        // A fixed seed makes the count of draws taken by the construction repeatable.
        crt_srand(777);
    }
};

TEST_F(ZoneRecordGlTest, ConstructedZoneIsEmptyWithItsDraws) {
    auto z = std::make_unique<Zone>();
    // The generator state before construction is the start point for counting the draws it takes.
    const uint32_t from = crt_rand_state;
    construct_zone(z.get());
    // Header 2, maze graph 104,201, markers 150, walls 75, platforms 800, items 50,000,
    // saved header 2, maze grid cells 65,536.
    EXPECT_EQ(worldtest::count_draws_between(from, crt_rand_state), 220766);
    EXPECT_EQ(z->craft_count, -1);
    EXPECT_EQ(z->platform_count, 0);
    EXPECT_EQ(z->item_count, 0);
    EXPECT_EQ(z->wall_count, 0);
    EXPECT_EQ(z->landscape, nullptr);
    EXPECT_EQ(z->header.mask_list, 0u);
    EXPECT_EQ(z->radial_spawner.period, 1);
    EXPECT_EQ(z->swirl_spawner.period, 0);
    // Every free-list entry starts as its own slot index, every slot is dead at full fade, and
    // every slot has a seed of at least 1.
    for (int32_t i = 0; i < marker_pool_capacity; ++i) {
        EXPECT_EQ(z->marker_pool.free_slots[i], i);
        EXPECT_EQ(z->marker_pool.slots[i].alive, 0);
        EXPECT_GE(z->marker_pool.slots[i].seed, 1);
        EXPECT_EQ(z->marker_pool.slots[i].fade, 1.0f);
    }
    EXPECT_EQ(z->marker_pool.live_count, 0);
    // ASSERT stops at the first unbinned failure instead of reporting tens of thousands.
    for (const Item& item : z->items) ASSERT_EQ(item.grid_cell, item_unbinned);
    EXPECT_EQ(z->maze_grid.cells[5].anim_limit, 30);
    // The minimap is a GL display list created by construction; destroying the zone deletes it.
    EXPECT_TRUE(glIsList(static_cast<GLuint>(z->maze.maze_minimap_list)));
    const GLuint minimap = static_cast<GLuint>(z->maze.maze_minimap_list);
    destroy_zone(z.get());
    EXPECT_FALSE(glIsList(minimap));
}

TEST(ZoneHeader, SeedIsClampedAndTheSecondValueKept) {
    struct Case {
        int32_t seed_draw, aux_draw, seed, aux;
    };
    // The seed draw is clamped to 1..32767, so 0 gives 1 and 40000 gives 32767. The second draw is
    // kept as drawn, even -5 or 40000.
    for (const Case& c : {Case{0, 40000, 1, 40000}, Case{40000, -5, 32767, -5}, Case{1234, 7, 1234, 7}}) {
        FixedDraws draws({c.seed_draw, c.aux_draw});
        ZoneHeader h;
        init_zone_header(&h);
        EXPECT_EQ(h.seed, c.seed);
        EXPECT_EQ(h.aux_seed, c.aux);
        EXPECT_EQ(draws.taken(), 2u);
        EXPECT_EQ(h.height_scale, 250.0f);
        EXPECT_EQ(h.arena_radius, 150.0f);
        EXPECT_EQ(h.has_landscape, 1);
        EXPECT_EQ(h.ring_fire_period, 50);
        EXPECT_EQ(h.craft_respawn_delay, 200);
    }
}

TEST(ZoneHeader, ResetKeepsZoneIndexMaskListAndFloorTint) {
    // Only the zone index, the mask list and the floor tint survive a re-initialisation; every
    // other field shown returns to its default.
    FixedDraws draws({5, 6});
    ZoneHeader h;
    h.zone_index = 4;
    h.mask_list = 9;
    h.floor_tint[1] = 0.5f;
    h.height_scale = 3.0f;
    h.has_landscape = 0;
    h.landscape_textures[2] = 5;
    h.origin[1] = 2.0f;
    h.near_respawn_count = 8;
    init_zone_header(&h);
    EXPECT_EQ(h.zone_index, 4);
    EXPECT_EQ(h.mask_list, 9u);
    EXPECT_EQ(h.floor_tint[1], 0.5f);
    EXPECT_EQ(h.height_scale, 250.0f);
    EXPECT_EQ(h.has_landscape, 1);
    EXPECT_EQ(h.landscape_textures[2], 0u);
    EXPECT_EQ(h.origin[1], 0.0f);
    EXPECT_EQ(h.near_respawn_count, 0);
    EXPECT_EQ(h.swirl_enabled, 1);
    EXPECT_EQ(h.seed, 5);
    EXPECT_EQ(h.aux_seed, 6);
}

TEST(ZoneMarkers, PoolSeedsAreClampedInSlotOrder) {
    // Every slot takes one draw, in slot order, and is clamped the same way as the header seed: 0
    // gives 1 and 99999 gives 32767.
    std::vector<int32_t> values(marker_pool_capacity, 5);
    values[0] = 0;
    values[1] = 99999;
    FixedDraws draws(values);
    PickupMarkerPool pool;
    init_marker_pool(&pool);
    EXPECT_EQ(pool.slots[0].seed, 1);
    EXPECT_EQ(pool.slots[1].seed, 32767);
    EXPECT_EQ(pool.slots[2].seed, 5);
    EXPECT_EQ(draws.taken(), 150u);
    EXPECT_EQ(pool.free_position, 0);
}

TEST_F(ZoneRecordGlTest, ZoneSlotsAllocateAndFreeTheTen) {
    World* w = &world;
    for (Zone* z : w->zone_slots) ASSERT_EQ(z, nullptr);
    // Allocation clears the active flag set here and sets build state 2 in every slot.
    w->zone_states[3].active = 1;
    allocate_zones(w);
    for (int32_t k = 0; k < zone_count; ++k) {
        ASSERT_NE(w->zone_slots[k], nullptr);
        EXPECT_EQ(w->zone_states[k].build_state, 2);
        EXPECT_EQ(w->zone_states[k].active, 0);
    }
    int frames = 0;
    world_hooks.release_frame = [] {};
    free_zones(w);
    for (Zone* z : w->zone_slots) EXPECT_EQ(z, nullptr);
    // Empty slots: nothing to free, but each still gets its frame.
    static int counted = 0;
    counted = 0;
    world_hooks.release_frame = [] { ++counted; };
    free_zones(w);
    frames = counted;
    world_hooks.release_frame = nullptr;
    // One frame per slot, ten in all, even though every slot was already empty.
    EXPECT_EQ(frames, 10);
}

// The exit handlers free the zones without drawing a frame.
TEST_F(ZoneRecordGlTest, ReleaseAtExitDrawsNoFrames) {
    World* w = &world;
    allocate_zones(w);
    static int frames = 0;
    frames = 0;
    world_hooks.release_frame = [] { ++frames; };
    // The exit release frees every slot without calling the frame hook once.
    release_world_at_exit(w);
    for (Zone* z : w->zone_slots) EXPECT_EQ(z, nullptr);
    EXPECT_EQ(frames, 0);
    world_hooks.release_frame = nullptr;
}

}  // namespace
