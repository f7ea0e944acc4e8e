#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/geometry.h"
#include "math/random_stream.h"
#include "math/draw_counting_support.h"

namespace {

using MathGeometry = MathDrawsFixture;

TEST(MathGeometryBounds, SpheresAndScale) {
    float r;
    Vec3 c;
    compute_quad_bounding_sphere({0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 4}, &r, &c);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.z, 1.0f);
    EXPECT_FLOAT_EQ(r, std::sqrt(1.0f + 1.0f + 9.0f));
    compute_triangle_bounding_sphere({0, 0, 0}, {3, 0, 0}, {0, 3, 0}, &r, &c);
    EXPECT_FLOAT_EQ(c.x, 3.0f * 0.33333334f);
    EXPECT_FLOAT_EQ(r, std::sqrt(4.0f + 1.0f));

    Vec3 q0{0, 0, 0}, q1{2, 0, 0}, q2{2, 2, 0}, q3{0, 2, 0};
    scale_quad_about_centre(&q0, &q1, &q2, &q3, 2.0f);  // centre from the corners before moving
    EXPECT_EQ(q0.x, -1.0f);
    EXPECT_EQ(q0.y, -1.0f);
    EXPECT_EQ(q2.x, 3.0f);
    EXPECT_EQ(q3.y, 3.0f);
}

TEST(MathGeometryDistance, PointSegment) {
    struct Case {
        Vec2 start, end, point;
        float expected;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {5, 3}, 3.0f},    // beside the middle
        {{0, 0}, {10, 0}, {-3, 4}, 5.0f},   // before start
        {{0, 0}, {10, 0}, {13, -4}, 5.0f},  // past end
        {{2, 2}, {2, 2}, {5, 6}, 5.0f},     // zero length: distance to start
        {{0, 0}, {3, 7}, {1.5f, 3.5f}, 0.0f},
    };
    for (const Case& c : cases) {
        float d = measure_point_segment_distance(c.start, c.end, c.point);
        EXPECT_NEAR(d, c.expected, 1e-5f) << c.point.x;
        EXPECT_FALSE(std::isnan(d));
    }
    // A point on a slanted segment must not give NaN by rounding.
    for (int k = 1; k < 100; ++k) {
        float f = k * 0.01f;
        Vec2 p{0.1f + f * 7.3f, 0.2f + f * 1.9f};
        EXPECT_FALSE(std::isnan(measure_point_segment_distance({0.1f, 0.2f}, {7.4f, 2.1f}, p)));
    }
}

TEST(MathGeometryDistance, PointTriangleAllRegions) {
    const Vec3 a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
    struct Case {
        Vec3 point;
        float expected;
    };
    const Case cases[] = {
        {{1, 1, 3}, 3.0f},                       // region 0, above the face
        {{3, 3, 0}, std::sqrt(2.0f)},            // region 1, beyond the long edge
        {{-1, 6, 0}, std::sqrt(1.0f + 4.0f)},    // region 2, near corner c
        {{-2, 1, 0}, 2.0f},                      // region 3, beside edge ac
        {{-1, -1, 0}, std::sqrt(2.0f)},          // region 4, near corner a
        {{2, -3, 0}, 3.0f},                      // region 5, beside edge ab
        {{6, -1, 0}, std::sqrt(4.0f + 1.0f)},    // region 6, near corner b
        {{2, 0, 0}, 0.0f},                       // on an edge
    };
    for (const Case& k : cases) {
        float d = measure_point_triangle_distance(k.point, a, b, c);
        EXPECT_NEAR(d, k.expected, 1e-5f) << k.point.x << "," << k.point.y;
    }
    // Collinear corners: the distance to the line of points, not NaN.
    EXPECT_NEAR(measure_point_triangle_distance({1, 2, 0}, {0, 0, 0}, {2, 0, 0}, {4, 0, 0}), 2.0f, 1e-5f);
    EXPECT_NEAR(measure_point_triangle_distance({0, 0, 3}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}), 3.0f, 1e-5f);
}

