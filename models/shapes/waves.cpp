// Wave animation frames (20 phases of one shape each), streak clusters, textured bars and the
// ring composite of small line grids.
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/shapes/random_sets.h"
#include "models/shapes/shape_library.h"

namespace {

constexpr int32_t wave_frames = 20;

// Frame i's phase; the 20 frames cover one turn.
float frame_phase(int32_t i) { return static_cast<float>(i) * 0.31415f; }

// One sine period over a unit length.
std::vector<Vec3> sample_sine_wave(float phase) {
    std::vector<Vec3> out;
    float x = 0.0f, t = 0.0f;
    do {
        out.push_back(Vec3{x, std::sin(phase + t), 0.0f});
        t = static_cast<float>(static_cast<double>(t) + 0.1);
        x += 0.015915964f;
    } while (t < k_full_turn);
    return out;
}

// An arch of height 1 in the xz-plane from x = -0.5, carrying ripples that travel with the
// phase.
std::vector<Vec3> sample_ripple_arc(float phase) {
    std::vector<Vec3> out;
    float x = 0.0f, t = 0.0f;
    do {
        const float z = static_cast<float>(static_cast<double>(std::sin(8.0f * t + phase)) * 0.2 +
                                           static_cast<double>(std::sin(t)));
        out.push_back(Vec3{x - 0.5f, 0.0f, z});
        t = static_cast<float>(static_cast<double>(t) + 0.1);
        x += 0.031831928f;
    } while (t < k_half_turn);
    return out;
}

float scale_by_095(float v) { return static_cast<float>(static_cast<double>(v) * 0.95); }

// The 20 frames of one wave as line strips, or as quad strips from each sample to an inner
// edge at 0.95 of it.
void compile_wave_frames(int32_t* table, std::vector<Vec3> (*sample)(float), bool ribbon) {
    for (int32_t i = 0; i < wave_frames; ++i) {
        open_shape_list(&table[i]);
        glBegin(ribbon ? GL_QUAD_STRIP : GL_LINE_STRIP);
        for (const Vec3& v : sample(frame_phase(i))) {
            glVertex3f(v.x, v.y, v.z);
            if (ribbon) glVertex3f(scale_by_095(v.x), v.y, scale_by_095(v.z));
        }
        glEnd();
        close_shape_list();
    }
}

void emit_textured_vertex(double s, double t, Vec3 p) {
    glTexCoord2d(s, t);
    glVertex3f(p.x, p.y, p.z);
}

// Texture coordinates (0, 0), (1, 0), (1, 1), (0, 1) on the four corners in order.
void emit_textured_quad(Vec3 c0, Vec3 c1, Vec3 c2, Vec3 c3) {
    emit_textured_vertex(0.0, 0.0, c0);
    emit_textured_vertex(1.0, 0.0, c1);
    emit_textured_vertex(1.0, 1.0, c2);
    emit_textured_vertex(0.0, 1.0, c3);
}

Vec3 add_random_offset(Vec3 p, float scale) {
    p.x += take_random_signed(scale);
    p.y += take_random_signed(scale);
    p.z += take_random_signed(scale);
    return p;
}

constexpr int32_t stem_count = 150;
constexpr int32_t stems_per_list = 15;

void compile_streak_list(int32_t* slot, const Vec3* starts, const Vec3* ends, int32_t spacing) {
    open_shape_list(slot);
    // Streaks round each stem's end, widening with e; they take the caller's colour.
    glBegin(GL_QUADS);
    for (int32_t n = 0; n < stems_per_list; ++n) {
        for (int32_t e = 0; e < 100; e += spacing) {
            const float w1 = static_cast<float>(e) * 0.004f * 0.083333336f + 0.083333336f;
            const float w2 = static_cast<float>(e) * 0.004f * 0.041666668f;
            const Vec3 a = add_random_offset(ends[n], w1);
            const Vec3 b = add_random_offset(a, w2);
            Vec3 c0, c1, c2, c3;
            build_segment_quad(a, b, &c0, &c1, &c2, &c3, 0.041666668f);
            emit_textured_quad(c0, c1, c2, c3);
        }
    }
    glEnd();
    // The stems, fading from grey 0.1 to a random grey.
    glBegin(GL_QUADS);
    for (int32_t n = 0; n < stems_per_list; ++n) {
        Vec3 c0, c1, c2, c3;
        build_segment_quad(starts[n], ends[n], &c0, &c1, &c2, &c3, 0.02f);
        set_gl_color(0.1f, 0.1f, 0.1f);
        emit_textured_vertex(0.0, 0.0, c0);
        emit_textured_vertex(1.0, 0.0, c1);
        const float v = static_cast<float>(0.1 + static_cast<double>(take_random_signed(0.2f)));
        set_gl_color(v, v, v);
        emit_textured_vertex(1.0, 1.0, c2);
        emit_textured_vertex(0.0, 1.0, c3);
    }
    glEnd();
    close_shape_list();
}

float add_bar_width(float v) { return static_cast<float>(static_cast<double>(v) + 0.03); }

}  // namespace

