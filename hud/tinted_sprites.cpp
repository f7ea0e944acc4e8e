// The sphere shell of the tinted sprites.
#include "hud/tinted_sprites.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_replay.h"
#include "math/random_stream.h"
#include "world/hud_sprites.h"

namespace {

// One corner of a quad in local coordinates. walk_drawn_quads passes four of them: top-left,
// top-right, bottom-right and bottom-left in row and column terms. Both passes in
// draw_textured_sphere_patch depend on that order, for the texture steps and for the closing edge.
struct Corner {
    float p[3];
};

// The texture coordinate of a unit direction: its turn about y and its angle to the x-y plane.
void sphere_texcoord(const float n[3], float* u, float* v) {
    // x is the length of the direction projected onto the x-z plane. Below 1e-6 the direction lies
    // on the y axis, where the turn has no meaning, so u is set to 0.
    const float x = std::sqrt(n[0] * n[0] + n[2] * n[2]);
    if (x < 0.000001f) {
        *u = 0.0f;
    } else {
        // The clamp keeps acos inside its domain when rounding pushes n[0] / x slightly past ±1.
        // For negative z the turn is mirrored, which carries u round the full circle. For example,
        // (0, 0, -1) gives a = 1.5707 and u = (6.283 - 1.5707) / 6.283 ≈ 0.75.
        const float a = std::acos(std::clamp(n[0] / x, -1.0f, 1.0f));
        *u = n[2] >= 0.0f ? a / 6.283f : (6.283f - a) / 6.283f;
    }
    *v = std::acos(std::min(1.0f, std::sqrt(n[0] * n[0] + n[1] * n[1]))) / 3.1415f;
}

// Clamping to 1..808 means the modulus below never divides by zero. A stride of 1 makes every quad
// pass the stride test.
int32_t clamp_stride(int32_t s) { return std::clamp(s, 1, 808); }

// Runs `quad` for every drawn quad, in row and column order, with its four corners.
template <class Quad>
void walk_drawn_quads(const HudSpriteRecord& patch, int32_t n, int32_t m, Quad&& quad) {
    // dl is the angle of one column, a full turn over n. dp is the angle of one row, a half turn
    // over m. For example, n = 16 gives dl ≈ 0.3927.
    const float dl = 6.283f / static_cast<float>(n), dp = 3.1415f / static_cast<float>(m);
    const float radius = static_cast<float>(patch.radius);
    // k is the running quad index. It starts at the record's index_offset and grows by one for
    // every column visited, whether or not that quad is drawn.
    int32_t k = patch.index_offset;
    for (int32_t row = 0;; ++row) {
        const float p0 = static_cast<float>(row) * dp;
        // The rows end on the angle rather than on a count: a row is started only while its top
        // angle is below the half turn.
        if (!(p0 < 3.1415f)) break;
        const float p1 = p0 + dp;
        const float y0 = radius * std::cos(p0), y1 = radius * std::cos(p1);
        // q0 and q1 are the ring radii in the x-z plane at heights y0 and y1. max(0) stops
        // rounding near the poles, where |y| ≈ radius, from feeding a negative value to sqrt.
        const float q0 = std::sqrt(std::max(0.0f, radius * radius - y0 * y0));
        const float q1 = std::sqrt(std::max(0.0f, radius * radius - y1 * y1));
        for (int32_t column = 0;; ++column, ++k) {
            const float l0 = static_cast<float>(column) * dl, l1 = l0 + dl;
            // Columns continue while their left edge is below about a full turn, so the last
            // column's right edge reaches round to the start.
            if (!(l1 < 6.283f + dl)) break;
            // A skipped quad still advances k, because ++k sits in the loop header. Both passes
            // therefore pick the same quads.
            if (!sphere_patch_quad_drawn(patch, k, row, column)) continue;
            const Corner c[4] = {{{q0 * std::cos(l0), y0, q0 * std::sin(l0)}},
                                 {{q0 * std::cos(l1), y0, q0 * std::sin(l1)}},
                                 {{q1 * std::cos(l1), y1, q1 * std::sin(l1)}},
                                 {{q1 * std::cos(l0), y1, q1 * std::sin(l0)}}};
            quad(c);
        }
    }
}

}  // namespace

