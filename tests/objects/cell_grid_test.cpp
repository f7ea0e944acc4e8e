// The code panel: its cells for each code, its list calls and colours in recorded form, the
// lighting guard, and the same pixels at once and replayed.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "models/shapes/shape_library.h"
#include "objects/cell_grid.h"
#include "recorded_draw_support.h"
#include "support/fatal_exit_line.h"
#include "support/gl_feedback.h"
#include "support/gl_fixture.h"

namespace {

// One panel's three code values and, for rows 4, 6 and 8, the column where each should put its
// white cell.
struct CodeCase {
    int32_t codes[3];
    int32_t white_columns[3];  // in rows 4, 6, 8; -1 none
};

TEST(CellGrid, CodeValuesPutOneWhiteSquareInTheirRow) {
    // Codes 1, 2 and 3 place white at column 2 + 2 x code, that is 4, 6 or 8; 0, 4 and -1 place
    // none.
    const CodeCase cases[] = {
        {{1, 2, 3}, {4, 6, 8}},
        {{3, 3, 3}, {8, 8, 8}},
        {{0, 0, 0}, {-1, -1, -1}},
        {{4, -1, 2}, {-1, -1, 6}},
        {{2, 1, 1}, {6, 4, 4}},
    };
    for (const CodeCase& c : cases) {
        // The bars table below has ten entries, so these checks assume a side of ten cells.
        int32_t cells[cell_grid_side][cell_grid_side];
        fill_cell_grid(c.codes[0], c.codes[1], c.codes[2], cells);
        int32_t whites = 0;
        for (int32_t r = 0; r < cell_grid_side; ++r)
            for (int32_t col = 0; col < cell_grid_side; ++col) whites += cells[r][col] == 1;
        int32_t expected = 0;
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t row = 4 + 2 * i;
            if (c.white_columns[i] >= 0) {
                EXPECT_EQ(cells[row][c.white_columns[i]], 1) << "row " << row;
                ++expected;
            }
            // Whatever the code, column 1 of row 4 + 2i holds 2 + i, the row's head marker.
            EXPECT_EQ(cells[row][1], 2 + i) << "row head " << row;
        }
        EXPECT_EQ(whites, expected);
        // Row 2 holds three bars as pairs of cells, 10, 11 and 12, at columns 1 to 2, 4 to 5 and 7
        // to 8.
        const int32_t bars[10] = {0, 10, 10, 0, 11, 11, 0, 12, 12, 0};
        for (int32_t col = 0; col < cell_grid_side; ++col) EXPECT_EQ(cells[2][col], bars[col]) << col;
    }
}

class CellGridDraw : public gltest::GlTest {
protected:
    int32_t saved[3];
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        saved[0] = grid_list_tiny[0], saved[1] = small_square_list[0], saved[2] = nested_squares_list[0];
        grid_list_tiny[0] = 501, small_square_list[0] = 502, nested_squares_list[0] = 503;
    }
    void TearDown() override {
        grid_list_tiny[0] = saved[0], small_square_list[0] = saved[1], nested_squares_list[0] = saved[2];
        rdtest::reset_layer();
        GlTest::TearDown();
    }
};

TEST_F(CellGridDraw, RecordsAHundredCellsBetweenTheLightingOps) {
    const std::vector<RenderOp> ops = rdtest::record_ops([] { draw_cell_grid(7, 1, 2, 3); });
    // Lighting off, one op per cell, then lighting on: 1 + 100 + 1 = 102.
    ASSERT_EQ(ops.size(), 102u);
    EXPECT_EQ(ops.front().op, disable_cap);
    EXPECT_EQ(ops.front().param, GL_LIGHTING);
    EXPECT_EQ(ops.back().op, enable_cap);
    EXPECT_EQ(ops.back().param, GL_LIGHTING);
    // 3 white cells use 502; the 3 row heads and 6 bar cells use 503 for 9; the other 88 use 501.
    EXPECT_EQ(rdtest::count_ops(ops, call_list, 501), 100 - 3 - 3 - 6);
    EXPECT_EQ(rdtest::count_ops(ops, call_list, 502), 3);
    EXPECT_EQ(rdtest::count_ops(ops, call_list, 503), 9);
    // Cell (r, c) is op 1 + 10 r + c, translated to ((r - 5) 0.1, (c - 5) 0.1).
    const RenderOp& white = ops[1 + 10 * 6 + 6];
    EXPECT_EQ(white.value, 502);
    EXPECT_FLOAT_EQ(white.matrix[12], 0.1f);
    EXPECT_FLOAT_EQ(white.matrix[13], 0.1f);
    EXPECT_EQ(white.color[0], 1.0f);
    const RenderOp& red = ops[1 + 10 * 4 + 1];
    EXPECT_EQ(red.value, 503);
    EXPECT_EQ(red.color[0], 1.0f);
    EXPECT_EQ(red.color[1], 0.0f);
    EXPECT_EQ(matrix_stack_depth, 0);
    EXPECT_EQ(lighting_off_guard, 0);
}

