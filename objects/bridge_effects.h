// The damage effects of a bridge: hit bursts, the three kinds of gate and the end caps, drawn
// by the maze renderer on the scene worker, which also advances their frame counters.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Bridge;

// Advances the counter of every live effect of the bridge (a counter past its period, or
// below 0, starts again) and draws it by kind at level of detail lod 0..7. The gates stand on
// the quad a_start, b_start, b_end, a_end (b's ends swapped when the bridge's lines run
// opposite ways) and take their colour from the zone's 100 x 100 colour grid; a lit gate
// applies lighting preset 4. End caps only when lit. Lighting guard exits 3412 / 3413 for the
// gates.
void draw_bridge_damage_effects(Bridge* bridge, int32_t lod, const float (*colour_grid)[3], Vec2 a_start, Vec2 b_start,
                                Vec2 a_end, Vec2 b_end, uint8_t lit);

// One hit burst, turned once about its diagonal per period (no turn for a period of 0).
void draw_damage_burst(Vec3 position, Vec3 scale, int32_t counter, int32_t period);
