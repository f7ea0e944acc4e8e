// Shape library tests: the draws of every build step, and the library built as start-up
// builds it with what each list holds recorded.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "models/gl_capture_support.h"
#include "support/gl_fixture.h"

namespace shapetest {

// Live draws of each build step in the driver's order, from the start-up seed 123456.
struct StepDraws {
    const char* table;
    int64_t draws;
};
constexpr StepDraws step_draws[shape_build_step_count] = {
    {"random_offset_table", 10000},
    {"sine_wave_lists", 0},
    {"octagon_prism_list", 0},
    {"flat_prism_list", 0},
    {"ripple_ribbon_lists", 0},
    {"ripple_arc_lists", 0},
    {"doodle_lists", 0},
    {"yellow_point_ring_list", 2940},
    {"burst_lines_list", 588},
    {"spiral_line_list", 0},
    {"circle_list", 0},
    {"stippled_circle_list", 0},
    {"spokes_list", 0},
    {"spokes_list_b", 0},
    {"circle_list_r5", 0},
    {"circle_outline_list", 0},
    {"star_list", 0},
    {"disc_list", 0},
    {"cross_list_5", 0},
    {"cross_list_10", 0},
    {"disc_list_large", 0},
    {"radial_ring_list", 0},
    {"point_square_list", 1500},  // 300 points x 5
    {"small_square_list", 0},
    {"unit_quad_list_b", 0},
    {"unit_quad_list", 0},
    {"unit_quad_flipped_list", 0},
    {"square_outline_list", 0},
    {"grid_list_tiny", 0},
    {"grid_list", 0},
    {"grid_list_fine", 0},
    {"random_line_lists_b", 42300},
    {"nested_squares_list", 0},
    {"circle_list_b", 0},
    {"logo_list", 0},
    {"wire_sphere_list", 0},
    {"coloured_point_lists", 13500},
    {"tick_grid_lists", 800},
    {"tick_grid_lists_half", 800},
    {"textured_bar_lists", 800},
    {"parabola_list", 0},
    {"band_strip_list", 0},
    {"triangle_list", 0},
    // Bands x (1 radius + 2 per vertex pair): 55 x (1 + 2 x 51) at LOD 0 .. 34 x (1 + 2 x 29).
    {"band_cylinder_lods_c", 29450},
    {"band_cylinder_lods_a", 23010},  // 45 x (1 + 2 x 51) .. 24 x (1 + 2 x 29)
    {"band_cylinder_lods_b", 35890},  // 65 x (1 + 2 x 51) .. 44 x (1 + 2 x 29)
    {"half_cylinder_lods", 0},
    {"band_cylinder_lods_d", 0},
    {"line_lattice_lists", 4170},  // 3 x 10 x (50 + 25 + 17 + 13 + 10 + 9 + 8 + 7)
    {"jitter_circle_lists", 11136},
    {"square_frame_list", 0},
    {"tube_list_short", 0},
    {"ring_stack_list_4", 0},
    {"ring_stack_list_8", 0},
    {"tube_list", 0},
    {"ring_composite_list", 3168},
    {"random_line_lists", 117090},
    {"streak_quad_lists", 289950},
    {"point_ring_lists", 0},
    {"point_ring_lists_b", 0},
    {"triangle_ring_list", 16},
    {"point_cloud_lists", 13018},  // 2 per candidate: 8,000 for stride 1 .. 218 for stride 37
    {"power_curve_lists", 0},
    // 6 per point, and the points depend on the values drawn before: re-pin at the merge.
    {"ribbon_lists", 1776},
    {"sphere_lods", 0},
    {"half_shell_lods", 0},
    {"wedge_shell_lods", 0},
    {"checker_sphere_lods", 0},
    {"noisy_sphere_lods", 5787},
    {"textured_sphere_lods_b", 0},
    {"textured_sphere_lods_a", 0},
    {"textured_sphere_lods_d", 0},
    {"textured_sphere_lods_e", 0},
    {"textured_sphere_lods_c", 0},
    {"fine_sphere_list", 0},
    {"dotted_square_lists", 217760},
    {"band_cylinder_lods_e", 0},
};
// The whole driver.
constexpr int64_t driver_draws = 825449;

// Builds the library as the start-up does (live draws from 123456), recording what every
// list holds (gl_capture_support.h).
inline void build_library_captured() {
    glcap::capture_uniform_calls();
    glcap::start_capture();
    set_live_rand(true);
    crt_srand(123456);
    build_shape_lists();
    glcap::stop_capture();
}

// Builds it once per test program.
inline void ensure_shape_library() {
    static bool built = false;
    if (built) return;
    build_library_captured();
    built = true;
}

// What a call of `list` draws and its primitive counts.
inline std::vector<glcap::Block> blocks_of(int32_t list) { return glcap::draw_captured(list); }
inline glcap::Counts counts_of(int32_t list) { return glcap::count_primitives(blocks_of(list)); }

// The view: tilted back and turned, so that shapes in any of the three planes show.
inline void load_view() {
    glLoadIdentity();
    glRotatef(-55.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-45.0f, 0.0f, 0.0f, 1.0f);
}

// Fits the blocks' vertices, as the view sees them, into the cell.
inline void load_fitting_projection(const std::vector<glcap::Block>& blocks) {
    float view[16];
    glMatrixMode(GL_MODELVIEW);
    load_view();
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const glcap::Block& b : blocks) {
        for (const glcap::Vertex& v : b.v) {
            for (int a = 0; a < 2; ++a) {
                const float e = view[a] * v.x + view[4 + a] * v.y + view[8 + a] * v.z + view[12 + a];
                lo[a] = std::min(lo[a], e);
                hi[a] = std::max(hi[a], e);
            }
        }
    }
    if (lo[0] > hi[0]) lo[0] = lo[1] = -1.0f, hi[0] = hi[1] = 1.0f;
    const float half = 0.55f * std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-3f});
    const float cx = 0.5f * (lo[0] + hi[0]), cy = 0.5f * (lo[1] + hi[1]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(cx - half, cx + half, cy - half, cy + half, -1e4, 1e4);
    glMatrixMode(GL_MODELVIEW);
}

// Test fixture: the GL context, the library built once, plain state.
class ShapeGlTest : public gltest::GlProgramTest {
protected:
    void SetUp() override {
        GlProgramTest::SetUp();
        if (HasFatalFailure()) return;
        ensure_shape_library();
    }
};

}  // namespace shapetest
