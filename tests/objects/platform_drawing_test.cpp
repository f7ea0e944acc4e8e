// Platform drawing in recorded mode: the visibility rules and levels of detail of every type,
// the op stream of each type in each state, and the game's rules it calls at their places
// (pushes, pulses, island respawns and marks), which change nothing here; dome sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "hud/particle_pools.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/object_hooks.h"
#include "objects/platform_drawing.h"
#include "object_draw_support.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "support/view_setting.h"
#include "world/hud_sprites.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

using T = PlatformType;

constexpr int32_t near_list = 901, far_list = 902, cap_list = 907;
constexpr int32_t platform_prog = 7, island_prog = 9;
constexpr float base_height = 10.0f;

// The game's rules the drawer calls, recorded in order: they change nothing here.
struct CraftCall {
    int kind;  // 0 respawn, 1 killing pulse, 2 holding pulse
    float x, y, radius;
};
std::vector<CraftCall> craft_calls;
std::vector<const Platform*> pushes;
std::vector<Vec2> marks;

void fake_respawn(Zone*, const float p[3], const float*, float, const float*, int32_t) {
    craft_calls.push_back({0, p[0], p[1], 0.0f});
}
void fake_kill(Zone*, Platform*, Vec2 c, float r) { craft_calls.push_back({1, c.x, c.y, r}); }
void fake_hold(Zone*, Platform*, Vec2 c, float r) { craft_calls.push_back({2, c.x, c.y, r}); }
void fake_push(const Platform& p) { pushes.push_back(&p); }
void fake_mark(Landscape*, Vec2 point) { marks.push_back(point); }

