/*
 * Chooses where a zone's platforms go and sets each one up by type. A placer builds a candidate
 * outline and tests it against the boxes and outlines of the platforms already stored, the
 * placement rectangle and the maze. On success it copies the outline into the slot at
 * platform_count and raises the count, and the caller then runs setup_platform on that last slot.
 * Every step takes draws from the shared random stream in a fixed order, discarded ones included,
 * so reordering calls changes the whole build; find_free_platform_spot reads the seeded table
 * instead.
 */
#include "world/platforms.h"
#include "math/rect.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/object_library.h"
#include "platform/platform.h"
#include "world/maze_layout.h"
#include "world/maze_queries.h"
#include "world/outline_lists.h"
#include "world/landscape.h"
#include "world/zone.h"

namespace {

// Extra gap kept between a new pad and both emitter pads and the segment end points of stored
// platforms.
constexpr float pad_clearance = 50.0f;
// Extra gap, beyond the guard ring's 2.5 × size, kept between a guarded pad's centre and stored
// segment end points.
constexpr float guard_clearance = 90.0f;
// A guarded pad is tested as a ring 2.5 times its size, but only its inner polygon is stored.
constexpr float guard_scale = 2.5f;
// Corner count of the round polygons built for pads and guarded pads.
constexpr int32_t pad_sides = 25;
// Island tracing merges joined segments after every 25 cell edges, so straight runs collapse
// before the outline's segment capacity fills.
constexpr int32_t island_edges_per_merge = 25;

struct Bounds {
    float lo_x, hi_x, lo_y, hi_y;
};

// Same layout as Bounds; holds the inset sampling box, with lo never above hi.
struct InsetArea {
    float lo_x, hi_x, lo_y, hi_y;
};

// Insets the rectangle by m in place; a side shorter than 2m swaps its edges.
InsetArea inset_area(RectRecord* area, float m) {
    InsetArea a;
    // Example: c0.x = 0, c2.x = 80, m = 50 give 50 and 30, so lo_x = 30 and hi_x = 50: the narrow
    // side becomes 20 wide instead of negative.
    a.lo_x = std::min(area->c0.x + m, area->c2.x - m);
    a.hi_x = std::max(area->c0.x + m, area->c2.x - m);
    a.lo_y = std::min(area->c3.y + m, area->c0.y - m);
    a.hi_y = std::max(area->c3.y + m, area->c0.y - m);
    // The corners are rewritten as c0 = (lo, hi), c1 = (lo, lo), c2 = (hi, hi), c3 = (hi, lo), so
    // the caller's rectangle stays changed after the call.
    area->c0 = Vec2{a.lo_x, a.hi_y};
    area->c1 = Vec2{a.lo_x, a.lo_y};
    area->c2 = Vec2{a.hi_x, a.hi_y};
    area->c3 = Vec2{a.hi_x, a.lo_y};
    return a;
}

Vec2 pick_area_point(const InsetArea& a) {
    // Two draws, x first and then y; each coordinate falls between its lo and hi.
    const float x = a.lo_x + take_random_unit() * std::fabs(a.hi_x - a.lo_x);
    const float y = a.lo_y + take_random_unit() * std::fabs(a.hi_y - a.lo_y);
    return Vec2{x, y};
}

// Box round the live segments, grown by a margin that covers every touch the crossing test
// counts: outlines whose boxes are apart cannot cross.
Bounds measure_outline_bounds(const Outline& o) {
    // With no live segment the box stays inverted near ±1e30, which bounds_apart reports as apart
    // from every box, so such an outline never counts as crossing.
    Bounds b{1e30f, -1e30f, 1e30f, -1e30f};
    for (int32_t i = 0; i < o.segment_count; ++i) {
        const OutlineSegment& s = o.segments[i];
        if (!s.live) continue;
        b.lo_x = std::min({b.lo_x, s.start.x, s.end.x});
        b.hi_x = std::max({b.hi_x, s.start.x, s.end.x});
        b.lo_y = std::min({b.lo_y, s.start.y, s.end.y});
        b.hi_y = std::max({b.hi_y, s.start.y, s.end.y});
    }
    const float m = 1.0f;
    return Bounds{b.lo_x - m, b.hi_x + m, b.lo_y - m, b.hi_y + m};
}

bool bounds_apart(const Bounds& a, const Bounds& b) {
    return a.hi_x < b.lo_x || b.hi_x < a.lo_x || a.hi_y < b.lo_y || b.hi_y < a.lo_y;
}

bool outlines_cross(const Outline& a, const Bounds& ab, const Outline& b, const Bounds& bb) {
    // The box test runs first, so the segment-by-segment test is skipped for outlines far apart.
    return !bounds_apart(ab, bb) && test_outlines_intersect(a, b);
}

// An end point of a live segment of o lies closer than `reach` to p.
bool segment_end_near(const Outline& o, const Bounds& ob, Vec2 p, float reach) {
    // A point whose reach square misses the box cannot have an end point within reach, so the loop
    // is skipped.
    if (p.x + reach < ob.lo_x || p.x - reach > ob.hi_x || p.y + reach < ob.lo_y || p.y - reach > ob.hi_y) return false;
    for (int32_t i = 0; i < o.segment_count; ++i) {
        const OutlineSegment& s = o.segments[i];
        // Only segment end points are checked, not points along a segment; the measure_distance2
        // result is compared with reach as is.
        if (s.live && (measure_distance2(s.start, p) < reach || measure_distance2(s.end, p) < reach)) return true;
    }
    return false;
}

// The platforms placed so far with their boxes.
struct PlacedSet {
    const Zone& zone;
    std::vector<Bounds> bounds;
    // The boxes are measured once, for the platforms stored when the set is built, while at(k)
    // reads the zone itself, so the set must not outlive the zone.
    explicit PlacedSet(const Zone& z) : zone(z) {
        bounds.reserve(z.platform_count);
        for (int32_t k = 0; k < z.platform_count; ++k) bounds.push_back(measure_outline_bounds(z.platforms[k].outline));
    }
    const Platform& at(int32_t k) const { return zone.platforms[k]; }
    int32_t size() const { return static_cast<int32_t>(bounds.size()); }
};

bool crosses_any(const PlacedSet& placed, const Outline& o) {
    // The candidate's box is measured once and reused against every stored platform.
    const Bounds ob = measure_outline_bounds(o);
    for (int32_t k = 0; k < placed.size(); ++k)
        if (outlines_cross(o, ob, placed.at(k).outline, placed.bounds[k])) return true;
    return false;
}

bool emitter_near(const Platform& k, Vec2 centre, float size) {
    // Only emitter pads repel by distance: a centre closer than the new size plus the emitter's
    // radius plus 50 is refused.
    return k.emitter && measure_distance2(centre, k.outline.centre) < size + k.outline.radius + pad_clearance;
}

bool pad_is_clear(const PlacedSet& placed, const Outline& pad, float size) {
    const Bounds pb = measure_outline_bounds(pad);
    for (int32_t k = 0; k < placed.size(); ++k) {
        const Platform& p = placed.at(k);
        // Any one of the three tests failing against any stored platform refuses the pad.
        if (emitter_near(p, pad.centre, size)) return false;
        if (segment_end_near(p.outline, placed.bounds[k], pad.centre, pad.radius + pad_clearance)) return false;
        if (outlines_cross(pad, pb, p.outline, placed.bounds[k])) return false;
    }
    return true;
}

bool guard_is_clear(const PlacedSet& placed, const Outline& large, const Outline& small, float size) {
    const Bounds lb = measure_outline_bounds(large), sb = measure_outline_bounds(small);
    for (int32_t k = 0; k < placed.size(); ++k) {
        const Platform& p = placed.at(k);
        // The guard ring is checked for emitters, crossings and near end points; the inner polygon
        // is checked again for crossings.
        if (emitter_near(p, large.centre, size)) return false;
        if (outlines_cross(large, lb, p.outline, placed.bounds[k])) return false;
        // Example: size 40 needs stored end points at least 2.5 × 40 + 90 = 190 from the centre.
        if (segment_end_near(p.outline, placed.bounds[k], large.centre, guard_scale * size + guard_clearance))
            return false;
        if (outlines_cross(small, sb, p.outline, placed.bounds[k])) return false;
    }
    return true;
}

bool fits_area_and_maze(const Zone& z, const Outline& o, const RectRecord& area, bool relaxed) {
    const Vec2 corners[4] = {area.c0, area.c1, area.c2, area.c3};
    // Refuses an outline crossing the placement rectangle's edges, then one that conflicts with
    // the maze; `relaxed` is passed as both maze flags.
    if (test_outline_crosses_quad(o, corners)) return false;
    return !test_outline_against_maze(z.maze, o, relaxed, relaxed);
}

// The boundary of island `island` as cell edges, merged into straight runs.
void trace_island_boundary(Zone* z, int32_t island, Outline* o) {
    // The arena is divided into 1024 × 1024 cells, corner (i, j) lying at c0.x + i × cw, c3.y + j
    // × ch; an arena 2048 wide gives cells 2 wide.
    Landscape* land = z->landscape;
    const LandscapeIsland& isl = land->islands[island];
    const RectRecord& a = z->header.arena_rect;
    const float cw = rect_width(a) / 1024.0f, ch = rect_height(a) / 1024.0f;
    const auto corner = [&](int32_t i, int32_t j) {
        return Vec2{a.c0.x + static_cast<float>(i) * cw, a.c3.y + static_cast<float>(j) * ch};
    };
    const auto id_at = [&](int32_t i, int32_t j) { return land->island_ids[landscape_index(i, j)]; };
    int32_t taken = 0;
    for (int32_t i = isl.min_cell[0]; i <= isl.max_cell[0]; ++i) {
        // Rows and columns 0 and 1023 are skipped so the neighbours i ± 1 and j ± 1 stay inside
        // the grid.
        if (i < 1 || i > 1022) continue;
        for (int32_t j = isl.min_cell[1]; j <= isl.max_cell[1]; ++j) {
            if (j < 1 || j > 1022) continue;
            // Only cells of this island flagged as shore contribute edges.
            if (id_at(i, j) != island || !(land->cells[landscape_index(i, j)].flags & cell_shore)) continue;
            const struct {
                int32_t ni, nj;
                Vec2 from, to;
            } edges[4] = {{i, j - 1, corner(i, j), corner(i + 1, j)},
                          {i, j + 1, corner(i, j + 1), corner(i + 1, j + 1)},
                          {i - 1, j, corner(i, j), corner(i, j + 1)},
                          {i + 1, j, corner(i + 1, j), corner(i + 1, j + 1)}};
            for (const auto& e : edges) {
                // An edge is kept on each side whose neighbour carries a different island id, so a
                // cell surrounded by its own island gives none.
                if (id_at(e.ni, e.nj) == id_at(i, j)) continue;
                if (o->segment_count < outline_segment_capacity) {
                    OutlineSegment& s = o->segments[o->segment_count++];
                    s.start = e.from;
                    s.end = e.to;
                    s.live = 1;
                    refresh_segment_direction(&s);
                } else {
                    // With the outline full the edge is dropped: the neighbour cell is flagged
                    // and, while room remains, listed among the overflow cells.
                    land->cells[landscape_index(e.ni, e.nj)].flags |= cell_outline_overflow;
                    if (land->overflow_cell_count < overflow_cell_capacity)
                        land->overflow_cells[land->overflow_cell_count++] = CellIndex{e.ni, e.nj};
                }
                // The count includes dropped edges, so merges keep their rhythm of one per 25
                // edges.
                if (++taken % island_edges_per_merge == 0) merge_joined_segments(o);
            }
        }
    }
    // A final merge folds in the edges taken since the last periodic merge.
    merge_joined_segments(o);
}

void append_platform(Zone* z) {
    // Only the count is raised; the caller must already have written the slot at the old count.
    // Reaching 398 ends the program.
    if (z->platform_count >= platform_append_limit) plat::fatal_exit(plat::ExitPlace::platform_table_full);
    ++z->platform_count;
}

}  // namespace

