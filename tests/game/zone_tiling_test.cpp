// The zone tiling of the infection mode on hand-made zones: the re-roll decision of a zone
// that takes a new cell, what a re-roll sets aside and what a later placement gives back, and
// which zones stay drawn when more than four cells are in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "game/zone_tiling.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zone_test_support.h"

namespace {

using zonetest::FixedDraws;

// Cells of 8: small whole numbers keep the eye distances exact, so ties are ties.
constexpr float world_half = 512.0f;
constexpr int32_t broad_cells_filled[] = {0, 17, 255};
constexpr int32_t platforms_built = 3;

// Zones 0..n-1 of the World replaced by bare zones with arenas of half-size `half`, every cell
// in view; everything the tiling touches is put back afterwards.
struct ZoneTilingTest : ::testing::Test {
    std::vector<std::unique_ptr<Zone>> zones;
    Zone* saved_slots[zone_count] = {};
    ZoneState saved_states[zone_count] = {};
    std::vector<int32_t> saved_cells;
    std::vector<MarkEntry> saved_marks;
    int32_t saved_pending[zone_count][2] = {};
    RectRecord saved_rect{};
    uint8_t saved_culling = 0;
    float saved_origin[3] = {};
    uint32_t saved_frame = 0;
    Vec3 saved_eye{};

