// Questions about a built maze: bridges and hubs are floor, the rest is open space. Read
// without locks during play; only pick_maze_spawn_point draws.
#pragma once

#include <cstdint>

#include "world/maze_graph.h"

// Inside the quad of pair k (edges within 1e-4 count); ignores the bridge's live flag.
bool test_point_on_bridge(const MazeGraph& graph, Vec2 point, int32_t k);
// On a live bridge at least r from its edges, or well inside a live hub that is no lift stop.
bool test_point_on_maze(const MazeGraph& graph, Vec2 point, float r);
// The circle touches a bridge edge, a hub rim or a crossing.
bool test_circle_hits_maze(const MazeGraph& graph, Vec2 point, float r, bool include_lift_stops);

struct MazeSpawnPoint {
    Vec2 point;
    int32_t owner_id;
    uint8_t on_bridge;
    uint8_t on_hub;
    int32_t index;
};
// Bridges on even tries, hubs otherwise; false (outputs zeroed) when no try finds a spot.
bool pick_maze_spawn_point(const MazeGraph& graph, int32_t tries, Vec2* point, float r, bool skip_lift_stops,
                           bool allow_bridges, bool allow_hubs, int32_t* owner_id, uint8_t* on_bridge,
                           uint8_t* on_hub, int32_t* index);
// True when the outline touches the maze; the flags leave out hub circles and bridge areas.
bool test_outline_against_maze(const MazeGraph& graph, const Outline& outline, bool no_hub_circle,
                               bool no_bridge_area);
