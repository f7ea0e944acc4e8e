// The zone dressings' own output, recorded on a hand-made zone with stand-in lists and textures:
// the goal-mode ground's rings, trail outlines and point rings, the layered ground's layer count
// and which kind draws what; the infection dressing's black ground, stencil layers and their
// jitter, phantom surface, fading stack, backdrop and red layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "drawing_support.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "hud/particle_pools.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/object_draw_support.h"
#include "scene/zone_pass_parts.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Stand-in GL names: the header's four textures, texture_ids[slot] = 5000 + slot, and the rest.
constexpr uint32_t pattern_texture = 501, cover_texture = 502, kept_shore_texture = 503, shore_texture = 504;
constexpr int32_t texture_base = 5000;
constexpr int32_t detail_texture = 6001, field_texture = 6002, level_a = 6101, level_b = 6102, unit_quad = 6200;
int32_t ring_id(int32_t row) { return 7000 + 8 * row; }  // column 0
int32_t trail_id(int32_t set, int32_t item) { return 8000 + 40 * set + item; }
constexpr float half_side = 1000.0f;  // the arena: (-1000, -1000)..(1000, 1000)
// The seeded table's value where a test sets none: u about 0.5.
constexpr int32_t background_entry = 16383;

float unit(int32_t v) { return static_cast<float>(v) / 32767.0f; }

// A quad of the pass, with the shader program pushed around it (-1: none).
struct DrawnQuad {
    QuadCommand quad;
    int32_t prog;
    float l_f0, l_f1;
    float lowest_z() const { return std::fmin(std::fmin(quad.corners[0][2], quad.corners[1][2]), std::fmin(quad.corners[2][2], quad.corners[3][2])); }
    float min_x() const { return std::fmin(std::fmin(quad.corners[0][0], quad.corners[1][0]), std::fmin(quad.corners[2][0], quad.corners[3][0])); }
    float min_y() const { return std::fmin(std::fmin(quad.corners[0][1], quad.corners[1][1]), std::fmin(quad.corners[2][1], quad.corners[3][1])); }
};

// Walks the pass's ops with the shader states pushed at each: visit(op, top state or null).
template <class Visit>
void walk_with_shader(Visit visit) {
    std::vector<ShaderState> pushed;
    uint32_t shader = 0;
    for (const RenderOp& e : drawtest::ops()) {
        if (e.op == apply_shader) {
            const ShaderState& s = shader_state_list[shader++];
            if (s.push_flag) pushed.push_back(s);
            else if (!pushed.empty()) pushed.pop_back();
        } else if (e.op == pop_to_base_shader) {
            pushed.clear();
        }
        visit(e, pushed.empty() ? nullptr : &pushed.back());
    }
}

std::vector<DrawnQuad> drawn_quads() {
    std::vector<DrawnQuad> out;
    uint32_t quad = 0;
    walk_with_shader([&](const RenderOp& e, const ShaderState* top) {
        if (e.op != draw_quad && e.op != draw_textured_list) return;
        out.push_back(DrawnQuad{quad_list[quad++], top ? top->prog_value : -1, top ? top->l_f0 : 0.0f,
                                top ? top->l_f1 : 0.0f});
    });
    return out;
}

// The program pushed around the first call of a list (-1: none, -2: no call).
int32_t prog_of_first_call(int32_t list) {
    int32_t prog = -2;
    walk_with_shader([&](const RenderOp& e, const ShaderState* top) {
        if (prog == -2 && e.op == call_list && e.value == list) prog = top ? top->prog_value : -1;
    });
    return prog;
}

std::vector<DrawnQuad> quads_under(int32_t prog) {
    std::vector<DrawnQuad> out;
    for (const DrawnQuad& q : drawn_quads())
        if (q.prog == prog) out.push_back(q);
    return out;
}

std::vector<RenderOp> ops_of(uint8_t code) {
    std::vector<RenderOp> out;
    for (const RenderOp& e : drawtest::ops())
        if (e.op == code) out.push_back(e);
    return out;
}

std::vector<RenderOp> calls_in(int32_t from, int32_t to) {
    std::vector<RenderOp> out;
    for (const RenderOp& e : drawtest::ops())
        if (e.op == call_list && e.value >= from && e.value < to) out.push_back(e);
    return out;
}

// Corner k (0..3) of a stencil pass: the rectangle's c1, c0, c2, c3 at its height.
Vec3 stencil_corner(const RenderOp& e, int k) {
    float p[3];
    std::memcpy(p, e.extra + 12 * k, sizeof p);
    return Vec3{p[0], p[1], p[2]};
}

// Turn (degrees) and scale of the x axis of a recorded matrix.
float turn_of(const RenderOp& e) { return std::atan2(e.matrix[1], e.matrix[0]) * 57.29577951308232f; }
float x_scale_of(const RenderOp& e) { return std::hypot(e.matrix[0], e.matrix[1]); }

class ZoneDressing : public drawtest::RecordedPass {
protected:
    objtest::StandInLists lists;  // doodles 900.., point rings 700.., objects and impostors by formula
    objtest::KeptTables kept;
    std::unique_ptr<Zone> zone{new Zone()};
    Landscape* landscape = nullptr;

