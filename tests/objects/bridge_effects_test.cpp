// Bridge damage effects: the counters, the level of detail the gates pass on, the lit gate's
// light, lists and quads, the end caps, the bursts' turn, and the same pixels at once and
// replayed (bridge_effects.png in the build folder).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "recorded_draw_support.h"
#include "objects/bridge_effects.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"
#include "world/maze_graph.h"
#include "world/world.h"

namespace {

constexpr int32_t half_base = 1500, band_a_base = 1510, band_b_base = 1520, ribbon_base = 1530, burst_id = 1550,
                  yellow_id = 1551, lattice_texture = 61, dots_texture = 62;

// SetUp fills entry k with red (k mod 100) / 100, green (k / 100) / 100 and blue 0.5, so the
// effect seed 4207 picking cell (7, 7), entry 707, yields the 0.07, 0.07 the lit gate test checks.
float colour_grid[colour_grid_side * colour_grid_side][3];

// Replaces the global list tables and two texture slots with known ids for each test and puts the
// previous values back in TearDown, so recorded ops can be compared against fixed numbers.
class BridgeEffects : public gltest::GlTest {
protected:
    // Sizes match the tables they save: eight level-of-detail entries per cylinder table and
    // twenty ribbon frames.
    int32_t saved_half[8], saved_a[8], saved_b[8], saved_ribbons[20], saved_single[2], saved_textures[2];
    Bridge bridge{};
    uint32_t saved_frame = 0;

    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        std::memcpy(saved_half, half_cylinder_lods, sizeof saved_half);
        std::memcpy(saved_a, band_cylinder_lods_a, sizeof saved_a);
        std::memcpy(saved_b, band_cylinder_lods_b, sizeof saved_b);
        std::memcpy(saved_ribbons, ripple_ribbon_lists, sizeof saved_ribbons);
        saved_single[0] = burst_lines_list[0], saved_single[1] = yellow_point_ring_list[0];
        saved_textures[0] = model_library.texture_ids[lattice_slot];
        saved_textures[1] = model_library.texture_ids[white_dots_slot];
        // Level of detail i maps to base plus i in each cylinder table, so a recorded id minus its
        // base is the level that was drawn.
        for (int32_t i = 0; i < 8; ++i)
            half_cylinder_lods[i] = half_base + i, band_cylinder_lods_a[i] = band_a_base + i,
            band_cylinder_lods_b[i] = band_b_base + i;
        for (int32_t i = 0; i < 20; ++i) ripple_ribbon_lists[i] = ribbon_base + i;
        burst_lines_list[0] = burst_id, yellow_point_ring_list[0] = yellow_id;
        model_library.texture_ids[lattice_slot] = lattice_texture;
        model_library.texture_ids[white_dots_slot] = dots_texture;
        for (int32_t k = 0; k < colour_grid_side * colour_grid_side; ++k)
            colour_grid[k][0] = float(k % 100) / 100.0f, colour_grid[k][1] = float(k / 100) / 100.0f, colour_grid[k][2] = 0.5f;
        // Frame 1234 gives ribbon frame 1234 mod 20 = 14 in the end cap test.
        saved_frame = frame_counter;
        frame_counter = 1234;
        bridge = Bridge{};
        bridge.seed = 301;  // mod 3 = 1
        bridge.same_direction = 1;
    }
    void TearDown() override {
        std::memcpy(half_cylinder_lods, saved_half, sizeof saved_half);
        std::memcpy(band_cylinder_lods_a, saved_a, sizeof saved_a);
        std::memcpy(band_cylinder_lods_b, saved_b, sizeof saved_b);
        std::memcpy(ripple_ribbon_lists, saved_ribbons, sizeof saved_ribbons);
        burst_lines_list[0] = saved_single[0], yellow_point_ring_list[0] = saved_single[1];
        model_library.texture_ids[lattice_slot] = saved_textures[0];
        model_library.texture_ids[white_dots_slot] = saved_textures[1];
        frame_counter = saved_frame;
        rdtest::reset_layer();
        GlTest::TearDown();
    }
    // Appends at effect_count with a fixed position, scale, z axis and seed, and returns the entry
    // so a test can change one field, as the lit gate test does with scale.z.
    DamageEffect& add(int32_t kind, int32_t counter, int32_t period, uint8_t active = 1) {
        DamageEffect& e = bridge.effects[bridge.effect_count++];
        e = DamageEffect{};
        e.active = active;
        e.kind = kind;
        e.frame = counter;
        e.period = period;
        e.position = Vec3{50.0f, 100.0f, 0.0f};
        e.scale = Vec3{50.0f, 20.0f, 200.0f};
        e.axis = Vec3{0.0f, 0.0f, 1.0f};
        e.seed = 4207;  // mod 100 = 7
        return e;
    }
    // Lines A (0, 0)-(0, length) and B (100, 0)-(100, length): the gate midpoints lie `length` apart.
    std::vector<RenderOp> draw(int32_t lod, float length, uint8_t lit, bool b_reversed = false) {
        // Swapping B's endpoints pairs with same_direction 0 in the detail test, where the
        // reversed case must give the same level as the forward one.
        const Vec2 b_start = b_reversed ? Vec2{100.0f, length} : Vec2{100.0f, 0.0f};
        const Vec2 b_end = b_reversed ? Vec2{100.0f, 0.0f} : Vec2{100.0f, length};
        // Captures the ops the call would issue instead of drawing them, so the tests compare op
        // kinds, list ids, colours and matrices.
        return rdtest::record_ops([&] {
            draw_bridge_damage_effects(&bridge, lod, colour_grid, Vec2{0.0f, 0.0f}, b_start, Vec2{0.0f, length}, b_end, lit);
        });
    }
};

