// The platform body's pads, floor disc, lid, fence ring, ramps and scattered objects, and the
// blended colour-grid lookup.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/height_offsets.h"
#include "objects/platform_body.h"
#include "objects/platform_body_steps.h"

void sample_zone_colour_grid(const float (*grid)[3], float x, float y, float out[3], float x_a, float x_b, float y_a,
                             float y_b) {
    // Out-of-range positions clamp to the edge cells (a NaN fails v >= 0 and also gives 0), so the
    // lookup stays inside the grid.
    const auto fraction = [](float v) { return v >= 0.0f ? std::min(v, 99.0f) : 0.0f; };
    // Measured from x_b towards x_a: with x_a = c - r and x_b = c + r, x at c gives 49.5, so j =
    // 49 and fu = 0.5.
    const float fx = fraction((x - x_b) / (x_a - x_b) * 99.0f);
    const float fy = fraction((y - y_b) / (y_a - y_b) * 99.0f);
    const int j = static_cast<int>(fx), i = static_cast<int>(fy);
    const float fu = fx - static_cast<float>(j), fv = fy - static_cast<float>(i);
    // The diagonal's weight is the mean of the two fractions.
    const float w = (fu + fv) * 0.5f;
    // The far edge blends with the edge cells.
    const int j1 = std::min(j + 1, 99), i1 = std::min(i + 1, 99);
    const float* c00 = grid[i * 100 + j];
    const float* c01 = grid[i * 100 + j1];
    const float* c10 = grid[i1 * 100 + j];
    const float* c11 = grid[i1 * 100 + j1];
    const auto lerp = [](float a, float b, float t) { return a * (1.0f - t) + b * t; };
    for (int k = 0; k < 3; ++k)
        out[k] = (lerp(c00[k], c01[k], fu) + lerp(c00[k], c10[k], fv) + lerp(c00[k], c11[k], w)) * 0.33333334f;
}

namespace {

// t = 0 points along +y from the centre and a quarter turn points along +x.
Vec2 on_circle(Vec2 c, float r, float t) { return Vec2{c.x + r * std::sin(t), c.y + r * std::cos(t)}; }

Vec3 at(Vec2 p, float z) { return Vec3{p.x, p.y, z}; }

// Turns p anticlockwise by angle about c.
Vec2 turn_about(Vec2 p, Vec2 c, float angle) {
    const float cs = std::cos(angle), sn = std::sin(angle);
    const float dx = p.x - c.x, dy = p.y - c.y;
    return Vec2{c.x + cs * dx - sn * dy, c.y + sn * dx + cs * dy};
}

// Tiles the outline's bounding square as a 4 x 4 grid; each cell gets a flat tile at z 1 and a
// copy turned an eighth of a turn at z 3, each with a stacked grey under-layer, and a black disc
// then goes beneath.
void draw_flat_pad(const BodyBuild& b) {
    const int32_t seed = b.outline->seed;
    const int32_t* tex = b.far ? model_library.small_texture_ids : model_library.texture_ids;
    // Adjacent interference pairs for the flat layer and the turned layer.
    const int32_t k = seed % interference_pairs, k1 = (seed + 1) % interference_pairs;
    const float w = static_cast<float>(2.0 - static_cast<double>(unit_from_draw(seed)) * 0.8);
    const Vec2 c = b.outline->centre;
    const float r = b.outline->radius;
    const float x0 = c.x - r, x1 = c.x + r, y0 = c.y - r, y1 = c.y + r;
    const auto gx = [&](int i) { return x0 + static_cast<float>(i) * (x1 - x0) * 0.25f; };
    // Rows run downwards from y1.
    const auto gy = [&](int j) { return y1 - static_cast<float>(j) * (y1 - y0) * 0.25f; };
    const auto tile = [&](const Vec2 q[4], float z_tile, float z_under, int32_t kk, float under_grey) {
        const int32_t field = dense_interference_slot + 2 * kk;
        emit_quad_seeded_window(seeded_value, static_cast<uint32_t>(tex[field]), at(q[0], z_tile), at(q[1], z_tile),
                                at(q[2], z_tile), at(q[3], z_tile), w, 0, Vec3{0.8f, 0.8f, 0.8f}, 1.0f);
        emit_quad_stack(seeded_value, static_cast<uint32_t>(tex[field + 1]), at(q[0], 0.0f), at(q[1], 0.0f),
                        at(q[2], 0.0f), at(q[3], 0.0f), w, 0, Vec3{under_grey, under_grey, under_grey}, 1, -1.0f,
                        z_under);
    };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            Vec2 q0{gx(i), gy(j)}, q1{gx(i), gy(j + 1)}, q2{gx(i + 1), gy(j)}, q3{gx(i + 1), gy(j + 1)};
            // Odd columns and rows swap their corners, so neighbouring tiles mirror the texture
            // across the edges they share.
            if (i % 2 == 1) std::swap(q0, q2), std::swap(q1, q3);
            if (j % 2 == 1) std::swap(q0, q1), std::swap(q2, q3);
            Vec2 quad[4] = {q0, q2, q3, q1};
            tile(quad, 1.0f, 0.0f, k, 0.3f);
            // Turns the whole quad about the pad centre, so the second layer's tiles cross the
            // first ones at an angle.
            for (Vec2& p : quad) p = turn_about(p, c, 0.785375f);
            tile(quad, 3.0f, 3.0f, k1, 0.2f);
        }
    }
    set_gl_grey(0.0f);
    push_matrix();
    translate_matrix(c.x, c.y, -10.0f);
    scale_matrix(r, r, 1.0f);
    call_display_list(disc_list[0]);
    pop_matrix();
}

