// A zone's ground decoration: a stack of textured quads over its arena rectangle whose corner
// colours pulse on slow sine waves, and an optional glowing frame of eight quads round it.
// Scene worker, recording; every quad is an op-1 quad of the quad list.
#pragma once

#include <cstdint>

struct RectRecord;

constexpr int32_t ground_ramp_size = 500;
constexpr int32_t ground_ramp_row_count = 10;
constexpr int32_t ground_ramp_row_entries = 12;

// Shared by every zone; built on the first call and never rebuilt. The phase advances once
// per call (per drawn zone).
struct GroundStackState {
    float phase = 0.0f;
    float ramp[ground_ramp_size] = {};
    int32_t rows[ground_ramp_row_count][ground_ramp_row_entries] = {};
    uint8_t built = 0;
};
extern GroundStackState ground_stack_state;

// row 0..9: the zone's row; layers 2 or 8; with_border draws the frame of eight quads.
void draw_layered_quad_stack(int32_t row, const RectRecord& rect, const float edge_colour[3],
                             const uint32_t layer_textures[8], int32_t layers, uint32_t border_texture,
                             bool with_border);
