// Shared by the files of the maze list build: the maze settings under the build's names, the
// bridge list slots, the corner tables and small geometric helpers.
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

// The zone's maze settings under the names the list build uses.
struct MazeListSettings {
    float maze_base_height;   // zone_height
    float body_base_height;   // deck_height: the bridge walls and the Item rows
    float deck_height;        // hub_helix_top: the top of the bridge bodies
    float item_spacing;       // edge_item_size
    float w1;                 // bridge_half_width
    uint8_t wall_posts_flag;  // firm_bridges_a
    uint8_t bodies_enabled;   // bridge_decor
    uint8_t end_frame_flag;   // edge_strips
    uint8_t wall_layers_flag;      // layered_walls
    uint8_t edge_scatter_flag;     // edge_items
    uint8_t wall_cap_flag;         // firm_bridges_b
    uint8_t edge_item_flag;        // section_a_on
    uint8_t floor_quad_chance_flag;  // section_d_on
    uint8_t long_item_flag;        // section_b_on
    uint8_t end_fringe_flag;       // section_c_on
    uint8_t all_deck_layers_flag;  // extra_bridge_decor
    int32_t body_kind_override;    // bridge_decor_kind
    int32_t body_stride;           // bridge_decor_every, at least 1
    int32_t deck_layer_mode;       // deck_kind
    int32_t frame_colour_mode;     // section_d_kind
    int32_t item_kind;             // edge_item_class
    float panel_chance;            // decor_chance
    Vec3 scatter_colour;           // colour_a
    Vec3 crossing_floor_colour;    // colour_b
    uint8_t scatter_coloured;          // edge_items_option_a
    uint8_t scatter_grounded;          // edge_items_option_b
    uint8_t scatter_random_height;     // edge_items_option_c
    uint8_t scatter_second_object;     // edge_items_option_d
    uint8_t scatter_second_seeded;     // edge_items_option_e
};
MazeListSettings read_maze_list_settings(const MazeSettings& s);

// The four floor corners of each bridge (As, Ae, B1, B0 at floor height + 2), written by the
// edge lists and read by the detail lists.
extern Vec3 bridge_corner_tables[4][bridge_capacity];

// Opens a new list into *slot (glGenLists); exit 9499 when a list is already being compiled.
void open_maze_list(int32_t* slot);
void close_maze_list();

// The zone_colour_grid cell of a point of the arena: row from x, column from y, each factor
// kept within 0..99.
const float* arena_grid_colour(const MazeGraph& maze, Vec2 p);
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
