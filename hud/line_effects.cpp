// Line effects: craft hit rings, craft sparks, the wave line and the wavy dashed line.
#include "hud/line_effects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/render_queue.h"
#include "hud/lazer_sparks.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "math/vector_math.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"

namespace {

// One ring of ten steps from `first`; each step appends the previous and the next point.
template <class Radius, class Colour>
void append_jittered_ring(const float c[2], float first_y, Radius radius, Colour colour) {
    // Each call draws the colour before the radius, so a colour callback that takes draws
    // interleaves with the radius draws in that order. The first point sits at angle 0, directly
    // above the centre by the caller's own radius draw, and each step ends at a freshly jittered
    // point.
    float px = c[0], py = first_y;
    // Steps run 0.6283, 1.2566 … 6.283, giving ten segments (twenty points). The bound 6.4 rather
    // than 2π keeps the tenth step despite float accumulation, and the eleventh (6.91) stops it.
    for (float d = 0.6283f; double(d) < 6.4; d += 0.6283f) {
        float rgb[3];
        colour(rgb);
        const float g = radius();
        const float nx = c[0] + g * std::sin(d), ny = c[1] + g * std::cos(d);
        // GL_LINES takes points in pairs, so each segment repeats the previous endpoint instead of
        // relying on a strip.
        append_line_buffer_point(px, py, 0.0f, rgb[0], rgb[1], rgb[2]);
        append_line_buffer_point(nx, ny, 0.0f, rgb[0], rgb[1], rgb[2]);
        px = nx;
        py = ny;
    }
}

// The sum minus 20 wraps to 16 bits, e.g. 10 + 10 gives 0, which becomes 1 so the stipple never
// masks the whole line; 70000 wraps to 4464. The result is capped at 0xFFFA.
uint16_t stipple_pattern(int32_t d1, int32_t d2) {
    uint16_t p = uint16_t(d1 + d2 - 20);
    if (p == 0) p = 1;
    return std::min<uint16_t>(p, 0xFFFA);
}

}  // namespace

void emit_craft_hit_rings(int32_t stage, const float centre[2], float radius, int32_t zone) {
    open_render_job();
    // Brightness falls by 0.05 per stage: stage 0 gives 1, stage 2 gives 0.9.
    const float e = 1.0f - 0.05f * float(stage);
    set_gl_color(0.0f, e, e);
    const float b = radius;
    // The inner ring's radius lies between b and 1.2·b per point; its first point takes its own
    // draw.
    const float inner_first = centre[1] + (b + 0.2f * b * take_random_unit());
    append_jittered_ring(
        centre, inner_first, [&] { return b + 0.2f * b * take_random_unit(); },
        [&](float rgb[3]) { rgb[0] = 0.0f, rgb[1] = e, rgb[2] = e; });
    // The outer ring lies between 1.2·b and 1.4·b. Each outer point is grey with a random level
    // from 0.2 up, capped at 1 and scaled by e.
    const double outer = 1.2 * double(b) + 0.2 * double(b) * double(take_random_unit());
    append_jittered_ring(
        centre, float(double(centre[1]) + outer), [&] { return 1.2f * b + 0.2f * b * take_random_unit(); },
        [&](float rgb[3]) { rgb[0] = rgb[1] = rgb[2] = std::min(0.2f + 0.8f * take_random_unit(), 1.0f) * e; });
    close_render_job(job_lines, 0, 0);
    // Only stage 1 spawns the puffs, so a ring sequence spawns them once.
    if (stage != 1) return;
    for (int32_t i = 0; i < craft_hit_ring_particles; ++i) {
        Particle p = make_effect_puff_particle();
        // The seed, blue level, position, decay and zone overwrite the template's values. Position
        // is offset from the centre on each axis by a signed draw scaled by b.
        p.seed = take_particle_seed();
        p.colour[2] = 0.5f + 0.5f * take_random_unit();
        p.position[0] = centre[0] + take_random_signed(1.0f) * b;
        p.position[1] = centre[1] + take_random_signed(1.0f) * b;
        p.decay = 0.04f;
        p.zone = zone;
        spawn_particle(&effect_particles, &p, zone);
    }
}

