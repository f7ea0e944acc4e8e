// Branching structures: bushes of straight branches from the origin, three levels deep, as thin
// ribbons with discs and library objects at the branch ends, or as lines with discs.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/library_objects.h"
#include "models/object_library.h"
#include "models/shapes/shape_library.h"

namespace {

// Each style's list table holds kinds × variants entries, one per colour scheme and random
// variant.
constexpr int32_t kinds = 5;
constexpr int32_t variants = 30;

struct KindColours {
    Vec3 branch, disc;
};
// Starting branch and disc colours per kind. Both darken as the drawing goes on.
constexpr KindColours kind_colours[kinds] = {
    {{0, 0, 0}, {1, 1, 1}},
    {{0.8f, 0.8f, 0.8f}, {0.2f, 0.2f, 0.2f}},
    {{0.8f, 0, 0}, {0.8f, 0.8f, 0}},
    {{0.8f, 0.8f, 0}, {0, 0, 0.8f}},
    {{0, 0, 0.8f}, {0.2f, 0.2f, 0.2f}},
};

// Six draws: magnitude and sign of x, y and z; normalised.
Vec3 take_random_direction() {
    // Each component is a magnitude and sign in -1..1. A zero vector, which needs all three
    // magnitudes to be 0, costs three more draws inside normalize_vec3.
    Vec3 v;
    v.x = take_random_signed(1.0f);
    v.y = take_random_signed(1.0f);
    v.z = take_random_signed(1.0f);
    normalize_vec3(&v);
    return v;
}

Vec3 add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
// Scales in double and rounds back to float.
Vec3 times(Vec3 v, double k) { return Vec3{float(v.x * k), float(v.y * k), float(v.z * k)}; }
void vertex(Vec3 v) { glVertex3f(v.x, v.y, v.z); }

}  // namespace

void draw_branching_structure(const ModelLibrary* lib, Vec3* position, float length, Vec3 decor_scale,
                              int32_t depth, const BranchStyle& style, Vec3* branch_colour, Vec3* disc_colour,
                              int32_t object_group) {
    // A count below 1 draws nothing and takes no draws.
    if (style.count < 1) return;
    Matrix3 turn;
    // One turn is built per call and applied to every branch vector, so each level rotates its
    // random directions by the same axis and angle.
    build_axis_angle_matrix3(&turn, style.turn_axis, style.turn_angle);
    const float* r = turn.m;
    for (int32_t sibling = 0; sibling < style.count; ++sibling) {
        set_gl_color(branch_colour->x, branch_colour->y, branch_colour->z);
        if (style.ribbons) {
            // glBegin and the first ribbon vertex come before the direction draws and the z clamp
            // below, so that vertex uses the position as passed in.
            glBegin(GL_QUADS);
            vertex(*position);
        }
        const Vec3 dir = take_random_direction();
        const Vec3 a{dir.x * length, dir.y * length, dir.z * length};
        const Vec3 b{r[0] * a.x + r[1] * a.y + r[2] * a.z, r[3] * a.x + r[4] * a.y + r[5] * a.z,
                     r[6] * a.x + r[7] * a.y + r[8] * a.z};
        Vec3 end = add(*position, b);
        // The offset gives the ribbon its width beside the segment.
        const Vec3 offset = compute_segment_side_offset(end, *position, 0.01f);
        // position is the caller's vector, so the clamped z carries over to later siblings. end is
        // clamped before it becomes the children's root.
        position->z = std::clamp(position->z, -1.0f, 1.0f);
        end.z = std::clamp(end.z, -1.0f, 1.0f);
        if (style.ribbons) {
            vertex(add(*position, offset));
            vertex(add(end, offset));
            vertex(end);
            glEnd();
        } else {
            glBegin(GL_LINES);
            vertex(*position);
            vertex(end);
            glEnd();
        }
        // The angle and axis are drawn even when decorations are off, so the number of draws per
        // sibling does not depend on no_decorations.
        const float decor_angle = take_random_unit() * 360.0f;
        const Vec3 decor_axis = take_random_direction();
        if (!style.no_decorations) {
            push_matrix();
            translate_matrix_vec3(end);
            rotate_matrix(decor_angle, decor_axis.x, decor_axis.y, decor_axis.z);
            set_gl_color(disc_colour->x, disc_colour->y, disc_colour->z);
            scale_matrix_vec3(decor_scale);
            call_display_list(disc_list[0]);
            pop_matrix();
            if (style.ribbons) {
                // This takes one extra draw only when repick_group is set. The new group carries
                // over to later siblings and their children.
                if (style.repick_group) object_group = take_random_int() % 7;
                set_gl_color(style.object_colour.x, style.object_colour.y, style.object_colour.z);
                // The object is drawn twice, just beyond and just short of the end along the line
                // from the origin. Each copy takes one draw for its variant.
                for (const float k : {1.01f, 0.99f}) {
                    push_matrix();
                    translate_matrix_vec3(Vec3{end.x * k, end.y * k, end.z * k});
                    rotate_matrix(decor_angle, decor_axis.x, decor_axis.y, decor_axis.z);
                    scale_matrix_vec3(decor_scale);
                    draw_library_object(lib, 2, object_group, take_random_int(), 1.0f, 1.0f);
                    pop_matrix();
                }
            }
        }
        *branch_colour = times(*branch_colour, 0.8);
        *disc_colour = times(*disc_colour, 0.8);
        // A depth limit at or below the current depth draws this level only.
        if (depth + 1 < style.max_depth) {
            // Children get copies, so their darkening does not reach later siblings. This level's
            // darkening by 0.8 per sibling does carry on: a branch red of 0.8 becomes 0.64 for the
            // second sibling.
            Vec3 child_branch = *branch_colour, child_disc = *disc_colour;
            // With max_depth 3, depths 0, 1 and 2 are drawn. Lengths are 1.2, 0.96 and 0.768, and
            // decoration scales are 0.1, 0.08 and 0.064.
            draw_branching_structure(lib, &end, float(double(length) * 0.8), Vec3{decor_scale.x * 0.8f, decor_scale.y * 0.8f, decor_scale.z * 0.8f}, depth + 1,
                                     style, &child_branch, &child_disc, object_group);
        }
    }
}

