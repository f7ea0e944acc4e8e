// Stencil masks by code and the screen backdrop (main thread, GL directly).
#pragma once

#include <cstdint>

#include "math/vector_math.h"

// Codes: 0 and 5..99 a stippled screen-wide mask (one pixel in four); 1..4 the opaque parts
// of a textured quad p0..p3, the texture turned a quarter turn per code; 100 begins a free
// mask (what is drawn next writes the stencil only), 101 ends it; 102 stencil test off, then
// as 0; 103 and above nothing. Afterwards the stencil function is EQUAL 1 with KEEP, so
// drawing that enables GL_STENCIL_TEST is clipped to the mask.
void run_stencil_pass(int32_t code, uint32_t texture, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3);

// Two screen-filling quads 5 units in front of the eye: the upper half from `top` at the
// top row to `edge` at the middle, the lower from `bottom` at the middle to `edge` below
// the bottom row, across viewport_width x viewport_height. Rewrites the kept view state
// (the modelview as the identity).
void draw_backdrop_gradient(Vec3 top, Vec3 ignored, Vec3 bottom, Vec3 edge);

