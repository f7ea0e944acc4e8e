// The landscape record: reset, the marked-cell ring, the flood fill, the islands and the shore
// cells of the tiles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "world/landscape_test_support.h"

namespace {

using landtest::ZonePtr;
using worldtest::LiveDrawsTest;

struct StackDeleter {
    void operator()(uint16_t (*p)[2]) const { delete[] p; }
};
using FloodStack = std::unique_ptr<uint16_t[][2], StackDeleter>;
FloodStack make_stack() { return FloodStack(new uint16_t[flood_stack_capacity][2]); }

// A landscape with no ground at all.
struct EmptyGround : LiveDrawsTest {
    ZonePtr zone = landtest::make_zone(100);
    Landscape* l = nullptr;
    void SetUp() override {
        LiveDrawsTest::SetUp();
        l = landtest::attach_bare_landscape(zone.get());
        for (LandscapeCell& c : l->cells) c.flags = 0;
    }
    void ground(int32_t i, int32_t j) { l->cells[landscape_index(i, j)].flags |= cell_ground; }
    // A filled block of ground cells [i0, i1) x [j0, j1).
    void ground_block(int32_t i0, int32_t i1, int32_t j0, int32_t j1) {
        for (int32_t i = i0; i < i1; ++i)
            for (int32_t j = j0; j < j1; ++j) ground(i, j);
    }
};

TEST_F(EmptyGround, ResetDrawsOneSeedPerIslandAndAllocatesByRelief) {
    for (bool relief : {true, false}) {
        restart_count(77);
        Landscape* r = allocate_landscape();
        reset_landscape(r, relief, zone.get());
        EXPECT_EQ(draws(), 256);
        EXPECT_EQ(r->relief, relief ? 1 : 0);
        EXPECT_EQ(r->height_offset, -50.0f);
        EXPECT_EQ(r->height_scale, 1.0f);
        EXPECT_EQ(r->zone, zone.get());
        EXPECT_EQ(r->islands[5].size_class, 20);
        for (int32_t t = 0; t < landscape_tile_count; ++t) {
            EXPECT_EQ(r->tile_vertices[0][t] != nullptr, relief);
            EXPECT_EQ(r->tile_normals[0][t] != nullptr, relief);
            EXPECT_EQ(r->tile_colours[0][t] != nullptr, relief);
            EXPECT_NE(r->tile_line_indices[0][t], nullptr);
            EXPECT_EQ(r->tile_line_indices[1][t], nullptr);
        }
        delete_landscape(r);
    }
    // The seeds are the draws in slot order.
    restart_count(77);
    Landscape* r = allocate_landscape();
    reset_landscape(r, false, zone.get());
    crt_srand(77);
    for (int32_t k = 0; k < island_slot_capacity; ++k) ASSERT_EQ(r->islands[k].seed, crt_rand()) << k;
    delete_landscape(r);
}

TEST_F(EmptyGround, RingEvictsTheOldestMark) {
    for (int32_t n = 0; n < marked_ring_capacity + 1; ++n) mark_landscape_cell(l, n % 1024, n / 1024);
    EXPECT_FALSE(l->cells[landscape_index(0, 0)].flags & cell_marked);
    EXPECT_TRUE(l->cells[landscape_index(1, 0)].flags & cell_marked);
    const MarkedCell& first = l->marked_cell_ring[0];
    EXPECT_EQ(first.i, marked_ring_capacity % 1024);
    EXPECT_EQ(first.j, marked_ring_capacity / 1024);
    EXPECT_EQ(l->marked_cursor, 1u);

    // A cell marked twice takes two slots; evicting either clears it.
    EmptyGround::SetUp();
    mark_landscape_cell(l, 7, 9);
    mark_landscape_cell(l, 7, 9);
    for (int32_t n = 0; n < marked_ring_capacity - 2; ++n) mark_landscape_cell(l, 500, 500);
    EXPECT_TRUE(l->cells[landscape_index(7, 9)].flags & cell_marked);
    mark_landscape_cell(l, 500, 501);  // evicts slot 0
    EXPECT_FALSE(l->cells[landscape_index(7, 9)].flags & cell_marked);
}

TEST_F(EmptyGround, FloodFillEdgeCases) {
    auto stack = make_stack();
    int32_t lo[2], hi[2];
    // No ground, or a cell already marked: nothing, box at the start.
    EXPECT_EQ(flood_fill_landscape(l, 40, 50, stack.get(), lo, hi), 0);
    EXPECT_EQ(lo[0], 40);
    EXPECT_EQ(lo[1], 50);
    EXPECT_EQ(hi[0], 40);
    EXPECT_EQ(hi[1], 50);
    ground(40, 50);
    l->island_ids[landscape_index(40, 50)] = 3;
    EXPECT_EQ(flood_fill_landscape(l, 40, 50, stack.get(), lo, hi), 0);
    // Outside the grid.
    EXPECT_EQ(flood_fill_landscape(l, -1, 5, stack.get(), lo, hi), 0);
    EXPECT_EQ(flood_fill_landscape(l, 5, 1024, stack.get(), lo, hi), 0);

    // A border cell counts but does not spread.
    ground_block(0, 3, 10, 13);
    EXPECT_EQ(flood_fill_landscape(l, 0, 11, stack.get(), lo, hi), 1);
    EXPECT_EQ(l->island_ids[landscape_index(0, 11)], -1);
    EXPECT_EQ(l->island_ids[landscape_index(1, 11)], 0);
    // From inside, the rest of the block is reached, border cells included (the one already
    // filled is not counted again).
    EXPECT_EQ(flood_fill_landscape(l, 1, 10, stack.get(), lo, hi), 8);
    EXPECT_EQ(lo[0], 0);
    EXPECT_EQ(lo[1], 10);
    EXPECT_EQ(hi[0], 2);
    EXPECT_EQ(hi[1], 12);

    // Diagonal neighbours are separate fills.
    ground(200, 200);
    ground(201, 201);
    EXPECT_EQ(flood_fill_landscape(l, 200, 200, stack.get(), lo, hi), 1);
    EXPECT_EQ(flood_fill_landscape(l, 201, 201, stack.get(), lo, hi), 1);

    // An L-shaped region: every cell once, box round it.
    ground_block(300, 340, 300, 305);
    ground_block(300, 305, 305, 360);
    EXPECT_EQ(flood_fill_landscape(l, 339, 302, stack.get(), lo, hi), 40 * 5 + 5 * 55);
    EXPECT_EQ(lo[0], 300);
    EXPECT_EQ(lo[1], 300);
    EXPECT_EQ(hi[0], 339);
    EXPECT_EQ(hi[1], 359);
}

TEST_F(EmptyGround, IslandsAcceptAbove852CellsInScanOrder) {
    auto stack = make_stack();
    // 852 cells (12 x 71) is not kept; 853 (a 12 x 71 block and one more cell) is.
    ground_block(100, 112, 100, 171);
    ground_block(300, 312, 100, 171);
    ground(312, 100);
    // The small one's shore cells go back to 0, the rest to -2.
    l->cells[landscape_index(100, 100)].flags |= cell_shore;
    const int32_t k = find_landscape_islands(l, stack.get(), 852);
    EXPECT_EQ(k, 2);
    EXPECT_EQ(l->island_ids[landscape_index(100, 100)], 0);
    EXPECT_EQ(l->island_ids[landscape_index(105, 150)], -2);
    EXPECT_EQ(l->island_ids[landscape_index(305, 150)], 1);
    EXPECT_EQ(l->island_ids[landscape_index(312, 100)], 1);
    EXPECT_EQ(l->island_cell_counts[1], 853);
    const LandscapeIsland& is = l->islands[1];
    EXPECT_EQ(is.min_cell[0], 300);
    EXPECT_EQ(is.min_cell[1], 100);
    EXPECT_EQ(is.max_cell[0], 312);
    EXPECT_EQ(is.max_cell[1], 170);
    // Cell 300 stands at -3125 + 300 x 6250 / 1024; the box's corners in world units.
    EXPECT_FLOAT_EQ(is.rect.c0.x, -3125.0f + 300.0f * 6250.0f / 1024.0f);
    EXPECT_FLOAT_EQ(is.rect.c0.y, -3125.0f + 170.0f * 6250.0f / 1024.0f);
    EXPECT_FLOAT_EQ(is.rect.c3.x, -3125.0f + 312.0f * 6250.0f / 1024.0f);
    EXPECT_FLOAT_EQ(is.centre[0], (is.rect.c0.x + is.rect.c3.x) * 0.5f);
    EXPECT_GT(is.radius, 0.0f);
}

TEST_F(EmptyGround, NoFillAfter250Islands) {
    auto stack = make_stack();
    // 260 separate 3 x 3 pieces, each kept with a limit of 8.
    for (int32_t n = 0; n < 260; ++n) ground_block(10 + 5 * (n / 20), 13 + 5 * (n / 20), 10 + 5 * (n % 20), 13 + 5 * (n % 20));
    const int32_t k = find_landscape_islands(l, stack.get(), 8);
    EXPECT_EQ(k, 251);
    EXPECT_EQ(l->island_ids[landscape_index(10 + 5 * 12, 10 + 5 * 9)], 250);  // the 250th piece
    EXPECT_EQ(l->island_ids[landscape_index(10 + 5 * 12, 10 + 5 * 10)], 0);   // never filled
    // No ground at all: the counter stays 0.
    EmptyGround::SetUp();
    EXPECT_EQ(find_landscape_islands(l, stack.get(), 852), 0);
}

TEST_F(EmptyGround, ShoreCellsHoldEveryCandidate) {
    // Rows pass or fail the seeded row test as a whole.
    int32_t taken_rows = 0;
    for (int32_t i = 0; i < 128; ++i)
        taken_rows += unit_from_draw(seeded_entry(model_library.seeded_table, static_cast<uint32_t>(i))) < 0.5f;
    // Every cell of tile 0 on the shore: far more than 2048 candidates.
    for (int32_t i = 0; i < 128; ++i)
        for (int32_t j = 0; j < 128; ++j) {
            l->cells[landscape_index(i, j)].flags = cell_ground | cell_shore;
            l->island_ids[landscape_index(i, j)] = -2;
        }
    l->island_ids[landscape_index(1023, 5)] = -1;  // the last row keeps its mark
    collect_tile_shore_cells(l);
    EXPECT_EQ(l->tile_cell_counts[0], taken_rows * 128);
    EXPECT_GT(l->tile_cell_counts[0], 2048);
    for (int32_t t = 1; t < landscape_tile_count; ++t) EXPECT_EQ(l->tile_cell_counts[t], 0);
    const CellIndex last = l->tile_cells[0][l->tile_cell_counts[0] - 1];
    EXPECT_EQ(last.j, 127);
    EXPECT_EQ(l->island_ids[landscape_index(64, 64)], 0);
    EXPECT_EQ(l->island_ids[landscape_index(1023, 5)], -1);
}

}  // namespace
