// The flattening: the grid of features against testing every feature, the draws of the
// clearings and lines, the levelling and ramps of each kind of feature, the holes round charge
// platforms, smoothing, low ground and shore.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "world/landscape_flatten.h"
#include "world/landscape_test_support.h"

namespace {

using landtest::ZonePtr;

// The level-wide counts, put back after each test.
struct FlattenTest : worldtest::LiveDrawsTest {
    int32_t saved_clearings = flatten_clearing_count, saved_lines = flatten_line_count;
    void TearDown() override {
        flatten_clearing_count = saved_clearings;
        flatten_line_count = saved_lines;
        LiveDrawsTest::TearDown();
    }
    // Every cell ground at height h.
    static void fill(Landscape* l, float h) {
        for (int32_t k = 0; k < landscape_cell_count; ++k) {
            l->cells[k].flags = cell_ground;
            l->heights[k] = h;
        }
    }
    static float cell_x(int32_t i) { return -3125.0f + 6250.0f * static_cast<float>(i) / 1024.0f; }
};

// A snapshot of heights and flags.
struct Ground {
    std::vector<float> heights;
    std::vector<uint8_t> flags;
    explicit Ground(const Landscape& l) : heights(l.heights, l.heights + landscape_cell_count) {
        for (const LandscapeCell& c : l.cells) flags.push_back(c.flags);
    }
    bool operator==(const Ground& o) const {
        return flags == o.flags && std::memcmp(heights.data(), o.heights.data(), heights.size() * sizeof(float)) == 0;
    }
};

TEST_F(FlattenTest, GridGivesTheHeightsAndFlagsOfTestingEveryFeature) {
    // Mazes of every layout kind, random clearings and lines, platforms with and without
    // charge, over raw heights of each formula.
    flatten_clearing_count = 9;
    flatten_line_count = 20;
    const int saved_threads = omp_get_max_threads();
    for (int32_t layout = 0; layout < 5; ++layout) {
        ZonePtr z = landtest::make_zone(300 + layout, layout);
        Landscape* l = landtest::attach_bare_landscape(z.get());
        make_landscape_heights(l, 300 + layout, 2);
        std::vector<FlattenFeature> features;
        gather_flatten_features(*z, &features);
        ASSERT_GT(features.size(), 40u);
        const Ground raw(*l);
        omp_set_num_threads(1 + layout % 3 * 3);
        level_landscape_cells(l, z->header.arena_rect, features, true);
        const Ground every(*l);
        std::memcpy(l->heights, raw.heights.data(), sizeof l->heights);
        for (int32_t k = 0; k < landscape_cell_count; ++k) l->cells[k].flags = raw.flags[k];
        level_landscape_cells(l, z->header.arena_rect, features, false);
        EXPECT_TRUE(Ground(*l) == every) << "layout " << layout;
        int32_t flattened = 0, zero = 0;
        for (int32_t k = 0; k < landscape_cell_count; ++k) {
            flattened += (l->cells[k].flags & cell_flattened) != 0;
            zero += l->heights[k] == 0.0f;
        }
        EXPECT_GT(flattened, 10000) << layout;
        EXPECT_GT(zero, flattened) << layout;
    }
    omp_set_num_threads(saved_threads);
}

TEST_F(FlattenTest, ClearingsAndLinesTakeTheirDraws) {
    ZonePtr z = landtest::make_zone(5);
    std::vector<FlattenFeature> features;
    struct Case {
        int32_t clearings, lines;
        int64_t draws;
        size_t clearing_features, line_features;
    };
    const Case cases[] = {
        {0, 18, 72, 0, 22},     // no clearing, no draw for one
        {4, 0, 8, 4, 4},        // the four edges draw nothing
        {40, 40, 64 + 112, 32, 32},  // both capped at 32, the edges counted among the lines
        {3, -4, 6, 3, 0},       // no line at all, not even the edges
    };
    for (const Case& c : cases) {
        flatten_clearing_count = c.clearings;
        flatten_line_count = c.lines;
        restart_count(11);
        gather_flatten_features(*z, &features);
        EXPECT_EQ(draws(), c.draws) << c.clearings << " " << c.lines;
        size_t clearings = 0, lines = 0;
        for (const FlattenFeature& f : features) {
            clearings += f.kind == FlattenFeatureKind::clearing;
            lines += f.kind == FlattenFeatureKind::line;
        }
        EXPECT_EQ(clearings, c.clearing_features);
        EXPECT_EQ(lines, c.line_features);
    }
}

TEST_F(FlattenTest, ArenaEdgesClearABandAndRampBack) {
    ZonePtr z = landtest::make_zone(5);
    Landscape* l = landtest::attach_bare_landscape(z.get());
    fill(l, 1.0f);
    const std::vector<FlattenFeature> edges = {
        {FlattenFeatureKind::line, z->header.arena_rect.c0, z->header.arena_rect.c2, line_clearance, 0.0f},
        {FlattenFeatureKind::line, z->header.arena_rect.c2, z->header.arena_rect.c3, line_clearance, 0.0f},
        {FlattenFeatureKind::line, z->header.arena_rect.c3, z->header.arena_rect.c1, line_clearance, 0.0f},
        {FlattenFeatureKind::line, z->header.arena_rect.c1, z->header.arena_rect.c0, line_clearance, 0.0f},
    };
    level_landscape_cells(l, z->header.arena_rect, edges, false);
    // Cells on the edge lines themselves are cleared too (rounding must not take their
    // distance below 0).
    for (int32_t k = 0; k < landscape_side; ++k) {
        ASSERT_EQ(l->heights[landscape_index(k, 0)], 0.0f) << k;
        ASSERT_EQ(l->heights[landscape_index(0, k)], 0.0f) << k;
    }
    // Along row 512: 150 units of cleared ground from the left edge, then a ramp of 150.
    for (int32_t i = 0; i < 512; ++i) {
        const float d = cell_x(i) + 3125.0f;
        const float h = l->heights[landscape_index(i, 512)];
        if (d < 149.0f) {
            EXPECT_EQ(h, 0.0f) << i;
        } else if (d > 151.0f && d < 299.0f) {
            EXPECT_NEAR(h, (d - 150.0f) / 150.0f, 1e-4f) << i;
        } else if (d > 301.0f) {
            EXPECT_EQ(h, 1.0f) << i;
        }
        EXPECT_FALSE(l->cells[landscape_index(i, 512)].flags & cell_flattened);
    }
}

TEST_F(FlattenTest, BridgeLinesLevelTheirBandsAndRampFromBoth) {
    ZonePtr z = landtest::make_zone(5);
    Landscape* l = landtest::attach_bare_landscape(z.get());
    fill(l, 1.0f);
    // Two edge lines 120 apart along y: the centre line is 60 from each, beyond c = 25.
    const float c = 25.0f;
    const std::vector<FlattenFeature> bridge = {
        {FlattenFeatureKind::bridge, Vec2{-60.0f, -1000.0f}, Vec2{-60.0f, 1000.0f}, c, 0.0f},
        {FlattenFeatureKind::bridge, Vec2{60.0f, -1000.0f}, Vec2{60.0f, 1000.0f}, c, 0.0f},
    };
    level_landscape_cells(l, z->header.arena_rect, bridge, false);
    const int32_t centre = 512, line_a = 502;  // x = 0 and about -42.7 (17.3 from line A)
    const float d_a = std::fabs(cell_x(centre) + 60.0f), d_b = std::fabs(cell_x(centre) - 60.0f);
    EXPECT_FLOAT_EQ(l->heights[landscape_index(centre, 512)], ((d_a - c) / (c + 50.0f)) * ((d_b - c) / (c + 50.0f)));
    EXPECT_FALSE(l->cells[landscape_index(centre, 512)].flags & cell_flattened);
    EXPECT_EQ(l->heights[landscape_index(line_a, 512)], 0.0f);
    EXPECT_TRUE(l->cells[landscape_index(line_a, 512)].flags & cell_flattened);
}

TEST_F(FlattenTest, ChargePlatformsOnlyCutHoles) {
    flatten_clearing_count = 0;
    flatten_line_count = -4;  // not even the edges
    ZonePtr z = landtest::make_zone(5);
    z->maze.bridge_count = 0;
    z->maze.hub_count = 0;
    z->platform_count = 1;
    Platform& p = z->platforms[0];
    p.outline.centre = Vec2{0.0f, 0.0f};
    p.outline.radius = 100.0f;
    p.charge_platform = 1;
    p.seed = 4321;
    Landscape* l = landtest::attach_bare_landscape(z.get());
    fill(l, 1.0f);
    std::vector<FlattenFeature> features;
    gather_flatten_features(*z, &features);
    EXPECT_TRUE(features.empty());
    flatten_landscape_under_maze(z.get());
    // Nothing levelled; six holes of radius 200 with centres 200 from the platform's took the
    // ground.
    int32_t removed = 0;
    for (int32_t k = 0; k < landscape_cell_count; ++k) {
        removed += !(l->cells[k].flags & cell_ground);
        ASSERT_FALSE(l->cells[k].flags & cell_flattened);
    }
    EXPECT_GT(removed, 6000);
    // Each hole is a disc of radius 200 at distance 200 from the centre: nothing beyond 400.
    for (int32_t i = 0; i < landscape_side; i += 7)
        for (int32_t j = 0; j < landscape_side; j += 7) {
            const float x = cell_x(i), y = cell_x(j);
            if (x * x + y * y > 430.0f * 430.0f && i > 3 && j > 3 && i < 1020 && j < 1020) {
                ASSERT_TRUE(l->cells[landscape_index(i, j)].flags & cell_ground) << i << " " << j;
            }
        }
}

TEST_F(FlattenTest, SmoothingLowGroundAndShore) {
    flatten_clearing_count = 0;
    flatten_line_count = -4;
    ZonePtr z = landtest::make_zone(5);
    z->maze.bridge_count = 0;
    z->maze.hub_count = 0;
    z->platform_count = 0;
    Landscape* l = landtest::attach_bare_landscape(z.get());
    fill(l, 0.0f);
    // A single raised cell: smoothed over a 7 x 7 square to 1/49 of its height.
    l->heights[landscape_index(300, 300)] = 4.9f;
    // A plateau of height 1 over a square.
    for (int32_t i = 600; i < 700; ++i)
        for (int32_t j = 600; j < 700; ++j) l->heights[landscape_index(i, j)] = 1.0f;
    flatten_landscape_under_maze(z.get());
    // The filters run in place, each cell reading the new values before it: the spike spreads
    // towards higher indices and peaks on itself.
    EXPECT_EQ(l->heights[landscape_index(300, 300)], 0.222818762f);
    EXPECT_EQ(l->heights[landscape_index(297, 300)], 0.14927116f);
    EXPECT_EQ(l->heights[landscape_index(303, 300)], 0.0540806502f);
    // Its tail below 0.03 lost its ground; the cells round it keep theirs, as shore, even at
    // height 0 (cell 296 has a high neighbour).
    EXPECT_EQ(l->heights[landscape_index(296, 300)], 0.0f);
    EXPECT_EQ(l->cells[landscape_index(296, 300)].flags, cell_ground | cell_shore);
    EXPECT_EQ(l->cells[landscape_index(304, 300)].flags, cell_ground | cell_shore);
    EXPECT_EQ(l->cells[landscape_index(305, 300)].flags, 0);
    EXPECT_EQ(l->heights[landscape_index(305, 300)], 0.0f);
    EXPECT_EQ(l->cells[landscape_index(300, 300)].flags, cell_ground);
    // The plateau keeps its ground inside, with a shore one cell outside its smoothed rim.
    EXPECT_TRUE(l->cells[landscape_index(650, 650)].flags & cell_ground);
    EXPECT_FALSE(l->cells[landscape_index(650, 650)].flags & cell_shore);
    EXPECT_FALSE(l->cells[landscape_index(400, 400)].flags & cell_ground);
    // The outer ring is 0 and never shore; cells beside it see three low neighbours.
    for (int32_t k = 0; k < landscape_side; ++k) {
        EXPECT_EQ(l->heights[landscape_index(0, k)], 0.0f);
        EXPECT_EQ(l->heights[landscape_index(k, 1023)], 0.0f);
        EXPECT_FALSE(l->cells[landscape_index(k, 0)].flags & cell_shore);
    }
}

}  // namespace

