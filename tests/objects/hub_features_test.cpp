// Hub features: the rim models by game mode and seed, the columns' lists by level of detail
// and mode, a bent hub's bursts and their draws, the code panel, fan marker and point ring of
// the marker pass with its draw counter, and the same pixels at once and replayed.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "object_draw_support.h"
#include "recorded_draw_support.h"
#include "objects/hub_features.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"
#include "world/outline.h"
#include "world/world.h"

namespace {

// Checks draw_hub_feature's recorded ops, draws and particles against an Outline fixed in SetUp.
// SetUp swaps the global list tables for ids built from the bases here, so each call_list value
// shows which table and index it came from. For example, wedge LOD 3 is 803 and cluster row 3 is
// 864. TearDown copies the saved tables back. The feature and marker helpers record one pass each,
// and counts and matrices are read from the recording. The last test draws both passes at once and
// replayed, and compares the pixels.
constexpr int32_t wedge_base = 800, band_base = 810, point_ring_base = 820, cluster_base = 840, ring_base = 900,
                  branch_base = 1100, trail_base = 1200, grid_ids = 1300, fan_id = 1400;

// The turn of a recorded op's matrix about z (degrees as the recording forms them) minus
// `degrees`, brought into -180..180.
float turn_difference(const RenderOp& e, float degrees) {
    // The turn is atan2 of the matrix's first column. It is turned into degrees with 3.1415, as a
    // recording does, so an op turned by exactly `degrees` gives about 0. For example, a first
    // column of (0.866, 0.5) against 30 gives about 0.
    float d = std::atan2(e.matrix[1], e.matrix[0]) * 180.0f / 3.1415f - degrees;
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    return d;
}

class HubFeatures : public gltest::GlTest {
protected:
    // Copies of the globals that SetUp overwrites; the sizes match what memcpy moves each way.
    int32_t saved_wedge[8], saved_band[8], saved_points[10], saved_grid[3];
    int32_t saved_clusters[8][8], saved_rings[20][8], saved_branches[2][5][30], saved_trails[5][40];
    GameMode saved_mode = GameMode::goal;
    Outline o{};

    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        std::memcpy(saved_wedge, wedge_shell_lods, sizeof saved_wedge);
        std::memcpy(saved_band, band_cylinder_lods_a, sizeof saved_band);
        std::memcpy(saved_points, point_ring_lists, sizeof saved_points);
        saved_grid[0] = grid_list_tiny[0], saved_grid[1] = small_square_list[0], saved_grid[2] = nested_squares_list[0];
        std::memcpy(saved_clusters, model_library.spiral_cluster_list_ids, sizeof saved_clusters);
        std::memcpy(saved_rings, model_library.ring_list_ids, sizeof saved_rings);
        std::memcpy(saved_branches, model_library.branching_list_ids, sizeof saved_branches);
        std::memcpy(saved_trails, model_library.object_trail_lists, sizeof saved_trails);
        // Each LOD slot gets its own id, so wedge LOD k is 800 + k and band LOD k is 810 + k.
        for (int32_t i = 0; i < 8; ++i) wedge_shell_lods[i] = wedge_base + i, band_cylinder_lods_a[i] = band_base + i;
        for (int32_t i = 0; i < 10; ++i) point_ring_lists[i] = point_ring_base + i;
        // All three grid lists share 1300, so panel cells count under one id whichever list the
        // panel picks.
        grid_list_tiny[0] = small_square_list[0] = nested_squares_list[0] = grid_ids;
        for (int32_t u = 0; u < 8; ++u)
            for (int32_t g = 0; g < 8; ++g) model_library.spiral_cluster_list_ids[u][g] = cluster_base + 8 * u + g;
        for (int32_t r = 0; r < 20; ++r)
            for (int32_t v = 0; v < 8; ++v) model_library.ring_list_ids[r][v] = ring_base + 8 * r + v;
        for (int32_t e = 0; e < 30; ++e) model_library.branching_list_ids[0][0][e] = branch_base + e;
        for (int32_t s = 0; s < 5; ++s)
            for (int32_t i = 0; i < 40; ++i) model_library.object_trail_lists[s][i] = trail_base;
        saved_mode = game_mode;
        game_mode = GameMode::infection;
        o = Outline{};
        o.radius = 80.0f;
        o.centre = Vec2{100.0f, 200.0f};
        o.seed = 1000;
        o.owner_zone = 3;
        o.helix_top = 300.0f;  // column top
        o.top_height = 50.0f;  // column base
        o.feature_colour[0] = 0.2f, o.feature_colour[1] = 0.6f, o.feature_colour[2] = 0.9f;
        o.list_ids[outline_fan_list] = fan_id;
        // Fixed phases keep the column matrices repeatable across tests.
        animation_phase[1] = 0.25f, animation_phase[2] = 0.5f;
        // An empty pool lets burst counts start from zero.
        reset_particle_pool(&ambient_particles);
    }
    void TearDown() override {
        std::memcpy(wedge_shell_lods, saved_wedge, sizeof saved_wedge);
        std::memcpy(band_cylinder_lods_a, saved_band, sizeof saved_band);
        std::memcpy(point_ring_lists, saved_points, sizeof saved_points);
        grid_list_tiny[0] = saved_grid[0], small_square_list[0] = saved_grid[1], nested_squares_list[0] = saved_grid[2];
        std::memcpy(model_library.spiral_cluster_list_ids, saved_clusters, sizeof saved_clusters);
        std::memcpy(model_library.ring_list_ids, saved_rings, sizeof saved_rings);
        std::memcpy(model_library.branching_list_ids, saved_branches, sizeof saved_branches);
        std::memcpy(model_library.object_trail_lists, saved_trails, sizeof saved_trails);
        game_mode = saved_mode;
        animation_phase[1] = animation_phase[2] = 0.0f;
        rdtest::reset_layer();
        GlTest::TearDown();
    }
    // feature() records the feature pass (the eighth argument 1), with panel and ring off.
    // marker() records the marker pass (eighth argument 0). Only the marker pass advances
    // draw_counter, as tested below.
    std::vector<RenderOp> feature(int32_t lod, uint8_t built = 1, uint8_t rim = 0) {
        return rdtest::record_ops([&] { draw_hub_feature(&o, 0, 0, 0, 0, lod, 0, 1, built, rim); });
    }
    std::vector<RenderOp> marker(int32_t lod, uint8_t panel, uint8_t ring, uint8_t rim = 0) {
        return rdtest::record_ops([&] { draw_hub_feature(&o, panel, 1, 2, 3, lod, ring, 0, 1, rim); });
    }
    // Counts call_list ops with ids in [first, first + count). For example, count_range(ops, 800,
    // 8) counts wedge calls at any LOD.
    static int32_t count_range(const std::vector<RenderOp>& ops, int32_t first, int32_t count) {
        int32_t n = 0;
        for (const RenderOp& e : ops) n += e.op == call_list && e.value >= first && e.value < first + count;
        return n;
    }
};

