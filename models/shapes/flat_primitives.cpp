// Flat primitives: quads, squares, grids, circles, discs, spokes, the star, the ring of
// random spikes and the random line lattices.
#include "models/shapes/flat_primitives.h"

#include <GL/gl.h>

#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "math/vector_math.h"
#include "models/shapes/shape_library.h"

// Emits the flat shapes of the shape library into display lists. These are circles, discs and
// spokes built from a shared angle walk, squares, grids and crosses, a star, a ring of random
// spikes and jittered line lattices over the edges of a triangle. walk_angles fills a caller's
// 64-float buffer, which emit_circle, emit_spokes and the ring builders read. Most builders wrap
// one emitter in open_shape_list and close_shape_list, or in compile_shape_list. The spike ring
// and the lattices take draws from the random stream in a fixed order per vertex, and the radial
// ring replays the radius-5 circle list.
int32_t walk_angles(double step, float out[angle_walk_capacity]) {
    int32_t count = 0;
    float t = 0.0f;
    do {
        // The do-while stores 0 before any test, so count is at least 1, and the count limit keeps
        // a small step from running past the buffer.
        out[count++] = t;
        t = static_cast<float>(static_cast<double>(t) + step);
    } while (t <= 6.283f && count < angle_walk_capacity);
    return count;
}

void emit_circle(uint32_t primitive, float radius, double step, float z) {
    float angles[angle_walk_capacity];
    const int32_t n = walk_angles(step, angles);
    glBegin(primitive);
    // Angles start on the +x axis and run counter-clockwise.
    for (int32_t k = 0; k < n; ++k) glVertex3f(radius * std::cos(angles[k]), radius * std::sin(angles[k]), z);
    glEnd();
}

void emit_square(uint32_t primitive, float half, const float (*texcoords)[2]) {
    const float corners[4][2] = {{-half, half}, {-half, -half}, {half, -half}, {half, half}};
    glBegin(primitive);
    for (int k = 0; k < 4; ++k) {
        // With a null texcoords the corners are emitted bare, as the nested squares use them.
        if (texcoords) glTexCoord2f(texcoords[k][0], texcoords[k][1]);
        glVertex3f(corners[k][0], corners[k][1], 0.0f);
    }
    glEnd();
}

void emit_cross(float half) {
    glBegin(GL_LINES);
    glVertex3f(0.0f, -half, 0.0f);
    glVertex3f(0.0f, half, 0.0f);
    glVertex3f(-half, 0.0f, 0.0f);
    glVertex3f(half, 0.0f, 0.0f);
    glEnd();
}

void emit_triangle() {
    glBegin(GL_TRIANGLES);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glEnd();
}

namespace {

// Lines at x = i step - half (top to bottom), then at y = half - j step (left to right),
// i, j = 0..count-1: the right and bottom edges stay open.
void emit_grid(float step, float half, int count) {
    glBegin(GL_LINES);
    for (int i = 0; i < count; ++i) {
        // With step 0.1, half 0.5 and count 10 the vertical lines sit at x = -0.5, -0.4, ..., 0.4.
        const float x = static_cast<float>(i) * step - half;
        glVertex3f(x, half, 0.0f);
        glVertex3f(x, -half, 0.0f);
    }
    for (int j = 0; j < count; ++j) {
        const float y = half - static_cast<float>(j) * step;
        glVertex3f(-half, y, 0.0f);
        glVertex3f(half, y, 0.0f);
    }
    glEnd();
}

// (0, 0, 0) to (r cos t, r sin t, 0) for every angle of the 0.4 walk, in one GL_LINES block.
int32_t emit_spokes(float radius, float angles[angle_walk_capacity]) {
    // The angles and their count also go back to the caller, so the radial ring can place a circle
    // at each spoke's tip.
    const int32_t n = walk_angles(0.4, angles);
    glBegin(GL_LINES);
    for (int32_t k = 0; k < n; ++k) {
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3f(radius * std::cos(angles[k]), radius * std::sin(angles[k]), 0.0f);
    }
    glEnd();
    return n;
}

// One list holding a circle of the angle walk.
void build_circle(int32_t* slot, uint32_t primitive, float radius, double step) {
    compile_shape_list(slot, [=] { emit_circle(primitive, radius, step, 0.0f); });
}

void build_spokes(int32_t* slot, float radius) {
    float angles[angle_walk_capacity];
    // angles serves here only as scratch space for emit_spokes.
    compile_shape_list(slot, [&] { emit_spokes(radius, angles); });
}

struct Point2 {
    float x, y;
};

// One lattice panel over the edge A to B: n rungs parallel to z, then n rails along the edge
// whose ends wander along it. 10 draws per step.
void emit_lattice_panel(int family, Point2 a, Point2 b, int32_t n, float c) {
    // In the rungs, s runs 0, c, 2c, ... and p walks the edge from A toward B. Family 0 goes from
    // (0, 1) to (-1, -1), family 1 from (-1, -1) to (1, -1) and family 2 from (1, -1) to (0, 1).
    // Each rung spans z from near -1 to near +1, with each end shifted by its own draw.
    glBegin(GL_LINES);
    float s = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        Point2 p;
        if (family == 0) p = {-s, 1.0f - 2.0f * s};
        else if (family == 1) p = {2.0f * s - 1.0f, -1.0f};
        else p = {1.0f - s, 2.0f * s - 1.0f};
        const float low = take_random_signed(0.1f);
        glVertex3f(p.x, p.y, low - 1.0f);
        const float high = take_random_signed(0.1f);
        glVertex3f(p.x, p.y, high + 1.0f);
        s += c;
    }
    // dir is the unit vector from A to B. Each rail end moves along the edge by a fresh draw added
    // to its last position, so the ends drift step by step instead of scattering around A and B.
    Vec2 dir{b.x - a.x, b.y - a.y};
    normalize_vec2(&dir);
    Point2 a2 = a, b2 = b;
    s = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float ma = take_random_signed(0.1f);
        a2 = {a2.x + dir.x * ma, a2.y + dir.y * ma};
        const float mb = take_random_signed(0.1f);
        b2 = {b2.x + dir.x * mb, b2.y + dir.y * mb};
        // The rails rise through z = 2 s - 1, from -1 at the first step to just under +1 at the
        // last.
        const float z = 2.0f * s - 1.0f;
        glVertex3f(a2.x, a2.y, z);
        take_random_signed(0.1f);  // drawn and not used
        glVertex3f(b2.x, b2.y, z);
        s += c;
    }
    glEnd();
}

