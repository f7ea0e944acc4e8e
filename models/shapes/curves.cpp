// Closed-form curves, strips and prisms, and the twenty jittered ribbons.
#include <GL/gl.h>

#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "math/vector_math.h"
#include "models/shapes/shape_library.h"

namespace {

constexpr int32_t ribbon_point_capacity = 15;

// Up to 15 points about a ring of radius 0.7, each jittered by up to 0.3, at angle steps of
// 0.41886666 +- 0.13962223, ending once the angle reaches 6.283. Six draws per point.
int32_t make_ribbon_points(Vec2 points[ribbon_point_capacity]) {
    int32_t count = 0;
    float s = 0.0f;
    while (count < ribbon_point_capacity) {
        Vec2 jitter;
        make_random_vec2(&jitter, 0.3f, true);
        points[count].x = static_cast<float>(0.7 * static_cast<double>(std::sin(s))) + jitter.x;
        points[count].y = static_cast<float>(0.7 * static_cast<double>(std::cos(s))) + jitter.y;
        ++count;
        s += 0.41886666f + take_random_signed(0.13962223f);
        if (s >= 6.283f) break;
    }
    return count;
}

// The outer vertex, then the inner one at 0.85 of it; each its own texture coordinates.
void emit_ribbon_pair(Vec2 p) {
    glTexCoord2d(p.x, p.y);
    glVertex3d(p.x, p.y, 0.0);
    const double ix = 0.85 * p.x, iy = 0.85 * p.y;
    glTexCoord2d(ix, iy);
    glVertex3d(ix, iy, 0.0);
}

// y = 3 x^2 for x = 0, dx, 2 dx, ... below 1 (x advanced in double, stored single); with
// a wall, each point twice, at z 0 and 1.
void emit_parabola(uint32_t primitive, double dx, bool wall) {
    glBegin(primitive);
    float x = 0.0f;
    do {
        const float y = static_cast<float>(static_cast<double>(x) * x * 3.0);
        glVertex3f(x, y, 0.0f);
        if (wall) glVertex3f(x, y, 1.0f);
        x = static_cast<float>(static_cast<double>(x) + dx);
    } while (x < 1.0f);
    glEnd();
}

// Nine sides about z at eighth turns, radius r, height 1, and a closing pair at angle 0;
// with the ramp each pair is a grey 0.03 lighter than the one before.
void emit_octagon_prism(float radius, bool grey_ramp) {
    glBegin(GL_QUAD_STRIP);
    float e = 0.0f;
    float d = 0.0f;
    do {
        if (grey_ramp) set_gl_color(d, d, d);
        glVertex3f(radius * std::sin(e), radius * std::cos(e), 0.0f);
        glVertex3f(radius * std::sin(e), radius * std::cos(e), 1.0f);
        d = static_cast<float>(static_cast<double>(d) + 0.03);
        e += 0.785375f;
    } while (static_cast<double>(e) <= 6.293);
    glVertex3f(0.0f, radius, 0.0f);
    glVertex3f(0.0f, radius, 1.0f);
    glEnd();
}

}  // namespace

void build_ribbon_lists() {
    for (int32_t& slot : ribbon_lists) {
        Vec2 points[ribbon_point_capacity];
        const int32_t count = make_ribbon_points(points);
        open_shape_list(&slot);
        glBegin(GL_QUAD_STRIP);
        for (int32_t k = 0; k < count; ++k) emit_ribbon_pair(points[k]);
        emit_ribbon_pair(points[0]);
        glEnd();
        close_shape_list();
    }
}

void build_parabola_list() { compile_shape_list(parabola_list, [] { emit_parabola(GL_LINE_STRIP, 0.1, false); }); }
void build_band_strip_list() { compile_shape_list(band_strip_list, [] { emit_parabola(GL_QUAD_STRIP, 0.05, true); }); }
void build_octagon_prism_list() { compile_shape_list(octagon_prism_list, [] { emit_octagon_prism(1.0f, true); }); }

void build_flat_prism_list() {
    compile_shape_list(flat_prism_list, [] {
        compile_grey_enable(1);
        emit_octagon_prism(0.5f, false);
        compile_grey_enable(0);
    });
}

void build_square_frame_list() {
    static const float corners[5][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}};
    open_shape_list(square_frame_list);
    glBegin(GL_QUAD_STRIP);
    for (const auto& c : corners) {
        glVertex3f(c[0], c[1], 0.0f);
        glVertex3f(c[0], c[1], 1.0f);
    }
    glEnd();
    close_shape_list();
}

void build_spiral_line_list() {
    open_shape_list(spiral_line_list);
    glBegin(GL_LINE_STRIP);
    float e = 0.0f, r = 1.0f, z = 0.0f;
    do {
        glVertex3f(r * std::sin(e), r * std::cos(e), z);
        e = static_cast<float>(static_cast<double>(e) + 0.2);
        z += 0.007957982f;
        r -= 0.007957982f;
    } while (e < 25.132f);
    glEnd();
    close_shape_list();
}
