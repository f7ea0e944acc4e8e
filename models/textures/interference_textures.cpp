// The circle-packed interference pictures: a grey field, a chain of nodes from sample shapes,
// random transparent discs kept clear of the chain, and random transparent specks.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "math/float_convert.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/textures/texture_set.h"
#include "models/textures/texture_work.h"

namespace {

// Every disc and speck writes this value: white with alpha 0.
constexpr uint32_t clear_white = pack_rgba(255, 255, 255, 0);

// ---- Disc shapes ---------------------------------------------------------------------------

constexpr int32_t largest_disc = 100;

// The pixels that circles of radius R, R - 1, .. 1 about the origin plot, as column spans per
// row offset.
struct DiscShape {
    // The 2R + 1 rows are followed by one closing entry, so the spans of any row end where the
    // next row's spans begin.
    std::vector<int32_t> row_first;  // 2R + 2 entries: spans of row dy start at row_first[dy + R]
    std::vector<int16_t> spans;      // pairs (first column, last column)
};

const std::vector<DiscShape>& disc_shapes() {
    // One grid accumulates the circles of radius 1, 2, ... 100, so shape r holds every pixel of
    // the circles up to r. The grid is 203 cells on a side with its centre at 101, leaving a
    // one-cell margin around radius 100. Entry 0 stays empty.
    static const std::vector<DiscShape> shapes = [] {
        std::vector<DiscShape> out(largest_disc + 1);
        const int32_t side = 2 * largest_disc + 3, centre = largest_disc + 1;
        std::vector<int32_t> grid(size_t(side) * side, 0);
        for (int32_t r = 1; r <= largest_disc; ++r) {
            rasterize_circle(centre, centre, r, grid.data(), side, side, 1);
            DiscShape& shape = out[r];
            for (int32_t dy = -r; dy <= r; ++dy) {
                shape.row_first.push_back(int32_t(shape.spans.size()));
                const int32_t* row = grid.data() + size_t(centre + dy) * side;
                for (int32_t x = 0; x < side; ++x) {
                    // A cell that is empty, or continues a run, is skipped, so each run is
                    // recorded once, from its first cell.
                    if (!row[x] || (x > 0 && row[x - 1])) continue;
                    int32_t end = x;
                    while (end + 1 < side && row[end + 1]) ++end;
                    shape.spans.push_back(int16_t(x - centre));
                    shape.spans.push_back(int16_t(end - centre));
                }
            }
            // Closes the last row.
            shape.row_first.push_back(int32_t(shape.spans.size()));
        }
        return out;
    }();
    return shapes;
}

struct Disc {
    float cx, cy, r;
};

float point_distance(Vec2 a, Vec2 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The chain's segments sorted into square cells, so that a disc tests only the segments that
// can reach it. Segment k starts at node k, so a node within reach lies on a segment within
// reach: one search radius serves both tests. The culling margin is generous, so the result is
// the one of testing every segment.
class ChainGrid {
public:
    // The constructor uses a two-pass counting sort. Pass 0 counts the segments in each cell into
    // first_[c + 1]. Pass 1 turns those counts into start offsets and writes the segment numbers.
    // For n = 1024 there are 32 x 32 cells and first_ has 1025 entries.
    ChainGrid(const SampleChain& chain, int32_t n) : chain_(chain), cells_((n + cell - 1) / cell) {
        first_.assign(size_t(cells_) * cells_ + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int32_t> fill;
            if (pass == 1) {
                for (size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
                members_.resize(first_.back());
                // fill holds each cell's next free slot in members_.
                fill.assign(first_.begin(), first_.end() - 1);
            }
            for (int32_t k = 0; k < chain.segment_count; ++k) {
                const Vec2 a = chain.segment_a[k], b = chain.segment_b[k];
                int32_t x0, x1, y0, y1;
                // A segment is listed in every cell of its bounding box, so one segment can appear
                // in several cells.
                cell_span(std::min(a.x, b.x), std::max(a.x, b.x), &x0, &x1);
                cell_span(std::min(a.y, b.y), std::max(a.y, b.y), &y0, &y1);
                for (int32_t y = y0; y <= y1; ++y)
                    for (int32_t x = x0; x <= x1; ++x) {
                        const size_t c = size_t(y) * cells_ + x;
                        if (pass == 0) first_[c + 1] += 1;
                        else members_[fill[c]++] = k;
                    }
            }
        }
    }

    // A disc is blocked if its centre lies within r + 5 of a segment, or within r plus a node's
    // radius of that node. A segment seen in several cells gives the same answer each time.
    bool blocked(const Disc& d) const {
        const Vec2 q{d.cx, d.cy};
        // Node radii are clamped to at most 30 when the chain is built, so this reach covers both
        // tests.
        const float reach = d.r + 31.0f + 1.0f;  // node radii are at most 30
        int32_t x0, x1, y0, y1;
        cell_span(q.x - reach, q.x + reach, &x0, &x1);
        cell_span(q.y - reach, q.y + reach, &y0, &y1);
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                const size_t c = size_t(y) * cells_ + x;
                for (int32_t m = first_[c]; m < first_[c + 1]; ++m) {
                    const int32_t k = members_[m];
                    if (measure_point_segment_distance(chain_.segment_a[k], chain_.segment_b[k], q) < d.r + 5.0f)
                        return true;
                    if (point_distance(q, chain_.nodes[k]) < d.r + chain_.radii[k].x) return true;
                }
            }
        return false;
    }

private:
    static constexpr int32_t cell = 32;

    // Cells covering lo..hi, with everything beyond the picture in its border cells.
    void cell_span(float lo, float hi, int32_t* first, int32_t* last) const {
        auto to_cell = [&](float v) {
            // NaN fails v == v and goes to cell 0. Other values are clamped into the border cells.
            if (!(v == v)) return 0;
            const float c = std::floor(v / float(cell));
            return c < 0.0f ? 0 : (c > float(cells_ - 1) ? cells_ - 1 : int32_t(c));
        };
        *first = to_cell(lo);
        *last = to_cell(hi);
    }

    const SampleChain& chain_;
    int32_t cells_;
    std::vector<int32_t> first_;
    std::vector<int32_t> members_;
};

struct PlacedDisc {
    int32_t column, row, radius;
};

// Every disc writes the same value, so the picture is the union of their pixels whatever the
// order: each band of rows counts span starts and ends per row and paints the covered runs.
void paint_discs(uint8_t* image, int32_t n, const std::vector<PlacedDisc>& discs) {
    const std::vector<DiscShape>& shapes = disc_shapes();
    constexpr int32_t band = 32;
    // Each band of 32 rows has its own marks buffer, so threads share only the read-only disc list
    // and write disjoint rows.
    const int32_t bands = (n + band - 1) / band;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image);
#pragma omp parallel for schedule(dynamic, 1)
    for (int32_t b = 0; b < bands; ++b) {
        const int32_t b0 = b * band, b1 = std::min(b0 + band, n);
        // Each row has n + 1 entries, so the -1 after a span ending at column n - 1 still fits.
        std::vector<int32_t> marks(size_t(b1 - b0) * (n + 1), 0);
        for (const PlacedDisc& d : discs) {
            const int32_t top = std::clamp(d.row - d.radius, 0, n - 1);
            const int32_t bottom = std::clamp(d.row + d.radius, 0, n - 1);
            if (bottom < b0 || top >= b1) continue;
            const DiscShape& shape = shapes[d.radius];
            // In the top and bottom bands, rows beyond the picture are kept and clamped onto the
            // edge row. For example, a disc at row 3 with radius 10 lays its rows -7..-1 onto row
            // 0.
            const int32_t dy_lo = b0 == 0 ? -d.radius : std::max(-d.radius, b0 - d.row);
            const int32_t dy_hi = b1 == n ? d.radius : std::min(d.radius, b1 - 1 - d.row);
            for (int32_t dy = dy_lo; dy <= dy_hi; ++dy) {
                const int32_t row = std::clamp(d.row + dy, 0, n - 1);
                int32_t* line = marks.data() + size_t(row - b0) * (n + 1);
                const int32_t s_end = shape.row_first[dy + d.radius + 1];
                for (int32_t s = shape.row_first[dy + d.radius]; s < s_end; s += 2) {
                    const int32_t c0 = std::clamp(d.column + shape.spans[s], 0, n - 1);
                    const int32_t c1 = std::clamp(d.column + shape.spans[s + 1], 0, n - 1);
                    // Difference marks: +1 where a span starts and -1 just past its end. The
                    // running sum below gives the coverage.
                    line[c0] += 1;
                    line[c1 + 1] -= 1;
                }
            }
        }
        for (int32_t row = b0; row < b1; ++row) {
            const int32_t* line = marks.data() + size_t(row - b0) * (n + 1);
            uint32_t* out = pixels + size_t(row) * n;
            int32_t cover = 0;
            for (int32_t x = 0; x < n; ++x) {
                cover += line[x];
                // Uncovered pixels keep their current value.
                if (cover > 0) out[x] = clear_white;
            }
        }
    }
}

}  // namespace

