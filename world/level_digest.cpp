/*
 * Computes 64-bit FNV-1a digests of a built level, so that two builds of the same level can be
 * compared. Each zone is hashed as nine separate parts: header, maze, platforms, items, craft,
 * markers, maze grid, broad phase and landscape. Those part hashes are then hashed again into one
 * zone value. digest_level folds world-wide state, each zone's parameters, its actor templates and
 * its zone digest into a single value. Object ids are hashed relative to a caller-given base. GL
 * names are reduced to whether they are set, so neither raw value reaches any digest.
 */
#include "world/level_digest.h"

#include <algorithm>
#include <cstring>

#include "gl/meshes.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// FNV-1a over the values, field by field (never over padding).
struct Hasher {
    // The standard 64-bit FNV offset basis; every digest starts here unless a caller overwrites h
    // to continue a chain.
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        // FNV-1a order: XOR the byte in first, then multiply by the 64-bit FNV prime; swapping the
        // two steps would give a different hash.
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Values are hashed in the host's byte order, so digests match only between hosts of the same
    // endianness.
    void i32(int32_t v) { bytes(&v, sizeof v); }
    void u8(uint8_t v) { bytes(&v, 1); }
    // Floats are hashed by bit pattern, so 0.0 and -0.0 give different digests, as do NaNs with
    // different payloads.
    void f32(float v) { bytes(&v, sizeof v); }
    void floats(const float* v, int n) { bytes(v, sizeof(float) * size_t(n)); }
    void vec(Vec2 v) { f32(v.x), f32(v.y); }
    void vec3(Vec3 v) { f32(v.x), f32(v.y), f32(v.z); }
    void rect(const RectRecord& r) { vec(r.c0), vec(r.c1), vec(r.c2), vec(r.c3); }
    void segment(const OutlineSegment& s) { vec(s.start), vec(s.end), vec(s.direction), u8(s.live); }
    // Non-negative ids are made relative to base and negative ones are kept as they are. With base
    // 500, id 503 hashes as 3 and id -1 stays -1.
    void id(int32_t v, int32_t base) { i32(v < 0 ? v : v - base); }
    // Only one byte reaches the hash: 1 when the name differs from `none`. Outline and header
    // names use 0 as `none`; maze, bridge and crossing names use -1.
    void name(int64_t gl_name, int64_t none) { u8(gl_name != none); }
};

// Appends to the caller's running hash. Only the first segment_count segments are hashed, and the
// outline's id goes through the same base as the rest of the zone.
void hash_outline(Hasher* d, const Outline& o, int32_t base) {
    d->i32(o.segment_count), d->i32(o.sides), d->u8(o.round), d->f32(o.radius), d->vec(o.centre);
    for (int32_t list : o.list_ids) d->name(list, 0);
    d->i32(o.seed), d->i32(o.owner_zone), d->id(o.id, base);
    for (int32_t i = 0; i < o.segment_count; ++i) d->segment(o.segments[i]);
    d->u8(o.has_opening), d->floats(o.opening, 4);
    d->u8(o.lift_ring), d->u8(o.show_top), d->u8(o.hub_decor), d->u8(o.hub_rim_decor);
    d->floats(o.feature_colour, 3), d->i32(o.feature_value), d->i32(o.feature_style);
    d->u8(o.top_rim), d->u8(o.ray_top), d->u8(o.helix_line), d->u8(o.helix_band), d->u8(o.spoke_fan);
    d->f32(o.helix_top), d->f32(o.helix_pitch), d->f32(o.top_height), d->u8(o.charge_style);
    d->u8(o.blocked), d->u8(o.bent), d->i32(o.block_kind), d->u8(o.hub_marker);
}