bool sphere_patch_quad_drawn(const HudSpriteRecord& patch, int32_t k, int32_t row, int32_t column) {
    // The checker pattern hides odd columns of even rows before the stride test. Otherwise a quad
    // is drawn when k is a multiple of either stride. For example, strides 3 and 5 from offset 0
    // draw k = 0, 3, 5, 6, 9, 10 and so on.
    if (patch.checker && row % 2 == 0 && column % 2 == 1) return false;
    return k % clamp_stride(patch.stride_a) == 0 || k % clamp_stride(patch.stride_b) == 0;
}

void draw_textured_sphere_patch(const HudSpriteRecord& patch) {
    // Each detail step takes two segments and two rings off the sphere. With detail clamped to
    // 0..7, at most 14 of each are removed.
    const int32_t detail = std::clamp(patch.detail, 0, 7);
    const int32_t n = patch.segments - 2 * detail, m = patch.rings - 2 * detail;
    // A texture_scale of zero yields scale 0, so every texture coordinate collapses to 0.
    const float scale = patch.texture_scale != 0.0f ? 1.0f / patch.texture_scale : 0.0f;
    float step = patch.texture_step;
    // The offsets are random within [0, span]. For example, step 0.25 and texture_scale 2 give
    // scale 0.5 and span 0.375.
    const float span = (1.0f - step) * scale;
    float os = std::clamp(unit_from_draw(take_random_int()) * span, 0.0f, span);
    float ot = std::clamp(unit_from_draw(take_random_int()) * span, 0.0f, span);
    // Both draws were already taken, so turning the offset off does not change how far the random
    // stream moves.
    if (!patch.random_texture_offset) os = ot = step = 0.0f;
    const int32_t d1 = take_random_int(), d2 = take_random_int();
    // The cast keeps the low 16 bits, so a negative sum wraps. Draws 10 and 10 give 0, which is
    // raised to 1. Draws 5 and 5 give -10, which becomes 65526.
    int32_t pattern = static_cast<uint16_t>(d1 + d2 - 20);
    if (pattern == 0) pattern = 1;
    if (pattern > 65530) pattern = 65530;
    // This return comes after all four draws, so a record that draws nothing still advances the
    // random stream by four.
    if (n <= 0 || m <= 0 || !gl_calls_allowed()) return;

    // GL_CURRENT_BIT saves the current colour, normal and texture coordinate that both passes
    // overwrite; glPopAttrib at the end restores them.
    glPushAttrib(GL_CURRENT_BIT);
    // Repeat wrapping lets coordinates above 1, produced by the offsets and the scale, tile the
    // texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBegin(GL_QUADS);
    walk_drawn_quads(patch, n, m, [&](const Corner c[4]) {
        static constexpr float s_step[4] = {0, 1, 1, 0}, t_step[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            const float* v = c[i].p;
            const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            const float unit[3] = {v[0] / length, v[1] / length, v[2] / length};
            float u = 0.0f, w = 0.0f;
            sphere_texcoord(unit, &u, &w);
            // For example, u = 0.25, w = 0.5, os = 0.1, ot = 0, step 0.25 and scale 0.5 give
            // corner 1 the coordinates s = (0.25 + 0.1 + 0.25) × 0.5 = 0.3 and t = 0.5 × 0.5 =
            // 0.25.
            glTexCoord2f((u + os + s_step[i] * step) * scale, (w + ot + t_step[i] * step) * scale);
            glNormal3f(unit[0], unit[1], unit[2]);
            glVertex3f(v[0], v[1], v[2]);
        }
    });
    glEnd();
    glLineStipple(1, static_cast<GLushort>(pattern));
    glEnable(GL_LINE_STIPPLE);
    if (patch.plain_outline) {
        glDisable(GL_ALPHA_TEST);
        gl_texture_off();
    }
    // The wire draws four spokes per drawn quad, each from a corner in the outline colour to the
    // origin in black. It then draws the quad's four edges, whose vertices take the last colour
    // set, which is black.
    glBegin(GL_LINES);
    walk_drawn_quads(patch, n, m, [&](const Corner c[4]) {
        for (int i = 0; i < 4; ++i) {
            glColor3f(patch.outline_colour[0], patch.outline_colour[1], patch.outline_colour[2]);
            glVertex3fv(c[i].p);
            glColor3f(0.0f, 0.0f, 0.0f);
            glVertex3f(0.0f, 0.0f, 0.0f);
        }
        for (int i = 0; i < 4; ++i) {
            glVertex3fv(c[i].p);
            glVertex3fv(c[(i + 1) % 4].p);
        }
    });
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glPopAttrib();
}