    void SetUp() override {
        RecordedPass::SetUp();
        ModelLibrary& m = model_library;
        int32_t* textures = kept.keep(m.texture_ids);
        for (int32_t k = 0; k < 80; ++k) textures[k] = texture_base + k;
        kept.keep(m.detail_texture_4096) = detail_texture;
        kept.keep(m.field_texture_4096) = field_texture;
        kept.keep(m.level_texture.texture_name_a) = level_a;
        kept.keep(m.level_texture.texture_name_b) = level_b;
        kept.keep(m.level_texture.effect_count) = 0;
        kept.keep(unit_quad_list)[0] = unit_quad;
        kept.keep(m.ring_list_ids);
        for (int32_t r = 0; r < 20; ++r) m.ring_list_ids[r][0] = ring_id(r);
        kept.keep(m.object_trail_lists);
        for (int32_t s = 0; s < 5; ++s)
            for (int32_t i = 0; i < 40; ++i) m.object_trail_lists[s][i] = trail_id(s, i);
        for (RectRecord& r : kept.keep(m.object_trail_bounds)) make_rect(&r, 0.0f, 0.0f, 1.0f, 1.0f);
        for (int32_t& v : kept.keep(m.seeded_table).values) v = background_entry;
        kept.keep(world.world_tint);
        kept.keep(game_mode) = GameMode::goal;
        kept.keep(level) = 1;
        kept.keep(frame_counter) = 370;
        for (float& a : kept.keep(animation_phase)) a = 0.0f;
        kept.keep(world_ref) = &world;
        kept.keep(world.culling_off) = 1;
        ZoneHeader& h = zone->header;
        h.seed = 3;
        h.zone_index = 4;
        h.decoration_kind = 2;
        h.has_landscape = 1;
        make_rect(&h.arena_rect, -half_side, -half_side, half_side, half_side);
        const uint32_t header_textures[4] = {pattern_texture, cover_texture, kept_shore_texture, shore_texture};
        std::memcpy(h.landscape_textures, header_textures, sizeof header_textures);
        zone->rerolled = 0;
        landscape = allocate_landscape();
        ASSERT_NE(landscape, nullptr);
        landscape->island_count = 0;
        landscape->overflow_cell_count = 0;
        make_rect(&landscape->rect, -half_side, -half_side, half_side, half_side);
        zone->landscape = landscape;
        reset_particle_pool(&effect_particles);
    }
    void TearDown() override {
        reset_particle_pool(&effect_particles);
        zone->landscape = nullptr;
        delete_landscape(landscape);
        RecordedPass::TearDown();
    }
    void set_seeded(int32_t key, int32_t value) {
        model_library.seeded_table.values[(uint32_t(key) % 10u) * 1000u + uint32_t(key) % 1000u] = value;
    }
    void dress(bool shown = false) {
        restart_pass();
        matrix_stack_depth = 0;
        load_identity_current_matrix();
        draw_zone_dressing(zone.get(), shown);
        EXPECT_EQ(shader_stack_depth, 0);
        EXPECT_EQ(matrix_stack_depth, 0);
    }
};

// ---- Goal-mode ground and the dressing kinds -------------------------------------------------

