// Drawing one particle by its kind, through the GL command layer (recorded on the scene
// worker), or into its pool's sprite batches for the batch kinds 30 and 31 (no GL at all).
#pragma once

#include <cstdint>

#include "hud/particle_pools.h"
#include "math/vector_math.h"

struct World;

// What the particle kinds draw; any other kind draws nothing.
enum class ParticleKind : int16_t {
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
constexpr int16_t first_batch_particle_kind = 30;

// Draws the live particle in `index` of the pool (the caller has tested `alive`). Changes only
// the particle's life (a creature ring whose creature is far away ends; a mote over flattened
// ground fades), and its position for the time of the call.
void draw_particle(ParticlePool* pool, int32_t index);

// A spoke-fan particle's progress of its total: the steps its life has left at its decay
// (truncated), and how far through them it is. Exit 43526 for a decay below 0.001.
struct SpokeFanSteps {
    int32_t progress;
    int32_t total;
};
SpokeFanSteps count_spoke_fan_steps(const Particle& particle);

// The centre of creature `index` mod 100 (the creature set of the World).
Vec3 creature_centre(int32_t index);
