// The five maze layout generators: they propose hub positions and hub pairs; the linking rules
// decide what stands.
#include <algorithm>
#include <cmath>

#include "math/random_stream.h"
#include "math/rect.h"
#include "world/maze_layout.h"

namespace {

// Spacing factor given to test_hub_fits by every generator here, the random walk's own fit test
// included.
constexpr float fit_spacing = 1.5f;
// Caps the random walk's attempts, so an arena that rejects every candidate still ends the loop.
constexpr int32_t walk_tries = 50000;
// Matches the 250 arc-length parameters of each curve piece; layout_hubs_along_curves steps
// through them by curve_samples / q.
constexpr int32_t curve_samples = 250;

struct Span {
    float lo_x, hi_x, lo_y, hi_y;
};

// The arena's x range from its first and third corners, y from its first and second.
Span arena_span(const RectRecord& a) {
    return Span{std::min(a.c0.x, a.c2.x), std::max(a.c0.x, a.c2.x), std::min(a.c0.y, a.c1.y),
                std::max(a.c0.y, a.c1.y)};
}

// Bounds are inclusive; a margin of at least half the span's width or height leaves no point
// inside.
bool inside_shrunk(const Span& s, float margin, Vec2 p) {
    return p.x >= s.lo_x + margin && p.x <= s.hi_x - margin && p.y >= s.lo_y + margin && p.y <= s.hi_y - margin;
}

// The low bound is applied first, so when lo exceeds hi the result is hi.
float clamp_into(float v, float lo, float hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}


void add_hub_if_fits(MazeGraph* g, Vec2 p, float r, float w) {
    if (test_hub_fits(*g, p, r, fit_spacing, w)) add_hub(g, p, r);
}

// Every live hub to its nearest later live hub.
void link_nearest_later(MazeGraph* g, float bound, float w) {
    // Only later slots are candidates, and a match must be strictly nearer than bound, so the last
    // live hub starts no link and a tie keeps the lower slot. link_hubs may still refuse, leaving
    // hub i without this link.
    for (int32_t i = 0; i < g->hub_count; ++i) {
        if (!g->hubs[i].live) continue;
        float best = bound * bound;
        int32_t nearest = -1;
        for (int32_t j = i + 1; j < g->hub_count; ++j) {
            if (!g->hubs[j].live) continue;
            const Vec2 d = sub_vec2(g->hubs[j].centre, g->hubs[i].centre);
            const float dd = d.x * d.x + d.y * d.y;
            if (dd < best) {
                best = dd;
                nearest = j;
            }
        }
        if (nearest >= 0) link_hubs(g, i, nearest, w);
    }
}

// Unlinked hubs are dropped before labelling, so only hubs that kept a bridge can become lift
// stops.
void finish_layout(MazeGraph* g) {
    drop_unlinked_hubs(g);
    label_hub_components(g);
}

}  // namespace

// Places hubs on sampled points of shape key % sample_count, fitted into rect, then links every
// live hub of the graph, not only the new ones, to its nearest later hub and finishes the layout.
// A missing source, no samples or n of 0 add nothing.
void layout_hubs_on_shape(MazeGraph* g, RectRecord rect, int32_t key, int32_t n, float r, float w, bool mirror) {
    if (n == 0) return;
    const MazeShapeSource* src = maze_shape_source;
    const int32_t count = src ? src->sample_count() : 0;
    if (count <= 0) return;
    const int32_t s = key % count;
    const int32_t m = src->point_count(s);
    // One sample every m / n points, at least 1: m = 100 and n = 7 give step 14 and tries at 0,
    // 14, ..., 98, eight points.
    int32_t step = m / n;
    if (step < 1) step = 1;
    if (step > m) step = m;
    const float width = rect_width(rect), height = rect_height(rect);
    const float cx = rect.c0.x + width / 2.0f, cy = rect.c3.y + height / 2.0f;
    const RectRecord bounds = src->bounds(s);
    const float bw = rect_width(bounds), bh = rect_height(bounds);
    const float margin = 2.5f * r;
    const Span arena = arena_span(g->arena);
    for (int32_t i = 0; i < m; i += step) {
        const Vec2 sp = src->point(s, i);
        // The shape's bounds are scaled to rect's size less the margin and centred on rect's
        // centre: bw = 2, width = 400 and r = 10 turn sp.x = 0.5 into 0.5 / 2 x 375 = 93.75 right
        // of cx.
        Vec2 p{sp.x / bw * (width - margin) + cx, sp.y / bh * (height - margin) + cy};
        // Mirroring reflects the point about the vertical line through cx.
        if (mirror) p.x = 2.0f * cx - p.x;
        // The margin test uses the graph's arena, which need not equal rect.
        if (inside_shrunk(arena, margin, p)) add_hub_if_fits(g, p, r, w);
    }
    // The bound is rect's longer side; link_nearest_later compares it squared.
    link_nearest_later(g, std::max(width, height), w);
    finish_layout(g);
}

