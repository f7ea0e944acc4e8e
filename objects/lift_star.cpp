#include "objects/lift_star.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "math/float_convert.h"
#include "models/shapes/shape_library.h"
#include "view/culling.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int32_t lift_shapes = 20;
constexpr int32_t lift_levels = 8;
constexpr double spiral_end = 125.66;
// The radius grows linearly from 0 at t = 0 to 1 at spiral_end.
constexpr double spiral_radius_per_turn = 0.00795798186546468;  // 1 / 125.66

// A flat spiral strip of twenty turns widening to radius 1 at height z, band wide, with one
// draw per step for its grey when `draw_greys` is set (else grey 0).
void draw_flat_spiral(double step_length, double band, float z, bool draw_greys) {
    glBegin(GL_QUAD_STRIP);
    if (!draw_greys) set_gl_grey(0.0f);
    // t advances in float, so the step count is about 125.66 / step_length: 1257 at level 0, about
    // 280 at level 7.
    for (float t = 0.0f; double(t) < spiral_end; t = float(double(t) + step_length)) {
        if (draw_greys) set_gl_grey(0.2f + take_random_unit() * 0.3f);
        const double r = double(t) * spiral_radius_per_turn;
        // sin on x and cos on y put angle 0 on +y, the same convention the arms use.
        const double s = std::sin(t), c = std::cos(t);
        glVertex3f(float(s * r), float(c * r), z);
        glVertex3f(float(s * (r + band)), float(c * (r + band)), z);
    }
    glEnd();
}

}  // namespace

void draw_lift_star_shape(const ModelLibrary* lib, Vec3 position, Vec3 scale, int32_t level, int32_t seed) {
    // Exactly n arms: angles by repeated addition of o, counted.
    const int32_t n = seed % 4 + 2;
    const float o = k_full_turn / float(n);
    float arms[5];
    float t = 0.0f;
    // arms holds at most five angles, the largest n for a non-negative seed.
    for (int32_t a = 0; a < n; ++a, t += o) arms[a] = t;

    push_matrix();
    translate_matrix(position.x, position.y, position.z);
    scale_matrix(scale.x, scale.y, scale.z);
    for (int32_t a = 0; a < n; ++a) {
        push_matrix();
        // Each arm's foot sits on the unit circle.
        translate_matrix(std::sin(arms[a]), std::cos(arms[a]), 0.0f);
        scale_matrix(0.1f, 0.1f, 1.0f);
        draw_spiral_cluster(lib, seed, level, 123, 0.15f, 0.07f);
        pop_matrix();
    }
    // Example: level 3 selects post 5, and level 5 or above selects post 7.
    const int32_t lod = std::clamp(level + 2, 0, 7);
    const bool doodles = unit_from_draw(seed) < 0.5f;
    for (int32_t a = 0; a < n; ++a) {
        const float x = std::sin(arms[a]), y = std::cos(arms[a]);
        push_matrix();
        translate_matrix(x, y, 0.5f * scale.z);
        scale_matrix(0.1f, 0.1f, 1.0f);
        set_gl_grey(0.1f);
        call_display_list(band_cylinder_lods_c[lod]);
        pop_matrix();
        if (!doodles) continue;
        push_matrix();
        set_gl_grey(0.0f);
        translate_matrix(x, y, 0.0f);
        scale_matrix(0.003f, 0.003f, 0.0012f);
        call_display_list(doodle_lists[4]);
        set_gl_grey(0.3f);
        // The rotations and the second scale build on each other, so the later doodles are turned
        // 90, 180 and 270 degrees and all share the 0.8 / 0.6 shrink.
        rotate_matrix(90.0f, 0.0f, 0.0f, 1.0f);
        scale_matrix(0.8f, 0.8f, 0.6f);
        call_display_list(doodle_lists[3]);
        set_gl_grey(0.0f);
        rotate_matrix(90.0f, 0.0f, 0.0f, 1.0f);
        call_display_list(doodle_lists[6]);
        set_gl_grey(0.2f);
        rotate_matrix(90.0f, 0.0f, 0.0f, 1.0f);
        call_display_list(doodle_lists[8]);
        pop_matrix();
    }
    // Broken ring: alternate black and grey bands between the arm feet, not closed.
    glBegin(GL_QUAD_STRIP);
    // A strip through n foot pairs yields n - 1 quads, joining each arm only to the next.
    for (int32_t a = 0; a < n; ++a) {
        set_gl_grey(a % 2 == 0 ? 0.0f : 0.4f);
        const float x = float(1.03 * double(std::sin(arms[a]))), y = float(1.03 * double(std::cos(arms[a])));
        glVertex3f(x, y, 0.0f);
        glVertex3f(x, y, 0.05f);
    }
    glEnd();
    glBegin(GL_QUAD_STRIP);
    set_gl_grey(0.0f);
    for (int32_t a = 0; a < n; ++a) {
        const float x = std::sin(arms[a]), y = std::cos(arms[a]);
        glVertex3f(x, y, 0.0f);
        glVertex3f(x, y, 0.03f);
    }
    glEnd();
    // Level 0 steps by 0.1 and level 7 by 0.45, so higher levels give coarser spirals.
    const double step = double(level) * 0.05 + 0.1;
    draw_flat_spiral(step, 0.015, 0.0f, true);
    draw_flat_spiral(step, 0.025, 1.0f, false);
    pop_matrix();
}