TEST_F(BridgeEffects, CountersRunToTheirPeriodAndStartAgain) {
    struct Case {
        int32_t counter, period;
        uint8_t active;
        int32_t after_one, after_two;
    };
    // The counter steps by one before its period check: 19 becomes 20 and then 21 resets to 0; -5
    // becomes -4, is below 0 and takes the period 20; INT_MAX wraps to INT_MIN and also takes 20;
    // period 0 sends 1 straight back to 0.
    const Case cases[] = {
        {19, 20, 1, 20, 0},           // a burst draws a full turn, then starts again
        {0, 0, 1, 0, 0},              // a gate stays at 0
        {-5, 20, 1, 20, 0},           // below 0 after the step: the period
        {INT_MAX, 20, 1, 20, 0},      // the step wraps below 0
        {3, 20, 0, 3, 3},             // not live: left alone
    };
    for (const Case& c : cases) {
        // A fresh bridge per case so each starts with a single effect at index 0.
        bridge = Bridge{};
        bridge.same_direction = 1;
        add(damage_hit_mark, c.counter, c.period, c.active);
        draw(0, 1000.0f, 1);
        EXPECT_EQ(bridge.effects[0].frame, c.after_one) << c.counter;
        draw(0, 1000.0f, 1);
        EXPECT_EQ(bridge.effects[0].frame, c.after_two) << c.counter;
    }
    // Past the count nothing moves; a count of 0 returns at once.
    bridge = Bridge{};
    add(damage_hit_mark, 5, 20);
    // With the count set back to 0 the stored effect is never visited, so its counter stays 5 and
    // nothing is recorded.
    bridge.effect_count = 0;
    EXPECT_TRUE(draw(0, 1000.0f, 1).empty());
    EXPECT_EQ(bridge.effects[0].frame, 5);
}