// Under a goal-mode landscape zone: the black and light grounds at -20 and -30; three ring
// layers 1,500 apart, as wide as their seeded entry says; eight trail outlines and twelve point
// rings, each a random grey, 10 lower than the last, turned with the frame forwards (45 degrees
// apart) or backwards by the seed, the point rings mirrored by their index mod 4.
TEST_F(ZoneDressing, GoalModeGroundRingsTrailOutlinesAndPointRings) {
    struct Case {
        int32_t seed;
        bool forwards;
    };
    for (const Case c : {Case{3, false}, Case{30000, true}}) {
        SCOPED_TRACE(c.seed);
        zone->header.seed = c.seed;
        for (int32_t m = 0; m < 3; ++m) set_seeded(c.seed + m, 8000 * m);
        set_live_rand(true);
        crt_srand(77);
        dress();
        crt_srand(77);
        float greys[20];
        for (float& g : greys) g = std::fmin(1.0f, take_random_unit() + 0.2f);
        set_live_rand(false);

        const std::vector<DrawnQuad> quads = drawn_quads();
        ASSERT_GE(quads.size(), 2u);
        EXPECT_EQ(quads[0].quad.texture, uint32_t(detail_texture));
        EXPECT_EQ(quads[0].quad.corners[0][2], -20.0f);
        EXPECT_EQ(quads[0].quad.alpha_test, 1);
        EXPECT_EQ(quads[0].quad.color[0], 0.0f);
        EXPECT_EQ(quads[1].quad.texture, uint32_t(texture_base + white_slot));
        EXPECT_EQ(quads[1].quad.corners[0][2], -30.0f);
        EXPECT_EQ(quads[1].quad.alpha_test, 0);
        EXPECT_FLOAT_EQ(quads[1].quad.color[1], 0.8f);

        for (int32_t m = 0; m < 3; ++m) {
            const std::vector<RenderOp> ring = calls_in(ring_id((c.seed + m) % 20), ring_id((c.seed + m) % 20) + 1);
            ASSERT_EQ(ring.size(), 1u) << m;
            EXPECT_FLOAT_EQ(ring[0].matrix[14], -1500.0f * float(m));
            EXPECT_FLOAT_EQ(ring[0].matrix[0], (unit(8000 * m) + 0.5f) * 525.0f);
            EXPECT_FLOAT_EQ(ring[0].matrix[10], -1800.0f);
        }
        auto expected_turn = [&](int32_t n) {
            const float t = c.forwards ? float((370 + 45 * n) % 360) : -10.0f;
            return t > 180.0f ? t - 360.0f : t;
        };
        const std::vector<RenderOp> trails = calls_in(trail_id(0, 0), trail_id(5, 0));
        ASSERT_EQ(trails.size(), 8u);
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t key = c.seed + k;
            EXPECT_EQ(trails[k].value, trail_id(key % 5, key % 40)) << k;
            EXPECT_FLOAT_EQ(trails[k].matrix[14], -10.0f * float(k + 1)) << k;
            EXPECT_NEAR(x_scale_of(trails[k]), 900.0f - 30.0f * float(k), 1e-2f) << k;
            EXPECT_NEAR(turn_of(trails[k]), expected_turn(k), 0.02f) << k;
            EXPECT_FLOAT_EQ(trails[k].color[0], greys[k]) << k;
        }
        const std::vector<RenderOp> rings = calls_in(objtest::id_point_rings, objtest::id_point_rings + 1);
        ASSERT_EQ(rings.size(), 12u);
        static constexpr float signs[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
        for (int32_t j = 0; j < 12; ++j) {
            const float s = 750.0f - 21.428572f * float(j);
            const float a = expected_turn(j) / 57.29577951308232f;
            const float sx = signs[j % 4][0] * s, sy = signs[j % 4][1] * s;
            EXPECT_FLOAT_EQ(rings[j].matrix[14], -10.0f * float(j + 1)) << j;
            EXPECT_NEAR(rings[j].matrix[0], sx * std::cos(a), 0.2f) << j;
            EXPECT_NEAR(rings[j].matrix[1], sx * std::sin(a), 0.2f) << j;
            EXPECT_NEAR(rings[j].matrix[4], -sy * std::sin(a), 0.2f) << j;
            EXPECT_NEAR(rings[j].matrix[5], sy * std::cos(a), 0.2f) << j;
            EXPECT_FLOAT_EQ(rings[j].color[1], greys[8 + j]) << j;
        }
    }
}

// The layered ground draws 8 layers, each 2 lower than the last with its own texture, only in a
// zone the ship is in that has no MazeGrid; else 2. Kind 3 and zone 0 draw it without border.
TEST_F(ZoneDressing, LayeredGroundLayerCountAndBorder) {
    struct Case {
        bool shown;
        uint8_t maze_grid;
        int32_t kind, zone_index;
        size_t layers;
        bool border;
    };
    const Case cases[] = {
        {true, 0, 2, 4, 8, true},  {true, 1, 2, 4, 2, true},  {false, 0, 2, 4, 2, true},
        {false, 1, 2, 4, 2, true}, {true, 0, 3, 4, 8, false}, {true, 0, 2, 0, 8, false},
    };
    const int32_t seed = zone->header.seed;
    for (int32_t k = 0; k < 6; ++k) set_seeded(seed + k, k * 7);  // layer k: pair (7k mod 6)
    int32_t expected_textures[8];
    for (int32_t k = 0; k < 6; ++k) expected_textures[k] = texture_base + dense_interference_slot + 2 * (k * 7 % 6);
    expected_textures[6] = texture_base + thinned_shapes_slot;
    expected_textures[7] = texture_base + frayed_shapes_slot;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shown << int(c.maze_grid) << " kind " << c.kind << " zone " << c.zone_index);
        zone->header.has_maze_grid = c.maze_grid;
        zone->header.decoration_kind = c.kind;
        zone->header.zone_index = c.zone_index;
        dress(c.shown);
        // The stack lies between two flushes; the border's eight quads follow it.
        const std::vector<RenderOp> all = drawtest::ops();
        size_t first_flush = all.size(), second_flush = all.size();
        size_t quad_index = 0, stack_begin = 0, stack_end = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].op == flush) {
                if (first_flush == all.size()) first_flush = i, stack_begin = quad_index;
                else second_flush = i, stack_end = quad_index;
            }
            quad_index += all[i].op == draw_quad || all[i].op == draw_textured_list;
        }
        ASSERT_LT(second_flush, all.size());
        const std::vector<DrawnQuad> quads = drawn_quads();
        std::set<float> heights;
        for (size_t q = stack_begin; q < stack_end; ++q) {
            const float z = quads[q].quad.corners[0][2];
            heights.insert(z);
            const int32_t layer = int32_t(-z / 2.0f);
            ASSERT_GE(layer, 0);
            ASSERT_LT(layer, 8);
            EXPECT_EQ(quads[q].quad.texture, uint32_t(expected_textures[layer])) << layer;
        }
        EXPECT_EQ(heights.size(), c.layers);
        EXPECT_EQ(*heights.begin(), -2.0f * float(c.layers - 1));
        size_t after = 0;
        for (size_t q = stack_end; q < quads.size(); ++q)
            after += quads[q].quad.texture == uint32_t(texture_base + white_slot);
        EXPECT_EQ(after, c.border ? 8u : 0u);
    }
}

