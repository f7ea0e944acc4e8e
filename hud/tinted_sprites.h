// The sphere shell of a tinted sprite: textured quads of a sphere picked by two strides, with a
// stippled wire of spokes and edges over the same quads. Main thread, straight to GL.
#pragma once

#include <cstdint>

struct SpherePatch {
    int32_t detail;          // 0..7: each step removes two segments and two rings
    int32_t radius;
    int32_t segments, rings;
    float texture_step;      // added to the far corners' coordinates
    uint8_t random_texture_offset;
    uint8_t checker;         // even rows skip their odd columns
    float texture_scale;     // coordinates divided by it
    int32_t stride_a, stride_b;
    int32_t index_offset;
    uint8_t plain_outline;   // alpha test and texturing off for the wire
    float outline_colour[3];
};

// The quad of running index k in row `row`, column `column` is drawn.
bool sphere_patch_quad_drawn(const SpherePatch& patch, int32_t k, int32_t row, int32_t column);

// Four random draws always (two texture offsets, two for the stipple pattern). A patch whose
// segments or rings are not above twice its detail draws nothing.
void draw_textured_sphere_patch(const SpherePatch& patch);
