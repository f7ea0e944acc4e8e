// Spawning pickup markers into a zone's pool: one at a point, or a number of tries at random
// spots of a rectangle (zones with ground) or on the maze.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "world/pickup_marker.h"

// One seed draw, then the spacing test and the pool's capacity.
void spawn_marker_at(PickupMarkerPool* pool, Vec2 point, int32_t kind, int32_t value, int32_t zone_index);
// Bomb markers (kind 4): on the ground when the zone has a landscape of the second build,
// else at maze spawn points. Without `use_region` the zone's arena is the region.
void spawn_bomb_markers(PickupMarkerPool* pool, int32_t tries, int32_t zone_index, bool use_region,
                        const RectRecord& region);
// Upgrade markers of a drawn kind 1..3: on the ground whenever the zone has a landscape.
void spawn_counter_markers(PickupMarkerPool* pool, int32_t tries, int32_t zone_index, bool use_region,
                           const RectRecord& region);
