// Line effects drawn as render jobs of the LineBuffer: one recorded op per job however many
// points it holds. Scene worker while recording (drawn at once otherwise).
#pragma once

#include <cstdint>

struct Landscape;

constexpr int32_t craft_hit_ring_particles = 20;
constexpr int32_t wave_line_points = 202;  // the wobbling line and the spiral, 101 each
constexpr int32_t wavy_line_pass_points = 946;

// Two jittered rings round a craft at hit-ring stage a (brightness 1 - 0.05 a), as GL_LINES in
// a job of their own; on stage 1 twenty blue particles. Leaves the colour (0, e, e) current.
// With no job free in the frame the rings are dropped (their draws are still taken).
void emit_craft_hit_rings(int32_t stage, const float centre[2], float radius, int32_t zone);
// Three bent sparks along a craft's line vector: twelve points into the caller's open job.
void emit_line_vertices(const float origin[2], const float vector[2]);
// A wobbling white line from p up to 50 above q, then a spiral down to the ground: one
// GL_LINE_STRIP job of 202 points.
void emit_wave_line_effect(const float p[3], const float q[3], int32_t phase_count);
// Two intertwined wavy dashed lines from `start` along `vector` at `base_height`, lying on the
// landscape with `follow_landscape`: 2 x 946 points into the caller's open job.
void emit_wavy_line_strip(const float start[2], const float vector[2], const float colour[3], float base_height,
                          const Landscape* landscape, bool follow_landscape);
