/*
 * Records one zone's ground decoration: a stack of up to eight textured quads over a rectangle,
 * whose corner colours come from a shared table of ramp indexes, plus an optional frame of eight
 * quads round it. Each call advances the shared phase, builds the ramp and rows on its first use,
 * and rewrites only its own row from a sine of the phase. Layers then read rows shifted by the
 * layer number, so the rows other zones wrote also colour this stack. Flush ops bracket the layer
 * quads, and the frame is recorded after the second flush.
 */
#include "objects/ground_layers.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "math/float_convert.h"
#include "math/rect.h"
#include "objects/part_clock.h"

GroundStackState ground_stack_state;

namespace {

// The phase resets to 0 once it passes 6.283, which at this step takes about 3000 calls.
constexpr float phase_step = 0.0020943333f;
constexpr int32_t tile_side = 16;
constexpr float fine_repeat = 100.0f;

// Triple j (0..3) of a row: the ramp values of its entries 3j .. 3j + 2.
Vec3 row_triple(int32_t row, int32_t j) {
    const GroundStackState& g = ground_stack_state;
    const int32_t* r = g.rows[row];
    return Vec3{g.ramp[r[3 * j]], g.ramp[r[3 * j + 1]], g.ramp[r[3 * j + 2]]};
}

// A rectangle record whose c0, c1, c3, c2 are the given corners in drawing order.
RectRecord drawn_corners(Vec2 first, Vec2 second, Vec2 third, Vec2 fourth) {
    // Aggregate order is c0, c1, c2, c3, so the third corner drawn lands in c3 and the fourth in
    // c2.
    return RectRecord{first, second, fourth, third};
}

// The 16 x 16 tiles of layers 4 and 5, mirrored from tile to tile.
void draw_tiles(const RectRecord& rect, const Vec3 t[4], float z, uint32_t texture) {
    const float x0 = rect.c0.x;
    // Each tile is a sixteenth of the rectangle each way, so a tiled layer records 256 quads.
    const float w = rect_width(rect) / float(tile_side);
    const float h = rect_height(rect) / float(tile_side);
    for (int32_t o = 0; o < tile_side; ++o) {
        for (int32_t s = 0; s < tile_side; ++s) {
            const float left = x0 + float(o) * w, right = x0 + float(o + 1) * w;
            Vec2 top_left{left, rect.c0.y - float(s) * h}, bottom_left{left, rect.c0.y - float(s + 1) * h};
            Vec2 top_right{right, rect.c2.y - float(s) * h}, bottom_right{right, rect.c2.y - float(s + 1) * h};
            // Odd columns swap left and right and odd rows swap top and bottom, so neighbouring
            // tiles are mirror images of each other.
            if (o & 1) {
                std::swap(top_left, top_right);
                std::swap(bottom_left, bottom_right);
            }
            if (s & 1) {
                std::swap(top_left, bottom_left);
                std::swap(top_right, bottom_right);
            }
            const RectRecord tile = drawn_corners(top_left, bottom_left, bottom_right, top_right);
            // Every tile gets the layer's full four corner colours, in the same order the untiled
            // layers use.
            append_quad_command(tile, t[0], t[1], t[3], t[2], z, texture, 1.0f, 1);
        }
    }
}

void record_flush() { record_render_op(flush, nullptr, 0, 0, 0, nullptr, 0); }

RectRecord span(float x0, float y0, float x1, float y1) {
    RectRecord r;
    make_rect(&r, x0, y0, x1, y1);
    return r;
}

// Eight quads round the rectangle: inner corners in this row's triples, outer ones in the
// edge colour.
void draw_border(int32_t row, const RectRecord& rect, Vec3 e, uint32_t texture) {
    // Per the corner layout below, y0 is the bottom (c1) and y1 the top (c0). Example: a rectangle
    // 80 wide and 40 high gives a frame 10 units wide at the sides and 5 units high above and
    // below.
    const float x0 = rect.c0.x, x1 = rect.c2.x, y0 = rect.c1.y, y1 = rect.c0.y;
    const float w8 = std::fabs(x1 - x0) / 8.0f, h8 = std::fabs(y1 - y0) / 8.0f;
    const Vec3 top_left = row_triple(row, 0), bottom_left = row_triple(row, 1);
    const Vec3 bottom_right = row_triple(row, 2), top_right = row_triple(row, 3);
    // Colours by the record's corners c0 (xmin, ymax), c1 (xmin, ymin), c2 (xmax, ymax), c3 (xmax, ymin).
    const struct {
        RectRecord r;
        Vec3 c0, c1, c2, c3;
    } quads[8] = {
        {span(x0 - w8, y1, x0, y1 + h8), e, e, e, top_left},
        {span(x1, y1, x1 + w8, y1 + h8), e, top_right, e, e},
        {span(x1, y0 - h8, x1 + w8, y0), bottom_right, e, e, e},
        {span(x0 - w8, y0 - h8 + 1.0f, x0, y0 + 1.0f), e, e, bottom_left, e},
        {span(x0 - w8, y0, x0, y1), e, e, top_left, bottom_left},
        {span(x1, y0, x1 + w8, y1), top_right, bottom_right, e, e},
        {span(x0, y1, x1, y1 + h8), e, top_left, e, top_right},
        {span(x0, y0 - h8, x1, y0), bottom_left, e, bottom_right, e},
    };
    for (const auto& q : quads) append_quad_command(q.r, q.c0, q.c1, q.c2, q.c3, 0.0f, texture, 1.0f, 1);
}

}  // namespace