// Fields first, then outline options by type, then the outline lists, which take draws, and last
// the island's appendage roll. Any type not listed, the gates included, takes the default options.
void setup_platform(Platform* p, PlatformType type, float size, int32_t zone_index, const float colour[3],
                    const float colour_b[3]) {
    using enum PlatformType;
    Outline& o = p->outline;
    p->type = type;
    p->size = size;
    p->zone_index = zone_index;
    o.owner_zone = zone_index;
    p->collision_off = 0;
    for (int c = 0; c < 3; ++c) p->colour[c] = colour[c], p->colour_b[c] = colour_b[c];
    o.helix_pitch = 1.0f;
    switch (type) {
        case emitter_pad:
            // Example: size 400 gives a top height of 20.
            o.top_height = o.helix_top = std::sqrt(size);
            o.round = 1;
            o.top_rim = o.ray_top = 1;
            o.helix_line = o.helix_band = 0;
            break;
        case charge_strip:
            o.top_height = o.helix_top = size;
            o.round = 0;
            o.top_rim = 0;
            o.ray_top = o.helix_line = o.helix_band = 1;
            o.charge_style = 1;
            break;
        case guarded_pad:
            o.top_height = o.helix_top = 10.0f;
            o.round = 1;
            o.show_top = 0;
            o.top_rim = o.ray_top = o.helix_line = o.helix_band = 0;
            break;
        case island:
            o.top_height = 20.0f;
            o.helix_top = 10.0f;
            o.round = 0;
            o.show_top = 0;
            o.top_rim = o.ray_top = o.helix_line = o.helix_band = 0;
            break;
        default:  // the gates
            o.top_height = o.helix_top = size;
            o.round = 0;
            o.top_rim = o.ray_top = o.helix_line = o.helix_band = 1;
            break;
    }
    const bool tall_sides = type == island;
    // Only an island gets tall sides.
    build_outline_lists(&o, false, colour, tall_sides, false, false, false, true);
    // A charge strip builds its lists a second time with the seventh flag set.
    if (type == charge_strip) build_outline_lists(&o, false, colour, tall_sides, false, false, true, true);
    // The scene worker records the shell pad, and may not compile the shell chain of its core.
    if (type == shell_pad && shell_pad_chain_shape(*p) >= 0)
        compile_shell_chain_levels(&model_library, shell_pad_chain_shape(*p));
    p->triggered = 0;
    // Emitter pads get contact kind 12, every other type 14.
    p->contact_kind = type == emitter_pad ? 12 : 14;
    const bool gate = type == bridge_gate || type == shape_gate;
    if (type == island || gate) p->wall_height = size;
    // Gates stop here, keeping their cleared, emitter and charge fields and taking no appendage
    // roll.
    if (gate) return;
    p->cleared = 0;
    p->emitter = type == emitter_pad ? 1 : 0;
    if (type == charge_strip) {
        p->charge_platform = 1;
        p->charge = 0;
        p->charge_limit = 150;
    }
    // One chance draw gives an island an appendage half the time; it comes after the lists because
    // its parts sit on the outline's segments.
    if (type == island && roll_chance(0.5f)) attach_platform_appendage(p);
}

