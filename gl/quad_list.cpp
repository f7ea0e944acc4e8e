// The quad list and the quad emitters.
#include "gl/quad_list.h"

#include "math/random_stream.h"
#include "math/rect.h"

// Fills QuadCommand records and records a draw_quad op pointing at each one. Every emitter writes
// the four corners into the record at quad_record_index through next_quad or rect_quad, and sets
// its texture coordinates with set_window. finish or finish_rect_quad then sets the colour, alpha,
// alpha test and texture and records the op. Some emitters place the texture window from random
// draws, which they take before touching the record; others use a seeded lookup by key. The
// append_quad_command pair takes RectRecord corners at a shared z, with a separate colour per
// corner.
QuadCommand quad_list[quad_list_capacity];

namespace {

struct QuadListInit {
    QuadListInit() {
        // Sets alpha to 1 in every record; the other fields start at zero as static storage.
        for (QuadCommand& q : quad_list) q.alpha = 1.0f;
    }
} quad_list_init;

void set_corner(float out[3], Vec3 p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

void set_rgb(float out[3], Vec3 c) {
    out[0] = c.x;
    out[1] = c.y;
    out[2] = c.z;
}

// The record at the record index, with the emitter corners: c0 = p1, c1 = p3, c2 = p4, c3 = p2.
QuadCommand& next_quad(Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4) {
    // With the existing mapping, drawing c0, c2, c1, c3 visits p1, p4, p3, p2.
    QuadCommand& q = quad_list[quad_record_index];
    set_corner(q.corners[0], p1);
    set_corner(q.corners[1], p3);
    set_corner(q.corners[2], p4);
    set_corner(q.corners[3], p2);
    return q;
}

// Coordinates for the drawing order (c0, c2, c1, c3) from the window (u0, v0)-(u1, v1)
// turned by `turn` quarter turns: drawn corner i takes window corner (i + turn) mod 4 of
// (u0, v0), (u1, v0), (u1, v1), (u0, v1).
void set_window(QuadCommand& q, int turn, float u0, float v0, float u1, float v1) {
    // Example with turn 1: record c0 gets (u1, v0), c2 gets (u1, v1), c1 gets (u0, v1) and c3 gets
    // (u0, v0).
    const float w[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    static const int drawn_corner[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        // & 3 wraps the corner index mod 4 for non-negative turns.
        const float* c = w[(i + turn) & 3];
        q.texcoords[drawn_corner[i]][0] = c[0];
        q.texcoords[drawn_corner[i]][1] = c[1];
    }
}

// use_corner_colors is 0, so q.color alone colours all four corners.
void finish(QuadCommand& q, uint32_t texture, Vec3 color, float alpha, uint8_t alpha_test) {
    set_rgb(q.color, color);
    q.alpha = alpha;
    q.alpha_test = alpha_test;
    q.use_corner_colors = 0;
    q.texture = texture;
    record_render_op(draw_quad, &q, 0, 0, 0, nullptr, 0);
}

// u, v of a window of size `span` placed by draws: magnitude d1, sign d2; d3, sign d4.
void take_random_offset(float span, float* u, float* v) {
    // All four draws are taken into locals in a fixed order, so every call consumes exactly four
    // draws whatever the signs come out as.
    const int32_t d1 = take_random_int();
    const int32_t d2 = take_random_int();
    const int32_t d3 = take_random_int();
    const int32_t d4 = take_random_int();
    *u = unit_from_draw(d1) * span;
    if (sign_flip_from_draw(d2)) *u = -*u;
    *v = unit_from_draw(d3) * span;
    if (sign_flip_from_draw(d4)) *v = -*v;
}

void seeded_offset(SeededLookup seeded, int32_t key, float s, float* u, float* v) {
    // Key 0 gives a (0, 0) offset without any lookups; any other key looks up key and key + 1,
    // each shifted by -s.
    if (key == 0) {
        *u = *v = 0.0f;
        return;
    }
    *u = unit_from_draw(seeded(key)) - s;
    *v = unit_from_draw(seeded(key + 1)) - s;
}

}  // namespace

void emit_quad(uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, Vec3 color, float alpha) {
    QuadCommand& q = next_quad(p1, p2, p3, p4);
    set_window(q, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    finish(q, texture, color, alpha, 1);
}

void emit_quad_oriented(int32_t type, uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4,
                        Vec3 color, float alpha) {
    QuadCommand& q = next_quad(p1, p2, p3, p4);
    // Type 4 behaves like 0. Other values outside 0 to 4 leave the texture coordinates that the
    // record already held.
    if (type == 4) type = 0;
    if (type >= 0 && type <= 3) set_window(q, type, 0.0f, 0.0f, 1.0f, 1.0f);
    finish(q, texture, color, alpha, 1);
}

void emit_quad_tiled(int32_t type, uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4,
                     Vec3 color, Vec2 repeat) {
    QuadCommand& q = next_quad(p1, p2, p3, p4);
    // The window runs from (0, 0) to repeat. Alpha 0.2 and no alpha test are fixed here, and types
    // outside 0 to 3 keep the record's previous coordinates.
    if (type >= 0 && type <= 3) set_window(q, type, 0.0f, 0.0f, repeat.x, repeat.y);
    finish(q, texture, color, 0.2f, 0);
}

void emit_quad_window(uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, float s,
                      Vec3 color, float u, float v) {
    QuadCommand& q = next_quad(p1, p2, p3, p4);
    // Example: u = 0.5, v = 0.25 and s = 0.25 give the window (0.5, 0.25) to (0.75, 0.5).
    set_window(q, 0, u, v, u + s, v + s);
    finish(q, texture, color, 1.0f, 1);
}

void emit_quad_window_oriented(int32_t type, uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3,
                               Vec3 p4, float s, Vec3 color, float u, float v) {
    QuadCommand& q = next_quad(p1, p2, p3, p4);
    // Types outside 1 to 3 fall back to no turn. The alpha test is off here, unlike
    // emit_quad_window.
    if (type < 1 || type > 3) type = 0;
    set_window(q, type, u, v, u + s, v + s);
    finish(q, texture, color, 1.0f, 0);
}

void emit_quad_random_window(uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, float s,
                             Vec3 color) {
    float u, v;
    // The span is 1 - s; for example, s = 0.25 gives 0.75. The four draws are taken before the
    // record is written.
    take_random_offset(1.0f - s, &u, &v);
    QuadCommand& q = next_quad(p1, p2, p3, p4);
    set_window(q, 0, u, v, u + s, v + s);
    finish(q, texture, color, 1.0f, 1);
}

void emit_quad_seeded_window(SeededLookup seeded, uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3,
                             Vec3 p4, float s, int32_t key, Vec3 color, float alpha) {
    float u, v;
    // The seeded window takes no random draws.
    seeded_offset(seeded, key, s, &u, &v);
    QuadCommand& q = next_quad(p1, p2, p3, p4);
    set_window(q, 0, u, v, u + s, v + s);
    finish(q, texture, color, alpha, 1);
}

void emit_quad_stack(SeededLookup seeded, uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4,
                     float s, int32_t key, Vec3 color, int32_t count, float dz, float z0) {
    float u, v;
    seeded_offset(seeded, key, s, &u, &v);
    // Example: z0 = 1, dz = 0.5 and count 3 raise all four corners by 1, 1.5 and 2. Every layer
    // shares one window and takes one random draw to scale its colour by f. A count of 0 or less
    // emits nothing.
    float offset = z0;
    for (int32_t i = 0; i < count; ++i) {
        const float f = unit_from_draw(take_random_int()) * 0.5f + 0.5f;
        Vec3 a = p1, b = p2, c = p3, d = p4;
        a.z += offset;
        b.z += offset;
        c.z += offset;
        d.z += offset;
        QuadCommand& q = next_quad(a, b, c, d);
        set_window(q, 0, u, v, u + s, v + s);
        finish(q, texture, Vec3{color.x * f, color.y * f, color.z * f}, 1.0f, 1);
        offset += dz;
    }
}

void emit_quad_jittered(uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, Vec3 color) {
    float u, v;
    // A fixed quarter-size window placed within a span of 0.75; the alpha test is off.
    take_random_offset(0.75f, &u, &v);
    QuadCommand& q = next_quad(p1, p2, p3, p4);
    set_window(q, 0, u, v, u + 0.25f, v + 0.25f);
    finish(q, texture, color, 1.0f, 0);
}

namespace {

// Corners r.c0, r.c1, r.c3, r.c2 in drawing order (c0, c2, c1, c3 of the record), each with
// its own colour.
QuadCommand& rect_quad(const RectRecord& r, Vec3 k0, Vec3 k1, Vec3 k2, Vec3 k3, float z) {
    // q.color colours corners[0], and corner_colors[i] colours corners[i + 1].
    QuadCommand& q = quad_list[quad_record_index];
    set_corner(q.corners[0], Vec3{r.c0.x, r.c0.y, z});
    set_corner(q.corners[2], Vec3{r.c1.x, r.c1.y, z});
    set_corner(q.corners[1], Vec3{r.c3.x, r.c3.y, z});
    set_corner(q.corners[3], Vec3{r.c2.x, r.c2.y, z});
    set_rgb(q.color, k0);
    set_rgb(q.corner_colors[1], k1);  // c2 = r.c1
    set_rgb(q.corner_colors[0], k3);  // c1 = r.c3
    set_rgb(q.corner_colors[2], k2);  // c3 = r.c2
    return q;
}

void finish_rect_quad(QuadCommand& q, uint32_t texture, uint8_t alpha_test) {
    // Alpha is fixed at 1, and use_corner_colors makes the per-corner colours apply.
    q.alpha = 1.0f;
    q.alpha_test = alpha_test;
    q.use_corner_colors = 1;
    q.texture = texture;
    record_render_op(draw_quad, &q, 0, 0, 0, nullptr, 0);
}

}  // namespace

void append_quad_command(const RectRecord& r, Vec3 k0, Vec3 k1, Vec3 k2, Vec3 k3, float z,
                         uint32_t texture, float s, uint8_t alpha_test) {
    QuadCommand& q = rect_quad(r, k0, k1, k2, k3, z);
    // The window runs from (0, 0) to (s, s) with no turn.
    set_window(q, 0, 0.0f, 0.0f, s, s);
    finish_rect_quad(q, texture, alpha_test);
}

void append_quad_command_rotated(const RectRecord& r, Vec3 k0, Vec3 k1, Vec3 k2, Vec3 k3,
                                 float z, uint32_t texture, float s, uint8_t alpha_test,
                                 int32_t rotation) {
    QuadCommand& q = rect_quad(r, k0, k1, k2, k3, z);
    // A negative rotation leaves the record's texture coordinates unchanged; otherwise it is taken
    // mod 4, so 6 gives turn 2.
    if (rotation >= 0) set_window(q, rotation % 4, 0.0f, 0.0f, s, s);
    finish_rect_quad(q, texture, alpha_test);
}