TEST(MathGeometryDistance, SegmentSegment) {
    float d, s, t;
    EXPECT_TRUE(measure_segment_distance2({0, 0}, {10, 0}, {4, -2}, {4, 6}, &d, &s, &t));
    EXPECT_NEAR(d, 0.0f, 1e-6f);
    EXPECT_NEAR(s, 0.4f, 1e-6f);
    EXPECT_NEAR(t, 0.25f, 1e-6f);

    measure_segment_distance2({0, 0}, {10, 0}, {2, 1}, {8, 1}, &d, &s, &t);  // parallel, overlapping
    EXPECT_TRUE(t == 0.0f || t == 1.0f);
    EXPECT_NEAR(d, 1.0f, 1e-5f);

    measure_segment_distance3({0, 0, 0}, {0, 0, 10}, {3, -5, 5}, {3, 5, 5}, &d, &s, &t);
    EXPECT_NEAR(d, 3.0f, 1e-5f);
    EXPECT_NEAR(s, 0.5f, 1e-6f);
    EXPECT_NEAR(t, 0.5f, 1e-6f);

    measure_segment_distance3({0, 0, 0}, {1, 0, 0}, {5, 1, 0}, {7, 1, 0}, &d, &s, &t);  // apart in line
    EXPECT_NEAR(s, 1.0f, 1e-6f);
    EXPECT_NEAR(d, std::sqrt(17.0f), 1e-5f);

    // A first segment of zero length: its one point, never NaN.
    measure_segment_distance2({1, 1}, {1, 1}, {0, 0}, {4, 0}, &d, &s, &t);
    EXPECT_FALSE(std::isnan(d));
    EXPECT_EQ(s, 0.0f);
    // Both of zero length.
    measure_segment_distance3({0, 0, 0}, {0, 0, 0}, {0, 3, 4}, {0, 3, 4}, &d, &s, &t);
    EXPECT_NEAR(d, 5.0f, 1e-5f);
}

TEST_F(MathGeometry, CircleLineContact) {
    queue_draws({});
    Vec2 proj, foot;
    // Moving along +x with radius 1 past a point 0.5 off the line.
    EXPECT_TRUE(test_circle_line_contact({0, 0}, {10, 0}, {5, 0.5f}, 1.0f, &proj, &foot));
    EXPECT_NEAR(proj.x, 4.0f, 1e-5f);
    EXPECT_NEAR(proj.y, 0.0f, 1e-6f);
    EXPECT_NEAR(foot.x, 0.0f, 1e-5f);
    EXPECT_NEAR(foot.y, -0.5f, 1e-6f);
    EXPECT_FALSE(test_circle_line_contact({0, 0}, {10, 0}, {5, 1.5f}, 1.0f, &proj, &foot));   // too far aside
    EXPECT_FALSE(test_circle_line_contact({0, 0}, {10, 0}, {-1, 0.2f}, 1.0f, &proj, &foot));  // behind
    EXPECT_FALSE(test_circle_line_contact({0, 0}, {10, 0}, {12.5f, 0}, 1.0f, &proj, &foot));  // beyond
    EXPECT_EQ(draws_taken(), 0u);
    // Motion exactly the radius long: nothing left to sweep, no NaN.
    EXPECT_FALSE(test_circle_line_contact({0, 0}, {1, 0}, {1, 0}, 1.0f, &proj, &foot));
    EXPECT_FALSE(std::isnan(proj.x));
    // No motion: a random direction (four draws).
    queue_draws({0, 0, 32767, 0});  // (0, 1)
    test_circle_line_contact({0, 0}, {0, 0}, {0, 5}, 1.0f, &proj, &foot);
    EXPECT_EQ(draws_taken(), 4u);
}

