// World test helpers: counting live-mode draws, a heap maze graph, a fixture point-shape store
// and curve table for the layout generators, laying out a maze by layout kind, and a digest.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "math/random_stream.h"
#include "world/maze_dressing.h"
#include "world/maze_layout.h"

namespace worldtest {

// Live-mode draws since the generator held `from`: steps the generator until it matches.
inline int64_t count_draws_between(uint32_t from, uint32_t to, int64_t limit = 5000000) {
    uint32_t s = from;
    for (int64_t n = 0; n <= limit; ++n) {
        if (s == to) return n;
        s = s * 214013u + 2531011u;
    }
    return -1;
}

// Live mode with a known generator state; draws() counts what the test took since.
struct LiveDrawsTest : ::testing::Test {
    void SetUp() override {
        saved_live_ = random_stream.use_live_rand.load();
        set_live_rand(true);
        restart_count(4242);
    }
    void TearDown() override { set_live_rand(saved_live_ != 0); }
    void restart_count(uint32_t seed) {
        crt_srand(seed);
        mark_ = seed;
    }
    int64_t draws() const { return count_draws_between(mark_, crt_rand_state); }

    uint8_t saved_live_ = 1;
    uint32_t mark_ = 0;
};

// ~7 MB: kept off the stack.
inline std::unique_ptr<MazeGraph> make_maze_graph() {
    auto g = std::make_unique<MazeGraph>();
    init_maze_graph_records(g.get());
    return g;
}

// What the zone build does before a layout, without the colour scheme: the arena is the
// zone square centred on the origin.
inline void prepare_maze_for_layout(MazeGraph* g, float half_size, float hub_radius, float half_width,
                                    float deck_height) {
    g->settings.bridge_half_width = half_width;
    g->settings.hub_radius = hub_radius;
    g->settings.deck_height = deck_height;
    RectRecord arena;
    make_square_around(&arena, Vec2{0.0f, 0.0f}, half_size);
    reset_maze_for_build(g, arena, 0);
}

// A maze graph prepared for a layout in an arena of half_size, bridges 25 wide, decks at 100.
inline std::unique_ptr<MazeGraph> empty_maze(float half_size = 3125.0f, float hub_radius = 80.0f) {
    auto g = make_maze_graph();
    prepare_maze_for_layout(g.get(), half_size, hub_radius, 25.0f, 100.0f);
    return g;
}

// ---- Fixture shapes and curves ------------------------------------------------------------

struct FixtureShape {
    std::vector<Vec2> points;
    RectRecord bounds;
};

// Point clouds of about 100 points each, bounds round the origin, and a ring off-centre.
inline const std::vector<FixtureShape>& fixture_shapes() {
    static const std::vector<FixtureShape> shapes = [] {
        std::vector<FixtureShape> out(5);
        for (int i = 0; i < 150; ++i) {  // sunflower disc
            const float a = 2.39996f * static_cast<float>(i);
            const float r = 100.0f * std::sqrt(static_cast<float>(i) / 150.0f);
            out[0].points.push_back(Vec2{r * std::cos(a), r * std::sin(a)});
        }
        for (int i = 0; i < 121; ++i)  // 11 x 11 grid
            out[1].points.push_back(Vec2{-100.0f + 20.0f * static_cast<float>(i % 11), -100.0f + 20.0f * static_cast<float>(i / 11)});
        for (int i = 0; i < 140; ++i) {  // spiral of four turns
            const float t = static_cast<float>(i) / 140.0f;
            const float a = 4.0f * k_full_turn * t;
            out[2].points.push_back(Vec2{100.0f * t * std::cos(a), 100.0f * t * std::sin(a)});
        }
        for (int i = 0; i < 97; ++i)  // scatter
            out[3].points.push_back(Vec2{static_cast<float>(i * 37 % 101) * 2.0f - 100.0f, static_cast<float>(i * 53 % 97) * 2.0f - 96.0f});
        for (int i = 0; i < 48; ++i) {  // ring right of the centre, in a square frame
            const float a = k_full_turn * static_cast<float>(i) / 48.0f;
            out[4].points.push_back(Vec2{30.0f + 35.0f * std::cos(a), 35.0f * std::sin(a)});
        }
        out[4].points.push_back(Vec2{-100.0f, -100.0f});
        out[4].points.push_back(Vec2{100.0f, 100.0f});
        for (FixtureShape& s : out) {
            float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
            for (Vec2 p : s.points) {
                lo_x = std::min(lo_x, p.x), hi_x = std::max(hi_x, p.x);
                lo_y = std::min(lo_y, p.y), hi_y = std::max(hi_y, p.y);
            }
            make_rect(&s.bounds, lo_x, lo_y, hi_x, hi_y);
        }
        return out;
    }();
    return shapes;
}

inline const MazeShapeSource fixture_shape_source{
    [] { return static_cast<int32_t>(fixture_shapes().size()); },
    [](int32_t s) { return static_cast<int32_t>(fixture_shapes()[s].points.size()); },
    [](int32_t s, int32_t i) { return fixture_shapes()[s].points[i]; },
    [](int32_t s) { return fixture_shapes()[s].bounds; },
};

// Loops that leave and return to their start: tangent in x 45 degrees out, tangent out x 45
// degrees back; the piece number turns them a little. A ring of four pieces closes on itself.
inline bool fixture_curve_piece(int32_t slot, MazeCurvePiece* out) {
    static const std::vector<float> params = [] {
        std::vector<float> p(250);
        for (int i = 0; i < 250; ++i) p[i] = static_cast<float>(i) / 249.0f;
        return p;
    }();
    if (slot < 0 || slot >= 8 * 8 * 48) return false;
    const int32_t in = slot / 48 / 8, out_dir = slot / 48 % 8, piece = slot % 48;
    const auto heading = [&](int32_t d) {
        const float a = static_cast<float>(d) * k_full_turn / 8.0f + 0.01f * static_cast<float>(piece);
        return Vec2{1.2f * std::cos(a), 1.2f * std::sin(a)};
    };
    out->arc_params = params.data();
    out->p0 = Vec2{};
    out->p1 = Vec2{};
    out->m0 = heading(in);
    out->m1 = heading(out_dir);
    return true;
}
inline const MazeCurveSource fixture_curve_source{fixture_curve_piece};

// Sources set for the life of one test.
struct FixtureSources {
    const MazeShapeSource* saved_shapes = maze_shape_source;
    const MazeCurveSource* saved_curves = maze_curve_source;
    FixtureSources() {
        maze_shape_source = &fixture_shape_source;
        maze_curve_source = &fixture_curve_source;
    }
    ~FixtureSources() {
        maze_shape_source = saved_shapes;
        maze_curve_source = saved_curves;
    }
};

// The zone build's layout call by kind, with its own draws, then the line update.
inline void lay_out_maze(MazeGraph* g, int32_t kind, int32_t n) {
    lay_out_maze_by_kind(g, kind, n);
    update_bridge_lines(g);
}

// A layout kind with its world type's sizes.
struct LayoutCase {
    int32_t kind;
    int32_t hub_target;
    float deck_height;
    uint32_t seed;
};
inline const LayoutCase layout_cases[] = {
    {5, 25, 100.0f, 1001}, {6, 25, 100.0f, 21}, {8, 25, 100.0f, 1003}, {9, 25, 100.0f, 1004}, {12, 48, 200.0f, 1005},
};

// Builds the case's maze from its seed (live draws): records, layout, dressing.
inline std::unique_ptr<MazeGraph> build_layout_case(const LayoutCase& c) {
    set_live_rand(true);
    crt_srand(c.seed);
    auto g = make_maze_graph();
    prepare_maze_for_layout(g.get(), 3125.0f, 80.0f, 25.0f, c.deck_height);
    g->settings.gates_on = c.kind != 12;
    g->settings.gate_chance = 0.33f;
    g->settings.gate_moving_chance = 0.5f;
    g->settings.wall_cap_flag = 1;
    lay_out_maze(g.get(), c.kind, c.hub_target);
    dress_maze_bridges(g.get());
    return g;
}

// ---- Digest ---------------------------------------------------------------------------------

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void i32(int32_t v) { bytes(&v, sizeof v); }
    void f32(float v) { bytes(&v, sizeof v); }
    void vec(Vec2 v) { f32(v.x), f32(v.y); }
};

