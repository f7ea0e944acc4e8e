// The zone passes and the blended effects recorded on hand-made zones: tile culling and level
// of detail, pattern tiles, colour masks, the pass frame, the effect slots by kind, the
// landscape mesh ops by level, the spawner's sparks and the islands of the infection dressing.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "hud/particle_pools.h"
#include "models/model_library.h"
#include "objects/effect_slots.h"
#include "objects/recorded_draw_support.h"
#include "scene/zone_pass.h"
#include "support/fatal_exit_line.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"
#include "view/culling.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Each tile list name encodes its level and tile, so a recorded call_list value reads back as
// both: level 7, tile 3 is 10000 + 700 + 3 = 10703. While a level has fewer than 100 tiles, its
// names never run into the next level's, and the three bases keep the plain, pattern and surface
// tiles apart.
constexpr int32_t tile_base = 10000;     // tile_lists[lod][t] = tile_base + 100 lod + t
constexpr int32_t pattern_base = 20000;  // tile_lists_b[0][t]
constexpr int32_t surface_base = 30000;  // tile_lists_d[0][t]

// Loads the atomic queue length once and copies that many entries from the front of render_queue,
// which begin_recording has emptied.
std::vector<RenderOp> recorded_ops() {
    return std::vector<RenderOp>(render_queue, render_queue + queue_length.load());
}

// Names of the call_list ops whose value lies in the half-open range [from, to), in recorded order
// and with repeats kept, so a tile drawn twice appears twice.
std::vector<int32_t> called_lists(int32_t from, int32_t to) {
    std::vector<int32_t> ids;
    for (const RenderOp& e : recorded_ops())
        if (e.op == call_list && e.value >= from && e.value < to) ids.push_back(e.value);
    return ids;
}

// Each comparison adds 1 when the op code matches and 0 when it does not.
int32_t count_recorded_ops(uint8_t op) {
    int32_t n = 0;
    for (const RenderOp& e : recorded_ops()) n += e.op == op;
    return n;
}

// A zone with a landscape whose every tile list has a recognisable name. It is drawn with culling
// off from far above the arena, and recording starts afresh before each test body.
class ZonePass : public ::testing::Test {
protected:
    std::unique_ptr<Zone> zone{new Zone()};
    Landscape* landscape = nullptr;

    void SetUp() override {
        // The threadsafe style makes gtest re-run the test binary for each death test instead of
        // forking the current process state; EXPECT_FATAL_EXIT below depends on it.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        world_ref = &world;
        world.culling_off = 1;
        // At a height of 100000 the level-of-detail test's cases put every tile at level 7, which
        // is why the counting tests read the range tile_base + 700 to + 800.
        eye_position = Vec3{0.0f, 0.0f, 100000.0f};
        level = 1;
        game_mode = GameMode::goal;
        frame_counter = 1;
        // Puts the ship far outside the ±4000 arena rect.
        world.ship.pose.ship_position.x = world.ship.pose.ship_position.y = 1e9f;
        ZoneHeader& h = zone->header;
        h.seed = 3;
        h.zone_index = 4;
        h.has_landscape = 1;
        // The arena is 8000 units across for 8 × 8 tiles, so each tile is 1000 units wide. Tile
        // column i spans x from -4000 + 1000 i, which puts the centre of column 3 at -500.
        make_rect(&h.arena_rect, -4000.0f, -4000.0f, 4000.0f, 4000.0f);
        landscape = allocate_landscape();
        ASSERT_NE(landscape, nullptr);
        for (int32_t lod = 0; lod < landscape_lod_count; ++lod)
            for (int32_t t = 0; t < landscape_tile_count; ++t)
                landscape->tile_lists[lod][t] = static_cast<uint32_t>(tile_base + 100 * lod + t);
        for (int32_t t = 0; t < landscape_tile_count; ++t) {
            landscape->tile_lists_b[0][t] = static_cast<uint32_t>(pattern_base + t);
            landscape->tile_lists_d[0][t] = static_cast<uint32_t>(surface_base + t);
        }
        // TearDown detaches this pointer before deleting the landscape, so the zone never holds a
        // freed landscape.
        zone->landscape = landscape;
        begin_recording();
    }
    void TearDown() override {
        // Deferred mode is switched off before the queue and the stacks are reset. Each global
        // that SetUp or a test changed goes back to 0 so the next test starts from the same state.
        deferred_draw_mode = 0;
        reset_render_pass();
        matrix_stack_depth = shader_stack_depth = 0;
        lighting_off_guard = 0;
        world.culling_off = 0;
        level = 0;
        frame_counter = 0;
        zone->landscape = nullptr;
        delete_landscape(landscape);
    }
    // Called again inside the looping tests so that each case reads only its own ops. With
    // deferred_draw_mode set, the pass's draws land in render_queue, where the helpers above read
    // them.
    static void begin_recording() {
        reset_render_pass();
        matrix_stack_depth = shader_stack_depth = 0;
        lighting_off_guard = 0;
        load_identity_current_matrix();
        deferred_draw_mode = 1;
    }
    // The third argument, 0, marks the zone as not the player's (see the spawner test). The last
    // argument, 1, selects the pass whose tile calls these tests count; the main-pass tests pass
    // 0.
    void pre_pass() { draw_zone_pass(zone.get(), 1, 0, 1); }
    // The first call of tile (0, 0), the first tile drawn.
    int32_t first_tile_call() const {
        // Returns -1 when the pass called no list at all.
        for (const RenderOp& e : recorded_ops())
            if (e.op == call_list) return e.value;
        return -1;
    }
};