// Which kind draws what after the layered ground (doodles beyond the goal ground's 800, floor
// tiles, tethered objects or impostors by the seed's parity, orbit particles); kinds 9 to 99,
// above 100 and below 0 draw nothing, and neither does a zone without the landscape flag. In the
// infection mode every zone takes kind 100, whatever its flag and kind.
TEST_F(ZoneDressing, WhichKindDrawsWhat) {
    struct Case {
        int16_t mode;
        uint8_t has_landscape;
        int32_t kind, seed;
        int32_t doodles, floor_tiles, tethered_objects, tethered_impostors;
        bool particles, layered, infection;
    };
    const Case cases[] = {
        {0, 1, 0, 3, 1800, 0, 0, 0, false, true, false},   {0, 1, 1, 3, 800, 0, 0, 0, true, true, false},
        {0, 1, 2, 3, 800, 0, 0, 0, false, true, false},    {0, 1, 3, 3, 800, 0, 0, 0, false, true, false},
        {0, 1, 4, 3, 900, 0, 0, 160, false, true, false},  {0, 1, 4, 4, 900, 0, 160, 0, false, true, false},
        {0, 1, 5, 3, 800, 64, 0, 0, false, true, false},   {0, 1, 6, 3, 800, 0, 0, 0, false, true, false},
        {0, 1, 7, 3, 1300, 0, 0, 0, false, true, false},   {0, 1, 8, 4, 1000, 0, 160, 0, false, true, false},
        {0, 1, 9, 3, 800, 0, 0, 0, false, false, false},   {0, 1, 99, 3, 800, 0, 0, 0, false, false, false},
        {0, 1, 101, 3, 800, 0, 0, 0, false, false, false}, {0, 1, -1, 3, 800, 0, 0, 0, false, false, false},
        {0, 0, 0, 3, 0, 0, 0, 0, false, false, false},     {1, 0, 0, 3, 0, 0, 0, 0, false, false, true},
        {1, 1, 4, 3, 0, 0, 0, 0, false, false, true},
    };
    float* kind_8_colour = zone->maze.zone_colour_grid[8877];
    kind_8_colour[0] = 1.0f, kind_8_colour[1] = 0.0f, kind_8_colour[2] = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " landscape " << int(c.has_landscape) << " kind "
                                          << c.kind << " seed " << c.seed);
        game_mode = static_cast<GameMode>(c.mode);
        zone->header.has_landscape = c.has_landscape;
        zone->header.decoration_kind = c.kind;
        zone->header.seed = c.seed;
        reset_particle_pool(&effect_particles);
        dress();
        const std::vector<RenderOp> doodles = calls_in(objtest::id_doodles, objtest::id_doodles + 20);
        EXPECT_EQ(int32_t(doodles.size()), c.doodles);
        EXPECT_EQ(int32_t(calls_in(objtest::id_object(4, 0), objtest::id_object(5, 0)).size()), c.floor_tiles);
        EXPECT_EQ(int32_t(calls_in(objtest::id_object(5, 0), objtest::id_object(6, 0)).size()), c.tethered_objects);
        EXPECT_EQ(int32_t(calls_in(objtest::id_impostor(0, 6 * 150), objtest::id_impostor(0, 7 * 150)).size()),
                  c.tethered_impostors);
        EXPECT_EQ(read_particle_live_count(effect_particles) > 0, c.particles);
        EXPECT_EQ(ops_of(flush).size(), c.layered ? 2u : 0u);
        // The infection dressing's black ground at -40.
        size_t black_grounds = 0;
        for (const DrawnQuad& q : drawn_quads()) black_grounds += q.quad.texture == cover_texture && q.lowest_z() == -40.0f;
        EXPECT_EQ(black_grounds, c.infection ? 1u : 0u);
        if (c.kind == 8) {
            // Shrubs in the colour of cell 8,877, after the goal ground's grey ones.
            for (size_t i = 800; i < doodles.size(); ++i) {
                EXPECT_GT(doodles[i].color[0], 0.0f) << i;
                EXPECT_EQ(doodles[i].color[1], 0.0f) << i;
            }
        }
    }
}

