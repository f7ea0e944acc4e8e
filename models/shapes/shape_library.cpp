#include "models/shapes/shape_library.h"

#include <GL/gl.h>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "models/shapes/logo_picture.h"
#include "platform/platform.h"


int32_t sine_wave_lists[20];
int32_t octagon_prism_list[1];
int32_t flat_prism_list[1];
int32_t ripple_ribbon_lists[20];
int32_t ripple_arc_lists[20];
int32_t doodle_lists[20];
int32_t yellow_point_ring_list[1];
int32_t burst_lines_list[1];
int32_t spiral_line_list[1];
int32_t circle_list[1];
int32_t stippled_circle_list[1];
int32_t spokes_list[1];
int32_t spokes_list_b[1];
int32_t circle_list_r5[1];
int32_t circle_outline_list[1];
int32_t star_list[1];
int32_t disc_list[1];
int32_t cross_list_5[1];
int32_t cross_list_10[1];
int32_t disc_list_large[1];
int32_t radial_ring_list[1];
int32_t point_square_list[1];
int32_t small_square_list[1];
int32_t unit_quad_list_b[1];
int32_t unit_quad_list[1];
int32_t unit_quad_flipped_list[1];
int32_t square_outline_list[1];
int32_t grid_list_tiny[1];
int32_t grid_list[1];
int32_t grid_list_fine[1];
int32_t random_line_lists_b[40];
int32_t nested_squares_list[1];
int32_t circle_list_b[1];
int32_t wire_sphere_list[1];
int32_t coloured_point_lists[10];
int32_t tick_grid_lists[10];
int32_t tick_grid_lists_half[10];
int32_t textured_bar_lists[10];
int32_t parabola_list[1];
int32_t band_strip_list[1];
int32_t triangle_list[1];
int32_t band_cylinder_lods_c[8];
int32_t band_cylinder_lods_a[8];
int32_t band_cylinder_lods_b[8];
int32_t half_cylinder_lods[8];
int32_t band_cylinder_lods_d[8];
int32_t line_lattice_lists[24];
int32_t jitter_circle_lists[64];
int32_t square_frame_list[1];
int32_t tube_list_short[1];
int32_t ring_stack_list_4[1];
int32_t ring_stack_list_8[1];
int32_t tube_list[1];
int32_t ring_composite_list[1];
int32_t random_line_lists[80];
int32_t streak_quad_lists[80];
int32_t point_ring_lists[10];
int32_t point_ring_lists_b[10];
int32_t triangle_ring_list[1];
int32_t point_cloud_lists[10];
int32_t power_curve_lists[10];
int32_t ribbon_lists[20];
int32_t sphere_lods[8];
int32_t half_shell_lods[8];
int32_t wedge_shell_lods[8];
int32_t checker_sphere_lods[8];
int32_t noisy_sphere_lods[8];
int32_t textured_sphere_lods_b[8];
int32_t textured_sphere_lods_a[8];
int32_t textured_sphere_lods_d[8];
int32_t textured_sphere_lods_e[8];
int32_t textured_sphere_lods_c[8];
int32_t fine_sphere_list[1];
int32_t dotted_square_lists[160];
int32_t band_cylinder_lods_e[8];
float random_offset_table[random_offset_rows][3];

void open_shape_list(int32_t* slot) {
    *slot = static_cast<int32_t>(glGenLists(1));
    if (list_compile_guard) plat::fatal_exit(9499);
    list_compile_guard = 1;
    glNewList(static_cast<GLuint>(*slot), GL_COMPILE);
}

void close_shape_list() {
    list_compile_guard = 0;
    glEndList();
}

namespace {

// The lists the driver compiles itself; their content comes with the flat primitives.
void compile_inline_list(int32_t* slot) {
    open_shape_list(slot);
    close_shape_list();
}

// Doodle i is drawn into list i by the driver.
void compile_doodle_lists() {
    for (int32_t& slot : doodle_lists) {
        open_shape_list(&slot);
        close_shape_list();
    }
}

}  // namespace

void build_shape_lists() {
    push_matrix();
    load_identity_current_matrix();
    fill_random_offset_table();
    build_sine_wave_lists();
    build_octagon_prism_list();
    build_flat_prism_list();
    build_ripple_ribbon_lists();
    build_ripple_arc_lists();
    compile_doodle_lists();
    build_yellow_point_ring_list();
    build_burst_lines_list();
    build_spiral_line_list();
    build_circle_list();
    build_stippled_circle_list();
    build_spokes_list();
    build_spokes_list_b();
    build_circle_list_r5();
    build_circle_outline_list();
    build_star_list();
    build_disc_list();
    compile_inline_list(cross_list_5);
    compile_inline_list(cross_list_10);
    build_disc_list_large();
    build_radial_ring_list();
    build_point_square_list();
    compile_inline_list(small_square_list);
    compile_inline_list(unit_quad_list_b);
    build_unit_quad_list();
    build_unit_quad_flipped_list();
    compile_inline_list(square_outline_list);
    build_grid_list_tiny();
    build_grid_list();
    build_grid_list_fine();
    build_random_line_lists_b();
    build_nested_squares_list();
    build_circle_list_b();
    build_logo_image_list();
    build_wire_sphere_list();
    build_coloured_point_lists();
    build_tick_grid_lists();
    build_tick_grid_lists_half();
    build_textured_bar_lists();
    build_parabola_list();
    build_band_strip_list();
    compile_inline_list(triangle_list);
    build_band_cylinder_lods_c();
    build_band_cylinder_lods_a();
    build_band_cylinder_lods_b();
    build_half_cylinder_lods();
    build_band_cylinder_lods_d();
    build_line_lattice_lists();
    build_jitter_circle_lists();
    build_square_frame_list();
    build_tube_list_short();
    build_ring_stack_list_4();
    build_ring_stack_list_8();
    build_tube_list();
    build_ring_composite_list();
    build_random_line_lists();
    build_streak_quad_lists();
    build_point_ring_lists();
    build_point_ring_lists_b();
    build_triangle_ring_list();
    build_point_cloud_lists();
    build_power_curve_lists();
    build_ribbon_lists();
    build_sphere_lods();
    build_half_shell_lods();
    build_wedge_shell_lods();
    build_checker_sphere_lods();
    build_noisy_sphere_lods();
    build_textured_sphere_lods_b();
    build_textured_sphere_lods_a();
    build_textured_sphere_lods_d();
    build_textured_sphere_lods_e();
    build_textured_sphere_lods_c();
    build_fine_sphere_list();
    build_dotted_square_lists();
    build_band_cylinder_lods_e();
    pop_matrix();
}