class PlatformDrawing : public ::testing::Test {
protected:
    Zone* zone = nullptr;
    Platform* p = nullptr;
    static Landscape* land;
    objtest::KeptTables kept;

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (world.zone_slots[0] == nullptr) world.zone_slots[0] = new Zone();
        zone = world.zone_slots[0];
        zone->header.base_height = base_height;
        zone->header.origin[0] = 1000.0f;
        zone->header.origin[1] = 2000.0f;
        zone->header.origin[2] = 30.0f;
        make_rect(&zone->header.arena_rect, -5000.0f, -5000.0f, 5000.0f, 5000.0f);
        if (!land) land = allocate_landscape();
        make_rect(&land->rect, -5000.0f, -5000.0f, 5000.0f, 5000.0f);
        LandscapeIsland& isle = land->islands[1];
        make_rect(&isle.rect, 0.0f, 0.0f, 200.0f, 100.0f);
        isle.texture = 4242;
        for (int k = 0; k < 8; ++k) {
            isle.lists[k] = 600 + k;
            isle.lists_b[k] = 700 + k;
        }
        isle.centre[0] = 150.0f;
        isle.centre[1] = 60.0f;
        isle.radius = 333.0f;
        zone->landscape = nullptr;
        kept.keep(zone_shader_table[0]);
        zone_shader_table[0].platform_prog = platform_prog;
        zone_shader_table[0].platform_detail_prog = island_prog;
        object_hooks = ObjectHooks{.respawn_next_pool_craft = fake_respawn,
                                   .run_holding_pulse = fake_hold,
                                   .run_killing_pulse = fake_kill,
                                   .push_ship_off_platform = fake_push,
                                   .mark_ground_under = fake_mark};
        view.emplace();
        view->put_eye_above(100.0f, 50.0f, base_height, 1000.0f);
        craft_calls.clear();
        pushes.clear();
        marks.clear();
        kept.keep(world.ship);
        world.ship.pose.ship_position.x = world.ship.pose.ship_position.y = 9000.0f;
        world.ship.pose.ship_zone = 0;
        world.ship.pose.ship_radius = 20.0f;
        world.ship.pose.airborne = 0;
        kept.keep(frame_counter) = 1000;
        kept.keep(animation_phase);
        set_live_rand(true);
        crt_srand(4711);
        // Stand-in list ids, put back when the test ends: the picture tests call the real lists.
        kept.keep(half_shell_lods);
        kept.keep(noisy_sphere_lods);
        kept.keep(square_frame_list);
        kept.keep(model_library.tile_column_list_ids);
        kept.keep(model_library.ring_list_ids);
        for (int k = 0; k < 8; ++k) {
            half_shell_lods[k] = 5100 + k;
            noisy_sphere_lods[k] = 5200 + k;
        }
        square_frame_list[0] = 5400;
        for (int l = 0; l < 8; ++l)
            for (int s = 0; s < 20; ++s) model_library.tile_column_list_ids[l][s] = 5300 + l * 20 + s;
        for (int r = 0; r < 20; ++r)
            for (int v = 0; v < 8; ++v) model_library.ring_list_ids[r][v] = 5500 + r * 8 + v;
        begin_recording();
    }
    void TearDown() override {
        deferred_draw_mode = 0;
        reset_render_pass();
        shader_stack_depth = 0;
        matrix_stack_depth = 0;
        lighting_off_guard = 0;
        object_hooks = ObjectHooks{};
        view.reset();
        if (p) free_platform_appendage(p);
        zone->landscape = nullptr;
        set_live_rand(true);
    }
    void begin_recording() {
        deferred_draw_mode = 1;
        reset_render_pass();
        shader_stack_depth = 0;
        matrix_stack_depth = 0;
        lighting_off_guard = 0;
        load_identity_current_matrix();
    }
    Platform* make(T type) {
        p = &zone->platforms[0];
        free_platform_appendage(p);
        init_platform(p);
        make_polygon_outline(&p->outline, Vec2{100.0f, 50.0f}, 6, 120.0f, 0);
        p->outline.top_height = 150.0f;
        p->outline.list_ids[outline_body_list] = near_list;
        p->outline.list_ids[outline_second_body_list] = far_list;
        p->outline.list_ids[outline_wall_list] = cap_list;
        p->outline.seed = 4321;
        p->outline.id = 77;
        p->type = type;
        p->zone_index = 0;
        p->size = 200.0f;
        p->wall_height = 300.0f;
        p->seed = 1234;
        p->island_index = 1;
        if (type == T::island) zone->landscape = land;
        return p;
    }
    uint32_t ops() const { return queue_length.load(); }
    int32_t count(uint8_t op, int32_t value = -1) const {
        int32_t n = 0;
        for (uint32_t k = 0; k < ops(); ++k) n += render_queue[k].op == op && (value == -1 || render_queue[k].value == value);
        return n;
    }
    bool only_shader_state() const {
        return ops() == 2 && render_queue[0].op == apply_shader && render_queue[1].op == pop_to_base_shader &&
               shader_state_list[0].prog_value == platform_prog && shader_state_list[0].mode == 1;
    }
    void draw() {
        begin_recording();
        draw_platform(p);
    }
    // The point of the view tests: the outline's centre, or the island's, at the base height.
    Vec3 view_point() const {
        return p->type == T::island ? Vec3{150.0f, 60.0f, base_height} : Vec3{100.0f, 50.0f, base_height};
    }
    void set_eye_distance(float d) {
        const Vec3 v = view_point();
        view->put_eye_above(v.x, v.y, v.z, d);
    }
    std::optional<viewtest::ViewSetting> view;
};

Landscape* PlatformDrawing::land = nullptr;

struct TypeLimits {
    T type;
    float cull;    // eye distance beyond which nothing is drawn
    float sphere;  // the radius of the frustum test
};
// r 120, outline height 150, size 200, island radius 333.
constexpr TypeLimits type_limits[] = {
    {T::screen_box, 25000, 150},   {T::screen_box_b, 25000, 150}, {T::window_pad, 20000, 150},
    {T::code_box, 20000, 150},     {T::emitter_pad, 20000, 240},  {T::shell_pad, 20000, 300},
    {T::sphere_pad, 20000, 240},   {T::bar_stack, 20000, 390},    {T::charge_strip, 15000, 150},
    {T::guarded_pad, 20000, 300},  {T::island, 20000, 333},       {T::bridge_gate, 20000, 150},
    {T::shape_gate, 20000, 150},
};

