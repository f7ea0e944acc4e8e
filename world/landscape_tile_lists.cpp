// The tile decoration lists: shore sculptures (two variants alike), the tile lists of eight
// levels of detail (clusters, shore-cell pieces and beacon lines) and the ground markers (two
// variants). What a cell needs that takes no draws (the shore directions, the hash chain, the
// marker tests) is worked out in parallel first; the lists compile in order on the main
// thread, where the normalisations that may draw take place.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "math/float_convert.h"
#include "math/rect.h"
#include "models/progress_codes.h"
#include "world/landscape_decor.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

using namespace landscape_decor;

namespace {

// Most beacon segments one tile list keeps. Once 1000 are held, each further beacon overwrites the
// last entry instead of growing the list.
constexpr int32_t beacon_capacity = 1000;

// Maps cell indices to field coordinates. Cell i lies at x0 + i w / 1024, so with w = 2048 cell
// 512 is at x0 + 1024. hw and hh are half a cell's width and height (w / 2048), so 2 hw spans one
// cell.
struct TileFrame {
    float x0, y3, w, h, hw, hh;
    float x(int32_t i) const { return x0 + static_cast<float>(i) * w / 1024.0f; }
    float y(int32_t j) const { return y3 + static_cast<float>(j) * h / 1024.0f; }
};

// Built from the landscape rect: x starts at corner c0 and y at corner c3.
TileFrame tile_frame(const RectRecord& r) {
    const float w = rect_width(r), h = rect_height(r);
    return TileFrame{r.c0.x, r.c3.y, w, h, w / 2048.0f, h / 2048.0f};
}

// Point k of shape s, over the shape's width and height; (0, 0) for a shape without points.
Vec2 shape_point(int64_t s, int64_t k) {
    // A library with no samples is treated as having one shape, so the modulo never divides by
    // zero. A negative s wraps into range: s = -1 with 4 shapes gives -1 % 4 = -1, then 3. The
    // point is divided by the shape's bounds, width c2.x - c0.x and height c0.y - c3.y.
    const ModelLibrary& lib = model_library;
    const int32_t n = lib.sample_count > 0 ? lib.sample_count : 1;
    int32_t shape = static_cast<int32_t>(s % n);
    if (shape < 0) shape += n;
    const int32_t count = lib.sample_point_counts[shape];
    if (count <= 0) return Vec2{};
    const SamplePoint& p = lib.sample_points[shape][st(k) % count];
    const RectRecord& b = lib.sample_bounds[shape];
    return Vec2{p.x / (b.c2.x - b.c0.x), p.y / (b.c0.y - b.c3.y)};
}

// One piece of a tile's clusters or of a shore cell's edge cluster: push, translate, grey, then a library object (at the list's
// level of detail plus `style_step`) or a scaled branching list, pop. Nothing in a piece but
// the style depends on the level of detail, so a tile's pieces are worked out once.
struct ClusterPiece {
    Vec3 at;
    float grey;
    int32_t style_step;  // -1: the branching list
    int32_t index;       // group-3 object index, or the branching list's id
    float w, h;          // object size, or the branching list's scale (50, 50, h)
};

// Each piece is wrapped in its own push and pop, so the matrix is unchanged after the span.
// Branching lists are scaled (w, w, h) and called. Objects are drawn from group 3 at level +
// style_step.
void emit_pieces(const ClusterPiece* pieces, size_t count, int32_t level) {
    for (const ClusterPiece& c : std::span(pieces, count)) {
        push_matrix();
        translate_matrix_vec3(c.at);
        set_gl_grey(c.grey);
        if (c.style_step < 0) {
            scale_matrix(c.w, c.w, c.h);
            call(c.index);
        } else {
            object(level + c.style_step, 3, c.index, c.w, c.h);
        }
        pop_matrix();
    }
}

// ---- Shore cells: what takes no draws -----------------------------------------------------------

struct ShoreCell {
    // Cell index in the 1024 x 1024 grid, then its field position and height.
    int32_t i, j;
    float x, y, z;
    Vec2 direction_sum;  // unit offsets towards ground, summed
    int32_t direction_count;
    bool direction_pending;  // too short to normalise without a draw: done by the level-0 list
    // The hash chain and the floats unit_from_draw makes of each hash. Each link feeds the next,
    // so they are filled in the order h1, f1, h2, f2, h3, f3.
    int32_t h1, h2, h3;
    float f1, f2, f3, f4;
    Vec3 warp;  // V before its normalisation
    bool textured;
    int32_t edge_first;  // its edge cluster's first piece in the tile's edge pieces, or -1
};

// 32-bit integer arithmetic wraps round, as the hashes were made with it.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// The value is wrapped to 32 bits before and after negation. -2147483648 therefore wraps back to
// itself.
int32_t abs32(int64_t v) {
    const int32_t w = wrap32(v);
    return w < 0 ? wrap32(-static_cast<int64_t>(w)) : w;
}

// Adds e to the truncated |w · 32767|, wraps to 32 bits and takes the remainder, which keeps the
// sum's sign. For w = 0.5 and e = 10: 16383 + 10 = 16393, and 16393 % 32767 = 16393.
int32_t fold_hash(float w, int32_t e) {
    return wrap32(static_cast<int64_t>(truncate_to_int32(std::fabs(w * 32767.0f))) + e) % 32767;
}

// Fills everything a shore cell needs without any draw: position, shore-direction samples, hash
// chain, warp vector and textured flag. It runs on worker threads, so every normalisation here is
// a no-draw one.
void prepare_shore_cell(const Landscape& l, const TileFrame& f, int32_t ti, int32_t tj, ShoreCell* c) {
    c->x = f.x(c->i);
    c->y = f.y(c->j);
    c->z = l.heights[landscape_index(c->i, c->j)];
    // Sampled spiral round the cell.
    Vec2 sum{};
    int32_t count = 0;
    // The spiral takes about 315 samples, a step of 0.1 up to 31.415, or about five turns. Its
    // radius grows by 0.318 each step to roughly 100. Each sample whose raw height is above 0.001
    // counts as land, and its unit offset is summed.
    float rr = 0.31831926f;
    for (float a = 0.0f; a < 31.415f; a += 0.1f, rr += 0.31831926f) {
        Vec2 o{std::sin(a) * rr, std::cos(a) * rr};
        if (get_landscape_cell_raw_height(l, Vec2{c->x + o.x, c->y + o.y}, l.rect) > 0.001f) {
            normalize_vec2_without_draw(&o);  // |o| = rr, at least 0.318: never short
            sum.x += o.x;
            sum.y += o.y;
            ++count;
        }
    }
    c->direction_sum = sum;
    c->direction_count = count;
    // Hash chain.
    const int32_t ha = std::abs(tj + (tj / 3) * (ti / 5) - 3 * ti);
    const int32_t hb = ((tj / 5) * 17 + 1) * ti - tj;
    const int32_t hc = tj ^ ti;
    const float x = c->x, y = c->y, z = c->z;
    // The squared distance of the cell's point from the origin seeds the vector that each warp
    // step turns.
    const float r2 = (y * y + x * x) + z * z;
    Vec3 q{r2 * 0.33333334f + std::sin(r2), std::cos(r2) + std::sin(r2), r2};
    if (static_cast<double>(q.y * q.y + q.x * q.x + r2 * r2) < 0.001) q.z = 1.0f;
    // Never short: |Q| is at least 1 once Qz is 1, and at least 0.03 otherwise (x, y and z
    // are finite: a point of the field and its height).
    normalize_vec3_without_draw(&q);
    // Warps q with the given phase and keeps only the z component, which fold_hash turns into the
    // next hash.
    const auto warp_z = [&q](float phase) {
        Vec3 out;
        warp_direction(&out, 1, &q, phase);
        return out.z;
    };
    c->h1 = fold_hash(warp_z(z), ha);
    c->f1 = unit_from_draw(c->h1);
    c->h2 = fold_hash(warp_z(c->f1), abs32(hb ^ c->h1));
    c->f2 = unit_from_draw(c->h2);
    const int64_t h1 = c->h1, h2 = c->h2;
    // The int64 arithmetic and the wrap32 calls reproduce 32-bit wrapping products and sums.
    c->h3 = fold_hash(warp_z(c->f2), abs32(wrap32(wrap32((h2 / 17) * (h1 / 7) + 135348) * int64_t{7}) - h1 + h2));
    c->f3 = unit_from_draw(c->h3);
    const int32_t h4 = fold_hash(warp_z(c->f3), abs32(wrap32(wrap32(h2 * h2 + 316) * int64_t{11}) + hc + c->h3));
    c->f4 = unit_from_draw(h4);
    // The warp vector is stored before normalisation. A component sum below 0.0001 forces x to 1.
    // emit_shore_cell normalises a copy in each list, on the building thread.
    Vec3 v{c->f4, c->f3, c->f2};
    Vec3 out;
    warp_direction(&out, 1, &v, c->f2);
    if (static_cast<double>(out.z + out.y + out.x) < 0.0001) out.x = 1.0f;
    c->warp = out;
    // Only positive island ids index the islands. Id 0 or below leaves the cell untextured.
    const int16_t island = l.island_ids[landscape_index(c->i, c->j)];
    c->textured = island > 0 && l.islands[island].textured;
}

// One entry per tile. A cell's edge_first indexes that same tile's edge_pieces, and each edge
// cluster takes 25 consecutive pieces.
struct ShoreTiles {
    std::vector<ShoreCell> cells[landscape_tile_count];
    std::vector<ClusterPiece> edge_pieces[landscape_tile_count];
};

// emit_shore_cell reads exactly this many pieces from edge_first, so add_edge_cluster must push
// the same count.
constexpr int32_t edge_cluster_size = 25;

// The 25 objects round a shore cell near the field's edge (U(nc + j + i) < 0.08).
void add_edge_cluster(const ShoreCell& c, int32_t nc, std::vector<ClusterPiece>* out) {
    // Pieces sit at radius 250 + 150 · unit(nc) on shape h1 + nc, 10 above the cell. d13, from 1
    // to 13, cycles the object index every d13 pieces. All 25 share one grey and library style
    // step 2.
    const int32_t h1 = abs32(c.h1), h3 = abs32(c.h3);
    const float rho = unit(nc) * 150.0f + 250.0f;
    const int32_t d13 = (h1 + 1) % 13 + 1;
    for (int32_t u = 0; u < edge_cluster_size; ++u) {
        const Vec2 p = shape_point(static_cast<int64_t>(h1) + nc, static_cast<int64_t>(h1) + u);
        const int64_t index = static_cast<int64_t>(h1) + u % d13 + nc;
        out->push_back({Vec3{c.x + rho * p.x, c.y + rho * p.y, c.z + 10.0f}, unit(static_cast<int64_t>(h3) + h1), 2,
                        static_cast<int32_t>(index % library_group_objects), 17.5f, 17.5f});
    }
}

// The cell's shore direction before its normalisation: away from the land its spiral met.
Vec2 mean_shore_direction(const ShoreCell& c) {
    // Callers reach this only with a positive count. The sum is negated, so the direction points
    // away from the land the spiral met.
    const float inv = 1.0f / static_cast<float>(c.direction_count);
    return Vec2{-(c.direction_sum.x * inv), -(c.direction_sum.y * inv)};
}

// The cell's shore direction, made unit length where that takes no draw. The spiral's land
// can balance out to a direction too short for that; such a cell is left pending, and its
// level-0 tile list normalises it with its draws, in order, on the building thread.
void finish_shore_direction(Landscape* l, ShoreCell* c) {
    // A cell whose spiral met no land leaves its shore_directions entry as it was and is never
    // pending.
    if (c->direction_count <= 0) return;
    Vec2 v = mean_shore_direction(*c);
    // Fails only when the mean is too short to normalise without a draw.
    if (normalize_vec2_without_draw(&v))
        l->shore_directions[landscape_index(c->i, c->j)] = v;
    else
        c->direction_pending = true;
}

// Takes no draw: safe in parallel, the same with any number of threads.
void prepare_shore_tiles(Landscape* l, const TileFrame& f, ShoreTiles* out) {
#pragma omp parallel for schedule(dynamic)
    // Each iteration writes only its own tile's vectors. Tiles are row-major: t = row · ti + tj.
    for (int32_t t = 0; t < landscape_tile_count; ++t) {
        std::vector<ShoreCell>& cells = out->cells[t];
        cells.resize(static_cast<size_t>(l->tile_cell_counts[t]));
        for (int32_t k = 0; k < l->tile_cell_counts[t]; ++k) {
            // Each cell is reset first, which clears direction_pending before
            // finish_shore_direction may set it.
            cells[k] = ShoreCell{};
            cells[k].i = l->tile_cells[t][k].i;
            cells[k].j = l->tile_cells[t][k].j;
            prepare_shore_cell(*l, f, t / landscape_tile_row, t % landscape_tile_row, &cells[k]);
            finish_shore_direction(l, &cells[k]);
            const ShoreCell& c = cells[k];
            // Cells with an index below 64 or above 960 on either axis count as near the edge.
            const bool edge = c.i < 64 || c.j < 64 || c.i > 960 || c.j > 960;
            cells[k].edge_first = -1;
            // About 8% of edge cells, chosen by unit(k + j + i), get a cluster. edge_first records
            // the tile's piece count before the 25 are appended.
            if (edge && static_cast<double>(unit(static_cast<int64_t>(k) + c.j + c.i)) < 0.08) {
                cells[k].edge_first = static_cast<int32_t>(out->edge_pieces[t].size());
                add_edge_cluster(c, k, &out->edge_pieces[t]);
            }
        }
    }
}

// ---- Shore sculptures --------------------------------------------------------------------------

void emit_sculptures(Landscape* l, const TileFrame& f, int32_t ti, int32_t tj) {
    // Visits every stride-th cell of tile n, with stride from 1 to 7. For ti = 1 and tj = 2:
    // stride = (4 + 1 + 1 + 2) % 7 + 1 = 2, and r starts at 5. r and e advance with k to vary m
    // and q from cell to cell.
    const int32_t n = ti * landscape_tile_row + tj;
    const int32_t nt = l->tile_cell_counts[n];
    const int32_t stride = ((ti + 1) * tj + ti + ti % 5 + tj % 7) % 7 + 1;
    int32_t r = (ti + 1) * tj + ti % 5 - 7 * (tj / 7);
    int32_t e = 0;
    const MarkRing& ring = world.mark_ring;
    for (int32_t k = 0; k < nt; k += stride, r += stride, e += stride * tj * ti) {
        const CellIndex cell = l->tile_cells[n][k];
        const float x = f.x(cell.i), y = f.y(cell.j);
        const int32_t m = (cell.i + cell.j + r) % 13;
        // m lies in 0..12, so only m of 1, 5 or 9 gets a sculpture.
        if (m % 4 != 1) continue;
        // q lies in 0..99. s and t lie in [0, 1], so the sculpture is 100 to 200 high and its blob
        // 20 to 40 wide.
        const int32_t q = ((m + 1) * m * 3 + k + e + m) % 100;
        const float fq = static_cast<float>(q) * 0.01f;
        const float s = std::fabs(std::sin(fq * 6.283f));
        const float t = std::fabs(std::sin((s + fq) * 6.283f));
        const float big_h = 100.0f * t + 100.0f, big_w = 20.0f * s + 20.0f;
        const float turn = std::max(s, fq);
        l->cells[landscape_index(cell.i, cell.j)].detail_flags |= cell_detail_piece;
        // q % 8 objects are stacked and turned, then (q + m) % 11 group-5 objects form a ring near
        // the top.
        const int32_t spiral = q % 8;
        for (int32_t u = 0; u < spiral; ++u) {
            push_matrix();
            set_gl_grey(u % 2 == 0 ? s : fq);
            const float fu = static_cast<float>(u);
            translate_matrix(x, y, in_double((static_cast<double>(fu * s) * 6.66 + static_cast<double>(big_h) * 0.5) - 40.0));
            rotate_matrix(fu / static_cast<float>(spiral) * turn * 360.0f, 0.0f, 0.0f, 1.0f);
            const float w = (s * 33.33f + 6.66f) - std::sin(fu * t) * std::cos(s) * 6.283f;
            object(0, 3, q + m, w, w);
            pop_matrix();
        }
        const int32_t ring_count = (q + m) % 11;
        for (int32_t u = 0; u < ring_count; ++u) {
            push_matrix();
            translate_matrix(x, y, big_h - 30.0f);
            rotate_matrix(static_cast<float>(u) / static_cast<float>(ring_count) * turn * 360.0f, 0.0f, 0.0f, 1.0f);
            rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
            set_gl_grey(u % 2 == 0 ? s : fq);
            object(0, 5, q + m, s * 80.0f + 20.0f, s * 80.0f + 20.0f);
            pop_matrix();
        }
        glLineWidth(2.0f);
        push_matrix();
        set_gl_color(0.0f, 0.0f, 0.0f);
        translate_matrix(x, y, big_h * 0.5f - 20.0f);
        scale_matrix(big_w, big_w, big_h);
        // m is always odd here, so this is always list 7. Entry (3m) % 32 is 3, 15 or 27.
        call(ring.curve_blob_lists[6 + m % 2][(3 * m) % 32]);
        pop_matrix();
        glLineWidth(1.0f);
        // The second blob group stands at the cell too.
        const int32_t v1 = st(4 * m), v2 = st(v1), v3 = st(v2);
        push_matrix();
        translate_matrix(x, y, big_h * 0.5f - 20.0f);
        scale_matrix(big_w * 0.5f, big_w * 0.5f, big_h * 0.1f);
        if (q % 2 == 0) {
            set_gl_grey(in_double(static_cast<double>(unit_from_draw(v1)) * 0.1));
            call(ring.mark_blob_lists[v1 % 6][v2 % 32]);
        }
        set_gl_color(0.0f, 0.0f, 0.0f);
        call(ring.curve_blob_lists[v2 % 8][v3 % 32]);
        // The coloured curve after the black one is drawn 1.333 times wider and 0.666 times as
        // tall. (v1 + v2) % 3 picks red, yellow or blue.
        scale_matrix(1.333f, 1.333f, 0.666f);
        const float g = in_double(static_cast<double>(unit_from_draw(v2)) * 0.3 + 0.1);
        switch ((v1 + v2) % 3) {
            case 0: set_gl_color(g, 0.0f, 0.0f); break;
            case 1: set_gl_color(g, g, 0.0f); break;
            default: set_gl_color(0.0f, 0.0f, unit_from_draw(v1 + v2) * 0.3f + 0.1f); break;
        }
        call(ring.curve_blob_lists[5 + v1 % 3][(q + m + 808) % 32]);
        pop_matrix();
    }
}

// ---- Tile lists --------------------------------------------------------------------------------

std::vector<ClusterPiece> tile_clusters(const TileFrame& f, int32_t ti, int32_t tj) {
    std::vector<ClusterPiece> out;
    const int32_t base = 2 * (ti * landscape_tile_row + tj) + 2;
    for (int32_t r = 0; r < 10; ++r) {
        if (unit(base + r) >= 0.5f) continue;
        const int32_t i = landscape_tile_side * ti + st(base + r) % landscape_tile_side;
        const int32_t j = landscape_tile_side * tj + st(base + r + 1) % landscape_tile_side;
        const float x = f.x(i), y = f.y(j);
        const int32_t key = i + j + r;
        const float hf = unit(key);
        // d lies in 1..50 and offsets the object indices of the two rings.
        const int32_t d = (std::abs(key) + 1) % 50 + 1;
        const auto object_index = [](int64_t index) { return static_cast<int32_t>(index % library_group_objects); };
        if (static_cast<double>(unit(base + r + 808)) >= 0.8) {
            for (int32_t u = 0; u < 13; ++u) {
                const float rho = unit(key + u) * 150.0f + 150.0f;
                const Vec2 p = shape_point(j + key + u, key + 808 + u);
                out.push_back({Vec3{x + rho * p.x, y + rho * p.y, unit(u) * 30.0f + 10.0f},
                               in_double(static_cast<double>(unit(u)) * 0.666), 0, object_index(i + (j % d) + u),
                               70.0f, 70.0f});
            }
            continue;
        }
        out.push_back({Vec3{x, y, 0.0f}, unit(j), -1, model_library.branching_list_ids[1][key % 2][key % 30], 50.0f,
                       hf * 30.0f + 10.0f});
        for (int32_t u = 0; u < 20; ++u) {
            const float rho = unit(key + u) * 150.0f + 150.0f;
            const Vec2 p = shape_point(j + key + u, key + 808 + u);
            out.push_back({Vec3{x + rho * p.x, y + rho * p.y, 10.0f}, hf, 2, object_index(i + (j % d) + u), 25.0f,
                           25.0f});
        }
        for (int32_t u = 0; u < 20; ++u) {
            const float rho = unit(key + u) * 50.0f + 50.0f;
            const Vec2 p = shape_point(i + key + u, key + 909 + u);
            out.push_back({Vec3{x + rho * p.x, y + rho * p.y, hf * 20.0f + 10.0f}, unit(key + u), 2,
                           object_index((i % d) + j + u), 15.0f, 15.0f});
        }
    }
    return out;
}

// A beacon line from the shore cell's point to its beacon top.
struct Segment {
    Vec3 a, b;
};

// level changes per level-of-detail pass. The other fields are set once per build from the zone.
struct ShoreStyle {
    int32_t level;
    int32_t variant;      // of the far piece
    int32_t divisor;      // 100, 175 or 250
    int32_t zone_index;
    int32_t level_number;
};

// One shore cell of a tile list; at level 0 a pending shore direction is finished first.
void emit_shore_cell(Landscape* l, const TileFrame& f, const ShoreStyle& st_, const ShoreCell& c, int32_t nc,
                     const std::vector<ClusterPiece>& edge_pieces, std::vector<Segment>* segments) {
    // Pending directions are written only by the level-0 list. Levels 1 to 7 read the stored
    // value, so level 0 must be compiled first.
    if (st_.level == 0 && c.direction_pending) {
        Vec2 v = mean_shore_direction(c);
        normalize_vec2(&v);
        l->shore_directions[landscape_index(c.i, c.j)] = v;
    }
    const Vec2 sd = l->shore_directions[landscape_index(c.i, c.j)];
    Vec3 v = c.warp;
    normalize_vec3(&v);
    const int32_t level = st_.level, div = st_.divisor;
    // The base size is 15 + 15 · f2, tripled when v.z > sin(v.y). Cells with unit(nc) > 0.85 get
    // the big, upright piece.
    float s = c.f2 * 15.0f + 15.0f;
    if (v.z > std::sin(v.y)) s *= 3.0f;
    const bool big = static_cast<double>(unit(nc)) > 0.85;
    // A rotation axis from the three hashes, used to tumble small pieces.
    Vec3 axis{seeded_unit_value(&model_library, static_cast<uint32_t>(c.h1), 1),
              seeded_unit_value(&model_library, static_cast<uint32_t>(c.h2), 1),
              seeded_unit_value(&model_library, static_cast<uint32_t>(c.h3), 1)};
    normalize_vec3(&axis);
    const int32_t h1 = abs32(c.h1), h2 = abs32(c.h2), h3 = abs32(c.h3);
    const float x = c.x, y = c.y, z = c.z;
    const float tall = in_double(static_cast<double>(s * c.f4) * 2.0 + 15.0);
    const auto big_turn = [&] {
        rotate_matrix(v.x * 360.0f, 0.0f, 0.0f, 1.0f);
        rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
    };
    // Near piece. Its last object needs no matrix of its own: the pop after it restores the
    // cell's, so it is drawn without a push and pop of its own.
    struct NearObject {
        int32_t group;
        int64_t index;
        float w, h;
    };
    set_gl_grey(std::fabs(std::sin(v.x * 6.283f)));
    push_matrix();
    translate_matrix(x, y, z - 10.0f);
    NearObject last{};
    if (big) {
        big_turn();
        last = {3, h1 / div, s * c.f3 + 10.0f, tall};
    } else {
        rotate_matrix(c.f2 * 360.0f, axis.x, axis.y, axis.z);
        object_pop(level, 5, h2, s, s);
        translate_matrix(3.0f * sd.x, 3.0f * sd.y, 0.99f);
        last = {5, static_cast<int64_t>(h2) + 808, s, s};
    }
    if (c.textured) {
        object_pop(level, last.group, last.index, last.w, last.h);
        object_pop(level, 5, static_cast<int64_t>(h2) + 1, 1.5f * s, 1.5f * s);
        translate_matrix(-3.0f * sd.x, -3.0f * sd.y, -0.99f);
        last = {5, static_cast<int64_t>(h2) + 2, 1.5f * s, 2.0f * s};
    }
    object(level, last.group, last.index, last.w, last.h);
    pop_matrix();
    // Far piece.
    const float g = unit(h3);
    const float z_low = z - 10.0f + 5.0f * c.f4;
    // Variant 0 repeats the near piece 100 along the shore direction, its indices divided by the
    // divisor. When g < 0.66 it adds a mirrored object 50 out. Even level_number / 3 colours that
    // object, with blue dropped once gg ≥ 0.66; g = 0.5 gives gg 0.75 and colour (0.75, 0.75, 0).
    // Otherwise 40% of cells call a mirrored list with its level clamped to 0..7.
    if (st_.variant == 0) {
        push_matrix();
        translate_matrix(x + 100.0f * sd.x, y + 100.0f * sd.y, z - 10.0f);
        if (big) {
            big_turn();
            object(level, 3, h1 / div, s * c.f3 + 10.0f, tall);
        } else {
            rotate_matrix(c.f2 * 360.0f, axis.x, axis.y, axis.z);
            object(level, 5, h2 / div, s, s);
        }
        pop_matrix();
        if (static_cast<double>(g) < 0.66) {
            push_matrix();
            translate_matrix(x + 50.0f * sd.x, y + 50.0f * sd.y, z_low);
            rotate_matrix(v.x * 360.0f, 0.0f, 0.0f, 1.0f);
            scale_matrix(50.0f, 50.0f, 1.0f);
            const float gg = g * 0.5f + 0.5f;
            if ((st_.level_number / 3) % 2 == 0) {
                const float colour[3] = {gg, gg, static_cast<double>(gg) >= 0.66 ? 0.0f : gg};
                draw_mirrored_object(&model_library, h1 / div, level, true, colour, 1.0f);
            } else if (static_cast<double>(unit(c.i + c.j)) < 0.4) {
                scale_matrix(1.42f, 1.42f, 1.0f);
                call(model_library.mirrored_object_lists[0][std::clamp(level, 0, 7)]
                                                        [(5 * (st_.level_number % 3) + h1 / div) % library_group_objects]);
            }
            pop_matrix();
        }
    } else if (g < 0.5f) {
        push_matrix();
        translate_matrix(x + 50.0f * sd.x, y + 50.0f * sd.y, z_low);
        rotate_matrix(v.x * 360.0f, 0.0f, 0.0f, 1.0f);
        set_gl_color(0.0f, g * 0.5f + 0.5f, 0.0f);
        object(level, 3, h1, 15.0f * c.f1, 15.0f * c.f1);
        pop_matrix();
    } else {
        push_matrix();
        translate_matrix(x, y, z_low);
        scale_matrix(2.0f * f.hw, 2.0f * f.hh, 1.0f);
        set_gl_grey(g * 0.5f + 0.5f);
        call(circle_outline_list[0]);
        pop_matrix();
        if (static_cast<double>(unit(h1)) < 0.3) {
            push_matrix();
            translate_matrix(x, y, z_low);
            rotate_matrix(v.y * 360.0f, 0.0f, 0.0f, 1.0f);
            rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
            object(level + 1, 6, h2 / div, s, s);
            pop_matrix();
        }
    }
    // Beacon.
    const double sd_len = std::sqrt(static_cast<double>(sd.x) * sd.x + static_cast<double>(sd.y) * sd.y);
    if (st_.zone_index % 3 != 0 && static_cast<double>(unit(static_cast<int64_t>(h3) + 909)) < 0.3 && sd_len >= 1e-6) {
        const Vec3 top{x - 100.0f * sd.x, y - 100.0f * sd.y, z + 50.0f};
        push_matrix();
        translate_matrix(top.x, top.y, top.z);
        rotate_matrix(v.x * 360.0f, 0.0f, 0.0f, 1.0f);
        set_gl_grey(g);
        object(level, 3, h1, 15.0f, 15.0f);
        pop_matrix();
        const Segment seg{Vec3{x, y, z}, top};
        if (static_cast<int32_t>(segments->size()) < beacon_capacity)
            segments->push_back(seg);
        else
            segments->back() = seg;
    }
    // Edge cluster.
    if (c.edge_first >= 0) {
        // Edge pieces are drawn at this list's level from the tile's precomputed run.
        emit_pieces(edge_pieces.data() + c.edge_first, edge_cluster_size, level);
    }
}

// All segments are drawn in one stippled GL_LINES batch, each a grey between 0.2 and 0.7 chosen by
// its index. With no segments it changes no state.
void emit_beacon_lines(const std::vector<Segment>& segments) {
    if (segments.empty()) return;
    enable_gl_cap(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    for (size_t k = 0; k < segments.size(); ++k) {
        const float g = in_double(0.2 + static_cast<double>(unit(static_cast<int64_t>(k))) * 0.5);
        glColor3f(g, g, g);
        glVertex3f(segments[k].a.x, segments[k].a.y, segments[k].a.z);
        glVertex3f(segments[k].b.x, segments[k].b.y, segments[k].b.z);
    }
    glEnd();
    disable_gl_cap(GL_LINE_STIPPLE);
}

// ---- Ground markers ----------------------------------------------------------------------------

struct Marker {
    // Cell index, field position and height, and the key and q from marker_key.
    int32_t i, j;
    float x, y, h;
    int32_t key, q;
};

// Eight mixing rounds keep p in 0..10 and q in 0..12, so q + 1 is never zero and q stays a valid
// blob-list index. For cell (0, 0) it ends with p = 8, q = 5, sum = 61, giving key 72 + 61 + 5 =
// 138.
int32_t marker_key(int32_t i, int32_t j, int32_t* q_out) {
    int32_t p = i, q = j, sum = 0;
    for (int32_t step = 0; step < 8; ++step) {
        const int32_t t = (p + 1) * q + p / (q + 1) + p;
        p = std::abs((t + step) % 11);
        q = std::abs((t - step) % 13);
        sum += q + p;
    }
    *q_out = q;
    return (p + 1) * p + sum + q;
}

// The marker cells of a tile, in scan order.
std::vector<Marker> find_markers(const Landscape& l, const Zone& z, const TileFrame& f, int32_t ti, int32_t tj) {
    // Tests every fourth cell of the tile, i outer and j inner, skipping row and column 1020 and
    // non-ground cells. A marker needs sqrt|a1| > 2.666 sqrt|b1|, where a1 and b1 come from the
    // cell's height. It also needs a normal with z above 0.666. When len is under 1e-5, a1 = 1 and
    // b1 = 0, which passes the ratio test.
    std::vector<Marker> out;
    // The height scale is clamped to 0..1000 before it reaches the normal.
    const float scale = std::clamp(l.height_scale, 0.0f, 1000.0f);
    for (int32_t i = landscape_tile_side * ti; i < landscape_tile_side * (ti + 1); i += 4) {
        if (i == 1020) continue;
        for (int32_t j = landscape_tile_side * tj; j < landscape_tile_side * (tj + 1); j += 4) {
            if (j == 1020 || !(l.cells[landscape_index(i, j)].flags & cell_ground)) continue;
            const float x = f.x(i), y = f.y(j), h = l.heights[landscape_index(i, j)];
            const float theta = h * 6.283f;
            Vec3 n;
            get_landscape_normal(l, &n, Vec2{x, y}, 8.0f * f.hw, z.header.arena_rect, scale);
            const float a = std::sin(theta) * 0.15915963f, b = std::cos(theta) * 0.15915963f;
            const float d = (theta + 6.283f) / (std::fabs(std::sin(theta) - std::cos(theta)) + theta + 1.0f);
            const float len = std::sqrt(a * a + d * d + b * b);
            float a1 = 1.0f, b1 = 0.0f;
            if (!(static_cast<double>(len) < 1e-5)) {
                a1 = a / len;
                b1 = b / len;
            }
            if (!(static_cast<double>(std::sqrt(std::fabs(a1))) > 2.666 * static_cast<double>(std::sqrt(std::fabs(b1)))))
                continue;
            if (!(static_cast<double>(n.z) > 0.666)) continue;
            Marker m{i, j, x, y, h, 0, 0};
            m.key = marker_key(i, j, &m.q);
            out.push_back(m);
        }
    }
    return out;
}

// The marker object sits two cells (4 hw) past the cell and spans four cells. A key % 17 of 5 adds
// a black curve blob, and 7 adds a blob group under the stencil test; each moves `at` two cells
// further. A key of 138 gives 2, so that marker is plain.
void emit_marker(Landscape* l, const Zone& z, const TileFrame& f, int32_t v, const Marker& m) {
    const MarkRing& ring = world.mark_ring;
    Vec2 at{m.x + 4.0f * f.hw, m.y + 4.0f * f.hh};
    push_matrix();
    set_gl_grey(in_double(0.2 + 0.8 * static_cast<double>(unit(m.key))));
    translate_matrix(at.x, at.y, m.h);
    // Level v + 5, group 3, index seed % objects + key % 20.
    object(v + 5, 3, z.header.seed % library_group_objects + m.key % 20, 8.0f * f.hw, 8.0f * f.hh);
    pop_matrix();
    LandscapeCell& cell = l->cells[landscape_index(m.i, m.j)];
    if (m.key % 17 == 5) {
        cell.detail_flags |= cell_detail_piece;
        at = Vec2{at.x + 4.0f * f.hw, at.y + 4.0f * f.hh};
        glLineWidth(2.0f);
        push_matrix();
        set_gl_color(0.0f, 0.0f, 0.0f);
        translate_matrix(at.x, at.y, m.h);
        scale_matrix(16.0f * f.hw, 16.0f * f.hh, 1.0f);
        call(ring.curve_blob_lists[7][m.q]);
        pop_matrix();
        glLineWidth(1.0f);
    } else if (m.key % 17 == 7) {
        cell.detail_flags |= cell_detail_piece;
        at = Vec2{at.x + 4.0f * f.hw, at.y + 4.0f * f.hh};
        const int32_t v1 = st(v + m.key), v2 = st(v1), v3 = st(v2);
        push_matrix();
        translate_matrix(at.x, at.y, m.h);
        scale_matrix(32.0f * f.hw, 32.0f * f.hw, 0.1f);
        // Only variant 0 draws the mark blob beneath the curves.
        if (v % 2 == 0) {
            set_gl_grey(in_double(static_cast<double>(unit_from_draw(v1)) * 0.3));
            call(ring.mark_blob_lists[v1 % 6][v2 % 32]);
        }
        set_gl_color(0.0f, 0.0f, 0.0f);
        call(ring.curve_blob_lists[v2 % 6][v3 % 32]);
        enable_gl_cap(GL_STENCIL_TEST);
        scale_matrix(1.333f, 1.333f, 0.666f);
        const float g = in_double(static_cast<double>(unit_from_draw(v2) * 0.5f) + 0.2);
        switch ((v1 + v2) % 5) {
            case 3: set_gl_color(g, g, 0.0f); break;
            case 4: set_gl_color(0.0f, 0.0f, unit_from_draw(v1 + v2) * 0.5f + 0.2f); break;
            default: set_gl_color(g, 0.0f, 0.0f); break;
        }
        call(ring.curve_blob_lists[v1 % 8][(v + m.key + 8) % 32]);
        disable_gl_cap(GL_STENCIL_TEST);
        pop_matrix();
    }
    set_gl_color(0.0f, 0.0f, 0.0f);
    // The black pentagon, radius four cells at 72° steps, sits 0.005 below the marker height at
    // the final `at`.
    glBegin(GL_POLYGON);
    const float zf = in_double(static_cast<double>(m.h) - 0.005);
    for (int32_t k = 0; k < 5; ++k) {
        const float a = 1.2566f * static_cast<float>(k);
        glVertex3f(at.x + std::sin(a) * 8.0f * f.hw, at.y + std::cos(a) * 8.0f * f.hh, zf);
    }
    glEnd();
    // The 2 x 2 cells ending at the marker cell are blocked, clamped to the grid.
    for (int32_t di = -1; di <= 0; ++di)
        for (int32_t dj = -1; dj <= 0; ++dj)
            l->cells[landscape_index(std::clamp(m.i + di, 0, 1023), std::clamp(m.j + dj, 0, 1023))].flags |= cell_blocked;
}

}  // namespace

// The zone passes draw only variant 0 of the sculptures and the markers; variant 1 is compiled
// all the same, at under 1% of a level build's work.
void build_tile_lists(Zone* z) {
    // Steps run in order: sculptures for both variants, then no-draw shore and cluster work in
    // parallel. Next come the eight levels of tile lists, level 0 first so pending shore
    // directions are stored before later levels read them. Markers come last: found in parallel,
    // compiled per variant.
    Landscape* l = z->landscape;
    const TileFrame f = tile_frame(l->rect);
    for (int32_t v = 0; v < 2; ++v) {
        show_model_progress(progress_tile_variant_lists);
        for (int32_t n = 0; n < landscape_tile_count; ++n)
            compile_list(&l->tile_lists_b[v][n],
                         [&] { emit_sculptures(l, f, n / landscape_tile_row, n % landscape_tile_row); });
    }

    ShoreTiles shore;
    prepare_shore_tiles(l, f, &shore);
    ShoreStyle style{};
    style.zone_index = z->header.zone_index;
    // Zone index 4 gives 4 % 3 = 1, so the divisor is 175.
    style.divisor = style.zone_index % 3 == 0 ? 100 : style.zone_index % 3 == 1 ? 175 : 250;
    // A landscape with relief always uses far-piece variant 0.
    style.variant = l->relief ? 0 : style.zone_index % 2;
    style.level_number = level;
    std::vector<ClusterPiece> clusters[landscape_tile_count];
#pragma omp parallel for schedule(dynamic)
    for (int32_t n = 0; n < landscape_tile_count; ++n)
        clusters[n] = tile_clusters(f, n / landscape_tile_row, n % landscape_tile_row);
    std::vector<Segment> segments;
    for (int32_t lv = 0; lv < landscape_lod_count; ++lv) {
        show_model_progress(progress_tile_lists);
        style.level = lv;
        for (int32_t n = 0; n < landscape_tile_count; ++n) {
            compile_list(&l->tile_lists[lv][n], [&] {
                emit_pieces(clusters[n].data(), clusters[n].size(), lv);
                // Cleared per tile, so each list draws only its own beacons.
                segments.clear();
                const std::vector<ShoreCell>& cells = shore.cells[n];
                for (int32_t nc = 0; nc < static_cast<int32_t>(cells.size()); ++nc)
                    emit_shore_cell(l, f, style, cells[nc], nc, shore.edge_pieces[n], &segments);
                emit_beacon_lines(segments);
            });
        }
    }

    std::vector<Marker> markers[landscape_tile_count];
#pragma omp parallel for schedule(dynamic)
    for (int32_t n = 0; n < landscape_tile_count; ++n)
        markers[n] = find_markers(*l, *z, f, n / landscape_tile_row, n % landscape_tile_row);
    for (int32_t v = 0; v < 2; ++v)
        for (int32_t n = 0; n < landscape_tile_count; ++n) {
            // Progress is reported once per row of tiles.
            if (n % landscape_tile_row == 0) show_model_progress(progress_tile_markers);
            compile_list(&l->tile_lists_d[v][n], [&] {
                for (const Marker& m : markers[n]) emit_marker(l, *z, f, v, m);
            });
        }
}