TEST_F(HubFeatures, RimModelsByModeFlagAndSeed) {
    struct Case {
        int16_t mode;
        uint8_t rim;
        int32_t seed;
        int32_t models;
    };
    // Seed 16383 still draws the 24 rim models and 16384 draws none. A zero mode or a zero rim
    // flag also draws none. Both passes are checked, and each model is bracketed by one
    // begin_texgen and one end_texgen.
    const Case cases[] = {{1, 1, 1000, 24}, {1, 1, 16383, 24}, {1, 1, 16384, 0}, {0, 1, 1000, 0}, {1, 0, 1000, 0}};
    for (const Case& c : cases) {
        game_mode = static_cast<GameMode>(c.mode);
        o.seed = c.seed;
        for (uint8_t pass : {0, 1}) {
            const std::vector<RenderOp> ops =
                rdtest::record_ops([&] { draw_hub_feature(&o, 0, 0, 0, 0, 2, 0, pass, 1, c.rim); });
            EXPECT_EQ(rdtest::count_ops(ops, begin_texgen), c.models) << "seed " << c.seed << " pass " << int(pass);
            EXPECT_EQ(rdtest::count_ops(ops, end_texgen), c.models);
            EXPECT_EQ(count_range(ops, wedge_base, 8), c.models);
        }
    }
}

