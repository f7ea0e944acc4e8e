// The particle emitters that play calls: rings, spirals, object particles, bursts and a
// craft's particle. Their bodies are empty until the emitters are written; the signatures are
// final.
#pragma once

#include <cstdint>

struct Craft;
struct ModelLibrary;

void emit_particle_ring_wide(const float point[2], float count, float height, const float colour[3], int32_t zone);
void emit_particle_ring_fast(const float point[2], float count, float height, const float colour[3], int32_t zone,
                             int32_t mode);
void emit_particle_ring_sparse(const float point[2], float count, float height, const float colour[3],
                               int32_t zone);
void emit_particle_spiral(const float origin[3], const float direction[3], float radius, float speed, float a,
                          float b, int32_t zone, bool zone_local);
void emit_object_particles(const float point[3], int32_t count, float speed, int32_t flag, int32_t zone);
void spawn_particle_burst(ModelLibrary* library, const float point[3], float radius, int32_t steps, int32_t mode,
                          int32_t zone);
// One particle where a craft was.
void emit_craft_particle(const Craft* craft);
