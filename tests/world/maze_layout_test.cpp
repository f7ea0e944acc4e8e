// The layout generators, on fixture shapes and curves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "math/draw_counting_support.h"
#include "world/maze_layout.h"
#include "world/world_test_support.h"

namespace {

using namespace worldtest;

// Checks that hold after every generator.
void expect_layout_invariants(const MazeGraph& g) {
    for (int32_t i = 0; i < g.hub_count; ++i) {
        const Hub& h = g.hubs[i];
        if (!h.live) continue;
        EXPECT_GT(h.neighbour_total, 0) << "hub " << i;
        for (int32_t j = i + 1; j < g.hub_count; ++j) {
            if (g.hubs[j].live) {
                EXPECT_GE(measure_distance2(h.centre, g.hubs[j].centre), 240.0f);
            }
        }
    }
    // One lift stop per connected group: its lowest live index.
    std::vector<int32_t> group(g.hub_count, -1);
    for (int32_t i = 0; i < g.hub_count; ++i) {
        if (!g.hubs[i].live || group[i] >= 0) continue;
        EXPECT_EQ(g.hubs[i].lift_stop, 1) << i;
        std::vector<int32_t> stack{i};
        group[i] = i;
        while (!stack.empty()) {
            const Hub& h = g.hubs[stack.back()];
            stack.pop_back();
            for (int32_t k = 0; k < h.neighbour_total; ++k) {
                const int32_t m = h.neighbours[k];
                if (group[m] < 0 && g.hubs[m].live) {
                    group[m] = i;
                    EXPECT_EQ(g.hubs[m].lift_stop, 0) << m;
                    stack.push_back(m);
                }
            }
        }
    }
}

// Six points far apart in a frame of -100..100: every one fits.
const Vec2 sparse_points[6] = {{-60, -60}, {-20, -20}, {20, 20}, {60, 60}, {60, -60}, {-60, 60}};
const MazeShapeSource sparse_shape{
    [] { return 1; },
    [](int32_t) { return 6; },
    [](int32_t, int32_t i) { return sparse_points[i]; },
    [](int32_t) {
        RectRecord r;
        make_rect(&r, -100, -100, 100, 100);
        return r;
    },
};

struct SparseShape : ::testing::Test {
    const MazeShapeSource* saved = maze_shape_source;
    void SetUp() override { maze_shape_source = &sparse_shape; }
    void TearDown() override { maze_shape_source = saved; }
};

TEST_F(SparseShape, ShapePlacerVisitsEveryPointWhenAskedForMore) {
    // Frame 200 maps onto 6250 - 2.5 r = 6050.
    const float k = 6050.0f / 200.0f;
    for (int32_t n : {6, 1000, -3}) {
        auto g = empty_maze();
        layout_hubs_on_shape(g.get(), g->arena, 5, n, 80.0f, 25.0f, false);
        ASSERT_EQ(g->hub_count, 6) << n;
        for (int32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(g->hubs[i].centre.x, sparse_points[i].x / 200.0f * 6050.0f) << i;
            EXPECT_NEAR(g->hubs[i].centre.y, sparse_points[i].y * k, 0.01f) << i;
        }
    }
    auto g = empty_maze();
    layout_hubs_on_shape(g.get(), g->arena, 0, 3, 80.0f, 25.0f, false);  // step 2: points 0, 2, 4
    ASSERT_EQ(g->hub_count, 3);
    EXPECT_EQ(g->hubs[1].centre.x, sparse_points[2].x / 200.0f * 6050.0f);
    auto none = empty_maze();
    layout_hubs_on_shape(none.get(), none->arena, 0, 0, 80.0f, 25.0f, false);
    EXPECT_EQ(none->hub_count, 0);
}

TEST_F(SparseShape, MirroredPassPlacesHubsAtTheMirrorImage) {
    auto plain = empty_maze(), mirrored = empty_maze();
    layout_hubs_on_shape(plain.get(), plain->arena, 0, 6, 80.0f, 25.0f, false);
    layout_hubs_on_shape(mirrored.get(), mirrored->arena, 0, 6, 80.0f, 25.0f, true);
    ASSERT_EQ(plain->hub_count, 6);
    ASSERT_EQ(mirrored->hub_count, 6);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(mirrored->hubs[i].centre.x, -plain->hubs[i].centre.x) << i;
        EXPECT_EQ(mirrored->hubs[i].centre.y, plain->hubs[i].centre.y) << i;
    }
    // Nearest later hubs within 1000 are linked; no live hub is left alone.
    expect_layout_invariants(*plain);
}