// Shared by hash_maze and digest_level, so a maze's settings and the zone parameters' settings are
// hashed in the same field order.
void hash_settings(Hasher* d, const MazeSettings& s) {
    d->f32(s.zone_height), d->f32(s.edge_item_size), d->f32(s.deck_height), d->f32(s.bridge_half_width);
    d->u8(s.wall_posts_flag), d->u8(s.bridge_decor), d->i32(s.bridge_decor_kind), d->i32(s.bridge_decor_every);
    d->f32(s.gate_chance), d->f32(s.gate_moving_chance), d->u8(s.gates_on), d->u8(s.edge_strips);
    d->u8(s.layered_walls), d->u8(s.edge_items), d->u8(s.wall_cap_flag), d->u8(s.scatter_coloured);
    d->u8(s.scatter_grounded), d->i32(s.deck_kind), d->u8(s.edge_item_flag), d->i32(s.edge_item_class);
    d->i32(s.second_item_class), d->u8(s.floor_quad_chance_flag), d->vec3(s.scatter_colour), d->u8(s.scatter_random_height);
    d->u8(s.scatter_second_object), d->u8(s.long_item_flag), d->u8(s.end_fringe_flag), d->i32(s.frame_colour_mode);
    d->u8(s.scatter_second_seeded), d->vec3(s.crossing_floor_colour), d->u8(s.hub_helix_band), d->i32(s.hub_helix_every);
    d->f32(s.hub_helix_top), d->u8(s.hub_spoke_fan), d->f32(s.hub_decor_chance), d->u8(s.hub_rim_on);
    d->f32(s.hub_rim_chance), d->u8(s.hub_helix_line), d->u8(s.hub_ray_top), d->u8(s.hub_top_rim);
    d->u8(s.hub_marker_on), d->f32(s.hub_marker_chance), d->f32(s.hub_radius), d->u8(s.hub_decor_on);
    d->u8(s.hub_fixed_style), d->u8(s.hub_grid_colours), d->floats(s.hub_grey, 3), d->i32(s.hub_feature_value);
    d->u8(s.hub_blocks_on), d->f32(s.hub_block_chance), d->u8(s.extra_bridge_decor), d->f32(s.decor_chance);
    d->f32(s.gate_kind2_chance);
}

// Hashes the swirl spawner first, then the radial one. The four counts at the end cover only the
// sizes; the arrays behind them are hashed by the other part functions.
uint64_t hash_header(const Zone& z) {
    Hasher d;
    const ZoneHeader& h = z.header;
    d.i32(h.seed), d.i32(h.aux_seed), d.f32(h.base_height), d.f32(h.height_scale), d.i32(h.zone_index);
    d.i32(h.decoration_kind);
    for (uint32_t t : h.landscape_textures) d.name(t, 0);
    d.name(h.mask_list, 0), d.i32(h.decoration_cycle), d.u8(h.mask_overlay), d.i32(h.mask_overlay_orientation);
    d.u8(h.swirl_enabled), d.u8(h.radial_enabled), d.f32(h.arena_radius), d.u8(h.respawn_dead_craft);
    d.u8(h.has_maze_grid), d.u8(h.has_landscape), d.u8(h.landscape_variant), d.u8(h.small_craft);
    d.vec(h.arena_centre), d.rect(h.arena_rect), d.floats(h.origin, 3), d.u8(h.near_respawn_enabled);
    d.f32(h.near_respawn_chance), d.i32(h.near_respawn_count), d.i32(h.near_respawn_radius);
    d.i32(h.ring_fire_period), d.i32(h.craft_respawn_delay), d.u8(h.hub_feature_flag);
    for (const CraftSpawner* s : {&z.swirl_spawner, &z.radial_spawner}) {
        d.vec(s->centre), d.f32(s->strength), d.u8(s->reverse), d.u8(s->active), d.i32(s->run_length);
        d.i32(s->run_step), d.i32(s->period), d.f32(s->move_chance), d.u8(s->wanders);
    }
    d.i32(z.craft_count), d.i32(z.wall_count), d.i32(z.platform_count), d.i32(z.item_count);
    return d.h;
}

