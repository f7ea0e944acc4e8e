// Outline geometry: builders, tests, merging and clipping by a bridge corridor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "world/outline.h"
#include "world/world_test_support.h"

namespace {

using OutlineDraws = worldtest::LiveDrawsTest;

std::unique_ptr<Outline> fresh_outline() {
    auto o = std::make_unique<Outline>();
    init_outline(o.get());
    return o;
}

void set_segments(Outline* o, std::initializer_list<std::pair<Vec2, Vec2>> segments) {
    o->segment_count = 0;
    for (const auto& [s, e] : segments) {
        OutlineSegment& seg = o->segments[o->segment_count++];
        seg = OutlineSegment{s, e, sub_vec2(e, s), 1};
    }
}

TEST_F(OutlineDraws, PolygonCounts) {
    auto o = fresh_outline();
    make_polygon_outline(o.get(), Vec2{5, 6}, 0, 30.0f, 2);
    EXPECT_EQ(o->segment_count, 0);
    EXPECT_EQ(o->round, 1);
    EXPECT_EQ(o->radius, 30.0f);
    EXPECT_EQ(o->centre.x, 5.0f);
    EXPECT_EQ(o->owner_zone, 2);
    make_polygon_outline(o.get(), Vec2{}, 150, 30.0f, 0);
    EXPECT_EQ(o->segment_count, 100);
    EXPECT_EQ(o->sides, 100);
    make_polygon_outline(o.get(), Vec2{}, 15, 160.0f, 0);
    ASSERT_EQ(o->segment_count, 15);
    const float step = 6.283f / 15.0f;
    EXPECT_EQ(o->segments[0].start.x, 0.0f);
    EXPECT_EQ(o->segments[0].start.y, 160.0f);
    EXPECT_EQ(o->segments[0].end.x, 160.0f * std::sin(step));
    EXPECT_EQ(o->segments[0].end.y, 160.0f * std::cos(step));
    // The last segment ends at 6.283, a little short of the first corner.
    EXPECT_LT(o->segments[14].end.x, 0.0f);
    EXPECT_NEAR(o->segments[14].end.x, 0.0f, 0.1f);
    EXPECT_EQ(draws(), 1);  // init_outline only
}

TEST_F(OutlineDraws, RectAroundALine) {
    auto o = fresh_outline();
    restart_count(3);
    make_rect_outline(o.get(), Vec2{0, 0}, Vec2{10, 0}, 2.0f, 1);
    EXPECT_EQ(draws(), 0);
    ASSERT_EQ(o->segment_count, 4);
    EXPECT_EQ(o->sides, 4);
    EXPECT_EQ(o->round, 0);
    EXPECT_EQ(o->segments[0].start.x, 11.0f);  // one unit beyond q
    EXPECT_EQ(o->segments[0].start.y, 2.0f);
    EXPECT_EQ(o->segments[2].start.x, -1.0f);
    EXPECT_EQ(o->segments[2].start.y, -2.0f);
    EXPECT_FLOAT_EQ(o->radius, std::sqrt(6.0f * 6.0f + 2.0f * 2.0f));
    // p = q: both directions are drawn at random, four draws each.
    make_rect_outline(o.get(), Vec2{3, 3}, Vec2{3, 3}, 2.0f, 1);
    EXPECT_EQ(draws(), 8);
    EXPECT_EQ(o->segment_count, 4);
    EXPECT_GT(o->radius, 2.0f);
}

TEST(OutlineTests, PointNearOutline) {
    auto o = fresh_outline();
    make_polygon_outline(o.get(), Vec2{}, 15, 100.0f, 0);
    EXPECT_TRUE(test_point_near_outline(*o, Vec2{0, 0}, 1.0f));  // inside the grown circle of a round outline
    EXPECT_FALSE(test_point_near_outline(*o, Vec2{0, 150}, 1.0f));
    o->round = 0;
    EXPECT_FALSE(test_point_near_outline(*o, Vec2{0, 0}, 1.0f));
    EXPECT_TRUE(test_point_near_outline(*o, Vec2{0, 101}, 2.0f));
    o->round = 1;
    for (int32_t i = 0; i < o->segment_count; ++i) o->segments[i].live = 0;
    EXPECT_FALSE(test_point_near_outline(*o, Vec2{0, 0}, 1.0f));
}

TEST(OutlineTests, OutlinesIntersectAtEnds) {
    auto a = fresh_outline(), b = fresh_outline();
    set_segments(a.get(), {{{0, 0}, {10, 0}}});
    set_segments(b.get(), {{{0, 0}, {0, 10}}});  // meet at both starts only
    EXPECT_FALSE(test_outlines_intersect(*a, *b));
    set_segments(b.get(), {{{10, 10}, {10, 0}}});  // meet at both ends
    EXPECT_TRUE(test_outlines_intersect(*a, *b));
    set_segments(b.get(), {{{5, -5}, {5, 5}}});
    EXPECT_TRUE(test_outlines_intersect(*a, *b));
    b->segments[0].live = 0;
    EXPECT_FALSE(test_outlines_intersect(*a, *b));
    const Vec2 quad[4] = {{-1, -1}, {-1, 1}, {4, -1}, {4, 1}};
    EXPECT_TRUE(test_outline_crosses_quad(*a, quad));
    const Vec2 far_quad[4] = {{20, -1}, {20, 1}, {24, -1}, {24, 1}};
    EXPECT_FALSE(test_outline_crosses_quad(*a, far_quad));
}

TEST(OutlineTests, MergeJoinedSegments) {
    auto o = fresh_outline();
    set_segments(o.get(), {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}});  // collinear, touching
    merge_joined_segments(o.get());
    ASSERT_EQ(o->segment_count, 1);
    EXPECT_EQ(o->segments[0].start.x, 0.0f);
    EXPECT_EQ(o->segments[0].end.x, 20.0f);
    EXPECT_EQ(o->segments[0].direction.x, 20.0f);
    EXPECT_EQ(o->segments[1].live, 0);

