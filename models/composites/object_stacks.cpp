// Object stacks (library objects layered along z) and lattice walks (unit steps along the
// axes with turned objects where the walk rests), by style and group. No random draws.
#include <GL/gl.h>

#include <vector>

#include "gl/gl_wrappers.h"
#include "models/library_objects.h"
#include "models/object_library.h"
#include "models/progress_codes.h"
#include "models/shapes/shape_library.h"

namespace {

// Eight styles, eight identical stack copies per style and group, and 20 walks of 20 steps per
// group.
constexpr int32_t styles = 8;
constexpr int32_t stack_copies = 8;
constexpr int32_t lattice_walks = 20;
constexpr int32_t lattice_steps = 20;

// Layer stride and spacing by style: every layer at 0..4, every 2nd at 5 and 6, every 3rd at 7.
void stack_layers(int32_t style, int32_t* stride, float* step) {
    // Worked: styles 0..4 draw all 100 layers 0.01 apart (top object at z 0.99); styles 5 and 6
    // draw layers 0, 2, ..., 98, so 50 layers 0.02 apart (top at 0.98); style 7 draws layers 0, 3,
    // ..., 99, so 34 layers 0.03 apart (top at 0.99).
    if (style <= 4) *stride = 1, *step = 0.01f;
    else if (style <= 6) *stride = 2, *step = 0.02f;
    else *stride = 3, *step = 0.03f;
}

void draw_object_stack(const ModelLibrary* lib, int32_t style, int32_t group) {
    // Group 1 is compiled with grey enabled, and it is switched off again after the stack, so the
    // two calls must stay paired.
    if (group == 1) compile_grey_enable(1);
    push_matrix();
    int32_t stride;
    float step;
    stack_layers(style, &stride, &step);
    // Translations accumulate, so each layer sits one step above the last, and the push/pop pair
    // around the loop returns the matrix to where the stack began. The object comes from the table
    // cell at row group, column layer, so a group draws the same layer objects in every style.
    for (int32_t l = 0; l < 100; l += stride) {
        draw_library_object_pop(lib, style, group, seeded_cell(lib->seeded_table, uint32_t(group), uint32_t(l)),
                                0.5f, 0.5f);
        translate_matrix(0.0f, 0.0f, step);
    }
    pop_matrix();
    if (group == 1) compile_grey_enable(0);
}

struct LatticeWalk {
    Vec3 segments[lattice_steps][2];
    int32_t segment_count = 0;
    Vec3 rests[lattice_steps];  // where the walk rests, by step
    bool rest_at[lattice_steps] = {};
};

// Even steps go forward, odd steps back, along the axis the step's key picks (3: rest).
LatticeWalk plan_lattice_walk(const ModelLibrary* lib, int32_t group, int32_t walk) {
    LatticeWalk out;
    Vec3 p{};
    for (int32_t k = 0; k < lattice_steps; ++k) {
        // Walk w's step k reads column w + k, so neighbouring walks read the same keys shifted by
        // one step. The sign follows k, though, so a key that moves one walk forward moves its
        // neighbour back.
        const int32_t r = seeded_cell(lib->seeded_table, uint32_t(group), uint32_t(walk + k)) % 4;
        const float sign = k % 2 == 0 ? 1.0f : -1.0f;
        // A rest adds no segment, so segment_count counts only the moving steps and is at most 20.
        if (r == 3) {
            out.rests[k] = p;
            out.rest_at[k] = true;
            continue;
        }
        Vec3 next = p;
        if (r == 0) next.x += sign;
        else if (r == 1) next.y += sign;
        else next.z += sign;
        out.segments[out.segment_count][0] = p;
        out.segments[out.segment_count][1] = next;
        ++out.segment_count;
        p = next;
    }
    return out;
}

void draw_lattice_walk(const ModelLibrary* lib, const LatticeWalk& walk, int32_t style, int32_t group) {
    glBegin(GL_LINES);
    for (int32_t i = 0; i < walk.segment_count; ++i)
        for (const Vec3& v : walk.segments[i]) glVertex3f(v.x, v.y, v.z);
    glEnd();
    // A rest at k = 0, 4, 8, ... leaves the object unturned. k % 4 of 1, 2 or 3 turns it 90
    // degrees about x, y or z.
    static constexpr float turns[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int32_t k = 0; k < lattice_steps; ++k) {
        if (!walk.rest_at[k]) continue;
        push_matrix();
        translate_matrix_vec3(walk.rests[k]);
        if (k % 4 != 0) rotate_matrix(90.0f, turns[k % 4][0], turns[k % 4][1], turns[k % 4][2]);
        draw_library_object(lib, style, group, 3, 0.5f, 0.5f);
        pop_matrix();
    }
}

}  // namespace

void build_object_stack_lists(ModelLibrary* lib) {
    for (int32_t s = 0; s < styles; ++s) {
        show_model_progress(progress_object_stacks);
        for (int32_t g = 0; g < library_groups; ++g)
            for (int32_t k = 0; k < stack_copies; ++k)
                compile_shape_list(&lib->object_stack_lists[s][g][k], [&] { draw_object_stack(lib, s, g); });
    }
}

void build_lattice_walk_lists(ModelLibrary* lib) {
    // Planning only reads the seeded table and makes no GL calls, so it runs in parallel. The
    // lists are then compiled in one thread. Plan i belongs to group i / 20 and walk i % 20.
    std::vector<LatticeWalk> plans(library_groups * lattice_walks);
#pragma omp parallel for
    for (int32_t i = 0; i < library_groups * lattice_walks; ++i)
        plans[size_t(i)] = plan_lattice_walk(lib, i / lattice_walks, i % lattice_walks);
    // All eight styles reuse the same plans, so a group's walk has the same path in every style
    // and differs only in how its rest objects are drawn.
    for (int32_t s = 0; s < styles; ++s) {
        show_model_progress(progress_lattice_walks);
        for (int32_t g = 0; g < library_groups; ++g)
            for (int32_t w = 0; w < lattice_walks; ++w)
                compile_shape_list(&lib->lattice_walk_lists[s][g][w],
                                   [&] { draw_lattice_walk(lib, plans[size_t(g * lattice_walks + w)], s, g); });
    }
}
