// Drifting motes over a landscape: kind-30 particles of group 1 in the ambient pool, released
// from the emitter cells of the visible tiles, more of them near the eye. Scene worker.
#pragma once

#include <cstdint>

struct Landscape;
struct Particle;

constexpr int32_t landscape_mote_group_limit = 17500;  // group-1 live particles
constexpr int32_t landscape_mote_satellites = 808;     // list value: two orbiting sprites
constexpr int32_t landscape_warm_up_steps = 201;

// Kind-30 motes over the visible tiles of a landscape into the ambient pool, at height
// `height`. The 3 and the scratch particle are carried and not read.
void emit_landscape_particles(Landscape* landscape, int32_t three, float height, int32_t zone_index,
                              Particle* scratch, float phase);