// All hub_slot_capacity hub slots are hashed, live or not. Lines, bridges and crossings are hashed
// only up to their counts.
uint64_t hash_maze(const MazeGraph& g, int32_t base) {
    Hasher d;
    d.i32(g.zone_index), d.i32(g.hub_count), d.i32(g.crossing_count), d.i32(g.component_count);
    d.f32(g.half_width), d.f32(g.hub_radius), d.i32(g.line_count), d.i32(g.line_count_b), d.i32(g.bridge_count);
    d.i32(g.live_bridge_count), d.name(g.maze_list, -1), d.rect(g.arena), d.i32(g.link_count);
    hash_settings(&d, g.settings);
    d.floats(&g.zone_colour_grid[0][0], colour_grid_side * colour_grid_side * 3);
    for (int32_t i = 0; i < hub_slot_capacity; ++i) {
        const Hub& h = g.hubs[i];
        d.vec(h.centre), d.f32(h.radius), d.f32(h.height), d.f32(h.bound_radius), d.u8(h.live), d.u8(h.rim_open);
        d.u8(h.firm_floor), d.u8(h.lift_stop), d.i32(h.component), d.u8(h.bent);
        d.i32(h.neighbour_total), d.i32(h.bridge_total);
        // Both totals are hashed in full above, but the loops are capped at hub_link_capacity so
        // that they stay inside the arrays.
        for (int32_t k = 0; k < h.neighbour_total && k < hub_link_capacity; ++k) {
            d.i32(h.neighbours[k]);
            d.segment(h.spokes[k]);
        }
        for (int32_t k = 0; k < h.bridge_total && k < hub_link_capacity; ++k) d.i32(h.bridge_ids[k]);
        hash_outline(&d, g.hub_outlines[i], base);
    }
    for (int32_t k = 0; k < g.line_count; ++k) d.segment(g.lines_a[k]);
    for (int32_t k = 0; k < g.line_count_b; ++k) d.segment(g.lines_b[k]);
    for (int32_t k = 0; k < g.bridge_count; ++k) {
        const Bridge& b = g.bridges[k];
        d.id(b.id, base), d.u8(b.live), d.u8(b.conveyor), d.u8(b.same_direction), d.u8(b.gated);
        d.u8(b.gate_moves), d.i32(b.gate_kind), d.u8(b.destroyed), d.vec(b.gate_travel);
        for (int32_t list : b.list_ids) d.name(list, -1);
        d.i32(b.decor_kind), d.i32(b.hit_points), d.f32(b.bound_radius), d.i32(b.max_hit_points), d.vec(b.midpoint);
        d.f32(b.height), d.i32(b.seed), d.u8(b.ends_free), d.u8(b.one_end), d.i32(b.first_hub), d.u8(b.both_ends);
        d.i32(b.hub_a), d.i32(b.hub_b), d.u8(b.firm_floor), d.u8(b.paired), d.floats(&b.pair_centre.x, 3);
        d.f32(b.pair_radius), d.i32(b.effect_count);
        for (int32_t e = 0; e < b.effect_count; ++e) {
            const DamageEffect& x = b.effects[e];
            d.u8(x.active), d.i32(x.kind), d.i32(x.frame), d.i32(x.period), d.i32(x.seed);
            d.floats(&x.position.x, 3), d.floats(&x.scale.x, 3), d.floats(&x.axis.x, 3), d.f32(x.angle);
        }
    }
    for (int32_t c = 0; c < g.crossing_count; ++c) {
        const Crossing& x = g.crossings[c];
        d.name(x.list_id, -1), d.u8(x.three_corners), d.u8(x.live);
        for (Vec2 p : x.corners) d.vec(p);
    }
    return d.h;
}

// For each platform, one byte records whether an appendage exists, and only then are its contents
// hashed. The pointer value itself never enters the digest.
uint64_t hash_platforms(const Zone& z, int32_t base) {
    Hasher d;
    for (int32_t i = 0; i < z.platform_count; ++i) {
        const Platform& p = z.platforms[i];
        hash_outline(&d, p.outline, base);
        d.u8(p.emitter), d.u8(p.charge_platform), d.u8(p.cleared), d.u8(p.collision_off);
        d.i32(static_cast<int32_t>(p.type));
        d.i32(p.island_index), d.i32(p.contact_kind), d.u8(p.triggered), d.f32(p.size), d.f32(p.wall_height);
        d.i32(p.seed), d.floats(p.colour, 3), d.floats(p.colour_b, 3), d.i32(p.zone_index), d.i32(p.anim_length);
        d.i32(p.charge), d.i32(p.charge_limit), d.f32(p.wave_progress);
        d.u8(p.appendage != nullptr);
        if (p.appendage == nullptr) continue;
        const PlatformAppendage& a = *p.appendage;
        d.i32(a.part_count), d.i32(a.hits_left), d.i32(a.hits_max), d.i32(a.launch_period);
        for (int32_t k = 0; k < a.part_count; ++k) {
            // The triples are hashed as raw bytes, padding included if the type has any.
            d.bytes(a.parts[k].triples, sizeof a.parts[k].triples), d.i32(a.parts[k].last);
            d.floats(a.part_anchor[k], 3), d.floats(a.part_scale[k], 3);
        }
    }
    return d.h;
}