    set_segments(o.get(), {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}});  // right angle
    merge_joined_segments(o.get());
    EXPECT_EQ(o->segment_count, 2);

    const float k = 10.0f / std::sqrt(2.0f);  // 45 degrees: dot about 70.7
    set_segments(o.get(), {{{0, 0}, {10, 0}}, {{10, 0}, {10 + k, k}}});
    merge_joined_segments(o.get());
    ASSERT_EQ(o->segment_count, 1);
    EXPECT_EQ(o->segments[0].start.x, 0.0f);
    EXPECT_FLOAT_EQ(o->segments[0].end.x, 10 + k);

    // A chain of three pieces becomes one; the piece moved into the freed slot is merged too.
    set_segments(o.get(), {{{0, 0}, {5, 0}}, {{20, 0}, {30, 0}}, {{5, 0}, {20, 0}}});
    merge_joined_segments(o.get());
    ASSERT_EQ(o->segment_count, 1);
    EXPECT_EQ(o->segments[0].start.x, 0.0f);
    EXPECT_EQ(o->segments[0].end.x, 30.0f);
}

TEST_F(OutlineDraws, ClipHubByCorridor) {
    auto o = fresh_outline();
    make_polygon_outline(o.get(), Vec2{}, 15, 80.0f, 0);
    // A corridor of half-width 25 from the centre towards +x, given far end first.
    OutlineSegment a{{500, 25}, {0, 25}, {}, 1}, b{{500, -25}, {0, -25}, {}, 1};
    restart_count(8);
    clip_outline_segments(o.get(), &a, &b, 25.0f, Vec2{});
    EXPECT_EQ(draws(), 0);
    // Both lines now start on the rim and run outwards.
    for (const OutlineSegment* l : {&a, &b}) {
        EXPECT_NEAR(measure_length2(l->start), 80.0f, 2.0f);
        EXPECT_GT(l->end.x, 400.0f);
    }
    EXPECT_FLOAT_EQ(a.start.y, 25.0f);
    EXPECT_FLOAT_EQ(b.start.y, -25.0f);
    // No live rim piece reaches into the corridor beyond the rim.
    int32_t live = 0;
    for (int32_t i = 0; i < o->segment_count; ++i) {
        const OutlineSegment& s = o->segments[i];
        if (!s.live) continue;
        ++live;
        for (Vec2 p : {s.start, s.end}) EXPECT_FALSE(p.x > 1.0f && std::fabs(p.y) < 24.9f) << p.x << "," << p.y;
    }
    EXPECT_GE(live, 12);
    EXPECT_LE(o->segment_count, 17);
}

}  // namespace