// Pass b (1..8) of the lattices: the steps k = 0, b, 2b, ... below 50, with the parameter
// step 1 / (50 / b) in single precision.
int32_t lattice_step_count(int32_t b) { return (49 / b) + 1; }
// b = 3 gives 17 steps (k = 0 to 48) and c = 0.06, so s ends at 0.96. b = 8 gives 7 steps and c =
// 0.16, which also ends at 0.96.
float lattice_parameter_step(int32_t b) { return 1.0f / (50.0f / static_cast<float>(b)); }

}  // namespace

// The circle lists differ only in primitive, radius and angle step; GL_POLYGON makes the two discs
// filled.
void build_circle_list() { build_circle(circle_list, GL_LINE_LOOP, 20.0f, 0.1); }
void build_circle_list_r5() { build_circle(circle_list_r5, GL_LINE_LOOP, 5.0f, 0.1); }
void build_circle_outline_list() { build_circle(circle_outline_list, GL_LINE_LOOP, 1.0f, 0.2); }
void build_disc_list() { build_circle(disc_list, GL_POLYGON, 1.0f, 0.2); }
void build_disc_list_large() { build_circle(disc_list_large, GL_POLYGON, 20.0f, 0.3); }

void build_stippled_circle_list() {
    open_shape_list(stippled_circle_list);
    // Stipple is enabled and disabled inside the list, so replaying the list leaves line stipple
    // off afterwards.
    enable_gl_cap(GL_LINE_STIPPLE);
    glLineStipple(3, 0x1111);
    emit_circle(GL_LINE_LOOP, 20.0f, 0.1, 0.0f);
    disable_gl_cap(GL_LINE_STIPPLE);
    close_shape_list();
}

void build_circle_list_b() {
    open_shape_list(circle_list_b);
    float r = 0.0f;
    // Ten concentric loops, with r rising by 0.1 in float from 0.1 to about 1.0.
    for (int i = 0; i < 10; ++i) {
        r += 0.1f;
        emit_circle(GL_LINE_LOOP, r, 0.2, 0.0f);
    }
    close_shape_list();
}

void build_spokes_list() { build_spokes(spokes_list, 20.0f); }
void build_spokes_list_b() { build_spokes(spokes_list_b, 30.0f); }

void build_radial_ring_list() {
    float angles[angle_walk_capacity];
    open_shape_list(radial_ring_list);
    // Spokes of radius 40 come first, then a radius-5 circle at each spoke tip. Each translate is
    // undone by its negative instead of by a saved matrix.
    const int32_t n = emit_spokes(40.0f, angles);
    for (int32_t k = 0; k < n; ++k) {
        const float x = 40.0f * std::cos(angles[k]);
        const float y = 40.0f * std::sin(angles[k]);
        translate_matrix(x, y, 0.0f);
        // circle_list_r5[0] is read while this list compiles, so build_circle_list_r5 must run
        // before this builder.
        call_display_list(circle_list_r5[0]);
        translate_matrix(-x, -y, 0.0f);
    }
    close_shape_list();
}