    void SetUp() override {
        std::copy(std::begin(world.zone_slots), std::end(world.zone_slots), saved_slots);
        std::copy(std::begin(world.zone_states), std::end(world.zone_states), saved_states);
        saved_cells.assign(&world.zone_cell_table[0][0], &world.zone_cell_table[0][0] + world_grid_side * world_grid_side);
        saved_marks.assign(&world.mark_ring.entries[0][0], &world.mark_ring.entries[0][0] + zone_count * mark_ring_slots);
        std::memcpy(saved_pending, world.pending_cells, sizeof saved_pending);
        saved_rect = world.world_rectangle;
        saved_culling = world.culling_off;
        std::copy(std::begin(world.draw_origin), std::end(world.draw_origin), saved_origin);
        saved_frame = frame_counter;
        saved_eye = eye_position;
        make_square_around(&world.world_rectangle, Vec2{}, world_half);
        world.culling_off = 1;
        for (float& o : world.draw_origin) o = 0.0f;
        clear_cells();
        for (int32_t k = 0; k < zone_count; ++k) {
            world.zone_slots[k] = nullptr;
            world.zone_states[k] = ZoneState{};
        }
    }
    void TearDown() override {
        std::copy(std::begin(saved_slots), std::end(saved_slots), world.zone_slots);
        std::copy(std::begin(saved_states), std::end(saved_states), world.zone_states);
        std::copy(saved_cells.begin(), saved_cells.end(), &world.zone_cell_table[0][0]);
        std::copy(saved_marks.begin(), saved_marks.end(), &world.mark_ring.entries[0][0]);
        std::memcpy(world.pending_cells, saved_pending, sizeof saved_pending);
        world.world_rectangle = saved_rect;
        world.culling_off = saved_culling;
        std::copy(std::begin(saved_origin), std::end(saved_origin), world.draw_origin);
        frame_counter = saved_frame;
        eye_position = saved_eye;
    }
    // Every cell free, as when each zone's cell left the view.
    static void clear_cells() {
        for (auto& column : world.zone_cell_table)
            for (int32_t& e : column) e = -1;
    }
    void add_zones(int32_t n, float half) {
        for (int32_t k = 0; k < n; ++k) {
            zones.push_back(zonetest::make_bare_zone(half));
            Zone* z = zones.back().get();
            z->header.zone_index = k;
            world.zone_slots[k] = z;
            world.zone_states[k].active = 1;
        }
    }
    // Zone 0 as the level build leaves it: un-rolled, a few platforms and broad-phase entries,
    // one keyed and one free mark.
    static void build_zone_zero(int32_t seed) {
        Zone* z = world.zone_slots[0];
        z->rerolled = 0;
        z->header.seed = seed;
        z->header.has_landscape = 0;
        z->header.landscape_variant = 1;
        z->platform_count = platforms_built;
        z->kept_platform_count = 0;
        for (BroadPhaseCell& c : z->broadphase.cells) c.count = c.kept_count = 0;
        for (int32_t i = 0; i < int32_t(std::size(broad_cells_filled)); ++i)
            z->broadphase.cells[broad_cells_filled[i]].count = 5 + i;
        for (MarkEntry& e : world.mark_ring.entries[0]) e.in_use = e.keyed = 0;
        world.mark_ring.entries[0][0].in_use = world.mark_ring.entries[0][0].keyed = 1;
        world.mark_ring.entries[0][1].in_use = 1;
    }
};

// What a placement on a new cell does with the decision's draw: on the level's first frame the
// zone's own seed decides, without a draw; later a draw decides. A re-roll takes one more draw
// for the new seed.
TEST_F(ZoneTilingTest, AZoneOnANewCellIsReRolledByItsSeedOnTheFirstFrameElseByADraw) {
    add_zones(1, 3125.0f);
    struct Case {
        const char* name;
        uint32_t frame;
        int32_t seed;
        int32_t decision;  // the first draw when a later frame decides
        bool rerolled;
        uint32_t draws;
    };
    const Case cases[] = {
        {"first frame, seed below half", 0, 16383, 0, true, 1},
        {"first frame, seed at half", 0, 16384, 0, false, 0},
        {"later frame, draw below half", 7, 1, 16383, true, 2},
        {"later frame, draw at half", 7, 32000, 16384, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build_zone_zero(c.seed);
        clear_cells();
        frame_counter = c.frame;
        const int32_t first = c.frame == 0 ? 4321 : c.decision;
        const FixedDraws draws({first, 4321, 999});
        tile_zones(&world);
        const Zone& z = *world.zone_slots[0];
        ASSERT_EQ(world.zone_cell_table[0][0], 0) << "the first queued cell";
        EXPECT_EQ(world.zone_states[0].shown, 1);
        const float origin_x = -world_half + 3125.0f, origin_y = world_half - 3125.0f;
        EXPECT_FLOAT_EQ(z.header.origin[0], origin_x);
        EXPECT_FLOAT_EQ(z.header.origin[1], origin_y);
        EXPECT_EQ(draws.taken(), c.draws);
        EXPECT_EQ(z.rerolled, c.rerolled ? 1 : 0);
        EXPECT_EQ(z.header.seed, c.rerolled ? 4321 : c.seed);
        EXPECT_EQ(z.header.has_landscape, c.rerolled ? 1 : 0);
        EXPECT_EQ(z.header.landscape_variant, c.rerolled ? 0 : 1);
        EXPECT_EQ(z.kept_platform_count, c.rerolled ? platforms_built : 0);
        for (int32_t i = 0; i < int32_t(std::size(broad_cells_filled)); ++i) {
            EXPECT_EQ(z.broadphase.cells[broad_cells_filled[i]].count, 5 + i);
            EXPECT_EQ(z.broadphase.cells[broad_cells_filled[i]].kept_count, c.rerolled ? 5 + i : 0);
        }
        EXPECT_EQ(world.mark_ring.entries[0][0].in_use, 1) << "a keyed mark stays";
        EXPECT_EQ(world.mark_ring.entries[0][1].in_use, c.rerolled ? 0 : 1) << "a free mark is set aside";
        if (c.rerolled) {
            // The header as it was once placed: the old seed and flags, the new origin.
            EXPECT_EQ(z.saved_header.seed, c.seed);
            EXPECT_EQ(z.saved_header.has_landscape, 0);
            EXPECT_EQ(z.saved_header.landscape_variant, 1);
            EXPECT_FLOAT_EQ(z.saved_header.origin[0], origin_x);
            EXPECT_FLOAT_EQ(z.saved_header.origin[1], origin_y);
        }
    }
}

// A re-rolled zone grows its own platforms and broad-phase entries. Placed on a new cell it is
// first given back its header, platform count and entry counts of the moment of the re-roll,
// and may be re-rolled again at once; while its cell stays in view nothing changes.
TEST_F(ZoneTilingTest, ANewCellRestoresAReRolledZoneBeforeItsNextDecision) {
    add_zones(1, 3125.0f);
    struct Case {
        const char* name;
        bool cell_left_view;
        int32_t decision;
        bool rerolled;
        uint32_t draws;
    };
    const Case cases[] = {
        {"new cell, not re-rolled again", true, 30000, false, 1},
        {"new cell, re-rolled again", true, 100, true, 2},
        {"same cell", false, 100, true, 0},
    };
    constexpr int32_t built_seed = 1000;
    const ZoneHeader& h = world.zone_slots[0]->header;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build_zone_zero(built_seed);
        clear_cells();
        frame_counter = 0;
        {
            const FixedDraws first({555});
            tile_zones(&world);
        }
        Zone* z = world.zone_slots[0];
        ASSERT_EQ(z->rerolled, 1);
        ASSERT_EQ(h.seed, 555);
        // Play in the re-rolled zone adds pieces beyond the kept counts.
        z->platform_count = platforms_built + 2;
        for (int32_t cell : broad_cells_filled) z->broadphase.cells[cell].count += 3;
        z->broadphase.cells[100].count = 4;
        if (c.cell_left_view) clear_cells();
        frame_counter = 1;
        const FixedDraws draws({c.decision, 777});
        tile_zones(&world);
        EXPECT_EQ(draws.taken(), c.draws);
        EXPECT_EQ(z->rerolled, c.rerolled ? 1 : 0);
        EXPECT_EQ(world.zone_cell_table[0][0], 0);
        EXPECT_FLOAT_EQ(h.origin[0], -world_half + 3125.0f);
        if (!c.cell_left_view) {
            EXPECT_EQ(h.seed, 555);
            EXPECT_EQ(z->platform_count, platforms_built + 2);
            EXPECT_EQ(z->broadphase.cells[100].count, 4);
            continue;
        }
        EXPECT_EQ(h.seed, c.rerolled ? 777 : built_seed);
        EXPECT_EQ(h.has_landscape, c.rerolled ? 1 : 0);
        EXPECT_EQ(h.landscape_variant, c.rerolled ? 0 : 1);
        EXPECT_EQ(z->platform_count, platforms_built);
        EXPECT_EQ(z->broadphase.cells[100].count, 0);
        EXPECT_EQ(z->broadphase.cells[100].kept_count, 0);
        for (int32_t i = 0; i < int32_t(std::size(broad_cells_filled)); ++i) {
            EXPECT_EQ(z->broadphase.cells[broad_cells_filled[i]].count, 5 + i);
            EXPECT_EQ(z->broadphase.cells[broad_cells_filled[i]].kept_count, c.rerolled ? 5 + i : 0);
        }
        if (c.rerolled) {
            EXPECT_EQ(z->saved_header.seed, built_seed) << "the restored header is set aside again";
        }
    }
}

// Five zones whose wide arenas overlap, on the first five cells of column 0. With every cell in
// view only four stay drawn, the nearest to the eye; at equal distances the lower index wins.
// A zone left undrawn keeps its cell.
TEST_F(ZoneTilingTest, TheFourNearestZonesStayDrawnAndTheLowerIndexWinsATie) {
    constexpr float half = 20.0f;  // arenas five cells long: zone j spans 8 j to 8 j + 40 down
    add_zones(5, half);
    struct Case {
        const char* name;
        float down;  // the eye's distance below the world's top edge
        bool shown[5];
    };
    const Case cases[] = {
        {"over all five: a tie", 33.0f, {true, true, true, true, false}},
        {"zone 0 farther than the rest", 41.0f, {false, true, true, true, true}},
        {"over zone 0, the others farther by a cell each", 5.0f, {true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_cells();
        frame_counter = 0;
        for (auto& z : zones) z->header.seed = 30000;  // no re-roll, no draw
        eye_position = Vec3{-world_half + half, world_half - c.down, 3.0f};
        tile_zones(&world);
        for (int32_t k = 0; k < 5; ++k) {
            EXPECT_EQ(world.zone_states[k].shown, c.shown[k] ? 1 : 0) << k;
            EXPECT_EQ(world.zone_cell_table[0][k], k) << "zone " << k << " keeps its cell";
        }
    }
}

}  // namespace