TEST_F(HubFeatures, RimModelsStandInTwelvePairsRoundTheRimAtCoarserDetail) {
    o.seed = 1001;
    for (int32_t lod = 0; lod < 8; ++lod) {
        const std::vector<RenderOp> ops = feature(lod, 1, 1);
        int32_t i = 0;
        for (size_t k = 0; k < ops.size(); ++k) {
            if (ops[k].op != begin_texgen) continue;
            EXPECT_EQ(ops[k].param, 0) << "texture name 0";
            const RenderOp& call = ops[k + 1];
            ASSERT_EQ(call.op, call_list);
            // The wedge LOD is lod + 3, held at 7: lod 0 calls 803, and lod 5 (8) calls 807.
            EXPECT_EQ(call.value, wedge_base + std::min(lod + 3, 7));
            // Translation of model i: the rim point at floor(i / 2) x 0.3926875, z -25.
            const float a = float(i / 2) * 0.3926875f;
            EXPECT_NEAR(call.matrix[12], 100.0f + 80.0f * std::cos(a), 1e-3f);
            EXPECT_NEAR(call.matrix[13], 200.0f + 80.0f * std::sin(a), 1e-3f);
            EXPECT_EQ(call.matrix[14], -25.0f);
            // Greys 0.3 (even i) and 0.7 (odd i); a quarter turn about z on every fourth.
            EXPECT_FLOAT_EQ(call.color[0], i % 2 == 0 ? 0.3f : 0.7f);
            EXPECT_EQ(call.matrix[15], 1.0f);
            ++i;
        }
        // Twenty-four models at every LOD from 0 to 7.
        EXPECT_EQ(i, 24);
    }
}

TEST_F(HubFeatures, FeaturePassBandListFollowsTheLevelOfDetail) {
    o.hub_rim_decor = 1;  // banded column
    // Pairs of {lod, band index}: the index is the LOD held within 1..7, so lods 0 and 1 both give
    // 1 and lod 9 gives 7.
    const int32_t lods[][2] = {{0, 1}, {1, 1}, {2, 2}, {6, 6}, {7, 7}, {9, 7}};
    for (const auto& l : lods) {
        const std::vector<RenderOp> ops = feature(l[0]);
        const std::vector<int32_t> lists = rdtest::called_lists(ops);
        ASSERT_EQ(lists.size(), 3u);
        EXPECT_EQ(lists[0], band_base + l[1]) << "lod " << l[0];
        EXPECT_EQ(lists[1], cluster_base + 8 * l[1]);
        // The ring row is seed mod 20; 1000 % 20 is 0, so row 0 at the column's LOD.
        EXPECT_EQ(lists[2], ring_base + 8 * (1000 % 20) + l[1]);
        // The column stands from the base up to f = 1 + u(seed) times its height.
        const float f = 1.0f + 1000.0f / 32767.0f;
        EXPECT_NEAR(ops[0].matrix[10], (300.0f - 50.0f) * f, 1e-3f);
        EXPECT_NEAR(ops[0].matrix[14], 0.5f * 300.0f * f + 25.0f, 1e-3f);
        EXPECT_FLOAT_EQ(ops[0].color[0], 0.2f);
        EXPECT_FLOAT_EQ(ops[1].color[1], 0.6f);
    }
}

TEST_F(HubFeatures, GoalModeBandsAndRingsFollowTheSeed) {
    game_mode = GameMode::goal;
    o.hub_rim_decor = 1;
    struct Case {
        int32_t seed;
        uint8_t built;
        int32_t band;   // band_cylinder_lods_a entry
        int32_t rings;  // ring lists called
        float ring_xy;  // scale of the ring
    };
    // W = u(seed): 30000 >= 0.75 uses band 0; 20000 (0.61) band U + seed mod 6; a built zone
    // below 0.8 adds the full ring, an unbuilt one only below 0.25 (the wide ring).
    const Case cases[] = {
        {30000, 1, 0, 0, 0.0f},
        {20000, 1, std::min(3 + 20000 % 6, 7), 1, 64.0f},
        {20000, 0, std::min(3 + 20000 % 6, 7), 0, 0.0f},
        {5000, 0, std::min(3 + 5000 % 6, 7), 1, 96.0f},
    };
    for (const Case& c : cases) {
        o.seed = c.seed;
        const std::vector<RenderOp> ops = feature(3, c.built);
        const std::vector<int32_t> lists = rdtest::called_lists(ops);
        ASSERT_GE(lists.size(), 2u);
        EXPECT_EQ(lists[0], band_base + c.band) << c.seed;
        // Cluster row 3 at LOD column 0 gives 840 + 24 = 864.
        EXPECT_EQ(lists[1], cluster_base + 8 * 3);
        EXPECT_EQ(count_range(ops, ring_base, 160), c.rings) << c.seed;
        for (const RenderOp& e : ops)
            if (e.op == call_list && e.value >= ring_base && e.value < ring_base + 160) {
                // The length of the first matrix column is the ring's xy scale whatever its turn.
                EXPECT_NEAR(std::hypot(e.matrix[0], e.matrix[1]), c.ring_xy, 1e-3f);
            }
    }
}