// Walks from the arena centre, placing each hub a step sideways of a random point near the
// previous hub, then adds a shape layout of n / 2 over the whole arena. r = 10 gives step 40 and
// keeps walk hubs 20 inside each arena side.
void layout_hubs_random_walk(MazeGraph* g, float r, int32_t n, float w) {
    const Span a = arena_span(g->arena);
    const float lo_x = a.lo_x + 2.0f * r, hi_x = a.hi_x - 2.0f * r;
    const float lo_y = a.lo_y + 2.0f * r, hi_y = a.hi_y - 2.0f * r;
    const float step = 4.0f * r;
    // The first hub skips test_hub_fits and always goes in.
    add_hub(g, Vec2{clamp_into(a.lo_x + (a.hi_x - a.lo_x) / 2.0f, lo_x, hi_x),
                    clamp_into(a.lo_y + (a.hi_y - a.lo_y) / 2.0f, lo_y, hi_y)},
            r);
    // The loop runs while at most n / 2 hubs are counted, so n = 10 stops once 6 are counted.
    for (int32_t tries = 0; g->hub_count <= n / 2 && tries < walk_tries; ++tries) {
        Vec2 mean{};
        for (int32_t i = 0; i < g->hub_count; ++i) mean = add_vec2(mean, g->hubs[i].centre);
        mean = Vec2{mean.x / static_cast<float>(g->hub_count), mean.y / static_cast<float>(g->hub_count)};
        const Vec2 last = g->hubs[g->hub_count - 1].centre;
        Vec2 offset;
        make_random_vec2(&offset, step, true);
        const Vec2 c = add_vec2(last, offset);
        // u is the unit direction from the hubs' mean to c; the candidate moves a further step
        // along u turned a quarter turn, sideways of the mean. A near-zero u leaves the candidate
        // at about c.
        Vec2 u = sub_vec2(c, mean);
        const float len = measure_length2(u);
        if (static_cast<double>(len) >= 1e-6) u = Vec2{u.x / len, u.y / len};
        const Vec2 candidate{clamp_into(c.x - u.y * step, lo_x, hi_x), clamp_into(c.y + u.x * step, lo_y, hi_y)};
        if (test_hub_fits(*g, candidate, r, fit_spacing, w)) {
            add_hub(g, candidate, r);
            // Joins the new hub to the slot before it, the walk's previous hub; a refused link
            // leaves the new hub to be dropped below.
            link_hubs(g, g->hub_count - 2, g->hub_count - 1, w);
        }
    }
    // Only unlinked hubs are removed here; labelling is left to the shape layout's finish.
    drop_unlinked_hubs(g);
    const int32_t key = take_random_int();
    layout_hubs_on_shape(g, g->arena, key, n / 2, r, w, false);
}

// One shape key fills the left half and, mirrored, the right half, with n / 2 points each.
// g->arena is narrowed for each call so the margin test keeps hubs in that half, then restored.
// Each inner call links and finishes the graph as it stands, and a last finish runs over both
// halves.
void layout_hubs_mirrored_halves(MazeGraph* g, int32_t n, float r, float w) {
    if (n == 0) return;
    const RectRecord saved = g->arena;
    const Span a = arena_span(saved);
    const float half = (a.hi_x - a.lo_x) / 2.0f;
    RectRecord& arena = g->arena;
    // Left half: the max-x corners move to the middle.
    arena.c2.x = arena.c3.x = a.lo_x + half;
    const int32_t key = take_random_int();
    layout_hubs_on_shape(g, arena, key, n / 2, r, w, false);
    // Shifting all four corners right by half moves the box onto the right half; the mirrored call
    // reflects about that half's centre, so its hubs face the left half's.
    for (Vec2* c : {&arena.c0, &arena.c1, &arena.c2, &arena.c3}) c->x += half;
    layout_hubs_on_shape(g, arena, key, n / 2, r, w, true);
    g->arena = saved;
    finish_layout(g);
}