TEST_F(MathGeometry, DirectionTests) {
    queue_draws({});
    EXPECT_TRUE(test_same_direction2({1, 0}, {1, 1}));
    EXPECT_FALSE(test_same_direction2({1, 0}, {-1, 1}));
    EXPECT_FALSE(test_same_direction2({1, 0}, {0, 3}));
    EXPECT_EQ(draws_taken(), 0u);

    EXPECT_TRUE(test_parallel2({2, 2}, {1, 0}, {2, 2}));
    EXPECT_TRUE(test_parallel2({0, 0}, {1, 0}, {1, 0.1f}));   // cosine 0.995
    EXPECT_FALSE(test_parallel2({0, 0}, {1, 0}, {1, 0.2f}));  // cosine 0.981
    EXPECT_TRUE(test_parallel2({0, 0}, {5, 0}, {-1, 0.1f}));  // anti-parallel
    EXPECT_EQ(draws_taken(), 0u);

    // Zero direction: q's draws come first.
    queue_draws({32767, 0, 0, 0, 0, 0, 32767, 0});
    EXPECT_FALSE(test_same_direction2({0, 0}, {0, 0}));  // q = (1, 0), p = (0, 1)
    EXPECT_EQ(draws_taken(), 8u);
}

TEST(MathGeometrySides, ProjectionsOpposed) {
    struct Case {
        Vec2 c, d;
        bool expected;
    };
    const Case cases[] = {
        {{5, 1}, {5, -1}, false},      // opposite sides
        {{5, 1}, {3, 2}, true},        // same side
        {{5, 0.00005f}, {5, -1}, true},  // c on the line
        {{5, 1}, {5, -0.00009f}, true},
    };
    for (const Case& k : cases) EXPECT_EQ(test_projections_opposed({0, 0}, {10, 0}, k.c, k.d), k.expected);
    EXPECT_TRUE(test_projections_opposed({3, 3}, {3, 3}, {0, 1}, {0, -1}));  // degenerate line
}

