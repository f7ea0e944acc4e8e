// Doodles, the random point square, point rings, point clouds and power curves.
#include "models/shapes/doodles.h"

#include <GL/gl.h>

#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"

// Traces recursive line doodles into vertex lists and builds display lists for the random point
// square, the point rings, the point clouds and the power curves. trace_doodle seeds a DoodleState
// from the index and runs trace_doodle_branch, which recurses down to doodle_max_depth. Every
// branch of one doodle shares that state, so the counters and flags one branch leaves behind
// decide which walks later branches take. The recursion order fixes the order of vertices in the
// vector, and draw_doodle turns that vector into GL_LINES. Each list builder opens a shape list,
// emits GL points or strips and closes it, and the random ones take their draws in a fixed order
// per point.
DoodleState make_doodle_state(int32_t i) {
    const uint32_t u = static_cast<uint32_t>(i);
    return DoodleState{{0, 0, 0, 0}, {u + 5, u + 3, u + 9, u + 2}};
}

namespace {

// x + sign ln(1 + |s x|): 1 + |s x| in single precision, the logarithm and the sum in
// double, stored single.
float log_step(float x, float s, double sign) {
    return static_cast<float>(static_cast<double>(x) + sign * std::log(static_cast<double>(1.0f + std::fabs(s * x))));
}

// A walk: one step for each s = 0, e, 2e, ... until s reaches d.
template <typename Step>
void walk(float d, float e, Step step) {
    float s = 0.0f;
    // The do-while runs step once at s = 0 even when d ≤ 0, which is why every caller checks d > 0
    // first. With d = 1 and e = 0.01 the float sum gives about 100 steps.
    do {
        step(s);
        s += e;
    } while (s < d);
}

}  // namespace

float trace_doodle_branch(Vec2 position, float z, float sx, float sy, DoodleState* state, float d,
                          float e, int32_t depth, int32_t max_depth, std::vector<Vec3>* out) {
    // Depth counts up from 0, so with doodle_max_depth 11 the calls at depths 0 to 10 emit
    // vertices and depth 11 ends the recursion.
    if (depth == max_depth) return 0.0f;
    float g = position.x, h = position.y;
    // emit captures g and h by reference, so each call appends their current values scaled by sx
    // and sy.
    auto emit = [&] { out->push_back(Vec3{g * sx, h * sy, z}); };
    // make_doodle_state starts every flag clear, so the first branches take none of the four walks
    // until the flag updates at the end of a branch set some of them.
    if (state->flags[0] && d > 0.0f) {
        walk(d, e, [&](float s) {
            g = g + std::sin(s);
            h = h + std::cos(s);
            emit();
        });
    }
    if (state->flags[1] && d > 0.0f) {
        walk(d, e, [&](float s) {
            // log_step moves g up and h down by ln(1 + |s x|); counter 1 also ticks once per step.
            g = log_step(g, s, 1.0);
            h = log_step(h, s, -1.0);
            state->counts[1] += 1;
            emit();
        });
    }
    if (state->flags[2] && d > 0.0f) {
        walk(d, e, [&](float s) {
            g = log_step(g, s, 1.0);
            h = log_step(h, s, 1.0);
            state->counts[2] += 1;
            emit();
        });
    }
    // Keeping d below 0.999999 keeps every s below 1, inside the domain of asin and acos.
    if (state->flags[3] && d < 0.999999 && d > 0.0f) {
        walk(d, e, [&](float s) {
            g = g + std::asin(s);
            h = h + std::acos(s);
            emit();
        });
    }
    // Every counter ticks once per branch; counters 0 and 3 change only here, while counters 1 and
    // 2 also tick on each step of their walks.
    for (uint32_t& c : state->counts) c += 1;
    emit();
    // Each level shortens the walk length by 0.1 in double (1, 0.9, 0.8, ...), so near depth 10 d
    // is about 0 and the d > 0 checks can drop every walk.
    const float shorter = static_cast<float>(static_cast<double>(d) - 0.1);
    // The two sub-branches run in order. The first starts from (g, h) and its result is added to
    // g; the second starts from the updated point and its result is added to h. Swapping them
    // would change both the start point and the shared state each one sees.
    g += trace_doodle_branch(Vec2{g, h}, z, sx, sy, state, shorter, e, depth + 1, max_depth, out);
    h += trace_doodle_branch(Vec2{g, h}, z, sx, sy, state, shorter, e, depth + 1, max_depth, out);
    emit();
    // The flags for later branches come from the counters modulo 3, 5, 7 and 11. For i = 0, the
    // first call at depth 10 sees counters 16, 14, 20 and 13 after eleven ticks with no walks, so
    // it clears all four flags.
    state->flags[0] = state->counts[0] % 3 == 0;
    state->flags[1] = state->counts[1] % 5 == 0;
    state->flags[2] = state->counts[2] % 7 == 0;
    state->flags[3] = state->counts[3] % 11 == 0;
    // The result is never negative, since |h g| + 1 ≥ 1.
    return std::log(std::fabs(h * g) + 1.0f);
}

