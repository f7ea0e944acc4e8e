// Time of each start-up shape builder of the sphere, dotted-square, random-set and wave
// families, in start-up order from the start-up seed, and their total. Prints milliseconds.
//
//   bench_shape_builders [runs]      (needs a display: xvfb-run -a build/bench/bench_shape_builders)
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gl/gl_ext.h"
#include "gl/gl_wrappers.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "platform/platform.h"

namespace {

struct Step {
    const char* name;
    void (*build)();
};

const Step steps[] = {
    {"fill_random_offset_table", fill_random_offset_table},
    {"build_sine_wave_lists", build_sine_wave_lists},
    {"build_ripple_ribbon_lists", build_ripple_ribbon_lists},
    {"build_ripple_arc_lists", build_ripple_arc_lists},
    {"build_yellow_point_ring_list", build_yellow_point_ring_list},
    {"build_burst_lines_list", build_burst_lines_list},
    {"build_random_line_lists_b", build_random_line_lists_b},
    {"build_coloured_point_lists", build_coloured_point_lists},
    {"build_tick_grid_lists", build_tick_grid_lists},
    {"build_tick_grid_lists_half", build_tick_grid_lists_half},
    {"build_textured_bar_lists", build_textured_bar_lists},
    {"build_jitter_circle_lists", build_jitter_circle_lists},
    {"build_ring_composite_list", build_ring_composite_list},
    {"build_random_line_lists", build_random_line_lists},
    {"build_streak_quad_lists", build_streak_quad_lists},
    {"build_sphere_lods", build_sphere_lods},
    {"build_half_shell_lods", build_half_shell_lods},
    {"build_wedge_shell_lods", build_wedge_shell_lods},
    {"build_checker_sphere_lods", build_checker_sphere_lods},
    {"build_noisy_sphere_lods", build_noisy_sphere_lods},
    {"build_textured_sphere_lods_b", build_textured_sphere_lods_b},
    {"build_textured_sphere_lods_a", build_textured_sphere_lods_a},
    {"build_textured_sphere_lods_d", build_textured_sphere_lods_d},
    {"build_textured_sphere_lods_e", build_textured_sphere_lods_e},
    {"build_textured_sphere_lods_c", build_textured_sphere_lods_c},
    {"build_fine_sphere_list", build_fine_sphere_list},
    {"build_dotted_square_lists", build_dotted_square_lists},
};
constexpr int step_count = static_cast<int>(sizeof steps / sizeof steps[0]);

double ms_since(int64_t t0) { return static_cast<double>(plat::perf_counter() - t0) * 1e-6; }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    plat::WindowHandle window = plat::create_window("quelb shape builders bench", false);
    if (!window || !plat::create_gl_context(window)) {
        std::fprintf(stderr, "no GL context (run under xvfb-run)\n");
        return 1;
    }
    bind_gl_thread();
    load_gl_entry_points(plat::gl_proc_address);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    // Best of the runs per step (each run makes new lists; the old ones stay).
    double best[step_count];
    std::fill(best, best + step_count, 1e30);
    for (int r = 0; r < runs; ++r) {
        set_live_rand(true);
        crt_srand(123456);
        for (int i = 0; i < step_count; ++i) {
            const int64_t t0 = plat::perf_counter();
            steps[i].build();
            glFinish();
            best[i] = std::min(best[i], ms_since(t0));
        }
    }
    double total = 0.0;
    for (int i = 0; i < step_count; ++i) {
        std::printf("%-32s %8.2f ms\n", steps[i].name, best[i]);
        total += best[i];
    }
    std::printf("%-32s %8.2f ms\n", "total", total);
    return 0;
}
