// The particle passes over a pool and the particle emitters that the game frame calls.
#pragma once

#include <cstdint>

struct ParticlePool;

// Draws and steps the live particles of the pass's kind class (ambient flag 0: the effect
// kinds; 1: the ambient kinds), only steps them with step-only set; job flag 1 wraps the
// points in a render job.
void run_particle_pass(ParticlePool* pool, uint8_t ambient, uint8_t step_only, int32_t job);
// Simulation worker: the batch pass of the ambient pool (kinds 30 and above, no job).
void run_ambient_batch_pass();
// Eight particles on a circle of radius 50 around the point, one into each pool at each.
void emit_dual_ring_particles(const float point[3]);
