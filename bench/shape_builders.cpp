// Time of each start-up shape builder of the sphere, dotted-square, random-set and wave
// families, in start-up order from the start-up seed, and their total. Prints milliseconds.
//
//   bench_shape_builders [runs]      (needs a display: xvfb-run -a -s -noreset build/bench/bench_shape_builders)
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_gl.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "platform/platform.h"

namespace {

// A Step pairs the printed name with a builder that takes no arguments.
struct Step {
    const char* name;
    void (*build)();
};

// The builders run in this order on every run. The reseed happens once per run before the first
// one, so any builder that draws from the random stream gets the state left by those listed above
// it.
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
// The count comes from the array size, so adding an entry needs no other change.
constexpr int step_count = static_cast<int>(sizeof steps / sizeof steps[0]);

}  // namespace

int main(int argc, char** argv) {
    // A missing or non-numeric argument gives at least 1 run, and the default is 3.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // The program exits with 1 when no GL window can be opened.
    if (!open_bench_gl("quelb shape builders bench")) return 1;
    // This passes the step count, the run count, a per-run set-up, a call that runs step i and a
    // lookup for step i's name.
    print_best_step_times(
        step_count, runs,
        [] {
            // Setting live rand and seeding 123456 at the start of each run gives every run the
            // same random stream.
            set_live_rand(true);
            crt_srand(123456);
        },
        [](int i) { steps[i].build(); }, [](int i) { return steps[i].name; });
    return 0;
}
