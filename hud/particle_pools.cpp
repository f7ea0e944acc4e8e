/*
 * Owns the two global particle pools: it allocates their particle tables, free-slot lists and
 * vertex batches, sets every slot to its defaults, and registers each pool to be freed at exit.
 * Slots are handed out through free_slots, which starts in slot order with free_position and
 * live_count at 0. A reset restores the same empty state between levels without reallocating. Each
 * default record draws one seed from the random stream, so construction and each reset take 30,000
 * draws per pool.
 */
#include "hud/particle_pools.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "hud/lazer_sparks.h"
#include "math/random_stream.h"

// Defined here for the spawn and free code in other files.
plat::CriticalSection particle_pool_lock;

namespace {

// At 200,000 quads this comes to 9,600,000 bytes, and the quad colours to 3,200,000.
constexpr size_t quad_vertex_bytes = size_t(particle_batch_quads) * 4 * 3 * sizeof(float);
constexpr size_t quad_colour_bytes = size_t(particle_batch_quads) * 4 * 4;
constexpr size_t point_vertex_bytes = size_t(particle_batch_points) * 3 * sizeof(float);
constexpr size_t point_colour_bytes = size_t(particle_batch_points) * 4;

// Every field but kind and child_turn at its default; the seed is drawn.
void write_particle_defaults(Particle* p) {
    // kind and child_turn survive the memset; alive and every other field are cleared to zero
    // before the defaults are set.
    const ParticleKind kind = p->kind;
    const float child_turn = p->child_turn;
    std::memset(static_cast<void*>(p), 0, sizeof(Particle));
    p->kind = kind;
    p->child_turn = child_turn;
    p->zone = -1;
    p->group = -1;
    p->life = 1.0f;
    p->child_threshold = 0.5f;
    p->random_turn = 1;
    p->decay = 0.5f;
    p->seed = take_particle_seed();
}

void fill_free_slots(ParticlePool* pool) {
    for (int32_t i = 0; i < particle_pool_capacity; ++i) pool->free_slots[i] = i;
}

void free_effect_particles() { free_particle_pool(&effect_particles); }
void free_ambient_particles() { free_particle_pool(&ambient_particles); }

}  // namespace

ParticlePool effect_particles;
ParticlePool ambient_particles;

void construct_particle_pools() {
    init_particle_pool(&effect_particles, 0);
    // atexit runs handlers in reverse order, so the ambient pool is freed before the effect pool.
    std::atexit(free_effect_particles);
    init_particle_pool(&ambient_particles, 1);
    std::atexit(free_ambient_particles);
}

void reset_particle_record(Particle* particle) { write_particle_defaults(particle); }

ParticlePool* init_particle_pool(ParticlePool* pool, uint8_t uses_lock) {
    pool->uses_lock = uses_lock;
    // nothrow turns a failed allocation into null, which the check below turns into the fatal
    // exit.
    pool->particles = new (std::nothrow) Particle[particle_pool_capacity];
    if (pool->particles != nullptr) {
        for (int32_t i = 0; i < particle_pool_capacity; ++i) {
            // new Particle[] leaves the fields unset, so kind and child_turn are given values
            // before write_particle_defaults reads them back.
            pool->particles[i].kind = ParticleKind::none;
            pool->particles[i].child_turn = 0.0f;
            write_particle_defaults(&pool->particles[i]);
        }
    }
    pool->free_slots = new (std::nothrow) int32_t[particle_pool_capacity];
    pool->quad_vertices = static_cast<float*>(std::calloc(1, quad_vertex_bytes));
    pool->quad_colours = static_cast<uint8_t*>(std::calloc(1, quad_colour_bytes));
    pool->point_vertices = static_cast<float*>(std::calloc(1, point_vertex_bytes));
    pool->point_colours = static_cast<uint8_t*>(std::calloc(1, point_colour_bytes));
    if (pool->quad_vertices) plat::lock_memory(pool->quad_vertices, quad_vertex_bytes);
    if (pool->quad_colours) plat::lock_memory(pool->quad_colours, quad_colour_bytes);
    if (pool->point_vertices) plat::lock_memory(pool->point_vertices, point_vertex_bytes);
    if (pool->point_colours) plat::lock_memory(pool->point_colours, point_colour_bytes);
    if (!pool->particles || !pool->free_slots || !pool->quad_vertices || !pool->quad_colours ||
        !pool->point_vertices || !pool->point_colours)
        plat::fatal_exit(plat::ExitPlace::particle_pool_not_allocated);
    fill_free_slots(pool);
    pool->free_position = pool->live_count = 0;
    pool->quad_count = pool->point_count = 0;
    for (int32_t& g : pool->group_live) g = 0;
    return pool;
}

// A reset keeps each slot's last kind and child_turn. Only alive and the other fields return to
// their defaults.
void reset_particle_pool(ParticlePool* pool) {
    for (int32_t& g : pool->group_live) g = 0;
    for (int32_t i = 0; i < particle_pool_capacity; ++i) {
        write_particle_defaults(&pool->particles[i]);
        pool->free_slots[i] = i;
    }
    pool->free_position = pool->live_count = 0;
}

void reset_particle_pools() {
    reset_particle_pool(&effect_particles);
    reset_particle_pool(&ambient_particles);
}

// Nulling after delete[] makes a second call harmless. The batch buffers are not freed here.
void free_particle_pool(ParticlePool* pool) {
    delete[] pool->particles;
    delete[] pool->free_slots;
    pool->particles = nullptr;
    pool->free_slots = nullptr;
}