TEST(MazeLayout, HalvesRestoreTheArena) {
    FixtureSources sources;
    set_live_rand(true);
    crt_srand(77);
    auto g = empty_maze();
    const RectRecord before = g->arena;
    layout_hubs_mirrored_halves(g.get(), 25, 80.0f, 25.0f);
    EXPECT_EQ(std::memcmp(&g->arena, &before, sizeof before), 0);
    ASSERT_GT(g->hub_count, 4);
    // Left-half hubs come first; their mirror images stand in the right half.
    int32_t left = 0, right = 0;
    for (int32_t i = 0; i < g->hub_count; ++i) (g->hubs[i].centre.x < 0.0f ? left : right)++;
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    expect_layout_invariants(*g);
}

// Curves whose points are all c, read only at the parameters expected; any other parameter is
// NaN and sends the walk off every arena.
struct CountingCurves : MathDrawsFixture {
    static bool piece(int32_t, MazeCurvePiece* out) {
        static std::vector<float> params = [] {
            std::vector<float> p(250, std::numeric_limits<float>::quiet_NaN());
            for (int i = 0; i < 250; i += 20) p[i] = 0.0f;
            return p;
        }();
        out->arc_params = params.data();
        out->p0 = out->p1 = Vec2{0.004f, 0.0f};
        out->m0 = out->m1 = Vec2{};
        return true;
    }
};

TEST_F(CountingCurves, FortyEightHubsSampleThirteenPointsAPiece) {
    static const MazeCurveSource source{piece};
    const MazeCurveSource* saved = maze_curve_source;
    maze_curve_source = &source;
    // A wide arena: steps of 0.004 x 500,000 = 2000 never crowd one another.
    auto g = empty_maze(1000000.0f);
    // The start point is the arena's centre, and every piece is slot 0.
    queue_draws({16384, 16384, 0, 0, 0, 0, 0, 0, 0, 0});
    layout_hubs_along_curves(g.get(), 80.0f, 48, 25.0f);
    maze_curve_source = saved;
    EXPECT_EQ(draws_taken(), 10u);
    EXPECT_EQ(g->hub_count, 52);
    EXPECT_NEAR(g->hubs[51].centre.x - g->hubs[0].centre.x, 51 * 2000.0f, 1.0f);
    EXPECT_EQ(g->hubs[0].live, 0);  // 2000 apart: too far to link, so dropped
}

TEST(MazeLayout, GeneratorsWithoutSourcesStillDraw) {
    set_live_rand(true);
    crt_srand(5);
    auto g = empty_maze();
    crt_srand(5);
    layout_hubs_shape_and_mirror(g.get(), 25, 80.0f, 25.0f);
    EXPECT_EQ(count_draws_between(5, crt_rand_state), 1);
    EXPECT_EQ(g->hub_count, 0);
    crt_srand(5);
    layout_hubs_along_curves(g.get(), 80.0f, 48, 25.0f);
    EXPECT_EQ(count_draws_between(5, crt_rand_state), 10);
}

// Every layout kind of both world types from fixed seeds: the digest of hubs, bridges,
// crossings and lift stops is pinned, and the same on a second run.
TEST(MazeLayout, LayoutDigests) {
    FixtureSources sources;
    // Fixture shapes and curves: these change when the layouts read the real store and table.
    const uint64_t pinned[] = {0xf010ca8992e79564ull, 0xaa819938072b3ad1ull, 0x41c2a9b67d6a213full,
                               0x9ec65b68ca020f4eull, 0xcb7200ebe4a541feull};
    for (size_t i = 0; i < std::size(layout_cases); ++i) {
        const LayoutCase& c = layout_cases[i];
        const auto first = build_layout_case(c);
        const auto second = build_layout_case(c);
        const uint64_t digest = digest_maze(*first);
        EXPECT_EQ(digest, digest_maze(*second)) << "kind " << c.kind;
        EXPECT_EQ(digest, pinned[i]) << "kind " << c.kind << " digest 0x" << std::hex << digest;
        expect_layout_invariants(*first);
        int32_t live = 0, stops = 0;
        for (int32_t h = 0; h < first->hub_count; ++h) live += first->hubs[h].live, stops += first->hubs[h].lift_stop;
        EXPECT_GE(live, 4) << "kind " << c.kind;
        EXPECT_GE(stops, 1) << "kind " << c.kind;
        EXPECT_GT(first->live_bridge_count, 2) << "kind " << c.kind;
        std::printf("kind %d: %d hubs (%d live, %d lift stops), %d line pairs, %d crossings, digest 0x%llx\n", c.kind,
                    first->hub_count, live, stops, first->line_count, first->crossing_count,
                    static_cast<unsigned long long>(digest));
    }
}

}  // namespace
