/*
 * Places the world's goal in one zone in one of three ways. It can pick a random maze-grid cell
 * that has floor and no platform nearby, a random spot inside a live hub that is not a lift stop,
 * or a spawn point found by the maze search. Each chooser draws from the shared random stream and
 * writes the spot through write_goal_spot, which sets position, the zone's base height and the
 * zone index. The hub and search choosers set the goal's radius and valid byte before they try, so
 * both are already written when those choosers return false.
 */
#include "world/goal.h"

#include <algorithm>
#include <cmath>

#include "math/random_stream.h"
#include "world/maze_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Goal radii stay within 20..50: a cell diagonal of 80 gives 50, and a hub size of 30 gives 30 *
// 0.333 = 10, raised to 20.
float clamp_goal_radius(float r) { return std::clamp(r, 20.0f, 50.0f); }

void write_goal_spot(World* w, const Zone& z, int32_t zone_index, Vec2 p) {
    w->goal.position[0] = p.x;
    w->goal.position[1] = p.y;
    w->goal.height = z.header.base_height;
    w->goal.zone = zone_index;
}

// A cell is free when it has floor and no platform outline comes within 1.5 cell diagonals of its
// centre.
bool cell_is_free(const Zone& z, const MazeGridCell& c) {
    if (c.no_floor) return false;
    for (int32_t k = 0; k < z.platform_count; ++k)
        if (test_point_near_outline(z.platforms[k].outline, c.centre, 1.5f * c.diagonal)) return false;
    return true;
}

}  // namespace

void choose_goal_free_cell(World* w, int32_t zone_index) {
    const Zone& z = *w->zone_slots[zone_index];
    // The max with 1 keeps the modulus below from dividing by zero on an empty grid. Cells are
    // addressed x * maze_grid_side + y, so the row stride is the fixed grid side, not the width.
    const int32_t width = std::max(z.maze_grid.width, 1), height = std::max(z.maze_grid.height, 1);
    const MazeGridCell* chosen = nullptr;
    for (int32_t t = 0; t < 10000 && chosen == nullptr; ++t) {
        const int32_t a = take_random_int(), b = take_random_int();
        const MazeGridCell& c = z.maze_grid.cells[(a % width) * maze_grid_side + b % height];
        if (cell_is_free(z, c)) chosen = &c;
    }
    // When 10000 random tries find nothing, the first free cell in x-major scan order is taken.
    for (int32_t x = 0; x < width && chosen == nullptr; ++x)
        for (int32_t y = 0; y < height && chosen == nullptr; ++y)
            if (cell_is_free(z, z.maze_grid.cells[x * maze_grid_side + y])) chosen = &z.maze_grid.cells[x * maze_grid_side + y];
    if (chosen == nullptr) return;
    w->goal.radius = clamp_goal_radius(chosen->diagonal);
    w->goal.valid = 1;
    write_goal_spot(w, z, zone_index, chosen->centre);
}

bool choose_goal_in_hub(World* w, float size, int32_t zone_index) {
    const Zone& z = *w->zone_slots[zone_index];
    const MazeGraph& g = z.maze;
    if (g.hub_count == 0) return false;
    const float r = clamp_goal_radius(size * 0.33333334f);
    w->goal.radius = r;
    w->goal.valid = 1;
    for (int32_t t = 0; t < 10000; ++t) {
        const int32_t i = take_random_int() % g.hub_count;
        const Hub& h = g.hubs[i];
        if (!h.live || h.lift_stop) continue;
        const Outline& o = g.hub_outlines[i];
        // The spot lies at a random distance of up to the outline radius minus the goal radius, at
        // a random angle round the hub centre.
        const float dist = take_random_unit() * (o.radius - r);
        const float angle = take_random_unit() * k_full_turn;
        const Vec2 spot{h.centre.x + dist * std::cos(angle), h.centre.y + dist * std::sin(angle)};
        // Accepts only spots well inside the outline. With an outline radius of 200 and r = 30,
        // the spot must lie within 200 - 63 = 137 of the centre.
        if (double(measure_distance2(spot, o.centre)) < double(o.radius) - 2.1 * double(r)) {
            write_goal_spot(w, z, zone_index, spot);
            return true;
        }
    }
    // Falls back to the centre of the first live hub, which may be a lift stop.
    for (int32_t i = 0; i < g.hub_count; ++i) {
        if (!g.hubs[i].live) continue;
        write_goal_spot(w, z, zone_index, g.hub_outlines[i].centre);
        return true;
    }
    return false;
}

bool choose_goal_by_search(World* w, float size, int32_t zone_index) {
    const Zone& z = *w->zone_slots[zone_index];
    const MazeGraph& g = z.maze;
    if (g.live_bridge_count == 0) return false;
    const float r = clamp_goal_radius(size * 0.5f);
    w->goal.radius = r;
    w->goal.valid = 1;
    Vec2 p;
    int32_t owner, index;
    uint8_t on_bridge, on_hub;
    if (pick_maze_spawn_point(g, 10000, &p, r, true, true, false, &owner, &on_bridge, &on_hub, &index)) {
        write_goal_spot(w, z, zone_index, p);
        return true;
    }
    // When the search fails, the midpoint of the first live bridge is used.
    for (int32_t k = 0; k < g.bridge_count; ++k) {
        if (!g.bridges[k].live) continue;
        write_goal_spot(w, z, zone_index, g.bridges[k].midpoint);
        return true;
    }
    return false;
}
