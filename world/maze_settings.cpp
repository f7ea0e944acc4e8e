#include "world/maze_settings.h"

#include "math/random_stream.h"

MazeSettings* init_maze_settings(MazeSettings* s) {
    s->zone_height = 0.0f;
    s->edge_item_size = 50.0f;
    s->deck_height = 50.0f;
    s->wall_posts_flag = 0;
    s->bridge_decor = 0;
    s->bridge_decor_kind = 0;
    s->bridge_decor_every = 1;
    s->gate_chance = 0.0f;
    s->gate_moving_chance = 0.0f;
    s->gates_on = 0;
    s->edge_strips = 0;
    s->layered_walls = 0;
    s->edge_items = 0;
    s->wall_cap_flag = 0;
    s->scatter_coloured = 0;
    s->scatter_grounded = 0;
    s->deck_kind = 0;
    s->edge_item_flag = 0;
    s->edge_item_class = 808;
    s->second_item_class = 808;
    s->floor_quad_chance_flag = 0;
    s->scatter_colour = Vec3{};
    s->scatter_random_height = 0;
    s->scatter_second_object = 1;
    s->long_item_flag = 0;
    s->end_fringe_flag = 0;
    s->frame_colour_mode = 0;
    s->scatter_second_seeded = 0;
    s->crossing_floor_colour = Vec3{};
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
