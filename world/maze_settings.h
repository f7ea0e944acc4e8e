// The parameter record of one zone's maze: sizes, gate chances, hub dressing options and the
// switches the maze renderer reads.
#pragma once

#include <cstdint>

struct MazeSettings {
    float zone_height;
    float edge_item_size;
    float deck_height;
    float bridge_half_width;
    uint8_t firm_bridges_a;
    uint8_t bridge_decor;
    int32_t bridge_decor_kind;
    int32_t bridge_decor_every;
    float gate_chance;
    float gate_moving_chance;
    uint8_t gates_on;
    uint8_t edge_strips;
    uint8_t layered_walls;
    uint8_t edge_items;
    uint8_t firm_bridges_b;
    uint8_t edge_items_option_a;
    uint8_t edge_items_option_b;
    int32_t deck_kind;
    uint8_t section_a_on;
    int32_t edge_item_class;
    int32_t second_item_class;
    uint8_t section_d_on;
    float colour_a[3];
    uint8_t edge_items_option_c;
    uint8_t edge_items_option_d;
    uint8_t section_b_on;
    uint8_t section_c_on;
    int32_t section_d_kind;
    uint8_t edge_items_option_e;
    float colour_b[3];
    uint8_t hub_helix_band;
    int32_t hub_helix_every;
    float hub_helix_top;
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