TEST_F(ZonePass, WithCullingOffEveryTileIsDrawnAndTwelvePatternTiles) {
    pre_pass();
    for (int32_t t = 0; t < landscape_tile_count; ++t) EXPECT_EQ(landscape->landscape_tile_visible[t], 1) << t;
    std::set<int32_t> pattern;
    // Only names within 64 of pattern_base count, so the pattern set holds tile indices i * 8 + j.
    for (int32_t id : called_lists(pattern_base, pattern_base + 64)) pattern.insert(id - pattern_base);
    // The expected cells are exactly those whose i + j is a multiple of 5.
    const std::set<int32_t> expected = {0 * 8 + 0, 0 * 8 + 5, 1 * 8 + 4, 2 * 8 + 3, 3 * 8 + 2, 3 * 8 + 7,
                                        4 * 8 + 1, 4 * 8 + 6, 5 * 8 + 0, 5 * 8 + 5, 6 * 8 + 4, 7 * 8 + 3};
    EXPECT_EQ(pattern, expected);
    // 64 tiles at level 7, 12 pattern tiles, and the edge copies of seed 3: the border tiles
    // with i + j even, (0, 0), (0, 2), (0, 4), (0, 6), (2, 0), (4, 0), (6, 0).
    EXPECT_EQ(called_lists(tile_base + 700, tile_base + 800).size(), 64u + 7u);
    // Every list called at any name: 71 plain calls plus the 12 pattern tiles, with nothing else
    // in between.
    EXPECT_EQ(called_lists(0, 1 << 30).size(), 64u + 12u + 7u);
    EXPECT_EQ(count_recorded_ops(color_mask), 0) << "odd levels leave the colour mask alone";
}

TEST_F(ZonePass, TileLevelOfDetailFollowsTheEyeDistanceBeyond1600) {
    struct Case {
        float distance;
        int32_t lod;
    };
    // The cases fit one level per 250 units beyond 1600, capped at 7. For example, 3349 gives
    // (3349 - 1600) / 250 = 6.996, which is level 6, and 1849 gives 0.996, which is level 0.
    for (const Case c : {Case{0.0f, 0}, Case{1600.0f, 0}, Case{1849.0f, 0}, Case{1851.0f, 1}, Case{3349.0f, 6},
                         Case{3350.0f, 7}, Case{9000.0f, 7}}) {
        // The eye sits over the centre of tile (0, 0), which is drawn first, so its height alone
        // sets that tile's distance.
        eye_position = Vec3{-3500.0f, -3500.0f, c.distance};
        begin_recording();
        pre_pass();
        EXPECT_EQ(first_tile_call(), tile_base + 100 * c.lod) << c.distance;
    }
}

