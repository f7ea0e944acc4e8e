/*
 * Lays the active zones over the visible cells of the world grid each frame. tile_zones first
 * resets every active zone's origin and shown flag, then walks the cell table: a visible cell
 * keeps the zone it held, an empty visible cell is queued, and every cell not kept goes back to
 * -1. Queued cells go in order to active zones left unshown, each restored if it was re-rolled,
 * placed, then re-rolled when a random unit value falls below 0.5 (on frame 0 the zone's seed
 * supplies that value). When more than four cells are visible, only the four shown zones nearest
 * the eye stay shown.
 */
#include "game/zone_tiling.h"

#include <cmath>

#include "math/geometry.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "view/culling.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Columns step right from left and rows step down from top, as place_zone_on_cell and cell_visible
// both use them.
struct CellGeometry {
    float left, top;  // corner 0
    float width, height;
};

CellGeometry cell_geometry(const World& w) {
    const RectRecord& r = w.world_rectangle;
    return {r.c0.x, r.c0.y, rect_width(r) / float(world_grid_side),
            rect_height(r) / float(world_grid_side)};
}

// Tests the cell's bounding sphere: its centre is the middle of cell (i, j) shifted by
// draw_origin, and its radius is half the cell diagonal, e.g. a 4 x 3 cell gets radius 2.5.
bool cell_visible(const World& w, const CellGeometry& g, int32_t i, int32_t j) {
    if (w.culling_off) return true;
    const float centre[3] = {g.left + (float(i) + 0.5f) * g.width + w.draw_origin[0],
                             g.top - (float(j) + 0.5f) * g.height + w.draw_origin[1], w.draw_origin[2]};
    const float radius = 0.5f * std::sqrt(g.width * g.width + g.height * g.height);
    return sphere_passes_planes(centre, radius);
}

// Saves the header, platform count and broad-phase counts for restore_rerolled_zone, switches the
// zone to landscape variant 0 with a fresh seed, and frees its unkeyed mark entries.
void reroll_zone(World* w, Zone* z, int32_t k) {
    z->rerolled = 1;
    z->saved_header = z->header;
    z->kept_platform_count = z->platform_count;
    z->header.has_landscape = 1;
    z->header.landscape_variant = 0;
    z->header.seed = take_random_int();
    for (BroadPhaseCell& c : z->broadphase.cells) c.kept_count = c.count;
    for (MarkEntry& e : w->mark_ring.entries[k])
        if (!e.keyed) e.in_use = 0;
}

// Distance from the eye (less draw_origin) to the zone's arena at its base height, moved by
// its origin: the nearer of the rectangle's two triangles.
float zone_eye_distance(const World& w, const Zone& z) {
    const Vec3 eye{eye_position.x - w.draw_origin[0], eye_position.y - w.draw_origin[1],
                   eye_position.z - w.draw_origin[2]};
    const RectRecord& r = z.header.arena_rect;
    const float ox = z.header.origin[0], oy = z.header.origin[1], h = z.header.base_height;
    const Vec3 c0{r.c0.x + ox, r.c0.y + oy, h}, c1{r.c1.x + ox, r.c1.y + oy, h};
    const Vec3 c2{r.c2.x + ox, r.c2.y + oy, h}, c3{r.c3.x + ox, r.c3.y + oy, h};
    const float a = measure_point_triangle_distance(eye, c0, c2, c3);
    const float b = measure_point_triangle_distance(eye, c0, c1, c3);
    return a < b ? a : b;
}

// Each of four rounds picks the nearest shown zone not yet chosen; with fewer candidates some
// rounds pick nothing. Every unchosen zone ends unshown.
void keep_nearest_four(World* w) {
    bool chosen[zone_count] = {};
    for (int32_t round = 0; round < 4; ++round) {
        float best = 1e10f;
        int32_t pick = -1;
        for (int32_t k = 0; k < zone_count; ++k) {
            const Zone* z = w->zone_slots[k];
            if (chosen[k] || !z || !w->zone_states[k].shown) continue;
            const float d = zone_eye_distance(*w, *z);
            if (d < best) {
                best = d;
                pick = k;
            }
        }
        if (pick >= 0) chosen[pick] = true;
    }
    for (int32_t k = 0; k < zone_count; ++k)
        if (!chosen[k]) w->zone_states[k].shown = 0;
}

}  // namespace

// Undoes only what reroll_zone saved; kept_count is zeroed once copied back.
void restore_rerolled_zone(Zone* z) {
    z->rerolled = 0;
    z->header = z->saved_header;
    z->platform_count = z->kept_platform_count;
    for (BroadPhaseCell& c : z->broadphase.cells) {
        c.count = c.kept_count;
        c.kept_count = 0;
    }
}

void place_zone_on_cell(World* w, int32_t k, int32_t i, int32_t j) {
    const CellGeometry g = cell_geometry(*w);
    Zone* z = w->zone_slots[k];
    // Moves arena corner 0 onto the cell corner, e.g. left 0, width 10, i 2 and c0.x 3 give origin
    // x 17, putting c0 at 20.
    z->header.origin[0] = g.left + float(i) * g.width - z->header.arena_rect.c0.x;
    z->header.origin[1] = g.top - float(j) * g.height - z->header.arena_rect.c0.y;
    z->header.origin[2] = 0.0f;
    w->zone_states[k].shown = 1;
}

void tile_zones(World* w) {
    for (auto& cell : w->pending_cells) cell[0] = cell[1] = -1;
    for (int32_t k = 0; k < zone_count; ++k) {
        if (!w->zone_states[k].active || !w->zone_slots[k]) continue;
        Zone* z = w->zone_slots[k];
        z->header.origin[0] = z->header.origin[1] = z->header.origin[2] = 0.0f;
        w->zone_states[k].shown = 0;
    }
    const CellGeometry g = cell_geometry(*w);
    int32_t visible = 0, queued = 0;
    for (int32_t i = 0; i < world_grid_side; ++i) {
        for (int32_t j = 0; j < world_grid_side; ++j) {
            const int32_t e = w->zone_cell_table[i][j];
            w->zone_cell_table[i][j] = -1;
            if (!cell_visible(*w, g, i, j)) continue;
            ++visible;
            if (e == -1) {
                // Visible empty cells beyond pending_cell_limit are not queued but still count as
                // visible.
                if (queued < pending_cell_limit) {
                    w->pending_cells[queued][0] = i;
                    w->pending_cells[queued][1] = j;
                    ++queued;
                }
            } else if (e >= 0 && e < zone_count && w->zone_slots[e]) {
                place_zone_on_cell(w, e, i, j);
                w->zone_cell_table[i][j] = e;
            }
        }
    }
    int32_t next = 0;
    // Cells go to zones in index order; queued cells left over keep -1 in the table.
    for (int32_t k = 0; k < zone_count && next < queued; ++k) {
        Zone* z = w->zone_slots[k];
        if (!z || !w->zone_states[k].active || w->zone_states[k].shown) continue;
        if (z->rerolled) restore_rerolled_zone(z);
        const int32_t i = w->pending_cells[next][0], j = w->pending_cells[next][1];
        ++next;
        w->zone_cell_table[i][j] = k;
        place_zone_on_cell(w, k, i, j);
        const bool reroll = frame_counter == 0 ? float(z->header.seed) * k_random_unit < 0.5f
                                               : float(take_random_int()) * k_random_unit < 0.5f;
        if (reroll) reroll_zone(w, z, k);
    }
    // visible counts visible cells, not placed zones.
    if (visible > 4) keep_nearest_four(w);
}