// Items are hashed only up to item_count. Every cell of the item grid's count and radius arrays is
// hashed as well.
uint64_t hash_items(const Zone& z, int32_t base) {
    Hasher d;
    for (int32_t i = 0; i < z.item_count; ++i) {
        const Item& t = z.items[i];
        d.floats(t.position, 3), d.floats(t.rotation_axis, 3), d.floats(t.copy_offset, 3), d.f32(t.rotation_angle);
        d.rect(t.corners), d.f32(t.radius), d.i32(t.object_group), d.i32(t.object_index), d.i32(t.seed);
        d.id(t.id, base), d.floats(t.colour, 3), d.floats(t.scale, 3), d.u8(t.use_colour), d.u8(t.draw_copy);
        d.u8(t.copy_composite), d.u8(t.rotate), d.u8(t.flag_byte), d.u8(t.lod_bias), d.u8(t.visible);
        d.i32(t.anim_step), d.i32(t.anim_period), d.i32(t.draw_kind), d.i32(t.grid_cell);
    }
    d.bytes(z.item_grid.cell_item_count, sizeof z.item_grid.cell_item_count);
    d.floats(z.item_grid.cell_max_radius, item_grid_cells);
    return d.h;
}

// Keys are capped at k_key_path_capacity even when key_count is larger. key_count itself is still
// hashed unclamped.
void hash_path(Hasher* d, const KeyPath& p) {
    d->i32(p.key_count), d->u8(p.loop), d->u8(p.finished), d->i32(p.current_key), d->f32(p.time);
    for (int32_t k = 0; k < p.key_count && k < k_key_path_capacity; ++k) {
        const PathKey& key = p.keys[k];
        d->f32(key.x), d->f32(key.y), d->f32(key.z), d->f32(key.time), d->f32(key.heading_x), d->f32(key.heading_y);
        for (const KeyValue& v : key.values) d->i32(v.i);
    }
}

// The ring pool is hashed after all craft, and only up to its count.
uint64_t hash_craft(const Zone& z) {
    Hasher d;
    for (int32_t i = 0; i < z.craft_count; ++i) {
        const Craft& c = z.craft[i];
        d.i32(c.craft_appearance), d.i32(static_cast<int32_t>(c.kind)), d.u8(c.pooled), d.u8(c.template_byte), d.i32(c.reward_kind);
        d.i32(c.path_shape), d.i32(c.slot_index), d.f32(c.radius), d.f32(c.height), d.vec(c.position);
        d.vec(c.velocity), d.vec(c.impulse), d.vec(c.heading), d.f32(c.drag_exponent), d.floats(c.template_values, 3);
        d.i32(c.health), d.i32(c.max_health), d.floats(c.colour, 3), d.i32(c.seed), d.u8(c.dead);
        d.u8(c.shows_health), d.i32(c.respawn_delay), d.u8(c.following_path), d.u8(c.path_moves_craft);
        d.u8(c.path_turns_craft);
        hash_path(&d, c.path);
    }
    d.i32(z.ring_pool_count);
    for (int32_t i = 0; i < z.ring_pool_count; ++i) d.i32(z.ring_pool[i]);
    return d.h;
}

// Every slot is hashed, dead ones too, followed by the whole free-slot array and its position. The
// digest therefore also depends on the order in which slots were freed.
uint64_t hash_markers(const PickupMarkerPool& pool) {
    Hasher d;
    for (const PickupMarker& m : pool.slots) {
        d.u8(m.alive), d.i32(m.kind), d.floats(m.position, 2), d.f32(m.base_height), d.f32(m.ground_height);
        d.f32(m.scale), d.f32(m.radius), d.f32(m.fade), d.i32(m.value), d.i32(m.anim_limit), d.i32(m.seed);
    }
    d.bytes(pool.free_slots, sizeof pool.free_slots), d.i32(pool.free_position), d.i32(pool.live_count);
    return d.h;
}

// Hashes the header's has_maze_grid flag, then every cell, even when that flag is off.
uint64_t hash_maze_grid(const Zone& z) {
    Hasher d;
    const MazeGrid& g = z.maze_grid;
    d.u8(z.header.has_maze_grid);
    d.i32(g.width), d.i32(g.height);
    for (const MazeGridCell& c : g.cells) {
        d.u8(c.no_floor), d.i32(c.state), d.i32(c.seed), d.i32(c.kills_craft), d.i32(c.anim_limit);
        d.floats(c.colour, 3), d.u8(c.under_maze), d.vec(c.centre), d.f32(c.diagonal);
    }
    return d.h;
}