void draw_sphere_pad(const BodyBuild& b) {
    const Vec2 c = b.outline->centre;
    const float r = b.outline->radius, z = height_offset_minus_5 - 2.5f;
    set_gl_grey(0.1f);
    push_matrix();
    translate_matrix(c.x, c.y, z);
    // The negative z scale flips the sphere downwards and flattens it to a sixth of the radius.
    scale_matrix(r, r, -r * 0.16666667f);
    call_display_list(checker_sphere_lods[b.far ? 3 : 0]);
    pop_matrix();
    // Far builds stop here, before the random draws below, so they take nothing from the random
    // stream.
    if (b.far) return;
    push_matrix();
    translate_matrix(c.x, c.y, z - r * 0.083333336f);
    scale_matrix(0.5f * r, 0.5f * r, -0.125f * r);
    // Three draws in a fixed order: d1's parity picks the bank, d3 the kind and d2 the variant.
    const int32_t d1 = take_random_int(), d2 = take_random_int(), d3 = take_random_int();
    call_display_list(model_library.branching_list_ids[d1 % 2 == 1 ? 0 : 1][d3 % 5][d2 % 30]);
    pop_matrix();
}

void draw_pinwheel_pad(const BodyBuild& b) {
    const Vec2 c = b.outline->centre;
    const float r = b.outline->radius, h = b.outline->top_height;
    const float z = height_offset_minus_5 - (b.far ? 5.5f : 2.5f);
    const int32_t* tex = model_library.texture_ids;
    const Vec3 dark{0.1f, 0.1f, 0.1f};
    float t = 0.0f;
    // Fifteen blades 0.41886666 rad apart, which adds up to a full turn; each is a 0.75r by 1.5r
    // rectangle from the centre.
    for (int32_t n = 0; n < 15; ++n, t += 0.41886666f) {
        const Vec2 e{std::cos(t), std::sin(t)}, f{-std::sin(t), std::cos(t)};
        const Vec2 a = add_vec2(c, scale_vec2(e, 0.75f * r));
        const Vec2 bb = add_vec2(a, scale_vec2(f, 1.5f * r));
        const Vec2 d = add_vec2(c, scale_vec2(f, 1.5f * r));
        // Texture coordinates (0,0) at c, (1,0) at a, (1,1) at bb, (0,1) at d.
        const auto quad = [&](float zz, int32_t texture) {
            emit_quad(static_cast<uint32_t>(texture), at(c, zz), at(d, zz), at(bb, zz), at(a, zz), dark, 1.0f);
        };
        quad(z, tex[interference_slot + 2 * (seeded_value(n) % interference_pairs)]);
        // A second copy at the body's height, with a different pair picked by the offset seed n +
        // 808.
        quad(z + h, tex[interference_slot + 2 * (seeded_value(n + 808) % interference_pairs)]);
    }
}

// The angle walk of the ramps: t from 0 by the step, brought back by a full turn past it.
struct AngleWalk {
    float t = 0.0f;
    float step;
    // Wraps t by a single full turn, so t stays in range only while the step is below a full turn.
    void advance() {
        t += step;
        if (t > k_full_turn) t -= k_full_turn;
    }
};

// Calls visit(point, z) at each step of the ramp from the top to helix_top.
template <class Visit>
void walk_ramp(const BodyBuild& b, Visit visit) {
    const Outline& o = *b.outline;
    // Each visited step rises by |helix_top| / helix_pitch. From top_height 100 to helix_top 300
    // with pitch 10 the rise is 30, giving 7 visits from 130 to 310. A pitch of 0 makes the rise
    // infinite, so there is one visit.
    if (!(o.helix_pitch >= 0.0f)) return;  // a negative (or undefined) step count draws no step
    const float rise = std::fabs(o.helix_top) / o.helix_pitch;
    AngleWalk w{0.0f, b.step};
    if (o.helix_top > 0.0f && o.top_height < o.helix_top) {
        float z = o.top_height;
        for (;;) {
            const float before = z;
            z += rise;
            visit(on_circle(o.centre, o.radius, w.t), z);
            w.advance();
            // z == before ends the walk when the rise is too small to change z, which would
            // otherwise loop forever.
            if (z >= o.helix_top || z == before) break;
        }
    } else if (o.helix_top < 0.0f) {
        float z = 0.0f;
        for (;;) {
            const float before = z;
            z -= rise;
            visit(on_circle(o.centre, o.radius, w.t), z);
            w.advance();
            if (!(z > o.helix_top) || z == before) break;
        }
    }
}

