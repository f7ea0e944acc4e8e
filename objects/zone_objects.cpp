#include "objects/zone_objects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "objects/cell_grid.h"
#include "objects/height_offsets.h"
#include "world/wall.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int32_t coil_strands = 5;
constexpr float strand_turn_end = 6.283f;
constexpr double strand_step = 0.01;
constexpr float turn_fraction = 0.15915963f;  // 1 / 6.283
constexpr float band_height = 10.0f;
constexpr float fence_coil_amplitude = 10.0f;
constexpr int32_t fence_coils = 3;

Vec2 unit_or_random(Vec2 d) {
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length < 1e-7f) {
        Vec2 r;
        make_random_vec2(&r, 1.0f, true);
        return normalize_vec2(&r);
    }
    return Vec2{d.x / length, d.y / length};
}

void band_quad(Vec2 s, Vec2 e, float z) {
    glVertex3f(s.x, s.y, z);
    glVertex3f(e.x, e.y, z);
    glVertex3f(e.x, e.y, z + band_height);
    glVertex3f(s.x, s.y, z + band_height);
}

}  // namespace

void draw_line_loop_coils(Vec2 base, Vec2 direction, float height, int32_t count, float amplitude, Vec3 colour) {
    if (count <= 0) return;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y) * turn_fraction;
    const float step = height / static_cast<float>(count);
    const float s = std::sqrt(amplitude);
    const float q = std::sqrt(height);
    const float z_max = height + 5.0f;
    for (int32_t c = 0; c < count; ++c) {
        const float z_c = static_cast<float>(c) * step;
        take_random_int();
        take_random_int();
        const float w = take_random_signed(s);
        const float p = take_random_signed(6.283f);
        for (int32_t k = 0; k < coil_strands; ++k) {
            const float dim = static_cast<float>(k + 1);
            glBegin(GL_LINE_STRIP);
            for (float t = 0.0f; t < strand_turn_end; t = static_cast<float>(static_cast<double>(t) + strand_step)) {
                set_gl_color(colour.x / dim, colour.y / dim, colour.z / dim);
                const Vec2 e = unit_or_random(direction);
                const float turn = w * t + p;
                const float sk = std::sin(turn) * amplitude, ck = std::cos(turn) * amplitude;
                const float x = base.x + e.x * t * length + sk;
                const float y = base.y + e.y * t * length + ck;
                const float z = static_cast<float>(k) + std::clamp(std::fabs((sk + ck) * 0.5f * q + z_c), 0.0f, z_max);
                glVertex3f(x, y, z);
            }
            glEnd();
        }
    }
}

void draw_wall(const Wall& wall) {
    const float h = wall.height;
    const float foot = height_offset_minus_5;
    if (!wall.open) {
        for (int32_t i = 0; i < wall.segment_count; ++i) {
            const OutlineSegment& seg = wall.segments[i];
            if (!seg.live) continue;
            draw_line_loop_coils(seg.start, seg.direction, h, fence_coils, fence_coil_amplitude, Vec3{0.0f, 0.0f, 1.0f});
            set_gl_color(0.0f, 0.0f, 0.0f);
            glBegin(GL_QUADS);
            band_quad(seg.start, seg.end, foot);
            band_quad(seg.start, seg.end, foot + h);
            glEnd();
        }
    }
    const float coil_height = std::log(h + 1.0f);
    const float q = std::sqrt(std::sqrt(h));
    const float w = std::sqrt(h);
    const float panel_z = static_cast<float>(std::log(static_cast<double>(h) * 0.5 + 1.0) + static_cast<double>(h));
    for (int32_t j = 0; j < wall.post_count; ++j) {
        const Vec2 p = wall.posts[j];
        push_matrix();
        translate_matrix(p.x, p.y, 0.0f);
        scale_matrix(q, q, h);
        set_gl_color(0.0f, 0.0f, 0.0f);
        call_display_list(tube_list[0]);
        pop_matrix();

        push_matrix();
        translate_matrix(p.x, p.y, 0.0f);
        rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
        draw_line_loop_coils(Vec2{0.0f, 0.0f}, Vec2{0.0f, h}, coil_height, 1, q, Vec3{1.0f, 1.0f, 0.0f});
        pop_matrix();

        push_matrix();
        translate_matrix(p.x, p.y, panel_z);
        rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
        scale_matrix(4.0f * w, 4.0f * w, 1.0f);
        draw_cell_grid(static_cast<uint32_t>(wall.seed), wall.code[0], wall.code[1], wall.code[2]);
        pop_matrix();
    }
}

void draw_zone_objects(World* w) {
    for (int32_t k = 0; k < zone_count; ++k) {
        const ZoneState& state = w->zone_states[k];
        const Zone* zone = w->zone_slots[k];
        if (!(state.active || state.shown) || zone == nullptr) continue;
        push_matrix();
        translate_matrix(zone->header.origin[0], zone->header.origin[1], zone->header.origin[2]);
        for (int32_t i = 0; i < zone->wall_count; ++i) draw_wall(zone->walls[i]);
        pop_matrix();
    }
}
