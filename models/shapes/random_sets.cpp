// Random line and point sets: segment clouds, tick rings, the crown of lines, the yellow point
// ring, coloured point clouds, random line grids and the random offset table. Every value is a
// draw of the random stream, taken in the order written.
#include "models/shapes/random_sets.h"

#include <GL/gl.h>

#include <cmath>

#include "gl/gl_wrappers.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"

void make_cloud_segment(Vec3* start, Vec3* end) {
    const int32_t c = take_random_int();
    Vec2 d, p;
    make_random_vec2(&d, 0.05f, true);
    make_random_vec2(&p, 0.5f, true);
    *start = Vec3{p.x, p.y, 0.0f};
    *end = Vec3{p.x + d.x, p.y + d.y, unit_from_draw(c) * 0.5f + 0.5f};
}

RandomBar make_random_bar(float scale) {
    RandomBar bar;
    bar.position = take_random_signed(scale);
    bar.high = take_random_unit() * scale;
    bar.low = -(take_random_unit() * scale);
    return bar;
}

namespace {

void segment_vertex(Vec3 v) { glVertex3f(v.x, v.y, v.z); }

// One list of cloud segments, one for every step of s from 0 while s < end.
void compile_cloud_list(int32_t* slot, int32_t step, int32_t end) {
    open_shape_list(slot);
    glBegin(GL_LINES);
    for (int32_t s = 0; s < end; s += step) {
        Vec3 a, b;
        make_cloud_segment(&a, &b);
        segment_vertex(a);
        segment_vertex(b);
    }
    glEnd();
    close_shape_list();
}

// Points near the ring of radius 0.9: x and y jittered by up to 0.1, the height up to 0.5
// either way. Two draws each.
float jitter_ring_x(float angle) {
    return static_cast<float>(0.9 * static_cast<double>(std::sin(angle)) +
                              static_cast<double>(take_random_signed(0.1f)));
}
float jitter_ring_y(float angle) {
    return static_cast<float>(0.9 * static_cast<double>(std::cos(angle)) +
                              static_cast<double>(take_random_signed(0.1f)));
}
float jitter_ring_height() { return take_random_signed(0.5f); }

// x, y, z in this order: six draws.
Vec3 make_jitter_ring_point(float angle) {
    Vec3 p;
    p.x = jitter_ring_x(angle);
    p.y = jitter_ring_y(angle);
    p.z = jitter_ring_height();
    return p;
}

}  // namespace

void fill_random_offset_table() {
    for (float(&row)[3] : random_offset_table) {
        const float v = take_random_unit() * 0.2f;
        row[0] = row[1] = row[2] = v;
    }
}

void build_random_line_lists() {
    for (int32_t k = 0; k < 8; ++k)
        for (int32_t j = 0; j < 10; ++j) compile_cloud_list(&random_line_lists[k * 10 + j], 1 + 3 * k, 750);
}

void build_random_line_lists_b() {
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t j = 0; j < 10; ++j) compile_cloud_list(&random_line_lists_b[k * 10 + j], k + 1, 225);
}

void build_jitter_circle_lists() {
    float spacing = 0.0f;
    for (int32_t g = 0; g < 8; ++g) {
        if (g > 0) spacing = static_cast<float>(static_cast<double>(spacing) + 0.05);
        const double step = static_cast<double>(spacing) + 0.1;
        for (int32_t j = 0; j < 8; ++j) {
            open_shape_list(&jitter_circle_lists[g * 8 + j]);
            glBegin(GL_LINES);
            float s = 0.0f;
            do {
                const float da = take_random_signed(0.05f);
                const float db = take_random_signed(0.05f);
                const float ra = static_cast<float>(static_cast<double>(take_random_unit() * 0.1f) + 0.9);
                const float rb = take_random_unit() * 0.1f + 1.0f;
                glVertex3f(ra * std::sin(s + da), ra * std::cos(s + da), 0.0f);
                glVertex3f(rb * std::sin(s + db), rb * std::cos(s + db), 0.0f);
                s = static_cast<float>(static_cast<double>(s) + step);
            } while (s <= 6.283f);
            glEnd();
            close_shape_list();
        }
    }
}

void build_burst_lines_list() {
    open_shape_list(burst_lines_list);
    glBegin(GL_LINES);
    float t = 0.0f;
    do {
        // The second end of each segment is the next angle; the second segment jitters the
        // angle of its x and its y separately.
        const Vec3 a = make_jitter_ring_point(t);
        const Vec3 b = make_jitter_ring_point(t + 0.3f);
        segment_vertex(a);
        segment_vertex(b);
        const Vec3 c = make_jitter_ring_point(t);
        Vec3 d;
        const float j1 = take_random_signed(0.1f);
        d.x = jitter_ring_x(t + j1 + 0.3f);
        const float j2 = take_random_signed(0.1f);
        d.y = jitter_ring_y(t + j2 + 0.3f);
        d.z = jitter_ring_height();
        segment_vertex(c);
        segment_vertex(d);
        t += 0.3f;
    } while (t < k_full_turn);
    glEnd();
    close_shape_list();
}

void build_yellow_point_ring_list() {
    open_shape_list(yellow_point_ring_list);
    glBegin(GL_POINTS);
    float t = 0.0f;
    while (t < k_full_turn) {
        const Vec3 a = make_jitter_ring_point(t);
        t += 0.03f;
        const Vec3 b = make_jitter_ring_point(t);
        // A negative grey shows black.
        const float v = take_random_signed(1.0f);
        set_gl_color(v, v, 0.0f);
        segment_vertex(a);
        segment_vertex(b);
    }
    glEnd();
    close_shape_list();
}

void build_coloured_point_lists() {
    for (int32_t& slot : coloured_point_lists) {
        open_shape_list(&slot);
        glBegin(GL_POINTS);
        for (int32_t i = 0; i < 150; ++i) {
            const float u1 = take_random_unit();
            const float u2 = take_random_unit();
            const float u3 = take_random_unit();
            set_gl_color(u3, u2, u1);
            const float z = take_random_signed(20.0f);
            const float y = take_random_signed(20.0f);
            const float x = take_random_signed(20.0f);
            glVertex3f(x, y, z);
        }
        glEnd();
        close_shape_list();
    }
}

namespace {

// Ten vertical then ten horizontal lines of random position and reach, within `scale`.
void build_line_grid_lists(int32_t* table, float scale) {
    for (int32_t i = 0; i < 10; ++i) {
        open_shape_list(&table[i]);
        glBegin(GL_LINES);
        for (int32_t n = 0; n < 10; ++n) {
            const RandomBar bar = make_random_bar(scale);
            glVertex3f(bar.position, bar.high, 0.0f);
            glVertex3f(bar.position, bar.low, 0.0f);
        }
        for (int32_t n = 0; n < 10; ++n) {
            const RandomBar bar = make_random_bar(scale);
            glVertex3f(bar.high, bar.position, 0.0f);
            glVertex3f(bar.low, bar.position, 0.0f);
        }
        glEnd();
        close_shape_list();
    }
}

}  // namespace

void build_tick_grid_lists() { build_line_grid_lists(tick_grid_lists, 20.0f); }

void build_tick_grid_lists_half() { build_line_grid_lists(tick_grid_lists_half, 0.5f); }
