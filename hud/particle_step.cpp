/*
 * Keeps particle pools. spawn_particle pops a slot from the free-slot stack, copies a template
 * into it and counts it in its group. step_particle advances one live particle: it frees the slot
 * once the life is spent or cut, and spawns one child into the effect pool when the life falls to
 * the child threshold. free_slots entries from free_position up are free: spawning reads the slot
 * at free_position and increments it, and freeing decrements it and writes the slot there. For
 * pools with uses_lock, every change to the stack and counters happens under particle_pool_lock,
 * and counters are stored atomically for readers on other threads.
 */
#include "hud/particle_step.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "math/random_stream.h"
#include "world/zone.h"

namespace {

// Holds particle_pool_lock for a pool that locks.
struct PoolGuard {
    // uses_lock is read both on entry and on exit, so it must not change while a guard lives, or
    // enter and leave would be unpaired.
    const ParticlePool* pool;
    explicit PoolGuard(const ParticlePool* p) : pool(p) {
        if (pool->uses_lock) plat::enter(&particle_pool_lock);
    }
    ~PoolGuard() {
        if (pool->uses_lock) plat::leave(&particle_pool_lock);
    }
    // Copying is deleted so that one lock is never left twice.
    PoolGuard(const PoolGuard&) = delete;
    PoolGuard& operator=(const PoolGuard&) = delete;
};

// A relaxed atomic store: a concurrent reader sees a whole value, but it gives no ordering against
// other stores.
void store_counter(int32_t* counter, int32_t value) {
    std::atomic_ref<int32_t>(*counter).store(value, std::memory_order_relaxed);
}

// Moves a group counter by delta; out of 0..40,000 (or no such group) ends the process.
void count_in_group(ParticlePool* pool, int32_t group, int32_t delta) {
    // Group -1 means ungrouped: no count and no range check.
    if (group == -1) return;
    if (group < 0 || group >= particle_group_count) plat::fatal_exit(plat::ExitPlace::particle_group_out_of_range);
    const int32_t n = pool->group_live[group] + delta;
    // A count below 0 or above particle_group_limit ends the process, so it never wraps silently.
    if (n < 0 || n > particle_group_limit) plat::fatal_exit(plat::ExitPlace::particle_group_count_out_of_range);
    store_counter(&pool->group_live[group], n);
}

// Any flag other than ambient picks the effect pool, so 2 gives effect_particles.
ParticlePool* pool_of_flag(uint8_t pool_flag) {
    return pool_flag == particle_pool_ambient ? &ambient_particles : &effect_particles;
}

void copy3(float* to, const float* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// Every field of the template but `alive`, which a walk on another thread may be reading. Field
// by field rather than one block copy, so that a thread checker sees each store.
void copy_particle_body(Particle* to, const Particle& from) {
    // The size check ties this copy to the record layout.
    static_assert(sizeof(Particle) == 128, "a new Particle field must be copied here");
    to->spawns_child = from.spawns_child;
    to->kind = from.kind;
    to->follows_landscape = from.follows_landscape;
    to->zone = from.zone;
    to->group = from.group;
    copy3(to->position, from.position);
    copy3(to->velocity, from.velocity);
    copy3(to->colour, from.colour);
    copy3(to->blend_colour, from.blend_colour);
    to->life = from.life;
    to->child_threshold = from.child_threshold;
    to->child_life_gain = from.child_life_gain;
    to->child_turn = from.child_turn;
    to->random_turn = from.random_turn;
    to->list = from.list;
    to->list2 = from.list2;
    copy3(to->scale, from.scale);
    copy3(to->zone_origin, from.zone_origin);
    to->decay = from.decay;
    to->seed = from.seed;
    to->life_cut = from.life_cut;
}

// Life, cut and alive are cleared before the lock is taken, so a reader stops using the particle
// at once.
void free_particle_slot(ParticlePool* pool, Particle* p, int32_t slot) {
    p->life = 0.0f;
    p->life_cut = 0;
    store_particle_alive(p, 0);
    PoolGuard guard(pool);
    // With free_position already 0 the slot is not pushed back and the counters stay as they are.
    if (pool->free_position <= 0) return;
    count_in_group(pool, p->group, -1);
    pool->free_position -= 1;
    pool->free_slots[pool->free_position] = slot;
    store_counter(&pool->live_count, pool->live_count - 1);
}

void turn_child_velocity(Particle* child, const Particle& parent) {
    float a = 0.0f;
    if (parent.random_turn == 0) {
        // A fixed turn of 1e-5 or less, negatives included, leaves the velocity unchanged.
        if (static_cast<double>(parent.child_turn) <= 1e-5) return;
        a = parent.child_turn;
    } else {
        Vec2 value;
        a = make_random_signed_value(&value, particle_child_turn_range, true);
    }
    // Only the planar velocity turns; z is kept.
    const float vx = child->velocity[0], vy = child->velocity[1];
    const float c = std::cos(a), s = std::sin(a);
    child->velocity[0] = vx * c - vy * s;
    child->velocity[1] = vx * s + vy * c;
}

void spawn_child(Particle* parent, uint8_t pool_flag) {
    // The parent clears its flag first, so it spawns once.
    parent->spawns_child = 0;
    Particle child;
    child.kind = ParticleKind::none;
    child.child_turn = 0.0f;
    reset_particle_record(&child);
    // The assignment from the parent replaces every field the reset set, the fresh seed included.
    child = *parent;
    child.spawns_child = 1;
    // Child life is the parent's life plus the gain, clamped to 0..1: 0.4 + 0.3 gives 0.7.
    child.life = std::clamp(parent->life + parent->child_life_gain, 0.0f, 1.0f);
    child.child_life_gain = std::clamp(parent->child_life_gain, 0.0f, particle_child_gain_limit);
    // The threshold is squared: 0.5 becomes 0.25, so each generation spawns later in its life.
    child.child_threshold = parent->child_threshold * parent->child_threshold;
    turn_child_velocity(&child, *parent);
    // A particle in the ambient pool must not spawn children; the process ends.
    if (pool_flag == particle_pool_ambient) plat::fatal_exit(plat::ExitPlace::particle_child_in_ambient_pool);
    spawn_particle(&effect_particles, &child, parent->zone);
}

}  // namespace

void spawn_particle(ParticlePool* pool, Particle* particle, int32_t zone) {
    PoolGuard guard(pool);
    particle->zone = zone;
    particle->alive = 0;
    if (zone != -1) {
        // When the zone is not found, zone_origin keeps the template's values.
        if (const Zone* z = find_zone(zone))
            for (int i = 0; i < 3; ++i) particle->zone_origin[i] = z->header.origin[i];
    }
    // A full pool drops the particle, but the template's zone and alive were already overwritten.
    if (pool->live_count >= particle_pool_capacity) return;
    const int32_t slot = pool->free_slots[pool->free_position];
    pool->free_position += 1;
    Particle* p = &pool->particles[slot];
    // The body is copied before alive is raised.
    copy_particle_body(p, *particle);
    store_particle_alive(p, 1);
    store_counter(&pool->live_count, pool->live_count + 1);
    count_in_group(pool, particle->group, 1);
}

void step_particle(Particle* p, int32_t slot, uint8_t pool_flag) {
    if (!particle_alive(*p)) return;
    // The negated test also catches NaN. A life of exactly 0 survives one more step: life 0.3 with
    // decay 0.5 moves, falls to -0.2, and is freed on the next step.
    if (!(p->life >= 0.0f) || p->life_cut) {
        free_particle_slot(pool_of_flag(pool_flag), p, slot);
        return;
    }
    // The child check comes before the move, so the child copies the position and life from before
    // this step.
    if (p->spawns_child && p->life <= p->child_threshold) spawn_child(p, pool_flag);
    for (int i = 0; i < 3; ++i) p->position[i] += particle_step_fraction * p->velocity[i];
    p->life -= p->decay;
}

void cut_particle_life(Particle* p) {
    // life_cut frees the particle on its next step, whatever its life.
    p->life = 0.0f;
    p->life_cut = 1;
}