void fill_interference_field(uint8_t* image, int32_t n, int32_t every, int32_t code) {
    // L and G as the row-major walk carries them, at the start of every row.
    const float dl = 1.0f / float(n * n), dg = 2.0f / float(n * n);
    std::vector<float> row_l(n), row_g(n);
    float l = 0.0f, g = 1.0f;
    for (int32_t y = 0; y < n; ++y) {
        row_l[y] = l;
        row_g[y] = g;
        // The row start values come from the same serial sums as a full row-major walk, so rows
        // can be filled independently and still start from the same values.
        for (int32_t x = 0; x < n; ++x) l += dl, g += dg;
    }
    const float inv_n = 1.0f / float(n);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image);
    run_row_chunks(0, n, n / 4, every, code, [&](int32_t y) {
        float l = row_l[y], g = row_g[y];
        const float ry = float(y) * inv_n * 6.283f;
        uint32_t* out = pixels + size_t(y) * n;
        for (int32_t x = 0; x < n; ++x) {
            const float a = float(x) * inv_n * (1.0f - g) * 6.283f;
            // v is at most 0.5 x 2 = 1, so after clamping the grey stays in 0..254 and alpha is
            // 100.
            const double v = 0.5 * std::fabs(std::sin(std::sin(double(a)) + double(l)) +
                                             std::sin(0.5 * double(l) + double(ry)));
            const uint32_t grey = uint32_t(truncate_to_int32(double(clamp_unit(float(v))) * 254.9));
            out[x] = pack_rgba(grey, grey, grey, 100);
            l += dl;
            g += dg;
        }
    });
}