void draw_layered_quad_stack(int32_t row, const RectRecord& rect, const float edge_colour[3],
                             const uint32_t layer_textures[8], int32_t layers, uint32_t border_texture,
                             bool with_border) {
    const PartClock clock(part_ground_layers);
    GroundStackState& g = ground_stack_state;
    // layer_textures has eight entries.
    layers = std::min(layers, 8);
    g.phase += phase_step;
    if (g.phase > 6.283f) g.phase = 0.0f;
    // Ramp entry k becomes 0.002 k, so 0 to 0.998, and every row entry starts at index 2.
    if (!g.built) {
        float v = 0.0f;
        for (float& r : g.ramp) {
            r = v;
            v += 0.002f;
        }
        for (auto& entries : g.rows)
            for (int32_t& e : entries) e = 2;
        g.built = 1;
    }
    // row is not reduced here, so it must already be 0..9.
    for (int32_t k = 0; k < ground_ramp_row_entries; ++k) {
        // Entry k oscillates at a rate of ((row + k) % 7) times the phase. Example: phase 0.5 and
        // multiplier 3 give sin 1.5 = 0.997, wave -239.4, truncated -239, so entry 479 and ramp
        // value 0.958. Entries stay within 0..480, inside the 500-entry ramp.
        const float wave = -240.0f * std::sin(float((row + k) % 7) * g.phase);
        g.rows[row][k] = 240 - truncate_to_int32(wave);
    }
    record_flush();
    for (int32_t i = 0; i < layers; ++i) {
        const int32_t r = (row + i) % ground_ramp_row_count;
        const Vec3 t[4] = {row_triple(r, 0), row_triple(r, 1), row_triple(r, 2), row_triple(r, 3)};
        const float z = -2.0f * float(i);
        const uint32_t texture = layer_textures[i];
        if (i == 4 || i == 5) {
            draw_tiles(rect, t, z, texture);
        } else if (i >= 6 && i == layers - 1) {
            append_quad_command(rect, Vec3{0.5f, 0.5f, 0.5f}, Vec3{0.8f, 0.8f, 0.8f}, Vec3{0.3f, 0.3f, 0.3f},
                                Vec3{0.7f, 0.7f, 0.7f}, z, texture, fine_repeat, 1);
        } else {
            append_quad_command(rect, t[0], t[1], t[3], t[2], z, texture, i >= 6 ? fine_repeat : 1.0f, 1);
        }
    }
    record_flush();
    if (with_border) draw_border(row, rect, Vec3{edge_colour[0], edge_colour[1], edge_colour[2]}, border_texture);
}
