// One zone of a level: one heap object holding every fixed-capacity table the zone needs. The
// level build constructs and fills ten of them; play reads them without locks; the teardown
// releases their GL objects and heap parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "math/rect.h"
#include "world/broadphase.h"
#include "world/craft_records.h"
#include "world/maze_graph.h"
#include "world/maze_grid.h"
#include "world/pickup_marker.h"
#include "world/platform_record.h"
#include "world/wall.h"
#include "world/zone_items.h"

struct Landscape;
struct ShipPose;

constexpr int32_t zone_wall_capacity = 25;
constexpr int32_t zone_platform_capacity = 400;
constexpr int32_t ring_pool_capacity = 365;

// The slots of a zone header's landscape_textures, by picture.
enum LandscapeTextureSlot : int32_t {
    landscape_pattern_slot = 0,     // the formula pattern
    landscape_cover_slot = 1,       // the pattern's covered pixels in white
    landscape_kept_shore_slot = 2,  // the shore cells of the kept islands
    landscape_shore_slot = 3,       // every shore cell
    landscape_texture_slots = 4,
};

struct ZoneHeader {
    int32_t seed = 0;      // 1..32767
    int32_t aux_seed = 0;  // not clamped
    float base_height = 0.0f;
    float height_scale = 250.0f;
    int32_t zone_index = 0;
    int32_t decoration_kind = 0;
    uint32_t landscape_textures[landscape_texture_slots] = {};
    uint32_t mask_list = 0;
    int32_t decoration_cycle = 0;
    uint8_t mask_overlay = 0;
    int32_t mask_overlay_orientation = 0;
    uint8_t swirl_enabled = 1;
    uint8_t radial_enabled = 1;
    float arena_radius = 150.0f;
    uint8_t respawn_dead_craft = 0;
    uint8_t has_maze_grid = 0;
    uint8_t has_landscape = 1;
    uint8_t landscape_variant = 0;
    uint8_t small_craft = 0;
    Vec2 arena_centre{};
    RectRecord arena_rect{};
    float origin[3] = {0.0f, 0.0f, 0.0f};
    uint8_t near_respawn_enabled = 0;
    float near_respawn_chance = 0.0f;
    int32_t near_respawn_count = 0;
    int32_t near_respawn_radius = 0;
    int32_t ring_fire_period = 50;
    int32_t craft_respawn_delay = 200;
    uint8_t hub_feature_flag = 0;
    float floor_tint[3] = {0.0f, 0.0f, 0.0f};  // mixed into the maze grid's cell colours
};

// Pushes the zone's craft round its centre (swirl) or along their offsets from it (radial).
struct CraftSpawner {
    Vec2 centre;  // from the header's arena_centre
    float strength;
    uint8_t reverse;
    uint8_t active;
    int32_t run_length;
    int32_t run_step;
    int32_t period;
    float move_chance;
    uint8_t wanders;
};

struct Zone {
    // 29 MB each: a block of its own in huge pages, taken from all processors at once before
    // the records are constructed (first writes to fresh pages cost more than the records'
    // own work). Null from the nothrow form when it cannot be had.
    static void* operator new(size_t bytes);
    static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* zone, size_t bytes) noexcept;

    ZoneHeader header;
    MazeGraph maze;
    ItemGrid item_grid;
    int32_t craft_count;  // -1 until built
    int32_t ring_pool_count;
    uint32_t ring_pool_cursor;
    int32_t ring_pool[ring_pool_capacity];
    Craft craft[zone_craft_capacity];
    Landscape* landscape;  // owned
    int32_t craft_pair_table[zone_actor_limit + 1][zone_actor_limit + 1];
    int32_t craft_pair_counts[zone_actor_limit + 1];
    int32_t wall_count;
    int32_t craft_step_count;
    int32_t decoration_step_count;
    PickupMarkerPool marker_pool;
    Wall walls[zone_wall_capacity];
    Platform platforms[zone_platform_capacity];
    int32_t platform_count;
    int32_t item_count;
    Item items[item_capacity];
    BroadPhaseGrid broadphase;
    uint8_t rerolled;
    int32_t kept_platform_count;
    ZoneHeader saved_header;
    MazeGrid maze_grid;
    int32_t contact_stamps[zone_actor_limit];
    int32_t contact_step;
    CraftSpawner swirl_spawner;
    CraftSpawner radial_spawner;
};

// The World's zone in slot zone_index; null for an empty slot or an index outside the ten.
Zone* find_zone(int32_t zone_index);

// The ship's (x, y) in `zone`'s frame. The ship's position is in world coordinates, or, while
// its in-zone-frame flag is set, local to the ship's own zone (taken as this zone's when the
// ship's zone slot is empty).
Vec2 get_ship_position_in_zone(const Zone& zone);
// The same for a given pose (the World's ship's, or a test's).
Vec2 get_ship_position_in_zone(const ShipPose& pose, const Zone& zone);
// The pose's (x, y) in world coordinates (as held when its own zone's slot is empty).
Vec2 get_ship_world_position(const ShipPose& pose);

// Whether things stand on the zone's landscape relief: the zone was built with a landscape, of
// the relief variant, and holds it.
inline bool zone_has_relief(const Zone& z) {
    return z.header.has_landscape && z.header.landscape_variant && z.landscape != nullptr;
}

// Header defaults; two draws (seed, then aux_seed). zone_index, mask_list and floor_tint keep
// their values.
ZoneHeader* init_zone_header(ZoneHeader* header);
// Every slot dead with a drawn seed (150 draws), the free list 0..149.
PickupMarkerPool* init_marker_pool(PickupMarkerPool* pool);
// Constructs a freshly allocated zone in place: about 220,000 draws. Main thread, GL current
// (the maze's minimap list).
Zone* construct_zone(Zone* zone);
// Releases the GL objects and heap parts; the caller then deletes the zone. Accepts a zone
// that was only partly built.
void destroy_zone(Zone* zone);

// Level-wide values the landscape build reads (the zone recipes set them).
extern int32_t island_size_limits[2];
extern int32_t flatten_clearing_count;
extern int32_t flatten_line_count;