TEST_F(ZonePass, TilesBehindAFrustumPlaneAreNeitherDrawnNorMarked) {
    // Culling on and all six planes set to normal (1, 0, 0) with offset 0, so a tile is culled
    // only when its whole sphere lies at x < 0.
    world.culling_off = 0;
    float saved[6][4];
    std::memcpy(saved, frustum_planes, sizeof saved);
    for (auto& p : frustum_planes) {
        p[0] = 1.0f;
        p[1] = p[2] = p[3] = 0.0f;
    }
    pre_pass();
    // Restored right after the pass so later tests see the planes they expect.
    std::memcpy(frustum_planes, saved, sizeof saved);
    // Tile radius 0.8 x 0.5 x sqrt(2) x 1000 = 565.7: the column at x = -500 still reaches in.
    int32_t visible = 0;
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t j = 0; j < 8; ++j) {
            // Columns 3 to 7 are visible, 5 × 8 = 40 tiles. Column 2 has its centre at -1500 and
            // does not reach x = 0 within its 565.7 radius.
            EXPECT_EQ(landscape->landscape_tile_visible[i * 8 + j], i >= 3 ? 1 : 0) << i << "," << j;
            visible += landscape->landscape_tile_visible[i * 8 + j];
        }
    EXPECT_EQ(visible, 40);
    // With the edge copies of the visible border tiles (4, 0) and (6, 0).
    EXPECT_EQ(called_lists(tile_base + 700, tile_base + 800).size(), 42u);
}

TEST_F(ZonePass, EvenLevelsMaskRedExceptAroundPatternTiles) {
    level = 2;
    pre_pass();
    std::vector<std::array<uint8_t, 4>> masks;
    for (const RenderOp& e : recorded_ops())
        if (e.op == color_mask) masks.push_back({e.extra[0], e.extra[1], e.extra[2], e.extra[3]});
    // One mask before the tiles, one after, and a pair for each of the 12 pattern tiles.
    ASSERT_EQ(masks.size(), 2u + 2u * 12u);
    EXPECT_EQ(masks.front(), (std::array<uint8_t, 4>{0, 1, 1, 1}));
    // The second mask is already all on, which shows the full mask is restored at the first
    // pattern tile.
    EXPECT_EQ(masks[1], (std::array<uint8_t, 4>{1, 1, 1, 1}));
    EXPECT_EQ(masks.back(), (std::array<uint8_t, 4>{1, 1, 1, 1}));
}

TEST_F(ZonePass, ZScaleOfTilesByReRollAndSeed) {
    struct Case {
        uint8_t rerolled;
        int32_t seed;
        float tile_z, pattern_z;
    };
    // matrix[10] is the z scale of a column-major matrix. The cases pin z scale 1 for plain tiles
    // and 2 for pattern tiles in a fresh zone, 2 for both once the zone is re-rolled, and a
    // further 1.666 for seed 10.
    for (const Case c : {Case{0, 3, 1.0f, 2.0f}, Case{1, 3, 2.0f, 2.0f}, Case{1, 10, 2.0f * 1.666f, 2.0f * 1.666f}}) {
        zone->rerolled = c.rerolled;
        zone->header.seed = c.seed;
        begin_recording();
        pre_pass();
        float tile_z = 0.0f, pattern_z = 0.0f;
        for (const RenderOp& e : recorded_ops()) {
            if (e.op != call_list) continue;
            // Tile 0 at level 7 is called twice, once as itself and once as an edge copy, so only
            // the first call's scale is kept.
            if (e.value == tile_base + 700) tile_z = tile_z == 0.0f ? e.matrix[10] : tile_z;
            if (e.value == pattern_base) pattern_z = e.matrix[10];
        }
        EXPECT_FLOAT_EQ(tile_z, c.tile_z) << int(c.rerolled) << " " << c.seed;
        EXPECT_FLOAT_EQ(pattern_z, c.pattern_z) << int(c.rerolled) << " " << c.seed;
    }
}