TEST_F(HubFeatures, ANegativeColumnTopDrawsTheSameColumns) {
    o.hub_rim_decor = 1;
    o.hub_decor = 1;
    o.helix_top = 300.0f;
    game_mode = GameMode::goal;
    const std::vector<RenderOp> up = feature(2);
    o.helix_top = -300.0f;
    const std::vector<RenderOp> down = feature(2);
    // A sign flip of the top must not add or drop any op.
    ASSERT_EQ(up.size(), down.size());
    // The banded column reads |column_top|; the branching column reads it as it is.
    for (size_t k = 0; k + 1 < up.size(); ++k) {
        EXPECT_EQ(up[k].value, down[k].value);
        EXPECT_EQ(std::memcmp(up[k].matrix, down[k].matrix, sizeof up[k].matrix), 0) << k;
    }
}

TEST_F(HubFeatures, BranchingColumnStandsOnTheBase) {
    o.hub_decor = 1;
    struct Case {
        float top, base;
        uint8_t built;
        float height;  // V
    };
    // u is seed / 32767, about 0.0305 for seed 1000. An unbuilt zone stands top minus base high,
    // and a built one u times that plus 0.2. When the top is only 0.5 above the base, or below it,
    // 50 is used in its place.
    const float u = 1000.0f / 32767.0f;
    const Case cases[] = {{300, 50, 0, 250}, {300, 50, 1, u * 250 + 0.2f}, {50.5f, 50, 0, 50}, {10, 50, 1, u * 50 + 0.2f}};
    for (const Case& c : cases) {
        o.helix_top = c.top, o.top_height = c.base;
        const std::vector<RenderOp> ops = feature(2, c.built);
        ASSERT_EQ(ops.size(), 1u);
        // The branching list is seed mod 30: 1000 % 30 = 10, so 1110.
        EXPECT_EQ(ops[0].value, branch_base + 1000 % 30);
        // The z scale is half the height and the centre sits half the height plus 5 above the
        // base. For example, the unbuilt 250-unit column scales by 125 and centres at 180.
        EXPECT_NEAR(ops[0].matrix[14], 0.5f * c.height + c.base + 5.0f, 1e-3f);
        EXPECT_NEAR(ops[0].matrix[10], 0.5f * c.height, 1e-3f);
    }
}

TEST_F(HubFeatures, ABentHubBurstsNearAndOnlyFallsFar) {
    o.blocked = 1;
    o.block_kind = 2;
    struct Case {
        int32_t lod;
        int32_t particles, trails;
        int64_t draws;
    };
    // Rising particle 13 draws, falling 12; trails: grey 1, axis 6, then 4 per trail.
    const Case cases[] = {{0, 20, 8, 10 * 13 + 10 * 12 + 1 + 6 + 8 * 4}, {3, 20, 8, 289}, {4, 10, 0, 120}, {7, 10, 0, 120}};
    for (const Case& c : cases) {
        reset_particle_pool(&ambient_particles);
        std::vector<RenderOp> ops;
        // The draws are counted while the feature pass is recorded.
        EXPECT_EQ(rdtest::count_draws([&] { ops = feature(c.lod); }), c.draws) << "lod " << c.lod;
        EXPECT_EQ(ambient_particles.live_count, c.particles);
        EXPECT_EQ(rdtest::count_ops(ops, call_list, trail_base), c.trails);
    }
    // The particles' records.
    reset_particle_pool(&ambient_particles);
    feature(0);
    int32_t rising = 0, falling = 0;
    // Every live particle in the pool must come from the burst and carry its fixed fields, near
    // the hub centre at (100, 200).
    for (int32_t k = 0; k < particle_pool_capacity; ++k) {
        const Particle& p = ambient_particles.particles[k];
        if (!p.alive) continue;
        EXPECT_EQ(p.kind, ParticleKind::sprite);
        EXPECT_EQ(p.zone, 3);
        EXPECT_EQ(p.life, 1.0f);
        EXPECT_EQ(p.decay, 0.02f);
        EXPECT_EQ(p.child_threshold, 0.5f);
        EXPECT_EQ(p.random_turn, 1);
        EXPECT_EQ(p.group, -1);
        EXPECT_GE(p.seed, 1);
        EXPECT_NEAR(p.position[0], 100.0f, 10.0f);
        EXPECT_NEAR(p.position[1], 200.0f, 10.0f);
        EXPECT_LE(std::fabs(p.velocity[0]), 2.0f);
        (p.velocity[2] >= 0.0f ? rising : falling) += 1;
    }
    EXPECT_EQ(rising + falling, 20);
    EXPECT_GE(rising, 10);
}