// Kind 1's orbit stream turns with the zone's decoration count of craft steps over its cycle,
// which the pass first wraps to 0 once the count has passed the cycle; the first point of the
// stream lies 14 from the zone's origin at that angle.
TEST_F(ZoneDressing, OrbitStreamTurnsWithTheZonesStepCount) {
    struct Case {
        int32_t count, cycle, count_after;
    };
    const Case cases[] = {{125, 500, 125}, {250, 400, 250}, {500, 500, 500}, {501, 500, 0}};
    zone->header.decoration_kind = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " of " << c.cycle);
        zone->decoration_step_count = c.count;
        zone->header.decoration_cycle = c.cycle;
        reset_particle_pool(&effect_particles);
        dress();
        EXPECT_EQ(zone->decoration_step_count, c.count_after);
        const float angle = static_cast<float>(c.count_after) / static_cast<float>(c.cycle) * 6.283f;
        const Particle* first = nullptr;
        int32_t live = 0;
        for (int32_t i = 0; i < particle_pool_capacity; ++i) {
            const Particle& p = effect_particles.particles[i];
            if (!particle_alive(p)) continue;
            if (!first) first = &p;
            ++live;
        }
        EXPECT_EQ(live, 68);
        ASSERT_NE(first, nullptr);
        EXPECT_NEAR(first->position[0], -std::sin(angle) * 14.0f, 1e-3f);
        EXPECT_NEAR(first->position[1], std::cos(angle) * 14.0f, 1e-3f);
    }
}

// ---- Infection dressing, steps 5 to 10 ---------------------------------------------------------

class InfectionLayers : public ZoneDressing {
protected:
    void SetUp() override {
        ZoneDressing::SetUp();
        game_mode = GameMode::infection;
        zone->header.seed = 3;
    }
    // dim: S(sd + 12,345) below a third; t1 and t2 pick the texture and the colour.
    void choose_layers(bool dim, int32_t t1, int32_t t2) {
        const int32_t sd = zone->header.seed;
        set_seeded(sd + 12345, dim ? 0 : 32767);
        set_seeded(sd + 808, t1);
        set_seeded(sd + 909, t2);
    }
};

// Step 5: one black quad over the arena at -40 with the header's second texture.
TEST_F(InfectionLayers, BlackGroundUnderTheLayers) {
    dress();
    std::vector<DrawnQuad> black;
    for (const DrawnQuad& q : drawn_quads())
        if (q.quad.texture == cover_texture && q.lowest_z() == -40.0f) black.push_back(q);
    ASSERT_EQ(black.size(), 1u);
    EXPECT_EQ(black[0].quad.color[0] + black[0].quad.color[1] + black[0].quad.color[2], 0.0f);
    EXPECT_EQ(black[0].quad.alpha, 1.0f);
    EXPECT_EQ(black[0].min_x(), -half_side);
    EXPECT_EQ(black[0].min_y(), -half_side);
}