TEST_F(ZonePass, FrameTranslatesToTheOriginAndLeavesEverythingBalanced) {
    zone->header.origin[0] = 100.0f;
    zone->header.origin[1] = 200.0f;
    zone->header.origin[2] = 7.0f;
    zone->header.base_height = 30.0f;
    // The three cases are the pre-pass (1, 0, 1), the main pass (1, 0, 0) and (0, 0, 0). Each must
    // pop every matrix and shader it pushed and clear the draw origin.
    for (const uint8_t pass : {0, 1, 2}) {
        begin_recording();
        draw_zone_pass(zone.get(), pass != 2, 0, pass == 0);
        EXPECT_EQ(matrix_stack_depth, 0) << int(pass);
        EXPECT_EQ(shader_stack_depth, 0) << int(pass);
        EXPECT_EQ(world.draw_origin_set, 0);
        EXPECT_EQ(world.draw_origin[0] + world.draw_origin[1] + world.draw_origin[2], 0.0f);
        ASSERT_GT(queue_length.load(), 0u);
        EXPECT_EQ(render_queue[0].op, modelview_mode) << int(pass);
    }
    begin_recording();
    pre_pass();
    const RenderOp* tile = nullptr;
    for (uint32_t k = 0; k < queue_length.load() && !tile; ++k)
        if (render_queue[k].op == call_list) tile = &render_queue[k];
    ASSERT_NE(tile, nullptr);
    // The tile's translation takes x and y from the origin but z from base_height, 30 rather than
    // the origin's 7.
    EXPECT_FLOAT_EQ(tile->matrix[12], 100.0f);
    EXPECT_FLOAT_EQ(tile->matrix[13], 200.0f);
    EXPECT_FLOAT_EQ(tile->matrix[14], 30.0f);
}

TEST_F(ZonePass, OverlaysAreDrawnWithoutALandscapeToo) {
    zone->header.has_landscape = 0;
    pre_pass();
    // With has_landscape cleared, no list is called, yet the two overlay quads are still drawn.
    EXPECT_EQ(count_recorded_ops(call_list), 0);
    EXPECT_EQ(count_recorded_ops(draw_quad), 2);
    std::vector<int32_t> blends;
    for (const RenderOp& e : recorded_ops())
        if (e.op == blend_func) blends.push_back(e.param);
    // The blend modes in order of recording, ending with mode 0.
    EXPECT_EQ(blends, (std::vector<int32_t>{2, 3, 0}));
    std::vector<int32_t> programs;
    // Only pushes are counted; pops leave the list of programs alone.
    for (uint32_t k = 0; k < shader_record_index; ++k)
        if (shader_state_list[k].push_flag) programs.push_back(shader_state_list[k].prog_value);
    EXPECT_EQ(programs, (std::vector<int32_t>{600, 601}));
}

TEST_F(ZonePass, LandscapeZoneWithoutItsLandscapeEnds73461) {
    zone->landscape = nullptr;
    // EXPECT_FATAL_EXIT pins both the exit code and the text of the line written.
    EXPECT_FATAL_EXIT(pre_pass(), 73461, "landscape zone drawn without its landscape");
}

// ---- Main pass -------------------------------------------------------------------------------

TEST_F(ZonePass, MeshOpsOfTheLandscapeByLevel) {
    struct Case {
        uint8_t variant;
        int32_t level_number;
        int32_t lit, lines, indexed;
    };
    // With variant 1, levels 0 and 3 record 5 indexed mesh ops and levels 1 and 2 record 4; lit
    // and line counts stay at 2 and 1. Variant 0 records no mesh ops at all.
    for (const Case c : {Case{1, 0, 2, 1, 5}, Case{1, 1, 2, 1, 4}, Case{1, 2, 2, 1, 4}, Case{1, 3, 2, 1, 5},
                         Case{0, 0, 0, 0, 0}}) {
        zone->header.landscape_variant = c.variant;
        level = c.level_number;
        begin_recording();
        draw_zone_pass(zone.get(), 1, 0, 0);
        EXPECT_EQ(count_recorded_ops(draw_meshes_lit), c.lit) << c.level_number;
        EXPECT_EQ(count_recorded_ops(draw_meshes_lines), c.lines) << c.level_number;
        EXPECT_EQ(count_recorded_ops(draw_meshes_indexed), c.indexed) << c.level_number;
        for (const RenderOp& e : recorded_ops())
            if (e.op >= draw_meshes_lit && e.op <= draw_meshes_indexed) { EXPECT_EQ(e.param, 4); }
        EXPECT_EQ(shader_stack_depth, 0);
    }
}

