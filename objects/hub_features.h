// The parts of a maze hub that change from frame to frame or with the game mode: the ring of
// rim models, the banded and branching columns, the bursts of a bent hub, the code panel, the
// fan marker and the point ring. Recorded by the scene worker inside the zone's matrix.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Outline;

// The feature pass (feature_pass set) draws the columns and a bent hub's bursts; the marker
// pass draws the code panel (panel, with code1..code3), the fan marker and the point ring
// (point_ring, lod <= 8) and advances the outline's draw counter. Both passes draw the rim
// models in the infection mode when rim_models is set. lod is the class 0..7 (0 nearest);
// zone_built is the drawn zone's built flag. Recording only (the rim models use the
// texture-generation ops). A bent hub spawns into ambient_particles.
void draw_hub_feature(Outline* outline, uint8_t panel, int32_t code1, int32_t code2, int32_t code3, int32_t lod,
                      uint8_t point_ring, uint8_t feature_pass, uint8_t zone_built, uint8_t rim_models);

// Push; translate; turn by angle (radians) about axis when rotate is set; scale; alpha-tested
// texture generation with texture (blended when blend is set); colour (with alpha when
// blended); the list; the matching undo; pop. Recording only.
void draw_oriented_model(int32_t list, Vec3 position, Vec3 scale, Vec3 axis, float angle, bool rotate, Vec3 colour,
                         int32_t texture, float alpha, bool blend);
