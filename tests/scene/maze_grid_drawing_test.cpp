// The maze grid's floor, recorded on a 10 x 10 grid of 100-unit cells: cells follow a fixture
// snapshot of ten frames before, brighten round the ship, the ship's column sinks, blob cells
// throw the ship and the trap cells take 500 health.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/deck.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "scene/drawing_support.h"
#include "scene/maze_grid_drawing.h"
#include "world/zone.h"
#include "world/zone_test_support.h"
#include "support/sound_played.h"

namespace {

using drawtest::RecordedPass;
using drawtest::called_lists;
using drawtest::count_calls;
using drawtest::count_ops;
using drawtest::find_call;
using drawtest::ops;

// Used both as the zone's index and as the slot in world.zone_states whose holds_player byte the
// blob cells check.
constexpr int32_t zone_slot = 3;
// SetUp stores this id in unit_quad_list_b[0], so every call_list op with this value in the render
// queue is one drawn floor quad.
constexpr int32_t quad_list_id = 6001;
// random_line_lists[k] becomes 3000 + k, so a column's list id shows which entry it picked: seed
// 16384 gives 16384 % 10 = 4, list 3004.
constexpr int32_t line_list_base = 3000;

// Each test swaps globals (snapshot ring, quad list, line lists, ship, holds_player) for fixture
// values in SetUp, and TearDown puts them back so later tests see the library's own state.
class MazeGridDrawing : public RecordedPass {
protected:
    std::unique_ptr<Zone> zone = std::make_unique<Zone>();
    std::vector<std::vector<unsigned char>> snapshots;
    // Holds the library's ring pointers while they point into the fixture's snapshot vectors.
    unsigned char* saved_ring[k_snapshot_ring_size];
    int32_t saved_quad = 0, saved_lines[80];
    PlayerShip saved_ship{};

