// The parameter record of one zone's maze: sizes, gate chances, hub dressing options and the
// switches the maze renderer reads.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct MazeSettings {
    float zone_height;
    float edge_item_size;
    float deck_height;  // top of the bridge walls and of the hubs
    float bridge_half_width;
    uint8_t wall_posts_flag;  // posts on the bridge walls; this or wall_cap_flag makes bridges firm
    uint8_t bridge_decor;
    int32_t bridge_decor_kind;
    int32_t bridge_decor_every;
    float gate_chance;
    float gate_moving_chance;
    uint8_t gates_on;
    uint8_t edge_strips;
    uint8_t layered_walls;
    uint8_t edge_items;
    uint8_t wall_cap_flag;  // a cap quad on the bridge walls and Items across the bridges
    uint8_t scatter_coloured;  // scatter_*: options of the Items scattered along the edges
    uint8_t scatter_grounded;
    int32_t deck_kind;
    uint8_t edge_item_flag;  // rows of small Items on every bridge line
    int32_t edge_item_class;
    int32_t second_item_class;
    uint8_t floor_quad_chance_flag;  // bridge floors by chance; deck layers on every bridge
    Vec3 scatter_colour;  // coloured Items along the bridges
    uint8_t scatter_random_height;
    uint8_t scatter_second_object;
    uint8_t long_item_flag;  // widely spaced Items along the A lines
    uint8_t end_fringe_flag;  // strokes across each bridge's start
    int32_t frame_colour_mode;  // 1: the Items beside the edge strips are coloured
    uint8_t scatter_second_seeded;
    Vec3 crossing_floor_colour;  // crossing floors and bridge deck layers
    uint8_t hub_helix_band;
    int32_t hub_helix_every;
    float hub_helix_top;  // top of the hub helices and of the bridge bodies
    uint8_t hub_spoke_fan;
    float hub_decor_chance;
    uint8_t hub_rim_on;
    float hub_rim_chance;
    uint8_t hub_helix_line;
    uint8_t hub_ray_top;
    uint8_t hub_top_rim;
    uint8_t hub_marker_on;
    float hub_marker_chance;
    float hub_radius;
    uint8_t hub_decor_on;
    uint8_t hub_fixed_style;
    uint8_t hub_grid_colours;
    float hub_grey[3];
    int32_t hub_feature_value;
    uint8_t hub_blocks_on;
    float hub_block_chance;
    uint8_t extra_bridge_decor;
    float decor_chance;
    float gate_kind2_chance;
};

// Every field to its initial value except bridge_half_width, hub_rim_on and hub_rim_chance,
// which keep what they held. One draw, for hub_grey.
MazeSettings* init_maze_settings(MazeSettings* settings);