// The candidate lives on the heap; only an accepted outline is copied into the slot at
// platform_count, and a refused call leaves the zone unchanged.
bool make_platform_outline(Zone* z, Vec2 a, Vec2 b, int32_t kind, float size, RectRecord* area, int32_t island_index,
                           bool maze_relaxed) {
    const auto candidate = std::make_unique<Outline>();
    init_outline(candidate.get());
    // The caller's area is inset by 50 here; pads pick centres inside the inset box, and the inset
    // rectangle bounds the crossing test.
    const InsetArea inset = inset_area(area, 50.0f);
    // Ends the program for every kind when the library holds no sample shapes.
    if (model_library.sample_count == 0) plat::fatal_exit(plat::ExitPlace::platforms_without_point_shapes);
    // A discarded draw, taken for every kind, keeps the stream in step.
    take_random_int();
    const int32_t owner = z->header.zone_index;
    // Snapshot of the platforms stored before this call.
    const PlacedSet placed(*z);
    bool accepted = false;
    Outline* chosen = candidate.get();
    std::unique_ptr<Outline> small;
    if (kind == platform_island) {
        // An island's traced boundary is accepted without any test.
        trace_island_boundary(z, island_index, candidate.get());
        accepted = true;
    } else if (kind == platform_strip) {
        // A strip of some length takes no draws, so every attempt after a refusal would build
        // and refuse the same strip; only a degenerate one (random directions) tries again.
        const bool degenerate = measure_length2(sub_vec2(b, a)) < 1e-6f;
        for (int32_t attempt = 0; attempt < platform_attempts && !accepted; ++attempt) {
            make_rect_outline(candidate.get(), a, b, size, owner);
            accepted = !crosses_any(placed, *candidate) && fits_area_and_maze(*z, *candidate, *area, maze_relaxed);
            // A strip of some length leaves after one attempt, whatever its result.
            if (!degenerate) break;
        }
    } else if (kind == platform_guarded_pad) {
        small = std::make_unique<Outline>();
        for (int32_t attempt = 0; attempt < platform_attempts && !accepted; ++attempt) {
            // Each attempt takes the draws of a new centre.
            const Vec2 c = pick_area_point(inset);
            init_outline(small.get());
            make_polygon_outline(candidate.get(), c, pad_sides, size * guard_scale, owner);
            make_polygon_outline(small.get(), c, pad_sides, size, owner);
            accepted = guard_is_clear(placed, *candidate, *small, size) &&
                       fits_area_and_maze(*z, *candidate, *area, maze_relaxed);
        }
        // The inner polygon is the one stored; after a refused search it is simply dropped by the
        // return below.
        chosen = small.get();
    } else {
        // Every other kind, the round pad included, searches for a plain polygon of the given
        // size.
        for (int32_t attempt = 0; attempt < platform_attempts && !accepted; ++attempt) {
            const Vec2 c = pick_area_point(inset);
            make_polygon_outline(candidate.get(), c, pad_sides, size, owner);
            accepted = pad_is_clear(placed, *candidate, size) && fits_area_and_maze(*z, *candidate, *area, maze_relaxed);
        }
    }
    if (!accepted) return false;
    // Only the outline is copied over the free slot; the slot's other fields stay as they were
    // until setup_platform.
    Platform& slot = z->platforms[z->platform_count];
    slot.outline = *chosen;
    if (kind == platform_island) {
        slot.island_index = island_index;
        build_outline_wall_list(&slot.outline, false);
        slot.wave_from[0] = slot.wave_from[1] = slot.wave_to[0] = slot.wave_to[1] = 0.0f;
        // The island's wave points are zeroed and its progress set to -1.
        slot.wave_progress = -1.0f;
    }
    append_platform(z);
    return true;
}

