// The parameter record of one zone's maze: sizes, gate chances, hub dressing options and the
// switches the maze renderer reads.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct MazeSettings {
    float zone_height = 0.0f;
    float edge_item_size = 50.0f;
    float deck_height = 50.0f;  // top of the bridge walls and of the hubs
    float bridge_half_width = 0.0f;
    uint8_t wall_posts_flag = 0;  // posts on the bridge walls; this or wall_cap_flag makes bridges firm
    uint8_t bridge_decor = 0;
    int32_t bridge_decor_kind = 0;
    int32_t bridge_decor_every = 1;
    float gate_chance = 0.0f;
    float gate_moving_chance = 0.0f;
    uint8_t gates_on = 0;
    uint8_t edge_strips = 0;
    uint8_t layered_walls = 0;
    uint8_t edge_items = 0;
    uint8_t wall_cap_flag = 0;  // a cap quad on the bridge walls and Items across the bridges
    uint8_t scatter_coloured = 0;  // scatter_*: options of the Items scattered along the edges
    uint8_t scatter_grounded = 0;
    int32_t deck_kind = 0;
    uint8_t edge_item_flag = 0;  // rows of small Items on every bridge line
    int32_t edge_item_class = 808;
    int32_t second_item_class = 808;
    uint8_t floor_quad_chance_flag = 0;  // bridge floors by chance; deck layers on every bridge
    Vec3 scatter_colour{};  // coloured Items along the bridges
    uint8_t scatter_random_height = 0;
    uint8_t scatter_second_object = 1;
    uint8_t long_item_flag = 0;  // widely spaced Items along the A lines
    uint8_t end_fringe_flag = 0;  // strokes across each bridge's start
    int32_t frame_colour_mode = 0;  // 1: the Items beside the edge strips are coloured
    uint8_t scatter_second_seeded = 0;
    Vec3 crossing_floor_colour{};  // crossing floors and bridge deck layers
    uint8_t hub_helix_band = 0;
    int32_t hub_helix_every = 1;
    float hub_helix_top = 0.0f;  // top of the hub helices and of the bridge bodies
    uint8_t hub_spoke_fan = 0;
    float hub_decor_chance = 0.0f;
    uint8_t hub_rim_on = 0;
    float hub_rim_chance = 0.0f;
    uint8_t hub_helix_line = 0;
    uint8_t hub_ray_top = 0;
    uint8_t hub_top_rim = 0;
    uint8_t hub_marker_on = 0;
    float hub_marker_chance = 0.33f;
    float hub_radius = 0.0f;
    uint8_t hub_decor_on = 0;
    uint8_t hub_fixed_style = 0;
    uint8_t hub_grid_colours = 0;
    float hub_grey[3] = {0.0f, 0.0f, 0.0f};
    int32_t hub_feature_value = 0;
    uint8_t hub_blocks_on = 0;
    float hub_block_chance = 0.0f;
    uint8_t extra_bridge_decor = 0;
    float decor_chance = 0.0f;
    float gate_kind2_chance = 0.33f;
};

// Every field to its default except bridge_half_width, hub_rim_on and hub_rim_chance, which
// keep what they held. One draw, for hub_grey.
MazeSettings* init_maze_settings(MazeSettings* settings);
