// Drawing one particle by its kind.
#pragma once

#include <cstdint>

#include "hud/particle_pools.h"

// Draws the particle in `index` of the pool. Not drawn yet: does nothing.
void draw_particle(ParticlePool* pool, int32_t index);