bool find_free_platform_spot(const Zone& z, Vec2* out) {
    RectRecord area = z.header.arena_rect;
    // An inset of 100 keeps the chosen point away from the arena rim.
    const InsetArea a = inset_area(&area, 100.0f);
    const SeededTable& table = model_library.seeded_table;
    // Tries the 1000 keys from 808 up in order and returns the first point that no platform
    // outline has within 25; being table lookups they take no stream draws and give the same point
    // for the same platforms.
    for (int32_t key = 808; key < 1808; ++key) {
        const int32_t e = seeded_entry(table, static_cast<uint32_t>(key));
        // x comes from the entry of the key's entry, y from the entry found by the chain walk.
        const float x = a.lo_x + unit_from_draw(seeded_entry(table, static_cast<uint32_t>(e))) * std::fabs(a.hi_x - a.lo_x);
        const int32_t g = walk_seeded_chain(&model_library, e, 10, 2);
        const float y = a.lo_y + unit_from_draw(seeded_entry(table, static_cast<uint32_t>(g))) * std::fabs(a.hi_y - a.lo_y);
        const Vec2 p{x, y};
        bool near = false;
        // The first platform outline found near the point ends the check.
        for (int32_t k = 0; k < z.platform_count && !near; ++k) near = test_point_near_outline(z.platforms[k].outline, p, 25.0f);
        if (near) continue;
        *out = p;
        return true;
    }
    return false;
}

