#include "world/maze_settings.h"

#include "math/random_stream.h"

MazeSettings* init_maze_settings(MazeSettings* s) {
    s->zone_height = 0.0f;
    s->edge_item_size = 50.0f;
    s->deck_height = 50.0f;
    s->firm_bridges_a = 0;
    s->bridge_decor = 0;
    s->bridge_decor_kind = 0;
    s->bridge_decor_every = 1;
    s->gate_chance = 0.0f;
    s->gate_moving_chance = 0.0f;
    s->gates_on = 0;
    s->edge_strips = 0;
    s->layered_walls = 0;
    s->edge_items = 0;
    s->firm_bridges_b = 0;
    s->edge_items_option_a = 0;
    s->edge_items_option_b = 0;
    s->deck_kind = 0;
    s->section_a_on = 0;
    s->edge_item_class = 808;
    s->second_item_class = 808;
    s->section_d_on = 0;
    s->colour_a[0] = s->colour_a[1] = s->colour_a[2] = 0.0f;
    s->edge_items_option_c = 0;
    s->edge_items_option_d = 1;
    s->section_b_on = 0;
    s->section_c_on = 0;
    s->section_d_kind = 0;
    s->edge_items_option_e = 0;
    s->colour_b[0] = s->colour_b[1] = s->colour_b[2] = 0.0f;
    s->hub_helix_band = 0;
    s->hub_helix_every = 1;
    s->hub_helix_top = 0.0f;
    s->hub_spoke_fan = 0;
    s->hub_decor_chance = 0.0f;
    s->hub_helix_line = 0;
    s->hub_ray_top = 0;
    s->hub_top_rim = 0;
    s->hub_marker_on = 0;
    s->hub_marker_chance = 0.33f;
    s->hub_radius = 0.0f;
    s->hub_decor_on = 0;
    s->hub_fixed_style = 0;
    s->hub_grid_colours = 0;
    const float grey = take_random_unit();
    s->hub_grey[0] = s->hub_grey[1] = s->hub_grey[2] = grey;
    s->hub_feature_value = 0;
    s->hub_blocks_on = 0;
    s->hub_block_chance = 0.0f;
    s->extra_bridge_decor = 0;
    s->decor_chance = 0.0f;
    s->gate_kind2_chance = 0.33f;
    return s;
}
