#include <gtest/gtest.h>

#include "world/maze_grid.h"
#include "zone_test_support.h"

namespace {

using worldtest::LiveDrawsTest;
using zonetest::FixedDraws;

MazeGridCell& grid_cell(Zone* z, int32_t x, int32_t y) { return z->maze_grid.cells[x * maze_grid_side + y]; }

struct MazeGridTest : LiveDrawsTest {
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    void size_grid(int32_t w, int32_t h) {
        zone->maze_grid.width = w;
        zone->maze_grid.height = h;
    }
};

TEST_F(MazeGridTest, BlobAtTheLastColumnStaysInTheGrid) {
    size_grid(20, 20);
    // Centre (19, 5); halo offsets of 2a = 6 and core offsets of 3 push past the edge.
    std::vector<int32_t> values = {19, 5};
    for (int k = 0; k < 24; ++k) values.push_back(k % 2 == 0 ? 5 : 1);
    for (int k = 0; k < 12; ++k) values.push_back(2);
    FixedDraws draws(values);
    stamp_maze_grid_blob(zone.get(), 3);
    EXPECT_EQ(draws.taken(), 2u + 24u + 12u);
    EXPECT_EQ(grid_cell(zone.get(), 19, 3).state, maze_cell_open);          // 19 + 5 - 3 clamped to 19
    EXPECT_EQ(grid_cell(zone.get(), 19, 6).state, maze_cell_blob);          // 19 + 2 - 1 clamped
    EXPECT_EQ(grid_cell(zone.get(), 19, 6).kills_craft, 1);
    EXPECT_EQ(grid_cell(zone.get(), 19, 6).no_floor, 1);
    for (int32_t y = 0; y < maze_grid_side; ++y) ASSERT_EQ(grid_cell(zone.get(), 20, y).state, 0);
}

TEST_F(MazeGridTest, SizeOneMarksItsCentreAndSizeZeroNothing) {
    size_grid(30, 30);
    FixedDraws draws({7, 9, 0, 1, 1, 0, 0, 0, 0, 0});
    stamp_maze_grid_blob(zone.get(), 0);
    EXPECT_EQ(draws.taken(), 0u);
    stamp_maze_grid_blob(zone.get(), 1);
    EXPECT_EQ(draws.taken(), 2u + 8u + 4u);
    EXPECT_EQ(grid_cell(zone.get(), 7, 9).state, maze_cell_blob);
}

TEST_F(MazeGridTest, SmallGridsGetNoBorderAndTakeNoDraws) {
    size_grid(7, 30);
    add_maze_grid_border(zone.get());
    EXPECT_EQ(draws(), 0);
    size_grid(8, 8);
    add_maze_grid_border(zone.get());
    // Band: every cell of an 8 x 8 grid; then four sweeps of 8 x 8 cells.
    EXPECT_EQ(draws(), 64 + 4 * 64);
}

TEST_F(MazeGridTest, BorderBandIsEightDeepLowAndSevenHigh) {
    size_grid(79, 79);
    add_maze_grid_border(zone.get());
    EXPECT_EQ(draws(), (79 * 79 - 64 * 64) + 4 * 79 * 8);
    // Neither the band (8 deep low, 7 high) nor the sweeps (8 deep) reach 8..70.
    for (int32_t x = 0; x < 79; ++x)
        for (int32_t y = 0; y < 79; ++y) {
            const int32_t s = grid_cell(zone.get(), x, y).state;
            if (x >= 8 && x <= 70 && y >= 8 && y <= 70) ASSERT_EQ(s, 0) << x << " " << y;
            else ASSERT_TRUE(s == 0 || s == 1 || s == 2);
        }
    // The outermost cells are blobs with probability 0.8, eight in are with 0.1.
    int32_t outer = 0, inner = 0;
    for (int32_t x = 8; x < 71; ++x) {
        outer += grid_cell(zone.get(), x, 0).state == maze_cell_blob;
        inner += grid_cell(zone.get(), x, 7).state == maze_cell_blob;
    }
    EXPECT_GT(outer, 3 * inner);
}

TEST_F(MazeGridTest, TheWholeBuildOnAnEmptyMaze) {
    zone->header.has_maze_grid = 1;
    build_maze_grid(zone.get());
    EXPECT_EQ(zone->maze_grid.width, 79);
    EXPECT_EQ(zone->maze_grid.height, 79);
    const MazeGridCell& c = grid_cell(zone.get(), 0, 0);
    EXPECT_FLOAT_EQ(c.diagonal, std::sqrt(2.0f) * 6250.0f / 79.0f);
    EXPECT_FLOAT_EQ(c.centre.x, -3125.0f + 6250.0f / 79.0f / 2.0f);
    EXPECT_FLOAT_EQ(c.centre.y, -3125.0f + 6250.0f / 79.0f / 2.0f);
    Vec2 p{-3125.0f + 1.0f, -3125.0f + 1.0f};
    int32_t x = -1, y = -1;
    EXPECT_TRUE(find_maze_grid_cell(*zone, p, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(find_maze_grid_cell(*zone, Vec2{4000.0f, 0.0f}, &x, &y));
}

TEST_F(MazeGridTest, GroundDecidesLast) {
    zone->header.has_maze_grid = 1;
    auto land = zonetest::make_landscape(*zone);
    land->height_scale = 1000.0f;
    zone->landscape = land.get();
    zonetest::lay_two_hub_maze(zone.get(), Vec2{-1000.0f, 0.0f}, Vec2{1000.0f, 0.0f});
    // Mark every cell as ground, 30 above the floor after the offset, then the cells of one
    // column 10 above.
    for (int32_t i = 0; i < landscape_cell_count; ++i) {
        land->cells[i].flags = cell_ground;
        land->heights[i] = 0.08f;
    }
    build_maze_grid(zone.get());
    zone->landscape = nullptr;
    int32_t buried = 0;
    for (int32_t x = 0; x < 79; ++x)
        for (int32_t y = 0; y < 79; ++y) {
            const MazeGridCell& c = grid_cell(zone.get(), x, y);
            buried += c.state == maze_cell_buried && c.no_floor == 1 && c.under_maze == 0;
        }
    EXPECT_EQ(buried, 79 * 79);  // the ground test runs last, over the maze's cells too
    // Ground 10 above: open, with floor, whatever the maze made of it.
    for (int32_t i = 0; i < landscape_cell_count; ++i) land->heights[i] = 0.06f;
    zone->landscape = land.get();
    build_maze_grid(zone.get());
    zone->landscape = nullptr;
    int32_t open = 0;
    for (int32_t x = 0; x < 79; ++x)
        for (int32_t y = 0; y < 79; ++y) {
            const MazeGridCell& c = grid_cell(zone.get(), x, y);
            open += c.state == maze_cell_open && c.no_floor == 0 && c.under_maze == 0;
        }
    EXPECT_EQ(open, 79 * 79);
}

TEST_F(MazeGridTest, BlobUnderHighGroundStillKills) {
    size_grid(79, 79);
    auto land = zonetest::make_landscape(*zone);
    land->height_scale = 1000.0f;
    for (int32_t i = 0; i < landscape_cell_count; ++i) {
        land->cells[i].flags = cell_ground;
        land->heights[i] = 0.08f;  // 80 raw, 30 above the floor
    }
    zone->landscape = land.get();
    zone->header.has_maze_grid = 1;
    build_maze_grid(zone.get());
    zone->landscape = nullptr;
    int32_t killing = 0;
    for (int32_t x = 0; x < 79; ++x)
        for (int32_t y = 0; y < 79; ++y) killing += grid_cell(zone.get(), x, y).kills_craft;
    EXPECT_GT(killing, 0);  // the blobs and edge blobs, now buried, still kill
}

}  // namespace