void place_platforms_from_shape(Zone* z, PlatformType type, int32_t shape_key, int32_t divisor, RectRecord area,
                                float size, float max_length, bool random_size) {
    // The strips need shapes; the placer would end the program without them all the same.
    if (model_library.sample_count == 0) plat::fatal_exit(plat::ExitPlace::platforms_without_point_shapes);
    // Sample points are scaled so the shape's bounds fill the area less 25, and centred on the
    // area.
    const float w = rect_width(area), h = rect_height(area);
    const float cx = area.c0.x + w / 2.0f, cy = area.c3.y + h / 2.0f;
    const int32_t shape = shape_key % model_library.sample_count;
    const int32_t n = model_library.sample_point_counts[shape];
    const RectRecord& sb = model_library.sample_bounds[shape];
    // Example: an area 1000 wide and a shape 10 wide give sx = (1000 - 25) / 10 = 97.5.
    const float sx = (w - 25.0f) / rect_width(sb);
    const float sy = (h - 25.0f) / rect_height(sb);
    // A divisor of 0, or one above the point count (step 0), places nothing.
    if (divisor == 0) return;
    const int32_t step = n / divisor;
    if (step <= 0) return;
    // Points are kept only inside the area inset by 25 on each side.
    const float lo_x = std::min(area.c0.x, area.c2.x) + 25.0f, hi_x = std::max(area.c0.x, area.c2.x) - 25.0f;
    const float lo_y = std::min(area.c0.y, area.c1.y) + 25.0f, hi_y = std::max(area.c0.y, area.c1.y) - 25.0f;
    std::vector<Vec2> kept;
    // Example: 200 points and divisor 8 give step 25 and points 0, 25, …, 175, eight before the
    // area filter.
    for (int32_t k = 0; k < n; k += step) {
        const SamplePoint& sp = model_library.sample_points[shape][k];
        const Vec2 p{sp.x * sx + cx, sp.y * sy + cy};
        if (lo_x <= p.x && p.x <= hi_x && lo_y <= p.y && p.y <= hi_y) kept.push_back(p);
    }
    const float span = std::max(w, h);
    const float limit = span * span;
    const float colour[3] = {0.0f, 0.0f, 0.0f};
    const int32_t m = static_cast<int32_t>(kept.size());
    for (int32_t i = 0; i < m; ++i) {
        int32_t nearest = -1;
        // Each kept point is joined to its nearest later point below span × span; the last kept
        // point never starts a strip.
        float best = limit;
        for (int32_t j = i + 1; j < m; ++j) {
            const float d = measure_distance2(kept[j], kept[i]);
            if (d < best) best = d, nearest = j;
        }
        if (nearest < 0) continue;
        const Vec2 v = sub_vec2(kept[nearest], kept[i]);
        const float d = measure_length2(v);
        // Strip length is the gap less 25, clamped to 10..max_length: a gap of 100 with max_length
        // 60 gives 60.
        const float length = std::min(std::max(d - 25.0f, 10.0f), max_length);
        Vec2 dir;
        if (d < 1e-7f) {
            // Coincident points get a random unit direction instead.
            make_random_vec2(&dir, 1.0f, true);
            dir = scale_vec2(dir, 1.0f / measure_length2(dir));
        } else {
            dir = scale_vec2(v, 1.0f / d);
        }
        // A copy, since make_platform_outline insets the rectangle in place; each strip starts
        // from the full area.
        RectRecord copy = area;
        // Strips are 10 wide; a refused strip is skipped and no platform is set up.
        if (!make_platform_outline(z, kept[i], add_vec2(kept[i], scale_vec2(dir, length)), platform_strip, 10.0f, &copy,
                                   0, false))
            continue;
        // The scale takes a draw only when random_size is set, giving 0.5..1 times size.
        const float s = random_size ? take_random_unit() * 0.5f + 0.5f : 1.0f;
        setup_platform(&z->platforms[z->platform_count - 1], type, s * size, z->header.zone_index, colour, colour);
    }
}