    void SetUp() override {
        RecordedPass::SetUp();
        zone->header.zone_index = zone_slot;
        // A 1000-unit square round the origin split into 10 cells, so cell x spans -500 + 100x to
        // -400 + 100x.
        make_square_around(&zone->header.arena_rect, Vec2{0.0f, 0.0f}, 500.0f);
        MazeGrid& g = zone->maze_grid;
        g.width = g.height = 10;
        for (int32_t x = 0; x < 10; ++x)
            for (int32_t y = 0; y < 10; ++y) {
                MazeGridCell& c = cell(x, y);
                c = MazeGridCell{};
                c.state = maze_cell_plain;
                // Seed 16384 over 32767 is about one half, the unit_seed the column test scales
                // heights by.
                c.seed = 16384;
                // Counter equal to its limit means every column starts fully grown; standing on a
                // trap drops it to 1.
                c.anim_limit = 30;
                c.anim_counter = 30;
            }
        // 30000 bytes per snapshot is 100 x 100 pixels of three bytes, the layout fill_snapshot
        // and the pixel test write.
        snapshots.assign(k_snapshot_ring_size, std::vector<unsigned char>(30000, 0));
        for (int k = 0; k < k_snapshot_ring_size; ++k) {
            saved_ring[k] = model_library.snapshot_ring[k];
            model_library.snapshot_ring[k] = snapshots[k].data();
        }
        saved_quad = unit_quad_list_b[0];
        unit_quad_list_b[0] = quad_list_id;
        for (int k = 0; k < 80; ++k) {
            saved_lines[k] = random_line_lists[k];
            random_line_lists[k] = line_list_base + k;
        }
        saved_ship = world.ship;
        PlayerShip& s = world.ship;
        s.pose.ship_position.x = 1e6f;  // off the grid unless a test moves it
        s.pose.ship_position.y = 1e6f;
        s.pose.ship_height = 0.0f;
        s.pose.ship_radius = 10.0f;
        s.support.ground_height = 0.0f;
        // Health starts at 1000, so one 500 trap leaves 500 and a second leaves 0.
        s.gauges.health_max = 1000;
        s.gauges.health = 1000;
        s.gauges.flash_timers[flash_health_loss] = 0;
        // A nonzero gain timer lets the trap test see that a hit clears it.
        s.gauges.flash_timers[flash_health_gain] = 7;
        // The blob test shows the ship is thrown only while this is set.
        world.zone_states[zone_slot].holds_player = 1;
        // A multiple of ten, which by the snapshot test's cases reads snapshot 0, the one most
        // tests fill.
        frame_counter = 100;
        set_eye(0.0f, 0.0f, 300.0f);
        // Clearing the sound frame makes sfx_played count only what the test's own draws play.
        clear_sfx_frame(&deck_a);
    }
    void TearDown() override {
        // The ring must point back at the library's buffers before the snapshot vectors are
        // destroyed with the fixture, or it would keep freed pointers.
        for (int k = 0; k < k_snapshot_ring_size; ++k) model_library.snapshot_ring[k] = saved_ring[k];
        unit_quad_list_b[0] = saved_quad;
        for (int k = 0; k < 80; ++k) random_line_lists[k] = saved_lines[k];
        world.ship = saved_ship;
        // Reset to 0 rather than restored, since SetUp set it without saving the old value.
        world.zone_states[zone_slot].holds_player = 0;
        clear_sfx_frame(&deck_a);
        RecordedPass::TearDown();
    }
    static void set_eye(float x, float y, float z) { drawtest::set_eye(x, y, z); }
    // Cells are stored x-major with a stride of maze_grid_side, not of the 10 used here.
    MazeGridCell& cell(int32_t x, int32_t y) { return zone->maze_grid.cells[x * maze_grid_side + y]; }
    // The ship standing on cell (x, y).
    void stand_on(int32_t x, int32_t y) {
        // Puts the ship on the cell's centre: x = 2 gives -500 + 200 + 50 = -250.
        world.ship.pose.ship_position.x = -500.0f + 100.0f * x + 50.0f;
        world.ship.pose.ship_position.y = -500.0f + 100.0f * y + 50.0f;
    }
    // Paints all 10000 pixels of snapshot k one colour.
    void fill_snapshot(int k, unsigned char r, unsigned char g, unsigned char b) {
        for (int i = 0; i < 10000; ++i) {
            snapshots[k][3 * i] = r;
            snapshots[k][3 * i + 1] = g;
            snapshots[k][3 * i + 2] = b;
        }
    }
    // The colour recorded with the floor quad of the n-th drawn cell.
    std::vector<const RenderOp*> floor_quads() {
        std::vector<const RenderOp*> out;
        // Queue order is draw order, so with all 100 cells drawn, entry x * 10 + y is cell (x, y),
        // as the brightness tests index it.
        for (uint32_t i = 0; i < queue_length.load(); ++i)
            if (render_queue[i].op == call_list && render_queue[i].value == quad_list_id) out.push_back(&render_queue[i]);
        return out;
    }
};

TEST_F(MazeGridDrawing, TrapsTake500HealthOnlyUnderTheirConditions) {
    struct Case {
        const char* name;
        int32_t state;
        uint8_t traps;
        float ground, height;
        int32_t health_before, health_after;
        bool out_of_view;
    };
    const Case cases[] = {
        {"puff", maze_cell_mark_b, 1, 0.0f, 0.0f, 1000, 500, false},
        {"column", maze_cell_mark_c, 1, 0.0f, 0.0f, 1000, 500, false},
        {"on the ground's limit", maze_cell_mark_b, 1, 1.0f, 0.0f, 1000, 500, false},
        {"to zero", maze_cell_mark_c, 1, 0.0f, 0.0f, 300, 0, false},
        {"plain floor", maze_cell_plain, 1, 0.0f, 0.0f, 1000, 1000, false},
        {"traps off", maze_cell_mark_b, 0, 0.0f, 0.0f, 1000, 1000, false},
        {"hovering", maze_cell_mark_b, 1, 1.5f, 0.0f, 1000, 1000, false},
        {"above the floor", maze_cell_mark_c, 1, 0.0f, 10.5f, 1000, 1000, false},
        {"out of view", maze_cell_mark_b, 1, 0.0f, 0.0f, 1000, 1000, true},
    };
    for (const Case& c : cases) {
        restart_pass();
        clear_sfx_frame(&deck_a);
        drawtest::open_frustum();
        // Cell (2, 6) has its centre at x = -250, outside this frustum; only drawn cells hurt the
        // ship.
        if (c.out_of_view) drawtest::frustum_showing_positive_x();
        // Set per case and reset to plain at the end so the next case starts on plain floor.
        cell(2, 6).state = c.state;
        stand_on(2, 6);
        world.ship.support.ground_height = c.ground;
        world.ship.pose.ship_height = c.height;
        world.ship.gauges.health = c.health_before;
        world.ship.gauges.flash_timers[flash_health_loss] = 0;
        world.ship.gauges.flash_timers[flash_health_gain] = 7;
        draw_maze_grid(zone.get(), c.traps);
        EXPECT_EQ(world.ship.gauges.health, c.health_after) << c.name;
        const bool hurt = c.health_after != c.health_before;
        // A hit sets the loss timer to 115 and zeroes the gain timer; otherwise both keep their
        // values.
        EXPECT_EQ(world.ship.gauges.flash_timers[flash_health_loss], hurt ? 115u : 0u) << c.name;
        EXPECT_EQ(world.ship.gauges.flash_timers[flash_health_gain], hurt ? 0u : 7u) << c.name;
        EXPECT_EQ(sfx_played(SoundEffectId::hurt), hurt ? 1 : 0) << c.name;
        // The draw must pop every matrix it pushed, hurt or not.
        EXPECT_EQ(matrix_stack_depth, 0) << c.name;
        cell(2, 6).state = maze_cell_plain;
    }
}

// 1000 health takes three hits of 500: 500, then 0, and the third leaves it at 0 rather than
// negative.
TEST_F(MazeGridDrawing, TheTrapHurtsEveryFrameTheShipStays) {
    cell(4, 4).state = maze_cell_mark_c;
    stand_on(4, 4);
    for (int frame = 0; frame < 3; ++frame) {
        restart_pass();
        draw_maze_grid(zone.get(), 1);
        ++frame_counter;
    }
    EXPECT_EQ(world.ship.gauges.health, 0);
}

TEST_F(MazeGridDrawing, CellsFollowTheSnapshotOfTenFramesBefore) {
    struct Case {
        uint32_t frame;
        int buffer;
    };
    const Case cases[] = {{0, 0}, {10, 0}, {11, 1}, {15, 5}, {19, 9}, {20, 0}, {1234, 4}};
    // Snapshot k gets red 20k + 5, so the colour shows which buffer was read: frame 1234 reads
    // buffer 4, red 85, giving 85 / 255 / 4.
    for (int k = 0; k < k_snapshot_ring_size; ++k) fill_snapshot(k, static_cast<unsigned char>(20 * k + 5), 0, 0);
    for (const Case& c : cases) {
        restart_pass();
        // Zeroing the red part each case makes the result one step from zero: a quarter of the
        // pixel, with the tint at 0.
        cell(0, 0).colour[0] = 0.0f;
        frame_counter = c.frame;
        draw_maze_grid(zone.get(), 0);
        EXPECT_FLOAT_EQ(cell(0, 0).colour[0], (static_cast<float>(20 * c.buffer + 5) / 255.0f) / 4.0f) << c.frame;
    }
}

TEST_F(MazeGridDrawing, EachCellReadsItsOwnPixelAndSettlesHalfwayToTheTint) {
    // A fixture snapshot: red by column, green by row, and one white pixel at (30, 70).
    for (int px = 0; px < 100; ++px)
        for (int py = 0; py < 100; ++py) {
            // Pixels are x-major like the cells; cell (x, y) reads pixel (10x, 10y), so cell (3,
            // 7) reads red 60, green 140 and the white blue.
            unsigned char* p = &snapshots[0][(px * 100 + py) * 3];
            p[0] = static_cast<unsigned char>(px * 2);
            p[1] = static_cast<unsigned char>(py * 2);
            p[2] = (px == 30 && py == 70) ? 255 : 0;
        }
    zone->header.floor_tint[2] = 0.4f;
    frame_counter = 5;
    restart_pass();
    draw_maze_grid(zone.get(), 0);
    EXPECT_FLOAT_EQ(cell(0, 0).colour[2], 0.1f);
    EXPECT_FLOAT_EQ(cell(3, 7).colour[0], (60.0f / 255.0f) / 4.0f);
    EXPECT_FLOAT_EQ(cell(3, 7).colour[1], (140.0f / 255.0f) / 4.0f);
    EXPECT_FLOAT_EQ(cell(3, 7).colour[2], (1.0f + 0.4f) / 4.0f);
    // After 40 more frames the colour has settled at half of pixel plus tint, where one frame from
    // zero gave a quarter.
    for (int frame = 0; frame < 40; ++frame) {
        restart_pass();
        draw_maze_grid(zone.get(), 0);
    }
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t y = 0; y < 10; ++y) {
            // Cell (x, y) reads pixel (10 x, 10 y).
            EXPECT_NEAR(cell(x, y).colour[0], (2.0f * 10.0f * x / 255.0f) / 2.0f, 1e-4f) << x << "," << y;
            EXPECT_NEAR(cell(x, y).colour[1], (2.0f * 10.0f * y / 255.0f) / 2.0f, 1e-4f);
            const float blue = (x == 3 && y == 7) ? 1.0f : 0.0f;
            EXPECT_NEAR(cell(x, y).colour[2], (blue + 0.4f) / 2.0f, 1e-4f);
        }
}