TEST_F(ZonePass, ReRolledZoneDrawsItsVisibleSurfacesTwiceAndNoMeshes) {
    zone->rerolled = 1;
    zone->header.landscape_variant = 1;
    // The visible flags are set by hand here, and only tiles 3 and 10 come back in the calls
    // below.
    landscape->landscape_tile_visible[3] = landscape->landscape_tile_visible[10] = 1;
    draw_zone_pass(zone.get(), 1, 0, 0);
    EXPECT_EQ(called_lists(surface_base, surface_base + 64),
              (std::vector<int32_t>{surface_base + 3, surface_base + 10, surface_base + 3, surface_base + 10}));
    std::vector<float> depths;
    for (const RenderOp& e : recorded_ops())
        if (e.op == call_list && e.value >= surface_base) depths.push_back(e.matrix[14]);
    EXPECT_EQ(depths, (std::vector<float>{-50.0f, -50.0f, -130.0f, -130.0f}));
    EXPECT_EQ(count_recorded_ops(draw_meshes_lit) + count_recorded_ops(draw_meshes_indexed), 0);
}

TEST_F(ZonePass, SpawnerSparksOnEvenFramesInThePlayersZoneOnly) {
    zone->header.has_landscape = 0;
    zone->radial_spawner.active = 1;
    zone->radial_spawner.run_length = 100;
    struct Case {
        uint32_t frame;
        uint8_t player_zone;
        int32_t sparks;
    };
    // Only an even frame in the player's zone spawns sparks: 34 of them with a run length of 100.
    for (const Case c : {Case{2, 1, 34}, Case{3, 1, 0}, Case{2, 0, 0}}) {
        // Cleared for each case so the live count holds only the sparks of this one pass.
        reset_particle_pool(&effect_particles);
        frame_counter = c.frame;
        begin_recording();
        draw_zone_pass(zone.get(), 1, c.player_zone, 0);
        EXPECT_EQ(read_particle_live_count(effect_particles), c.sparks) << c.frame << " " << int(c.player_zone);
        EXPECT_EQ(count_recorded_ops(enable_cap) > 0, c.player_zone == 1) << "the band ring's stencil";
    }
    // Emptied again so the shared pool does not carry sparks into other tests.
    reset_particle_pool(&effect_particles);
}

// ---- Infection dressing ----------------------------------------------------------------------

class InfectionDressing : public ZonePass {
protected:
    // Only island 5 of 6 is filled in, with body lists at 40000 + level and crown lists at 41000 +
    // level, so a recorded name tells the island's level.
    void SetUp() override {
        ZonePass::SetUp();
        game_mode = GameMode::infection;
        landscape->island_count = 6;
        LandscapeIsland& is = landscape->islands[5];
        is.radius = 10.0f;
        is.seed = 77;
        for (int32_t l = 0; l < landscape_lod_count; ++l) {
            is.lists[l] = static_cast<uint32_t>(40000 + l);
            is.lists_b[l] = static_cast<uint32_t>(41000 + l);
        }
    }
    void TearDown() override {
        game_mode = GameMode::goal;
        ZonePass::TearDown();
    }
};

TEST_F(InfectionDressing, IslandsByCellCountClearedByteAndDistance) {
    struct Case {
        int32_t cells;
        uint8_t cleared;
        float eye_distance;
        int32_t body;  // -1: not drawn
    };
    // A cell count of 49152 is still drawn and 49153 is not, so the limit is inclusive. A cleared
    // island is never drawn. Distance picks the level: 100 gives level 1, 1000 gives level 4 and
    // 90000 gives level 7.
    for (const Case c : {Case{49152, 0, 100.0f, 40001}, Case{49153, 0, 100.0f, -1}, Case{100, 1, 100.0f, -1},
                         Case{100, 0, 1000.0f, 40004}, Case{100, 0, 90000.0f, 40007}}) {
        landscape->island_cell_counts[5] = c.cells;
        landscape->islands[5].cleared = c.cleared;
        eye_position = Vec3{0.0f, 0.0f, c.eye_distance};
        begin_recording();
        draw_zone_pass(zone.get(), 1, 0, 0);
        const std::vector<int32_t> bodies = called_lists(40000, 40008);
        const std::vector<int32_t> crowns = called_lists(41000, 41008);
        if (c.body < 0) {
            EXPECT_TRUE(bodies.empty()) << c.cells;
            EXPECT_TRUE(crowns.empty()) << c.cells;
        } else {
            EXPECT_EQ(bodies, std::vector<int32_t>{c.body}) << c.cells << " " << c.eye_distance;
            // Each body drawn comes with its crown list called twice.
            EXPECT_EQ(crowns, (std::vector<int32_t>{c.body + 1000, c.body + 1000})) << c.eye_distance;
        }
        EXPECT_EQ(shader_stack_depth, 0);
        EXPECT_EQ(matrix_stack_depth, 0);
    }
}