namespace {

// Low ground in scan order: an isolated high cell goes, and the low cells after it see it gone,
// while those before it saw it standing; two high cells side by side keep each other.
TEST_F(FlattenTest, LowGroundGoesInScanOrder) {
    ZonePtr z = landtest::make_zone(5);
    Landscape* l = landtest::attach_bare_landscape(z.get());
    fill(l, 1.0f);
    for (int32_t i = 400; i < 600; ++i)
        for (int32_t j = 400; j < 600; ++j) l->heights[landscape_index(i, j)] = 0.01f;
    l->heights[landscape_index(500, 500)] = 1.0f;
    l->heights[landscape_index(450, 450)] = 1.0f;
    l->heights[landscape_index(450, 451)] = 1.0f;
    remove_low_ground(l);
    const auto gone = [&](int32_t i, int32_t j) {
        const int32_t k = landscape_index(i, j);
        return !(l->cells[k].flags & cell_ground) && l->heights[k] == 0.0f;
    };
    const auto kept = [&](int32_t i, int32_t j, float h) {
        const int32_t k = landscape_index(i, j);
        return (l->cells[k].flags & cell_ground) && l->heights[k] == h;
    };
    EXPECT_TRUE(gone(500, 500));
    for (auto [i, j] : {std::pair{500, 501}, std::pair{501, 499}, std::pair{501, 500}, std::pair{501, 501}})
        EXPECT_TRUE(gone(i, j)) << i << " " << j;
    for (auto [i, j] : {std::pair{499, 499}, std::pair{499, 500}, std::pair{499, 501}, std::pair{500, 499}})
        EXPECT_TRUE(kept(i, j, 0.01f)) << i << " " << j;
    EXPECT_TRUE(kept(450, 450, 1.0f));
    EXPECT_TRUE(kept(450, 451, 1.0f));
    for (auto [i, j] : {std::pair{451, 450}, std::pair{449, 452}, std::pair{450, 452}})
        EXPECT_TRUE(kept(i, j, 0.01f)) << i << " " << j;
    EXPECT_TRUE(gone(420, 420));
    EXPECT_TRUE(kept(400, 400, 0.01f));  // a corner of the square: high ground beside it
    EXPECT_TRUE(kept(300, 300, 1.0f));
}

}  // namespace