// Each spark is two segments, a→m and m→b, in GL_LINES pairs. a and b lie at random distances
// along the unit direction. For vector (30, 40), length 50 and d = (0.6, 0.8); ta = 25 gives a =
// (15, 20); k = 0 gives m = (7.2, 9.6) before m's jitter of up to 6.6667 per axis. A zero vector
// puts a and b at the origin.
void emit_line_vertices(const float origin[2], const float vector[2]) {
    const float length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1]);
    for (int32_t n = 0; n < 3; ++n) {
        // Red and green are each 0.5 plus half a unit draw, and blue is 0.
        const float g = 0.5f + 0.5f * take_random_unit();
        const float r = 0.5f + 0.5f * take_random_unit();
        Vec2 d{vector[0], vector[1]};
        normalize_vec2(&d);
        const float ta = length * take_random_unit(), tb = length * take_random_unit();
        const Vec2 a{d.x * ta, d.y * ta}, b{d.x * tb, d.y * tb};
        const float k = take_random_signed(0.5f);
        Vec2 m{(a.x - d.x) * 0.5f * (1.0f + k), (a.y - d.y) * 0.5f * (1.0f + k)};
        m.x += 6.6667f * take_random_unit();
        m.y += 6.6667f * take_random_unit();
        const float ox = origin[0], oy = origin[1];
        append_line_buffer_point(ox + a.x, oy + a.y, 0.0f, r, g, 0.0f);
        append_line_buffer_point(ox + m.x, oy + m.y, 0.0f, r, g, 0.0f);
        append_line_buffer_point(ox + m.x, oy + m.y, 0.0f, r, g, 0.0f);
        append_line_buffer_point(ox + b.x, oy + b.y, 0.0f, r, g, 0.0f);
    }
}

