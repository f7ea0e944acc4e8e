// Landscape build: the time of each step and of one whole build (with the mask list and its
// read-back) of a relief landscape over a grid maze, for three zone seeds (one per height
// formula); then the memory one landscape holds. Needs a display for its GL context.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "gl/gl_ext.h"
#include "gl/meshes.h"
#include "math/random_stream.h"
#include "models/turtle/point_shape_store.h"
#include "platform/platform.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/landscape_textures.h"
#include "world/level_codes.h"
#include "world/maze_dressing.h"
#include "world/maze_layout.h"
#include "hud/particle_pools.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

using Clock = std::chrono::steady_clock;

// The clock reading where the current step began; record_step moves it on to each step's end.
Clock::time_point step_start;
// Each step's name and wall-clock seconds in the order the steps finished; cleared before each
// build.
std::vector<std::pair<std::string, double>> step_times;

// Charges the time since the last stamp to the named step and restarts the clock there, so
// consecutive calls split one build into back-to-back spans with no gap between them; it serves as
// the landscape's step probe and is also called by hand for the two mask steps.
void record_step(const char* step) {
    const Clock::time_point now = Clock::now();
    step_times.emplace_back(step, std::chrono::duration<double>(now - step_start).count());
    step_start = now;
}

// A 9 x 9 grid of hubs 700 apart over the 6,250-unit arena, linked to their right and upper
// neighbours, and a ring of platforms (every fourth a charge platform).
void prepare_zone(Zone* z, int32_t seed) {
    // The graph is reset first, so the hubs added below take indices 0 to 80 in the order the
    // loops add them.
    init_maze_graph_records(&z->maze);
    MazeGraph& g = z->maze;
    g.zone_index = 0;
    g.settings.deck_height = 100.0f;
    g.settings.bridge_half_width = 25.0f;
    // A half-size of 3125 around the origin gives the 6,250-unit square; the header's arena below
    // is made the same.
    make_square_around(&g.arena, Vec2{}, 3125.0f);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) add_hub(&g, Vec2{(i - 4) * 700.0f, (j - 4) * 700.0f}, 80.0f);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            // The last column gets no right link and the top row no upper link, giving 72 right
            // links and 72 upper links, 144 in all.
            if (i < 8) link_hubs(&g, j * 9 + i, j * 9 + i + 1, 25.0f);
            if (j < 8) link_hubs(&g, j * 9 + i, (j + 1) * 9 + i, 25.0f);
        }
    // These three run only once every link is in, on the finished graph.
    update_bridge_lines(&g);
    label_hub_components(&g);
    dress_maze_bridges(&g);
    z->platform_count = 12;
    for (int32_t p = 0; p < z->platform_count; ++p) {
        Platform& pl = z->platforms[p];
        // p * 0.5236 steps about 30 degrees, so the twelve platforms go once round a circle of
        // radius 2400; radii cycle 60, 70, 80, charge platforms fall at p = 0, 4 and 8, and seeds
        // run 1000, 1037, 1074 and on.
        pl.outline.centre = Vec2{2400.0f * std::cos(p * 0.5236f), 2400.0f * std::sin(p * 0.5236f)};
        pl.outline.radius = 60.0f + 10.0f * static_cast<float>(p % 3);
        pl.charge_platform = p % 4 == 0;
        pl.seed = 1000 + 37 * p;
    }
    ZoneHeader& h = z->header;
    // The header is cleared before its fields are set, so nothing from the build before carries
    // over.
    h = ZoneHeader{};
    h.seed = seed;
    h.height_scale = 250.0f;
    h.zone_index = 0;
    h.has_landscape = 1;
    h.landscape_variant = 1;
    make_square_around(&h.arena_rect, Vec2{}, 3125.0f);
}

// Undoes one build: the landscape's GL side is freed before the landscape itself, then the
// header's textures and mask list are deleted, so the next pass starts from an empty zone.
void release_zone(Zone* z) {
    free_landscape_gl(z->landscape);
    delete_landscape(z->landscape);
    z->landscape = nullptr;
    // glDeleteTextures ignores the name 0, so texture slots left empty need no check.
    for (uint32_t& t : z->header.landscape_textures) glDeleteTextures(1, &t);
    glDeleteLists(z->header.mask_list, 1);
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

int main() {
    construct_program_records();  // as main does first
    construct_particle_pools();
    plat::WindowHandle window = plat::create_window("bench landscape", false);
    if (!window || !plat::create_gl_context(window)) {
        std::fprintf(stderr, "no GL context (run under xvfb-run)\n");
        return 1;
    }
    load_gl_entry_points(nullptr);
    plat::ResourceBytes shapes;
    plat::find_resource("BTURTLES", "TBIN", &shapes);
    model_library.bturtles_data = shapes.data;
    model_library.bturtles_size = shapes.size;
    load_point_shape_store(&model_library);
    init_level_code_table();
    level = 3;

    auto zone = std::make_unique<Zone>();
    // A first build warms the allocator and the GL driver; the three after it are printed.
    const int32_t seeds[] = {300, 300, 301, 302};
    for (int32_t n = 0; n < 4; ++n) {
        const int32_t seed = seeds[n];
        const bool warm_up = n == 0;
        // Reseeded before every pass so each build starts from the same random stream, whatever
        // the pass before drew.
        set_live_rand(true);
        crt_srand(4242);
        prepare_zone(zone.get(), seed);
        reset_mesh_table();
        step_times.clear();
        // The probe is set only around the build and cleared after it, so step_times holds just
        // this pass's steps.
        landscape_step_probe = record_step;
        const Clock::time_point t0 = Clock::now();
        const std::clock_t cpu0 = std::clock();
        step_start = t0;
        build_landscape(zone.get(), false);
        build_mask_list(zone.get());
        record_step("mask list");
        rasterise_mask_into_landscape(zone.get());
        record_step("mask read-back");
        const double total = seconds_since(t0);
        // std::clock counts processor time of the whole process, so worker threads add to it and
        // it can exceed the wall-clock total.
        const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
        landscape_step_probe = nullptr;
        const Landscape& l = *zone->landscape;
        if (warm_up) {
            release_zone(zone.get());
            continue;
        }
        int64_t shore = 0;
        for (int32_t c : l.tile_cell_counts) shore += c;
        // The formula printed is seed % 3, so seeds 300, 301 and 302 give formulas 0, 1 and 2; the
        // island count printed is one less than island_count.
        std::printf("seed %d (formula %d): %d islands, %lld shore cells of the tiles\n", seed, seed % 3,
                    l.island_count - 1, static_cast<long long>(shore));
        for (const auto& [name, t] : step_times) std::printf("  %-16s %8.1f ms\n", name.c_str(), t * 1e3);
        std::printf("total %.3f\n", total);
        std::printf("  cpu time of all threads %.3f s\n", cpu);
        // An estimate, not a measurement: the record itself, a CellIndex for each shore cell, 6 +
        // 3 + 4 bytes a vertex slot for each tile that has vertices, and 4 bytes a slot of line
        // indices for every tile.
        size_t bytes = sizeof(Landscape) + static_cast<size_t>(shore) * sizeof(CellIndex);
        for (int32_t t = 0; t < landscape_tile_count; ++t)
            if (l.tile_vertices[0][t]) bytes += static_cast<size_t>(tile_vertex_capacity) * (6 + 3 + 4);
        bytes += static_cast<size_t>(landscape_tile_count) * tile_vertex_capacity * 4;  // line indices
        std::printf("  landscape memory %.1f MB\n", static_cast<double>(bytes) / (1024.0 * 1024.0));
        release_zone(zone.get());
    }
    return 0;
}