TEST_F(CellGridDraw, BarColoursComeFromTheSeed) {
    struct Case {
        uint32_t seed;
        float bars[3][3];
    };
    // ((seed x m) mod 2^32) mod 10 x 0.1 for m = 923, 346, 763 / 808, 374, 237 / 303, 784, 236.
    const Case cases[] = {
        {1, {{0.3f, 0.6f, 0.3f}, {0.8f, 0.4f, 0.7f}, {0.3f, 0.4f, 0.6f}}},
        {7, {{0.1f, 0.2f, 0.1f}, {0.6f, 0.8f, 0.9f}, {0.1f, 0.8f, 0.2f}}},
        {0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        // 4294967295 x 923 wraps: (2^32 - 923) mod 10 = 3.
        {4294967295u, {{0.3f, 0.0f, 0.3f}, {0.8f, 0.2f, 0.9f}, {0.3f, 0.2f, 0.0f}}},
    };
    for (const Case& c : cases) {
        const std::vector<RenderOp> ops = rdtest::record_ops([&] { draw_cell_grid(c.seed, 2, 2, 2); });
        const int32_t first_cells[3] = {1, 4, 7};
        for (int32_t b = 0; b < 3; ++b) {
            for (int32_t twin = 0; twin < 2; ++twin) {
                // Bar b starts at column 1, 4 or 7 of row 2; its twin is the next cell and must
                // carry the same colour.
                const RenderOp& cell = ops[1 + 10 * 2 + first_cells[b] + twin];
                for (int32_t k = 0; k < 3; ++k)
                    EXPECT_NEAR(cell.color[k], c.bars[b][k], 1e-6f) << "seed " << c.seed << " bar " << b;
            }
        }
    }
}

TEST_F(CellGridDraw, InsideAnotherLightingOffSectionEnds3412) {
    // Switching lighting off first and then drawing the panel in deferred mode must end the
    // process with code 3412.
    EXPECT_FATAL_EXIT(
        {
            rdtest::reset_layer();
            deferred_draw_mode = 1;
            disable_lighting_guarded();
            draw_cell_grid(1, 1, 1, 1);
        },
        3412, "lighting turned off twice");
}

class CellGridPixels : public gltest::GlProgramTest {};

TEST_F(CellGridPixels, SameSeedSamePixelsAtOnceAndReplayed) {
    // The shape lists are built once per process from a fixed random seed, so every run of this
    // test draws from the same lists.
    static bool built = false;
    if (!built) {
        set_live_rand(true);
        crt_srand(123456);
        build_shape_lists();
        built = true;
    }
    constexpr int size = 64;
    auto view = [] {
        gltest::load_ortho_view(0.6, 1.0);
        glDisable(GL_DEPTH_TEST);
    };
    const rdtest::TwoPictures p =
        rdtest::draw_both_ways(size, size, view, [] { draw_cell_grid(4242, 1, 3, 2); });
    EXPECT_GT(rdtest::drawn_pixels(p.at_once), size * size / 4);
    // Unlike the bridge picture, the two pictures here must match exactly.
    EXPECT_EQ(rdtest::differing_pixels(p.at_once, p.replayed), 0);
    EXPECT_TRUE(rdtest::write_picture("cell_grid_panel.png", size, size, p.at_once));
}

}  // namespace