TEST_F(PlatformDrawing, CulledOrFarTypesRecordOnlyTheirShaderState) {
    for (const TypeLimits& t : type_limits) {
        make(t.type);
        set_eye_distance(1000.0f);
        view->hide_all();
        draw();
        EXPECT_TRUE(only_shader_state()) << int(t.type) << " culled: " << ops();
        // The sphere of the tests: its edges along x and z just inside and just outside a plane.
        const Vec3 v = view_point();
        const float centre[3] = {v.x, v.y, v.z};
        for (int axis : {0, 2})
            for (float sign : {1.0f, -1.0f}) {
                const float edge = centre[axis] + sign * t.sphere;
                view->cut_at(axis, sign, edge - sign * 0.5f);
                draw();
                EXPECT_FALSE(only_shader_state() && quad_record_index == 0)
                    << int(t.type) << " edge inside on axis " << axis << " sign " << sign;
                view->cut_at(axis, sign, edge + sign * 0.5f);
                draw();
                EXPECT_TRUE(only_shader_state()) << int(t.type) << " edge outside on axis " << axis << " sign " << sign;
            }
        view->show_all();
        set_eye_distance(t.cull + 1.0f);
        draw();
        EXPECT_TRUE(only_shader_state()) << int(t.type) << " far: " << ops();
        set_eye_distance(t.cull - 1.0f);
        draw();
        EXPECT_GT(ops(), 2u) << int(t.type) << " near the limit";
        EXPECT_EQ(shader_stack_depth, 0) << int(t.type);
        EXPECT_EQ(matrix_stack_depth, 0) << int(t.type);
        EXPECT_EQ(lighting_off_guard, 0) << int(t.type);
    }
}

// Bodies: every type but the guarded pad calls the near list once, the strip its far list
// when beyond 5,000; the gate and island programs stand between the zone's.
TEST_F(PlatformDrawing, VisibleTypesCallTheirBodyLists) {
    struct Case {
        T type;
        float distance;
        int32_t near, far;
    };
    const Case cases[] = {
        {T::screen_box, 1000, 1, 0},  {T::screen_box_b, 1000, 1, 0}, {T::window_pad, 1000, 1, 0},
        {T::code_box, 1000, 1, 0},    {T::emitter_pad, 1000, 1, 0},  {T::shell_pad, 1000, 1, 0},
        {T::sphere_pad, 1000, 1, 0},  {T::bar_stack, 1000, 1, 0},    {T::charge_strip, 1000, 1, 0},
        {T::charge_strip, 6000, 0, 1}, {T::guarded_pad, 1000, 0, 0}, {T::island, 1000, 1, 0},
        {T::bridge_gate, 1000, 1, 0}, {T::shape_gate, 1000, 1, 0},
    };
    for (const Case& c : cases) {
        make(c.type);
        set_eye_distance(c.distance);
        draw();
        EXPECT_EQ(count(call_list, near_list), c.near) << int(c.type);
        EXPECT_EQ(count(call_list, far_list), c.far) << int(c.type);
        EXPECT_EQ(render_queue[0].op, apply_shader);
        EXPECT_EQ(shader_state_list[0].prog_value, platform_prog);
        EXPECT_EQ(render_queue[ops() - 1].op, pop_to_base_shader) << int(c.type);
        EXPECT_EQ(shader_stack_depth, 0);
    }
}

TEST_F(PlatformDrawing, EmptySlotsRecordNothingAndUnknownTypesOnlyTheirBody) {
    make(T::empty);
    draw();
    EXPECT_EQ(ops(), 0u);
    EXPECT_EQ(shader_stack_depth, 0);
    for (int32_t type : {0, 14, -7}) {
        make(static_cast<T>(type));
        draw();
        ASSERT_EQ(ops(), 3u) << type;
        EXPECT_EQ(render_queue[0].op, apply_shader);
        EXPECT_EQ(render_queue[1].op, call_list);
        EXPECT_EQ(render_queue[1].value, near_list);
        EXPECT_EQ(render_queue[2].op, pop_to_base_shader);
    }
    // A zone without a fragment program selector pushes the fixed-function state.
    zone_shader_table[0].platform_prog = 0;
    make(T::none);
    draw();
    EXPECT_EQ(shader_state_list[0].mode, 0);
}