// Only entries below count are hashed, although kept_count is hashed too. The segment field enters
// only for kinds 3 and above.
uint64_t hash_broadphase(const BroadPhaseGrid& g) {
    Hasher d;
    for (const BroadPhaseCell& cell : g.cells) {
        d.i32(cell.count), d.i32(cell.kept_count);
        for (int32_t i = 0; i < cell.count; ++i) {
            const BroadPhaseEntry& e = cell.entries[i];
            d.i32(e.kind), d.i32(e.owner);
            // Entries of kinds below 3 leave their segment field out, whatever it holds.
            if (e.kind >= 3) d.i32(e.segment);
        }
    }
    return d.h;
}

// A null landscape hashes as a single zero byte. Otherwise the header fields are hashed, then the
// running hash is handed to digest_landscape_into to continue the same chain.
uint64_t hash_landscape(const Landscape* l) {
    Hasher d;
    d.u8(l != nullptr);
    if (l == nullptr) return d.h;
    d.u8(l->relief), d.f32(l->height_offset), d.f32(l->height_scale), d.rect(l->rect);
    d.i32(l->colour_pattern), d.i32(l->mesh_base), d.i32(l->overflow_cell_count);
    // Only overflow_cell_count cells are read, so the count must not exceed the array.
    d.bytes(l->overflow_cells, sizeof(CellIndex) * static_cast<size_t>(l->overflow_cell_count));
    d.h = digest_landscape_into(*l, d.h);
    return d.h;
}

}  // namespace

// Continues a running hash passed in as h instead of starting a new one, so it can extend the
// landscape header's hash or another chain.
uint64_t digest_landscape_into(const Landscape& l, uint64_t h) {
    Hasher d;
    d.h = h;
    d.bytes(l.heights, sizeof l.heights);
    // The cell_masked bit is cleared before hashing, so masking a cell leaves the digest
    // unchanged.
    for (const LandscapeCell& c : l.cells) d.u8(static_cast<uint8_t>(c.flags & ~cell_masked)), d.u8(c.detail_flags);
    d.bytes(l.island_ids, sizeof l.island_ids);
    d.bytes(l.shore_directions, sizeof l.shore_directions);
    d.i32(l.island_count);
    for (int32_t k = 0; k < l.island_count; ++k) {
        const LandscapeIsland& is = l.islands[k];
        d.bytes(is.min_cell, sizeof is.min_cell), d.bytes(is.max_cell, sizeof is.max_cell);
        d.bytes(&is.rect, sizeof is.rect), d.bytes(&is.texture_rect, sizeof is.texture_rect);
        d.i32(is.textured), d.i32(is.decorated), d.i32(is.seed);
        d.bytes(is.centre, sizeof is.centre), d.f32(is.radius), d.f32(is.decoration_size);
        d.f32(is.top_height), d.f32(is.second_height), d.u8(is.raised);
        d.i32(l.island_cell_counts[k]);
    }
    for (int32_t t = 0; t < landscape_tile_count; ++t) {
        d.i32(l.tile_cell_counts[t]);
        // Only the first tile_cell_counts[t] cells and the first set of line indices are hashed
        // for each tile.
        d.bytes(l.tile_cells[t], sizeof(CellIndex) * static_cast<size_t>(l.tile_cell_counts[t]));
        const int32_t lines = l.tile_line_index_counts[0][t];
        d.i32(lines);
        d.bytes(l.tile_line_indices[0][t], sizeof(uint32_t) * static_cast<size_t>(lines));
    }
    // A negative mesh_base means no landscape meshes; the digest then stops after the tile data.
    if (l.mesh_base < 0) return d.h;
    // Reads landscape_tile_count consecutive mesh_table records starting at mesh_base. Unused
    // records add only in_use and key.
    for (int32_t m = l.mesh_base; m < l.mesh_base + landscape_tile_count; ++m) {
        const MeshRecord& r = mesh_table[m];
        d.i32(r.in_use), d.i32(r.key);
        if (!r.in_use) continue;
        const size_t vertices = r.vertex_counts[0];
        d.i32(static_cast<int32_t>(vertices)), d.i32(static_cast<int32_t>(r.index_counts[0]));
        // Only the first vertex set is hashed, at 6 position bytes, 3 normal bytes and 4 colour
        // bytes per vertex.
        d.bytes(r.positions[0], 6 * vertices), d.bytes(r.normals[0], 3 * vertices), d.bytes(r.colors[0], 4 * vertices);
        d.bytes(r.centre, sizeof r.centre), d.f32(r.radius);
    }
    return d.h;
}