void trace_doodle(int32_t i, std::vector<Vec3>* out) {
    DoodleState state = make_doodle_state(i);
    // Every doodle starts at the origin with z 0, unit scale, walk length 1 and step 0.01; only
    // the counters differ by i.
    trace_doodle_branch(Vec2{0.0f, 0.0f}, 0.0f, 1.0f, 1.0f, &state, 1.0f, 0.01f, 0, doodle_max_depth, out);
}

void draw_doodle(const std::vector<Vec3>& traced) {
    push_matrix();
    rotate_matrix(-90.0f, 0.0f, 1.0f, 0.0f);
    scale_matrix(0.5f, 0.5f, 0.5f);
    // GL_LINES joins vertices 0 and 1, then 2 and 3, and so on, so the emission order of
    // trace_doodle decides which points become segments.
    glBegin(GL_LINES);
    for (const Vec3& v : traced) glVertex3f(v.x, v.y, v.z);
    glEnd();
    pop_matrix();
}

void call_ribbon_list(int32_t a) {
    // A negative a names no ribbon.
    if (a < 0) return;
    // a % 20 maps any non-negative a onto the twenty ribbon lists.
    call_display_list(ribbon_lists[a % 20]);
}

void build_point_square_list() {
    open_shape_list(point_square_list);
    glBegin(GL_POINTS);
    // Each of the 300 points takes five draws in a fixed order: u[4], u[3] and u[2] give its red,
    // green and blue, and u[1] and u[0] give its y and z. x is always 0, so every point lies in
    // the x = 0 plane.
    for (int k = 0; k < 300; ++k) {
        float u[5];
        for (float& v : u) v = take_random_unit();
        set_gl_color(u[4], u[3], u[2]);
        glVertex3f(0.0f, u[1], u[0]);
    }
    glEnd();
    close_shape_list();
}

