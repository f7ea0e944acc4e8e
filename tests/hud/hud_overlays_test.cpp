// The HUD overlays, the goal marker and the player overlay while recording: which lists they
// call where, in which colours, the random draws they take and the ship fields they write.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "hud/help_picture.h"
#include "hud/hud_overlays.h"
#include "hud/particle_pools.h"
#include "hud/screen_lists.h"
#include "hud_test_support.h"
#include "overlay_test_support.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

using overlaytest::calls_of;

// Distinct ids show which list each recorded call used.
constexpr int32_t disc_id = 11, large_disc_id = 12, ring_id = 13, arrow_id = 14;
constexpr int32_t grid_tiny_id = 21, small_square_id = 22, nested_id = 23;

// Recording with an 800 x 600 kept view, the shape list slots set to the ids and frame_counter at
// 0. The triangle slot is saved and restored; the others go back to 0.
class HudOverlays : public GlRecordingTest {
protected:
    void SetUp() override {
        GlRecordingTest::SetUp();
        hudtest::set_kept_view(800, 600);
        disc_list[0] = disc_id;
        disc_list_large[0] = large_disc_id;
        circle_outline_list[0] = ring_id;
        grid_list_tiny[0] = grid_tiny_id;
        small_square_list[0] = small_square_id;
        nested_squares_list[0] = nested_id;
        saved_triangle_list = triangle_list[0];
        triangle_list[0] = arrow_id;
        frame_counter = 0;
    }
    void TearDown() override {
        disc_list[0] = disc_list_large[0] = circle_outline_list[0] = 0;
        grid_list_tiny[0] = small_square_list[0] = nested_squares_list[0] = 0;
        triangle_list[0] = saved_triangle_list;
        frame_counter = 0;
        GlRecordingTest::TearDown();
    }
    int32_t saved_triangle_list = 0;
};

// Angles run clockwise from the heading, within [0, 360]. With heading north, a target east reads
// 90; with heading east, a target north reads 270. A target at the ship reads 0.
TEST(CompassAngle, ClockwiseDegreesFromTheHeading) {
    struct Case {
        float target[2];
        Vec2 heading;
        float degrees;
    };
    const Vec2 ship{100.0f, 200.0f};
    const Case cases[] = {
        {{100.0f, 300.0f}, {0.0f, 1.0f}, 0.0f},    // ahead
        {{150.0f, 200.0f}, {0.0f, 1.0f}, 90.0f},   // right
        {{100.0f, 100.0f}, {0.0f, 1.0f}, 180.0f},  // behind
        {{50.0f, 200.0f}, {0.0f, 1.0f}, 270.0f},   // left
        {{100.0f, 200.0f}, {0.0f, 1.0f}, 0.0f},    // at the ship
        {{100.0f, 300.0f}, {1.0f, 0.0f}, 270.0f},  // heading east, target north
    };
    // Straight ahead may read just under 360: the same direction on screen.
    for (const Case& c : cases) {
        const float e = compute_compass_angle(c.target, ship, c.heading);
        EXPECT_GE(e, 0.0f);
        EXPECT_LE(e, 360.0f);
        // Taking the remainder treats 360 and 0 as the same reading.
        EXPECT_NEAR(std::remainder(e - c.degrees, 360.0f), 0.0f, 0.05f) << c.degrees;
    }
}

TEST_F(HudOverlays, CompassDrawsDiscArrowAndBlinkingRing) {
    const Vec2 ship{0.0f, 0.0f}, heading{0.0f, 1.0f};
    const float right[2] = {10.0f, 0.0f};
    // Frames 0 and 4 fall in an even block of five, 5 and 9 in an odd one, and 10 starts an even
    // block again.
    for (uint32_t frame : {0u, 4u, 5u, 9u, 10u}) {
        reset_render_pass();
        frame_counter = frame;
        draw_compass_arrow(right, ship, heading);
        const auto ops = hudtest::recorded_ops();
        const auto disc = calls_of(ops, disc_id), arrow = calls_of(ops, arrow_id), ring = calls_of(ops, ring_id);
        ASSERT_EQ(disc.size(), 1u);
        ASSERT_EQ(arrow.size(), 1u);
        ASSERT_EQ(ring.size(), 1u);
        // The black backing disc is scaled 15.
        EXPECT_FLOAT_EQ(disc[0].matrix[0], 15.0f);
        EXPECT_FLOAT_EQ(disc[0].color[0] + disc[0].color[1] + disc[0].color[2], 0.0f);
        // Turned 90 degrees clockwise: the arrow's x axis points down the screen.
        EXPECT_NEAR(arrow[0].matrix[0], 0.0f, 1e-3f);
        // The arrow's x axis, scaled 2.5, points straight down, and its y axis, scaled 15, points
        // right toward the target.
        EXPECT_NEAR(arrow[0].matrix[1], -2.5f, 1e-3f);
        EXPECT_NEAR(arrow[0].matrix[4], 15.0f, 1e-3f);
        const hudtest::WindowPoint p = hudtest::window_point_of(ring[0]);
        // The ring sits 93 percent across and 86 percent down the 800 x 600 window.
        EXPECT_NEAR(p.x, 800.0 * 0.93, 0.01);
        EXPECT_NEAR(p.y, 599.0 - 600.0 * 0.86, 0.01);
        // The ring's red is 1 on even blocks of five frames and 0 on odd ones.
        const float blink = (frame / 5) % 2 == 0 ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(ring[0].color[0], blink) << frame;
        EXPECT_EQ(matrix_stack_depth, 0);
    }
}

