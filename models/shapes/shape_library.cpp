/*
 * Defines the id tables of the shape library and the fixed table of build steps that fills them,
 * and runs that table at start-up. build_shape_lists calls each step's build function in table
 * order. Each step either calls a family builder or a local compile function that wraps an emit
 * call in compile_shape_list, which opens the list with open_shape_list and ends it with
 * close_shape_list. Because builders that use the random stream take their values in call order,
 * the position of a step in the table decides which values its lists receive.
 */
#include "models/shapes/shape_library.h"

#include <GL/gl.h>

#include <iterator>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/gl_setup.h"
#include "gl/gl_wrappers.h"
#include "models/shapes/doodles.h"
#include "models/shapes/flat_primitives.h"
#include "models/shapes/logo_picture.h"


// Static storage starts every slot at zero, and a slot holds a GL list id only once its step has
// run. The step table reads each size through std::size, so resizing a table here also changes
// that step's id_count.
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

// glGenLists returns 0 when it cannot allocate a name, and that 0 is stored in the slot and then
// opened like any other id.
void open_shape_list(int32_t* slot) {
    *slot = static_cast<int32_t>(glGenLists(1));
    reopen_shape_list(*slot);
}

// The cast is lossless for ids that came from glGenLists, which returns an unsigned name stored
// here as int32_t.
void reopen_shape_list(int32_t id) {
    open_guarded_list(static_cast<uint32_t>(id));
}

void close_shape_list() {
    close_guarded_list();
}

// When the extension entry point is null, nothing is compiled, so the list then carries no
// greyEnable uniform call.
void compile_grey_enable(int32_t value) {
    if (ext::glUniform1iARB) ext::glUniform1iARB(grey_enable_location, value);
}

namespace {

// The lists the driver compiles itself.
void compile_cross_list_5() { compile_shape_list(cross_list_5, [] { emit_cross(5.0f); }); }
void compile_cross_list_10() { compile_shape_list(cross_list_10, [] { emit_cross(10.0f); }); }
void compile_small_square_list() {
    compile_shape_list(small_square_list, [] { emit_square(GL_LINE_LOOP, 0.05f, nullptr); });
}
void compile_unit_quad_list_b() { compile_shape_list(unit_quad_list_b, [] { emit_square(GL_QUADS, 0.5f, nullptr); }); }
void compile_square_outline_list() {
    compile_shape_list(square_outline_list, [] { emit_square(GL_LINE_LOOP, 0.5f, nullptr); });
}
// emit_triangle is passed as a plain function, and the Emit template accepts it the same way as a
// lambda.
void compile_triangle_list() { compile_shape_list(triangle_list, emit_triangle); }

// Doodle i is drawn into list i. Tracing takes no draws, so the twenty are traced in
// parallel first and compiled here in order.
void compile_doodle_lists() {
    // There is one vector per doodle, and each parallel iteration writes only its own element, so
    // the tracing loop needs no locking.
    std::vector<Vec3> traced[doodle_count];
#pragma omp parallel for schedule(dynamic)
    for (int32_t i = 0; i < doodle_count; ++i) trace_doodle(i, &traced[i]);
    // Compiling stays serial and in index order, so glGenLists hands out the doodle ids in index
    // order. The lambda's reference capture of traced is valid because compile_shape_list calls it
    // before returning.
    for (int32_t i = 0; i < doodle_count; ++i)
        compile_shape_list(&doodle_lists[i], [&traced, i] { draw_doodle(traced[i]); });
}

}  // namespace

// #table gives the step's name, and build_##table requires a function named build_ followed by the
// table name. For example, SHAPE_STEP(circle_list) becomes {"circle_list", build_circle_list,
// circle_list, 1}.
#define SHAPE_STEP(table) {#table, build_##table, table, static_cast<int32_t>(std::size(table))}
// Same layout as SHAPE_STEP, but with an explicit compile function for tables whose builder is
// defined in this file.
#define DRIVER_STEP(table, compile) {#table, compile, table, static_cast<int32_t>(std::size(table))}

