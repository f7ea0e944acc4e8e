// Spawning particles into a pool and stepping them one frame.
#pragma once

#include <cstdint>

#include "hud/particle_pools.h"

constexpr float particle_step_fraction = 0.6f;  // of the velocity, per step
constexpr float particle_child_gain_limit = 0.8f;
constexpr float particle_child_turn_range = 6.283f;

// Pool flags of step_particle.
constexpr uint8_t particle_pool_effect = 0;
constexpr uint8_t particle_pool_ambient = 1;

// Copies the template into the slot at the head of the free list, binds it to a zone (its
// origin from the World's zone_slots unless zone is -1 or
// the slot is empty) and counts it in its group. The template's zone,
// alive and zone_origin are overwritten. Dropped when the pool holds 30,000. Takes
// particle_pool_lock for a pool whose uses_lock is set.
void spawn_particle(ParticlePool* pool, Particle* particle, int32_t zone);

// One frame of the particle in `slot` of the pool named by the flag (0 effect_particles,
// 1 ambient_particles): frees it when its life is below 0 (or NaN, or cut by a drawer), else
// spawns its child at the threshold, moves it by 0.6 x velocity and ages it by its decay.
void step_particle(Particle* particle, int32_t slot, uint8_t pool_flag);

// Ends a particle from its drawer: life 0, and the step that follows frees it.
void cut_particle_life(Particle* particle);