TEST_F(MazeGridDrawing, OnlyCellsInViewChangeColour) {
    // With tint 0 a white pixel gives a drawn cell 1 / 4 = 0.25 after one frame.
    fill_snapshot(0, 255, 255, 255);
    frame_counter = 0;
    drawtest::frustum_showing_positive_x();
    draw_maze_grid(zone.get(), 0);
    EXPECT_EQ(cell(0, 5).colour[0], 0.0f);   // centre x = -450
    EXPECT_EQ(cell(9, 5).colour[0], 0.25f);  // centre x = 450
    // Only the five columns with centres at positive x are drawn: 50 quads.
    EXPECT_EQ(static_cast<int32_t>(floor_quads().size()), 50);
}

TEST_F(MazeGridDrawing, CellsBrightenRoundTheShip) {
    fill_snapshot(0, 255, 255, 255);
    // Colours of 1 with a tint of 1 stay at 1 after the update, so each quad's red is the
    // brightness factor alone.
    zone->header.floor_tint[0] = zone->header.floor_tint[1] = zone->header.floor_tint[2] = 1.0f;
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t y = 0; y < 10; ++y) cell(x, y).colour[0] = cell(x, y).colour[1] = cell(x, y).colour[2] = 1.0f;
    frame_counter = 0;
    stand_on(5, 5);
    draw_maze_grid(zone.get(), 0);
    const auto quads = floor_quads();
    ASSERT_EQ(quads.size(), 100u);
    struct Case {
        int32_t x, y;
        float b;
    };
    // The values fit 0.5 + 0.5 × (1 − d / 400) for centre distance d: (5, 7) at d = 200 gives
    // 0.75, and (6, 6) at d = 141.42 gives 0.8232.
    const Case cases[] = {{5, 5, 1.0f}, {5, 7, 0.75f}, {7, 5, 0.75f}, {8, 5, 0.625f}, {5, 1, 0.5f}, {0, 0, 0.5f}, {6, 6, 0.8232233f}};
    for (const Case& c : cases) EXPECT_NEAR(quads[c.x * 10 + c.y]->color[0], c.b, 1e-6f) << c.x << "," << c.y;
    // At height 50 the ship's own cell drops to the 0.5 of a far cell.
    world.ship.pose.ship_height = 50.0f;  // off the floor: nothing brightens
    restart_pass();
    draw_maze_grid(zone.get(), 0);
    EXPECT_NEAR(floor_quads()[55]->color[0], 0.5f, 1e-6f);
}

