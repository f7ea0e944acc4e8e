// Placeholder builders for families still to come: each family file replaces its own.
#include "models/shapes/shape_library.h"

// Each builder here has an empty body, so its step in shape_build_steps still runs but never calls
// glGenLists: the family's id table keeps the zeros of static storage, and no random values are
// drawn.
void build_sine_wave_lists() {}
void build_ripple_ribbon_lists() {}
void build_ripple_arc_lists() {}
void build_yellow_point_ring_list() {}
void build_burst_lines_list() {}
void build_random_line_lists_b() {}
void build_coloured_point_lists() {}
void build_tick_grid_lists() {}
void build_tick_grid_lists_half() {}
void build_textured_bar_lists() {}
void build_jitter_circle_lists() {}
void build_ring_composite_list() {}
void build_random_line_lists() {}
void build_streak_quad_lists() {}
void build_sphere_lods() {}
void build_half_shell_lods() {}
void build_wedge_shell_lods() {}
void build_checker_sphere_lods() {}
void build_noisy_sphere_lods() {}
void build_textured_sphere_lods_b() {}
void build_textured_sphere_lods_a() {}
void build_textured_sphere_lods_d() {}
void build_textured_sphere_lods_e() {}
void build_textured_sphere_lods_c() {}
void build_fine_sphere_list() {}
void build_dotted_square_lists() {}
// Leaves random_offset_table at its zero-initialised values and draws nothing, so the first
// list-building step takes the first values of the random stream.
void fill_random_offset_table() {}
