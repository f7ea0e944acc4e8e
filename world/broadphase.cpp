/*
 * Builds and queries a zone's 16 × 16 grid of wall-piece lists over its arena rectangle. Building
 * tests each piece against each cell's edges and box and appends an entry naming the piece by
 * kind, owner and segment index; cells are filled in parallel. Entries are never removed: queries
 * resolve them through get_broadphase_piece and filter them by height and by whether the piece
 * still blocks, so a piece that opens later stays listed but is skipped. sweep_path_broadphase
 * finds the nearest crossing of a move, find_maze_element_at the bridge or hub under a point.
 */
#include "world/broadphase.h"
#include "math/rect.h"

#include <algorithm>
#include <cmath>

#include "math/float_convert.h"
#include "math/geometry.h"
#include "world/maze_queries.h"
#include "world/zone.h"

namespace {

struct CellBounds {
    float left, right, top, bottom;
    Vec2 top_left, bottom_left, bottom_right, top_right;
};

CellBounds measure_cell(const Zone& z, int32_t c, int32_t r) {
    const RectRecord& a = z.header.arena_rect;
    // Each cell is a sixteenth of the arena each way; with c0 at (0, 160) and a 160 by 160 arena,
    // cell (2, 3) spans x 20 to 30 and y 130 down to 120, rows counting down from c0.y.
    const float w = rect_width(a) / 16.0f, h = rect_height(a) / 16.0f;
    const float fc = static_cast<float>(c), fr = static_cast<float>(r);
    CellBounds b;
    b.left = a.c0.x + fc * w;
    b.right = a.c0.x + (fc + 1.0f) * w;
    b.top = a.c0.y - fr * h;
    b.bottom = a.c0.y - (fr + 1.0f) * h;
    b.top_left = Vec2{b.left, b.top};
    b.bottom_left = Vec2{b.left, b.bottom};
    // The right-hand corners take y from c2 rather than c0, so the edges tested for crossings can
    // form a parallelogram while left, right, top and bottom stay the c0-based box used for
    // containment.
    b.bottom_right = Vec2{b.right, a.c2.y - (fr + 1.0f) * h};
    b.top_right = Vec2{b.right, a.c2.y - fr * h};
    return b;
}

bool segment_in_cell(const CellBounds& b, Vec2 p, Vec2 q) {
    Vec2 hit;
    if (intersect_segments2(p, q, b.top_left, b.bottom_left, &hit, true) ||
        intersect_segments2(p, q, b.bottom_left, b.bottom_right, &hit, true) ||
        intersect_segments2(p, q, b.bottom_right, b.top_right, &hit, true) ||
        intersect_segments2(p, q, b.top_right, b.top_left, &hit, true))
        return true;
    // With no edge crossed, only a segment lying wholly within the box counts.
    return std::min(p.x, q.x) >= b.left && std::min(p.y, q.y) >= b.bottom && std::max(p.x, q.x) <= b.right &&
           std::max(p.y, q.y) <= b.top;
}

void append_entry(BroadPhaseCell* cell, int32_t kind, int32_t owner, int32_t segment, bool with_segment) {
    // Line entries pass with_segment false and leave segment unwritten; get_broadphase_piece does
    // not read it for those kinds.
    BroadPhaseEntry& e = cell->entries[cell->count];
    e.kind = kind;
    e.owner = owner;
    if (with_segment) e.segment = segment;
    if (++cell->count > broadphase_cell_capacity - 1) cell->count = broadphase_cell_capacity - 1;
}

void add_outline_pieces(BroadPhaseCell* cell, const CellBounds& b, const Outline& o, int32_t kind, int32_t owner) {
    for (int32_t s = 0; s < o.segment_count; ++s)
        if (o.segments[s].live && segment_in_cell(b, o.segments[s].start, o.segments[s].end))
            append_entry(cell, kind, owner, s, true);
}

void add_platform_pieces(const Zone& z, BroadPhaseCell* cell, const CellBounds& b, int32_t first, int32_t last) {
    for (int32_t p = first; p <= last; ++p)
        if (!z.platforms[p].collision_off) add_outline_pieces(cell, b, z.platforms[p].outline, broadphase_platform, p);
}

}  // namespace

const OutlineSegment& get_broadphase_piece(const Zone& z, const BroadPhaseEntry& e) {
    switch (e.kind) {
        case broadphase_line_a: return z.maze.lines_a[e.owner];
        case broadphase_line_b: return z.maze.lines_b[e.owner];
        case broadphase_hub: return z.maze.hub_outlines[e.owner].segments[e.segment];
        case broadphase_wall: return z.walls[e.owner].segments[e.segment];
        // Kind 5 and any unknown kind resolve as a platform segment.
        default: return z.platforms[e.owner].outline.segments[e.segment];
    }
}

