// Flattening the raw heights into playable ground: levelling under the maze and platforms,
// clearings and lines, ramps, holes round charge platforms, smoothing, low ground and shore.
//
// The levelling and ramp passes test a cell only against the features of its block of a grid:
// a feature is listed in every block it may reach (its ramp plus a margin), in feature order.
// A feature beyond its ramp multiplies by exactly 1, and only the first levelling hit counts,
// so the result is the one of testing every feature.
#include <algorithm>
#include <cmath>
#include <vector>

#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "models/progress_codes.h"
#include "platform/platform.h"
#include "world/landscape.h"
#include "world/landscape_flatten.h"
#include "world/landscape_queries.h"
#include "world/zone.h"

namespace {


using FeatureKind = FlattenFeatureKind;
using Feature = FlattenFeature;

// Holds a ramp factor in 0..1; NaN gives 0 because it fails the >= test.
float clamp_factor(float f) {
    if (!(f >= 0.0f)) return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

float point_distance(Vec2 p, Vec2 q) {
    const float dx = p.x - q.x, dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

// t is the projection of p - a on b - a before dividing by its squared length, so t <= 0 puts the
// nearest point at a and t >= l2 at b. Between them, Pythagoras gives the distance to the line: a
// = (0,0), b = (10,0), p = (5,3) give t = 50, l2 = 100, d2 = 34 - 25 = 9, distance 3.
float segment_distance(Vec2 p, Vec2 a, Vec2 b) {
    const float dx = p.x - a.x, dy = p.y - a.y;
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float t = dx * ex + dy * ey;
    if (t <= 0.0f) return std::sqrt(dx * dx + dy * dy);
    const float l2 = ex * ex + ey * ey;
    if (t >= l2) return point_distance(p, b);
    // Rounding can take a point on the line below 0: it lies on the line.
    const float d2 = (dx * dx + dy * dy) - t * t / l2;
    return d2 > 0.0f ? std::sqrt(d2) : 0.0f;
}

// Bridges and lines measure to their segment; hubs, platforms and clearings measure to their point
// a.
float feature_distance(const Feature& f, Vec2 p) {
    return f.kind == FeatureKind::bridge || f.kind == FeatureKind::line ? segment_distance(p, f.a, f.b)
                                                                         : point_distance(p, f.a);
}

// The ramp factor of a feature beyond its reach.
float ramp_factor(const Feature& f, float d) {
    // Each factor is 0 at the feature's reach and grows linearly; clamp_factor holds it at 1 past
    // the ramp's end. A clearing of reach 100 gives 0.5 at distance 150 and 1 at 200.
    switch (f.kind) {
        case FeatureKind::bridge: return (d - f.reach) / (f.reach + 50.0f);
        case FeatureKind::hub: return (d - f.reach) / (f.reach + 50.0f);
        case FeatureKind::platform: return (d - f.reach) / (2.0f * (f.r + 50.0f));
        case FeatureKind::clearing: return (d - f.reach) / f.reach;
        case FeatureKind::line: return (d - line_clearance) * 0.00666666683f;
    }
    return 1.0f;
}

// How far a feature can change a cell (its ramp's end), or a negative value when the
// parameters leave no bound (every block lists it).
double feature_influence(const Feature& f) {
    double reach = std::fabs(static_cast<double>(f.reach));
    switch (f.kind) {
        case FeatureKind::bridge:
        case FeatureKind::hub:
            // A denominator of 0 or less leaves the ramp with no end, so the feature counts as
            // unbounded.
            if (!(f.reach + 50.0f > 0.0f)) return -1.0;
            // The factor reaches 1 where d - reach = reach + 50, so the ramp ends at 2 x reach +
            // 50: a reach of 100 ends at 250.
            reach = 2.0 * reach + 50.0;
            break;
        case FeatureKind::platform:
            if (!(f.r + 50.0f > 0.0f)) return -1.0;
            // The factor reaches 1 where d - reach = 2(r + 50), so the ramp ends at reach + 2r +
            // 100.
            reach = reach + 2.0 * std::fabs(static_cast<double>(f.r)) + 100.0;
            break;
        case FeatureKind::clearing: reach = 2.0 * reach; break;
        case FeatureKind::line: reach = 2.0 * line_clearance; break;
    }
    if (!std::isfinite(reach) || !std::isfinite(f.a.x) || !std::isfinite(f.a.y) || !std::isfinite(f.b.x) ||
        !std::isfinite(f.b.y))
        return -1.0;
    // Rounding of the single-precision tests near the ramp's end.
    const double scale = std::max({std::fabs(f.a.x), std::fabs(f.a.y), std::fabs(f.b.x), std::fabs(f.b.y), 1.0f});
    // Widened relative to the reach and to the size of the coordinates, plus one unit: a clearing
    // of reach 100 with coordinates up to 1000 gives 200 x 1.0001 + 0.1 + 1 = 201.12.
    return reach * (1.0 + 1e-4) + 1e-4 * scale + 1.0;
}

double segment_distance_exact(double px, double py, Vec2 a, Vec2 b) {
    const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
    const double dx = px - a.x, dy = py - a.y;
    const double l2 = ex * ex + ey * ey;
    double t = l2 > 0.0 ? (dx * ex + dy * ey) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = dx - t * ex, qy = dy - t * ey;
    return std::sqrt(qx * qx + qy * qy);
}

// Blocks of 8 x 8 cells, each with its features in feature order (compressed rows).
constexpr int32_t block_cells = 8;
constexpr int32_t block_side = landscape_side / block_cells;

// The features of block b are items[starts[b]] up to, but not including, items[starts[b + 1]],
// each an index into features.
struct FeatureGrid {
    std::vector<Feature> features;
    std::vector<int32_t> starts;  // block_side^2 + 1
    std::vector<int32_t> items;
};

// Without a usable bound it puts the feature into all blocks. That happens with every_feature, a
// negative influence, arena corners that do not run the expected way, or a zero or non-finite
// block size.
void build_feature_grid(FeatureGrid* g, const RectRecord& arena, bool every_feature) {
    const double x0 = arena.c0.x, y3 = arena.c3.y;
    const double w = std::fabs(double(arena.c2.x) - arena.c0.x), h = std::fabs(double(arena.c0.y) - arena.c3.y);
    const double bw = w / block_side, bh = h / block_side;
    // A block is kept when its centre lies within the feature's influence plus this margin, which
    // widens the centre test to the rest of the block.
    const double half_diag = 0.5 * std::sqrt(bw * bw + bh * bh) + 1.0;
    // Cell points run from c0.x towards c2.x and from c3.y towards c0.y.
    const bool ordered = arena.c2.x > arena.c0.x && arena.c0.y > arena.c3.y;
    const int32_t blocks = block_side * block_side;
    std::vector<std::vector<int32_t>> lists(blocks);
    // Features are appended in order, so each block's list stays in feature order, which the
    // first-hit rule of level_landscape_cells relies on.
    for (int32_t k = 0; k < static_cast<int32_t>(g->features.size()); ++k) {
        const Feature& f = g->features[k];
        const double reach = feature_influence(f);
        int32_t i0 = 0, i1 = block_side - 1, j0 = 0, j1 = block_side - 1;
        const bool bounded = !every_feature && reach >= 0.0 && ordered && bw > 0.0 && bh > 0.0 && std::isfinite(bw) && std::isfinite(bh);
        if (bounded) {
            const double lo_x = std::min(f.a.x, f.b.x) - reach - half_diag, hi_x = std::max(f.a.x, f.b.x) + reach + half_diag;
            const double lo_y = std::min(f.a.y, f.b.y) - reach - half_diag, hi_y = std::max(f.a.y, f.b.y) + reach + half_diag;
            // Clamping to -1..block_side before the cast keeps huge coordinates from overflowing
            // the int. A box wholly outside the arena ends with i0 > i1 or j0 > j1, and no block
            // is listed.
            i0 = static_cast<int32_t>(std::clamp(std::floor((lo_x - x0) / bw), -1.0, double(block_side)));
            i1 = static_cast<int32_t>(std::clamp(std::floor((hi_x - x0) / bw), -1.0, double(block_side)));
            j0 = static_cast<int32_t>(std::clamp(std::floor((lo_y - y3) / bh), -1.0, double(block_side)));
            j1 = static_cast<int32_t>(std::clamp(std::floor((hi_y - y3) / bh), -1.0, double(block_side)));
            i0 = std::max(i0, 0), j0 = std::max(j0, 0);
            i1 = std::min(i1, block_side - 1), j1 = std::min(j1, block_side - 1);
        }
        for (int32_t bi = i0; bi <= i1; ++bi)
            for (int32_t bj = j0; bj <= j1; ++bj) {
                if (bounded) {
                    const double cx = x0 + (bi + 0.5) * bw, cy = y3 + (bj + 0.5) * bh;
                    const double d = f.kind == FeatureKind::bridge || f.kind == FeatureKind::line
                                         ? segment_distance_exact(cx, cy, f.a, f.b)
                                         : std::hypot(cx - f.a.x, cy - f.a.y);
                    // Drops corner blocks of the box whose centre lies farther from the feature
                    // than its influence plus half_diag.
                    if (d > reach + half_diag) continue;
                }
                lists[bi * block_side + bj].push_back(k);
            }
    }
    // Running sums of the list sizes give the starts: sizes 2, 0, 3 give starts 0, 2, 2, 5.
    g->starts.assign(blocks + 1, 0);
    for (int32_t b = 0; b < blocks; ++b) g->starts[b + 1] = g->starts[b] + static_cast<int32_t>(lists[b].size());
    g->items.resize(g->starts[blocks]);
    for (int32_t b = 0; b < blocks; ++b) std::copy(lists[b].begin(), lists[b].end(), g->items.begin() + g->starts[b]);
}

struct CellPoint {
    const RectRecord& arena;
    Vec2 operator()(int32_t i, int32_t j) const {
        return Vec2{arena.c0.x + (arena.c2.x - arena.c0.x) * static_cast<float>(i) / 1024.0f,
                    arena.c3.y + (arena.c0.y - arena.c3.y) * static_cast<float>(j) / 1024.0f};
    }
};

// The range runs from column i0 up to, but not including, i1, and from row j0 up to, but not
// including, j1.
struct Hole {
    Vec2 centre;
    float r;
    int32_t i0, i1, j0, j1;
};

// Six rounds of holes round every charge platform, applied to each cell in their order.
void cut_charge_holes(Zone* z) {
    Landscape* l = z->landscape;
    const CellPoint point{z->header.arena_rect};
    std::vector<Hole> holes;
    // s takes the values 0, 8, ..., 40 and offsets each charge platform's seed, giving six rounds.
    for (int32_t s = 0; s <= 40; s += 8) {
        show_model_progress(progress_charge_holes);
        for (int32_t p = 0; p < z->platform_count; ++p) {
            const Platform& pl = z->platforms[p];
            if (!pl.charge_platform) continue;
            const uint32_t u = static_cast<uint32_t>(pl.seed) + static_cast<uint32_t>(s);
            // Two seeded values form a direction normalised to unit length; a pair that is nearly
            // zero falls back to +x, so there is no division by a tiny length.
            float v = seeded_unit_value(&model_library, u, 1);
            float w = seeded_unit_value(&model_library, u + 1, 1);
            const float len = std::sqrt(v * v + w * w);
            if (len < 1e-5f) {
                v = 1.0f, w = 0.0f;
            } else {
                v /= len, w /= len;
            }
            const float cx = pl.outline.centre.x, cy = pl.outline.centre.y, r = pl.outline.radius;
            // The hole sits 2r from the platform's centre along that direction, and its cell range
            // spans 8r on each side of the platform's centre.
            holes.push_back(Hole{Vec2{cx + 2.0f * r * v, cy + 2.0f * r * w}, r,
                                 lookup_landscape_column(l->rect, cx - 8.0f * r),
                                 lookup_landscape_column(l->rect, cx + 8.0f * r),
                                 lookup_landscape_row(l->rect, cy - 8.0f * r), lookup_landscape_row(l->rect, cy + 8.0f * r)});
        }
    }
    if (holes.empty()) return;
#pragma omp parallel for schedule(dynamic, 16)
    // Each thread owns whole rows i and applies the holes in their listed order, so writes never
    // overlap and each cell sees the same sequence a serial run would give.
    for (int32_t i = 0; i < landscape_side; ++i)
        for (const Hole& h : holes) {
            if (i < h.i0 || i >= h.i1) continue;
            for (int32_t j = h.j0; j < h.j1; ++j) {
                const int32_t k = landscape_index(i, j);
                const float d = point_distance(point(i, j), h.centre);
                // Beyond 2r the height scales by (d - 2r) / 2r, reaching 1 at 4r: with r = 10, a
                // cell at distance 30 keeps half its height. Within 2r the cell stops being
                // ground.
                if (d > 2.0f * h.r) {
                    l->heights[k] *= clamp_factor((d - 2.0f * h.r) / (2.0f * h.r));
                } else {
                    l->cells[k].flags &= static_cast<uint8_t>(~cell_ground);
                    l->heights[k] = 0.0f;
                }
            }
        }
}

constexpr float seventh = 0.14285715f;

// A seven-cell box filter along i, then along j, with indices held inside the landscape at its
// edges. Afterwards the outer ring is set to 0.
void smooth_heights(float* h) {
    const auto at = [](int32_t k) { return std::clamp(k, 0, landscape_side - 1); };
    // Along i in place: every row j is its own running filter.
#pragma omp parallel for schedule(static)
    for (int32_t jb = 0; jb < landscape_side; jb += 16) {
        for (int32_t i = 0; i < landscape_side; ++i)
            for (int32_t j = jb; j < jb + 16; ++j) {
                const auto v = [&](int32_t d) { return h[landscape_index(at(i + d), j)]; };
                // The filter works in place, so the taps at i - 1 to i - 3 read values this pass
                // has already filtered.
                h[landscape_index(i, j)] = (v(2) + v(3) + v(1) + v(0) + v(-1) + v(-2) + v(-3)) * seventh;
            }
    }
    // Along j in place, column by column.
#pragma omp parallel for schedule(static)
    for (int32_t i = 0; i < landscape_side; ++i) {
        float* c = h + landscape_index(i, 0);
        for (int32_t j = 0; j < landscape_side; ++j)
            c[j] = (c[at(j + 2)] + c[at(j + 3)] + c[at(j + 1)] + c[j] + c[at(j - 1)] + c[at(j - 2)] + c[at(j - 3)]) *
                   seventh;
    }
    for (int32_t k = 0; k < landscape_side; ++k) {
        h[landscape_index(k, 0)] = h[landscape_index(k, landscape_side - 1)] = 0.0f;
        h[landscape_index(0, k)] = h[landscape_index(landscape_side - 1, k)] = 0.0f;
    }
}

}  // namespace

// In scan order a zeroed cell reads as low for the cells after it. Only a high cell can change
// a neighbour's test by being zeroed, and it is zeroed only when all eight neighbours are low
// from the start (a high cell after it would be one that is not). So a cell is zeroed when
// every neighbour is low from the start or is such an isolated high cell before it: each cell
// on its own, with the scan's result.
void remove_low_ground(Landscape* l) {
    float* h = l->heights;
    const auto at = [](int32_t i, int32_t j) { return i >= 0 && j >= 0 && i < landscape_side && j < landscape_side; };
    std::vector<uint8_t> low(landscape_cell_count), isolated(landscape_cell_count);
#pragma omp parallel for schedule(static)
    for (int32_t k = 0; k < landscape_cell_count; ++k) low[k] = h[k] < 0.03f;
    // True when every in-bounds neighbour is low or is accepted by also. also is given the
    // neighbour's index and whether it comes earlier in scan order, meaning an earlier row, or the
    // same row at a smaller j.
    const auto neighbours_low = [&](int32_t i, int32_t j, auto also) {
        for (int32_t di = -1; di <= 1; ++di)
            for (int32_t dj = -1; dj <= 1; ++dj) {
                if (!(di || dj) || !at(i + di, j + dj)) continue;
                const int32_t n = landscape_index(i + di, j + dj);
                if (!low[n] && !also(n, di < 0 || (di == 0 && dj < 0))) return false;
            }
        return true;
    };
#pragma omp parallel for schedule(static)
    for (int32_t i = 0; i < landscape_side; ++i)
        for (int32_t j = 0; j < landscape_side; ++j) {
            const int32_t k = landscape_index(i, j);
            isolated[k] = !low[k] && neighbours_low(i, j, [](int32_t, bool) { return false; });
        }
#pragma omp parallel for schedule(static)
    for (int32_t i = 0; i < landscape_side; ++i)
        for (int32_t j = 0; j < landscape_side; ++j) {
            // Both passes read only low and isolated, so rows can run in any order and give the
            // result of the serial scan.
            if (!neighbours_low(i, j, [&](int32_t n, bool before) { return before && isolated[n]; })) continue;
            const int32_t k = landscape_index(i, j);
            l->cells[k].flags &= static_cast<uint8_t>(~cell_ground);
            h[k] = 0.0f;
        }
}

namespace {

// A ground cell becomes shore when any of its eight neighbours is not ground; the outer ring is
// never tested. Flags are set only after every cell has been tested.
void mark_shore(Landscape* l) {
    std::vector<uint8_t> shore(landscape_cell_count, 0);
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i < landscape_side - 1; ++i)
        for (int32_t j = 1; j < landscape_side - 1; ++j) {
            if (!(l->cells[landscape_index(i, j)].flags & cell_ground)) continue;
            bool open = false;
            for (int32_t di = -1; di <= 1 && !open; ++di)
                for (int32_t dj = -1; dj <= 1; ++dj)
                    if ((di || dj) && !(l->cells[landscape_index(i + di, j + dj)].flags & cell_ground)) {
                        open = true;
                        break;
                    }
            shore[landscape_index(i, j)] = open;
        }
#pragma omp parallel for schedule(static)
    for (int32_t k = 0; k < landscape_cell_count; ++k)
        if (shore[k]) l->cells[k].flags |= cell_shore;
}

}  // namespace

// The order decides first hits in levelling: two segments per bridge, hubs, platforms other than
// charge platforms, clearings, the four arena edges, then random lines. Clearing points are drawn
// before line ends.
void gather_flatten_features(const Zone& z, std::vector<FlattenFeature>* out) {
    const RectRecord& arena = z.header.arena_rect;
    const float x0 = arena.c0.x, y3 = arena.c3.y;
    const float w = rect_width(arena), h = rect_height(arena);
    const int32_t n = std::clamp(flatten_clearing_count, 0, flatten_clearing_capacity);
    const int32_t m = std::clamp(flatten_line_count + 4, 0, flatten_line_capacity);
    std::vector<Vec2> clearings(n);
    for (int32_t k = 0; k < n; ++k) {
        if (k % 2 == 0)
            pick_random_point_in_rect(arena, &clearings[k], 1.0f, 1.0f);
        else
            pick_random_point_in_rect(arena, &clearings[k], w, h);
    }
    std::vector<Vec2> lines;
    const Vec2 edges[4][2] = {{arena.c0, arena.c2}, {arena.c2, arena.c3}, {arena.c3, arena.c1}, {arena.c1, arena.c0}};
    for (int32_t k = 0; k < m; ++k) {
        if (k < 4) {
            lines.push_back(edges[k][0]);
            lines.push_back(edges[k][1]);
            continue;
        }
        float v[4];
        for (float& u : v) u = unit_from_draw(take_random_int());
        if (k % 2 == 0) {
            // For draws from 0 to 1, even lines have ends in the arena widened by half a unit on
            // each side, for example x from x0 - 0.5 to x0 + w + 0.5. Odd lines reach a full width
            // or height beyond each side, x from x0 - w to x0 + 2w.
            lines.push_back(Vec2{v[0] * (w + 1.0f) + (x0 - 0.5f), v[1] * (h + 1.0f) + (y3 - 0.5f)});
            lines.push_back(Vec2{v[2] * (w + 1.0f) + (x0 - 0.5f), v[3] * (h + 1.0f) + (y3 - 0.5f)});
        } else {
            lines.push_back(Vec2{v[0] * (3.0f * w) + (x0 - w), v[1] * (3.0f * h) + (y3 - h)});
            lines.push_back(Vec2{v[2] * (3.0f * w) + (x0 - w), v[3] * (3.0f * h) + (y3 - h)});
        }
    }
    out->clear();
    const MazeGraph& g = z.maze;
    const float c = g.settings.bridge_half_width;
    for (int32_t b = 0; b < g.bridge_count; ++b) {
        out->push_back(Feature{FeatureKind::bridge, g.lines_a[b].start, g.lines_a[b].end, c, 0.0f});
        out->push_back(Feature{FeatureKind::bridge, g.lines_b[b].start, g.lines_b[b].end, c, 0.0f});
    }
    for (int32_t k = 0; k < g.hub_count; ++k) {
        const Outline& o = g.hub_outlines[k];
        out->push_back(Feature{FeatureKind::hub, o.centre, o.centre, 2.0f * o.radius, o.radius});
    }
    for (int32_t p = 0; p < z.platform_count; ++p) {
        const Platform& pl = z.platforms[p];
        if (pl.charge_platform) continue;
        const Outline& o = pl.outline;
        out->push_back(Feature{FeatureKind::platform, o.centre, o.centre, 2.0f * o.radius, o.radius});
    }
    // A clearing levels within an eighth of the arena's larger side.
    const float clearing_radius = std::max(w, h) * 0.125f;
    for (Vec2 q : clearings) out->push_back(Feature{FeatureKind::clearing, q, q, clearing_radius, 0.0f});
    for (size_t k = 0; k + 1 < lines.size(); k += 2)
        out->push_back(Feature{FeatureKind::line, lines[k], lines[k + 1], line_clearance, 0.0f});
}

void level_landscape_cells(Landscape* l, const RectRecord& arena, const std::vector<FlattenFeature>& features,
                           bool every_feature) {
    FeatureGrid grid;
    grid.features = features;
    build_feature_grid(&grid, arena, every_feature);
    const CellPoint point{arena};
    const auto block_of = [](int32_t i, int32_t j) { return (i / block_cells) * block_side + j / block_cells; };
    // Pass 1 (the first feature in reach levels or clears the cell), then pass 2 (every feature
    // beyond its reach ramps the ground back): each cell on its own, so both run per column.
    for (int32_t i = 0; i < landscape_side; ++i)
        if (i % 3 == 0) show_model_progress(progress_flatten_features);
    for (int32_t i = 0; i < landscape_side; ++i)
        if (i % 10 == 0) show_model_progress(progress_flatten_levelling);
    // The longest block list sets the size of each thread's measured buffer.
    int32_t most = 0;
    for (size_t b = 0; b + 1 < grid.starts.size(); ++b) most = std::max(most, grid.starts[b + 1] - grid.starts[b]);
#pragma omp parallel
    {
        // Pass 2 takes the distances pass 1 has already measured.
        std::vector<float> measured(static_cast<size_t>(most));
#pragma omp for schedule(dynamic, 8)
        for (int32_t i = 0; i < landscape_side; ++i) {
            for (int32_t j = 0; j < landscape_side; ++j) {
                const int32_t k = landscape_index(i, j), b = block_of(i, j);
                const Vec2 p = point(i, j);
                const int32_t first = grid.starts[b], last = grid.starts[b + 1];
                int32_t s = first;
                for (; s < last; ++s) {
                    const Feature& f = grid.features[grid.items[s]];
                    const float d = feature_distance(f, p);
                    measured[s - first] = d;
                    if (!(d < f.reach)) continue;
                    l->heights[k] = 0.0f;
                    // Only bridges, hubs and platforms mark the cell flattened; clearings and
                    // lines just zero its height.
                    if (f.kind == FeatureKind::bridge || f.kind == FeatureKind::hub || f.kind == FeatureKind::platform)
                        l->cells[k].flags |= cell_flattened;
                    // s moves past the hit, so measured holds every distance up to and including
                    // it.
                    ++s;
                    break;
                }
                const int32_t known = s;
                if (!(l->cells[k].flags & cell_ground)) {
                    l->heights[k] = 0.0f;
                    continue;
                }
                float v = l->heights[k];
                for (s = first; s < last; ++s) {
                    const Feature& f = grid.features[grid.items[s]];
                    const float d = s < known ? measured[s - first] : feature_distance(f, p);
                    // A feature the cell lies within, or lies exactly at the reach of, leaves v
                    // alone. The factors multiply: a height of 10 with factors 0.5 and 0.2 becomes
                    // 1. After a first-pass hit, v is already 0.
                    if (d > f.reach) v *= clamp_factor(ramp_factor(f, d));
                }
                l->heights[k] = v;
            }
        }
    }
}

// Shore marking runs last, so it sees the ground flags left by the holes and the low-ground pass;
// low ground is judged on the smoothed heights.
void flatten_landscape_under_maze(Zone* z) {
    Landscape* l = z->landscape;
    std::vector<FlattenFeature> features;
    gather_flatten_features(*z, &features);
    level_landscape_cells(l, z->header.arena_rect, features, false);
    cut_charge_holes(z);
    show_model_progress(progress_holes_cut);
    smooth_heights(l->heights);
    show_model_progress(progress_heights_smoothed);
    remove_low_ground(l);
    show_model_progress(progress_low_ground_removed);
    mark_shore(l);
}