// Every shown zone draws its grid while the ship is held local to its own zone: the ship's cell
// is measured in the grid's zone's frame. A ship in another zone at the same local place
// brightens nothing and sinks no column.
TEST_F(MazeGridDrawing, TheShipsCellIsMeasuredInTheZonesFrame) {
    const std::unique_ptr<Zone> other = std::make_unique<Zone>();
    // Sets up two zones, this one in slot 3 and another in slot 1, whose rows put the ship either
    // on this grid's cell (5, 5) or at the same local point in the other zone.
    const zonetest::ZonesApart zones(zone.get(), zone_slot, other.get(), 1);
    fill_snapshot(0, 255, 255, 255);
    zone->header.floor_tint[0] = zone->header.floor_tint[1] = zone->header.floor_tint[2] = 1.0f;
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t y = 0; y < 10; ++y) cell(x, y).colour[0] = cell(x, y).colour[1] = cell(x, y).colour[2] = 1.0f;
    frame_counter = 0;
    // Cell (5, 5) spans 0..100 in x and y, local to the grid's zone.
    for (const zonetest::ShipFrameCase& row : zones.cases(Vec2{50.0f, 50.0f})) {
        SCOPED_TRACE(row.name);
        zonetest::hold_ship(row);
        for (const uint8_t traps : {uint8_t{0}, uint8_t{1}}) {
            restart_pass();
            // Reset each round so the sink check starts from a grown column.
            cell(5, 5).anim_counter = 30;
            draw_maze_grid(zone.get(), traps);
            const auto quads = floor_quads();
            ASSERT_EQ(quads.size(), 100u);
            // Quad 55 is cell (5, 5); quad 57 is cell (5, 7), 200 away, hence 0.75.
            EXPECT_NEAR(quads[55]->color[0], row.at_point ? 1.0f : 0.5f, 1e-6f) << int(traps);
            EXPECT_NEAR(quads[57]->color[0], row.at_point ? 0.75f : 0.5f, 1e-6f) << int(traps);
            // With the traps set the ship's column sinks; it stays grown elsewhere.
            EXPECT_EQ(cell(5, 5).anim_counter, traps && row.at_point ? 1 : 30) << int(traps);
        }
    }
}

