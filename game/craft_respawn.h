// Craft coming back into play and the forces on them: the zone's pooled craft thrown out by
// platforms, groups brought next to the player, hand-over to the zone a craft flew into, and
// the swirl, radial and point forces.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Craft;
struct CraftSpawner;
struct World;
struct Zone;

// The pool's next craft at the point (its z the shot's lowest ground), pushed along the
// direction; selector 0 makes it a ring craft, 1 a shot, others keep its kind.
void respawn_next_pool_craft(Zone* zone, const float point[3], const float direction[2], float speed,
                             const float velocity[2], int32_t kind_selector);
// Five pool craft round every emitter pad that is not cleared.
void fire_platform_craft_rings(Zone* zone);
// Takes a copy of `source` into the zone at a world position: a free slot, a due dead slot of
// its class, or in place of the class's craft farthest from `reference`.
void recycle_farthest_craft(Zone* zone, const Craft& source, Vec2 world_position, Vec3 reference);
// Mode 0 scatters `count` craft round the point, mode 1 lays them out as a sampled shape.
void respawn_craft_near_point(Zone* zone, int32_t mode, int32_t count, Vec2 point, Vec2 heading,
                              int32_t player_slot, bool with_player);

void apply_swirl_force(Zone* zone, Craft* craft, int32_t count, CraftSpawner* spawner, int32_t player_slot,
                       bool with_player);
void apply_radial_force(Zone* zone, Craft* craft, int32_t count, CraftSpawner* spawner, int32_t player_slot,
                        bool with_player);
// The pull is a fixed 10,000 whatever the strength.
void apply_point_force(Zone* zone, Craft* craft, int32_t count, Vec2 point, float strength, int32_t player_slot);
