/*
 * Defines the effect pool and particle defaults; the spawner only counts, and every emitter body
 * is empty.
 */
#include "hud/pending_camfx.h"

#include "math/random_stream.h"

ParticlePool effect_particles;

// Value-initialises, then sets the defaults; a seed draw below 1 is raised to 1.
void reset_particle_record(Particle* p) {
    *p = Particle{};
    p->zone = -1;
    p->group = -1;
    p->life = 1.0f;
    p->child_threshold = 0.5f;
    p->random_turn = 1;
    p->decay = 0.5f;
    p->seed = take_random_int();
    if (p->seed < 1) p->seed = 1;
}
// Only increments live_count; the particle is not stored.
void spawn_particle(ParticlePool* pool, const Particle&, int32_t) { pool->live_count += 1; }
void emit_particle_ring_wide(const float*, float, float, const float*, int32_t) {}
void emit_particle_ring_fast(const float*, float, float, const float*, int32_t, int32_t) {}
void emit_particle_ring_sparse(const float*, float, float, const float*, int32_t) {}
void emit_particle_spiral(const float*, const float*, float, float, float, float, int32_t, bool) {}
void emit_object_particles(const float*, int32_t, float, int32_t, int32_t) {}
void spawn_particle_burst(ModelLibrary*, const float*, float, int32_t, int32_t, int32_t) {}
void emit_craft_particle(const Craft*) {}