void place_platforms_on_bridges_alt(Zone* z, float size) {
    const MazeGraph& g = z->maze;
    const float colour[3] = {0.0f, 0.0f, 0.0f};
    int32_t placed = 0;
    // Looks at every fifth live maze line, stopping once 15 gates stand.
    for (int32_t j = 0; j < g.line_count && placed < 15; ++j) {
        if (!g.lines_a[j].live || j % 5 != 0) continue;
        const OutlineSegment& la = g.lines_a[j];
        const OutlineSegment& lb = g.lines_b[j];
        const Vec2 mid_a = scale_vec2(add_vec2(la.start, la.end), 0.5f);
        const Vec2 mid_b = scale_vec2(add_vec2(lb.start, lb.end), 0.5f);
        // The point between the two lines' midpoints marks the bridge's inner side.
        const Vec2 middle = scale_vec2(add_vec2(mid_a, mid_b), 0.5f);
        Vec2 dir = sub_vec2(la.end, la.start);
        normalize_vec2(&dir);
        const Vec2 s1 = add_vec2(la.start, scale_vec2(dir, 10.0f));
        // The gate line is line a shortened by 10 at each end.
        const Vec2 e1 = sub_vec2(la.end, scale_vec2(dir, 10.0f));
        Vec2 n{-(e1.y - s1.y), e1.x - s1.x};
        normalize_vec2(&n);
        // n is turned to point toward the middle, so subtracting it shifts the gate 32 away from
        // the bridge, outside line a.
        if (!test_same_direction2(sub_vec2(middle, s1), n)) n = scale_vec2(n, -1.0f);
        const Vec2 s2 = sub_vec2(s1, scale_vec2(n, 32.0f));
        const Vec2 e2 = sub_vec2(e1, scale_vec2(n, 32.0f));
        // One discarded draw per line considered, placed or not.
        take_random_int();
        Platform& slot = z->platforms[z->platform_count];
        // Built straight into the free slot; a refused candidate stays there uncounted and the
        // next one overwrites it.
        make_rect_outline(&slot.outline, s2, e2, 2.5f, z->header.zone_index);
        bool blocked = false;
        for (int32_t k = 0; k < z->platform_count && !blocked; ++k)
            blocked = test_outlines_intersect(slot.outline, z->platforms[k].outline);
        // Tested against every stored platform outline and strictly against the maze.
        if (blocked || test_outline_against_maze(g, slot.outline, false, false)) continue;
        setup_platform(&slot, PlatformType::bridge_gate, size, z->header.zone_index, colour, colour);
        append_platform(z);
        ++placed;
    }
}