void layout_hubs_shape_and_mirror(MazeGraph* g, int32_t n, float r, float w) {
    if (n == 0) return;
    const int32_t key = take_random_int();
    layout_hubs_on_shape(g, g->arena, key, n / 2, r, w, false);
    layout_hubs_on_shape(g, g->arena, key, n / 2, r, w, true);
    finish_layout(g);
}

void lay_out_maze_by_kind(MazeGraph* g, int32_t kind, int32_t n) {
    const float r = g->settings.hub_radius, w = g->settings.bridge_half_width;
    switch (kind) {
        case 5: {
            const int32_t key = take_random_int();
            layout_hubs_on_shape(g, g->arena, key, n, r, w, false);
            break;
        }
        case 6: layout_hubs_random_walk(g, r, n, w); break;
        case 8:
            // The draw's value is discarded; it only advances the stream before the generator's
            // own key draw.
            take_random_int();
            layout_hubs_mirrored_halves(g, n, r, w);
            break;
        case 9:
            take_random_int();
            layout_hubs_shape_and_mirror(g, n, r, w);
            break;
        case 12: layout_hubs_along_curves(g, r, n, w); break;
        default: break;
    }
}

// Cubic Hermite basis: t = 0 gives p0 and t = 1 gives p1 (h00(1) = 0, h01(1) = 1), with m0 and m1
// as the end tangents.
Vec2 evaluate_curve_piece(const MazeCurvePiece& c, float t) {
    const float t2 = t * t, t3 = t2 * t;
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float h10 = t3 - 2.0f * t2 + t;
    const float h01 = -2.0f * t3 + 3.0f * t2;
    const float h11 = t3 - t2;
    return Vec2{c.p0.x * h00 + c.m0.x * h10 + c.p1.x * h01 + c.m1.x * h11,
                c.p0.y * h00 + c.m0.y * h10 + c.p1.y * h01 + c.m1.y * h11};
}

void layout_hubs_along_curves(MazeGraph* g, float r, int32_t n, float w) {
    // The caller passes n of at least 4; fewer would divide by zero.
    const int32_t q = std::max(n / 4, 1);
    // n = 20 gives q = 5 and step 50, sampling parameters 0, 50, ..., 200, five per piece; n of
    // 1004 or more makes step 0 and every piece is skipped.
    const int32_t step = curve_samples / q;
    const float width = rect_width(g->arena), height = rect_height(g->arena);
    Vec2 walk;
    pick_random_point_in_rect(g->arena, &walk, width / 2.0f, width / 2.0f);
    const float scale = std::max(width, height) * 0.25f;
    CurveChainPose pose;
    make_curve_pose48(&pose);
    const Span arena = arena_span(g->arena);
    for (const auto& triple : pose.triples) {
        const int32_t first = g->hub_count;
        MazeCurvePiece piece;
        const int32_t slot = (triple[0] * 8 + triple[1]) * 48 + triple[2];
        if (maze_curve_source && step > 0 && maze_curve_source->piece(slot, &piece)) {
            for (int32_t i = 0; i < curve_samples; i += step) {
                // Each sample's curve point, scaled by a quarter of the longer side, is added to
                // walk, so the walk accumulates over samples and pieces and keeps moving while
                // outside the arena, where no hub is placed.
                walk = add_vec2(walk, scale_vec2(evaluate_curve_piece(piece, piece.arc_params[i]), scale));
                if (inside_shrunk(arena, 1.5f * r, walk)) add_hub_if_fits(g, walk, r, w);
            }
        }
        // Chains only the hubs this piece added, each to the next slot; hubs of separate pieces
        // are not linked here.
        for (int32_t h = first; h <= g->hub_count - 2; ++h) link_hubs(g, h, h + 1, w);
    }
    finish_layout(g);
}
