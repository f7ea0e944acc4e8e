#include "hud/particle_emitters.h"

void emit_particle_ring_wide(const float*, float, float, const float*, int32_t) {}
void emit_particle_ring_fast(const float*, float, float, const float*, int32_t, int32_t) {}
void emit_particle_ring_sparse(const float*, float, float, const float*, int32_t) {}
void emit_particle_spiral(const float*, const float*, float, float, float, float, int32_t, bool) {}
void emit_object_particles(const float*, int32_t, float, int32_t, int32_t) {}
void spawn_particle_burst(ModelLibrary*, const float*, float, int32_t, int32_t, int32_t) {}
void emit_craft_particle(const Craft*) {}
