// Scene test helpers: zone 0 of the World as the builders find it, a small dressed maze built
// in it with the world functions from a fixed seed, ready for its list build, and counting the
// draws of a step.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "objects/platform_body.h"
#include "scene/zone_maze_build.h"
#include "support/gl_fixture.h"
#include "world/maze_dressing.h"
#include "world/maze_layout.h"
#include "world/outline_lists.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zone_recipes.h"
#include "world/world_test_support.h"

namespace scenetest {

// Zone 0 of the World, where the builders find the zone of a maze of index 0: made on first
// use with its records zeroed (no draws), then given the style, an empty item store, no
// textures and no landscape. A zone teardown or the exit handlers free it.
inline Zone& reset_test_zone(int32_t zone_style) {
    if (world.zone_slots[0] == nullptr) world.zone_slots[0] = new Zone();
    Zone& z = *world.zone_slots[0];
    z.item_count = 0;
    z.landscape = nullptr;
    for (uint32_t& t : z.header.landscape_textures) t = 0;
    world.zone_states[0].zone_style = zone_style;
    return z;
}
inline Zone& test_zone() { return *world.zone_slots[0]; }

// Draws op() takes in live mode.
inline int64_t count_draws(const std::function<void()>& op) {
    const uint32_t before = crt_rand_state;
    op();
    return worldtest::count_draws_between(before, crt_rand_state);
}

// What a recipe puts into the renderer's part of the settings, with every switch on.
inline void set_renderer_settings(MazeSettings* s) {
    s->zone_height = 0.0f;
    s->edge_item_size = 40.0f;
    s->hub_helix_top = 250.0f;
    s->bridge_decor = 1;
    s->bridge_decor_kind = 0;
    s->bridge_decor_every = 3;
    s->edge_strips = 1;
    s->layered_walls = 1;
    s->edge_items = 1;
    s->wall_posts_flag = 1;
    s->wall_cap_flag = 1;
    s->scatter_coloured = 1;
    s->scatter_random_height = 1;
    s->scatter_second_seeded = 1;
    s->deck_kind = 1;
    s->edge_item_flag = s->long_item_flag = s->end_fringe_flag = s->floor_quad_chance_flag = 1;
    s->frame_colour_mode = 1;
    s->edge_item_class = 6;
    s->scatter_colour = Vec3{0.9f, 0.6f, 0.1f};
    s->crossing_floor_colour = Vec3{0.2f, 0.4f, 1.0f};
    s->extra_bridge_decor = 1;
    s->decor_chance = 0.6f;
}

// The hub dressing of the zone build, reduced: tops, heights, and a few crowns, pads and
// fence rings.
inline void dress_hub_outlines(MazeGraph* g) {
    for (int32_t i = 0; i < g->hub_count; ++i) {
        if (!g->hubs[i].live) continue;
        Outline& o = g->hub_outlines[i];
        o.top_rim = 1;
        o.helix_top = g->settings.hub_helix_top;
        o.helix_pitch = 100.0f;
        o.top_height = g->settings.deck_height;
        o.hub_marker = i % 4 == 1;
        o.lift_ring = i % 5 == 2;
        if (i % 6 == 3) {
            o.blocked = 1;
            o.block_kind = (i / 6) % 3;
            o.ray_top = 1;
        }
    }
}

// Two crossings in open ground: a quadrilateral and a triangle.
inline void add_test_crossings(MazeGraph* g) {
    Crossing& quad = g->crossings[g->crossing_count++];
    quad.live = 1;
    quad.three_corners = 0;
    quad.corners[0] = Vec2{-2700.0f, -2300.0f};
    quad.corners[1] = Vec2{-2300.0f, -2300.0f};
    quad.corners[2] = Vec2{-2300.0f, -2700.0f};
    quad.corners[3] = Vec2{-2700.0f, -2700.0f};
    Crossing& tri = g->crossings[g->crossing_count++];
    tri.live = 1;
    tri.three_corners = 1;
    tri.corners[0] = Vec2{2300.0f, -2300.0f};
    tri.corners[1] = Vec2{2700.0f, -2300.0f};
    tri.corners[2] = Vec2{2500.0f, -2700.0f};
}

// Zone 0's maze of about 20 hubs laid out by the random walk, dressed, with bends, lift stops,
// a paired pair and a moving gate, two crossings, its colour grid in zone style 2 and its
// minimap list id made. Live draws from `seed`.
inline MazeGraph* build_test_maze(uint32_t seed = 1) {
    set_live_rand(true);
    crt_srand(seed);
    MazeGraph* g = &reset_test_zone(2).maze;
    init_maze_graph_records(g);
    g->maze_minimap_list = static_cast<int32_t>(glGenLists(1));
    g->settings.bridge_half_width = 25.0f;
    g->settings.hub_radius = 80.0f;
    g->settings.deck_height = 100.0f;
    g->settings.gates_on = 1;
    g->settings.gate_chance = 0.33f;
    g->settings.gate_moving_chance = 0.5f;
    set_renderer_settings(&g->settings);
    RectRecord arena;
    make_square_around(&arena, Vec2{}, 3125.0f);
    begin_zone_maze_build(g, arena, 0);
    {
        const worldtest::FixtureSources sources;
        worldtest::lay_out_maze(g, 6, 25);
    }
    dress_maze_bridges(g);
    add_test_crossings(g);
    dress_hub_outlines(g);
    bend_random_hubs(g);
    for (int32_t i = 0; i < g->hub_count; ++i)
        if (g->hubs[i].lift_stop) g->hubs[i].live = 0;
    return g;
}

// The fixture of the list-build tests: a GL context with the game's programs, the body drawer
// hooked, deferred drawing off, a clean list guard, and the item store of zone 0.
class MazeListTest : public gltest::GlProgramTest {
protected:
    void SetUp() override {
        GlProgramTest::SetUp();
        if (HasFatalFailure()) return;
        deferred_draw_mode = 0;
        list_compile_guard = 0;
        maze_extras_flag = 1;
        world_hooks.draw_platform_body = draw_platform_body;
    }
    void TearDown() override {
        list_compile_guard = 0;
        maze_extras_flag = 0;
        world_hooks.draw_platform_body = nullptr;
        delete_cached_lists();
        set_live_rand(true);
        gltest::GlProgramTest::TearDown();
    }
};

}  // namespace scenetest