TEST_F(InfectionDressing, OverflowSparksOnlyOutsideAReRolledZone) {
    landscape->overflow_cell_count = 2;
    landscape->overflow_cells[0] = CellIndex{5, 5};
    // The second cell lies well outside the field.
    landscape->overflow_cells[1] = CellIndex{2000, -3};  // clamped into the field
    for (const uint8_t rerolled : {0, 1}) {
        reset_particle_pool(&effect_particles);
        zone->rerolled = rerolled;
        begin_recording();
        draw_zone_pass(zone.get(), 1, 0, 0);
        // The two overflow cells give 50 sparks together outside a re-rolled zone and none inside
        // one.
        EXPECT_EQ(read_particle_live_count(effect_particles), rerolled ? 0 : 50);
    }
    reset_particle_pool(&effect_particles);
}

TEST_F(InfectionDressing, EvenLevelsQueueThreeOverlaySlotsOddLevelsDrawFourQuads) {
    LevelTexture& lt = model_library.level_texture;
    for (const int32_t level_number : {2, 3}) {
        level = level_number;
        lt.effect_count = 0;
        begin_recording();
        draw_zone_pass(zone.get(), 1, 0, 0);
        // Level 2 queues three slots; level 3 queues none.
        EXPECT_EQ(lt.effect_count, level_number % 2 == 0 ? 3 : 0);
    }
    ASSERT_EQ(lt.effect_count, 0);
    level = 2;
    begin_recording();
    draw_zone_pass(zone.get(), 1, 0, 0);
    ASSERT_EQ(lt.effect_count, 3);
    // The three queued slots are kind 2, share level texture B and fade from alpha 0.5 to 0.2.
    const float alphas[3] = {0.5f, 0.3f, 0.2f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(lt.effect_slot_table[k].kind, 2);
        EXPECT_FLOAT_EQ(lt.effect_slot_table[k].alpha, alphas[k]);
        EXPECT_EQ(lt.effect_slot_table[k].gl_name, lt.texture_name_b);
    }
    // Emptied so the shared table does not reach later tests.
    lt.effect_count = 0;
}

// ---- Blended effects -------------------------------------------------------------------------

class BlendedEffects : public ZonePass {
protected:
    // A reference to the single level texture of model_library, shared by every test in the
    // process.
    LevelTexture& lt = model_library.level_texture;
    void SetUp() override {
        ZonePass::SetUp();
        lt.effect_count = 0;
        // These names come back as the begin_texgen parameter: 812 for kind 1 and 813 for kind 3.
        lt.texture_name_b = 812;
        model_library.detail_texture_4096 = 813;
    }
    void TearDown() override {
        lt.effect_count = 0;
        ZonePass::TearDown();
    }
    // Appends a live or dead slot at effect_count and advances it. Corners 1 to 12 make corner n's
    // x equal 3(n - 1) + 1, so each corner can be told from its x.
    EffectSlot& add(int32_t kind, uint8_t live, int32_t name) {
        EffectSlot& s = lt.effect_slot_table[lt.effect_count++];
        s = EffectSlot{};
        s.kind = kind;
        s.live = live;
        s.gl_name = name;
        s.alpha = 0.5f;
        for (int k = 0; k < 12; ++k) s.corners[k] = static_cast<float>(k + 1);
        return s;
    }
};

TEST_F(BlendedEffects, AnEmptyTableRecordsOnlyTheSixStateChanges) {
    draw_blended_effects(&lt);
    const std::vector<RenderOp> ops = recorded_ops();
    ASSERT_EQ(ops.size(), 6u);
    // Blend on and lighting off at the start, depth writes off and then on, and the same two
    // states undone in reverse at the end.
    const uint8_t codes[6] = {enable_cap, disable_cap, depth_write_off, depth_write_on, enable_cap, disable_cap};
    const int32_t caps[6] = {GL_BLEND, GL_LIGHTING, 0, 0, GL_LIGHTING, GL_BLEND};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(ops[k].op, codes[k]) << k;
        if (caps[k]) { EXPECT_EQ(ops[k].param, caps[k]) << k; }
    }
    // The guard returns to 0 once lighting is turned back on.
    EXPECT_EQ(lighting_off_guard, 0);
}

