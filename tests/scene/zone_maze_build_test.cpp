// The zone maze build steps: colour schemes and grid, the start of a maze build, fringe
// strokes and wall strips.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "scene/scene_test_support.h"
#include "support/gl_feedback.h"

namespace {

using namespace scenetest;

class ZoneColourGrid : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { reset_test_zone(GetParam()); }
};

// Styles 1..7 draw two values per cell from their scheme; every other style three, at random.
TEST_P(ZoneColourGrid, StartOfTheMazeBuild) {
    set_live_rand(true);
    crt_srand(77);
    auto g = worldtest::make_maze_graph();
    g->settings.bridge_half_width = 25.0f;
    g->settings.hub_radius = 80.0f;
    g->hub_count = g->crossing_count = g->bridge_count = g->component_count = g->collision_stamp = 9;
    RectRecord arena;
    make_square_around(&arena, Vec2{}, 2000.0f);
    const int64_t draws = count_draws([&] { begin_zone_maze_build(g.get(), arena, 0); });
    const int32_t style = GetParam();
    EXPECT_EQ(draws, style >= 1 && style <= 7 ? 20001 : 30001);
    EXPECT_EQ(g->zone_index, 0);
    EXPECT_EQ(g->hub_count + g->crossing_count + g->bridge_count + g->component_count + g->collision_stamp, 0);
    EXPECT_EQ(g->half_width, 25.0f);
    EXPECT_EQ(g->hub_radius, 80.0f);
    EXPECT_EQ(g->wide_search_width, 100.0f);
    EXPECT_EQ(g->walls_a, 1);
    EXPECT_EQ(g->walls_b, 1);
    EXPECT_EQ(g->maze_list, -1);
    EXPECT_EQ(g->arena.c2.x, 2000.0f);
}

INSTANTIATE_TEST_SUITE_P(Styles, ZoneColourGrid, ::testing::Values(0, 1, 3, 7, 8, -4));

// In a scheme every cell is one scheme colour times 0.2..1, so a zero component stays zero.
TEST(ZoneColourScheme, CellsAreSchemeColoursScaled) {
    set_live_rand(true);
    crt_srand(5);
    static float grid[10000][3];
    const float scheme[9] = {0.8f, 0.8f, 0.8f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 0.0f};  // style 3
    EXPECT_EQ(count_draws([&] { fill_zone_colour_grid(grid, scheme, 123, 1); }), 20000);
    int grey = 0, blue = 0, black = 0;
    for (const float* c : grid) {
        if (c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f) {
            ++black;
            continue;
        }
        const float f = c[2] / 0.8f;
        EXPECT_GE(f, 0.2f - 1e-6f);
        EXPECT_LE(f, 1.0f + 1e-6f);
        if (c[0] == 0.0f && c[1] == 0.0f) ++blue;
        else if (c[0] == c[2] && c[1] == c[2]) ++grey;
        else ADD_FAILURE() << c[0] << " " << c[1] << " " << c[2];
    }
    EXPECT_EQ(grey + blue + black, 10000);
    EXPECT_GT(grey, 3000);
    EXPECT_GT(blue, 3000);
    EXPECT_GT(black, 3000);
    EXPECT_EQ(count_draws([&] { fill_zone_colour_grid(grid, scheme, 123, 0); }), 30000);
}

class FringeAndWalls : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        gltest::load_ortho_view(200.0, 200.0);
        set_live_rand(true);
        crt_srand(99);
    }
};

// Eye z back from a window depth of the fixture's orthographic view.
float eye_z(const gltest::FeedbackVertex& v) { return 200.0f * (2.0f * v.z - 1.0f) * -1.0f; }