namespace {

// Rings of shrinking radius (f from 1 down to 0.5 in steps of (i - 1) x 0.02 + 0.05), each
// 4 i points shorter than the one before; the angle runs on across the rings and the points
// within 0.6 of (0.2, 0.2) are left out. With the dome, each ring rises as it shrinks.
void build_point_rings(int32_t ids[10], bool dome) {
    for (int32_t i = 1; i <= 10; ++i) {
        open_shape_list(&ids[i - 1]);
        glBegin(GL_POINTS);
        // c is the first ring's point count and e the angle step. For i = 3, c = 133 + 1 = 134 and
        // e = 6.283 / 133, about 0.047, so the leftover 400 % i points carry the first ring one
        // step past a full turn.
        const int32_t c = 400 / i + 400 % i;
        const float e = 6.283f / static_cast<float>(400 / i);
        // g is the radius step. For i = 3 it is 0.09, so rings sit at f = 1, 0.91, ..., 0.55 with
        // 134, 122, 110, 98, 86 and 74 points, and f = 0.46 ends the loop.
        const double g = static_cast<double>(i - 1) * 0.02 + 0.05;
        float f = 1.0f;
        int32_t m = 0;
        float t = 0.0f;
        do {
            // The dome lifts a ring to z = sin((1 - f) 1.57075): 0 at f = 1 and about 0.65 at f =
            // 0.55.
            const float z = dome ? std::sin((1.0f - f) * 1.57075f) : 0.0f;
            // Once m reaches c the count c - m is zero or negative and the ring emits nothing. For
            // i = 10 (c = 40, m growing by 40) only the first ring has points.
            for (int32_t k = 0; k < c - m; ++k) {
                const float x = -0.5f * std::sin(t) * f;
                const float y = 0.5f * std::cos(t) * f;
                const float dx = x - 0.2f, dy = y - 0.2f;
                if (std::sqrt(dx * dx + dy * dy) > 0.6f) glVertex3f(x, y, z);
                // t is not reset per ring and advances even for points that are left out, so each
                // ring starts where the previous one stopped.
                t += e;
            }
            f = static_cast<float>(static_cast<double>(f) - g);
            m += 4 * i;
        } while (f > 0.5f);
        glEnd();
        close_shape_list();
    }
}

}  // namespace

void build_point_ring_lists() { build_point_rings(point_ring_lists, false); }
void build_point_ring_lists_b() { build_point_rings(point_ring_lists_b, true); }

void build_point_cloud_lists() {
    for (int32_t q = 0; q < 10; ++q) {
        const int32_t stride = 1 + 4 * q;
        open_shape_list(&point_cloud_lists[q]);
        glBegin(GL_POINTS);
        // The stride 1 + 4 q thins the cloud: list 0 takes 4000 steps, and list 9 (stride 37)
        // takes 109.
        for (int32_t k = 0; k < 4000; k += stride) {
            const float u1 = take_random_unit();
            const float u2 = take_random_unit();
            // w grows with k, from about 0.09 at k = 0 to about 3.6 near k = 3900, so later points
            // spread farther from (1, 0).
            const float w = static_cast<float>(k + 100) * 0.0009090909f;
            float x = 1.0f - u1 * w;
            float y = u2 * w;
            // Both draws are taken before the test, so a rejected point still advances the random
            // stream by two.
            if (y > x * x) continue;
            // Clamping to [0, 1] and then subtracting 0.5 keeps every point inside the square from
            // (-0.5, -0.5) to (0.5, 0.5).
            x = x >= 0.0f ? std::fmin(x, 1.0f) : 0.0f;
            y = y >= 0.0f ? std::fmin(y, 1.0f) : 0.0f;
            glVertex3f(x - 0.5f, y - 0.5f, 0.0f);
        }
        glEnd();
        close_shape_list();
    }
}

void build_power_curve_lists() {
    for (int32_t k = 0; k < 10; ++k) {
        open_shape_list(&power_curve_lists[k]);
        // List k holds 10 - k curves y = x^p with p = 4, 6, ..., 22 - 2 k; list 0 has ten curves,
        // up to p = 22, and list 9 only p = 4.
        for (int32_t j = 0; j <= 9 - k; ++j) {
            const float p = static_cast<float>(4 + 2 * j);
            glBegin(GL_LINE_STRIP);
            // x advances by 0.05 in double and is stored as float, which gives about twenty
            // vertices from 0 to just below 1; the strip stops short of x = 1.
            for (float x = 0.0f; x < 1.0f; x = static_cast<float>(static_cast<double>(x) + 0.05)) {
                float y = std::pow(x, p);
                y = y >= 0.0f ? std::fmin(y, 1.0f) : 0.0f;
                glVertex3f(x, y, 0.0f);
            }
            glEnd();
        }
        close_shape_list();
    }
}