// fill_random_offset_table comes first so that its draws precede those of every list. The logo
// entry is written out by hand because its builder is not named build_logo_list and logo_list is a
// single int32_t. The initializer count must equal shape_build_step_count: fewer entries would
// leave zeroed steps whose null build pointer build_shape_lists would call.
const ShapeBuildStep shape_build_steps[shape_build_step_count] = {
    {"random_offset_table", fill_random_offset_table, nullptr, 0},
    SHAPE_STEP(sine_wave_lists),
    SHAPE_STEP(octagon_prism_list),
    SHAPE_STEP(flat_prism_list),
    SHAPE_STEP(ripple_ribbon_lists),
    SHAPE_STEP(ripple_arc_lists),
    DRIVER_STEP(doodle_lists, compile_doodle_lists),
    SHAPE_STEP(yellow_point_ring_list),
    SHAPE_STEP(burst_lines_list),
    SHAPE_STEP(spiral_line_list),
    SHAPE_STEP(circle_list),
    SHAPE_STEP(stippled_circle_list),
    SHAPE_STEP(spokes_list),
    SHAPE_STEP(spokes_list_b),
    SHAPE_STEP(circle_list_r5),
    SHAPE_STEP(circle_outline_list),
    SHAPE_STEP(star_list),
    SHAPE_STEP(disc_list),
    DRIVER_STEP(cross_list_5, compile_cross_list_5),
    DRIVER_STEP(cross_list_10, compile_cross_list_10),
    SHAPE_STEP(disc_list_large),
    SHAPE_STEP(radial_ring_list),
    SHAPE_STEP(point_square_list),
    DRIVER_STEP(small_square_list, compile_small_square_list),
    DRIVER_STEP(unit_quad_list_b, compile_unit_quad_list_b),
    SHAPE_STEP(unit_quad_list),
    SHAPE_STEP(unit_quad_flipped_list),
    DRIVER_STEP(square_outline_list, compile_square_outline_list),
    SHAPE_STEP(grid_list_tiny),
    SHAPE_STEP(grid_list),
    SHAPE_STEP(grid_list_fine),
    SHAPE_STEP(random_line_lists_b),
    SHAPE_STEP(nested_squares_list),
    SHAPE_STEP(circle_list_b),
    {"logo_list", build_logo_image_list, &logo_list, 1},
    SHAPE_STEP(wire_sphere_list),
    SHAPE_STEP(coloured_point_lists),
    SHAPE_STEP(tick_grid_lists),
    SHAPE_STEP(tick_grid_lists_half),
    SHAPE_STEP(textured_bar_lists),
    SHAPE_STEP(parabola_list),
    SHAPE_STEP(band_strip_list),
    DRIVER_STEP(triangle_list, compile_triangle_list),
    SHAPE_STEP(band_cylinder_lods_c),
    SHAPE_STEP(band_cylinder_lods_a),
    SHAPE_STEP(band_cylinder_lods_b),
    SHAPE_STEP(half_cylinder_lods),
    SHAPE_STEP(band_cylinder_lods_d),
    SHAPE_STEP(line_lattice_lists),
    SHAPE_STEP(jitter_circle_lists),
    SHAPE_STEP(square_frame_list),
    SHAPE_STEP(tube_list_short),
    SHAPE_STEP(ring_stack_list_4),
    SHAPE_STEP(ring_stack_list_8),
    SHAPE_STEP(tube_list),
    SHAPE_STEP(ring_composite_list),
    SHAPE_STEP(random_line_lists),
    SHAPE_STEP(streak_quad_lists),
    SHAPE_STEP(point_ring_lists),
    SHAPE_STEP(point_ring_lists_b),
    SHAPE_STEP(triangle_ring_list),
    SHAPE_STEP(point_cloud_lists),
    SHAPE_STEP(power_curve_lists),
    SHAPE_STEP(ribbon_lists),
    SHAPE_STEP(sphere_lods),
    SHAPE_STEP(half_shell_lods),
    SHAPE_STEP(wedge_shell_lods),
    SHAPE_STEP(checker_sphere_lods),
    SHAPE_STEP(noisy_sphere_lods),
    SHAPE_STEP(textured_sphere_lods_b),
    SHAPE_STEP(textured_sphere_lods_a),
    SHAPE_STEP(textured_sphere_lods_d),
    SHAPE_STEP(textured_sphere_lods_e),
    SHAPE_STEP(textured_sphere_lods_c),
    SHAPE_STEP(fine_sphere_list),
    SHAPE_STEP(dotted_square_lists),
    SHAPE_STEP(band_cylinder_lods_e),
};

#undef SHAPE_STEP
#undef DRIVER_STEP

// Builders start from an identity model-view matrix, and the caller's matrix is restored after the
// last step. A builder that ends the process with 9499 never reaches pop_matrix.
void build_shape_lists() {
    push_matrix();
    load_identity_matrix();
    // Only the build pointer is used here, and the order is exactly the table order.
    for (const ShapeBuildStep& step : shape_build_steps) step.build();
    pop_matrix();
}