// The needle is 10 long and turns clockwise from up by value / maximum of a full turn. 25 of 100
// points right, 75 left and a half down; full, empty and a maximum of 0 all point up.
TEST(GaugeNeedle, TurnsClockwiseFromTheMark) {
    struct Case {
        int32_t value, maximum;
        float x, y;
    };
    const Case cases[] = {
        {10, 10, 0.0f, 10.0f}, {0, 10, 0.0f, 10.0f},  {5, 10, 0.0f, -10.0f},
        {25, 100, 10.0f, 0.0f}, {75, 100, -10.0f, 0.0f}, {3, 0, 0.0f, 10.0f},  // no maximum: empty
    };
    for (const Case& c : cases) {
        float n[2];
        compute_gauge_needle(c.value, c.maximum, n);
        EXPECT_NEAR(n[0], c.x, 0.01f) << c.value << "/" << c.maximum;
        EXPECT_NEAR(n[1], c.y, 0.01f) << c.value << "/" << c.maximum;
    }
}

TEST_F(HudOverlays, GaugeDiscTakesTheCallersColourAtTheWindowPoint) {
    // The disc is scaled 10 at the window point, in the caller's colour (0, 0.4, 0).
    draw_screen_marker(0.89f, 0.975f, 30, 100, 0.0f, 0.4f, 0.0f);
    const auto disc = calls_of(hudtest::recorded_ops(), disc_id);
    ASSERT_EQ(disc.size(), 1u);
    EXPECT_FLOAT_EQ(disc[0].matrix[0], 10.0f);
    EXPECT_FLOAT_EQ(disc[0].color[1], 0.4f);
    const hudtest::WindowPoint p = hudtest::window_point_of(disc[0]);
    EXPECT_NEAR(p.x, 800.0 * 0.89, 0.01);
    EXPECT_NEAR(p.y, 599.0 - 600.0 * 0.975, 0.01);
    EXPECT_FLOAT_EQ(current_color[0], 1.0f);  // the needle is white
    EXPECT_EQ(matrix_stack_depth, 0);
}

// In columns 4, 6 and 8 the first, second and third levels light row 2 + 2 x level with code 1, so
// levels (1, 2, 3) light (4, 4), (6, 6) and (8, 8). Row 1 of columns 4, 6 and 8 holds codes 2 to
// 4, and rows 2, 5 and 7 of column 2 hold 10 to 12.
TEST(StatusGrid, CellCodes) {
    struct Case {
        int32_t levels[3];
        int32_t column, row, code;
    };
    const Case cases[] = {
        {{1, 2, 3}, 4, 4, 1}, {{1, 2, 3}, 6, 6, 1}, {{1, 2, 3}, 8, 8, 1}, {{1, 2, 3}, 4, 6, 0},
        {{3, 1, 2}, 4, 8, 1}, {{3, 1, 2}, 6, 4, 1}, {{0, 4, -1}, 4, 4, 0}, {{0, 4, -1}, 6, 8, 0},
        {{0, 4, -1}, 8, 2, 0}, {{1, 1, 1}, 4, 1, 2}, {{1, 1, 1}, 6, 1, 3},  {{1, 1, 1}, 8, 1, 4},
        {{1, 1, 1}, 2, 2, 10}, {{1, 1, 1}, 2, 5, 11}, {{1, 1, 1}, 2, 7, 12}, {{1, 1, 1}, 2, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status_cell_code(c.column, c.row, c.levels[0], c.levels[1], c.levels[2]), c.code)
            << c.column << "," << c.row;
    // With levels 0, 4 and 9, just nine of the hundred cells have a nonzero code.
    int32_t lit = 0;
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t j = 0; j < 10; ++j) lit += status_cell_code(i, j, 0, 4, 9) != 0;
    EXPECT_EQ(lit, 9);  // only the fixed marks
}