TEST_F(HubFeatures, AFullAmbientPoolTakesNoBurstButTheHubIsDrawn) {
    o.blocked = 1;
    o.block_kind = 2;
    o.hub_decor = 1;
    reset_particle_pool(&ambient_particles);
    Particle p{};
    p.kind = ParticleKind::point;
    p.life = 1.0f;
    // Filling the pool to capacity with point particles leaves no room for the burst.
    for (int32_t k = 0; k < particle_pool_capacity; ++k) {
        Particle q = p;
        spawn_particle(&ambient_particles, &q, -1);
    }
    ASSERT_EQ(ambient_particles.live_count, particle_pool_capacity);
    std::vector<RenderOp> ops;
    // The draws (289) and the 8 trails are those of a near burst with room, so the hub's drawing
    // does not depend on the spawn succeeding.
    EXPECT_EQ(rdtest::count_draws([&] { ops = feature(2); }), 289);
    EXPECT_EQ(ambient_particles.live_count, particle_pool_capacity);
    EXPECT_EQ(rdtest::count_ops(ops, call_list, trail_base), 8);
    // The branching column is still drawn beside the burst.
    EXPECT_EQ(rdtest::count_ops(ops, call_list, branch_base + 1000 % 30), 1);
    reset_particle_pool(&ambient_particles);
}