TEST_F(MazeGridDrawing, TheShipsColumnSinksAndRegrows) {
    const float unit_seed = 16384.0f * (1.0f / 32767.0f);
    const auto column_height = [&](int32_t x, int32_t y) {
        for (uint32_t i = 0; i < queue_length.load(); ++i) {
            const RenderOp& op = render_queue[i];
            // Only columns drawn with the list picked by the seed, 3000 + 4.
            if (op.op != call_list || op.value != line_list_base + 16384 % 10) continue;
            // Entries 12 and 13 are the translation to the cell centre, -450 + 100x; entry 10
            // scales z, the column's height.
            if (std::fabs(op.matrix[12] - (-450.0f + 100.0f * x)) < 1e-3f && std::fabs(op.matrix[13] - (-450.0f + 100.0f * y)) < 1e-3f)
                return op.matrix[10];
        }
        // -1 marks a cell with no column in the queue.
        return -1.0f;
    };
    stand_on(3, 3);
    draw_maze_grid(zone.get(), 1);
    EXPECT_EQ(cell(3, 3).anim_counter, 1);
    // Height is 20 + 80 × counter / limit × seed share: counter 1 of 30 on the ship's cell, 30 of
    // 30 next door.
    EXPECT_NEAR(column_height(3, 3), 20.0f + 80.0f * (1.0f / 30.0f) * unit_seed, 1e-4f);
    EXPECT_NEAR(column_height(4, 3), 20.0f + 80.0f * unit_seed, 1e-4f);
    stand_on(8, 8);
    // One frame per step regrows the counter from 1 to 30 while the ship holds (8, 8) at 1.
    for (int frame = 1; frame <= 29; ++frame) {
        restart_pass();
        draw_maze_grid(zone.get(), 1);
    }
    EXPECT_EQ(cell(3, 3).anim_counter, 30);
    // With the traps off (infection mode) the ship's cell keeps counting.
    draw_maze_grid(zone.get(), 0);
    // With traps off (8, 8) goes from 1 to 2 rather than being held at 1.
    EXPECT_EQ(cell(8, 8).anim_counter, 2);
}

