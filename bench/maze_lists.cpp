// Time of each maze list builder and of the platform bodies on a zone-sized maze: the start
// of the maze build (colour grid), the minimap, cached lists, bodies, pair connectors, edges,
// crossings, details, hub outline lists and the bridge Items; then 40 platform bodies. Prints
// milliseconds (best of the runs) and the draws of each step.
//
//   bench_maze_lists [runs]      (needs a display: xvfb-run -a -s -noreset build/bench/bench_maze_lists)
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/gl_ext.h"
#include "gl/gl_wrappers.h"
#include "math/random_stream.h"
#include "objects/platform_body.h"
#include "platform/platform.h"
#include "scene/zone_maze_build.h"
#include "world/maze_dressing.h"
#include "world/maze_layout.h"
#include "world/outline_lists.h"
#include "world/platform_record.h"
#include "hud/particle_pools.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zones.h"

namespace {

// Treats perf_counter ticks as nanoseconds: a difference of 2,500,000 ticks gives 2.5 ms.
double ms_since(int64_t t0) { return static_cast<double>(plat::perf_counter() - t0) * 1e-6; }

// Counts how many steps of this recurrence (multiplier 214013, increment 2531011, wrapping mod
// 2^32) lead from one state to the other. If to is two steps past from, it returns 2. After 100
// million steps it gives up and returns -1.
int64_t draws_between(uint32_t from, uint32_t to) {
    for (int64_t n = 0; n < 100000000; ++n) {
        if (from == to) return n;
        from = from * 214013u + 2531011u;
    }
    return -1;
}

// A 9 x 9 grid of hubs in zone 0 700 apart linked to their right and upper neighbours, dressed with
// every renderer switch on, as a recipe of the first world type sets them.
void lay_out_grid_maze(MazeGraph* g) {
    // The settings are all written before begin_zone_maze_build, which takes the graph with them.
    MazeSettings& s = g->settings;
    s.bridge_half_width = 25.0f;
    s.hub_radius = 80.0f;
    s.deck_height = 100.0f;
    s.hub_helix_top = 250.0f;
    s.edge_item_size = 40.0f;
    s.gates_on = 1;
    s.gate_chance = 0.33f;
    s.gate_moving_chance = 0.5f;
    s.bridge_decor = s.edge_strips = s.edge_items = s.wall_cap_flag = 1;
    s.bridge_decor_every = 3;
    s.scatter_coloured = s.scatter_random_height = 1;
    s.edge_item_flag = s.long_item_flag = s.end_fringe_flag = s.floor_quad_chance_flag = 1;
    s.deck_kind = 1;
    s.extra_bridge_decor = 1;
    s.decor_chance = 0.6f;
    RectRecord arena;
    make_square_around(&arena, Vec2{}, 3125.0f);
    begin_zone_maze_build(g, arena, 0);
    // Hub j * 9 + i sits at ((i - 4) * 700, (j - 4) * 700), so centres run from -2800 to 2800 on
    // each axis.
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) add_hub(g, Vec2{(i - 4) * 700.0f, (j - 4) * 700.0f}, 80.0f);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            // The right column (i = 8) has no right link and the top row (j = 8) has no upper one:
            // 72 + 72 = 144 links. Hub 10 links to 11 and 19.
            if (i < 8) link_hubs(g, j * 9 + i, j * 9 + i + 1, 25.0f);
            if (j < 8) link_hubs(g, j * 9 + i, (j + 1) * 9 + i, 25.0f);
        }
    update_bridge_lines(g);
    label_hub_components(g);
    dress_maze_bridges(g);
    for (int32_t h = 0; h < g->hub_count; ++h) {
        Outline& o = g->hub_outlines[h];
        o.top_rim = 1;
        o.helix_top = s.hub_helix_top;
        o.helix_pitch = 100.0f;
        o.top_height = s.deck_height;
        // Hub 1, 5, 9 and so on get markers; hub 2, 7, 12 and so on get lift rings.
        o.hub_marker = h % 4 == 1;
        o.lift_ring = h % 5 == 2;
    }
    bend_random_hubs(g);
    // Done after bend_random_hubs: hubs that end up with lift_stop set are made not live.
    for (int32_t h = 0; h < g->hub_count; ++h)
        if (g->hubs[h].lift_stop) g->hubs[h].live = 0;
}

struct Step {
    const char* name;
    void (*run)(MazeGraph*);
};

// Timed in this order, each step working on the maze the steps before it left.
const Step steps[] = {
    {"build_maze_minimap_list", build_maze_minimap_list},
    {"build_cached_bridge_lists", build_cached_bridge_lists},
    {"build_bridge_body_lists", build_bridge_body_lists},
    {"build_pair_connector_lists", build_pair_connector_lists},
    {"build_bridge_edge_lists", build_bridge_edge_lists},
    {"build_crossing_lists", build_crossing_lists},
    {"build_bridge_detail_lists", build_bridge_detail_lists},
    {"build_hub_outline_lists", build_hub_outline_lists},
    {"place_bridge_items", place_bridge_items},
};
constexpr int step_count = static_cast<int>(sizeof steps / sizeof steps[0]);

