// Craft drawing in recorded mode: what each of the fourteen looks calls and draws, the states
// draw_craft runs (appearing, alive, hit, dying, culled, hidden), the fields it owns and where
// it hands the craft to the game's death step.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "hud/particle_pools.h"
#include "objects/craft_drawing.h"
#include "objects/object_hooks.h"
#include "object_draw_support.h"
#include "support/fatal_exit_line.h"
#include "support/view_setting.h"
#include "world/craft_records.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

using namespace objtest;

constexpr int32_t craft_seed = 1234;  // 1234 mod 150 = 34, mod 30 = 4, mod 20 = 14
constexpr int32_t zone_seed = 777;    // mod 5 = 2
constexpr int32_t zone_slot = 3;
constexpr uint32_t test_frame = 7;    // not a multiple of 15: no heading emblem

Zone* test_zone() {
    static Zone* zone = [] {
        Zone* z = new Zone();
        z->header.seed = zone_seed;
        z->header.zone_index = zone_slot;
        return z;
    }();
    return zone;
}

Craft make_craft(int32_t look, int32_t kind = 1) {
    Craft c;
    init_craft_record(&c);
    c.craft_appearance = look;
    c.kind = static_cast<CraftKind>(kind);
    c.zone = test_zone();
    c.position = Vec2{100.0f, 200.0f};
    c.radius = 20.0f;
    c.height = 10.0f;
    c.seed = craft_seed;
    c.health = c.max_health = 10;
    c.colour[0] = 0.9f, c.colour[1] = 0.5f, c.colour[2] = 0.2f;
    c.heading = Vec2{1.0f, 0.0f};
    c.respawn_delay = 300;
    c.low_drag = 1;  // no bob and no object column unless a test wants them
    return c;
}

// The death step of the game, standing in: counted, with the craft it was given and the
// RandomStream as it found it (the object column's draws come after it).
int32_t death_steps = 0;
Craft* stepped = nullptr;
uint32_t draws_before_step = 0;
void count_death_step(Craft* c) {
    ++death_steps;
    stepped = c;
    draws_before_step = crt_rand_state;
}
// The game's count of a line action's frames, standing in: what the drawer reported, in order.
// Each frame the game's count was told of: whether the line, and the craft, were drawn.
using ActionFrame = std::pair<bool, bool>;
std::vector<ActionFrame> action_frames;
void note_action_frame(Craft*, bool line_drawn, bool craft_drawn) { action_frames.push_back({line_drawn, craft_drawn}); }

class CraftDrawing : public ::testing::Test {
protected:
    StandInLists lists;
    uint32_t saved_frame = frame_counter;
    Vec3 saved_eye = eye_position;
    ObjectHooks saved_hooks = object_hooks;
    std::optional<viewtest::ViewSetting> view;
    float saved_phase[4];

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        view.emplace();
        reset_gl_layer_state();
        std::copy(animation_phase, animation_phase + 4, saved_phase);
        for (float& p : animation_phase) p = 0.25f;
        frame_counter = test_frame;
        eye_position = Vec3{100.0f, 200.0f, 310.0f};  // 300 above the craft: class 0
        world.draw_origin[0] = world.draw_origin[1] = world.draw_origin[2] = 0.0f;
        death_steps = 0;
        stepped = nullptr;
        object_hooks.play_craft_death_through = count_death_step;
        object_hooks.count_craft_action_frame = note_action_frame;
        action_frames.clear();
    }
    void TearDown() override {
        view.reset();
        reset_gl_layer_state();
        frame_counter = saved_frame;
        eye_position = saved_eye;
        object_hooks = saved_hooks;
        std::copy(saved_phase, saved_phase + 4, animation_phase);
    }
};

std::vector<int32_t> ids(std::initializer_list<int32_t> l) { return std::vector<int32_t>(l); }
std::vector<int32_t> concat(std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The three layers of the arch at frame k, with the disc between the first two.
std::vector<int32_t> arch_lists(int32_t k, bool disc) {
    std::vector<int32_t> v = {id_ripple_ribbons + k, id_ripple_arcs + k};
    if (disc) v.insert(v.end(), {id_disc, id_circle_outline});
    for (int32_t d : {4, 8}) v.insert(v.end(), {id_ripple_ribbons + (k + d) % 20, id_ripple_arcs + (k + d) % 20});
    return v;
}
std::vector<int32_t> tilted_ring_lists() {
    return {id_disc_large, id_circle, id_radial_ring, id_disc_large, id_circle, id_radial_ring};
}
std::vector<int32_t> wave_ring_lists(int32_t first) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < 20; ++i) v.push_back(id_sine_waves + (first + i) % 20);
    return v;
}