// Between the pass's three state changes at each end, each live slot records the ops of its
// kind: kinds 1 and 3 call the slot's list at its position and scale under texture generation
// with level texture B or the detail texture; kind 2 pushes the level's base program, not the
// worker's own that the scene worker pushes around the whole pass; kind 3 the grey program 1.
TEST_F(BlendedEffects, EachKindRecordsItsOwnOpsBetweenTheStateChanges) {
    const CurrentShaderState kept_state = current_shader_state;
    // Distinct program values, so the check below can tell the base program 5 from the effects
    // program 7.
    current_shader_state.base_prog_value = 5;
    current_shader_state.effects_prog_value = 7;
    struct Case {
        int32_t kind;
        uint8_t live;
        std::vector<uint8_t> ops;
        int32_t texgen_texture, prog;
    };
    // Kinds 4 and -1 and every dead slot add nothing between the six state changes.
    const Case cases[] = {
        {0, 1, {draw_quad}, 0, 0},
        {1, 1, {begin_texgen, call_list, end_texgen}, 812, 0},
        {2, 1, {apply_shader, draw_quad, pop_to_base_shader}, 0, 5},
        {3, 1, {apply_shader, begin_texgen, call_list, end_texgen, pop_to_base_shader}, 813, 1},
        {4, 1, {}, 0, 0},
        {-1, 1, {}, 0, 0},
        {1, 0, {}, 0, 0},
        {2, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " live " << int(c.live));
        lt.effect_count = 0;
        EffectSlot& s = add(c.kind, c.live, 4242);  // kinds 1 and 3: at (1, 2, 3), scaled (4, 5, 6)
        s.colour[0] = 0.2f, s.colour[1] = 0.4f, s.colour[2] = 0.6f;
        s.alpha = 0.4f;
        begin_recording();
        draw_blended_effects(&lt);
        const std::vector<RenderOp> ops = recorded_ops();
        ASSERT_EQ(ops.size(), c.ops.size() + 6);
        std::vector<uint8_t> middle;
        // Skips the three state changes at each end to keep only the slot's own ops.
        for (size_t k = 3; k + 3 < ops.size(); ++k) middle.push_back(ops[k].op);
        EXPECT_EQ(middle, c.ops);
        for (const RenderOp& e : ops) {
            if (e.op == begin_texgen) { EXPECT_EQ(e.param, c.texgen_texture); }
            if (e.op == call_list) {
                EXPECT_EQ(e.value, 4242);
                // Translation x 1 and z 3 come from corner 1; scale x 4 and z 6 come from corner
                // 2.
                EXPECT_EQ(e.matrix[12], 1.0f);
                EXPECT_EQ(e.matrix[14], 3.0f);
                EXPECT_EQ(e.matrix[0], 4.0f);
                EXPECT_EQ(e.matrix[10], 6.0f);
                EXPECT_EQ(e.color[1], 0.4f);
                EXPECT_EQ(e.color[3], 0.4f);
            }
            if (e.op == draw_quad) {
                EXPECT_EQ(quad_list[0].texture, 4242u);
                EXPECT_EQ(quad_list[0].alpha, 0.4f);
                EXPECT_EQ(quad_list[0].color[2], 0.6f);
            }
        }
        // A pushed program records mode 1; the fixed-function case below records mode 0.
        if (c.prog != 0) {
            EXPECT_EQ(shader_state_list[0].prog_value, c.prog);
            EXPECT_EQ(shader_state_list[0].mode, 1);
        }
        EXPECT_EQ(shader_stack_depth, 0);
        EXPECT_EQ(matrix_stack_depth, 0);
    }
    // A level whose base program is 0 draws kind 2 in fixed function.
    current_shader_state.base_prog_value = 0;
    lt.effect_count = 0;
    add(2, 1, 99);
    begin_recording();
    draw_blended_effects(&lt);
    EXPECT_EQ(shader_state_list[0].prog_value, 0);
    EXPECT_EQ(shader_state_list[0].mode, 0);
    // The saved state is restored so the shader values set here reach no other test.
    current_shader_state = kept_state;
}