TEST_F(MazeGridDrawing, BlobCellsThrowTheShipOnlyInItsOwnZone) {
    struct Case {
        uint8_t holds_player, traps;
        float ground;
        bool jump;
    };
    // A throw needs holds_player, traps on and the ship on the ground; a ground height of 3 stops
    // it.
    const Case cases[] = {{1, 1, 0.0f, true}, {0, 1, 0.0f, false}, {1, 0, 0.0f, false}, {1, 1, 3.0f, false}};
    for (const Case& c : cases) {
        restart_pass();
        clear_sfx_frame(&deck_a);
        cell(1, 1).state = maze_cell_blob;
        // The throw case does not change when this blob cell is marked as having no floor.
        cell(1, 1).no_floor = 1;
        stand_on(1, 1);
        world.zone_states[zone_slot].holds_player = c.holds_player;
        world.ship.support.ground_height = c.ground;
        draw_maze_grid(zone.get(), c.traps);
        EXPECT_EQ(sfx_played(SoundEffectId::launch), c.jump ? 1 : 0) << int(c.holds_player) << int(c.traps) << c.ground;
    }
}

TEST_F(MazeGridDrawing, BuriedCellsOnlyCount) {
    cell(2, 2).state = maze_cell_buried;
    cell(2, 2).anim_counter = 4;
    cell(2, 3).state = maze_cell_blob;
    draw_maze_grid(zone.get(), 0);
    // A buried cell still advances its counter, 4 to 5, but neither it nor the blob cell draws a
    // floor quad: 98.
    EXPECT_EQ(cell(2, 2).anim_counter, 5);
    EXPECT_EQ(floor_quads().size(), 98u);
    EXPECT_EQ(cell(2, 2).colour[0], 0.0f);
}

TEST_F(MazeGridDrawing, ObjectCellsStayFiniteWithAnEmptyLibraryObject) {
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t y = 0; y < 10; ++y) cell(x, y).state = maze_cell_buried;
    cell(4, 5).state = maze_cell_mark_a;
    cell(4, 5).seed = 151;
    const RectRecord saved = model_library.object_bounds[5 * library_group_objects + 1];
    // Empty bounds for the object the mark_a cell draws; the test checks that its matrix still
    // comes out finite.
    model_library.object_bounds[5 * library_group_objects + 1] = RectRecord{};
    draw_maze_grid(zone.get(), 0);
    // Restored before the asserts, so a failing ASSERT cannot leave the library's bounds empty.
    model_library.object_bounds[5 * library_group_objects + 1] = saved;
    const auto recorded = ops();
    // Every other cell is buried and draws nothing, leaving the floor quad and the object.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].value, quad_list_id);
    EXPECT_EQ(recorded[1].value, model_library.object_list_ids[5][1]);
    for (float v : recorded[1].matrix) EXPECT_TRUE(std::isfinite(v));
    // The object's colour is halved: 0.4 and 0.2 become 0.2 and 0.1.
    EXPECT_FLOAT_EQ(recorded[1].color[0], 0.4f * 0.5f);
    EXPECT_FLOAT_EQ(recorded[1].color[1], 0.2f * 0.5f);
}

}  // namespace
