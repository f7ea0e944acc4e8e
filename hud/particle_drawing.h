// Drawing one particle by its kind, through the GL command layer (recorded on the scene
// worker), or into its pool's sprite batches for the batch kinds 30 and 31 (no GL at all).
#pragma once

#include <cstdint>

#include "hud/particle_pools.h"
#include "math/vector_math.h"

struct World;


// Draws the live particle in `index` of the pool (the caller has tested `alive`). Changes only
// the particle's life (a creature ring whose creature is far away ends; a mote over flattened
// ground fades), and its position for the time of the call.
void draw_particle(ParticlePool* pool, int32_t index);

// A spoke-fan particle's progress of its total: the steps its life has left at its decay
// (truncated), and how far through them it is. Exit 43526 for a decay below 0.001.
struct SpokeFanSteps {
    int32_t progress;
    int32_t total;
};
SpokeFanSteps count_spoke_fan_steps(const Particle& particle);

// The centre of creature `index` mod 100 (the creature set of the World).
Vec3 creature_centre(int32_t index);