TEST_F(PlatformDrawing, LevelOfDetailFollowsTheEyeDistance) {
    struct Case {
        T type;
        float distance;
        uint8_t op;
        int32_t list;  // -1: the LOD byte of the op instead
        int32_t lod_arg;
    };
    const Case cases[] = {
        // The screen image: op 55 at lod(8, 2000, 1000).
        {T::screen_box, 500, inline_array_op, -1, 0},
        {T::screen_box, 5600, inline_array_op, -1, 3},
        {T::screen_box_b, 24000, inline_array_op, -1, 7},
        // Half shells and noisy spheres at lod(8, 7000, 1000).
        {T::emitter_pad, 7000, call_list, 5100, 0},
        {T::emitter_pad, 10500, call_list, 5103, 0},
        {T::sphere_pad, 19999, call_list, 5207, 0},
        // Radius below 200: the guarded pad's rings two levels finer-grained (coarser).
        {T::guarded_pad, 7000, call_list, 5500 + (1234 % 20) * 8 + 2, 0},
        {T::guarded_pad, 12500, call_list, 5500 + (1234 % 20) * 8 + 7, 0},
        // The core pad's tile column: lodA + 2.
        {T::shell_pad, 8000, call_list, 5300 + 3 * 20 + 1234 % 20, 0},
        // The island's slab: its body list at lod(8, 2000, 500) + 1.
        {T::island, 2000, call_list, 601, 0},
        {T::island, 4600, call_list, 606, 0},
    };
    for (const Case& c : cases) {
        make(c.type);
        set_eye_distance(c.distance);
        draw();
        if (c.list >= 0) {
            EXPECT_GE(count(c.op, c.list), 1) << int(c.type) << " at " << c.distance;
        } else {
            ASSERT_EQ(array_op_count, 2u) << int(c.type);  // the two odd walls
            EXPECT_EQ(array_op_list[0].op, job_lod_points);
            EXPECT_EQ(array_op_list[0].param, 0);
            EXPECT_EQ(array_op_list[0].arg, c.lod_arg) << c.distance;
        }
    }
}

// The island's coloured layers: 50 at the finest level, every fourth at the coarsest.
TEST_F(PlatformDrawing, IslandLayersThinOutWithDistance) {
    struct Case {
        float distance;
        uint32_t quads;
        int32_t shells;
    };
    for (const Case& c : {Case{1000, 50, 2}, Case{3000, 25, 2}, Case{5600, 13, 0}}) {
        make(T::island);
        set_eye_distance(c.distance);
        draw();
        EXPECT_EQ(quad_record_index, c.quads) << c.distance;
        int32_t shells = 0;
        for (uint32_t k = 0; k < ops(); ++k) shells += render_queue[k].op == call_list && render_queue[k].value >= 700 &&
                                                     render_queue[k].value < 708;
        EXPECT_EQ(shells, c.shells) << c.distance;
    }
}

// ---- The game's rules the drawer calls ----------------------------------------------------------

// Every platform that is not empty asks the game to push the ship first, even one that is not
// drawn on a destroyed bridge; a cleared state is the game's to end, never the drawer's.
TEST_F(PlatformDrawing, EveryPlatformAsksForThePushAndLeavesItsClearedState) {
    zone->maze.bridge_count = 3;
    zone->maze.bridges[2].destroyed = 1;
    struct Case {
        T type;
        uint8_t on_bridge, on_hub;
        int32_t index;
        bool drawn;
    };
    for (const Case& c : {Case{T::emitter_pad, 1, 0, 2, false}, Case{T::emitter_pad, 1, 0, 1, true},
                          Case{T::code_box, 1, 1, 2, true}, Case{T::guarded_pad, 0, 0, 2, true},
                          Case{T::empty, 0, 0, 2, false}}) {
        make(c.type);
        p->attached = 1;
        p->on_bridge = c.on_bridge;
        p->on_hub = c.on_hub;
        p->attach_index = c.index;
        p->emitter = p->cleared = p->triggered = 1;
        p->effect_end_frame = 10;
        world.ship.pose.ship_position = Vec2{100.0f, 50.0f};  // on the centre
        pushes.clear();
        draw();
        EXPECT_EQ(ops() > 0, c.drawn) << c.index << " " << int(c.on_hub);
        ASSERT_EQ(pushes.size(), c.type == T::empty ? 0u : 1u) << int(c.type);
        if (!pushes.empty()) {
            EXPECT_EQ(pushes[0], p);
        }
        EXPECT_EQ(world.ship.pose.ship_position.x, 100.0f) << "moved only by the game's rule";
        EXPECT_EQ(p->cleared, 1);
        EXPECT_EQ(p->triggered, 1);
    }
    zone->maze.bridges[2].destroyed = 0;
    zone->maze.bridge_count = 0;
}