// The first bent curve piece a chain calls: its scale is the chain's.
const RenderOp& first_chain_piece(const std::vector<RenderOp>& ops) {
    static const RenderOp none{};
    for (const RenderOp& o : ops)
        if (o.op == call_list && o.value >= id_curve_slot(0) && o.value < id_curve_slot(k_curve_slot_count)) return o;
    ADD_FAILURE() << "no chain piece";
    return none;
}

// ---- The looks ---------------------------------------------------------------------------

TEST_F(CraftDrawing, DistanceClassesStepEvery500Units) {
    const struct {
        float d;
        int32_t cls;
    } cases[] = {{0.0f, 0}, {500.0f, 0}, {501.0f, 1}, {1000.0f, 1}, {1200.0f, 2}, {2000.0f, 3},
                 {2500.0f, 4}, {2500.5f, 5}, {3000.0f, 5}, {1e9f, 5}};
    for (const auto& c : cases) EXPECT_EQ(craft_distance_class(c.d), c.cls) << c.d;
}

// Lists each look calls, and the draws it takes besides its arch sparks (three each).
TEST_F(CraftDrawing, EachLookCallsItsListsAndTakesItsDraws) {
    const int32_t k = (craft_seed + int32_t(test_frame)) % 20;  // arch and wave frame: 1
    const struct {
        int32_t look, kind, max_health;
        std::vector<int32_t> lists;  // empty: checked by the case's own rule below
        int64_t draws;
    } cases[] = {
        {1, 1, 10, ids({id_disc_large, id_circle}), 75},
        {2, 1, 10, tilted_ring_lists(), 0},
        {3, 1, 10, ids({id_disc_large, id_circle}), 75},
        {5, 1, 10, ids({id_impostor(0, 150 + 128)}), 0},
        {6, 1, 10, ids({id_impostor(0, 150 + 34)}), 0},
        {7, 1, 10, ids({id_branching(1, 2, 4)}), 0},
        {8, 1, 10, ids({id_spiral, id_wire_sphere, id_disc, id_circle_outline}), 75},
        {9, 4, 1000, concat(arch_lists(k, true), wave_ring_lists(k)), 180},
        {9, 4, 1001, concat(arch_lists(k, true), wave_ring_lists(k)), 183},
        {11, 1, 10, concat(ids({id_ribbon_chain(3, 2, 14), id_ribbon_chain(3, 5, 2)}), arch_lists(k, false)), 180},
        {12, 3, 10, concat(ids({id_impostor(1, 900 + 34), id_impostor(1, 900 + 34), id_impostor(1, 900 + 34)}),
                           tilted_ring_lists()), 1},
        {14, 5, 10, ids({id_radial_ring, id_radial_ring, id_disc_large, id_circle}), 75},
        {0, 1, 10, ids({id_disc_large}), 0},
        {15, 1, 10, ids({id_disc_large}), 0},
    };
    for (const auto& c : cases) {
        Craft craft = make_craft(c.look, c.kind);
        craft.max_health = craft.health = c.max_health;
        const int32_t live = read_particle_live_count(effect_particles);
        const Recorded r = record_counted([&] { draw_craft_look(craft, 0, zone_seed); });
        const int32_t sparks = read_particle_live_count(effect_particles) - live;
        EXPECT_EQ(list_calls(r.ops), c.lists) << "look " << c.look;
        EXPECT_EQ(r.draws, c.draws + 3 * sparks) << "look " << c.look;
        EXPECT_EQ(matrix_stack_depth, 0) << "look " << c.look;
        if (c.look == 11) {
            EXPECT_EQ(count_ops(r.ops, enable_cap), 1);
            EXPECT_EQ(r.ops.front().op, enable_cap);
            EXPECT_EQ(r.ops.front().param, int32_t(GL_STENCIL_TEST));
            EXPECT_EQ(r.ops.back().op, disable_cap);
            EXPECT_EQ(r.ops.back().param, int32_t(GL_STENCIL_TEST));
        }
    }
}

