// Composite list tests: a model library with a small stand-in object library, and the
// first-frame composite builders run on it once per test program with what each list holds
// recorded (gl_capture_support.h) and the draws of each builder counted.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/library_objects.h"
#include "models/object_library.h"
#include "models/shape_test_support.h"
#include "models/stream_draws_support.h"
#include "platform/platform.h"

namespace comptest {

// Stand-in object (g, i): a star outline of 3 + i % 5 points filling a box of 50 + 10 (i % 7)
// by 50 + 20 (i % 3) centred on the origin, coloured by its index except in groups 3 and 6.
// Impostor level j of it: its points as GL_POINTS.
inline float stand_in_width(int32_t i) { return 50.0f + 10.0f * float(i % 7); }
inline float stand_in_height(int32_t i) { return 50.0f + 20.0f * float(i % 3); }

inline void compile_stand_in(int32_t group, int32_t index, GLenum mode) {
    const int32_t points = 3 + index % 5;
    const float w = stand_in_width(index), h = stand_in_height(index);
    if (group != 3 && group != 6)
        glColor3f(0.3f + 0.1f * float(group), float(index % 10) * 0.1f, 1.0f - 0.1f * float(group));
    glBegin(mode);
    for (int32_t k = 0; k < 2 * points; ++k) {
        const float a = 6.283f * float(k) / float(2 * points);
        const float r = k % 2 == 0 ? 0.5f : 0.2f;
        glVertex3f(r * w * std::sin(a), r * h * std::cos(a), 0.0f);
    }
    glEnd();
}

inline void fill_stand_in_objects(ModelLibrary* lib) {
    for (int32_t g = 0; g < library_groups; ++g) {
        for (int32_t i = 0; i < library_group_objects; ++i) {
            const int32_t k = g * library_group_objects + i;
            make_rect(&lib->object_bounds[k], -0.5f * stand_in_width(i), -0.5f * stand_in_height(i),
                      0.5f * stand_in_width(i), 0.5f * stand_in_height(i));
            compile_shape_list(&lib->object_list_ids[g][i], [&] { compile_stand_in(g, i, GL_LINE_LOOP); });
            for (int32_t j = 0; j < 7; ++j)
                compile_shape_list(&lib->impostor_list_ids[j][k], [&] { compile_stand_in(g, i, GL_POINTS); });
        }
    }
    // Texture names that say where they came from: slot s is 100 + s, small ones 300 + s.
    for (int32_t s = 0; s < 80; ++s) {
        lib->texture_ids[s] = 100 + s;
        lib->small_texture_ids[s] = 300 + s;
    }
}

// The builders in the first frame's order (the textures excepted), each run after
// crt_srand(909808) so that its draws do not depend on those before it.
struct Builder {
    const char* name;
    void (*build)(ModelLibrary*);
};
constexpr Builder builders[] = {
    {"mirrored_object_lists", build_mirrored_object_lists},
    {"swarm_lists", build_swarm_lists},
    {"object_trail_lists", build_object_trail_lists},
    {"branching_lists", build_branching_lists},
    {"piece_lists", build_piece_lists},
    {"ribbon_chain_lists", build_ribbon_chain_lists},
    {"spiral_cluster_lists", build_spiral_cluster_lists},
    {"ring_lists", build_ring_lists},
    {"bumpy_sphere_lists", build_bumpy_sphere_lists},
    {"seeded_shape_lists", build_seeded_shape_lists},
    {"object_stack_lists", build_object_stack_lists},
    {"lattice_walk_lists", build_lattice_walk_lists},
};
constexpr int32_t builder_count = int32_t(sizeof builders / sizeof builders[0]);
constexpr uint32_t composite_seed = 909808;

struct Built {
    ModelLibrary* lib = nullptr;
    int64_t draws[builder_count] = {};
    std::vector<int32_t> progress[builder_count];  // loading-screen codes each builder showed
};

inline Built& built_state() {
    static Built state;
    return state;
}

// The shell chains hold thousands of sphere quads: only shape 0's are recorded.
inline bool keep_list(GLuint list) {
    const ModelLibrary* lib = built_state().lib;
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t j = 1; j < 20; ++j)
            if (GLuint(lib->shell_chain_list_ids[i][j]) == list) return false;
    return true;
}