void emit_wave_line_effect(const float p[3], const float q[3], int32_t phase_count) {
    // phase_count shifts the wobble and the spiral by 0.01 of their span per count.
    const float t = 0.01f * float(phase_count);
    const float e[3] = {q[0], q[1], q[2] + 50.0f};
    Vec3 n{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    normalize_vec3(&n);
    Matrix3 turn;
    // 100 steps of 0.18849 rad make 18.849 rad, three full turns of the wobble direction about the
    // p→q axis.
    build_axis_angle_matrix3(&turn, n, 0.18849f);
    open_render_job();
    Vec3 w{0.0f, 0.0f, 1.0f};
    for (float m = 0.0f; m < 1.0f; m += 0.01f) {
        // 50.264 is 8 × 6.283, so the line carries eight sine waves of amplitude 20.
        const float amp = 20.0f * std::sin(50.264f * (m + t));
        append_line_buffer_point(p[0] + (e[0] - p[0]) * m + w.x * amp, p[1] + (e[1] - p[1]) * m + w.y * amp,
                                 p[2] + (e[2] - p[2]) * m + w.z * amp, 1.0f, 1.0f, 1.0f);
        // The offset for this point uses w before it turns, so the first point wobbles along +z.
        const float* r = turn.m;
        w = Vec3{r[0] * w.x + r[1] * w.y + r[2] * w.z, r[3] * w.x + r[4] * w.y + r[5] * w.z,
                 r[6] * w.x + r[7] * w.y + r[8] * w.z};
    }
    const float aa = 6.283f * t;
    const float ae = std::sin(18.849f * aa);
    for (float g = 0.0f; g < 1.0f; g += 0.01f) {
        // The radius grows from 0 to 15, and i adds eight circles of radius r around q. z runs
        // from 50 down toward 0 as absolute values.
        const float h = 6.283f * g, i = 50.264f * (g + t), r = 15.0f * g;
        append_line_buffer_point(q[0] + r * (std::cos((std::cos(3.0f * h) + aa) / 2.0f) + std::sin(i)),
                                 q[1] + r * (std::sin((h + ae) / 2.0f) + std::cos(i)), 50.0f - 50.0f * g, 1.0f, 1.0f,
                                 1.0f);
    }
    // One strip holds both parts, so the wobbling line's last point joins the spiral's first.
    close_render_job(job_line_strip, 0, 0);
}

void emit_wavy_line_strip(const float start[2], const float vector[2], const float colour[3], float base_height,
                          const Landscape* landscape, bool follow_landscape) {
    const float length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1]);
    // 0.0031831928 is about 1/314.16, and k runs 0..314 (315 steps while 0.2k < 62.83). So s
    // reaches about 0.9995 of the length, and each pass appends 3 × 315 + 1 = 946 points.
    const float step = length * 0.0031831928f;
    auto direction = [&] {
        Vec2 d{vector[0], vector[1]};
        normalize_vec2(&d);  // a random direction (four draws) for a zero vector
        return d;
    };
    direction();
    const float phase = std::clamp(62.83f * animation_phase[1], 0.0f, 62.83f);
    // The two draws are separate statements so their order is fixed; argument evaluation order is
    // unspecified.
    const int32_t d1 = take_random_int();
    const uint16_t pattern = stipple_pattern(d1, take_random_int());
    enable_gl_cap(GL_LINE_STIPPLE);
    // The direct glLineStipple call is made only when drawing at once.
    if (drawing_at_once()) glLineStipple(1, pattern);
    set_gl_color(1.0f, 1.0f, 1.0f);
    const bool follow = landscape && follow_landscape;
    // The ground under a point, cell by cell as every landscape query finds it.
    auto floor_at = [&](float x, float y) {
        // Without a landscape, or with following off, the ground is 0, which still floors z at 0
        // in the clamps below.
        if (!follow) return 0.0f;
        const Landscape& l = *landscape;
        return get_landscape_cell_height_scaled(l, Vec2{x, y}, l.rect, l.height_scale, l.height_offset) + 5.0f;
    };
    // Pass 1 swaps sin and cos of the offset, mirroring pass 0's helix so the two lines
    // intertwine. Only pass 1 sets a GL colour per point.
    for (int32_t pass = 0; pass < 2; ++pass) {
        float l2 = 0.0f, fade = 0.0f, cz = 0.0f, last_x = start[0], last_y = start[1], last_floor = 0.0f;
        for (int32_t k = 0;; ++k) {
            const float g = 0.2f * float(k);
            if (!(double(g) < 62.83)) break;
            const Vec2 d = direction();
            // The helix radius u grows to about 4.0 at k = 314, and frac runs from 0 to about 1.
            const float u = 0.012732771f * float(k), s = float(k) * step, frac = 0.01591596f * g;
            l2 += 0.2f;
            // l2 steps up by 0.2 and drops to 0 once past 1, a short brightness sawtooth along the
            // line.
            if (l2 > 1.0f) l2 = 0.0f;
            fade = 0.0031831928f * float(k);
            const float ox = pass == 0 ? std::sin(g + phase) : std::cos(g + phase);
            const float oy = pass == 0 ? std::cos(g + phase) : std::sin(g + phase);
            const float x1 = start[0] + d.x * s + u * ox, y1 = start[1] + d.y * s + u * oy;
            const float h1 = floor_at(x1, y1);
            // The height starts 10 below base_height and rises to it. Both endpoints are clamped
            // to at least their ground.
            const float j = base_height - 10.0f * (1.0f - frac);
            const float r = colour[0] * fade * l2, gg = colour[1] * fade * l2, b = colour[2] * fade * l2;
            if (pass == 1) set_gl_color(r, gg, b);
            append_line_buffer_point(x1, y1, std::clamp(j, h1, 1e8f), r, gg, b);
            cz = (h1 - 10.0f) * (1.0f - frac) + base_height;
            const float x2 = x1 + 3.0f * std::cos(g), y2 = y1 + 3.0f * std::sin(g);
            const float h2 = floor_at(x2, y2);
            const float z2 = std::clamp(j, h2, 1e8f);
            append_line_buffer_point(x2, y2, z2, r, gg, b);
            // The spoke end is appended twice, making three points per step.
            append_line_buffer_point(x2, y2, z2, r, gg, b);
            last_x = x1;
            last_y = y1;
            last_floor = h2;
        }
        // 315 × 0.0031831928 is about 1.0027, so the closing point is slightly brighter than full
        // colour, times the last l2.
        fade = 315.0f * 0.0031831928f;
        // The closing point returns to the last helix point, at cz floored by the ground under the
        // last spoke end.
        append_line_buffer_point(last_x, last_y, std::clamp(cz, last_floor, 1e8f), colour[0] * fade * l2,
                                 colour[1] * fade * l2, colour[2] * fade * l2);
    }
    disable_gl_cap(GL_LINE_STIPPLE);
    // Drawing at once, the stipple is reset to 0xAAAA after the effect.
    if (drawing_at_once()) glLineStipple(1, 0xAAAA);
}