TEST_F(CraftDrawing, ArchSparksAreOneAttemptInSixteenAndGoToTheEffectPool) {
    Craft craft = make_craft(9, 4);
    reset_particle_pool(&effect_particles);
    const Recorded r = record_counted([&] { draw_craft_look(craft, 0, zone_seed); }, 4242);
    const int32_t sparks = read_particle_live_count(effect_particles);
    EXPECT_EQ(r.draws, 180 + 3 * sparks);
    EXPECT_EQ(sparks, 1);  // pinned for seed 4242
    for (int32_t i = 0; i < particle_pool_capacity; ++i) {
        const Particle& p = effect_particles.particles[i];
        if (!particle_alive(p)) continue;
        EXPECT_EQ(p.kind, ParticleKind::point);
        EXPECT_EQ(p.zone, zone_slot);
        EXPECT_EQ(p.velocity[2], 13.0f);
        EXPECT_FLOAT_EQ(p.decay, 0.04f);
        EXPECT_GE(p.colour[0], 0.5f);
        EXPECT_LE(std::hypot(p.position[0] - 100.0f, p.position[1] - 200.0f), 0.5f * 40.0f + 1e-3f);
    }
    reset_particle_pool(&effect_particles);
}

TEST_F(CraftDrawing, StarGlyphShowsARandomGroupTwoImpostorAndRibbonLookTwoRandomRibbons) {
    for (uint32_t seed : {1u, 99u, 31337u}) {
        Craft star = make_craft(10);
        crt_srand(seed);
        const int32_t d = crt_rand();
        const Recorded r = record_counted([&] { draw_craft_look(star, 0, zone_seed); }, seed);
        EXPECT_EQ(list_calls(r.ops), ids({id_disc, id_impostor(1, 300 + d % 150), id_star}));
        EXPECT_EQ(r.draws, 1);

        for (int32_t kind : {7, 1}) {
            Craft ribbons = make_craft(13, kind);
            crt_srand(seed);
            crt_rand(), crt_rand(), crt_rand();  // the colour
            const int32_t d1 = crt_rand(), d2 = crt_rand();
            const Recorded q = record_counted([&] { draw_craft_look(ribbons, 2, zone_seed); }, seed);
            std::vector<int32_t> expected = {id_ribbons + d1 % 20, id_ribbons + d2 % 20, id_circle_outline};
            if (kind != 7) expected.insert(expected.end(), {id_impostor(2, 750 + 34), id_impostor(2, 750 + 34)});
            EXPECT_EQ(list_calls(q.ops), expected) << "kind " << kind;
            EXPECT_EQ(q.draws, 5);
            // The circle outline: white for a ring craft, red for the others; 7 lower for kind 7.
            const RenderOp& circle = *std::find_if(q.ops.begin(), q.ops.end(), [](const RenderOp& o) {
                return o.op == call_list && o.value == id_circle_outline;
            });
            EXPECT_EQ(circle.color[1], kind == 7 ? 1.0f : 0.0f);
            EXPECT_EQ(circle.matrix[14], kind == 7 ? 10.0f : 17.0f);
        }
    }
}

TEST_F(CraftDrawing, CoarserListsWithDistance) {
    const struct {
        int32_t cls, ribbon_level, impostor_level;
    } cases[] = {{0, 3, 1}, {2, 5, 3}, {4, 7, 5}, {5, 7, 6}};
    for (const auto& c : cases) {
        Craft ribbons = make_craft(11);
        EXPECT_EQ(list_calls(record([&] { draw_craft_look(ribbons, c.cls, zone_seed); })).front(),
                  id_ribbon_chain(c.ribbon_level, 2, 14));
        Craft spinning = make_craft(12, 3);
        EXPECT_EQ(list_calls(record([&] { draw_craft_look(spinning, c.cls, zone_seed); })).front(),
                  id_impostor(c.impostor_level, 934));
    }
}