// The ground spiral from 0 to the body's height.
template <class Visit>
void walk_spiral(const BodyBuild& b, Visit visit) {
    // Walks from 0 towards top_height in either sign's direction, with the same rise rule as the
    // ramp; a zero or NaN height draws nothing.
    const Outline& o = *b.outline;
    if (!(o.helix_pitch >= 0.0f)) return;
    const float h = o.top_height, rise = std::fabs(h) / o.helix_pitch;
    AngleWalk w{0.0f, b.step};
    if (h == 0.0f || std::isnan(h)) return;
    float z = 0.0f;
    for (;;) {
        const float before = z;
        z = h > 0.0f ? z + rise : z - rise;
        visit(on_circle(o.centre, o.radius, w.t), z);
        w.advance();
        if ((h > 0.0f ? z >= h : z <= h) || z == before) break;
    }
}

// Marks a walked point with circle_list_r5[0] placed at that point.
void circle_at(Vec2 p, float z) {
    push_matrix();
    translate_matrix(p.x, p.y, z);
    call_display_list(circle_list_r5[0]);
    pop_matrix();
}

}  // namespace

void draw_body_pads(const BodyBuild& b) {
    // Kind 2 is the flat pad, 0 the sphere pad and 1 the pinwheel; any other kind draws no pad.
    switch (b.outline->block_kind) {
        case 2: draw_flat_pad(b); break;
        case 0: draw_sphere_pad(b); break;
        case 1: draw_pinwheel_pad(b); break;
        default: break;
    }
}

void draw_body_floor_disc(const BodyBuild& b) {
    const Outline& o = *b.outline;
    // Skipped when the top is hidden, ray_top is set or the outline is blocked.
    if (!o.show_top || o.ray_top || o.blocked) return;
    const Vec2 c = o.centre;
    const float r = o.radius, z = height_offset_minus_5 - 2.5f;
    set_gl_grey(0.1f);
    glBegin(GL_POLYGON);
    // Stopping half a step short of a full turn keeps float rounding from adding a vertex that
    // repeats the first one.
    for (float t = 0.0f; t < k_full_turn - b.step / 2.0f; t += b.step) {
        const Vec2 v = on_circle(c, r, t);
        if (b.plain_floor) {
            // The plain floor takes one random draw per vertex, shading the colour by 0.8..1.0.
            const float m = static_cast<float>(
                std::clamp(0.8 + static_cast<double>(unit_from_draw(take_random_int())) * 0.2, 0.8, 1.0));
            set_gl_color(m * b.colour[0], m * b.colour[1], m * b.colour[2]);
        } else {
            float out[3];
            // Otherwise the colour comes from random_offset_table read as a colour grid, with its
            // cell (0,0) at the disc's +x,+y corner.
            sample_zone_colour_grid(random_offset_table, v.x, v.y, out, c.x - r, c.x + r, c.y - r, c.y + r);
            set_gl_color(out[0], out[1], out[2]);
        }
        glVertex3f(v.x, v.y, z);
    }
    glEnd();
    push_matrix();
    translate_matrix(c.x, c.y, height_offset_minus_5 - 5.0f);
    scale_matrix(r, r, 1.0f);
    // Five jittered circles 5 below, in greys 0.1 to 0.9, from lists (seed + i) mod 8.
    for (int32_t i = 0; i < 5; ++i) {
        set_gl_grey(0.2f * static_cast<float>(i) + 0.1f);
        call_display_list(jitter_circle_lists[(o.seed + i) % 8]);
    }
    pop_matrix();
}

void draw_body_lid(const BodyBuild& b) {
    const Outline& o = *b.outline;
    // Skipped for a flat pad, a hidden top or an outline that is not round.
    if (b.flat_pad || !o.show_top || !o.round) return;
    const float z = height_offset_minus_5 - 2.5f + o.top_height;
    // The stencil test is on only for the lid polygon and is turned off right after it.
    glEnable(GL_STENCIL_TEST);
    set_gl_grey(0.0f);
    glBegin(GL_POLYGON);
    for (float t = 0.0f; t < k_full_turn - b.step / 2.0f; t += b.step) {
        const Vec2 v = on_circle(o.centre, o.radius, t);
        glVertex3f(v.x, v.y, z);
    }
    glEnd();
    glDisable(GL_STENCIL_TEST);
}

