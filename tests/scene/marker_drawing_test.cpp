// Pickup markers and marked landscape cells, recorded: the distance cut and the counter, the
// detail level by kind, the lighting bracket, and the lattice tiles of the marked cells.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>

#include "models/model_library.h"
#include "scene/drawing_support.h"
#include "scene/marker_drawing.h"
#include "world/landscape.h"
#include "world/pickup_marker.h"

namespace {

using drawtest::RecordedPass;
using drawtest::called_lists;
using drawtest::count_calls;
using drawtest::count_ops;
using drawtest::find_call;
using drawtest::ops;

// Each marker goes in a heap-held pool. place resets a slot and gives it a radius of 20 and a
// counter of 5 out of 360.
class MarkerDrawing : public RecordedPass {
protected:
    std::unique_ptr<PickupMarkerPool> pool = std::make_unique<PickupMarkerPool>();
    PickupMarker& place(int32_t slot, int16_t kind, float x, float y) {
        PickupMarker& m = pool->slots[slot];
        // Assigning a default marker clears anything an earlier case left in the slot.
        m = PickupMarker{};
        m.alive = 1;
        m.kind = kind;
        m.position[0] = x;
        m.position[1] = y;
        m.radius = 20.0f;
        // Starting at 5 lets each test tell a drawn marker (counter 6) from one that was skipped
        // (counter 5).
        m.anim_counter = 5;
        m.anim_limit = 360;
        return m;
    }
};

TEST_F(MarkerDrawing, MarkersBeyond8000AreNotDrawnAndKeepTheirCounter) {
    struct Case {
        float x;
        int16_t counter_after;
        int32_t modelview_ops;
    };
    // The cut is inclusive: 8,000 draws and 8,000.5 does not. A drawn marker records exactly one
    // modelview-mode op.
    const Case cases[] = {{100.0f, 6, 1}, {8000.0f, 6, 1}, {8000.5f, 5, 0}, {20000.0f, 5, 0}};
    for (const Case& c : cases) {
        restart_pass();
        PickupMarker& m = place(0, pickup_bomb, c.x, 0.0f);
        draw_pickup_marker(pool.get(), 0);
        EXPECT_EQ(m.anim_counter, c.counter_after) << c.x;
        EXPECT_EQ(count_ops(modelview_mode), c.modelview_ops) << c.x;
    }
}

TEST_F(MarkerDrawing, DistanceCountsFromTheZoneOrigin) {
    // The marker is measured after adding the origin: 1,500 + 7,000 = 8,500 from the eye at 0.
    // That is past the 8,000 cut, so the counter stays 5.
    world.draw_origin[0] = 7000.0f;
    PickupMarker& m = place(0, pickup_health, 1500.0f, 0.0f);
    draw_pickup_marker(pool.get(), 0);
    EXPECT_EQ(m.anim_counter, 5);  // 8,500 from the eye
}

TEST_F(MarkerDrawing, AMarkerOutOfViewIsNotDrawn) {
    // A sphere from -120 to -80 fails the x > 0 plane. With culling_off set the same marker draws
    // and its counter steps.
    drawtest::frustum_showing_positive_x();
    PickupMarker& m = place(0, pickup_upgrade_1, -100.0f, 0.0f);
    draw_pickup_marker(pool.get(), 0);
    EXPECT_EQ(m.anim_counter, 5);
    world.culling_off = 1;
    draw_pickup_marker(pool.get(), 0);
    EXPECT_EQ(m.anim_counter, 6);
}

TEST_F(MarkerDrawing, CounterWrapsPastItsLimit) {
    PickupMarker& m = place(0, pickup_upgrade_2, 10.0f, 0.0f);
    // A counter at its limit wraps to 0 on the next draw and then counts on from there.
    m.anim_counter = 360;
    draw_pickup_marker(pool.get(), 0);
    EXPECT_EQ(m.anim_counter, 0);
    draw_pickup_marker(pool.get(), 0);
    EXPECT_EQ(m.anim_counter, 1);
}

TEST_F(MarkerDrawing, DetailLevelsByKindAndDistance) {
    struct Case {
        int32_t kind;
        float distance;
        int32_t level;
    };
    // Levels rise with distance from a floor set by the kind: 3 for bombs, 0 for health. They go
    // on past the draw cut to 9 and 7, so this function does not apply the 8,000 cut itself.
    const Case cases[] = {
        {pickup_bomb, 0.0f, 3},    {pickup_bomb, 4500.0f, 3},  {pickup_bomb, 7600.0f, 5},
        {pickup_bomb, 7999.0f, 5}, {pickup_bomb, 30000.0f, 9}, {pickup_health, 0.0f, 0},
        {pickup_health, 1499.0f, 0}, {pickup_health, 1500.1f, 1}, {pickup_health, 5000.0f, 3},
        {pickup_health, 90000.0f, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_pickup_marker_level(c.kind, c.distance), c.level) << c.kind << " at " << c.distance;
}

TEST_F(MarkerDrawing, PoolDrawsLiveSlotsWithLightingOff) {
    place(3, pickup_upgrade_3, 10.0f, 0.0f);
    PickupMarker& dead = place(7, pickup_health, 10.0f, 0.0f);
    dead.alive = 0;
    draw_pickup_markers(pool.get());
    const auto recorded = ops();
    // The pool draw opens by disabling lighting and closes by enabling it again. Only the single
    // live slot is drawn, and the dead slot keeps its counter.
    ASSERT_GE(recorded.size(), 3u);
    EXPECT_EQ(recorded.front().op, disable_cap);
    EXPECT_EQ(recorded.front().param, GL_LIGHTING);
    EXPECT_EQ(recorded.back().op, enable_cap);
    EXPECT_EQ(recorded.back().param, GL_LIGHTING);
    EXPECT_EQ(count_ops(modelview_mode), 1);
    EXPECT_EQ(pool->slots[3].anim_counter, 6);
    EXPECT_EQ(dead.anim_counter, 5);
    // The lighting guard returns to 0 once the pool is done.
    EXPECT_EQ(lighting_off_guard, 0);
}

class MarkedCells : public RecordedPass {
protected:
    Landscape* land = nullptr;
    int32_t saved[20];
    void SetUp() override {
        RecordedPass::SetUp();
        land = allocate_landscape();
        ASSERT_NE(land, nullptr);
        // A half side of 5120 over 1024 cells a side gives cells of 10, so column 1023 is the last
        // one.
        make_square_around(&land->rect, Vec2{0.0f, 0.0f}, 5120.0f);  // cells of 10 x 10
        // Twenty tile lists of the lattice pattern are swapped for 9000 + k, and TearDown restores
        // them.
        for (int k = 0; k < 20; ++k) {
            saved[k] = model_library.lattice_walk_lists[7][3][k];
            model_library.lattice_walk_lists[7][3][k] = 9000 + k;
        }
    }
    void TearDown() override {
        for (int k = 0; k < 20; ++k) model_library.lattice_walk_lists[7][3][k] = saved[k];
        delete_landscape(land);
        RecordedPass::TearDown();
    }
};

TEST_F(MarkedCells, UsedEntriesDrawTheirPatternTileAtTheCell) {
    struct Case {
        uint16_t column, row;
        uint8_t used;
        int32_t list;  // -1: not drawn
    };
    // The expected tile follows from column and row: (0, 0) picks 9000 and (1, 1) picks 9004. Only
    // a used value of 1 draws, while 0 and 2 draw nothing.
    const Case cases[] = {
        {0, 0, 1, 9000}, {1, 1, 1, 9004}, {12, 20, 1, 9000 + (1 + 2 + 7 + 6) % 20}, {1023, 1023, 1, 9000 + (0 + 3 + 9 + 1) % 20},
        {5, 5, 0, -1},   {6, 6, 2, -1},
    };
    for (const Case& c : cases) {
        restart_pass();
        for (MarkedCell& e : land->marked_cell_ring) e = MarkedCell{};
        // Every ring entry is cleared, so entry 17 is the only one that can draw.
        land->marked_cell_ring[17] = MarkedCell{c.column, c.row, c.used};
        draw_marked_landscape_cells(land);
        const auto lists = called_lists();
        if (c.list < 0) {
            EXPECT_TRUE(lists.empty()) << c.column;
            continue;
        }
        ASSERT_EQ(lists.size(), 1u) << c.column;
        EXPECT_EQ(lists[0], c.list) << c.column;
        const RenderOp& op = *find_call(c.list);
        // Each tile sits at the rect's corner plus 10 per cell, at height 10, scaled by 30 on x
        // and z. Its colour is grey with red equal to blue, at 0.2 or above.
        EXPECT_FLOAT_EQ(op.matrix[12], -5120.0f + 10.0f * c.column);
        EXPECT_FLOAT_EQ(op.matrix[13], -5120.0f + 10.0f * c.row);
        EXPECT_FLOAT_EQ(op.matrix[14], 10.0f);
        EXPECT_FLOAT_EQ(op.matrix[0], 30.0f);
        EXPECT_FLOAT_EQ(op.matrix[10], 30.0f);
        EXPECT_GE(op.color[0], 0.2f);
        EXPECT_EQ(op.color[0], op.color[2]);
    }
    // Each tile's matrix push is popped again across all cases.
    EXPECT_EQ(matrix_stack_depth, 0);
}

}  // namespace