TEST_F(HudOverlays, StatusGridDrawsAHundredCellsColumnByColumn) {
    draw_status_grid(0.1f, 0.9f, 1, 2, 3);
    std::vector<RenderOp> cells;
    for (const RenderOp& op : hudtest::recorded_ops())
        if (op.op == call_list) cells.push_back(op);
    // One list call per cell: 3 level squares, 9 nested squares and 88 plain grid cells.
    ASSERT_EQ(cells.size(), 100u);
    EXPECT_EQ(calls_of(cells, small_square_id).size(), 3u);
    EXPECT_EQ(calls_of(cells, nested_id).size(), 9u);
    EXPECT_EQ(calls_of(cells, grid_tiny_id).size(), 88u);
    // Cell (4, 4) is the 45th: the first level, white, 0.01 left and above the point's cell.
    const RenderOp& lit = cells[4 * 10 + 4];
    EXPECT_EQ(lit.value, small_square_id);
    EXPECT_FLOAT_EQ(lit.color[0], 1.0f);
    const hudtest::WindowPoint p = hudtest::window_point_of(lit);
    EXPECT_NEAR(p.x, 800.0 * (0.1 - 0.01), 0.05);
    EXPECT_NEAR(p.y, 599.0 - 600.0 * (0.9 - 0.01), 0.05);
    // Each cell is scaled 50.
    EXPECT_FLOAT_EQ(lit.matrix[0], 50.0f);
    // (8, 1) blue, (2, 4) brown.
    EXPECT_FLOAT_EQ(cells[81].color[2], 1.0f);
    EXPECT_FLOAT_EQ(cells[81].color[0], 0.0f);
    EXPECT_FLOAT_EQ(cells[24].color[0], 0.4f);
    EXPECT_FLOAT_EQ(cells[24].color[1], 0.2f);
}

TEST(HelpPicture, PrintableCharactersThatDecodeToThePicture) {
    // 32536 characters, each from 33 to 96, which gives 64 possible values per character.
    ASSERT_EQ(help_picture_length, 32536);
    for (int32_t i = 0; i < help_picture_length; ++i) {
        ASSERT_GE(help_picture_text[i], 33) << i;
        ASSERT_LE(help_picture_text[i], 33 + 63) << i;
    }
    struct Case {
        const char* chars;
        int32_t r, g, b;
    };
    const Case cases[] = {{"!!!!", 0, 0, 0}, {"````", 255, 255, 255}, {"!!!\"", 0, 0, 1}, {"\"!!!", 4, 0, 0},
                          {"!\"!!", 0, 16, 0}, {"!!\"!", 0, 0, 64}, {"!!%!", 0, 1, 0}, {"!1!!", 1, 0, 0}};
    // Each case decodes one group of four characters into an RGB triple.
    for (const Case& c : cases) {
        int32_t rgb[3];
        decode_picture_pixel(c.chars, rgb);
        EXPECT_EQ(rgb[0], c.r) << c.chars;
        EXPECT_EQ(rgb[1], c.g) << c.chars;
        EXPECT_EQ(rgb[2], c.b) << c.chars;
    }
    // The top-left pixel is the dark ground; the ship's core is yellow.
    int32_t rgb[3];
    decode_picture_pixel(help_picture_text, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[2], 20);
    // Pixels take four characters each, row-major over help_picture_columns, so row 22, column 49
    // starts at 4 x (22 x columns + 49).
    decode_picture_pixel(help_picture_text + 4 * (22 * help_picture_columns + 49), rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 220);
    EXPECT_EQ(rgb[2], 0);
}

TEST_F(HudOverlays, GoalMarkerDrawsTwoFlickeringDiscsWithTwelveDraws) {
    struct Case {
        uint8_t valid;
        float z, base;
    };
    for (const Case c : {Case{1, 40.0f, 50.0f}, Case{0, 40.0f, 40.0f}}) {
        reset_render_pass();
        // Blue 1, green negative, red 0; then blue 0, green 0.5, red 0.25 (signs off).
        overlaytest::OverlayTableDraws draws({32767, 0, 16384, 20000, 0, 0, 0, 0, 16384, 100, 8192, 0});
        // With the valid flag set the discs sit at z + 10 = 50; without it they sit at z = 40.
        Goal goal{{300.0f, -200.0f}, 50.0f, c.z, 3, c.valid};
        draw_goal_marker(goal);
        // The marker takes exactly twelve values from the table.
        EXPECT_EQ(get_random_cursor(), 12u);
        const auto discs = calls_of(hudtest::recorded_ops(), disc_id);
        ASSERT_EQ(discs.size(), 2u);
        // The outer disc is scaled by the goal's 50 in x and y but by 1 in z, at the goal's x and
        // y.
        EXPECT_FLOAT_EQ(discs[0].matrix[0], 50.0f);
        EXPECT_FLOAT_EQ(discs[0].matrix[10], 1.0f);
        EXPECT_FLOAT_EQ(discs[0].matrix[12], 300.0f);
        EXPECT_FLOAT_EQ(discs[0].matrix[13], -200.0f);
        EXPECT_FLOAT_EQ(discs[0].matrix[14], c.base);
        // The inner disc is half the size and sits 2 above the outer one.
        EXPECT_FLOAT_EQ(discs[1].matrix[0], 25.0f);
        EXPECT_FLOAT_EQ(discs[1].matrix[14], c.base + 2.0f);
        EXPECT_FLOAT_EQ(discs[0].color[2], 1.0f);
        EXPECT_LT(discs[0].color[1], 0.0f);
        EXPECT_FLOAT_EQ(discs[0].color[0], 0.0f);
        EXPECT_FLOAT_EQ(discs[1].color[2], 0.0f);
        EXPECT_NEAR(discs[1].color[1], 0.5f, 1e-4f);
        EXPECT_NEAR(discs[1].color[0], 0.25f, 1e-4f);
        EXPECT_EQ(matrix_stack_depth, 0);
    }
}

}  // namespace