// A crown pad's running pulse asks for a dome and hands the game its circle each drawn frame,
// none while culled; the game's rule advances the pulse, not the drawer.
TEST_F(PlatformDrawing, CrownPulseFlagsCraftAndRequestsDomes) {
    make(T::emitter_pad);
    p->animating = 1;
    p->anim_step = 0;
    p->anim_length = 3;
    const float radius = seeded_unit_value(&model_library, 4321, 0) * 120.0f * 4.0f + 120.0f * 4.5f;
    view->hide_all();
    draw();
    EXPECT_EQ(p->anim_step, 0);
    EXPECT_TRUE(craft_calls.empty());
    view->show_all();
    set_eye_distance(10500.0f);  // lod 3
    hud_sprite_request_counter = 0;
    for (auto& r : hud_sprite_records) r.request = 0;
    for (int32_t frame = 1; frame <= 3; ++frame) {
        draw();
        ASSERT_EQ(craft_calls.size(), size_t(frame));
        EXPECT_EQ(craft_calls.back().kind, 2);
        EXPECT_FLOAT_EQ(craft_calls.back().radius, radius);
        EXPECT_FLOAT_EQ(craft_calls.back().x, 100.0f);
        const HudSpriteRecord& s = hud_sprite_records[frame % hud_sprite_capacity];
        EXPECT_EQ(s.request, 1);
        EXPECT_EQ(s.detail, 3);
        EXPECT_EQ(s.radius, static_cast<int32_t>(radius));
        EXPECT_EQ(s.segments, 50);
        EXPECT_EQ(s.rings, 50);
        EXPECT_FLOAT_EQ(s.texture_step, 0.01f);
        EXPECT_EQ(s.random_texture_offset, 0);
        EXPECT_EQ(s.checker, 0);
        EXPECT_FLOAT_EQ(s.texture_scale, 5.0f);
        EXPECT_EQ(s.stride_a, 7);
        EXPECT_EQ(s.stride_b, 11);
        EXPECT_EQ(s.index_offset, 4321);
        EXPECT_EQ(s.plain_outline, 1);
        for (float c : s.outline_colour) EXPECT_TRUE(c >= 0.0f && c <= 1.0f);
        EXPECT_FLOAT_EQ(s.position[0], 1100.0f);
        EXPECT_FLOAT_EQ(s.position[1], 2050.0f);
        EXPECT_FLOAT_EQ(s.position[2], base_height + 1.0f + 30.0f);
    }
    EXPECT_EQ(p->animating, 1);
    EXPECT_EQ(p->anim_step, 0);
}

// More than five domes in a frame: the sixth overwrites the record of the first.
TEST_F(PlatformDrawing, TheSixthDomeRequestReusesTheFirstRecord) {
    hud_sprite_request_counter = 0;
    for (auto& r : hud_sprite_records) r.request = 0;
    for (int32_t k = 0; k < 6; ++k) {
        make(T::emitter_pad);
        p->outline.seed = 100 + k;
        p->animating = 1;
        p->anim_length = 100;
        draw();
    }
    EXPECT_EQ(hud_sprite_records[1].index_offset, 105);
    EXPECT_EQ(hud_sprite_records[2].index_offset, 101);
    EXPECT_EQ(hud_sprite_records[0].index_offset, 104);
    for (const auto& r : hud_sprite_records) EXPECT_EQ(r.request, 1);
}

