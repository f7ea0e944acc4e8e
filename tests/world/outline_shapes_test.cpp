// Traced geometry of outline lists: strip counts, draws per quad, helix bands, convex walls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/platform.h"
#include "world/outline_lists.h"
#include "world/world_test_support.h"

namespace {

using ShapeDraws = worldtest::LiveDrawsTest;

// Counts the ops in a traced drawing that carry the given code.
int32_t count_ops(const OutlineDrawing& d, OutlineDrawCode code) {
    int32_t n = 0;
    for (const OutlineDrawOp& op : d.ops) n += op.code == code;
    return n;
}

// Builds a square of the given side around the origin, with corners counter-clockwise and each
// segment live, its direction being end minus start. Centre and radius start away from the
// square's own values, so a test can see trace_outline_wall replace them with the hull's.
std::unique_ptr<Outline> square_outline(float side) {
    auto o = std::make_unique<Outline>();
    init_outline(o.get());
    const float h = side / 2.0f;
    const Vec2 c[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    o->segment_count = 4;
    for (int k = 0; k < 4; ++k) o->segments[k] = OutlineSegment{c[k], c[(k + 1) % 4], sub_vec2(c[(k + 1) % 4], c[k]), 1};
    o->centre = Vec2{100, 100};  // not yet the hull's
    o->radius = 1.0f;
    return o;
}

// Tops can use different strip counts for the plain and the shaded pass; for example, radius 120
// gives 40 and 45.
TEST(OutlineTops, StripCounts) {
    EXPECT_EQ(count_disc_strips(50.0f), 20);
    EXPECT_EQ(count_disc_strips(900.0f), 60);
    EXPECT_EQ(count_disc_strips(2000.0f), 80);
    struct Case {
        float radius;
        int32_t plain, shaded;
    };
    for (const Case& c : {Case{100.0f, 20, 20}, Case{120.0f, 40, 45}, Case{150.0f, 90, 90}}) {
        int32_t plain, shaded;
        count_top_strips(c.radius, &plain, &shaded);
        EXPECT_EQ(plain, c.plain) << c.radius;
        EXPECT_EQ(shaded, c.shaded) << c.radius;
    }
}

TEST_F(ShapeDraws, DrawsPerQuad) {
    auto o = square_outline(200.0f);
    o->centre = Vec2{};
    o->radius = 100.0f;
    OutlineDrawing plain, shaded;
    // The draw counter shows that plain tracing uses no random numbers, while shaded tracing uses
    // one per vertex, each matched by a colour op.
    restart_count(1);
    trace_outline_strips(*o, 20, o->centre, o->radius, false, &plain);
    EXPECT_EQ(draws(), 0);
    const int32_t quads = count_ops(plain, OutlineDrawCode::begin);
    EXPECT_GT(quads, 30);  // two passes of about 18 crossing scan lines
    // Every strip is a quad of exactly four vertex ops.
    EXPECT_EQ(count_ops(plain, OutlineDrawCode::vertex), 4 * quads);
    EXPECT_EQ(count_ops(plain, OutlineDrawCode::colour), 0);
    restart_count(1);
    trace_outline_strips(*o, 20, o->centre, o->radius, true, &shaded);
    EXPECT_EQ(draws(), 4 * quads);
    EXPECT_EQ(count_ops(shaded, OutlineDrawCode::colour), 4 * quads);

    auto disc = std::make_unique<Outline>();
    init_outline(disc.get());
    make_polygon_outline(disc.get(), Vec2{}, 15, 100.0f, 0);
    auto polygon = std::make_unique<ScanPolygon>();
    make_scan_polygon(*disc, polygon.get());
    EXPECT_EQ(polygon->segment_count, 15);
    OutlineDrawing jittered, flat;
    restart_count(1);
    trace_outline_disc(20, disc->centre, disc->radius, *polygon, false, &flat);
    EXPECT_EQ(draws(), 0);
    restart_count(1);
    // Disc tops use 12 random draws per quad when jittered and none when flat; jitter leaves the
    // quad count unchanged.
    trace_outline_disc(20, disc->centre, disc->radius, *polygon, true, &jittered);
    const int32_t disc_quads = count_ops(jittered, OutlineDrawCode::begin);
    EXPECT_EQ(disc_quads, count_ops(flat, OutlineDrawCode::begin));
    EXPECT_GT(disc_quads, 20);
    EXPECT_EQ(draws(), 12 * disc_quads);
}

// Only the first two crossings a scan line finds, in segment order, bound a strip. With bars at y
// = 30, -10 and -40, every vertex therefore lies between 30 and -10, and the bar at -40 is never
// used.
TEST(OutlineTops, OnlyTheFirstTwoCrossingsMakeAStrip) {
    auto o = std::make_unique<Outline>();
    init_outline(o.get());
    // A scan line through the tip of a wedge touches it at one point only: no strip there.
    // Three parallel bars: every vertical scan line crosses all three, the strip spans the
    // first two in segment order.
    o->segment_count = 3;
    o->segments[0] = OutlineSegment{{-50, 30}, {50, 30}, {100, 0}, 1};
    o->segments[1] = OutlineSegment{{-50, -10}, {50, -10}, {100, 0}, 1};
    o->segments[2] = OutlineSegment{{-50, -40}, {50, -40}, {100, 0}, 1};
    OutlineDrawing d;
    trace_outline_strips(*o, 20, Vec2{}, 50.0f, false, &d);
    ASSERT_GT(count_ops(d, OutlineDrawCode::begin), 0);
    for (const OutlineDrawOp& op : d.ops) {
        if (op.code == OutlineDrawCode::vertex) {
            EXPECT_GE(op.v[1], -10.0f);
        }
    }

    // The scan lines x = 0 and y = 0 (the tenth of twenty steps) touch the wedge's tip only.
    o->segment_count = 2;
    // A wedge with its tip at the origin and legs running down-left and down-right.
    o->segments[0] = OutlineSegment{{-40, -40}, {0, 0}, {40, 40}, 1};
    o->segments[1] = OutlineSegment{{0, 0}, {40, -40}, {40, -40}, 1};
    OutlineDrawing wedge;
    trace_outline_strips(*o, 20, Vec2{}, 50.0f, false, &wedge);
    EXPECT_EQ(count_ops(wedge, OutlineDrawCode::begin), 7);  // y = -38.5 .. -5.5
    for (const OutlineDrawOp& op : wedge.ops) {
        if (op.code == OutlineDrawCode::vertex) {
            // A vertex on x = 0 or y = 0 would mean a strip had been made from the single crossing
            // at the tip.
            EXPECT_FALSE(op.v[0] == 0.0f || op.v[1] == 0.0f) << op.v[0] << "," << op.v[1];
        }
    }
}

// A 15-sided hub of radius 80 with helix_top 600, top_height 100 and pitch 100. Tracing uses three
// random draws whatever the strip flag, and emits one disc_at op per helix point.
TEST_F(ShapeDraws, HelixBandOfALiftStopHub) {
    auto o = std::make_unique<Outline>();
    init_outline(o.get());
    make_polygon_outline(o.get(), Vec2{}, 15, 80.0f, 0);
    o->helix_top = 600.0f;
    o->top_height = 100.0f;
    o->helix_pitch = 100.0f;
    OutlineDrawing d;
    restart_count(1);
    trace_outline_helix(*o, false, &d);
    EXPECT_EQ(draws(), 3);
    const int32_t discs = count_ops(d, OutlineDrawCode::disc_at);
    EXPECT_GE(discs, 100);
    EXPECT_LE(discs, 101);
    // Quad strip (two vertices a point) and line strip (one).
    EXPECT_EQ(count_ops(d, OutlineDrawCode::vertex), 3 * discs);
    // The scan records the first point's height, the second point's x and the lowest height over
    // all points.
    float lowest = 0.0f, first_z = 0.0f, second_x = 0.0f;
    int32_t seen = 0;
    for (const OutlineDrawOp& op : d.ops) {
        if (op.code != OutlineDrawCode::disc_at) continue;
        if (seen == 0) first_z = op.v[2];
        if (seen == 1) second_x = op.v[0];
        lowest = std::min(lowest, op.v[2]);
        ++seen;
    }
    EXPECT_FLOAT_EQ(first_z, -5.5f);
    // Points advance round the rim by the polygon's own step of 6.283 / 15 radians, starting on
    // +y, so the second point sits at x = 80 sin(step), about 32.5.
    EXPECT_FLOAT_EQ(second_x, 80.0f * std::sin(6.283f / 15.0f));
    EXPECT_LE(lowest, -550.0f + 0.01f);
    EXPECT_GT(lowest, -556.0f);
    // Strips off: no quad strip, still three colour draws.
    OutlineDrawing off;
    restart_count(1);
    trace_outline_helix(*o, true, &off);
    EXPECT_EQ(draws(), 3);
    EXPECT_EQ(count_ops(off, OutlineDrawCode::vertex), discs);
}

// With no depth the trace still emits its three colour ops, but no points and no vertices.
TEST(OutlineTops, HelixWithoutDepthDrawsColoursOnly) {
    auto o = std::make_unique<Outline>();
    init_outline(o.get());
    make_polygon_outline(o.get(), Vec2{}, 15, 80.0f, 0);
    o->helix_top = 50.0f;
    o->top_height = 100.0f;  // depth 0
    o->helix_pitch = 100.0f;
    OutlineDrawing d;
    trace_outline_helix(*o, true, &d);
    EXPECT_EQ(count_ops(d, OutlineDrawCode::colour), 3);
    EXPECT_EQ(count_ops(d, OutlineDrawCode::disc_at), 0);
    EXPECT_EQ(count_ops(d, OutlineDrawCode::vertex), 0);
}

// With no_opening false the wall has three quads and records one opening; with it true all four
// sides are walled. The hull's centre (0, 0) and radius, half the diagonal or 200√2 ≈ 282.8,
// replace the starting values.
TEST(OutlineWalls, SquareHullOpensItsFirstLongSide) {
    struct Case {
        bool no_opening;
        int32_t quads;
    };
    for (const Case& c : {Case{false, 3}, Case{true, 4}}) {
        auto o = square_outline(400.0f);
        OutlineDrawing d;
        ASSERT_TRUE(trace_outline_wall(o.get(), c.no_opening, &d));
        EXPECT_EQ(count_ops(d, OutlineDrawCode::normal), c.quads);
        EXPECT_EQ(count_ops(d, OutlineDrawCode::vertex), 4 * c.quads);
        EXPECT_EQ(o->centre.x, 0.0f);
        EXPECT_EQ(o->centre.y, 0.0f);
        EXPECT_FLOAT_EQ(o->radius, 200.0f * std::sqrt(2.0f));
        EXPECT_EQ(o->has_opening, c.no_opening ? 0 : 1);
        if (!c.no_opening) {
            // The first side from the lowest corner (larger x on equal y) going up.
            EXPECT_EQ(o->opening[0], 200.0f);
            EXPECT_EQ(o->opening[1], -200.0f);
            EXPECT_EQ(o->opening[2], 200.0f);
            EXPECT_EQ(o->opening[3], 200.0f);
        }
        // Unit-radius wall with normals towards the centre.
        for (size_t i = 0; i < d.ops.size(); ++i) {
            const OutlineDrawOp& op = d.ops[i];
            if (op.code == OutlineDrawCode::vertex) {
                EXPECT_NEAR(std::hypot(op.v[0], op.v[1]), 1.0f, 1e-5f);
            }
            if (op.code == OutlineDrawCode::normal) {
                const OutlineDrawOp& v = d.ops[i + 1];
                EXPECT_LT(op.v[0] * v.v[0] + op.v[1] * v.v[1], 0.0f);
            }
        }
    }
}

// A 12-gon of radius 300 around (30, -20) plus one segment wholly inside it: the hull keeps 12
// sides and recovers the polygon's centre and radius within 0.01.
TEST(OutlineWalls, HullOfAPolygonWithInnerPoints) {
    auto o = std::make_unique<Outline>();
    init_outline(o.get());
    make_polygon_outline(o.get(), Vec2{30, -20}, 12, 300.0f, 0);
    // Inner segments do not change the hull.
    const int32_t n = o->segment_count;
    o->segments[n] = OutlineSegment{{30, -20}, {60, 10}, {30, 30}, 1};
    o->segment_count = n + 1;
    OutlineDrawing d;
    ASSERT_TRUE(trace_outline_wall(o.get(), true, &d));
    EXPECT_EQ(count_ops(d, OutlineDrawCode::normal), 12);
    EXPECT_NEAR(o->centre.x, 30.0f, 0.01f);
    EXPECT_NEAR(o->centre.y, -20.0f, 0.01f);
    EXPECT_NEAR(o->radius, 300.0f, 0.01f);
    auto empty = std::make_unique<Outline>();
    init_outline(empty.get());
    OutlineDrawing none;
    // With no segments there is no hull, so the trace returns false and emits no ops.
    EXPECT_FALSE(trace_outline_wall(empty.get(), false, &none));
    EXPECT_TRUE(none.ops.empty());
}

}  // namespace
