// The start-up shape library: display-list families compiled once at start-up by
// build_shape_lists and called by id for the life of the process.
//
// Every list follows one convention: the id from glGenLists(1) is stored in its table slot at
// once, a list already open ends the process with 9499, and the list compiles between
// open_shape_list and close_shape_list with list_compile_guard set. Builders run on the main
// thread with deferred_draw_mode off, so the GL wrappers compile straight into the list.
#pragma once

#include <cstdint>

// Step 1: 10,000 rows of three floats, filled from the random stream before any list.
constexpr int32_t random_offset_rows = 10000;
extern float random_offset_table[random_offset_rows][3];
void fill_random_offset_table();

// Opens a list under the convention: slot = glGenLists(1), exit 9499 when a list is open,
// guard set, glNewList(slot, GL_COMPILE).
void open_shape_list(int32_t* slot);
// Compiles into an existing list id, replacing what it held.
void reopen_shape_list(int32_t id);
// Clears the guard and ends the list.
void close_shape_list();
// Compiles one list: open_shape_list(slot), emit(), close_shape_list().
template <typename Emit>
void compile_shape_list(int32_t* slot, Emit&& emit) {
    open_shape_list(slot);
    emit();
    close_shape_list();
}

// Compiles glUniform1iARB("greyEnable", value) into the open list, at the location shared by
// the three programs.
void compile_grey_enable(int32_t value);

// One build step of the driver: the table it fills (ids null for random_offset_table) and
// its builder, or the driver's own compile for the doodles and the inline lists.
struct ShapeBuildStep {
    const char* table;
    void (*build)();
    int32_t* ids;
    int32_t id_count;
};
constexpr int32_t shape_build_step_count = 77;
extern const ShapeBuildStep shape_build_steps[shape_build_step_count];

// Runs the 77 build steps in their fixed order under a saved identity model-view matrix.
void build_shape_lists();


// Flat primitives (circles, discs, quads, grids, crosses, stars, lattices).
extern int32_t circle_list[1];
void build_circle_list();
extern int32_t stippled_circle_list[1];
void build_stippled_circle_list();
extern int32_t spokes_list[1];
void build_spokes_list();
extern int32_t spokes_list_b[1];
void build_spokes_list_b();
extern int32_t circle_list_r5[1];
void build_circle_list_r5();
extern int32_t circle_outline_list[1];
void build_circle_outline_list();
extern int32_t star_list[1];
void build_star_list();
extern int32_t disc_list[1];
void build_disc_list();
extern int32_t disc_list_large[1];
void build_disc_list_large();
extern int32_t radial_ring_list[1];
void build_radial_ring_list();
extern int32_t unit_quad_list[1];
void build_unit_quad_list();
extern int32_t unit_quad_flipped_list[1];
void build_unit_quad_flipped_list();
extern int32_t grid_list_tiny[1];
void build_grid_list_tiny();
extern int32_t grid_list[1];
void build_grid_list();
extern int32_t grid_list_fine[1];
void build_grid_list_fine();
extern int32_t nested_squares_list[1];
void build_nested_squares_list();
extern int32_t circle_list_b[1];
void build_circle_list_b();
extern int32_t line_lattice_lists[24];
void build_line_lattice_lists();
extern int32_t triangle_ring_list[1];
void build_triangle_ring_list();

// Inline lists the driver compiles itself.
extern int32_t cross_list_5[1];
extern int32_t cross_list_10[1];
extern int32_t small_square_list[1];
extern int32_t unit_quad_list_b[1];
extern int32_t square_outline_list[1];
extern int32_t triangle_list[1];