// The sphere pad's running pulse hands the game a circle growing from r to R0 x 0.99 + r.
TEST_F(PlatformDrawing, SpherePulseKillsInsideAGrowingCircle) {
    struct Case {
        int32_t step, length;
        float radius;
    };
    const float r0 = std::max(120.0f + 200.0f, 120.0f + 150.0f);
    for (const Case& c : {Case{0, 100, 120.0f}, Case{50, 100, r0 * 0.5f + 120.0f},
                          Case{99, 100, r0 * 0.99f + 120.0f}, Case{0, 0, 120.0f}}) {
        make(T::sphere_pad);
        p->animating = 1;
        p->anim_step = c.step;
        p->anim_length = c.length;
        craft_calls.clear();
        draw();
        ASSERT_EQ(craft_calls.size(), 1u);
        EXPECT_EQ(craft_calls[0].kind, 1);
        EXPECT_NEAR(craft_calls[0].radius, c.radius, 1e-3f) << c.step << "/" << c.length;
        EXPECT_FLOAT_EQ(craft_calls[0].x, 100.0f);
        EXPECT_EQ(p->anim_step, c.step) << "advanced by the game's rule only";
    }
    // No pulse: no kill.
    make(T::sphere_pad);
    craft_calls.clear();
    draw();
    EXPECT_TRUE(craft_calls.empty());
}

TEST_F(PlatformDrawing, IslandFaultsEndTheProcess) {
    make(T::island);
    zone->landscape = nullptr;
    EXPECT_FATAL_EXIT(draw_platform(p), 187234, "island platform in a zone without a landscape");
    make(T::island);
    p->outline.segment_count = 0;
    EXPECT_FATAL_EXIT(draw_platform(p), 2424, "island platform outline without segments");
}

// Islands without parts, with no parts in use or with a zero count skip the steps that need
// them: the same draws and ops as a bare island.
TEST_F(PlatformDrawing, IslandsWithoutUsableAppendagesSkipItsSteps) {
    make(T::island);
    crt_srand(77);
    draw();
    const uint32_t bare_state = crt_rand_state, bare_ops = ops();
    struct Case {
        int32_t parts, hits_max;
    };
    for (const Case& c : {Case{0, 50}, Case{3, 0}}) {
        make(T::island);
        attach_platform_appendage(p);
        p->appendage->part_count = c.parts;
        p->appendage->hits_max = c.hits_max;
        p->appendage->hits_left = 10;
        crt_srand(77);
        draw();
        EXPECT_EQ(crt_rand_state, bare_state) << c.parts << " " << c.hits_max;
        EXPECT_EQ(ops(), bare_ops);
    }
}

class IslandParts : public PlatformDrawing {
protected:
    void SetUp() override {
        PlatformDrawing::SetUp();
        make(T::island);
        attach_platform_appendage(p);
        PlatformAppendage& a = *p->appendage;
        a.part_count = 3;
        for (int32_t i = 0; i < 3; ++i) {
            a.parts[i] = CurveChain{};
            a.part_anchor[i][0] = 400.0f;
            a.part_anchor[i][1] = 50.0f + 10.0f * i;
            a.part_anchor[i][2] = 20.0f;
            // Unscaled parts: every tip is its anchor, whatever curve table the program built.
            a.part_scale[i][0] = a.part_scale[i][1] = a.part_scale[i][2] = 0.0f;
        }
        a.hits_max = 50;
        a.hits_left = 25;
        a.launch_period = 5;
        // No cell marked yet (a cell already marked is not marked again).
        std::memset(land->cells, 0, sizeof land->cells);
        // Every draw 0: every roll succeeds, every part index is 0.
        for (uint32_t k = 0; k < k_random_table_size; ++k) random_stream.random_table[k] = 0;
        set_live_rand(false);
        set_random_cursor(0);
        frame_counter = 5 * 1000 - 1234 % 5;  // (seed + frame) mod 5 = 0
        while ((1234u + frame_counter) % 5u != 0) ++frame_counter;
        // As the zone passes hold it: local to its zone, the island's.
        world.ship.pose.in_zone_frame = 1;
    }
};