TEST_F(CraftDrawing, HealthDimsOnlyWhatItsLookSays) {
    // Look 11: the second ribbon copy fades with health whatever shows_health says.
    Craft c = make_craft(11);
    c.health = 5;
    c.shows_health = 0;
    const std::vector<RenderOp> ops = record([&] { draw_craft_look(c, 0, zone_seed); });
    const float g = std::fabs(std::sin(float(craft_seed) / 32767.0f * 6.283f + 0.25f * 6.283f));
    std::vector<float> greys;
    for (const RenderOp& op : ops)
        if (op.op == call_list && op.value >= 300000 && op.value < 400000) greys.push_back(op.color[0]);
    ASSERT_EQ(greys.size(), 2u);
    EXPECT_FLOAT_EQ(greys[0], g);
    EXPECT_FLOAT_EQ(greys[1], g * 0.5f);
    // Look 1 dims its circle by health only with shows_health.
    for (uint8_t shows : {0, 1}) {
        Craft d = make_craft(1);
        d.health = 5;
        d.shows_health = shows;
        const std::vector<RenderOp> disc = record([&] { draw_craft_look(d, 0, zone_seed); });
        EXPECT_FLOAT_EQ(disc[1].color[0], 0.9f * (shows ? 0.5f : 1.0f)) << int(shows);
    }
    // Look 12 at rest is a dim yellow (g = 0.3); at scale 0 full yellow, unless the white chance.
    Craft rest = make_craft(12, 3);
    const std::vector<RenderOp> at_rest = record([&] { draw_craft_look(rest, 0, zone_seed); });
    EXPECT_TRUE((at_rest[0].color[0] == 0.3f && at_rest[0].color[2] == 0.0f) || at_rest[0].color[2] == 1.0f);
}

TEST_F(CraftDrawing, LookFourEndsTheProcess) {
    Craft c = make_craft(4);
    EXPECT_FATAL_EXIT(record([&] { draw_craft_look(c, 0, zone_seed); }), 57362, "craft drawn with look 4");
}

// ---- draw_craft's states -----------------------------------------------------------------

TEST_F(CraftDrawing, AliveCraftDrawsItsLookUnlitInsideBalancedState) {
    Craft c = make_craft(5);
    const Recorded r = record_counted([&] { draw_craft(c); });
    ASSERT_EQ(r.ops.size(), 4u);
    EXPECT_EQ(r.ops[0].op, modelview_mode);
    EXPECT_EQ(r.ops[1].op, disable_cap);
    EXPECT_EQ(r.ops[1].param, int32_t(GL_LIGHTING));
    EXPECT_EQ(r.ops[2].value, id_impostor(0, 278));
    EXPECT_EQ(r.ops[3].op, enable_cap);
    EXPECT_EQ(r.draws, 0);
    EXPECT_EQ(lighting_off_guard, 0);
    EXPECT_EQ(matrix_stack_depth, 0);
    EXPECT_EQ(shader_stack_depth, 0);
    EXPECT_EQ(death_steps, 1) << "every craft drawn goes through the death step";
}

TEST_F(CraftDrawing, BobbingCraftRisesAndDrawsItsObjectColumn) {
    const struct {
        uint8_t pooled, low_drag;
        int32_t kind;
        bool bobs;
    } cases[] = {{0, 0, 1, true}, {1, 0, 7, false}, {1, 0, 8, true}, {0, 1, 1, false}, {1, 1, 8, false}};
    for (const auto& k : cases) {
        Craft c = make_craft(5, k.kind);
        c.pooled = k.pooled;
        c.low_drag = k.low_drag;
        const Recorded r = record_counted([&] { draw_craft(c); });
        const std::vector<int32_t> calls = list_calls(r.ops);
        int32_t column_objects = 0, column_chains = 0;
        for (int32_t id : calls) {
            column_objects += id >= id_object(3, 0) && id < id_object(4, 0);
            column_chains += id >= 500000 && id < 600000 && (id % 10) == 2;
        }
        EXPECT_EQ(column_objects, k.bobs ? 12 : 0) << "kind " << k.kind;
        EXPECT_EQ(column_chains, k.bobs ? 6 : 0);
        EXPECT_EQ(r.draws, k.bobs ? 24 : 0);
        const float s = float(craft_seed) / 32767.0f;
        const float bob = k.bobs ? 20.0f * std::sin((s * 1.33f + 0.33f) * 0.25f * 6.283f + float(craft_seed) * 6.283f / 32767.0f)
                                 : 0.0f;
        EXPECT_NEAR(r.ops[2].matrix[14], bob, 1e-4f) << "the look is raised by the bob";
    }
}

