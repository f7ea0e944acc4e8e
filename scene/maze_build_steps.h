// Shared by the files of the maze list build: the bridge list slots, the decoration period, the
// corner tables and small geometric helpers.
#pragma once

#include <cstdint>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/vector_math.h"
#include "world/maze_graph.h"
#include "world/zone.h"

// Slots of Bridge::list_ids.
enum BridgeListSlot : int32_t {
    edge_list = 0,
    detail_list = 1,
    distant_list = 2,
    near_list = 3,
    far_list = 4,
    pair_near_list = 5,
    pair_far_list = 6,
};

// The bridge decoration period: a divisor, so a period below 1 decorates every bridge.
inline int32_t read_decor_period(const MazeSettings& s) { return s.bridge_decor_every < 1 ? 1 : s.bridge_decor_every; }

// The four floor corners of each bridge (As, Ae, B1, B0 at floor height + 2), written by the
// edge lists and read by the detail lists.
extern Vec3 bridge_corner_tables[4][bridge_capacity];

// Opens a new list into *slot (glGenLists); exit 9499 when a list is already being compiled.
void open_maze_list(int32_t* slot);
void close_maze_list();

// The zone_colour_grid cell of a point of the arena: row from x, column from y, each factor
// kept within 0..99.
const float* arena_grid_colour(const MazeGraph& maze, Vec2 p);
// A vertex at height z in the colour of its grid cell.
void grid_vertex(const MazeGraph& maze, Vec2 p, float z);
// A random grid cell: two draws, row first.
Vec3 take_random_grid_colour(const MazeGraph& maze);

inline Vec2 midpoint2(Vec2 a, Vec2 b) { return Vec2{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }
inline Vec3 at_height(Vec2 p, float z) { return Vec3{p.x, p.y, z}; }
inline void set_colour(Vec3 c) { set_gl_color(c.x, c.y, c.z); }

// The zone of the maze (its slot in the World), null when the slot is empty.
inline Zone* maze_zone(const MazeGraph& maze) { return find_zone(maze.zone_index); }
// The second of the zone's landscape textures; 0 without a zone.
uint32_t read_zone_texture(const MazeGraph& maze);

// Sets the item's object group, index and bounds; returns the bounds' width and height.
Vec2 set_item_object(Item* item, int32_t group, int32_t index);
void set_item_vec(float out[3], Vec3 v);