// Hubs (centre, live, lift stop, neighbours), line pairs, crossings and bridge attachments.
inline uint64_t digest_maze(const MazeGraph& g) {
    Digest d;
    d.i32(g.hub_count);
    for (int32_t i = 0; i < g.hub_count; ++i) {
        const Hub& h = g.hubs[i];
        d.vec(h.centre);
        d.i32(h.live), d.i32(h.lift_stop), d.i32(h.neighbour_total);
        for (int32_t k = 0; k < h.neighbour_total; ++k) d.i32(h.neighbours[k]);
    }
    d.i32(g.line_count);
    for (int32_t k = 0; k < g.line_count; ++k) {
        for (const OutlineSegment* s : {&g.lines_a[k], &g.lines_b[k]}) d.vec(s->start), d.vec(s->end), d.i32(s->live);
        const Bridge& b = g.bridges[k];
        d.i32(b.hub_a), d.i32(b.hub_b), d.i32(b.first_hub), d.i32(b.gate_kind), d.i32(b.paired);
    }
    d.i32(g.crossing_count);
    for (int32_t c = 0; c < g.crossing_count; ++c) {
        d.i32(g.crossings[c].three_corners);
        for (Vec2 p : g.crossings[c].corners) d.vec(p);
    }
    return d.h;
}

}  // namespace worldtest