TEST_F(BridgeEffects, ABurstTurnsOnceAboutItsDiagonalPerPeriod) {
    // The burst rotation uses the stepped counter: 5 / 20 of a full turn is 90 degrees about the
    // unit diagonal, whose components are each 1 / sqrt(3) = 0.57735.
    add(damage_hit_mark, 4, 20);  // drawn with 5: a quarter turn
    const std::vector<RenderOp> ops = draw(0, 1000.0f, 1);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].value, burst_id);
    EXPECT_EQ(ops[1].value, yellow_id);
    EXPECT_FLOAT_EQ(ops[0].color[0], 0.8f);
    float expected[16], turn[16], tilt[16], at[16], size[16], m[16];
    make_translation_matrix(50.0f, 100.0f, 0.0f, at);
    make_rotation_matrix(90.0f, 1.0f, 0.0f, 0.0f, tilt);
    make_rotation_matrix(90.0f, 0.57735026f, 0.57735026f, 0.57735026f, turn);
    make_scale_matrix(50.0f, 20.0f, 200.0f, size);
    // Expected matrix is translation, then a 90 degree tilt about x, then the diagonal turn, then
    // the scale, composed in that order.
    multiply_matrix(at, tilt, m);
    multiply_matrix(m, turn, m);
    multiply_matrix(m, size, expected);
    for (int32_t k = 0; k < 16; ++k) EXPECT_NEAR(ops[0].matrix[k], expected[k], 1e-3f) << k;
    // A period of 0 turns nothing instead of dividing by zero.
    const std::vector<RenderOp> still = rdtest::record_ops([] {
        // Period 0 with counter 3: only the absence of NaN is checked, not the angle.
        draw_damage_burst(Vec3{0, 0, 0}, Vec3{1, 1, 1}, 3, 0);
    });
    for (int32_t k = 0; k < 16; ++k) EXPECT_FALSE(std::isnan(still[0].matrix[k]));
}

TEST_F(BridgeEffects, NearGatesPassACoarserDetailToLaterEntries) {
    struct Case {
        int32_t gate_kind;
        int32_t lod;
        float length;
        bool b_reversed;
        int32_t later_half;  // half_cylinder_lods entry of the kind-1 gate after it
    };
    // Plain gate: +2 below 400. Lit gate: +2 below 600, then + bridge seed mod 3 (1).
    const Case cases[] = {
        {damage_gate_kind3, 1, 300.0f, false, 3}, {damage_gate_kind3, 1, 500.0f, false, 1},
        {damage_gate_kind3, 1, 300.0f, true, 3},  {damage_gate_kind3, 6, 100.0f, false, 7},
        {damage_gate_kind2, 1, 500.0f, false, 4}, {damage_gate_kind2, 1, 700.0f, false, 2},
        {damage_gate_kind2, 7, 100.0f, false, 7},
    };
    for (const Case& c : cases) {
        bridge = Bridge{};
        bridge.seed = 301;
        bridge.same_direction = c.b_reversed ? 0 : 1;
        // The standing gate before the changing gate shows that the passed lod is used until a
        // gate changes it; the one after shows the level passed on.
        add(damage_gate_standing, 0, 0);
        add(c.gate_kind, 0, 0);
        add(damage_gate_standing, 0, 0);
        const std::vector<int32_t> lists = rdtest::called_lists(draw(c.lod, c.length, 1, c.b_reversed));
        ASSERT_GE(lists.size(), 2u);
        // The first entry is drawn at the caller's level, not at a changed one.
        EXPECT_EQ(lists.front(), half_base + c.lod);
        EXPECT_EQ(lists.back(), half_base + c.later_half) << "kind " << c.gate_kind << " length " << c.length;
    }
}