TEST_F(FringeAndWalls, StrokeRowsAndTheirDraws) {
    struct Case {
        Vec2 p1;
        bool ramped;
        int64_t draws;
        size_t lines;
    };
    const Case cases[] = {
        {{10.0f, 0.0f}, false, 25, 5},    // five strokes, five draws each
        {{10.0f, 0.0f}, true, 21, 5},     // one ramp draw, four per stroke
        {{11.9f, 0.0f}, false, 25, 5},    // the count truncates
        {{0.0f, 0.0f}, false, 4, 0},      // degenerate: a random direction only
        {{0.0f, 5e-8f}, true, 4, 0},
    };
    for (const Case& c : cases) {
        int64_t draws = 0;
        const auto prims = gltest::capture_feedback([&] {
            draws = count_draws([&] {
                if (c.ramped)
                    draw_fringe_strokes_ramped(Vec2{}, c.p1, Vec2{0.0f, 1.0f}, 7.0f, 30.0f, 2.0f, 3.0f, true,
                                               Vec3{1.0f, 0.5f, 0.0f});
                else
                    draw_fringe_strokes_tinted(Vec2{}, c.p1, Vec2{0.0f, 1.0f}, 30.0f, 2.0f, 3.0f, Vec3{1.0f, 0.5f, 0.0f});
            });
        });
        EXPECT_EQ(draws, c.draws) << c.p1.x;
        ASSERT_EQ(prims.size(), c.lines) << c.p1.x;
        for (size_t k = 0; k < prims.size(); ++k) {
            const auto& v = prims[k].vertices;
            // Strokes stand across the row, start within the jitter and reach 30 further.
            EXPECT_NEAR(v[0].x, 32.0f + 2.0f * static_cast<float>(k) * 0.16f, 0.01f);  // 0.16 pixels a unit
            EXPECT_LE(std::fabs(v[0].y - 32.0f), 3.0f * 0.16f + 0.01f);
            EXPECT_NEAR(v[1].y - v[0].y, 30.0f * 0.16f, 6.0f * 0.16f + 0.01f);
            if (c.ramped) {
                EXPECT_NEAR(eye_z(v[0]), 7.0f, 0.01f);
            } else {
                EXPECT_NEAR(v[0].rgba[2], 0.3f, 1e-3f);  // tinted from grey 0.3 towards (1, 0.5, 0)
                EXPECT_GE(v[0].rgba[0], 0.3f - 1e-3f);
            }
        }
        if (c.ramped && prims.size() == 5) {
            // The colour ramps over the row, one way or the other.
            const bool up = prims[4].vertices[0].rgba[0] > prims[0].vertices[0].rgba[0];
            for (size_t k = 0; k < 5; ++k) {
                const float a = static_cast<float>(k) / 5.0f;
                EXPECT_NEAR(prims[k].vertices[0].rgba[0], up ? a : 1.0f - a, 2e-3f) << k;
            }
        }
    }
}

TEST_F(FringeAndWalls, WallStripLayersCapAndPosts) {
    OutlineSegment lines[2] = {};
    lines[0] = OutlineSegment{Vec2{0.0f, 0.0f}, Vec2{100.0f, 0.0f}, Vec2{100.0f, 0.0f}, 1};
    lines[1] = OutlineSegment{Vec2{0.0f, 0.0f}, Vec2{100.0f, 0.0f}, Vec2{100.0f, 0.0f}, 0};
    const Vec3 black{};
    int64_t draws = 0;
    auto prims = gltest::capture_feedback([&] {
        draws = count_draws([&] { draw_bridge_wall_strip(lines, 0, true, true, true, 50.0f, black, black); });
    });
    // Ten layers at 5, 10, .. 50 (steps of h x 0.1), each 5 high, a cap from 45 to 50, and
    // trunc(100 / 30) = 3 posts of two lines, eight draws each.
    EXPECT_EQ(draws, 24);
    // The software renderer feeds each quad back as two triangles.
    ASSERT_EQ(prims.size(), 22u + 6u);
    for (int k = 0; k < 11; ++k) {
        float lo = 1e9f, hi = -1e9f;
        for (int half = 0; half < 2; ++half) {
            ASSERT_EQ(prims[2 * k + half].kind, static_cast<GLenum>(GL_POLYGON));
            for (const auto& v : prims[2 * k + half].vertices) lo = std::min(lo, eye_z(v)), hi = std::max(hi, eye_z(v));
        }
        const float base = k < 10 ? 5.0f + 5.0f * static_cast<float>(k) : 45.0f;
        EXPECT_NEAR(lo, base, 0.05f) << k;
        EXPECT_NEAR(hi, base + 5.0f, 0.05f) << k;
    }
    for (int k = 22; k < 28; ++k) EXPECT_EQ(prims[k].kind, static_cast<GLenum>(GL_LINES));
    // A dead segment draws nothing; without layers, cap and posts one quad.
    prims = gltest::capture_feedback([&] {
        draws = count_draws([&] { draw_bridge_wall_strip(lines, 1, true, true, true, 50.0f, black, black); });
    });
    EXPECT_EQ(draws, 0);
    EXPECT_TRUE(prims.empty());
    prims = gltest::capture_feedback([&] { draw_bridge_wall_strip(lines, 0, false, false, false, 50.0f, black, black); });
    EXPECT_EQ(prims.size(), 2u);
}

}  // namespace