void build_sample_chain(const ModelLibrary* lib, SampleChain* chain, int32_t n, int32_t capacity, int32_t shapes,
                        uint32_t code_shapes, int32_t code) {
    *chain = SampleChain{};
    const float nf = float(n);
    int32_t j = 0;
    for (int32_t q = 0; q < shapes; ++q) {
        // Bit q of code_shapes asks for a progress call before shape q, for the first 32 shapes
        // only.
        if (q < 32 && (code_shapes >> q) & 1u) show_model_progress(code);
        const int32_t s = take_random_int() % std::max(lib->sample_count, 1);
        const int32_t count = lib->sample_point_counts[s];
        // step thins large samples. For example, 1000 points with capacity 300 give step 3, which
        // takes 334 points.
        const int32_t step = std::max(count / capacity, 1);
        const RectRecord& b = lib->sample_bounds[s];
        const float w = rect_width(b), h = rect_height(b);
        // A zero width gives an infinite ratio, which is clamped to n - 1.
        const float sx = std::clamp(nf / w, 0.0f, nf - 1.0f);
        const float sy = std::clamp(nf / h, 0.0f, nf - 1.0f);
        for (int32_t i = 0; i < count; i += step) {
            // Points past capacity all land in the last slot, each overwriting the one before.
            const int32_t e = std::min(j, capacity - 1);
            const SamplePoint& p = lib->sample_points[s][i];
            chain->nodes[e] = Vec2{p.x * sx + nf / 2.0f, p.y * sy + nf / 2.0f};
            make_random_vec2(&chain->radii[e], 30.0f, false);
            // Only the x component is used, as the node's radius.
            chain->radii[e].x = std::clamp(chain->radii[e].x, 0.5f, 30.0f);
            ++j;
        }
    }
    chain->segment_count = 0;
    // Each node links to its nearest node among the later ones. On a tie the first one found is
    // kept. The last node has no later node, so it starts no segment.
    for (int32_t i = 0; i < capacity; ++i) {
        int32_t best = -1;
        float best_distance = 0.0f;
        for (int32_t m = i + 1; m < capacity; ++m) {
            const float d = point_distance(chain->nodes[i], chain->nodes[m]);
            if (best < 0 || d < best_distance) best = m, best_distance = d;
        }
        if (best < 0) continue;
        chain->segment_a[chain->segment_count] = chain->nodes[i];
        chain->segment_b[chain->segment_count] = chain->nodes[best];
        ++chain->segment_count;
    }
}

