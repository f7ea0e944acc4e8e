// The stage codes that long builders show on the loading screen ("sec N"), by the work that
// shows them. The numbers are what the player sees; tables of build steps keep theirs in
// their rows (the object library's builders, the texture pair families).
#pragma once

#include <cstdint>

enum ProgressCode : int32_t {
    // Landscape of a zone.
    progress_landscape_ground = 1,
    progress_heights = 2,              // every third row, the plain formulas
    progress_heights_formula_one = 3,  // every row
    progress_heights_warped = 4,       // every row, before the warped formula
    progress_heights_done = 5,
    progress_flattened = 6,
    progress_meshes = 7,
    progress_mesh_tile = 8,
    progress_islands = 9,              // every tenth row of the island search
    progress_shore_cells = 10,         // every row of tiles
    progress_island_lists = 11,        // every level of detail
    progress_tile_lists = 12,          // every level of detail
    progress_island_texture = 13,
    progress_landscape_pattern = 14,
    progress_flatten_features = 15,
    progress_flatten_levelling = 16,
    progress_charge_holes = 17,
    progress_holes_cut = 18,
    progress_heights_smoothed = 19,
    progress_low_ground_removed = 20,
    progress_tile_variant_lists = 120,
    progress_tile_markers = 130,       // every row of tiles

    // Level build and the zone builds.
    progress_zone_allocation = 21,
    progress_zone_header = 24,
    progress_zone_begin = 25,
    progress_maze_layout = 26,
    progress_hub_dressing = 27,        // and every hub twice
    progress_lift_items_begin = 28,
    progress_platforms = 29,
    progress_zone_pause = 30,          // every zone between the platforms and the tails
    progress_zone_tail = 31,
    progress_level_reset = 118,
    progress_platforms_reset = 131,
    progress_emitter_pads = 132,
    progress_guarded_pads = 133,
    progress_guarded_pads_done = 134,
    progress_shape_platforms = 135,
    progress_platforms_done = 136,
    progress_zone_pause_begin = 137,
    progress_zone_pause_end = 138,
    progress_markers = 150,
    progress_goal_done = 151,
    progress_goal_chosen = 155,
    progress_maze_bridges = 160,
    progress_lift_items = 162,
    progress_lift_stop_items = 163,

    // Texture set, slot by slot.
    progress_atlas_cell = 32,
    progress_scattered_shapes = 33,
    progress_shapes_border = 34,
    progress_shapes_thinning = 35,
    progress_thinned_shapes_done = 36,
    progress_noise_rows = 37,
    progress_noise_smoothing = 38,
    progress_noise_made = 39,
    progress_noise_lattice_done = 40,
    progress_white_dots = 41,
    progress_white_dots_done = 42,
    progress_black_dots = 43,
    progress_black_dots_done = 44,
    progress_grid_specks = 45,
    progress_silhouette_begin = 46,
    progress_silhouette_cell = 47,
    progress_silhouette_done = 48,
    progress_random_cells_begin = 49,
    progress_random_cell = 50,
    progress_random_cells_done = 51,
    progress_lattice = 52,
    progress_lattice_done = 53,
    progress_tiny_dots = 54,
    progress_tiny_dots_done = 55,
    progress_frayed_clear = 56,
    progress_frayed_begin = 57,
    progress_frayed_shapes = 58,
    progress_frayed_shapes_placed = 59,
    progress_fraying = 60,
    progress_frayed_done = 61,
    progress_corner_done = 66,
    progress_white = 67,
    progress_white_done = 68,
    progress_wave_made = 76,
    progress_disc_sprite_clear = 77,
    progress_disc_sprites_done = 78,
    progress_ring_sprite_clear = 79,
    progress_ring_sprite_large = 80,
    progress_ring_sprites_done = 81,
    progress_field_rows = 82,
    progress_field_made = 83,
    progress_field_discs = 84,
    progress_field_done = 85,
    progress_wave_begin = 91,
    progress_wave_heights = 93,
    progress_wave_smoothing = 95,
    progress_wave_directions = 97,
    progress_wave_columns = 99,

    // Object library, the start-up shape lists and the first frame.
    progress_point_shapes = 100,
    progress_bumpy_spheres = 111,
    progress_lattice_walks = 116,
    progress_object_stacks = 117,
    progress_seeded_shapes = 119,
    progress_model_build_end = 1162,
    progress_curve_table = 6060,
    progress_first_frame_objects = 300,
    progress_first_frame_marks = 301,

    // The splash picture instead of the stage screen, before every object run.
    progress_splash = 1000,
};