TEST_F(BridgeEffects, ALitGateAppliesItsLightAndDrawsItsCylinderAndWindows) {
    // Height 500 selects band table A and 501 selects table B; seed 300 adds 0 and length 1000 is
    // not short enough for the +2, so both use level 2.
    for (float height : {500.0f, 501.0f}) {
        bridge = Bridge{};
        bridge.seed = 300;  // mod 3 = 0
        bridge.same_direction = 1;
        add(damage_gate_kind2, 0, 0).scale.z = height;
        std::vector<RenderOp> ops;
        EXPECT_EQ(rdtest::count_draws([&] { ops = draw(2, 1000.0f, 0); }), 16) << "four windows of four draws";
        const int32_t list = (height <= 500.0f ? band_a_base : band_b_base) + 2;
        // The preset recorded once, as the replay applies it.
        ASSERT_EQ(light_record_index, 1u);
        const LightSetup& l = light_setup_list[0];
        EXPECT_EQ(l.preset_type, 4);
        EXPECT_EQ(l.phase_seed, 4207);
        EXPECT_EQ(l.radius, 1.0f);
        // The light's centre is the midpoint of the start ends, x = (0 + 100) / 2, at height 5;
        // the second point is the midpoint of the far ends, y = 1000.
        EXPECT_EQ(l.centre[0], 50.0f);
        EXPECT_EQ(l.centre[1], 0.0f);
        EXPECT_EQ(l.centre[2], 5.0f);
        EXPECT_EQ(l.second_point[0], 50.0f);
        EXPECT_EQ(l.second_point[1], 1000.0f);
        // Cell (7, 7) of the colour grid.
        EXPECT_FLOAT_EQ(l.color[0], 0.07f);
        EXPECT_FLOAT_EQ(l.color[1], 0.07f);
        // Fog off; the light; the cylinder; its textured copy; the light's attributes popped; the
        // windows between the lighting ops; fog on.
        std::vector<uint8_t> kinds;
        for (const RenderOp& e : ops) kinds.push_back(e.op);
        const std::vector<uint8_t> expected = {disable_cap, apply_lighting, call_list, draw_textured_list,
                                               pop_attrib,  disable_cap,    draw_quad, draw_quad,
                                               draw_quad,   draw_quad,      enable_cap, enable_cap};
        EXPECT_EQ(kinds, expected);
        EXPECT_EQ(ops[0].param, GL_FOG);
        EXPECT_EQ(ops[2].value, list);
        EXPECT_EQ(ops[3].value, list);
        EXPECT_EQ(ops[5].param, GL_LIGHTING);
        EXPECT_EQ(ops[11].param, GL_FOG);
        // The textured copy is the first queued quad, drawn with the lattice texture and alpha
        // test in black; the four windows follow it at indices 1 to 4.
        const QuadCommand& textured = quad_list[0];
        EXPECT_EQ(textured.texture, uint32_t(lattice_texture));
        EXPECT_EQ(textured.alpha_test, 1);
        EXPECT_EQ(textured.color[0], 0.0f);
        // The first window takes the grid cell's 0.07 red; the others use fixed reds.
        const float window_colours[4] = {0.07f, 1.0f, 0.8f, 0.5f};
        for (int32_t q = 0; q < 4; ++q) {
            EXPECT_EQ(quad_list[1 + q].texture, uint32_t(dots_texture));
            EXPECT_FLOAT_EQ(quad_list[1 + q].color[0], window_colours[q]);
            EXPECT_EQ(quad_list[1 + q].corners[0][2], 5.0f) << "gate corners at height + 5";
        }
        // The cylinder at its full height, its textured copy at 0.8 of it.
        EXPECT_NEAR(ops[2].matrix[10], height, 1e-3f);
        EXPECT_NEAR(ops[3].matrix[10], 0.8f * height, 1e-2f);
    }
}

