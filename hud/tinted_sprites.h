// The sphere shell of a tinted sprite: textured quads of a sphere picked by two strides, with a
// stippled wire of spokes and edges over the same quads. Main thread, straight to GL.
#pragma once

#include <cstdint>

struct HudSpriteRecord;

// The quad of running index k in row `row`, column `column` is drawn.
bool sphere_patch_quad_drawn(const HudSpriteRecord& patch, int32_t k, int32_t row, int32_t column);

// The shell and its wire round the local origin, from the record's fields (its request and
// position are not read). Four random draws always (two texture offsets, two for the stipple
// pattern); a record whose segments or rings are not above twice its detail draws nothing.
void draw_textured_sphere_patch(const HudSpriteRecord& patch);
