// The particle passes over a pool, the sprite batches of the ambient pool and the particle
// emitters that the game frame calls.
#pragma once

#include <cstdint>

struct ParticlePool;

// Draws and steps the live particles of the pass's kind class (ambient flag 0: every kind of
// the effect pool; 1: the ambient pool's kinds below 30, blended, then the recorded draw of
// its batches), only steps them with step-only set (slots below the live count). Job flag 1
// wraps the walk in a render job with lighting and fog off, its points drawn as GL_POINTS;
// when the frame's jobs are used up the pass still draws and steps, and its points are not
// drawn.
void run_particle_pass(ParticlePool* pool, uint8_t ambient, uint8_t step_only, int32_t job);
// Simulation worker: the batch pass of the ambient pool: empties its batches, then draws and
// steps every live particle of kind 30 and above, with no GL call.
void run_ambient_batch_pass();
// Eight particles on a circle of radius 50 around the point, one into each pool at each.
void emit_dual_ring_particles(const float point[3]);

// One quad (four vertices in drawing order) or one point of a pool's batches; colours as bytes
// of value x 254.5. A full batch drops the entry.
void add_particle_quad(ParticlePool* pool, const float vertices[4][3], const float colour[3], float alpha);
void add_particle_point(ParticlePool* pool, const float position[3], const float colour[3]);
// Main thread, from the replay of the batch-draw op: the ambient pool's quads with the ring
// sprite, then its points, from client arrays.
void draw_particle_batches();
