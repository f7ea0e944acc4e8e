// The particle emitters that play calls: rings, spirals, object particles, bursts, the orbit
// stream under a zone, the puffs at a craft and at the ship. Each builds one particle at a time
// and spawns it; a full pool drops it and the emitter goes on, taking every draw as before.
// Positions are zone-local with a zone index, world positions with -1.
#pragma once

#include <cstdint>

struct Craft;
struct ModelLibrary;
struct Zone;

// 158 kind-3 sparks from the centre, flying out at speed 8 (a craft's ring death).
void emit_particle_ring(const float point[2], float height, int32_t zone);
// 105 kind-15 discs from radius 10 inward; about one in five a white ribbon. `count` is not
// read. The colour is darkened on a copy, once per particle.
void emit_particle_ring_wide(const float point[2], float count, float height, const float colour[3], int32_t zone);
// 210 kind-1 points from radius `count` inward at speed 30; `mode` is their landscape-follow
// byte. A radius of 0 sends each off in a random direction.
void emit_particle_ring_fast(const float point[2], float count, float height, const float colour[3], int32_t zone,
                             int32_t mode);
// 63 kind-1 points from radius 10 inward, following the landscape. `count` is not read.
void emit_particle_ring_sparse(const float point[2], float count, float height, const float colour[3],
                               int32_t zone);
// 210 white kind-1 points from `radius` inward at height 0. `count` is not read.
void emit_particle_ring_dense(const float point[2], float radius, int32_t count, int32_t zone);
// A 500-particle jet winding five times round the unit axis `direction` from `origin`, its
// radius growing from `radius` to twice that over the length `speed`. `a`, `b` and
// `zone_local` are not read: the zone index says what the origin is.
void emit_particle_spiral(const float origin[3], const float direction[3], float radius, float speed, float a,
                          float b, int32_t zone, bool zone_local);
// `count` kind-10 streaks within `speed` of the point, falling through it; `flag` set: grey
// colours, else red or blue.
void emit_object_particles(const float point[3], int32_t count, float speed, int32_t flag, int32_t zone);
// What a particle burst throws.
enum class BurstMode : int32_t {
    sparks = 3,   // white crosses and fading points
    objects = 5,  // coloured flickering library objects, with crosses
};
// `steps` waves of three particles around the point within `radius`; any other mode or fewer
// than one wave adds nothing. The library is not read.
void spawn_particle_burst(ModelLibrary* library, const float point[3], float radius, int32_t steps, BurstMode mode,
                          int32_t zone);
// 34 pairs of kind-3 sparks on a curve turned by step / period of a full turn around the
// centre, deep under the zone. Sets the current colour to a dark grey. `ignored` is not read.
void emit_orbit_particles(int32_t step, int32_t period, const float centre[2], float ignored, int32_t zone);
// One particle where a craft was.
void emit_craft_particle(const Craft* craft);
// Moves the ship to a free floor cell within 200 of it (up to `tries` tries, at most 50) and
// leaves a puff where it stood; nothing when no try finds one. For the ship's own zone only,
// during the passes, where the ship is local to it.
void emit_floor_cell_particle(Zone* zone, int32_t tries);
