/*
 * Checks the rectangle helpers: building four-corner records, measuring them, splitting them into
 * grid cells, rotating them, testing points against inset or outset bounds, and picking random
 * points and rects. The random cases feed exact values through the fixture's queue_draws and count
 * them with draws_taken, and the last test switches to the live generator with
 * set_live_rand(true).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/random_stream.h"
#include "math/rect.h"
#include "math/draw_counting_support.h"

namespace {

using MathRect = MathDrawsFixture;

// The fixed corner layout every builder must produce is c0 at (xmin, ymax), c1 at (xmin, ymin), c2
// at (xmax, ymax) and c3 at (xmax, ymin).
void expect_corners(const RectRecord& r, float xmin, float ymin, float xmax, float ymax) {
    EXPECT_FLOAT_EQ(r.c0.x, xmin);
    EXPECT_FLOAT_EQ(r.c0.y, ymax);
    EXPECT_FLOAT_EQ(r.c1.x, xmin);
    EXPECT_FLOAT_EQ(r.c1.y, ymin);
    EXPECT_FLOAT_EQ(r.c2.x, xmax);
    EXPECT_FLOAT_EQ(r.c2.y, ymax);
    EXPECT_FLOAT_EQ(r.c3.x, xmax);
    EXPECT_FLOAT_EQ(r.c3.y, ymin);
}

TEST(MathRectBuild, CornerOrder) {
    RectRecord r;
    // The arguments come out sorted per axis, so x values 5 and 2 become xmin 2 and xmax 5, and y
    // values 1 and 7 become ymin 1 and ymax 7.
    make_rect(&r, 5, 1, 2, 7);
    expect_corners(r, 2, 1, 5, 7);
    // The third argument is a half side: (10, -4) plus or minus 3 gives x from 7 to 13 and y from
    // -7 to -1.
    make_square_around(&r, Vec2{10, -4}, 3);
    expect_corners(r, 7, -7, 13, -1);
    // The record must be exactly four Vec2 with no padding.
    static_assert(sizeof(RectRecord) == 8 * sizeof(float));
}

TEST(MathRectMeasure, ExtentAndRadius) {
    RectRecord r;
    make_rect(&r, 0, 0, 6, 8);
    // The radius is half the diagonal, sqrt(36 + 64) / 2 = 5, and the maximum extent is the longer
    // side, 8.
    EXPECT_EQ(compute_rect_centre_radius(r), 5.0f);
    EXPECT_EQ(measure_rect_max_extent(r), 8.0f);
    make_rect(&r, -10, 3, 2, 4);
    // x runs from -10 to 2 for a width of 12, and y from 3 to 4 for a height of 1.
    EXPECT_EQ(measure_rect_max_extent(r), 12.0f);
    EXPECT_EQ(rect_width(r), 12.0f);
    EXPECT_EQ(rect_height(r), 1.0f);
    // Corners given the other way round still measure positive sides.
    r = RectRecord{Vec2{6, 0}, Vec2{6, 8}, Vec2{0, 0}, Vec2{0, 8}};
    EXPECT_EQ(rect_width(r), 6.0f);
    EXPECT_EQ(rect_height(r), 8.0f);
}

TEST(MathRectGrid, Cells) {
    RectRecord r, cell;
    make_rect(&r, 0, 0, 8, 4);
    // With one division the cell and the returned record are both the whole rect.
    RectRecord whole = compute_rect_grid_cell(r, &cell, 1, 0, 0);
    expect_corners(cell, 0, 0, 8, 4);
    expect_corners(whole, 0, 0, 8, 4);
    // Row 0 is the top row, so column 1, row 0 of a 2 by 2 split covers x 4..8 and y 2..4.
    compute_rect_grid_cell(r, &cell, 2, 1, 0);  // upper right quarter
    expect_corners(cell, 4, 2, 8, 4);
    compute_rect_grid_cell(r, &cell, 2, 0, 1);  // lower left
    expect_corners(cell, 0, 0, 4, 2);
    RectRecord world;
    make_rect(&world, -6400, -6400, 6400, 6400);
    // 12800 / 128 gives 100-unit cells, so column 127 spans x 6300..6400 and row 127, the bottom
    // row, spans y -6400..-6300.
    compute_rect_grid_cell(world, &cell, 128, 127, 127);
    expect_corners(cell, 6300, -6400, 6400, -6300);
    compute_rect_grid_cell(r, &cell, 0, 0, 0);  // no split: the whole, not infinities
    expect_corners(cell, 0, 0, 8, 4);
}

TEST(MathRectRotate, AboutTheOrigin) {
    RectRecord r;
    make_square_around(&r, Vec2{1000, 0}, 10);
    // The angle is about 4.6e-5 short of a quarter turn, which leaves the centre about 0.05 off x
    // = 0, inside the 0.1 tolerance.
    rotate_rect(&r, 1.57075f);
    float cx = (r.c0.x + r.c1.x + r.c2.x + r.c3.x) * 0.25f;
    float cy = (r.c0.y + r.c1.y + r.c2.y + r.c3.y) * 0.25f;
    EXPECT_NEAR(cx, 0.0f, 0.1f);
    EXPECT_NEAR(cy, 1000.0f, 1e-2f);
}

TEST_F(MathRect, RandomPoint) {
    RectRecord r;
    make_rect(&r, -2, 3, 6, 9);
    Vec2 out;
    // Each point takes two draws, x then y, where 0 maps to the low edge and 32767 to the high
    // edge.
    queue_draws({0, 0, 32767, 32767, 0, 32767});
    pick_random_point_in_rect(r, &out, 0, 0);
    EXPECT_EQ(out.x, -2.0f);
    EXPECT_EQ(out.y, 3.0f);
    Vec2 ret = pick_random_point_in_rect(r, &out, 0, 0);
    EXPECT_EQ(out.x, 6.0f);
    EXPECT_EQ(out.y, 9.0f);
    EXPECT_EQ(ret.y, out.y);
    // The extra sizes are split over both sides: x widens from -2..6 to -3..7 and y narrows from
    // 3..9 to 4..8, so draws 0 and 32767 give (-3, 8).
    pick_random_point_in_rect(r, &out, 2, -2);  // wider in x, narrower in y
    EXPECT_EQ(out.x, -3.0f);
    EXPECT_EQ(out.y, 8.0f);
    EXPECT_EQ(draws_taken(), 6u);
}

TEST(MathRectInside, Margins) {
    RectRecord r;
    make_rect(&r, 0, 0, 10, 4);
    struct Case {
        float margin;
        Vec2 p;
        bool inside;
    };
    // A margin insets every side and a negative one outsets it, with the edges counting as inside.
    const Case cases[] = {
        {0, {0, 0}, true},     {0, {10, 4}, true},     {0, {10.001f, 2}, false},
        {1, {1, 1}, true},     {1, {0.99f, 2}, false}, {1, {5, 3.01f}, false},
        {-1, {-1, 5}, true},   {-1, {-1.1f, 5}, false},
        {2.5f, {5, 2}, false},  // larger than half the height: false everywhere
    };
    for (const Case& c : cases) EXPECT_EQ(test_point_in_rect_margin(r, c.margin, c.p), c.inside)
        << c.margin << " " << c.p.x << "," << c.p.y;
}

TEST_F(MathRect, RandomRectSides) {
    RectRecord r;
    // Corner p = (3, -3); then s = (-0, 0) with equal sides: both reach towards larger x and y.
    queue_draws({32767, 0, 32767, 32767, 0, 32767, 0, 0});
    // The call takes eight draws and builds a 5 by 5 rect whose low corner is (3, -3).
    make_random_rect(&r, 5, 5, 3);
    EXPECT_EQ(draws_taken(), 8u);
    expect_corners(r, 3, -3, 8, 2);

    for (int trial = 0; trial < 200; ++trial) {
        set_live_rand(true);
        make_random_rect(&r, 20, 4, 100);
        // Width and height are read off the corner layout, c2 minus c0 across and c0 minus c1
        // down.
        float w = r.c2.x - r.c0.x, h = r.c0.y - r.c1.y;
        ASSERT_GE(w, 4.0f);
        ASSERT_LE(w, 20.0f);
        ASSERT_GE(h, 4.0f);
        ASSERT_LE(h, 20.0f);
    }
}

}  // namespace