bool test_broadphase_piece_in_reach(const Zone& z, const BroadPhaseEntry& e, float height, float band) {
    const float floor = z.header.base_height;
    if (e.kind == broadphase_platform) {
        const float h = z.platforms[e.owner].wall_height;
        // A platform with walls reaches from band below its floor to band above its top: floor 0,
        // height 50 and band 5 take heights from −5 up to but not including 55.
        if (h > 0.01f) return floor - band <= height && height < floor + h + band;
    }
    // Other pieces, and platforms of at most 0.01 height, count only within band of the floor
    // itself.
    return std::fabs(height - floor) < band;
}

bool test_broadphase_piece_present(const Zone& z, const BroadPhaseEntry& e) {
    switch (e.kind) {
        case broadphase_line_a: return z.maze.lines_a[e.owner].live;
        case broadphase_line_b: return z.maze.lines_b[e.owner].live;
        case broadphase_hub:
            return !z.maze.hubs[e.owner].rim_open && z.maze.hub_outlines[e.owner].segments[e.segment].live;
        case broadphase_wall: return !z.walls[e.owner].open;
        default: return !z.platforms[e.owner].collision_off;
    }
}

int32_t compute_broadphase_column(const Zone& z, float x) {
    const RectRecord& a = z.header.arena_rect;
    // With the arena starting at x 0 and 160 wide, x 25 gives 2.5 and column 2; points outside the
    // arena give columns outside 0..15.
    return truncate_to_int32((x - a.c0.x) / rect_width(a) * 16.0f);
}

int32_t compute_broadphase_row(const Zone& z, float y) {
    const RectRecord& a = z.header.arena_rect;
    return truncate_to_int32((a.c0.y - y) / rect_height(a) * 16.0f);
}

bool test_segment_in_broadphase_cell(const Zone& z, int32_t c, int32_t r, Vec2 a, Vec2 b) {
    return segment_in_cell(measure_cell(z, c, r), a, b);
}

void build_broadphase_grid(Zone* z) {
    const MazeGraph& g = z->maze;
#pragma omp parallel for schedule(dynamic)
    for (int32_t index = 0; index < broadphase_cells; ++index) {
        // c = index / 16 and r = index % 16 name the same cell as element c × 16 + r.
        const int32_t c = index / broadphase_side, r = index % broadphase_side;
        const CellBounds b = measure_cell(*z, c, r);
        // Each iteration writes only its own cell, which is what lets them run in parallel.
        BroadPhaseCell* cell = &z->broadphase.cells[index];
        for (int32_t k = 0; k < g.line_count; ++k)
            if (g.lines_a[k].live && segment_in_cell(b, g.lines_a[k].start, g.lines_a[k].end))
                append_entry(cell, broadphase_line_a, k, 0, false);
        for (int32_t k = 0; k < g.line_count_b; ++k)
            if (g.lines_b[k].live && segment_in_cell(b, g.lines_b[k].start, g.lines_b[k].end))
                append_entry(cell, broadphase_line_b, k, 0, false);
        for (int32_t h = 0; h < g.hub_count; ++h)
            if (g.hubs[h].live && g.hub_outlines[h].segment_count >= 1)
                add_outline_pieces(cell, b, g.hub_outlines[h], broadphase_hub, h);
        for (int32_t w = 0; w < z->wall_count; ++w) {
            const Wall& wall = z->walls[w];
            // Walls open at build time are never entered; test_broadphase_piece_present still
            // checks open for the walls that are.
            if (wall.open) continue;
            for (int32_t s = 0; s < wall.segment_count; ++s)
                if (wall.segments[s].live && segment_in_cell(b, wall.segments[s].start, wall.segments[s].end))
                    append_entry(cell, broadphase_wall, w, s, true);
        }
        add_platform_pieces(*z, cell, b, 0, z->platform_count - 1);
    }
}

void add_platforms_to_broadphase(Zone* z, int32_t first, int32_t last) {
    if (first > last) return;
#pragma omp parallel for schedule(dynamic)
    for (int32_t index = 0; index < broadphase_cells; ++index) {
        const CellBounds b = measure_cell(*z, index / broadphase_side, index % broadphase_side);
        add_platform_pieces(*z, &z->broadphase.cells[index], b, first, last);
    }
}