TEST_F(CraftDrawing, AppearAnimationRunsTenDrawnFramesAndEndsOnTheEleventh) {
    Craft c = make_craft(5);
    c.fan_active = 1;
    c.fan_step = 0;
    c.fan_steps = 10;
    for (int32_t frame = 0; frame < 10; ++frame) {
        const Recorded r = record_counted([&] { draw_craft(c); });
        const std::vector<int32_t> calls = list_calls(r.ops);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), id_parabola), 10) << frame;
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](int32_t id) { return id >= 400000 && id < 500000; }), 16);
        EXPECT_EQ(r.draws, 20 + 3) << "two per spoke, three for the chain colour";
        EXPECT_EQ(shader_state_list[0].prog_value, 51);
        EXPECT_EQ(c.fan_step, frame + 1);
        EXPECT_EQ(c.fan_active, 1);
        // The chain shrinks: its first piece scaled by (10 - step) / 10 x r x 6.283.
        const RenderOp& first = first_chain_piece(r.ops);
        EXPECT_NEAR(first.matrix[10], float(10 - frame) / 10.0f * 20.0f * 6.283f, 1e-3f);
    }
    const Recorded last = record_counted([&] { draw_craft(c); });
    EXPECT_EQ(c.fan_active, 0);
    EXPECT_EQ(c.fan_step, 0);
    EXPECT_EQ(list_calls(last.ops), ids({id_impostor(0, 278)}));
    EXPECT_EQ(last.draws, 0);
}

TEST_F(CraftDrawing, HitRingRunsTwentyTwoDrawsForDamageOnly) {
    for (int32_t type : {1, 3, 4}) {
        Craft c = make_craft(5);
        c.hit_flash = 1;
        c.hit_flash_frame = 0;
        c.hit_type = static_cast<CraftHitType>(type);
        int32_t draws_with_flash = 0;
        for (int32_t frame = 0; frame < 30 && c.hit_flash; ++frame) {
            record([&] { draw_craft(c); });
            ++draws_with_flash;
        }
        if (type == 1) {
            EXPECT_EQ(draws_with_flash, 22);
            EXPECT_EQ(c.hit_flash_frame, 22);
        } else {
            EXPECT_EQ(c.hit_flash, 1) << "suck and blow set the flag but draw no ring";
            EXPECT_EQ(c.hit_flash_frame, 0);
        }
    }
}

TEST_F(CraftDrawing, APendingDeathIsDrawnAsUsualThenHandedToTheDeathStep) {
    Craft c = make_craft(5);
    c.dead = 1;
    c.death_pending = 1;
    c.death_style = craft_death_plain;
    const std::vector<RenderOp> ops = record([&] { draw_craft(c); });
    EXPECT_EQ(list_calls(ops), ids({id_impostor(0, 278)})) << "drawn as usual";
    EXPECT_EQ(death_steps, 1);
    EXPECT_EQ(stepped, &c);
    EXPECT_EQ(c.death_pending, 1) << "the drawer leaves the death to the step";
    EXPECT_EQ(c.respawn_frame, 0);
    // Once the death has played through, hidden: nothing drawn, no timer moves, no step.
    c.death_pending = 0;
    c.hit_flash = 1, c.hit_type = craft_hit_weapon;
    EXPECT_TRUE(record([&] { draw_craft(c); }).empty());
    EXPECT_EQ(c.hit_flash_frame, 0);
    EXPECT_EQ(death_steps, 1);
}

TEST_F(CraftDrawing, BurstDeathGrowsItsChainAndFlickersByTheDeathFrame) {
    Craft c = make_craft(5);
    c.dead = 1;
    c.death_animating = 1;
    c.death_style = craft_death_ring;
    c.death_length = 10;
    for (int32_t frame = 1; frame <= 10; ++frame) {
        c.death_frame = frame;
        const Recorded r = record_counted([&] { draw_craft(c); });
        // The burst chain under value 50, then the look under a value 2..11; each pop of the
        // last state is a return to the base program.
        ASSERT_EQ(shader_record_index, 2u);
        EXPECT_EQ(shader_state_list[0].prog_value, 50);
        EXPECT_GE(shader_state_list[1].prog_value, 2);
        EXPECT_LE(shader_state_list[1].prog_value, 11);
        EXPECT_EQ(count_ops(r.ops, pop_to_base_shader), 2);
        EXPECT_EQ(r.draws, 3 + 1);
        const RenderOp& first = first_chain_piece(r.ops);
        EXPECT_NEAR(first.matrix[10], float(frame) / 10.0f * 20.0f * 6.283f, 1e-3f) << "grows by a tenth";
        EXPECT_EQ(shader_stack_depth, 0);
    }
    EXPECT_EQ(death_steps, 10);
}

