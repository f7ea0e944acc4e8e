/*
 * Tests zone item records: init_item's seed clamp, spawn_items' debris rings and floor-quad
 * rosette with the number of random draws each takes, the two cell sorts, and binning into the
 * item grid. SpawnTest runs in live-draw mode from a known generator state with a bare zone, so
 * draws() counts exactly what a call consumed. The fast sort is checked against
 * sort_items_by_cell_reference item by item and by generator state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "world/zone_items.h"
#include "zone_test_support.h"

namespace {

using worldtest::LiveDrawsTest;
using zonetest::FixedDraws;

TEST(ZoneItems, InitItemClampsItsSeed) {
    // Pairs of (drawn value, expected seed): 0 is raised to 1, 40000 is lowered to 32767, and
    // in-range values pass through.
    for (const auto& c : {std::pair{0, 1}, std::pair{32767, 32767}, std::pair{40000, 32767}, std::pair{77, 77}}) {
        // Serves the listed values as draws; taken() confirms init_item takes exactly one.
        FixedDraws draws({c.first});
        Item item;
        init_item(&item);
        EXPECT_EQ(item.seed, c.second);
        EXPECT_EQ(item.grid_cell, item_unbinned);
        EXPECT_EQ(item.radius, -1.0f);
        EXPECT_EQ(item.object_group, -1);
        EXPECT_EQ(item.id, -1);
        EXPECT_EQ(draws.taken(), 1u);
    }
}

struct SpawnTest : LiveDrawsTest {
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
};

TEST_F(SpawnTest, DebrisRingsShrinkBySqrtOfTheRadius) {
    // Six rings of debris around (100, 50) with radius 100 and 35 as the per-ring figure. Each
    // ring holds 35 or 36 items.
    spawn_items(zone.get(), Vec2{100.0f, 50.0f}, 100.0f, 35, 6, 0);
    const int64_t n = zone->item_count;
    EXPECT_GE(n, 6 * 35);
    EXPECT_LE(n, 6 * 36);
    // One draw for the brightness, then four per item.
    EXPECT_EQ(draws(), 1 + 4 * n);
    // Ring radii 100, 90, ..., 50; each ring starts 0.25 radians further on.
    std::set<float> radii;
    for (int32_t i = 0; i < zone->item_count; ++i) {
        const Item& item = zone->items[i];
        radii.insert(std::round(std::hypot(item.position[0] - 100.0f, item.position[1] - 50.0f)));
        EXPECT_EQ(item.position[2], 5.0f);
        EXPECT_EQ(item.draw_kind, item_kind_debris);
        EXPECT_EQ(item.object_group, 3);
        EXPECT_GE(item.seed, 1);
        EXPECT_LT(item.anim_step, 50);
        EXPECT_EQ(item.grid_cell, item_unbinned);
    }
    // The step between rings is sqrt(100) = 10, so six rings fall from 100 to 50.
    EXPECT_EQ(radii, (std::set<float>{50.0f, 60.0f, 70.0f, 80.0f, 90.0f, 100.0f}));
    // atan2 takes x first here, so 0 means the first item lies straight along +y from the centre.
    EXPECT_NEAR(std::atan2(zone->items[0].position[0] - 100.0f, zone->items[0].position[1] - 50.0f), 0.0f, 1e-6f);
}

TEST_F(SpawnTest, SmallRadiusRingsStopAtOne) {
    // Radius 4 gives a step of sqrt(4) = 2, so the rings run 4, 2, then are held at 1 instead of
    // reaching 0 or below.
    spawn_items(zone.get(), Vec2{}, 4.0f, 10, 4, 0);
    std::set<float> radii;
    for (int32_t i = 0; i < zone->item_count; ++i)
        radii.insert(std::round(10.0f * std::hypot(zone->items[i].position[0], zone->items[i].position[1])) / 10.0f);
    EXPECT_EQ(radii, (std::set<float>{1.0f, 2.0f, 4.0f}));
}

TEST_F(SpawnTest, NoRingsStillTakeTheBrightnessDraw) {
    spawn_items(zone.get(), Vec2{}, 50.0f, 35, 0, 0);
    EXPECT_EQ(zone->item_count, 0);
    // With zero rings nothing is spawned, yet the brightness draw is still taken.
    EXPECT_EQ(draws(), 1);
}

TEST_F(SpawnTest, RosetteIsThirtyQuadsOfFiveDraws) {
    // A colour grid of all ones shows that the quads' colour, 0.33, does not come from the grid.
    for (int32_t c = 0; c < colour_grid_side * colour_grid_side; ++c)
        for (float& v : zone->maze.zone_colour_grid[c]) v = 1.0f;
    // Mode 1 gives the rosette: 30 quads at five draws each, 150 in all.
    spawn_items(zone.get(), Vec2{10.0f, 20.0f}, 60.0f, 35, 6, 1);
    EXPECT_EQ(zone->item_count, 30);
    EXPECT_EQ(draws(), 150);
    const Item& first = zone->items[0];
    EXPECT_EQ(first.draw_kind, item_kind_floor_quad);
    EXPECT_EQ(first.corners.c0.x, 10.0f);
    EXPECT_EQ(first.corners.c0.y, 20.0f);
    EXPECT_EQ(first.corners.c1.x, 40.0f);  // half the radius along the first direction
    // c2.y = 20 + 60, the full radius of 60 across.
    EXPECT_EQ(first.corners.c2.y, 80.0f);  // the whole radius across
    EXPECT_FLOAT_EQ(first.colour[0], 0.33f);
    EXPECT_GE(first.position[2], -7.5f);
    EXPECT_LE(first.position[2], -4.5f);
}

TEST_F(SpawnTest, AFullStoreDropsButStillDraws) {
    // A full store: spawned items are dropped, but their draws and ids are still taken, so later
    // draws stay in step.
    zone->item_count = item_capacity;
    const int32_t id = object_id_counter;
    spawn_items(zone.get(), Vec2{}, 60.0f, 35, 6, 1);
    EXPECT_EQ(zone->item_count, item_capacity);
    EXPECT_EQ(draws(), 150);
    // Ids still advance by one per quad, 30 in all, though none was stored.
    EXPECT_EQ(object_id_counter, id + 30);
}

// The exchange sort: cells (5, 3, 9999, 3) exchange three times into (3, 3, 5, 9999).
TEST_F(SpawnTest, ExchangeSortOfTheSmallCase) {
    const int16_t cells[] = {5, 3, 9999, 3};
    for (int16_t c : cells) {
        Item item{};
        item.grid_cell = c;
        item.seed = zone->item_count;
        append_zone_item(zone.get(), item);
    }
    restart_count(1);
    // Here the sort returns its exchange count of 3, and it took three draws.
    EXPECT_EQ(sort_items_by_cell(zone.get()), 3);
    EXPECT_EQ(draws(), 3);
    const int16_t sorted[] = {3, 3, 5, 9999};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(zone->items[i].grid_cell, sorted[i]);
    // Equal cells keep the order the exchanges leave: item 1, then item 3.
    EXPECT_EQ(zone->items[0].seed, 1);
    EXPECT_EQ(zone->items[1].seed, 3);
    EXPECT_EQ(zone->items[2].seed, 0);
}

TEST_F(SpawnTest, FastSortGivesTheLoopsOrderAndDraws) {
    auto other = zonetest::make_bare_zone();
    // Three seeds with 2300, 2600 and 2900 items. About one in seven is unbinned, and seed 3 packs
    // items into 40 cells, so equal cells are common.
    for (uint32_t seed : {1u, 2u, 3u}) {
        crt_srand(seed);
        zone->item_count = other->item_count = 0;
        const int32_t n = 2000 + static_cast<int32_t>(seed) * 300;
        for (int32_t i = 0; i < n; ++i) {
            Item item{};
            const int32_t r = crt_rand();
            item.grid_cell = r % 7 == 0 ? item_unbinned : static_cast<int16_t>(r % (seed == 3 ? 40 : 1024));
            item.seed = i;
            append_zone_item(zone.get(), item);
            // Both zones get identical items, so any difference comes from the sort alone.
            append_zone_item(other.get(), item);
        }
        restart_count(10);
        const int64_t fast = sort_items_by_cell(zone.get());
        const uint32_t after_fast = crt_rand_state;
        restart_count(10);
        // Starts from the same generator state as the fast sort; both must return the same value,
        // leave the same state and produce the same order.
        const int64_t loop = sort_items_by_cell_reference(other.get());
        EXPECT_EQ(fast, loop);
        EXPECT_EQ(after_fast, crt_rand_state);
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(zone->items[i].seed, other->items[i].seed) << i;
    }
}

TEST_F(SpawnTest, BinningTakesTheFirstNearCellAndCounts) {
    zone->maze.settings.deck_height = 100.0f;  // margin max(150, 6250 / 32)
    // 6250 / 32 = 195.3125, larger than 150, so it is the margin.
    EXPECT_EQ(measure_item_grid_margin(*zone), 195.3125f);
    const float cell = 6250.0f / 32.0f;
    Item near_second{};
    // Unbinned on entry, so bin_zone_items assigns its cell.
    near_second.grid_cell = item_unbinned;
    near_second.radius = 1.0f;
    // Centre of column 0, row 1 (rows count down from the top edge).
    near_second.position[0] = -3125.0f + 0.5f * cell;
    // This point is one cell, 195.3125, below the centre of cell (0, 0). That is less than radius
    // 1 + margin 195.3125, so the first near cell, 0, takes it ahead of its own cell, 1.
    near_second.position[1] = 3125.0f - 1.5f * cell;
    Item far{};
    far.grid_cell = item_unbinned;
    // A radius of -1000 keeps this item out of every cell.
    far.radius = -1000.0f;
    append_zone_item(zone.get(), far);
    append_zone_item(zone.get(), near_second);
    Item exact = near_second;  // exactly radius + margin from cell (0, 0): not in it
    exact.radius = 0.0f;
    // Exactly at radius 0 + margin from cell (0, 0)'s centre, so it is not counted as near that
    // cell and falls into cell 1.
    exact.position[1] = 3125.0f - 0.5f * cell - measure_item_grid_margin(*zone);
    append_zone_item(zone.get(), exact);
    bin_zone_items(zone.get());
    // Sorted: the binned items first, the unbinned one last.
    EXPECT_EQ(zone->items[2].grid_cell, item_unbinned);
    EXPECT_EQ(zone->items[0].grid_cell, 0);  // cell (0, 0) is near enough: radius + margin
    EXPECT_EQ(zone->items[1].grid_cell, 1);
    EXPECT_EQ(zone->item_grid.cell_item_count[0], 1);
    EXPECT_EQ(zone->item_grid.cell_item_count[1], 1);
    // Only near_second (radius 1) is in cell 0, so the cell's largest radius is 1.
    EXPECT_EQ(zone->item_grid.cell_max_radius[0], 1.0f);
}

}  // namespace