void add_platforms_on_islands(Zone* z) {
    Landscape* land = z->landscape;
    // No landscape, no island floors.
    if (land == nullptr) return;
    const float dark[3] = {0.2f, 0.2f, 0.2f}, light[3] = {0.4f, 0.4f, 0.4f};
    static const float sizes[3] = {250.0f, 100.0f, 400.0f};
    // Island 0 is skipped; only textured islands get a floor.
    for (int32_t j = 1; j < land->island_count; ++j) {
        if (!land->islands[j].textured) continue;
        RectRecord none{};
        // The island kind is always accepted, so the new platform is the last slot; the rectangle
        // is unused for this kind.
        make_platform_outline(z, Vec2{}, Vec2{}, platform_island, 0.0f, &none, j, false);
        // The size draw follows the outline's draws and comes before set-up's draws.
        const float size = sizes[take_random_int() % 3];
        const int32_t slot = z->platform_count - 1;
        setup_platform(&z->platforms[slot], PlatformType::island, size, z->header.zone_index, dark, light);
        LandscapeIsland& isl = land->islands[j];
        isl.platform_size = size;
        // The island's radius is at least the platform size.
        isl.radius = std::max(size, compute_rect_centre_radius(isl.texture_rect));
        isl.platform_index = slot;
        // The top of the island's floor platform (its walls rise around it): the ship lands
        // there, and an island with a top carries craft.
        isl.top_height = z->platforms[slot].outline.top_height;
    }
}