// A respawn frame with the ship near stops after three craft, even though every try would
// succeed; each respawn comes with three particles.
TEST_F(IslandParts, RespawnFramesLaunchAtMostThreeCraftTowardsTheShip) {
    world.ship.pose.ship_position.x = 600.0f;
    world.ship.pose.ship_position.y = 50.0f;
    const int32_t effects_before = effect_particles.live_count;
    draw();
    ASSERT_EQ(craft_calls.size(), 3u);
    for (const CraftCall& c : craft_calls) {
        EXPECT_EQ(c.kind, 0);
        EXPECT_FLOAT_EQ(c.x, 400.0f);
    }
    EXPECT_EQ(effect_particles.live_count - effects_before, 9);
}

// The ship is measured in the island's zone's frame: held local to its own zone during the
// passes, or in world coordinates. A ship in another zone at the same local place gets nothing.
TEST_F(IslandParts, RespawnsMeasureTheShipInTheIslandsZone) {
    const std::unique_ptr<Zone> other = std::make_unique<Zone>();
    other->header.origin[0] = zone->header.origin[0] + 6250.0f;
    other->header.origin[1] = zone->header.origin[1];
    kept.keep(world.zone_slots[1]) = other.get();
    const struct {
        const char* name;
        int32_t ship_zone;
        uint8_t in_zone_frame;
        Vec2 position;
        size_t launched;
    } rows[] = {
        {"local to the island's zone", 0, 1, {600.0f, 50.0f}, 3},
        {"local to another zone, the same place", 1, 1, {600.0f, 50.0f}, 0},
        {"local to another zone, near the island", 1, 1, {600.0f - 6250.0f, 50.0f}, 3},
        {"world, near the island", 0, 0, {1600.0f, 2050.0f}, 3},
        {"world, at the island's local place", 0, 0, {600.0f, 50.0f}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        world.ship.pose.ship_zone = row.ship_zone;
        world.ship.pose.in_zone_frame = row.in_zone_frame;
        world.ship.pose.ship_position = row.position;
        craft_calls.clear();
        set_random_cursor(0);
        draw();
        EXPECT_EQ(craft_calls.size(), row.launched);
    }
}

TEST_F(IslandParts, AShipOutOfReachGetsNoCraftAndNoMark) {
    world.ship.pose.ship_position.x = 100.0f + 751.0f;
    world.ship.pose.ship_position.y = 50.0f;
    const uint32_t cursor = land->marked_cursor;
    draw();
    EXPECT_TRUE(craft_calls.empty());
    EXPECT_TRUE(marks.empty());
    // Off the respawn frame the tentacles ask the game to mark the ground under a part (every
    // draw 0: the same point each frame).
    for (int32_t frame = 1; frame <= 2; ++frame) {
        ++frame_counter;
        draw();
        EXPECT_TRUE(craft_calls.empty());
        ASSERT_EQ(marks.size(), size_t(frame));
        EXPECT_FLOAT_EQ(marks.back().x, marks.front().x);
        EXPECT_FLOAT_EQ(marks.back().y, marks.front().y);
    }
    EXPECT_EQ(land->marked_cursor, cursor) << "marked by the game's rule only";
}

TEST_F(IslandParts, DustGrowsWithThePartsGone) {
    struct Case {
        int32_t left;
        int32_t dust;
    };
    for (const Case& c : {Case{50, 0}, Case{25, 125}, Case{0, 250}}) {
        p->appendage->hits_left = c.left;
        const int32_t before = ambient_particles.group_live[2];
        ++frame_counter;  // not a respawn frame
        draw();
        EXPECT_EQ(ambient_particles.group_live[2] - before, c.dust) << c.left;
    }
}

// Once cleared the island's counter counts drawn frames up to its length and stays there.
TEST_F(PlatformDrawing, ClearedIslandsGrowUpToTheirLength) {
    make(T::island);
    p->cleared = 1;
    p->anim_step = 0;
    p->anim_length = 3;
    for (int32_t expected : {1, 2, 3, 3}) {
        draw();
        EXPECT_EQ(p->anim_step, expected);
        EXPECT_EQ(p->animating, 0);
    }
    view->hide_all();
    p->anim_step = 1;
    draw();
    EXPECT_EQ(p->anim_step, 1);
}

// The strip's heap: six library objects once cleared, no body.
TEST_F(PlatformDrawing, ClearedStripsShowAHeapInsteadOfWalls) {
    make(T::charge_strip);
    draw();
    EXPECT_EQ(quad_record_index, 4u);
    p->cleared = 1;
    draw();
    EXPECT_EQ(quad_record_index, 0u);
    EXPECT_EQ(count(call_list, near_list) + count(call_list, far_list), 0);
}

// A gate's four frames keep their colours and textures from frame to frame.
TEST_F(PlatformDrawing, GateFramesAreTheSameEveryFrame) {
    for (T type : {T::bridge_gate, T::shape_gate}) {
        make(type);
        std::vector<std::vector<float>> first;
        for (int32_t run = 0; run < 2; ++run) {
            ++frame_counter;
            draw();
            std::vector<std::vector<float>> frames;
            for (uint32_t k = 0; k < ops(); ++k)
                if (render_queue[k].op == call_list && render_queue[k].value == 5400)
                    frames.emplace_back(render_queue[k].color, render_queue[k].color + 3);
            ASSERT_EQ(frames.size(), 4u);
            if (run == 0) first = frames;
            else EXPECT_EQ(frames, first);
        }
    }
}

// Only the first four segments of a six-sided outline become walls; the double box has two
// faces per wall, the pad two walls and seven layers.
TEST_F(PlatformDrawing, WallQuadsPerType) {
    struct Case {
        T type;
        uint32_t quads;
    };
    for (const Case& c : {Case{T::screen_box, 4}, Case{T::screen_box_b, 4}, Case{T::window_pad, 9},
                          Case{T::code_box, 8}, Case{T::charge_strip, 4}, Case{T::bridge_gate, 1}}) {
        make(c.type);
        draw();
        EXPECT_EQ(quad_record_index, c.quads) << int(c.type);
    }
}

// With the pulse p1 at 0 the pad's first layer loses colour A's red, the second is black and
// the third loses colour B's blue.
TEST_F(PlatformDrawing, PadLayersAtAPulseOfZero) {
    make(T::window_pad);
    float* a = zone->maze.zone_colour_grid[(4321 % 100) * 100 + (4321 + 1) % 100];
    float* b = zone->maze.zone_colour_grid[(4321 % 100) * 100 + (4321 + 808) % 100];
    a[0] = 0.9f, a[1] = 0.5f, a[2] = 0.25f;
    b[0] = 0.8f, b[1] = 0.4f, b[2] = 0.75f;
    animation_phase[1] = -seeded_unit_value(&model_library, 4321 + 1, 0);
    draw();
    animation_phase[1] = 0.0f;
    ASSERT_EQ(quad_record_index, 9u);
    const float expected[3][3] = {{0.0f, 0.5f, 0.25f}, {0.0f, 0.0f, 0.0f}, {0.8f, 0.4f, 0.0f}};
    for (int layer = 0; layer < 3; ++layer)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(quad_list[2 + layer].color[c], expected[layer][c], 1e-5f) << layer;
    a[0] = a[1] = a[2] = b[0] = b[1] = b[2] = 0.0f;
}

// A gate whose second segment has no length stands along +x: nothing it records is NaN.
TEST_F(PlatformDrawing, AGateOnAPointSegmentRecordsNoNaN) {
    for (T type : {T::bridge_gate, T::shape_gate}) {
        make(type);
        p->outline.segments[1].end = p->outline.segments[1].start;
        draw();
        ASSERT_GT(ops(), 2u);
        for (uint32_t k = 0; k < ops(); ++k)
            for (float m : render_queue[k].matrix) ASSERT_FALSE(std::isnan(m)) << int(type) << " op " << k;
    }
}

}  // namespace