TEST_F(BridgeEffects, EndCapsOnlyOnLitBridgesUnderTheStencilTest) {
    for (uint8_t lit : {0, 1}) {
        bridge = Bridge{};
        add(damage_edge_ribbon, 0, 0);
        // Kind 9 with period 20 moves from 0 to 1 whether or not the bridge is lit, yet records
        // nothing.
        add(9, 0, 20);  // no such kind: skipped after its counter moves
        const std::vector<RenderOp> ops = draw(0, 1000.0f, lit);
        EXPECT_EQ(bridge.effects[1].frame, 1);
        if (!lit) {
            EXPECT_TRUE(ops.empty());
            continue;
        }
        ASSERT_EQ(ops.size(), 3u);
        EXPECT_EQ(ops[0].op, enable_cap);
        EXPECT_EQ(ops[0].param, GL_STENCIL_TEST);
        // The ribbon frame follows the global frame counter: 1234 mod 20 = 14.
        EXPECT_EQ(ops[1].value, ribbon_base + 1234 % 20);
        EXPECT_EQ(ops[1].color[2], 1.0f);
        EXPECT_EQ(ops[1].color[0], 0.0f);
        EXPECT_EQ(ops[2].op, disable_cap);
        EXPECT_EQ(ops[2].param, GL_STENCIL_TEST);
    }
}

class BridgeEffectPixels : public gltest::GlProgramTest {};

TEST_F(BridgeEffectPixels, BurstsGatesAndCapsAtOnceAndReplayed) {
    rdtest::ensure_shape_lists();
    Bridge bridge{};
    bridge.same_direction = 1;
    bridge.seed = 302;
    // Hit marks get period 20 and counter 7, while gates and ribbons get 0; every effect shares
    // seed 1234 and the x axis.
    auto add = [&](int32_t kind, Vec3 at, Vec3 scale, float angle) {
        DamageEffect& e = bridge.effects[bridge.effect_count++];
        e = DamageEffect{};
        e.active = 1;
        e.kind = kind;
        e.period = kind == damage_hit_mark ? 20 : 0;
        e.frame = kind == damage_hit_mark ? 7 : 0;
        e.position = at;
        e.scale = scale;
        e.axis = Vec3{1.0f, 0.0f, 0.0f};
        e.angle = angle;
        e.seed = 1234;
    };
    add(damage_gate_kind3, Vec3{0, 150, 0}, Vec3{100, 60, 120}, 0.0f);
    add(damage_gate_standing, Vec3{0, 150, 0}, Vec3{100, 60, 120}, 1.57075f);
    add(damage_hit_mark, Vec3{-40, 60, 20}, Vec3{30, 30, 30}, 0.0f);
    add(damage_hit_mark, Vec3{40, 240, 20}, Vec3{40, 40, 40}, 0.0f);
    add(damage_edge_ribbon, Vec3{-50, 150, 0}, Vec3{20, 300, 20}, 0.0f);
    add(damage_edge_ribbon, Vec3{50, 150, 0}, Vec3{20, 300, 20}, 0.0f);
    constexpr int size = 160;
    auto view = [] {
        rdtest::look_at(size, size, 0.0f, -250.0f, 260.0f, 0.0f, 150.0f, 0.0f);
        glEnable(GL_DEPTH_TEST);
    };
    const uint32_t saved_frame = frame_counter;
    // Frame 8 is held for both passes and the global counter is restored afterwards.
    frame_counter = 8;
    Bridge copy = bridge;
    const rdtest::TwoPictures p = rdtest::draw_both_ways(size, size, view, [&] {
        // Drawing advances each effect's counter, so every pass draws a fresh copy of the
        // untouched bridge; this lets the direct and replayed pictures start from the same
        // counters.
        copy = bridge;
        draw_bridge_damage_effects(&copy, 0, colour_grid, Vec2{-50, 0}, Vec2{50, 0}, Vec2{-50, 300}, Vec2{50, 300}, 1);
    });
    frame_counter = saved_frame;
    EXPECT_GT(rdtest::drawn_pixels(p.at_once), size * size / 20);
    // A difference of up to one pixel between the two pictures is allowed; anything larger fails.
    EXPECT_EQ(rdtest::differing_beyond_a_pixel(p.at_once, p.replayed, size, size), 0);
    EXPECT_TRUE(rdtest::write_picture("bridge_effects.png", size, size, p.at_once));
}

}  // namespace
