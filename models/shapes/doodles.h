// Recursive line doodles: twenty shapes traced by one rule from different start counters.
// Tracing makes no GL call and takes no draws, so the driver traces all twenty in parallel
// and then compiles each on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "math/vector_math.h"

constexpr int32_t doodle_count = 20;
constexpr int32_t doodle_max_depth = 11;

// The walk state shared by every branch of one doodle: flag k and counter k (k = 1..4 at
// index 0..3).
struct DoodleState {
    uint8_t flags[4];
    uint32_t counts[4];
};
// All flags clear; counters i + 5, i + 3, i + 9, i + 2.
DoodleState make_doodle_state(int32_t i);

// Appends the vertices (g sx, h sy, z) of one branch and its sub-branches to `out` and
// returns ln(|h g| + 1); at depth = max_depth appends nothing and returns 0.
float trace_doodle_branch(Vec2 position, float z, float sx, float sy, DoodleState* state, float d,
                          float e, int32_t depth, int32_t max_depth, std::vector<Vec3>* out);
// The vertices of doodle i in emission order (paired into segments by GL_LINES).
void trace_doodle(int32_t i, std::vector<Vec3>* out);
// Draws a traced doodle into the list being compiled: turned -90 degrees about y, halved,
// one GL_LINES block, under a saved matrix.
void draw_doodle(const std::vector<Vec3>& traced);
