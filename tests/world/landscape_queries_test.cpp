// Landscape queries: cells under points, heights, blocking, marks, normals, orientation and the
// ray march, at the edges of the grid and of their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "world/landscape_test_support.h"

namespace {

using landtest::ZonePtr;

struct Queries : worldtest::LiveDrawsTest {
    ZonePtr zone = landtest::make_zone(9);
    Landscape* l = nullptr;
    // Cells are 6250 / 1024 = 6.103515625 units wide, from -3125.
    static constexpr float cell = 6.103515625f;
    static float x_of(int32_t i) { return -3125.0f + static_cast<float>(i) * cell; }
    void SetUp() override {
        LiveDrawsTest::SetUp();
        l = landtest::attach_bare_landscape(zone.get());
        l->height_scale = 250.0f;
        l->height_offset = -50.0f;
        for (LandscapeCell& c : l->cells) c.flags = 0;
    }
    void set(int32_t i, int32_t j, uint8_t flags, float h = 0.0f) {
        l->cells[landscape_index(i, j)].flags = flags;
        l->heights[landscape_index(i, j)] = h;
    }
};

TEST_F(Queries, CellLookupClampsAndReadsNonFiniteAsZero) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vec2 p;
        int32_t i, j;
    };
    const Case cases[] = {
        {{x_of(10) + 1.0f, x_of(20) + 1.0f}, 10, 20},
        {{-5000.0f, 5000.0f}, 0, 1023},       // outside: the nearest edge cell
        {{3124.9f, -3125.0f}, 1023, 0},
        {{nan, 0.0f}, 0, 512},                  // not a number: cell 0 on that axis
        {{inf, -inf}, 0, 0},                    // infinite either way: 0
        {{3.0e13f, 0.0f}, 0, 512},              // does not fit 32 bits after scaling: 0
    };
    for (const Case& c : cases) {
        int32_t i, j;
        get_landscape_cell_coords(*l, c.p, &i, &j);
        EXPECT_EQ(i, c.i) << c.p.x;
        EXPECT_EQ(j, c.j) << c.p.y;
    }
}

TEST_F(Queries, HeightsNeedGroundAndClearTheOffset) {
    set(100, 100, 0, 0.9f);            // raw height but no ground
    set(101, 100, cell_ground, 0.1f);  // 25 after scaling: below |offset|
    set(102, 100, cell_ground, 0.2f);  // exactly 50: 0 above the floor
    set(103, 100, cell_ground, 0.6f);  // 150 - 50
    set(104, 100, cell_ground, -0.5f);
    const float y = x_of(100) + 1.0f;
    EXPECT_EQ(get_landscape_cell_height(*l, Vec2{x_of(100) + 1.0f, y}), 0.0f);
    EXPECT_EQ(get_landscape_cell_height(*l, Vec2{x_of(101) + 1.0f, y}), 0.0f);
    EXPECT_EQ(get_landscape_cell_height(*l, Vec2{x_of(102) + 1.0f, y}), 0.0f);
    EXPECT_EQ(get_landscape_cell_height(*l, Vec2{x_of(103) + 1.0f, y}), 100.0f);
    EXPECT_EQ(get_landscape_cell_raw_height(*l, Vec2{x_of(100) + 1.0f, y}, l->rect), 0.0f);
    EXPECT_EQ(get_landscape_cell_raw_height(*l, Vec2{x_of(103) + 1.0f, y}, l->rect), 0.6f);
    EXPECT_EQ(get_landscape_cell_raw_height(*l, Vec2{x_of(104) + 1.0f, y}, l->rect), 0.0f);
    // Five samples: the mean or the largest.
    const Vec2 p{x_of(102) + 1.0f, y};
    EXPECT_EQ(sample_landscape_height(*l, p, cell, l->rect, 250.0f, -50.0f, false), 100.0f);
    EXPECT_EQ(sample_landscape_height(*l, p, cell, l->rect, 250.0f, -50.0f, true), 100.0f * 0.2f);
    EXPECT_TRUE(!test_landscape_cell_flattened(*l, p));
    set(102, 100, cell_ground | cell_flattened, 0.2f);
    EXPECT_TRUE(test_landscape_cell_flattened(*l, p));
}

TEST_F(Queries, BlockingRulesAndRanges) {
    struct Case {
        uint8_t flags;
        bool relief, ground_ignored, blocked_counts, blocks;
    };
    const Case cases[] = {
        {cell_ground, true, false, false, true},     // ground blocks on relief
        {cell_ground, false, false, false, false},   // a flat build never blocks by ground
        {cell_ground, true, true, false, false},
        {cell_shore | cell_ground, false, true, false, true},
        {cell_masked, false, true, false, true},
        {cell_blocked, true, true, false, false},
        {cell_blocked, true, true, true, true},
    };
    for (const Case& c : cases) {
        l->relief = c.relief;
        set(400, 400, c.flags);
        EXPECT_EQ(test_landscape_cell_blocks(*l, landscape_index(400, 400), c.ground_ignored, c.blocked_counts), c.blocks)
            << int(c.flags) << " relief " << c.relief;
    }
    l->relief = 1;
    set(400, 400, cell_shore);
    const Vec2 inside{x_of(400) + 4.0f, x_of(400) + 4.0f};
    // A half size that stays inside one cell tests nothing.
    EXPECT_FALSE(test_landscape_blocked(*l, inside, 1.0f, false, false));
    EXPECT_TRUE(test_landscape_blocked(*l, inside, 3.0f, false, false));
    // The upper column is excluded.
    EXPECT_FALSE(test_landscape_blocked(*l, Vec2{x_of(399) + 4.0f, x_of(400) + 4.0f}, 3.0f, false, false));

    // Nearest blocking cell: distance to its low corner; 60 when none, even if one lies in the
    // excluded upper row.
    const Vec2 p{x_of(400) - 20.0f, x_of(400)};
    EXPECT_FLOAT_EQ(get_nearest_blocked_cell_distance(*l, p, false, false), 20.0f);
    set(400, 400, 0);
    const Vec2 q{x_of(500), x_of(500) - 60.0f};
    set(500, 500, cell_shore);  // the row of y + 60, excluded
    EXPECT_EQ(get_nearest_blocked_cell_distance(*l, q, false, false), 60.0f);
    set(500, 499, cell_shore);
    EXPECT_NEAR(get_nearest_blocked_cell_distance(*l, q, false, false), 60.0f - cell, 1e-3f);
}

