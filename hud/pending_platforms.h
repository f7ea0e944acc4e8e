// Line effects the platform drawer calls, declared with their final signatures until their
// bodies land.
#pragma once

#include <cstdint>

// A wobbling line from p up to 50 above q, then a widening spiral down to the ground: one
// line-strip job of 202 points.
void emit_wave_line_effect(const float p[3], const float q[3], int32_t phase_count);