// Keeps the nine part hashes apart, so a caller can see which part of a zone differs.
ZoneDigest digest_zone_parts(const Zone& z, int32_t base) {
    return ZoneDigest{hash_header(z),          hash_maze(z.maze, base),       hash_platforms(z, base),
                      hash_items(z, base),     hash_craft(z),                 hash_markers(z.marker_pool),
                      hash_maze_grid(z), hash_broadphase(z.broadphase), hash_landscape(z.landscape)};
}

uint64_t digest_zone(const Zone& z, int32_t base) {
    const ZoneDigest parts = digest_zone_parts(z, base);
    Hasher d;
    // Hashes the ZoneDigest struct's raw bytes, so the part order in the struct fixes the result.
    d.bytes(&parts, sizeof parts);
    return d.h;
}

uint64_t digest_level(const World& w, int32_t base) {
    Hasher d;
    // level and game_mode are globals here, not World fields, so the digest also depends on them.
    d.i32(level), d.i32(static_cast<int32_t>(game_mode)), d.i32(w.world_type), d.rect(w.world_rectangle);
    d.bytes(w.difficulty_values, sizeof w.difficulty_values);
    // Every zone's parameters and state are hashed. A zone slot that is null adds a single zero
    // byte in place of a zone digest.
    for (int32_t k = 0; k < zone_count; ++k) {
        const ZoneParams& p = w.zone_params[k];
        d.floats(p.origin, 3), d.u8(p.has_maze_grid), d.u8(p.has_landscape), d.u8(p.respawn_dead_craft);
        d.i32(p.population_kind), d.i32(p.decoration_kind), d.i32(p.maze_layout), d.i32(p.zone_style);
        d.i32(p.spawner_kind), d.i32(p.actor_count), d.i32(p.counter_marker_count), d.i32(p.bomb_marker_count);
        d.i32(p.sphere_pad_count), d.i32(p.emitter_pad_count), d.i32(p.shell_pad_count);
        d.i32(p.guarded_pad_count), d.rect(p.arena_rect), d.f32(p.base_height), d.f32(p.height_scale);
        d.i32(p.hub_mode), d.i32(p.hub_count);
        hash_settings(&d, p.maze_settings);
        const ZoneState& s = w.zone_states[k];
        d.f32(s.base_height), d.u8(s.active), d.i32(s.build_state), d.u8(s.craft_maze_collision);
        d.f32(s.arena_radius), d.rect(s.arena_rect), d.i32(s.zone_style);
        // Templates past the zone's count keep what earlier levels left there.
        for (int32_t i = 0; i < std::clamp(p.actor_count, 0, zone_actor_limit); ++i) {
            const ZoneActor& a = w.zone_actors[k][i];
            d.i32(static_cast<int32_t>(a.kind)), d.i32(a.respawn_delay), d.u8(a.ring_reserved), d.u8(a.aux_flag), d.u8(a.shows_damage);
            d.i32(static_cast<int32_t>(a.appearance)), d.i32(a.path_shape), d.f32(a.radius), d.f32(a.height), d.floats(a.motion_factors, 4);
            d.i32(a.health), d.i32(a.health_max), d.floats(a.colour, 3);
        }
        const Zone* z = w.zone_slots[k];
        d.u8(z != nullptr);
        if (z != nullptr) {
            const uint64_t zone = digest_zone(*z, base);
            d.bytes(&zone, sizeof zone);
        }
    }
    d.i32(w.lift_count);
    // Every lift slot is hashed. For each stop, the point, radius and owner count only when the
    // stop is valid.
    for (const Lift& lift : w.lifts) {
        d.u8(lift.in_use), d.i32(lift.current_stop), d.f32(lift.radius);
        for (const LiftStop& stop : lift.stops) {
            d.u8(stop.valid);
            if (stop.valid) d.floats(stop.point, 3), d.f32(stop.radius), d.i32(stop.owner);
        }
    }
    const Goal& g = w.goal;
    d.floats(g.position, 2), d.f32(g.radius), d.f32(g.height), d.i32(g.zone), d.u8(g.valid);
    d.i32(w.infection_candidates), d.i32(w.infections_target), d.i32(w.infections_destroyed);
    // The ship's stock carries over from earlier levels: only its start is the level's.
    d.f32(w.ship.pose.ship_height), d.vec(w.ship.pose.ship_heading), d.vec(w.ship.pose.ship_position), d.f32(w.ship.pose.ship_radius);
    // The camera type comes last; adding fields before it changes every digest.
    d.i32(static_cast<int32_t>(w.camera_type));
    return d.h;
}