TEST_F(Queries, MarksNearAPoint) {
    const Vec2 corner{-3125.0f, -3125.0f};
    EXPECT_FALSE(test_landscape_marked_near(*l, corner));
    mark_landscape_cell(l, 2, 2);
    EXPECT_TRUE(test_landscape_marked_near(*l, corner));
    mark_landscape_cell(l, 3, 0);  // column i + 3 is outside the block
    // Unmarking at a corner still draws 36 values; the clamped cells are visited many times.
    restart_count(3);
    unmark_landscape_near(l, corner);
    EXPECT_EQ(draws(), 36);
    EXPECT_TRUE(l->cells[landscape_index(3, 0)].flags & cell_marked);
    EXPECT_EQ(l->marked_cell_ring[0].used, 1);  // the ring is not touched
    // With all draws below 0.5 every cell in the block is cleared: after enough calls none is.
    for (int n = 0; n < 20; ++n) unmark_landscape_near(l, corner);
    EXPECT_FALSE(test_landscape_marked_near(*l, corner));
}

TEST_F(Queries, NormalOrientationAndRayMarch) {
    // Flat ground: straight up, no turn.
    Vec3 n;
    get_landscape_normal(*l, &n, Vec2{0.0f, 0.0f}, 10.0f, l->rect, 250.0f);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
    Vec3 axis;
    float angle = 1.0f;
    get_landscape_orientation(*l, &axis, &angle, Vec2{0.0f, 0.0f}, 10.0f, l->rect, 250.0f);
    EXPECT_EQ(axis.z, 1.0f);
    EXPECT_EQ(angle, 0.0f);
    // A slope rising along +x: the normal leans towards -x, the turn is about +-y.
    for (int32_t i = 0; i < landscape_side; ++i)
        for (int32_t j = 0; j < landscape_side; ++j) set(i, j, cell_ground, 0.2f + 0.0005f * static_cast<float>(i));
    get_landscape_normal(*l, &n, Vec2{0.0f, 0.0f}, 30.0f, l->rect, 250.0f);
    EXPECT_LT(n.x, 0.0f);
    EXPECT_NEAR(n.y, 0.0f, 1e-6f);
    EXPECT_GT(n.z, 0.9f);
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
    get_landscape_orientation(*l, &axis, &angle, Vec2{0.0f, 0.0f}, 30.0f, l->rect, 250.0f);
    EXPECT_NEAR(angle, std::acos(n.z), 1e-6f);
    EXPECT_NEAR(std::fabs(axis.y), 1.0f, 1e-5f);

    // Ray march over ground 100 high (raw 0.6).
    for (int32_t i = 0; i < landscape_side; ++i)
        for (int32_t j = 0; j < landscape_side; ++j) set(i, j, cell_ground, 0.6f);
    Vec3 offset;
    // Never low enough: false with the whole vector.
    EXPECT_FALSE(march_ray_to_landscape(*l, Vec3{0, 0, 300}, Vec3{500, 0, -150}, &offset, 1.0f, l->rect, 250.0f));
    EXPECT_EQ(offset.x, 500.0f);
    EXPECT_EQ(offset.z, -150.0f);
    // Starting below the ground: 0.05 of the vector.
    EXPECT_TRUE(march_ray_to_landscape(*l, Vec3{0, 0, 50}, Vec3{400, 0, 100}, &offset, 1.0f, l->rect, 250.0f));
    EXPECT_FLOAT_EQ(offset.x, 20.0f);
    EXPECT_FLOAT_EQ(offset.z, 5.0f);
    // Down from 400 to -200: the ground at 100 is met past t = 0.5; the offset is the sample
    // before (t = 0.47).
    EXPECT_TRUE(march_ray_to_landscape(*l, Vec3{0, 0, 400}, Vec3{0, 0, -600}, &offset, 1.0f, l->rect, 250.0f));
    EXPECT_NEAR(offset.z, -0.47f * 600.0f, 1e-2f);
    // Without ground the floor is at 0: the first sample below it (t = 0.11) hits.
    for (LandscapeCell& c : l->cells) c.flags = 0;
    EXPECT_TRUE(march_ray_to_landscape(*l, Vec3{0, 0, 10}, Vec3{0, 0, -100}, &offset, 1.0f, l->rect, 250.0f));
    EXPECT_NEAR(offset.z, -0.08f * 100.0f, 1e-3f);
}

}  // namespace