TEST_F(MathGeometry, EdgeNormalAndQuad) {
    queue_draws({});
    Vec2 n;
    EXPECT_TRUE(compute_edge_normal_towards({0, 0}, {10, 0}, {5, 3}, &n));
    EXPECT_EQ(n.x, -0.0f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_FALSE(compute_edge_normal_towards({0, 0}, {10, 0}, {5, -3}, &n));
    EXPECT_EQ(n.y, -1.0f);

    const Vec2 q[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_TRUE(test_point_in_quad2({2, 2}, q[0], q[1], q[2], q[3]));
    EXPECT_TRUE(test_point_in_quad2({0.1f, 3.9f}, q[0], q[1], q[2], q[3]));
    for (Vec2 out : {Vec2{2, -1}, Vec2{5, 2}, Vec2{2, 5}, Vec2{-1, 2}})
        EXPECT_FALSE(test_point_in_quad2(out, q[0], q[1], q[2], q[3])) << out.x << "," << out.y;
    EXPECT_EQ(draws_taken(), 0u);

    EXPECT_TRUE(test_in_range(3, 3, 5));
    EXPECT_TRUE(test_in_range(5, 3, 5));
    EXPECT_FALSE(test_in_range(6, 3, 5));
    EXPECT_FALSE(test_in_range(2, 3, 5));
}

TEST(MathGeometryAngles, CounterClockwiseFromAToB) {
    EXPECT_NEAR(measure_angle_between2({1, 0}, {0, 1}), 1.5708f, 1e-4f);
    EXPECT_NEAR(measure_angle_between2({1, 0}, {0, -1}), 6.283f - 1.5708f, 1e-4f);
    EXPECT_NEAR(measure_angle_between2({1, 0}, {-1, 0}), std::acos(-1.0f), 1e-6f);
    // The quarter turn 1.57075 falls short of pi/2, so equal directions read as a full turn.
    EXPECT_EQ(measure_angle_between2({1, 0}, {1, 0}), 6.283f);
    EXPECT_NEAR(measure_angle_between2_deg({1, 0}, {0, 1}), 90.0f, 1e-3f);
    // A dot product a hair above 1 must not give NaN.
    Vec2 a{0.6f, 0.8f};
    EXPECT_FALSE(std::isnan(measure_angle_between2(a, a)));
}

TEST_F(MathGeometry, RandomOffsetPointDraws) {
    Vec2 out;
    queue_draws({0, 0, 0});  // k = 100, no turn
    Vec2 r = make_random_offset_point(&out, {10, 20}, {1, 0.5f});
    EXPECT_EQ(out.x, 110.0f);
    EXPECT_EQ(out.y, 70.0f);
    EXPECT_EQ(r.x, out.x);
    EXPECT_EQ(draws_taken(), 3u);
    queue_draws({32767, 32767, 16384});  // k = 200, turned by -quarter
    make_random_offset_point(&out, {0, 0}, {1, 0});
    EXPECT_NEAR(out.x, 0.0f, 0.01f);
    EXPECT_NEAR(out.y, -200.0f, 1e-3f);
}

TEST(MathGeometryIntersect, SegmentsWithThresholds) {
    struct Case {
        Vec2 a, b, c, d;
        bool overlap;
        bool hit;
        Vec2 at;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {5, -5}, {5, 5}, false, true, {5, 0}},
        {{0, 0}, {10, 0}, {0, -5}, {0, 5}, false, false, {}},    // s = 0: at a, not reported
        {{0, 0}, {10, 0}, {3, 0}, {3, 5}, false, false, {}},     // t = 0: at c, not reported
        {{0, 0}, {10, 0}, {10, -5}, {10, 5}, false, true, {10, 0}},  // s = 1 is reported
        {{0, 0}, {10, 0}, {12, -5}, {12, 5}, false, false, {}},
        // Parallel: only with accept_overlap, and only when the (c - 2a) cross test passes.
        {{1, 1}, {10, 1}, {3, 1.05f}, {20, 1.05f}, true, true, {3, 1.05f}},
        {{1, 1}, {10, 1}, {3, 1.05f}, {20, 1.05f}, false, false, {}},
        {{1, 1}, {10, 1}, {-5, 1.05f}, {4, 1.05f}, true, true, {4, 1.05f}},
        {{1, 1}, {10, 1}, {-5, 1.05f}, {4, 1.05f}, false, false, {}},
        {{0, 0}, {10, 0}, {2, 0}, {4, 0}, true, false, {}},  // collinear through the origin
    };
    for (const Case& k : cases) {
        Vec2 out{-99, -99};
        EXPECT_EQ(intersect_segments2(k.a, k.b, k.c, k.d, &out, k.overlap), k.hit) << k.c.x;
        if (k.hit) {
            EXPECT_NEAR(out.x, k.at.x, 1e-5f);
            EXPECT_NEAR(out.y, k.at.y, 1e-5f);
        } else {
            EXPECT_EQ(out.x, -99.0f);
        }
    }
}

TEST(MathGeometryIntersect, BoundingBoxMethod) {
    float x = -1, y = -1;
    EXPECT_TRUE(compute_segment_intersection_point(0, 0, 10, 10, 0, 10, 10, 0, &x, &y));
    EXPECT_EQ(x, 5.5f);
    EXPECT_EQ(y, 5.5f);
    EXPECT_TRUE(compute_segment_intersection_point(0, 0, 10, 0, 4, 0, 20, 0, &x, &y));  // collinear
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 0.0f);
    x = y = -1;
    EXPECT_FALSE(compute_segment_intersection_point(0, 0, 1, 1, 5, 5, 6, 7, &x, &y));     // boxes apart
    EXPECT_FALSE(compute_segment_intersection_point(0, 0, 10, 0, 5, 1, 5, 8, &x, &y));    // boxes touch, no crossing
    EXPECT_FALSE(compute_segment_intersection_point(0, 0, 10, 10, 0, 3, 3, 10, &x, &y));  // boxes overlap, no crossing
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, -1.0f);
    // The half-unit offset points away from (x1, y1): crossing at (-5, 0) from (10, 0).
    EXPECT_TRUE(compute_segment_intersection_point(10, 0, -10, 0, -5, -5, -5, 5, &x, &y));
    EXPECT_EQ(x, -5.5f);
}

