// Zone test helpers: a zone without GL (records only), a fixed draw sequence in table mode,
// a hand-made landscape, and a small maze.
#pragma once

#include <gtest/gtest.h>

#include <array>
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

// Where the ship is held for a rule of one zone: local to that zone or to another zone, or in
// world coordinates.
struct ShipFrameCase {
    const char* name;
    int32_t ship_zone;
    uint8_t in_zone_frame;
    Vec2 position;
    bool at_point;  // the ship is at the point in the world
};

// Two zones side by side in their world slots: `own` at `origin`, `other` 6250 east of it. The
// slots are put back after.
struct ZonesApart {
    static constexpr float apart = 6250.0f;
    Vec2 origin;
    int32_t own_slot, other_slot;
    Zone* saved_own;
    Zone* saved_other;
    ZonesApart(Zone* own, int32_t own_index, Zone* other, int32_t other_index, Vec2 own_origin = Vec2{1000.0f, 2000.0f})
        : origin(own_origin), own_slot(own_index), other_slot(other_index), saved_own(world.zone_slots[own_index]),
          saved_other(world.zone_slots[other_index]) {
        own->header.origin[0] = origin.x, own->header.origin[1] = origin.y;
        other->header.origin[0] = origin.x + apart, other->header.origin[1] = origin.y;
        world.zone_slots[own_index] = own;
        world.zone_slots[other_index] = other;
    }
    ~ZonesApart() {
        world.zone_slots[own_slot] = saved_own;
        world.zone_slots[other_slot] = saved_other;
    }
    ZonesApart(const ZonesApart&) = delete;
    ZonesApart& operator=(const ZonesApart&) = delete;

    // The ship at `at`, local to the own zone, from every frame; and at the same numbers where they
    // mean another place.
    std::array<ShipFrameCase, 5> cases(Vec2 at) const {
        return {{{"local to the zone, at the point", own_slot, 1, at, true},
                 {"local to another zone, the same numbers", other_slot, 1, at, false},
                 {"local to another zone, at the point", other_slot, 1, Vec2{at.x - apart, at.y}, true},
                 {"world, at the point", own_slot, 0, Vec2{at.x + origin.x, at.y + origin.y}, true},
                 {"world, the same numbers", own_slot, 0, at, false}}};
    }
};

// The World's ship held as the case says.
inline void hold_ship(const ShipFrameCase& c) {
    world.ship.pose.ship_zone = c.ship_zone;
    world.ship.pose.in_zone_frame = c.in_zone_frame;
    world.ship.pose.ship_position = c.position;
}

}  // namespace zonetest