// Cylinders, tubes and ring stacks.
extern int32_t wire_sphere_list[1];
void build_wire_sphere_list();
extern int32_t band_cylinder_lods_c[8];
void build_band_cylinder_lods_c();
extern int32_t band_cylinder_lods_a[8];
void build_band_cylinder_lods_a();
extern int32_t band_cylinder_lods_b[8];
void build_band_cylinder_lods_b();
extern int32_t half_cylinder_lods[8];
void build_half_cylinder_lods();
extern int32_t band_cylinder_lods_d[8];
void build_band_cylinder_lods_d();
extern int32_t tube_list_short[1];
void build_tube_list_short();
extern int32_t ring_stack_list_4[1];
void build_ring_stack_list_4();
extern int32_t ring_stack_list_8[1];
void build_ring_stack_list_8();
extern int32_t tube_list[1];
void build_tube_list();
extern int32_t band_cylinder_lods_e[8];
void build_band_cylinder_lods_e();

// Doodles, point rings and power curves.
extern int32_t doodle_lists[20];
extern int32_t point_square_list[1];
void build_point_square_list();
extern int32_t point_ring_lists[10];
void build_point_ring_lists();
extern int32_t point_ring_lists_b[10];
void build_point_ring_lists_b();
extern int32_t point_cloud_lists[10];
void build_point_cloud_lists();
extern int32_t power_curve_lists[10];
void build_power_curve_lists();

// Curves, strips, prisms and ribbons.
extern int32_t octagon_prism_list[1];
void build_octagon_prism_list();
extern int32_t flat_prism_list[1];
void build_flat_prism_list();
extern int32_t spiral_line_list[1];
void build_spiral_line_list();
extern int32_t parabola_list[1];
void build_parabola_list();
extern int32_t band_strip_list[1];
void build_band_strip_list();
extern int32_t square_frame_list[1];
void build_square_frame_list();
extern int32_t ribbon_lists[20];
void build_ribbon_lists();
// Calls ribbon_lists[a mod 20] through call_display_list; a negative a calls nothing.
void call_ribbon_list(int32_t a);

// Sphere level-of-detail families.
extern int32_t sphere_lods[8];
void build_sphere_lods();
extern int32_t half_shell_lods[8];
void build_half_shell_lods();
extern int32_t wedge_shell_lods[8];
void build_wedge_shell_lods();
extern int32_t checker_sphere_lods[8];
void build_checker_sphere_lods();
extern int32_t noisy_sphere_lods[8];
void build_noisy_sphere_lods();
extern int32_t textured_sphere_lods_b[8];
void build_textured_sphere_lods_b();
extern int32_t textured_sphere_lods_a[8];
void build_textured_sphere_lods_a();
extern int32_t textured_sphere_lods_d[8];
void build_textured_sphere_lods_d();
extern int32_t textured_sphere_lods_e[8];
void build_textured_sphere_lods_e();
extern int32_t textured_sphere_lods_c[8];
void build_textured_sphere_lods_c();
extern int32_t fine_sphere_list[1];
void build_fine_sphere_list();

// Dotted squares.
extern int32_t dotted_square_lists[160];
void build_dotted_square_lists();

// Random line and point sets.
extern int32_t yellow_point_ring_list[1];
void build_yellow_point_ring_list();
extern int32_t burst_lines_list[1];
void build_burst_lines_list();
extern int32_t random_line_lists_b[40];
void build_random_line_lists_b();
extern int32_t coloured_point_lists[10];
void build_coloured_point_lists();
extern int32_t tick_grid_lists[10];
void build_tick_grid_lists();
extern int32_t tick_grid_lists_half[10];
void build_tick_grid_lists_half();
extern int32_t jitter_circle_lists[64];
void build_jitter_circle_lists();
extern int32_t random_line_lists[80];
void build_random_line_lists();

// Wave frames, streaks, bars and the ring composite.
extern int32_t sine_wave_lists[20];
void build_sine_wave_lists();
extern int32_t ripple_ribbon_lists[20];
void build_ripple_ribbon_lists();
extern int32_t ripple_arc_lists[20];
void build_ripple_arc_lists();
extern int32_t textured_bar_lists[10];
void build_textured_bar_lists();
extern int32_t ring_composite_list[1];
void build_ring_composite_list();
extern int32_t streak_quad_lists[80];
void build_streak_quad_lists();

// The logo list is built by build_logo_image_list (models/shapes/logo_picture.h); its id is
// logo_list.
