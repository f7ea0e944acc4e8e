// Particle records and emitters the ship and the controls call, kept minimal until the
// particle pools are built.
#pragma once

#include <cstdint>

// Forward declarations suffice, since only pointers to these are used.
struct Craft;
struct ModelLibrary;

// reset_particle_record gives zone and group -1, life 1, child threshold 0.5, random turn on,
// decay 0.5 and a seed of at least 1.
struct Particle {
    uint8_t alive;
    uint8_t spawns_child;
    int16_t kind;
    uint8_t follows_landscape;
    // -1 means the particle belongs to no zone.
    int32_t zone;
    int32_t group;
    float position[3];
    float velocity[3];
    float colour[3];
    float blend_colour[3];
    float life;
    float child_threshold;
    float child_life_gain;
    float child_turn;
    uint8_t random_turn;
    int32_t list;
    int32_t list2;
    float scale[3];
    float zone_origin[3];
    float decay;
    int32_t seed;
};
// This pool holds only a count of particles spawned into it.
struct ParticlePool {
    int32_t live_count;
};
extern ParticlePool effect_particles;

// Defaults and one draw for the seed.
void reset_particle_record(Particle* particle);
// Takes the particle by const reference; the definition only counts it.
void spawn_particle(ParticlePool* pool, const Particle& particle, int32_t zone);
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