inline void record_progress(int32_t code) {
    Built& b = built_state();
    for (int32_t k = 0; k < builder_count; ++k)
        if (b.draws[k] < 0) b.progress[k].push_back(code);
}

// The library with its stand-in objects and every composite list, built once per program.
inline const Built& composites() {
    Built& b = built_state();
    // Built already, unless another test started a new capture since.
    if (b.lib && glcap::captured_ops(b.lib->mirrored_object_lists[0][0][0])) return b;
    shapetest::ensure_shape_library();
    if (!b.lib) {
        b.lib = new ModelLibrary();
        construct_model_library(b.lib, k_turtle_program_capacity);
    }
    for (std::vector<int32_t>& codes : b.progress) codes.clear();
    glcap::resume_capture();
    fill_stand_in_objects(b.lib);
    glcap::set_list_filter(keep_list);
    void (*saved_hook)(int32_t) = model_hooks.show_progress;
    model_hooks.show_progress = record_progress;
    set_live_rand(true);
    // As in the game's library build: the driver's scratch blocks from the heap.
    const plat::HeapScratchBlocks list_scratch;
    for (int32_t k = 0; k < builder_count; ++k) {
        b.draws[k] = -1;  // marks the builder whose progress codes are recorded
        crt_srand(composite_seed);
        builders[k].build(b.lib);
        b.draws[k] = count_live_steps(composite_seed, crt_rand_state);
    }
    model_hooks.show_progress = saved_hook;
    glcap::set_list_filter(nullptr);
    glcap::stop_capture();
    return b;
}

// Test fixture: the GL context, the shape library and the composites built once.
class CompositeTest : public shapetest::ShapeGlTest {
protected:
    const ModelLibrary* lib = nullptr;
    void SetUp() override {
        ShapeGlTest::SetUp();
        if (HasFatalFailure()) return;
        lib = composites().lib;
    }
};

// The ops a drawer records in the RenderQueue, from the identity matrix.
template <class Draw>
std::vector<RenderOp> record_ops(Draw draw) {
    reset_render_pass();
    deferred_draw_mode = 1;
    load_identity_current_matrix();
    draw();
    deferred_draw_mode = 0;
    return std::vector<RenderOp>(render_queue, render_queue + queue_length.load());
}

// The list ids the recorded call_list ops name.
inline std::vector<int32_t> called_lists(const std::vector<RenderOp>& ops) {
    std::vector<int32_t> out;
    for (const RenderOp& op : ops)
        if (op.op == call_list) out.push_back(op.value);
    return out;
}

// Which library object a list id is: level -1 the full list, else the impostor level.
struct ObjectRef {
    int32_t level = -2, group = -1, index = -1;
};

inline ObjectRef object_of(const ModelLibrary* lib, int32_t id) {
    static std::map<int32_t, ObjectRef> refs;
    static int32_t indexed_first = 0;  // the objects change when the library is built again
    if (indexed_first != lib->object_list_ids[0][0]) {
        indexed_first = lib->object_list_ids[0][0];
        refs.clear();
        for (int32_t g = 0; g < library_groups; ++g)
            for (int32_t i = 0; i < library_group_objects; ++i) {
                refs[lib->object_list_ids[g][i]] = ObjectRef{-1, g, i};
                for (int32_t j = 0; j < 7; ++j)
                    refs[lib->impostor_list_ids[j][g * library_group_objects + i]] = ObjectRef{j, g, i};
            }
    }
    auto it = refs.find(id);
    return it == refs.end() ? ObjectRef{} : it->second;
}

// The ops compiled into a list (empty when it was not recorded).
inline const std::vector<glcap::Op>& ops_of(int32_t list) {
    static const std::vector<glcap::Op> none;
    const std::vector<glcap::Op>* ops = glcap::captured_ops(list);
    return ops ? *ops : none;
}

inline int32_t count_ops(int32_t list, glcap::Op::Kind kind) {
    int32_t n = 0;
    for (const glcap::Op& op : ops_of(list)) n += op.kind == kind;
    return n;
}

}  // namespace comptest