// Step 6: the stencil layers J = 1, 1 + step, ... below the limit, each a stencil pass over the
// layer's rectangle at its jitter height and a quad 2J above it over the same rectangle, then
// the pass reset. Dim zones draw 3 (or 1) unjittered tiled layers under programs 700..702; the
// others up to 19 jittered ones in the texture t1 picks, under 310..312, tinted by t2.
TEST_F(InfectionLayers, StencilLayersByDimTextureAndStep) {
    const int32_t sd = 3;
    auto first_form = [&](int32_t j) { return uint32_t(texture_base + interference_slot + 2 * ((sd + j) % 6)); };
    auto second_form = [&](int32_t j) { return uint32_t(texture_base + dense_interference_slot + 2 * ((sd + j) % 6)); };
    struct Case {
        bool dim;
        int32_t t1, t2;
        std::vector<int32_t> layers;
    };
    const Case cases[] = {
        {true, 0, 0, {1, 2, 3}},
        {true, 3, 1, {1}},
        {false, 0, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {false, 1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {false, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {false, 4, 0, {1, 4, 7, 10, 13, 16, 19}},
    };
    static constexpr float tints[5][3] = {{1, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, {1, 0.5f, 0}, {0.3f, 0.3f, 0.3f}};
    animation_phase[1] = 0.3f;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "dim " << c.dim << " t1 " << c.t1);
        choose_layers(c.dim, c.t1, c.t2);
        dress();
        const std::vector<RenderOp> passes = ops_of(stencil_pass);
        ASSERT_EQ(passes.size(), c.layers.size() + 1);  // the overlay flag is clear: no phantom passes
        EXPECT_EQ(passes.back().value, 0);
        EXPECT_EQ(passes.back().param, 0);
        const std::vector<DrawnQuad> quads = quads_under(c.dim ? 700 + sd % 3 : 310 + sd % 3);
        ASSERT_EQ(quads.size(), c.layers.size());
        int32_t jittered = 0;
        for (size_t n = 0; n < c.layers.size(); ++n) {
            const int32_t j = c.layers[n];
            const RenderOp& pass = passes[n];
            uint32_t t = uint32_t(detail_texture);
            if (c.t1 == 0 || (c.t1 == 2 && j % 2 == 0)) t = first_form(j);
            else if (c.t1 == 1 || c.t1 == 2) t = second_form(j);
            if (c.dim) {
                EXPECT_EQ(pass.value, int32_t(cover_texture)) << j;
                EXPECT_EQ(pass.param, 4) << j;
                EXPECT_EQ(quads[n].quad.texture, uint32_t(level_a)) << j;
                EXPECT_EQ(quads[n].quad.color[1], 1.0f) << j;
            } else {
                EXPECT_EQ(pass.value, int32_t(t)) << j;
                EXPECT_EQ(pass.param, c.t1 < 3 ? (j / 6) % 4 + 1 : 1) << j;
                EXPECT_EQ(quads[n].quad.texture, pattern_texture) << j;
                EXPECT_FLOAT_EQ(quads[n].quad.color[0], tints[c.t2][0] * 0.333f) << j;
                EXPECT_FLOAT_EQ(quads[n].quad.color[2], tints[c.t2][2] * 0.333f) << j;
                EXPECT_EQ(quads[n].quad.alpha, 0.5f) << j;
            }
            // The quad lies over the pass's rectangle, 2J above it.
            const Vec3 c1 = stencil_corner(pass, 0);
            EXPECT_FLOAT_EQ(quads[n].lowest_z(), c1.z + 2.0f * float(j)) << j;
            EXPECT_FLOAT_EQ(quads[n].min_x(), c1.x) << j;
            EXPECT_FLOAT_EQ(quads[n].min_y(), c1.y) << j;
            EXPECT_NEAR(stencil_corner(pass, 2).x - c1.x, 2.0f * half_side, 1e-2f) << j;
            jittered += c1.x != -half_side || c1.y != -half_side || c1.z != 0.0f;
        }
        if (c.dim) EXPECT_EQ(jittered, 0);
        else EXPECT_GT(jittered, int32_t(c.layers.size()) / 2);
    }
}

// The jitter of a layer follows the integer formula of its index and texture and the phase: a
// few layers pinned (J = 1, 4 and 19 of the detail texture, offsets of the stencil pass's first
// corner).
TEST_F(InfectionLayers, StencilLayerJitterPinned) {
    choose_layers(false, 3, 0);  // detail texture, step 3
    animation_phase[1] = 0.3f;
    dress();
    const std::vector<RenderOp> passes = ops_of(stencil_pass);
    ASSERT_EQ(passes.size(), 8u);
    struct Pin {
        size_t n;
        float dx, dy, dz;
    };
    // Offsets 15 long: 15 times the warped direction.
    for (const Pin& p : {Pin{0, 9.757141f, -6.493652f, 9.361145f}, Pin{1, 3.385010f, 11.925110f, 8.445934f},
                         Pin{6, 9.987244f, 10.048462f, 4.927823f}}) {
        const Vec3 c1 = stencil_corner(passes[p.n], 0);
        EXPECT_NEAR(c1.x + half_side, p.dx, 1e-3f) << p.n;
        EXPECT_NEAR(c1.y + half_side, p.dy, 1e-3f) << p.n;
        EXPECT_NEAR(c1.z, p.dz, 1e-3f) << p.n;
    }
}

// Step 7 with the overlay flag: the stencil pass at -50 with the overlay orientation, the wave
// tiling (one palette quad per cell, or palette and light grey quads scaled 2 with alpha test
// by the seeded choice), three oriented quads at -45, -48 and -54, the pass reset, and the eight
// phantom layers 8 apart under programs 500 + (sd + m) mod 4 with their uniforms.
TEST_F(InfectionLayers, PhantomSurfaceAndItsEightLayers) {
    const int32_t sd = 3;
    zone->header.mask_overlay = 1;
    zone->header.mask_overlay_orientation = 2;
    animation_phase[1] = 0.25f;
    choose_layers(true, 3, 0);  // one stencil layer
    struct Case {
        int32_t choice;  // S(sd mod 13 + sd mod 7)
        size_t wave_quads;
        uint8_t alpha_test;
    };
    for (const Case c : {Case{32767, 4, 0}, Case{0, 8, 1}}) {
        SCOPED_TRACE(c.choice);
        set_seeded(sd % 13 + sd % 7, c.choice);
        dress();
        const std::vector<RenderOp> passes = ops_of(stencil_pass);
        ASSERT_EQ(passes.size(), 2u + 2u);
        EXPECT_EQ(passes[2].value, int32_t(cover_texture));
        EXPECT_EQ(passes[2].param, 2);
        EXPECT_EQ(stencil_corner(passes[2], 0).z, -50.0f);
        EXPECT_EQ(passes[3].value, 0);
        std::vector<DrawnQuad> wave, oriented, phantom;
        for (const DrawnQuad& q : drawn_quads()) {
            if (q.quad.texture == uint32_t(texture_base + wave_slot)) wave.push_back(q);
            if (q.quad.texture == kept_shore_texture && q.prog == -1) oriented.push_back(q);
            if (q.quad.texture == kept_shore_texture && q.prog >= 500) phantom.push_back(q);
        }
        ASSERT_EQ(wave.size(), c.wave_quads);
        // With alpha test each cell's palette quad comes first, then its grey quad.
        const size_t per_cell = c.wave_quads / 4;
        for (size_t n = 0; n < wave.size(); ++n) {
            EXPECT_EQ(wave[n].quad.alpha_test, c.alpha_test) << n;
            EXPECT_EQ(wave[n].lowest_z(), n % per_cell == 0 ? -50.0f : -55.0f) << n;
            EXPECT_EQ(wave[n].quad.color[0], n % per_cell == 0 ? wave[0].quad.color[0] : 0.8f) << n;
            EXPECT_EQ(wave[n].min_x(), wave[n - n % per_cell].min_x()) << n;
            EXPECT_EQ(wave[n].min_y(), wave[n - n % per_cell].min_y()) << n;
        }
        std::set<std::pair<float, float>> cells;
        for (const DrawnQuad& q : wave) cells.insert({q.min_x(), q.min_y()});
        EXPECT_EQ(cells.size(), 4u);
        ASSERT_EQ(oriented.size(), 3u);
        const float heights[3] = {-45.0f, -48.0f, -54.0f}, greys[3] = {0.2f, 0.8f, 0.4f};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(oriented[k].lowest_z(), heights[k]) << k;
            EXPECT_FLOAT_EQ(oriented[k].quad.color[0], greys[k]) << k;
        }
        EXPECT_EQ(oriented[0].min_x(), -half_side);
        const float e = float(sd) * 0.0001917478f + 0.25f * 6.283f;
        EXPECT_NEAR(oriented[1].min_x(), -half_side + 3.33f * std::cos(e), 1e-3f);
        EXPECT_NEAR(oriented[1].min_y(), -half_side + 3.33f * std::sin(e), 1e-3f);
        ASSERT_EQ(phantom.size(), 8u);
        float k_value = 0.0f;
        for (int32_t n = 0; n < 8; ++n) {
            const float g = std::sqrt(k_value) + k_value + 0.25f * k_value;
            EXPECT_EQ(phantom[n].prog, 500 + (sd + n / 2) % 4) << n;
            EXPECT_FLOAT_EQ(phantom[n].l_f0, g) << n;
            EXPECT_FLOAT_EQ(phantom[n].l_f1, g * g + g) << n;
            EXPECT_EQ(phantom[n].lowest_z(), -60.0f - 8.0f * float(n)) << n;
            EXPECT_EQ(phantom[n].quad.color[0], n % 2 == 0 ? 0.0f : 1.0f) << n;
            EXPECT_EQ(phantom[n].min_x(), oriented[2].min_x()) << n;
            EXPECT_EQ(phantom[n].min_y(), oriented[2].min_y()) << n;
            k_value += 0.8f;
        }
    }
}

// Step 8: the fading stack, 8 layers 5 apart under 300 + sd mod 3, or 36 for a re-rolled zone
// (8, then 20 under 301 and 8 under 302 with the third texture); none with a MazeGrid.
TEST_F(InfectionLayers, FadingStackByReRollAndMazeGrid) {
    struct Case {
        int32_t seed;
        uint8_t rerolled, maze_grid;
        size_t base_layers, middle_layers, last_layers;
        float grey_step;
    };
    const Case cases[] = {{3, 0, 0, 8, 0, 0, 0.0625f}, {4, 1, 0, 8, 20, 8, 0.013888889f}, {3, 0, 1, 0, 0, 0, 0.0f},
                          {5, 1, 1, 0, 0, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seed " << c.seed << " re-rolled " << int(c.rerolled) << " grid "
                                          << int(c.maze_grid));
        zone->header.seed = c.seed;
        zone->rerolled = c.rerolled;
        zone->header.has_maze_grid = c.maze_grid;
        dress();
        std::vector<DrawnQuad> stack;
        for (const DrawnQuad& q : drawn_quads())
            if (q.prog >= 300 && q.prog <= 302) stack.push_back(q);
        ASSERT_EQ(stack.size(), c.base_layers + c.middle_layers + c.last_layers);
        for (size_t i = 0; i < stack.size(); ++i) {
            const bool base = i < c.base_layers, middle = !base && i < c.base_layers + c.middle_layers;
            EXPECT_EQ(stack[i].prog, base ? 300 + c.seed % 3 : middle ? 301 : 302) << i;
            EXPECT_EQ(stack[i].quad.texture, base ? shore_texture : kept_shore_texture) << i;
            EXPECT_EQ(stack[i].lowest_z(), -45.0f - 5.0f * float(i)) << i;
            EXPECT_FLOAT_EQ(stack[i].quad.color[0], 0.5f - float(i) * c.grey_step) << i;
        }
    }
}

// Steps 9 and 10: the black backdrop under 402 (even seed) or 401, sunk by its seeded entry,
// turned and grown with the phase; then with depth writes off, under 201 on even levels and 202
// on odd ones, two red tilings of the arena pushed out along seeded angles, 10 apart from -160,
// the first with every texture coordinate 0.
TEST_F(InfectionLayers, BackdropAndRedLayers) {
    struct Case {
        int32_t seed, level;
        float phase;
    };
    for (const Case c : {Case{3, 1, 0.1f}, Case{4, 2, 0.7f}}) {
        SCOPED_TRACE(c.seed);
        zone->header.seed = c.seed;
        level = c.level;
        animation_phase[2] = c.phase;
        set_seeded(c.seed, 0);          // the first red layer's angle 0
        set_seeded(c.seed + 1, 8192);   // the backdrop's depth and the second red layer's angle
        set_seeded(c.seed + 808, 16384);  // the red layers' reach, about 150
        dress();
        const std::vector<RenderOp> backdrop = calls_in(unit_quad, unit_quad + 1);
        ASSERT_EQ(backdrop.size(), 1u);
        const float s = std::sin(unit(c.seed) * 6.283f + c.phase * 6.283f);
        EXPECT_FLOAT_EQ(backdrop[0].matrix[14], -(8192.0f * 0.010162664f + 300.0f));
        EXPECT_NEAR(turn_of(backdrop[0]), 3.0f * s, 1e-3f);
        EXPECT_NEAR(x_scale_of(backdrop[0]), 2.0f * half_side + 500.0f * s + 250.0f, 1e-2f);
        EXPECT_EQ(backdrop[0].color[0] + backdrop[0].color[1] + backdrop[0].color[2], 0.0f);
        EXPECT_EQ(prog_of_first_call(unit_quad), c.seed % 2 == 0 ? 402 : 401);

        const std::vector<DrawnQuad> red = quads_under(c.level % 2 == 0 ? 201 : 202);
        ASSERT_EQ(red.size(), 8u);
        const float reach = unit(16384) * 300.0f;
        const float second_angle = unit(8192) * 6.283f;
        for (size_t n = 0; n < 8; ++n) {
            const bool first = n < 4;
            EXPECT_EQ(red[n].lowest_z(), first ? -160.0f : -150.0f) << n;
            EXPECT_EQ(red[n].quad.texture, uint32_t(level_a)) << n;
            EXPECT_EQ(red[n].quad.alpha_test, 1) << n;
            EXPECT_EQ(red[n].quad.color[0], 1.0f) << n;
            EXPECT_EQ(red[n].quad.color[1] + red[n].quad.color[2], 0.0f) << n;
            if (first) {
                for (const auto& uv : red[n].quad.texcoords) EXPECT_EQ(uv[0] + uv[1], 0.0f) << n;
            }
        }
        float left[2] = {1e9f, 1e9f}, low[2] = {1e9f, 1e9f};
        for (size_t n = 0; n < 8; ++n) {
            left[n / 4] = std::fmin(left[n / 4], red[n].min_x());
            low[n / 4] = std::fmin(low[n / 4], red[n].min_y());
        }
        EXPECT_NEAR(left[0], -half_side + reach, 1e-2f);
        EXPECT_NEAR(low[0], -half_side, 1e-2f);
        EXPECT_NEAR(left[1], -half_side + reach * std::cos(second_angle), 1e-2f);
        EXPECT_NEAR(low[1], -half_side + reach * std::sin(second_angle), 1e-2f);
        // Depth writes off around them, back on after.
        const std::vector<RenderOp> all = drawtest::ops();
        EXPECT_EQ(all.back().op, depth_write_on);
    }
}

}  // namespace