void pack_discs(uint8_t* image, int32_t n, const SampleChain& chain, int32_t count, float even_radius,
                float odd_radius, int32_t every, int32_t code) {
    std::vector<Disc> discs(count);
    const float nf = float(n);
    // All random draws happen here in index order: a centre, then a radius, for each disc in turn.
    // This keeps the stream independent of the parallel test below.
    for (int32_t i = 0; i < count; ++i) {
        if (every > 0 && i % every == 0) show_model_progress(code);
        Vec2 c;
        make_random_vec2(&c, nf, false);
        // Even-indexed discs use even_radius as their limit, and odd-indexed discs use odd_radius.
        const float r = take_random_unit() * (i % 2 == 0 ? even_radius : odd_radius);
        discs[i] = Disc{c.x, c.y, r};
    }
    const ChainGrid grid(chain, n);
    std::vector<uint8_t> blocked(count);
#pragma omp parallel for schedule(dynamic, 256)
    for (int32_t i = 0; i < count; ++i) blocked[i] = grid.blocked(discs[i]) ? 1 : 0;
    std::vector<PlacedDisc> placed;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t radius = truncate_to_int32(discs[i].r);
        // Radii are truncated, so any disc with r below 1 is dropped. Radii are capped at 100 so a
        // shape always exists for them.
        if (blocked[i] || radius <= 0) continue;
        placed.push_back(PlacedDisc{truncate_to_int32(discs[i].cx), truncate_to_int32(discs[i].cy),
                                    std::min(radius, largest_disc)});
    }
    paint_discs(image, n, placed);
}

void whiten_random_pixels(uint8_t* image, int32_t code) {
    constexpr int32_t specks = 2000000;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image);
    // The picture is taken to be 1024 x 1024. In either path, a speck clears a pixel only if its
    // alpha is nonzero.
    if (random_stream.use_live_rand.load(std::memory_order_relaxed) == 0) {
        for (int32_t i = 0; i < specks; ++i) {
            if (i % 1000 == 0) show_model_progress(code);
            const int32_t x = take_random_int() % 1024;
            const int32_t y = take_random_int() % 1024;
            uint32_t& p = pixels[y * 1024 + x];
            if ((p >> 24) != 0) p = clear_white;
        }
        return;
    }
    // A speck clears a pixel that is not clear already, so the picture does not depend on the
    // specks' order: the live generator's sequence is split among the threads, each starting
    // from its part's state, and the stream ends where the specks in order would leave it.
    for (int32_t i = 0; i < specks; i += 1000) show_model_progress(code);
    const uint32_t start = crt_rand_state;
    constexpr int32_t parts = 64, per_part = specks / parts;
    static_assert(specks % parts == 0);
#pragma omp parallel for schedule(static)
    for (int32_t part = 0; part < parts; ++part) {
        // Each speck takes two draws, so part p starts 2 x p x 31250 steps past start. For
        // example, part 1 starts 62500 draws ahead.
        uint32_t state = crt_rand_state_after(start, 2 * uint64_t(part) * per_part);
        auto draw = [&state] {
            // This is the same multiply-add step and 15-bit output as the generator behind
            // crt_rand_state.
            state = state * 214013u + 2531011u;
            return int32_t((state >> 16) & 32767u);
        };
        for (int32_t i = 0; i < per_part; ++i) {
            const int32_t x = draw() % 1024;
            const int32_t y = draw() % 1024;
            // Two parts can hit the same pixel. Both would store the same value, and the atomic
            // reference keeps those accesses well defined.
            std::atomic_ref<uint32_t> p(pixels[y * 1024 + x]);
            if ((p.load(std::memory_order_relaxed) >> 24) != 0) p.store(clear_white, std::memory_order_relaxed);
        }
    }
    // Leaves the stream 4000000 draws on, exactly where the serial specks would leave it.
    crt_rand_state = crt_rand_state_after(start, 2 * uint64_t(specks));
}
