// Time of each first-frame composite builder, in the first frame's order from the builders'
// seed, on a stand-in object library (a square outline per object, its corners as impostors;
// compiling the composites only names the object lists). Prints milliseconds.
//
//   bench_composites [runs]      (needs a display: xvfb-run -a -s -noreset build/bench/bench_composites)
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_gl.h"
#include "math/random_stream.h"
#include "models/object_library.h"
#include "models/shapes/shape_library.h"
#include "objects/lift_star.h"
#include "platform/platform.h"
#include "models/model_library.h"

namespace {

struct Step {
    const char* name;
    void (*build)(ModelLibrary*);
};

const Step steps[] = {
    {"build_mirrored_object_lists", build_mirrored_object_lists},
    {"build_swarm_lists", build_swarm_lists},
    {"build_object_trail_lists", build_object_trail_lists},
    {"build_branching_lists", build_branching_lists},
    {"build_lift_display_lists", build_lift_display_lists},
    {"build_piece_lists", build_piece_lists},
    {"build_ribbon_chain_lists", build_ribbon_chain_lists},
    {"build_spiral_cluster_lists", build_spiral_cluster_lists},
    {"build_ring_lists", build_ring_lists},
    {"build_bumpy_sphere_lists", build_bumpy_sphere_lists},
    {"build_seeded_shape_lists", build_seeded_shape_lists},
    {"build_object_stack_lists", build_object_stack_lists},
    {"build_lattice_walk_lists", build_lattice_walk_lists},
};
constexpr int step_count = static_cast<int>(sizeof steps / sizeof steps[0]);

void compile_square(int32_t* slot, GLenum mode) {
    compile_shape_list(slot, [mode] {
        glBegin(mode);
        glVertex3f(-30, -30, 0), glVertex3f(30, -30, 0), glVertex3f(30, 30, 0), glVertex3f(-30, 30, 0);
        glEnd();
    });
}

void make_stand_in_objects(ModelLibrary* lib) {
    for (int32_t k = 0; k < 1050; ++k) {
        make_rect(&lib->object_bounds[k], -30.0f, -30.0f, 30.0f, 30.0f);
        compile_square(&lib->object_list_ids[k / library_group_objects][k % library_group_objects], GL_LINE_LOOP);
        for (int32_t j = 0; j < 7; ++j) compile_square(&lib->impostor_list_ids[j][k], GL_POINTS);
    }
}

}  // namespace

int main(int argc, char** argv) {
    construct_program_model_library();  // as main does first
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (!open_bench_gl("quelb composites bench")) return 1;
    set_live_rand(true);
    crt_srand(123456);
    build_shape_lists();
    make_stand_in_objects(&model_library);
    model_hooks.compile_lift_lists = compile_lift_display_lists;
    print_best_step_times(
        step_count, runs, [] { crt_srand(909808); }, [](int i) { steps[i].build(&model_library); },
        [](int i) { return steps[i].name; });
    return 0;
}