TEST_F(BlendedEffects, KindTwoQuadTakesItsCornersInTheOrderOneThreeFourTwo) {
    add(2, 1, 99);
    draw_blended_effects(&lt);
    const QuadCommand& q = quad_list[0];
    // Corners 1, 3, 4, 2 have x values 1, 7, 10, 4, and each takes the texture coordinates listed
    // beside it.
    const float expected_x[4] = {1.0f, 7.0f, 10.0f, 4.0f};
    const float expected_uv[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(q.corners[k][0], expected_x[k]) << k;
        EXPECT_FLOAT_EQ(q.texcoords[k][0], expected_uv[k][0]) << k;
        EXPECT_FLOAT_EQ(q.texcoords[k][1], expected_uv[k][1]) << k;
    }
    EXPECT_EQ(q.texture, 99u);
    EXPECT_EQ(q.alpha_test, 0);
    // The alpha comes from add's 0.5.
    EXPECT_FLOAT_EQ(q.alpha, 0.5f);
}

TEST_F(BlendedEffects, LightingAlreadyOffEnds3412) {
    // Lighting already marked off turns the pass's own lighting switch into a fatal exit.
    lighting_off_guard = 1;
    EXPECT_FATAL_EXIT(draw_blended_effects(&lt), 3412, "lighting turned off twice");
}

// Two seeded-window quads queued and drawn by the pass: the same pixels drawn at once and
// recorded on a second thread while this one replays.
class BlendedEffectPixels : public gltest::GlProgramTest {};

TEST_F(BlendedEffectPixels, SeededQuadsAtOnceAndReplayed) {
    LevelTexture& lt = model_library.level_texture;
    // Both level texture names are saved and restored at the end, since the test points B at its
    // own texture.
    const int32_t kept_a = lt.texture_name_a, kept_b = lt.texture_name_b;
    std::vector<uint8_t> texels(16 * 16 * 4);
    // Texel (column c, row r) has red 16c, green 16r, blue 200 and is opaque, so every texel
    // differs and a wrong texture coordinate shows up in the picture.
    for (int i = 0; i < 16 * 16; ++i) {
        texels[size_t(4 * i)] = uint8_t(16 * (i % 16));
        texels[size_t(4 * i + 1)] = uint8_t(16 * (i / 16));
        texels[size_t(4 * i + 2)] = 200;
        texels[size_t(4 * i + 3)] = 255;
    }
    // Nearest sampling keeps each pixel equal to one texel, so both ways of drawing can match
    // exactly.
    const GLuint texture = gltest::make_nearest_texture(16, 16, texels.data());
    lt.texture_name_b = int32_t(texture);
    lt.effect_count = 0;
    // Quad a spans -0.9 to 0 and quad b spans 0.1 to 0.9 on both axes, so the two do not overlap.
    const float a[12] = {-0.9f, -0.9f, 0, -0.9f, 0.0f, 0, 0.0f, 0.0f, 0, 0.0f, -0.9f, 0};
    const float b[12] = {0.1f, 0.1f, 0, 0.1f, 0.9f, 0, 0.9f, 0.9f, 0, 0.9f, 0.1f, 0};
    const float white[3] = {1, 1, 1}, yellow[3] = {1, 1, 0};
    queue_effect_entry(&lt, 0, a, white, 1.0f, false, 1, 0, 5);
    queue_effect_entry(&lt, 0, b, yellow, 1.0f, false, 1, 0, 123);
    constexpr int size = 64;
    auto view = [] { gltest::load_ortho_view(1.0, 1.0); };
    const rdtest::TwoPictures p = rdtest::draw_both_ways(size, size, view, [&] { draw_blended_effects(&lt); });
    // In a 64-pixel view 2 units wide, each quad is 0.9 × 32 = 28.8 pixels on a side. Together
    // they cover about 2 × 829 = 1659 pixels, more than the 1024 of a quarter.
    EXPECT_GT(rdtest::drawn_pixels(p.at_once), size * size / 4);
    // The picture replayed from the queue must match the immediate one pixel for pixel.
    EXPECT_EQ(rdtest::differing_pixels(p.at_once, p.replayed), 0);
    glDeleteTextures(1, &texture);
    lt.effect_count = 0;
    lt.texture_name_a = kept_a;
    lt.texture_name_b = kept_b;
}

}  // namespace