void compile_lift_display_lists(ModelLibrary* lib) {
    for (int32_t s = 0; s < lift_shapes; ++s)
        for (int32_t l = 0; l < lift_levels; ++l)
            compile_shape_list(&lib->lift_list_ids[s][l], [&] {
                // The body is drawn at the origin with unit scale, so draw_lift's matrix sizes and
                // places it.
                draw_lift_star_shape(lib, Vec3{0, 0, 0}, Vec3{1, 1, 1}, l, seeded_entry(lib->seeded_table, uint32_t(s)));
            });
}

namespace {

float distance3(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void draw_lift(const Lift& lift) {
    if (!lift.in_use) return;
    World* w = world_ref;
    // current_stop indexes both the world's zone slots and the lift's stops.
    const Zone* zone = w->zone_slots[lift.current_stop];
    if (!zone) return;
    const float* origin = zone->header.origin;
    push_matrix();
    translate_matrix(origin[0], origin[1], origin[2]);
    float q[3];
    float s;
    const LiftStop& at = lift.stops[lift.current_stop];
    if (!lift.moving) {
        std::copy(at.point, at.point + 3, q);
        s = at.radius;
    } else {
        q[0] = lift.path.position.x, q[1] = lift.path.position.y, q[2] = lift.path.position.z;
        const float span = distance3(lift.from_point, lift.to_point);
        // With zero span, for example both stops at one point, the to-stop radius is used.
        s = span > 0.0f ? (distance3(lift.from_point, q) / span * lift.from_radius +
                           distance3(lift.to_point, q) / span * lift.to_radius) *
                              0.5f
                        : lift.to_radius;
    }
    translate_matrix(q[0], q[1], q[2]);
    // The culling point adds the zone origin, since the test works outside the translated matrix.
    const float shown[3] = {q[0] + origin[0], q[1] + origin[1], q[2] + origin[2]};
    if (test_sphere_in_frustum(w, shown, std::max(s, lift.radius))) {
        // Example: an eye distance of 1500 gives 3; 4000 and beyond clamp to 7.
        const int32_t lod = std::clamp(truncate_to_int32(get_eye_distance(w, shown) * 0.002f), 0, 7);
        scale_matrix(s * 0.6666667f, s * 0.6666667f, lift.radius);
        // Example: colour_seed 16384 takes colour 1, green, and brightness k ≈ 0.5, so it draws
        // (0, 0.25, 0) with shape 4.
        static const float colours[3][3] = {{1, 1, 1}, {0, 0.5f, 0}, {1, 0.5f, 0}};
        const float* colour = colours[lift.colour_seed % 3];
        const float k = static_cast<float>(lift.colour_seed) / 32767.0f;
        set_gl_color(colour[0] * k, colour[1] * k, colour[2] * k);
        call_display_list(model_library.lift_list_ids[lift.colour_seed % 20][lod]);
    }
    pop_matrix();
}