void build_unit_quad_list() {
    // The corners go top-left, bottom-left, bottom-right, top-right, so (0, 0) lands at the
    // top-left and (1, 1) at the bottom-right.
    static const float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    compile_shape_list(unit_quad_list, [] { emit_square(GL_QUADS, 0.5f, tex); });
}

void build_unit_quad_flipped_list() {
    // The flipped quad gives (0, 0) to the top-left, (0, -1) to the bottom-left, (1, -1) to the
    // bottom-right and (1, 0) to the top-right.
    static const float tex[4][2] = {{0, 0}, {0, -1}, {1, -1}, {1, 0}};
    compile_shape_list(unit_quad_flipped_list, [] { emit_square(GL_QUADS, 0.5f, tex); });
}

// The tiny grid has step 0.01 inside half 0.05, so its lines run from -0.05 to 0.04. The fine grid
// has five lines from -0.5 to 0.3 with step 0.2.
void build_grid_list_tiny() { compile_shape_list(grid_list_tiny, [] { emit_grid(0.1f * 0.1f, 0.05f, 10); }); }
void build_grid_list() { compile_shape_list(grid_list, [] { emit_grid(0.1f, 0.5f, 10); }); }
void build_grid_list_fine() { compile_shape_list(grid_list_fine, [] { emit_grid(0.2f, 0.5f, 5); }); }

void build_nested_squares_list() {
    open_shape_list(nested_squares_list);
    float c = 0.05f;
    for (int k = 0; k < 8; ++k) {
        // Each square after the first shrinks by this factor in double, giving half sizes 0.05,
        // about 0.0384, and so on down to about 0.0078 for the eighth.
        if (k > 0) c = static_cast<float>(static_cast<double>(c) * 0.7674597083653109);
        emit_square(GL_LINE_LOOP, c, nullptr);
    }
    close_shape_list();
}

void build_star_list() {
    static const float arms[4][3][2] = {
        {{0.2f, 0.5f}, {-0.2f, 0.5f}, {0.0f, 1.0f}},
        {{0.2f, -0.5f}, {-0.2f, -0.5f}, {0.0f, -1.0f}},
        {{-1.0f, 0.0f}, {-0.5f, 0.2f}, {-0.5f, -0.2f}},
        {{1.0f, 0.0f}, {0.5f, 0.2f}, {0.5f, -0.2f}},
    };
    open_shape_list(star_list);
    // Four filled triangles, one per arm, in whatever colour is current when the list replays.
    glBegin(GL_TRIANGLES);
    for (const auto& arm : arms)
        for (const auto& v : arm) glVertex3f(v[0], v[1], 0.0f);
    glEnd();
    // The black outlines at z = 1 stand apart from the fill at z = 0, and the current colour stays
    // black after the list replays.
    set_gl_color(0.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    for (const auto& arm : arms) {
        // Each arm's three edges go 0 to 1, 1 to 2 and 2 to 0.
        for (int e = 0; e < 3; ++e) {
            glVertex3f(arm[e][0], arm[e][1], 1.0f);
            glVertex3f(arm[(e + 1) % 3][0], arm[(e + 1) % 3][1], 1.0f);
        }
    }
    glEnd();
    close_shape_list();
}

void build_triangle_ring_list() {
    float angles[angle_walk_capacity];
    const int32_t n = walk_angles(0.4, angles);
    open_shape_list(triangle_ring_list);
    glBegin(GL_TRIANGLES);
    for (int32_t k = 0; k < n; ++k) {
        const float t = angles[k];
        // l = 0.7 + 0.3 u sets how far out the spike's base reaches; the vertex at radius 0.5 is
        // its inner tip.
        const float l = static_cast<float>(static_cast<double>(take_random_unit() * 0.3f) + 0.7);
        glVertex3f(0.5f * std::sin(t), 0.5f * std::cos(t), 0.0f);
        // The base corners sit 0.05 radians on either side of t, computed in double.
        const double plus = static_cast<double>(t) + 0.05;
        const double minus = static_cast<double>(t) - 0.05;
        glVertex3f(static_cast<float>(l * std::sin(plus)), static_cast<float>(l * std::cos(plus)), 0.0f);
        glVertex3f(static_cast<float>(l * std::sin(minus)), static_cast<float>(l * std::cos(minus)), 0.0f);
    }
    glEnd();
    close_shape_list();
}

void build_line_lattice_lists() {
    static const Point2 corners[3] = {{0.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (int32_t b = 1; b <= 8; ++b) {
        const int32_t n = lattice_step_count(b);
        const float c = lattice_parameter_step(b);
        for (int family = 0; family < 3; ++family) {
            open_shape_list(&line_lattice_lists[8 * family + b - 1]);
            // Each family uses its own edge, corners[family] to corners[(family + 1) % 3], and the
            // index 8 family + b - 1 keeps each family's eight passes together.
            emit_lattice_panel(family, corners[family], corners[(family + 1) % 3], n, c);
            close_shape_list();
        }
    }
}
