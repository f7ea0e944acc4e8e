/*
 * Allocates, builds and tears down zones, and converts the ship's position between world and zone
 * frames. A zone comes from Zone's own operator new as a zeroed, pre-faulted block. construct_zone
 * then initialises every table in a fixed order, each init drawing seeds from the shared stream.
 * destroy_zone releases GL names and heap parts before the caller deletes the block.
 */
#include "world/zone.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>

#include "math/random_stream.h"
#include "platform/platform.h"
#include "world/landscape_queries.h"
#include "world/world.h"

namespace {

// A draw below 1 becomes 1, and one above 32767 becomes 32767.
int32_t take_clamped_seed() { return std::clamp(take_random_int(), 1, 32767); }

void clear_spawner(CraftSpawner* s) { *s = CraftSpawner{}; }

}  // namespace

Zone* find_zone(int32_t zone_index) {
    return zone_index >= 0 && zone_index < zone_count ? world.zone_slots[zone_index] : nullptr;
}

Vec2 get_ship_position_in_zone(const Zone& zone) { return get_ship_position_in_zone(world.ship.pose, zone); }

Vec2 get_ship_world_position(const ShipPose& s) {
    // Example: local (10, 5) in a zone with origin (100, 200) gives world (110, 205). With the
    // zone slot empty, the stored position is returned unchanged.
    const Zone* own = s.in_zone_frame ? find_zone(s.ship_zone) : nullptr;
    if (own == nullptr) return s.ship_position;
    return Vec2{s.ship_position.x + own->header.origin[0], s.ship_position.y + own->header.origin[1]};
}

Vec2 get_ship_position_in_zone(const ShipPose& s, const Zone& zone) {
    // Already in this zone's frame (or in that of no zone): as it is, without a round trip.
    if (s.in_zone_frame) {
        const Zone* own = find_zone(s.ship_zone);
        if (own == nullptr || own == &zone) return s.ship_position;
    }
    // Otherwise the position goes through world coordinates: a world x of 110 in a zone with
    // origin x 100 gives 10.
    const Vec2 p = get_ship_world_position(s);
    return Vec2{p.x - zone.header.origin[0], p.y - zone.header.origin[1]};
}

ZoneHeader* init_zone_header(ZoneHeader* h) {
    // The three kept fields survive the reset; then come exactly two draws, seed before aux_seed.
    const ZoneHeader kept = *h;
    *h = ZoneHeader{};
    h->zone_index = kept.zone_index;
    h->mask_list = kept.mask_list;
    for (int k = 0; k < 3; ++k) h->floor_tint[k] = kept.floor_tint[k];
    h->seed = take_clamped_seed();
    h->aux_seed = take_random_int();
    return h;
}

PickupMarkerPool* init_marker_pool(PickupMarkerPool* pool) {
    for (PickupMarker& m : pool->slots) {
        m = PickupMarker{};
        m.fade = 1.0f;
        m.seed = take_clamped_seed();
    }
    for (int32_t i = 0; i < marker_pool_capacity; ++i) pool->free_slots[i] = i;
    pool->free_position = 0;
    pool->live_count = 0;
    return pool;
}

// When mapping fails, null is returned and nothing is faulted in.
void* Zone::operator new(size_t bytes, const std::nothrow_t&) noexcept {
    void* block = plat::map_zeroed_block(bytes);
    if (block) plat::fault_in_block(block, bytes);
    return block;
}

void* Zone::operator new(size_t bytes) {
    void* block = operator new(bytes, std::nothrow);
    if (!block) throw std::bad_alloc();
    return block;
}

// The sized form hands the block's byte count back to the unmapping.
void Zone::operator delete(void* zone, size_t bytes) noexcept { plat::unmap_block(zone, bytes); }

// The order of the init calls fixes the order of the random draws; saved_header takes its own two.
Zone* construct_zone(Zone* z) {
    init_zone_header(&z->header);
    construct_maze_graph(&z->maze);
    for (Craft& c : z->craft) init_craft_record(&c);
    init_marker_pool(&z->marker_pool);
    for (Wall& w : z->walls) init_wall(&w);
    for (Platform& p : z->platforms) init_platform(&p);
    for (Item& item : z->items) init_item(&item);
    for (BroadPhaseCell& cell : z->broadphase.cells) {
        for (BroadPhaseEntry& e : cell.entries) e = BroadPhaseEntry{};
        cell.count = 0;
        cell.kept_count = 0;
    }
    init_zone_header(&z->saved_header);
    for (MazeGridCell& cell : z->maze_grid.cells) init_maze_grid_cell(&cell);
    // Sized by the maze grid build; none until then.
    z->maze_grid.width = z->maze_grid.height = 0;
    clear_spawner(&z->swirl_spawner);
    clear_spawner(&z->radial_spawner);
    // Only the radial spawner's period is set to 1 after the clear; the swirl spawner's stays 0.
    z->radial_spawner.period = 1;
    z->landscape = nullptr;
    z->item_count = 0;
    z->wall_count = 0;
    z->platform_count = 0;
    z->ring_pool_count = 0;
    z->ring_pool_cursor = 0;
    z->rerolled = 0;
    z->craft_count = -1;
    // Zeroed after the header init kept it, so a fresh zone holds no mask list.
    z->header.mask_list = 0;
    return z;
}

void destroy_zone(Zone* z) {
    // At process exit the context may be gone: the GL names go with it.
    const bool gl = plat::has_gl_context();
    // The landscape's GL objects are freed only with a context; its heap part is deleted either
    // way.
    if (z->landscape != nullptr) {
        if (gl) free_landscape_gl(z->landscape);
        delete_landscape(z->landscape);
    }
    for (uint32_t t : z->header.landscape_textures)
        if (t != 0 && gl) glDeleteTextures(1, &t);
    if (z->header.mask_list != 0 && gl) glDeleteLists(z->header.mask_list, 1);
    // Platforms are walked from the last slot down; each appendage is freed with or without a
    // context.
    for (int32_t i = zone_platform_capacity - 1; i >= 0; --i) {
        Platform& p = z->platforms[i];
        free_platform_appendage(&p);
        if (!gl) continue;
        for (int32_t id : p.outline.list_ids)
            if (id != 0) glDeleteLists(static_cast<GLuint>(id), 1);
    }
    if (gl) delete_maze_graph_lists(&z->maze);
}