TEST_F(HubFeatures, MarkerPassPanelFanAndPointRing) {
    struct Case {
        int32_t seed;
        uint8_t round, helix_band, spoke_fan, blocked;
        int32_t block_kind;
        uint8_t panel, ring;
        int32_t lod;
        bool fan, point_ring;
    };
    // Seed 20000 gives u(seed) about 0.61, which drops the fan that seed 1000 draws. Lod 9 drops
    // the point ring that lod 8 draws.
    const Case cases[] = {
        {1000, 1, 1, 1, 0, 0, 1, 1, 8, true, true},
        {1000, 1, 1, 1, 1, 2, 0, 1, 9, false, false},   // bent hub: no fan; lod 9: no ring
        {1000, 1, 1, 1, 1, 1, 0, 0, 0, true, false},   // blocked but not bent
        {20000, 1, 1, 1, 0, 0, 0, 1, 0, false, true},  // u(seed) >= 0.33
        {1000, 0, 1, 1, 0, 0, 1, 0, 0, false, false},  // not circular
        {1000, 1, 0, 1, 0, 0, 0, 0, 0, false, false},
        {1000, 1, 1, 0, 0, 0, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        o.seed = c.seed;
        o.round = c.round, o.helix_band = c.helix_band, o.spoke_fan = c.spoke_fan;
        o.blocked = c.blocked, o.block_kind = c.block_kind;
        // The counter starts at 365, so each marker pass must leave 366, whatever it draws.
        o.draw_counter = 365;
        std::vector<RenderOp> ops;
        EXPECT_EQ(rdtest::count_draws([&] { ops = marker(c.lod, c.panel, c.ring); }), 0);
        EXPECT_EQ(o.draw_counter, 366);
        // The panel calls its grid list 100 times.
        EXPECT_EQ(rdtest::count_ops(ops, call_list, grid_ids), c.panel ? 100 : 0);
        EXPECT_EQ(rdtest::count_ops(ops, call_list, fan_id), c.fan ? 1 : 0) << c.seed;
        EXPECT_EQ(count_range(ops, point_ring_base, 10), c.point_ring ? 1 : 0);
        // The point ring picks its list by LOD: lod 8 calls 828.
        if (c.point_ring) { EXPECT_EQ(rdtest::count_ops(ops, call_list, point_ring_base + c.lod), 1); }
        for (const RenderOp& e : ops) {
            if (e.op == call_list && e.value == fan_id) {
                // Turned by (counter + seed) mod 360 = 5 degrees, at the column base.
                EXPECT_NEAR(turn_difference(e, float((365 + c.seed) % 360)), 0.0f, 0.05f);
                EXPECT_EQ(e.matrix[14], 50.0f);
            }
        }
    }
    // The feature pass leaves the counter alone.
    o.draw_counter = 7;
    // Only the marker pass counts; a feature pass must leave 7.
    feature(0);
    EXPECT_EQ(o.draw_counter, 7);
}

TEST_F(HubFeatures, PanelTurnsOneDegreePerMarkerPass) {
    o.seed = 30;
    float previous = 0.0f;
    for (int32_t frame = 0; frame < 3; ++frame) {
        // Each marker call advances the counter, so the panel's turn is frame + seed: 30°, 31°,
        // 32°.
        const std::vector<RenderOp> ops = marker(0, 1, 0);
        ASSERT_EQ(ops.size(), 102u);
        // The first cell of row 0 sits at (-0.5, -0.5) in the panel, scaled by 0.5 r.
        EXPECT_NEAR(turn_difference(ops[1], float(frame + 30)), 0.0f, 1e-2f);
        const float angle = float(frame + 30) + turn_difference(ops[1], float(frame + 30));
        if (frame > 0) { EXPECT_NEAR(angle - previous, 1.0f, 1e-2f); }
        previous = angle;
        EXPECT_EQ(ops[1].matrix[14], 10.0f);
    }
}

// Draws with a GL program for pixel comparison rather than op recording.
class HubFeaturePixels : public gltest::GlProgramTest {};

TEST_F(HubFeaturePixels, ColumnsPanelAndRingAtOnceAndReplayed) {
    rdtest::ensure_stand_in_composites();
    // The columns turn and shade with the animation phases: the picture's are 0.
    objtest::KeptTables kept;
    for (float& a : kept.keep(animation_phase)) a = 0.0f;
    Outline o{};
    o.radius = 60.0f;
    o.centre = Vec2{0.0f, 0.0f};
    o.seed = 1000;
    o.helix_top = 120.0f;
    o.top_height = 10.0f;
    o.hub_rim_decor = 1;  // the banded column
    o.hub_decor = 1;      // the branching column
    o.feature_colour[0] = 0.9f, o.feature_colour[1] = 0.5f, o.feature_colour[2] = 0.1f;
    constexpr int size = 128;
    auto view = [] {
        rdtest::look_at(size, size, 0.0f, -260.0f, 200.0f, 0.0f, 0.0f, 40.0f);
        glEnable(GL_DEPTH_TEST);
    };
    // The mode is global, so it is set for the drawing and put back before any check can stop the
    // test.
    const GameMode saved_mode = game_mode;
    game_mode = GameMode::infection;
    const rdtest::TwoPictures p = rdtest::draw_both_ways(size, size, view, [&] {
        // The counter is reset inside the drawing. The marker pass advances it, so both the
        // at-once and the replayed picture turn the panel by the same angle.
        o.draw_counter = 20;
        // A feature pass at LOD 1, then a marker pass with panel and ring at LOD 0.
        draw_hub_feature(&o, 0, 0, 0, 0, 1, 0, 1, 1, 0);
        draw_hub_feature(&o, 1, 3, 1, 2, 0, 1, 0, 1, 0);
    });
    game_mode = saved_mode;
    // More than 1 pixel in 20, that is over 819 of 16384, must be drawn.
    EXPECT_GT(rdtest::drawn_pixels(p.at_once), size * size / 20);
    // Recorded matrices are formed in software (rotations with 3.1415): lines may move by a pixel.
    EXPECT_EQ(rdtest::differing_beyond_a_pixel(p.at_once, p.replayed, size, size), 0);
    EXPECT_TRUE(rdtest::write_picture("hub_features.png", size, size, p.at_once));
}

}  // namespace