// All lists draw from the shared stream, table 0 before table 1 and kind before variant within
// each. Changing any draw, or the loop order, changes the content of every later list.
void build_branching_lists(ModelLibrary* lib) {
    for (int32_t kind = 0; kind < kinds; ++kind) {
        for (int32_t v = 0; v < variants; ++v) {
            compile_shape_list(&lib->branching_list_ids[0][kind][v], [&] {
                BranchStyle style{};
                // Draw order inside each list: three colour components, the repick test, the
                // group, the count, then the structure's own draws.
                style.object_colour.x = take_random_unit();
                style.object_colour.y = take_random_unit();
                style.object_colour.z = take_random_unit();
                style.repick_group = take_random_unit() < 0.33f;
                const int32_t group = take_random_int() % 7;
                // This gives 3 to 6 siblings per level here, and 3 to 5 in the second table.
                style.count = take_random_int() % 4 + 3;
                style.max_depth = 3;
                style.turn_angle = 1.0f;
                style.turn_axis = Vec3{1, 0, 0};
                style.ribbons = true;
                Vec3 position{}, branch = kind_colours[kind].branch, disc = kind_colours[kind].disc;
                draw_branching_structure(lib, &position, 1.2f, Vec3{0.1f, 0.1f, 0.1f}, 0, style, &branch, &disc,
                                         group);
            });
        }
    }
    for (int32_t kind = 0; kind < kinds; ++kind) {
        for (int32_t v = 0; v < variants; ++v) {
            compile_shape_list(&lib->branching_list_ids[1][kind][v], [&] {
                BranchStyle style{};
                // Line style: ribbons stays false, so these lists hold lines and discs with no
                // library objects.
                style.count = take_random_int() % 3 + 3;
                style.max_depth = 3;
                style.turn_angle = 1.0f;
                style.turn_axis = Vec3{1, 0, 0};
                Vec3 position{}, branch = kind_colours[kind].branch, disc = kind_colours[kind].disc;
                draw_branching_structure(lib, &position, 1.2f, Vec3{0.1f, 0.1f, 0.1f}, 0, style, &branch, &disc, 0);
            });
        }
    }
}