TEST_F(CraftDrawing, CulledCraftStillGoesThroughTheDeathStepButDrawsNoLook) {
    // Culled by distance, by the view with its column reaching into the view (only spheres
    // wider than the craft's are seen), and by the view with the column outside it too: the column then records nothing but takes its draws.
    const struct { bool by_distance; float reaching; size_t calls; } rows[] = {
        {true, 1e30f, 18}, {false, 100.0f, 18}, {false, 1e30f, 0}};
    std::vector<uint32_t> draws;
    for (const auto& row : rows) {
        const bool by_distance = row.by_distance;
        Craft c = make_craft(5);
        c.low_drag = 0;  // bobbing: the object column is drawn even when culled
        c.fan_active = 1, c.fan_steps = 10, c.fan_step = 3;
        c.action_active = 1, c.action_mode = 1, c.action_duration = 5, c.action_timer = 2;
        c.hit_flash = 1, c.hit_type = craft_hit_weapon;
        c.dead = 1, c.death_pending = 1, c.death_style = craft_death_plain;
        if (by_distance) eye_position = Vec3{100.0f, 200.0f + 8001.0f, 10.0f};
        else view->show_wider_than(row.reaching);
        set_live_rand(true);
        crt_rand_state = 12345u;
        const std::vector<RenderOp> ops = record([&] { draw_craft(c); });
        const std::vector<int32_t> calls = list_calls(ops);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), id_impostor(0, 278)), 0);
        EXPECT_EQ(count_ops(ops, disable_cap), 0) << "no lighting switch";
        EXPECT_EQ(calls.size(), row.calls) << "the object column alone, where it reaches the view";
        draws.push_back(crt_rand_state);
        EXPECT_EQ(c.fan_step, 3) << "the appear animation waits";
        EXPECT_EQ(c.action_timer, 2) << "the line effect waits";
        EXPECT_EQ(action_frames, std::vector<ActionFrame>(1, {false, false})) << "a frame without the line or the craft";
        action_frames.clear();
        EXPECT_EQ(c.hit_flash_frame, 1) << "the hit ring runs";
        EXPECT_EQ(death_steps, 1);
        EXPECT_NE(draws_before_step, crt_rand_state) << "the column's draws come after the step";
        death_steps = 0;
        eye_position = Vec3{100.0f, 200.0f, 310.0f};
        view->show_all();
    }
    // The same draws on every row: a column outside the view takes its two draws a layer.
    EXPECT_NE(draws[0], 12345u);
    EXPECT_EQ(draws[1], draws[0]);
    EXPECT_EQ(draws[2], draws[0]) << "a column outside the view takes its draws all the same";
}

// A running line action is drawn as a line job every frame and reported to the game's count as
// drawn; the drawer itself neither counts nor ends it. Without the line (another action mode)
// the frame is reported as one that drew the craft but not the line.
TEST_F(CraftDrawing, LineEffectDrawsAsALineJobAndLeavesTheCountToTheGame) {
    const struct {
        int32_t mode;
        int32_t jobs;
        bool drawn;
    } rows[] = {{1, 4, true}, {2, 0, false}};
    for (const auto& row : rows) {
        Craft c = make_craft(5);
        c.action_active = 1;
        c.action_mode = row.mode;
        c.action_duration = 3;
        c.action_timer = 1;
        c.action_vector = Vec2{30.0f, 0.0f};
        action_frames.clear();
        int32_t jobs = 0;
        for (int32_t frame = 0; frame < 4; ++frame) {
            reset_render_jobs();
            record([&] { draw_craft(c); });
            jobs += array_op_count == 1 && array_op_list[0].op == job_lines;
        }
        EXPECT_EQ(jobs, row.jobs) << row.mode;
        EXPECT_EQ(action_frames, std::vector<ActionFrame>(4, {row.drawn, true})) << row.mode;
        EXPECT_EQ(c.action_active, 1) << row.mode;
        EXPECT_EQ(c.action_timer, 1) << row.mode;
    }
}