// The main pass shows a zone's ground and maze grid while the ship is inside its arena. The ship
// is measured in that zone's frame: held local to its own zone during the passes, or in world
// coordinates. A ship in another zone at the same local place is not inside.
TEST(ShipInsideArena, MeasuresTheShipInTheZonesFrame) {
    const std::unique_ptr<Zone> own = std::make_unique<Zone>();
    const std::unique_ptr<Zone> other = std::make_unique<Zone>();
    own->header.origin[0] = 1000.0f;
    own->header.origin[1] = 2000.0f;
    other->header.origin[0] = 1000.0f + 6250.0f;
    other->header.origin[1] = 2000.0f;
    make_square_around(&own->header.arena_rect, Vec2{0.0f, 0.0f}, 500.0f);
    make_square_around(&other->header.arena_rect, Vec2{0.0f, 0.0f}, 500.0f);
    const ShipPose pose = world.ship.pose;
    Zone* const slots[2] = {world.zone_slots[0], world.zone_slots[1]};
    world.zone_slots[0] = own.get();
    world.zone_slots[1] = other.get();
    const struct {
        const char* name;
        uint8_t in_zone_frame;
        Vec2 position;
        bool inside_own, inside_other;
    } rows[] = {
        {"local, in the middle", 1, {100.0f, 50.0f}, true, false},
        {"local, on the border", 1, {500.0f, -500.0f}, true, false},
        {"local, just outside", 1, {500.5f, 0.0f}, false, false},
        {"local, over the other zone's arena", 1, {6250.0f + 100.0f, 0.0f}, false, true},
        {"world, in the middle", 0, {1100.0f, 2050.0f}, true, false},
        {"world, at the zone's local place", 0, {100.0f, 50.0f}, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        world.ship.pose.ship_zone = 0;
        world.ship.pose.in_zone_frame = row.in_zone_frame;
        world.ship.pose.ship_position = row.position;
        EXPECT_EQ(ship_inside_arena(*own), row.inside_own);
        EXPECT_EQ(ship_inside_arena(*other), row.inside_other);
    }
    world.zone_slots[0] = slots[0];
    world.zone_slots[1] = slots[1];
    world.ship.pose = pose;
}
