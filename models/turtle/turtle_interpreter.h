// The turtle interpreter: walks the program buffer with a 2D turtle and appends what the
// steps draw (lines, stippled lines, nodes, points) to the segment store. No GL.
#pragma once

#include <cstdint>

#include "math/vector_math.h"
#include "models/model_library.h"

// Nested runs deeper than this return at once. Budgets shrink by squared factors, so any
// factor below 1 ends far sooner; the cap only stops a factor of 1 or more from nesting
// without end.
constexpr int32_t k_turtle_nesting_limit = 64;

// One run from start_step with at most `budget` steps. Recursion opcodes start nested runs
// with squared scales and the budget budget x budget_factor. The caller sets
// turtle_call_counter to 0 before a top-level run. A zero or undefined direction is
// replaced by a random unit direction (four draws).
void run_turtle_program(ModelLibrary* library, uint8_t draw_nodes, Vec2 position, Vec2 direction, float z,
                        int32_t start_step, int32_t budget, float length_scale, float angle_scale,
                        float colour_scale, float budget_factor);
