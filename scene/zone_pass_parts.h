// Pieces of the zone passes that their files share: the main pass, the dressings, and the
// recorded state ops they use. Scene worker only, recording.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "math/vector_math.h"

struct Zone;

// Blend modes of the blend_func op: 0 source alpha over one minus source alpha, 2 ZERO and
// SRC_COLOR, 3 DST_COLOR and ONE.
void record_blend_mode(int32_t mode);
// The stencil mask op over a rectangle at height z, its corners in the order c1, c0, c2, c3
// (around the rectangle).
void record_stencil_pass(int32_t code, uint32_t texture, const RectRecord& r, float z);
// The rectangle grown by `by` on every side.
RectRecord grow_rect(const RectRecord& r, float by);
// The rectangle moved by (dx, dy).
RectRecord move_rect(const RectRecord& r, float dx, float dy);

// Inside the zone frame: the main pass (scenery set, pre-pass clear).
void draw_zone_main_pass(Zone* zone, uint8_t player_zone);
// The ship, measured in the zone's frame whichever zone holds it, lies in the zone's arena
// rectangle, borders included: the main pass's `shown`.
bool ship_inside_arena(const Zone& zone);
// Step 4.5 of the main pass: the goal-mode ground and the dressing by kind. `shown` is the
// ship-inside value of the main pass.
void draw_zone_dressing(Zone* zone, bool shown);
// The infection-mode dressing (kind 100).
void draw_infection_dressing(Zone* zone);