void build_sine_wave_lists() { compile_wave_frames(sine_wave_lists, sample_sine_wave, false); }

void build_ripple_arc_lists() { compile_wave_frames(ripple_arc_lists, sample_ripple_arc, false); }

void build_ripple_ribbon_lists() { compile_wave_frames(ripple_ribbon_lists, sample_ripple_arc, true); }

void build_streak_quad_lists() {
    // The 150 stems come first and are shared by the eight densities.
    Vec3 starts[stem_count], ends[stem_count];
    for (int32_t i = 0; i < stem_count; ++i) make_cloud_segment(&starts[i], &ends[i]);
    for (int32_t g = 0; g < 8; ++g)
        for (int32_t j = 0; j < 10; ++j)
            compile_streak_list(&streak_quad_lists[g * 10 + j], starts + stems_per_list * j,
                                ends + stems_per_list * j, 1 + 4 * g);
}

void build_textured_bar_lists() {
    for (int32_t& slot : textured_bar_lists) {
        open_shape_list(&slot);
        glBegin(GL_QUADS);
        for (int32_t n = 0; n < 10; ++n) {
            const RandomBar bar = make_random_bar(0.5f);
            const float x = bar.position, x2 = add_bar_width(bar.position);
            emit_textured_quad(Vec3{x, bar.high, 0.0f}, Vec3{x, bar.low, 0.0f}, Vec3{x2, bar.low, 0.0f},
                               Vec3{x2, bar.high, 0.0f});
        }
        for (int32_t n = 0; n < 10; ++n) {
            const RandomBar bar = make_random_bar(0.5f);
            const float y = bar.position, y2 = add_bar_width(bar.position);
            emit_textured_quad(Vec3{bar.high, y, 0.0f}, Vec3{bar.low, y, 0.0f}, Vec3{bar.low, y2, 0.0f},
                               Vec3{bar.high, y2, 0.0f});
        }
        glEnd();
        close_shape_list();
    }
}

void build_ring_composite_list() {
    open_shape_list(ring_composite_list);
    // Eleven rings of 32 small line grids, each turned at random; ring radii follow 0.5 sin d.
    float z = -0.5f, d = 0.0f;
    do {
        const float f = std::sin(d);
        float a = 0.0f;
        do {
            push_matrix();
            translate_matrix(static_cast<float>(static_cast<double>(std::sin(a)) * f * 0.5),
                             static_cast<float>(static_cast<double>(std::cos(a)) * f * 0.5), z);
            scale_matrix(0.1f, 0.1f, 0.1f);
            Vec3 axis;
            axis.x = take_random_signed(1.0f);
            axis.y = take_random_signed(1.0f);
            axis.z = take_random_signed(1.0f);
            normalize_vec3(&axis);
            const float angle = take_random_signed(360.0f);
            rotate_matrix(angle, axis.x, axis.y, axis.z);
            call_display_list(tick_grid_lists_half[take_random_int() % 10]);
            pop_matrix();
            a += 0.2f;
        } while (a < k_full_turn);
        z += 0.1f;
        d += 0.31415f;
    } while (z < 0.5f);
    close_shape_list();
}