// Mended: with the frame's jobs used up a line-action craft is drawn without its line, where it
// ended the process: no job and no point, and the rest as drawn with a job, the line's draws
// and the game's count of the frame included.
TEST_F(CraftDrawing, LineEffectWithTheFramesJobsUsedUpIsDropped) {
    Recorded drawn[2];
    for (int used_up : {0, 1}) {
        Craft c = make_craft(5);
        c.action_active = 1;
        c.action_mode = 1;
        c.action_duration = 3;
        c.action_timer = 1;
        c.action_vector = Vec2{30.0f, 0.0f};
        action_frames.clear();
        reset_render_jobs();
        if (used_up) render_job_counter = render_job_slots - 1;
        drawn[used_up] = record_counted([&] { draw_craft(c); });
        EXPECT_EQ(array_op_count, used_up ? 0u : 1u) << used_up;
        EXPECT_EQ(line_buffer_index, used_up ? 0 : 12 * 3) << used_up;
        EXPECT_EQ(render_job_counter, used_up ? render_job_slots - 1 : first_frame_job) << used_up;
        EXPECT_EQ(action_frames, std::vector<ActionFrame>(1, {true, true})) << used_up;
    }
    EXPECT_GE(drawn[0].draws, 24) << "the line's three sparks take eight draws each";
    EXPECT_EQ(drawn[1].draws, drawn[0].draws);
    EXPECT_EQ(list_calls(drawn[1].ops), list_calls(drawn[0].ops));
    EXPECT_EQ(drawn[1].ops.size(), drawn[0].ops.size());
    reset_render_jobs();
}

TEST_F(CraftDrawing, SizeEasesTowardsItsTargetAndRestsWithoutAHold) {
    Craft c = make_craft(5);
    c.scale = 0.5f;
    c.scale_target = 2.0f;
    c.scale_step = 0.2f;
    c.scale_hold = 1;
    record([&] { draw_craft(c); });
    EXPECT_FLOAT_EQ(c.scale, 0.7f) << "held: towards the hit's target by its step";
    EXPECT_EQ(c.scale_hold, 0);
    record([&] { draw_craft(c); });
    EXPECT_EQ(c.scale_target, 1.0f);
    EXPECT_EQ(c.scale_step, 1.0f);
    EXPECT_EQ(c.scale, 1.0f) << "released: the step is the rest size, so it is back at rest at once";
    c.scale = 1.0005f;
    record([&] { draw_craft(c); });
    EXPECT_EQ(c.scale, 1.0f) << "within 0.001 it snaps";
}

TEST_F(CraftDrawing, HiddenCraftMovesNothing) {
    Craft c = make_craft(5);
    c.dead = 1;
    c.fan_active = 1, c.fan_steps = 10;
    c.scale = 0.5f;
    const Craft before = c;
    const Recorded r = record_counted([&] { draw_craft(c); });
    EXPECT_TRUE(r.ops.empty());
    EXPECT_EQ(r.draws, 0);
    EXPECT_EQ(c.fan_step, before.fan_step);
    EXPECT_EQ(c.scale, before.scale);
}

TEST_F(CraftDrawing, ZeroDenominatorsAndAMissingZoneGiveNoNaN) {
    // Health of 0 / 0 shown: the circle goes black rather than NaN.
    Craft dim = make_craft(1);
    dim.health = dim.max_health = 0;
    dim.shows_health = 1;
    const std::vector<RenderOp> disc = record([&] { draw_craft_look(dim, 0, zone_seed); });
    EXPECT_EQ(disc[1].color[0], 0.0f);
    // A burst death of length 0 draws its chain at size 0; a craft without a zone dies with
    // zone -1 and the zone seed 0.
    Craft lost = make_craft(7);
    lost.zone = nullptr;
    lost.dead = 1, lost.death_animating = 1, lost.death_style = craft_death_ring, lost.death_length = 0, lost.death_frame = 0;
    const std::vector<RenderOp> ops = record([&] { draw_craft(lost); });
    EXPECT_EQ(first_chain_piece(ops).matrix[0], 0.0f);
    const std::vector<int32_t> calls = list_calls(ops);
    EXPECT_NE(std::find(calls.begin(), calls.end(), id_branching(1, 0, craft_seed % 30)), calls.end());
    EXPECT_EQ(death_steps, 1);
}

}  // namespace
