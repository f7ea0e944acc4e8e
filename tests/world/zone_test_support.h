// Zone test helpers: a zone without GL (records only), a fixed draw sequence in table mode,
// a hand-made landscape, and a small maze.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "math/random_stream.h"
#include "world/maze_layout.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"
#include "world_test_support.h"

namespace zonetest {

// The zone's records as the constructor leaves them, with a 6250 arena centred on the
// origin, but the maze graph's records without its GL list and the big tables reset only where
// the tests read them.
inline std::unique_ptr<Zone> make_bare_zone(float half_size = 3125.0f) {
    auto z = std::make_unique<Zone>();
    init_zone_header(&z->header);
    init_maze_graph_records(&z->maze);
    init_marker_pool(&z->marker_pool);
    for (Platform& p : z->platforms) init_platform(&p);
    for (BroadPhaseCell& cell : z->broadphase.cells) cell.count = cell.kept_count = 0;
    z->maze_grid.width = z->maze_grid.height = 0;
    z->landscape = nullptr;
    z->item_count = z->platform_count = z->wall_count = z->ring_pool_count = 0;
    z->craft_count = -1;
    z->rerolled = 0;
    make_square_around(&z->header.arena_rect, Vec2{}, half_size);
    z->header.arena_centre = Vec2{};
    z->header.zone_index = 0;
    worldtest::prepare_maze_for_layout(&z->maze, half_size, 80.0f, 25.0f, 100.0f);
    return z;
}

// Table mode whose next draws are `values`, in order.
struct FixedDraws {
    uint8_t saved_live;
    explicit FixedDraws(const std::vector<int32_t>& values) {
        saved_live = random_stream.use_live_rand.load();
        set_live_rand(false);
        set_random_cursor(0);
        for (size_t i = 0; i < values.size(); ++i) random_stream.random_table[i + 1] = values[i];
    }
    // Draws taken since the start.
    uint32_t taken() const { return get_random_cursor(); }
    ~FixedDraws() { set_live_rand(saved_live != 0); }
};

struct LandscapeRelease {
    void operator()(Landscape* l) const { delete_landscape(l); }
};
using LandscapePtr = std::unique_ptr<Landscape, LandscapeRelease>;

// A landscape record over the zone's arena with every cell flat and without ground, no
// islands and no tile buffers.
inline LandscapePtr make_landscape(const Zone& z) {
    LandscapePtr l(allocate_landscape());
    l->relief = 1;
    l->height_offset = -50.0f;
    l->height_scale = 1.0f;
    l->rect = z.header.arena_rect;
    l->mesh_base = -1;
    return l;
}

// Two live hubs of radius 80 joined by one bridge along the x axis.
inline void lay_two_hub_maze(Zone* z, Vec2 a, Vec2 b) {
    add_hub(&z->maze, a, 80.0f);
    add_hub(&z->maze, b, 80.0f);
    link_hubs(&z->maze, 0, 1, 25.0f);
    update_bridge_lines(&z->maze);
}

}  // namespace zonetest