bool sweep_path_broadphase(const Zone& z, Vec2 start, Vec2 delta, float height, float band, Vec2* displacement,
                           int32_t* kind, int32_t* owner) {
    // A move shorter than 0.0001 is no hit, and the outputs stay as they were.
    if (std::sqrt(double(delta.x) * delta.x + double(delta.y) * delta.y) < 0.0001) return false;
    const Vec2 end = add_vec2(start, delta);
    const int32_t cs = compute_broadphase_column(z, start.x), ce = compute_broadphase_column(z, end.x);
    const int32_t rs = compute_broadphase_row(z, start.y), re = compute_broadphase_row(z, end.y);
    // Cells between the endpoints' columns and rows, clamped to 0..15 with an exclusive upper end:
    // columns 3 and 1 give c_lo 1 and c_hi 4.
    const int32_t c_lo = std::max(0, std::min(cs, ce)), c_hi = std::min(15, std::max(cs, ce)) + 1;
    const int32_t r_lo = std::max(0, std::min(rs, re)), r_hi = std::min(15, std::max(rs, re)) + 1;
    // Both endpoints left of, or both right of, the arena leave the column range empty; an empty
    // row range simply skips the loops.
    if (c_lo >= c_hi) return false;
    Vec2 current = delta;
    bool found = false;
    int32_t hit_kind = 0, hit_owner = 0;
    for (int32_t c = c_lo; c < c_hi; ++c)
        for (int32_t r = r_lo; r < r_hi; ++r) {
            const BroadPhaseCell& cell = z.broadphase.cells[c * broadphase_side + r];
            // In a re-rolled zone the first kept_count entries are skipped, so only pieces
            // appended after them are swept.
            for (int32_t i = z.rerolled ? cell.kept_count : 0; i < cell.count; ++i) {
                const BroadPhaseEntry& e = cell.entries[i];
                if (!test_broadphase_piece_in_reach(z, e, height, band) || !test_broadphase_piece_present(z, e)) continue;
                const OutlineSegment& s = get_broadphase_piece(z, e);
                Vec2 crossing;
                // Tested against start + current, the move cut short at the nearest crossing so
                // far, so a later piece wins only if it is nearer; the result is the nearest hit
                // whatever the cell order, and a piece listed in several cells is just tested
                // again.
                if (!intersect_segments2(start, add_vec2(start, current), s.start, s.end, &crossing, true)) continue;
                found = true;
                hit_kind = e.kind;
                hit_owner = e.owner;
                current = sub_vec2(crossing, start);
            }
        }
    if (!found) return false;
    *displacement = current;
    *kind = hit_kind;
    *owner = hit_owner;
    return true;
}

bool find_maze_element_at(const MazeGraph& g, const Zone& z, Vec2 p, bool* on_bridge, int32_t* bridge_index,
                          int32_t* hub_index) {
    *bridge_index = -1;
    *hub_index = -1;
    *on_bridge = false;
    // The search square reaches the larger of the bridge half width and the hub radius around the
    // point.
    const float a = std::max(g.half_width, g.hub_radius);
    const auto clamp_cell = [](int32_t v) { return std::clamp(v, 0, broadphase_side - 1); };
    const int32_t c_lo = clamp_cell(compute_broadphase_column(z, p.x - a));
    const int32_t c_hi = clamp_cell(compute_broadphase_column(z, p.x + a));
    // Rows grow as y falls, so p.y + a gives the lower row bound.
    const int32_t r_lo = clamp_cell(compute_broadphase_row(z, p.y + a));
    const int32_t r_hi = clamp_cell(compute_broadphase_row(z, p.y - a));
    for (int32_t c = c_lo; c <= c_hi; ++c)
        for (int32_t r = r_lo; r <= r_hi; ++r) {
            const BroadPhaseCell& cell = z.broadphase.cells[c * broadphase_side + r];
            for (int32_t i = 0; i < cell.count; ++i) {
                const BroadPhaseEntry& e = cell.entries[i];
                if (e.kind == broadphase_line_a || e.kind == broadphase_line_b) {
                    // Both edge lines of the bridge must be live, whichever of the two the entry
                    // names, before test_point_on_bridge decides.
                    if (g.lines_a[e.owner].live && g.lines_b[e.owner].live && test_point_on_bridge(g, p, e.owner)) {
                        *on_bridge = true;
                        *bridge_index = e.owner;
                        return true;
                    }
                } else if (e.kind == broadphase_hub) {
                    const Outline& o = g.hub_outlines[e.owner];
                    // Hubs are tested against their outline's centre and radius; walls and
                    // platforms in the cells are ignored.
                    if (g.hubs[e.owner].live && measure_distance2(p, o.centre) < o.radius) {
                        *hub_index = e.owner;
                        return true;
                    }
                }
            }
        }
    return false;
}