// Round pads, bars and strips as the platform set-up makes them, with their body lists.
void build_platform_bodies(std::vector<std::unique_ptr<Platform>>* out) {
    const float black[3] = {0.0f, 0.0f, 0.0f};
    // Centres step 140 apart from x = -2800, so k = 39 sits at x = 2660, all on y = 2900. Even k
    // are 15-sided pads of radius 60, odd k are 100-long bars.
    for (int k = 0; k < 40; ++k) {
        auto p = std::make_unique<Platform>();
        init_platform(p.get());
        Outline& o = p->outline;
        const Vec2 c{-2800.0f + 140.0f * static_cast<float>(k), 2900.0f};
        if (k % 2 == 0) {
            make_polygon_outline(&o, c, 15, 60.0f, 0);
            o.top_height = o.helix_top = 20.0f;
        } else {
            make_rect_outline(&o, c, Vec2{c.x + 100.0f, c.y}, 30.0f, 0);
            o.top_height = o.helix_top = 120.0f;
            o.helix_line = o.helix_band = 1;
        }
        o.helix_pitch = 1.0f;
        o.top_rim = o.ray_top = 1;
        // Every third platform (k = 0, 3, 6 and so on) passes true as the fourth argument.
        build_outline_lists(&o, false, black, k % 3 == 0, false, false, false, true);
        out->push_back(std::move(p));
    }
}

}  // namespace

int main(int argc, char** argv) {
    construct_program_records();  // as main does first
    construct_particle_pools();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    plat::WindowHandle window = plat::create_window("quelb maze lists bench", false);
    if (!window || !plat::create_gl_context(window)) {
        std::fprintf(stderr, "no GL context (run under xvfb-run)\n");
        return 1;
    }
    bind_gl_thread();
    load_gl_entry_points(plat::gl_proc_address);
    world_hooks.draw_platform_body = draw_platform_body;
    maze_extras_flag = 1;
    world.zone_states[0].zone_style = 2;

    // Every best starts at 1e30, so the first run's times always replace it.
    double best_begin = 1e30, best_platforms = 1e30;
    double best[step_count];
    int64_t draws[step_count] = {};
    std::fill(best, best + step_count, 1e30);
    int32_t hubs = 0, bridges = 0, placed = 0;
    for (int r = 0; r < runs; ++r) {
        // Live draws from the same seed on every run, so each run lays out the same maze and makes
        // the same draws.
        set_live_rand(true);
        crt_srand(909);
        // A fresh zone goes into slot 0 each run. free_zones and delete_cached_lists at the end of
        // the run empty it again for the next one.
        Zone* zone = construct_zone(new Zone);
        world.zone_slots[0] = zone;
        MazeGraph* g = &zone->maze;
        int64_t t0 = plat::perf_counter();
        lay_out_grid_maze(g);
        best_begin = std::min(best_begin, ms_since(t0));
        for (int i = 0; i < step_count; ++i) {
            // The state before the step is compared with the state after it, giving the number of
            // draws the step made.
            const uint32_t before = crt_rand_state;
            t0 = plat::perf_counter();
            steps[i].run(g);
            // glFinish waits for the GL work the step queued, so that work counts in the step's
            // time.
            glFinish();
            best[i] = std::min(best[i], ms_since(t0));
            draws[i] = draws_between(before, crt_rand_state);
        }
        // Taken from the last run, and printed once after the loop.
        hubs = g->hub_count;
        bridges = g->line_count;
        placed = zone->item_count;
        std::vector<std::unique_ptr<Platform>> platforms;
        t0 = plat::perf_counter();
        build_platform_bodies(&platforms);
        glFinish();
        best_platforms = std::min(best_platforms, ms_since(t0));
        free_zones(&world);
        delete_cached_lists();
    }
    std::printf("maze of %d hubs, %d bridges; %d Items\n", hubs, bridges, placed);
    std::printf("%-32s %8.2f ms (layout and dressing included)\n", "begin_zone_maze_build", best_begin);
    double total = 0.0;
    for (int i = 0; i < step_count; ++i) {
        // A step shows -1 draws when it made more than 100 million.
        std::printf("%-32s %8.2f ms %10lld draws\n", steps[i].name, best[i], static_cast<long long>(draws[i]));
        total += best[i];
    }
    // Sums each step's best, which may come from different runs.
    std::printf("%-32s %8.2f ms\n", "maze lists total", total);
    std::printf("%-32s %8.2f ms\n", "40 platform bodies", best_platforms);
    return 0;
}
