// Flat primitives of the shape library: the walks and emitters its lists share.
// Everything here emits GL calls into the list being compiled (main thread, start-up).
#pragma once

#include <cstdint>

// The angle walk: t0 = 0, t(k+1) = t(k) + step (sum in double, stored single), ending after
// the last angle not above 6.283. Step 0.1 gives 63 angles, 0.2 32, 0.3 21, 0.4 16.
constexpr int32_t angle_walk_capacity = 64;
int32_t walk_angles(double step, float out[angle_walk_capacity]);

// One glBegin(primitive) block of the walk: (r cos t, r sin t, z) for every angle.
void emit_circle(uint32_t primitive, float radius, double step, float z);

// The square (-h, h), (-h, -h), (h, -h), (h, h) in one glBegin(primitive) block; with
// texcoords, one (s, t) pair before each corner.
void emit_square(uint32_t primitive, float half, const float (*texcoords)[2]);

// The contents of the lists the driver compiles itself.
void emit_cross(float half);  // (0, -h) to (0, h), (-h, 0) to (h, 0)
void emit_triangle();         // (0, 1), (1, -1), (-1, -1)