TEST(MathGeometryRaster, MidpointCircle) {
    const int w = 11, h = 9;
    std::vector<int32_t> grid(w * h, 0);
    rasterize_circle(5, 4, 0, grid.data(), w, h, 7);
    for (int k = 0; k < w * h; ++k) EXPECT_EQ(grid[k], k == 4 * w + 5 ? 7 : 0);

    std::fill(grid.begin(), grid.end(), 0);
    rasterize_circle(5, 4, 3, grid.data(), w, h, 1);
    int count = 0;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (grid[row * w + col]) {
                ++count;
                float dist = std::hypot(float(col - 5), float(row - 4));
                EXPECT_NEAR(dist, 3.0f, 0.5f);
            }
    EXPECT_EQ(count, 16);  // the familiar radius-3 ring
    EXPECT_EQ(grid[1 * w + 5], 1);
    EXPECT_EQ(grid[4 * w + 8], 1);

    // Centre far outside: every point lands on the border.
    std::fill(grid.begin(), grid.end(), 0);
    rasterize_circle(-50, 100, 4, grid.data(), w, h, 2);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (grid[row * w + col]) {
                EXPECT_TRUE(col == 0 && row == h - 1) << col << "," << row;
            }
    EXPECT_EQ(grid[(h - 1) * w], 2);

    // A negative radius plots only the four axis points at |r|.
    std::fill(grid.begin(), grid.end(), 0);
    rasterize_circle(5, 4, -2, grid.data(), w, h, 3);
    int plotted = 0;
    for (int32_t v : grid) plotted += v != 0;
    EXPECT_EQ(plotted, 4);
    EXPECT_EQ(grid[2 * w + 5], 3);
    EXPECT_EQ(grid[4 * w + 3], 3);
}

TEST_F(MathGeometry, SegmentQuad) {
    queue_draws({});
    Vec3 c0, c1, c2, c3;
    build_segment_quad({1, 2, 3}, {1, 2, 3}, &c0, &c1, &c2, &c3, 5.0f);
    EXPECT_EQ(c1.x, 1.01f);
    EXPECT_EQ(c1.y, 2.01f);
    EXPECT_EQ(c2.z, 3.01f);
    EXPECT_EQ(c3.x, 1.0f);

    build_segment_quad({0, 0, 0}, {10, 0, 0}, &c0, &c1, &c2, &c3, 2.0f);
    EXPECT_EQ(c0.x, 0.0f);
    EXPECT_EQ(c3.x, 10.0f);
    float ox = c1.x - c0.x, oy = c1.y - c0.y, oz = c1.z - c0.z;
    EXPECT_NEAR(std::sqrt(ox * ox + oy * oy + oz * oz), 2.0f, 1e-5f);
    // ((v x w) x w) with w = v + (0.2, 0.2, 0.2): (-0.8, 20.4, 20.4) normalised.
    const float len = std::sqrt(0.64f + 2.0f * 20.4f * 20.4f);
    EXPECT_NEAR(ox, -0.8f / len * 2.0f, 1e-5f);
    EXPECT_NEAR(oy, 20.4f / len * 2.0f, 1e-5f);
    EXPECT_NEAR(oz, oy, 1e-6f);
    EXPECT_EQ(c2.y - c3.y, oy);
    EXPECT_EQ(draws_taken(), 0u);
}

}  // namespace