void draw_body_fence_ring(const BodyBuild& b) {
    const Outline& o = *b.outline;
    // Only lift rings wider than 50 are drawn; a NaN radius fails the test.
    if (!o.lift_ring || !(o.radius > 50.0f)) return;
    const float r = o.radius, inner = static_cast<float>(0.666 * static_cast<double>(r));
    const float z = height_offset_minus_5 - 2.5f;
    // Each segment spans from t to t + step between the outer radius and 0.666 of it, and takes
    // two random draws: its grey g and its seed key.
    for (float t = 0.0f; t <= k_full_turn; t += b.step) {
        const Vec2 o0 = on_circle(o.centre, r, t), o1 = on_circle(o.centre, r, t + b.step);
        const Vec2 i0 = on_circle(o.centre, inner, t), i1 = on_circle(o.centre, inner, t + b.step);
        const float g = std::min(unit_from_draw(take_random_int()) * 0.1f, 1.0f);
        const int32_t key = take_random_int();
        emit_quad_stack(seeded_value, static_cast<uint32_t>(model_library.texture_ids[thinned_shapes_slot]), at(o0, z),
                        at(o1, z), at(i1, z), at(i0, z), 4.0f, key, Vec3{g, g, g}, b.far ? 1 : 3, 1.0f, 3.0f);
    }
}

void draw_body_ramps(const BodyBuild& b) {
    const Outline& o = *b.outline;
    set_gl_color(0.0f, 0.0f, 0.2f);
    // walk_ramp draws no random values, so its three passes (band, circles, edge line) visit the
    // same points.
    if (o.helix_band) {
        glBegin(GL_QUAD_STRIP);
        walk_ramp(b, [](Vec2 p, float z) {
            glVertex3f(p.x, p.y, z);
            glVertex3f(p.x, p.y, z - 5.0f);
        });
        glEnd();
        set_gl_color(0.7f, 0.7f, 0.0f);
        walk_ramp(b, circle_at);
        set_gl_color(0.0f, 0.0f, 0.2f);
        glBegin(GL_LINE_STRIP);
        walk_ramp(b, [](Vec2 p, float z) { glVertex3f(p.x, p.y, z); });
        glEnd();
    }
    if (o.helix_line) {
        set_gl_color(0.0f, 0.0f, 0.2f);
        glBegin(GL_LINE_STRIP);
        walk_spiral(b, [](Vec2 p, float z) { glVertex3f(p.x, p.y, z); });
        glEnd();
        set_gl_color(0.7f, 0.7f, 0.0f);
        walk_spiral(b, circle_at);
    }
}

void draw_body_scatter(const BodyBuild& b) {
    const Outline& o = *b.outline;
    // Hidden tops and far builds skip all draws, leaving the random stream untouched.
    if (!o.show_top || b.far) return;
    const Vec2 c = o.centre;
    // Objects lie within r - ln r of the centre and are sized ln r: r = 100 gives a spread of
    // about 95.4 and a size of about 4.6.
    const float r = o.radius, lr = std::log(r), rho = r - lr;
    set_gl_grey(0.5f);
    // Each object draws, in order, an angle, a signed distance factor and two picks (group d1 mod
    // 6 and member d2).
    for (int32_t n = 0; n < 50; ++n) {
        push_matrix();
        const float t = unit_from_draw(take_random_int()) * k_full_turn;
        Vec2 pair;
        const float s = make_random_signed_value(&pair, 1.0f, true);
        translate_matrix(c.x + rho * s * std::cos(t), c.y + rho * s * std::sin(t), height_offset_plus_5);
        const int32_t d1 = take_random_int(), d2 = take_random_int();
        const int32_t object = (d1 % 6) * library_group_objects + d2 % library_group_objects;
        const RectRecord& bounds = model_library.object_bounds[object];
        // Dividing by the bounds' width and height fits every object to the same ln r footprint,
        // whatever its own size.
        scale_matrix(lr / rect_width(bounds), lr / rect_height(bounds), 1.0f);
        call_display_list(model_library.impostor_list_ids[3][object]);
        pop_matrix();
    }
    // The top object is an extra draw from group 5, sized to 0.95 of the radius.
    if (!b.top_object) return;
    push_matrix();
    translate_matrix(c.x, c.y, height_offset_plus_5);
    const int32_t i = take_random_int() % library_group_objects;
    const RectRecord& bounds = model_library.object_bounds[5 * library_group_objects + i];
    const float size = static_cast<float>(0.95 * static_cast<double>(r));
    scale_matrix(size / rect_width(bounds), size / rect_height(bounds), 1.0f);
    call_display_list(model_library.object_list_ids[5][i]);
    pop_matrix();
}
