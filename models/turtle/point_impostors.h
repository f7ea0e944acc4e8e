// Point impostors of the library objects: each object drawn once into a 128 x 128 offscreen
// target, read back, and compiled into seven GL_POINTS lists of decreasing density (level j
// keeps every (j + 1)-th point). The levels are timed against the full list; where the full
// list draws faster it takes the level's slot.
#pragma once

#include <cstdint>

#include "models/model_library.h"

constexpr int32_t impostor_levels = 7;
constexpr int32_t impostor_size = 128;          // read-back square, pixels
constexpr float impostor_span = 126.0f;         // an object's box spans this many pixels
constexpr int32_t impostor_point_capacity = 16386;
constexpr uint32_t impostor_wait_screen_interval_ms = 50;  // the wait screen's redraws

// Bakes all 1050 objects (main thread, context current, recording off). With `timed` false
// the timing is skipped and every level keeps its point list, as without a counter.
// Sets viewport_width / viewport_height from the window's viewport (640 x 480 below 10).
// F10 during the bake ends the process with status 0. One window message is taken off the
// queue per object; the wait screen is redrawn and presented at most every 50 ms.
void bake_point_impostors(ModelLibrary* lib, bool timed = true);

// How an object's bounds map onto the read-back square.
struct ImpostorFit {
    float sx, sy, tx, ty;
};
ImpostorFit fit_impostor(const RectRecord& bounds);

// The scan of one read-back (RGBA float, bottom row first): every pixel whose alpha is at
// least 1e-8 in magnitude becomes a point (x, y in the object's units; r, g, b). Returns the
// count; positions and colours hold impostor_point_capacity entries.
int32_t scan_impostor_points(const float* rgba, const ImpostorFit& fit, float* positions, float* colours);

// The end of the bake on the timing tables: each object's level times made non-increasing,
// then every level whose time exceeds the full list's takes the full list (its point list
// is deleted and its time becomes the full list's).
void choose_impostor_lists(ModelLibrary* lib);

// The timing of `calls` calls of a list in the tables' units (a block bracketed by glFinish).
// The bake times an object's full list, then its levels in order until one draws no slower
// than the full list; each later level takes the lowest time so far untimed. Tests replace it.
extern float (*impostor_list_timer)(int32_t list_id, int32_t calls);
float time_impostor_list_calls(int32_t list_id, int32_t calls);

// Reads F10 as GetAsyncKeyState does; tests replace it.
extern int16_t (*impostor_key_reader)(int vk);
