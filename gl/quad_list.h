// The quad list and the quad emitters: textured quads written into the next QuadCommand of
// quad_list and announced by a draw_quad op (drawn at once while not recording).
#pragma once

#include <cstdint>

#include "gl/render_queue.h"
#include "math/vector_math.h"

struct RectRecord;  // math/rect.h

// Drawn as GL_QUADS in the corner order c0, c2, c1, c3.
struct QuadCommand {
    float corners[4][3];
    float texcoords[4][2];      // (u, v) of c0..c3
    float corner_colors[3][3];  // RGB of c1, c2, c3 when use_corner_colors is set
    uint8_t alpha_test;         // 1 = GL_ALPHA_TEST on while drawn
    uint8_t use_corner_colors;
    float color[3];             // RGB of the quad, and of c0 with corner colours
    float alpha;                // alpha of every vertex colour
    uint32_t texture;           // bound to GL_TEXTURE_2D
};

extern QuadCommand quad_list[quad_list_capacity];

// The SeededTable lookup of a key (the model library's table).
using SeededLookup = int32_t (*)(int32_t key);

// The emitters take four corners p1..p4 and store c0 = p1, c1 = p3, c2 = p4, c3 = p2, so
// the quad is drawn p1, p4, p3, p2. Texture coordinates are listed for that drawing order.

// Alpha test on; (0,0), (1,0), (1,1), (0,1).
void emit_quad(uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, Vec3 color, float alpha);
// The unit square turned by type 0..3 (4 = 0); other types leave the coordinates as they were.
void emit_quad_oriented(int32_t type, uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4,
                        Vec3 color, float alpha);
// Alpha test off, alpha 0.2; the square [0, u] x [0, v] turned by type 0..3.
void emit_quad_tiled(int32_t type, uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4,
                     Vec3 color, Vec2 repeat);
// Alpha test on, alpha 1; the window (u, v) of size s.
void emit_quad_window(uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, float s,
                      Vec3 color, float u, float v);
// Alpha test off, alpha 1; the window turned by type 1..3 (any other = 0).
void emit_quad_window_oriented(int32_t type, uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3,
                               Vec3 p4, float s, Vec3 color, float u, float v);
// Alpha test on, alpha 1; a window of size s at a random offset (four draws).
void emit_quad_random_window(uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, float s,
                             Vec3 color);
// Alpha test on; a window of size s at an offset from the SeededTable (key 0: at (0, 0)).
void emit_quad_seeded_window(SeededLookup seeded, uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3,
                             Vec3 p4, float s, int32_t key, Vec3 color, float alpha);
// n seeded-window quads at z0, z0 + dz, ..., each darkened by one draw.
void emit_quad_stack(SeededLookup seeded, uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4,
                     float s, int32_t key, Vec3 color, int32_t count, float dz, float z0);
// Alpha test off, alpha 1; a window of size 0.25 at a random offset within 0.75.
void emit_quad_jittered(uint32_t texture, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, Vec3 color);
// The rectangle's corners at height z with a colour each (k0 is the quad colour), drawn
// r.c0, r.c1, r.c3, r.c2 with coordinates (0,0), (s,0), (s,s), (0,s).
void append_quad_command(const RectRecord& r, Vec3 k0, Vec3 k1, Vec3 k2, Vec3 k3, float z,
                         uint32_t texture, float s, uint8_t alpha_test);
// As append_quad_command, coordinates turned by rotation mod 4 (negative: left unset).
void append_quad_command_rotated(const RectRecord& r, Vec3 k0, Vec3 k1, Vec3 k2, Vec3 k3,
                                 float z, uint32_t texture, float s, uint8_t alpha_test,
                                 int32_t rotation);
