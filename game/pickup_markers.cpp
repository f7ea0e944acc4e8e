/*
 * Places pickup markers into a zone's fixed-size pool. Each placement draws a seed and rejects a
 * spot too near any live marker. It then takes the next index from the pool's free list while
 * live_count is below capacity. The random spawners take points either across a rectangle, on
 * ground whose landscape height is sampled, or from maze spawn points, and then choose the kind.
 * Bomb markers use ground only when the zone has a landscape with a variant set. Counter markers
 * use ground whenever it has a landscape.
 */
#include "game/pickup_markers.h"

#include <algorithm>
#include <cmath>

#include "math/random_stream.h"
#include "math/rect.h"
#include "world/maze_queries.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr float marker_radius = 20.0f;

// The slot is dereferenced as it is, so callers must pass the index of a loaded zone.
Zone& zone_of(int32_t zone_index) { return *world_ref->zone_slots[zone_index]; }

float ground_height_at(const Zone& z, Vec2 p) {
    // A zone without a landscape gives height 0.
    if (z.landscape == nullptr) return 0.0f;
    // height_scale is clamped to 0..1000 before sampling.
    const float scale = std::clamp(z.landscape->height_scale, 0.0f, 1000.0f);
    return sample_landscape_height(*z.landscape, p, marker_radius, z.header.arena_rect, scale, -50.0f, false);
}

bool spot_is_clear(const PickupMarkerPool& pool, Vec2 p) {
    for (const PickupMarker& m : pool.slots) {
        if (!m.alive) continue;
        const Vec2 at{m.position[0], m.position[1]};
        // A spot is rejected when measure_distance2 to a live marker is below twice the sum of
        // both radii; with both radii 20 the threshold is 80.
        if (measure_distance2(at, p) < 2.0f * (m.radius + marker_radius)) return false;
    }
    return true;
}

void place_marker(PickupMarkerPool* pool, const Zone& z, Vec2 p, int32_t kind, int32_t value, float ground,
                  int32_t seed) {
    // With the pool full, the marker is dropped without notice.
    if (pool->live_count >= marker_pool_capacity) return;
    // Takes the slot listed at free_position in free_slots, then moves free_position on.
    PickupMarker& m = pool->slots[pool->free_slots[pool->free_position]];
    ++pool->free_position;
    // Clears every field left by the slot's previous marker.
    m = PickupMarker{};
    m.alive = 1;
    m.kind = static_cast<int16_t>(kind);
    m.position[0] = p.x;
    m.position[1] = p.y;
    m.base_height = z.header.base_height;
    m.ground_height = ground;
    m.scale = 0.8f;
    m.radius = marker_radius;
    m.value = value;
    m.anim_limit = 360;
    m.seed = seed;
    ++pool->live_count;
}

// The tries of the two spawners; the kind is drawn after the point (-1) or fixed.
void spawn_markers(PickupMarkerPool* pool, int32_t tries, int32_t zone_index, bool use_region, const RectRecord& region,
                   bool on_ground, int32_t fixed_kind) {
    const Zone& z = zone_of(zone_index);
    const RectRecord& r = use_region ? region : z.header.arena_rect;
    for (int32_t t = 0; t < tries; ++t) {
        // A seed is drawn on every try, even one that fails later, and the clamp keeps it in
        // 1..32767.
        const int32_t seed = std::clamp(take_random_int(), 1, 32767);
        Vec2 p;
        if (on_ground) {
            const float x = r.c0.x + take_random_unit() * rect_width(r);
            const float y = r.c3.y + take_random_unit() * rect_height(r);
            p = Vec2{x, y};
        } else {
            int32_t owner, index;
            uint8_t on_bridge, on_hub;
            // A try with no maze point found is dropped and still counts against tries.
            if (!pick_maze_spawn_point(z.maze, 500, &p, marker_radius, true, true, true, &owner, &on_bridge, &on_hub,
                                       &index))
                continue;
        }
        // Maze markers get ground height 0.
        const float ground = on_ground ? ground_height_at(z, p) : 0.0f;
        // Each try draws seed, point and kind in that order. A drawn kind is take_random_int() % 3
        // + 1, so a draw of 7 gives kind 2.
        const int32_t kind = fixed_kind > 0 ? fixed_kind : take_random_int() % 3 + 1;
        // A try rejected by spacing or a full pool is used up.
        if (spot_is_clear(*pool, p)) place_marker(pool, z, p, kind, 0, ground, seed);
    }
}

}  // namespace

void spawn_marker_at(PickupMarkerPool* pool, Vec2 p, int32_t kind, int32_t value, int32_t zone_index) {
    const Zone& z = zone_of(zone_index);
    const int32_t seed = std::clamp(take_random_int(), 1, 32767);
    // Ground is sampled only for a landscape with its variant set.
    const float ground = z.header.has_landscape && z.header.landscape_variant ? ground_height_at(z, p) : 0.0f;
    if (spot_is_clear(*pool, p)) place_marker(pool, z, p, kind, value, ground, seed);
}

void spawn_bomb_markers(PickupMarkerPool* pool, int32_t tries, int32_t zone_index, bool use_region,
                        const RectRecord& region) {
    const ZoneHeader& h = zone_of(zone_index).header;
    // Bomb markers always get the fixed kind pickup_bomb.
    spawn_markers(pool, tries, zone_index, use_region, region, h.has_landscape && h.landscape_variant, pickup_bomb);
}

void spawn_counter_markers(PickupMarkerPool* pool, int32_t tries, int32_t zone_index, bool use_region,
                           const RectRecord& region) {
    // -1 makes each try draw its kind.
    spawn_markers(pool, tries, zone_index, use_region, region, zone_of(zone_index).header.has_landscape != 0, -1);
}
