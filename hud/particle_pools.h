// The two particle pools: fixed tables of 30,000 particles with a last-in-first-out list of
// free slots, per-group live counters and the vertex batches of the sprite kinds. Spawning and
// stepping are in particle_step.cpp.
//
// Threads: `effect_particles` is used by one thread at a time and never locks;
// `ambient_particles` is spawned into and freed from by several threads under
// `particle_pool_lock`. A slot's `alive` byte is stored with release after the slot is written
// and read with acquire by the walks that take no lock (particle_alive).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

constexpr int32_t particle_pool_capacity = 30000;
constexpr int32_t particle_group_count = 256;
constexpr int32_t particle_group_limit = 40000;
constexpr int32_t particle_batch_quads = 200000;
constexpr int32_t particle_batch_points = 200000;

// Particle groups that emitters keep under quotas.
constexpr int32_t particle_group_landscape = 1;
constexpr int32_t particle_group_island_dust = 2;

// What a particle is and draws (hud/particle_drawing.cpp); any other kind draws nothing.
enum class ParticleKind : int16_t {
    none = 0,              // a free slot, or a child not yet given a kind
    point = 1,             // a LineBuffer point, dimmed by life
    fading_point = 2,      // a point that fades in, then out
    cross = 3,             // the small cross list, spinning with life
    object_puff = 8,       // a library object with three rings
    flicker_object = 9,    // a small library object, a new one each frame
    streak = 10,           // a list spinning about the seed's axis, shrinking
    sprite = 13,           // a textured sprite quad, blended
    creature_list = 14,    // a list at a creature, pulsing
    creature_ring = 15,    // as creature_list while the creature is within 50 of the origin
    growing_list = 16,     // a half-transparent list that grows as it ages
    spoke_fan = 17,        // the spoke fan, shrinking as life runs out
    landscape_mote = 30,   // batch: a swimming sprite over the landscape
    creature_mote = 31,    // batch: a sprite under a creature
};
// Kinds from here on are drawn into the pool's batches by the simulation worker.
constexpr ParticleKind first_batch_particle_kind = ParticleKind::landscape_mote;

struct Particle {
    uint8_t alive;  // first field: a spawn copies every byte after it
    uint8_t spawns_child;
    ParticleKind kind;
    uint8_t follows_landscape;
    int32_t zone;   // 0..9, -1 none
    int32_t group;  // -1 none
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
    // Set with life 0 by a drawer that ends the particle (cut_particle_life): the step that
    // follows frees it, where a life of 0 alone would only be aged below 0.
    uint8_t life_cut;
};

struct ParticlePool {
    float* quad_vertices;        // particle_batch_quads x 4 vertices x (x, y, z)
    uint8_t* quad_colours;       // RGBA per quad vertex
    float* point_vertices;       // particle_batch_points x (x, y, z)
    uint8_t* point_colours;      // RGBA per point
    int32_t quad_count;
    int32_t point_count;
    int32_t group_live[particle_group_count];
    Particle* particles;         // particle_pool_capacity slots
    int32_t* free_slots;         // free slot indices from free_position on
    int32_t live_count;
    int32_t free_position;       // always equal to live_count
    uint8_t uses_lock;
};

extern ParticlePool effect_particles;
extern ParticlePool ambient_particles;
// Held around every spawn into and free from a pool whose uses_lock is set.
extern plat::CriticalSection particle_pool_lock;

// Construction (static initialisers): the six arrays, every slot at its defaults with its own
// seed drawn in slot order, every slot free. Exit 4323 when an array cannot be had.
// The effect pool, then the ambient pool (each seed drawn), each freed at exit: a start-up
// step, after the program's World and model library.
void construct_particle_pools();
ParticlePool* init_particle_pool(ParticlePool* pool, uint8_t uses_lock);
// Empties one pool for a new level: counters 0, every slot at its defaults with a fresh seed
// (30,000 draws), the free list in slot order. The batch counts and uses_lock stay.
void reset_particle_pool(ParticlePool* pool);
// The level build's reset: the effect pool, then the ambient pool (main thread, workers idle).
void reset_particle_pools();
// Every field at its default but kind and child_turn; one draw for the seed, held to 1..32767.
void reset_particle_record(Particle* particle);
// Process exit: frees the particles and the free list; the batches stay until the end.
void free_particle_pool(ParticlePool* pool);

// The alive byte as the walks without the lock read it (acquire) and the pool code writes it
// (release).
inline bool particle_alive(const Particle& p) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(p.alive)).load(std::memory_order_acquire) != 0;
}
inline void store_particle_alive(Particle* p, uint8_t alive) {
    std::atomic_ref<uint8_t>(p->alive).store(alive, std::memory_order_release);
}
// Counters that other threads may read without the lock (emitters' quotas, tests).
inline int32_t read_particle_live_count(const ParticlePool& pool) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(pool.live_count)).load(std::memory_order_relaxed);
}
inline int32_t read_particle_group_live(const ParticlePool& pool, int32_t group) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(pool.group_live[group])).load(std::memory_order_relaxed);
}
