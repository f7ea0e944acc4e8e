// The vector font: character map, glyph strokes, string layout and the recorded string
// drawers.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "hud/vector_font.h"
#include "hud_test_support.h"

namespace {

// The table pins the whole character map: lowercase letters take 0 to 25, space 26, '.' 27, digits
// 28 to 37, then '/', ',', '#', '-' and '*' take 38 to 42. Capitals, other symbols and the NUL
// character map to -1.
TEST(FontMap, CharactersMapToTheirIndexes) {
    struct Case {
        char c;
        int32_t index;
    };
    const Case cases[] = {{'a', 0},  {'m', 12}, {'z', 25}, {' ', 26}, {'.', 27}, {'0', 28},
                          {'9', 37}, {'/', 38}, {',', 39}, {'#', 40}, {'-', 41}, {'*', 42},
                          {'^', -1}, {'A', -1}, {'%', -1}, {'\0', -1}};
    for (const Case& c : cases) EXPECT_EQ(glyph_index_of(c.c), c.index) << "'" << c.c << "'";
}

TEST(FontMap, BitmapsMatchTheirRows) {
    // Spot checks of the stored cells against the glyph rows, through the character map.
    auto row_of = [](char c, int i) {
        // glyph_cells gives 36 cells per glyph, read row-major as a 6 x 6 grid, so cell (i, j)
        // sits at i * 6 + j.
        const int32_t* g = glyph_cells(glyph_index_of(c));
        std::string s;
        // Any nonzero cell prints as '1', so a row with all six cells on reads 111111.
        for (int j = 0; j < 6; ++j) s += g[i * 6 + j] ? '1' : '0';
        return s;
    };
    EXPECT_EQ(row_of('a', 0), "111111");
    EXPECT_EQ(row_of('a', 3), "111111");
    EXPECT_EQ(row_of('q', 5), "011111");
    EXPECT_EQ(row_of('z', 4), "010001");
    EXPECT_EQ(row_of('0', 1), "110001");
    EXPECT_EQ(row_of('7', 5), "001110");
    EXPECT_EQ(row_of('*', 2), "111111");
    // The space has no on cell, which is why it yields no lines in the stroke tests below.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row_of(' ', i), "000000");
}

// Distinct strokes of a glyph as unordered node pairs, zero-length marks left out.
std::set<std::tuple<float, float, float, float>> distinct_strokes(const GlyphLine* lines, int32_t n) {
    std::set<std::tuple<float, float, float, float>> out;
    for (int32_t k = 0; k < n; ++k) {
        const GlyphLine& l = lines[k];
        // A zero-length line is the mark emitted for each on cell; marks are counted separately,
        // not as strokes.
        if (l.x0 == l.x1 && l.y0 == l.y1) continue;
        // Ordering the two ends by (x, y) puts a join emitted from each end, A to B and B to A,
        // into one set entry.
        if (std::tie(l.x0, l.y0) < std::tie(l.x1, l.y1))
            out.insert({l.x0, l.y0, l.x1, l.y1});
        else
            out.insert({l.x1, l.y1, l.x0, l.y0});
    }
    return out;
}

TEST(FontStrokes, OutlineLinesPerGlyph) {
    // lines: GL_LINES emitted (a mark per on cell, every stroke from both ends);
    // strokes: distinct joins between cells.
    struct Case {
        char c;
        int32_t lines;
        size_t strokes;
    };
    // Each count obeys lines = on cells + 2 x strokes: '-' has four on cells and three joins, so 4
    // + 2 x 3 = 10; '/' has six cells and five joins, so 6 + 10 = 16; the space has neither.
    const Case cases[] = {
        {'.', 12, 4},   // a 2 x 2 block: four joins, no diagonals across it
        {'-', 10, 3},   // four cells in a row
        {'/', 16, 5},   // six cells joined by diagonals only
        {'#', 10, 3},   // the tick: its corner is not cut by a diagonal
        {'v', 34, 11},  // verticals, four diagonals and the closing join
        {'k', 43, 14},
        {'*', 44, 15},
        {' ', 0, 0},
    };
    GlyphLine lines[glyph_line_capacity];
    for (const Case& c : cases) {
        // 7.0f is the cell size; the return value is how many entries of lines were filled.
        const int32_t n = collect_glyph_outline_lines(glyph_index_of(c.c), 7.0f, lines);
        EXPECT_EQ(n, c.lines) << "'" << c.c << "'";
        EXPECT_EQ(distinct_strokes(lines, n).size(), c.strokes) << "'" << c.c << "'";
    }
}

TEST(FontStrokes, EndpointsSitOnTheCellNodes) {
    GlyphLine lines[glyph_line_capacity];
    const float s = 7.0f;
    // "-": row 2, columns 1..4: one bar from node (2, -3) to node (5, -3) in cells.
    int32_t n = collect_glyph_outline_lines(glyph_index_of('-'), s, lines);
    float min_x = 1e9f, max_x = -1e9f;
    for (int32_t k = 0; k < n; ++k) {
        // Every line of the bar, marks included, lies on the row-2 node height -3 x 7 = -21.
        EXPECT_FLOAT_EQ(lines[k].y0, -3.0f * s);
        EXPECT_FLOAT_EQ(lines[k].y1, -3.0f * s);
        min_x = std::fmin(min_x, std::fmin(lines[k].x0, lines[k].x1));
        max_x = std::fmax(max_x, std::fmax(lines[k].x0, lines[k].x1));
    }
    // The bar runs from column 1's node at 2 x 7 = 14 to column 4's at 35, since cell (i, j) has
    // its node at ((j + 1) s, -(i + 1) s).
    EXPECT_FLOAT_EQ(min_x, 2.0f * s);
    EXPECT_FLOAT_EQ(max_x, 5.0f * s);
    // The first emission of "/" is the mark of its top-right cell, then its diagonal down-left.
    n = collect_glyph_outline_lines(glyph_index_of('/'), s, lines);
    // Guards the reads of lines[0] and lines[1] below.
    ASSERT_GE(n, 2);
    // Row 0, column 5 gives the node (6s, -s); both ends at x = 6s show the first entry is a mark.
    EXPECT_FLOAT_EQ(lines[0].x0, 6.0f * s);
    EXPECT_FLOAT_EQ(lines[0].y0, -1.0f * s);
    EXPECT_FLOAT_EQ(lines[0].x1, 6.0f * s);
    // The diagonal ends at row 1, column 4, whose node is (5s, -2s).
    EXPECT_FLOAT_EQ(lines[1].x1, 5.0f * s);
    EXPECT_FLOAT_EQ(lines[1].y1, -2.0f * s);
}

// Every glyph from 0 to font_glyph_count - 1 must have its ends on nodes of on cells, joins no
// longer than one cell in x or y, one mark per on cell, and each directed join matched by its
// reverse.
TEST(FontStrokes, EveryGlyphMarksEachCellAndJoinsFromBothEnds) {
    GlyphLine lines[glyph_line_capacity];
    const float s = 7.0f;
    for (int32_t index = 0; index < font_glyph_count; ++index) {
        const int32_t* g = glyph_cells(index);
        int32_t on = 0;
        // Cells are summed as 0 or 1, the value the endpoint check below expects of an on cell.
        for (int k = 0; k < 36; ++k) on += g[k];
        const int32_t n = collect_glyph_outline_lines(index, s, lines);
        int32_t marks = 0;
        std::multiset<std::tuple<float, float, float, float>> directed;
        for (int32_t k = 0; k < n; ++k) {
            const GlyphLine& l = lines[k];
            // Both ends on nodes of on cells.
            for (auto [x, y] : {std::pair{l.x0, l.y0}, std::pair{l.x1, l.y1}}) {
                // Inverts the node mapping x = (j + 1) s, y = -(i + 1) s; rounding to the nearest
                // node keeps float error from shifting a cell.
                const int j = int(std::lround(x / s)) - 1, i = int(std::lround(-y / s)) - 1;
                // The assertion ends the test before an out-of-grid index could read past the
                // glyph's 36 cells.
                ASSERT_TRUE(i >= 0 && i < 6 && j >= 0 && j < 6) << index;
                EXPECT_EQ(g[i * 6 + j], 1) << index;
            }
            // A join spans at most one cell per axis, so diagonals to neighbours pass but a jump
            // across a gap fails.
            EXPECT_LE(std::fabs(l.x1 - l.x0), s) << index;  // joins only neighbours
            EXPECT_LE(std::fabs(l.y1 - l.y0), s) << index;
            if (l.x0 == l.x1 && l.y0 == l.y1) ++marks;
            else directed.insert({l.x0, l.y0, l.x1, l.y1});
        }
        EXPECT_EQ(marks, on) << index;
        // Each directed join must occur exactly as often as its reverse, because every stroke is
        // emitted from both ends.
        for (const auto& [x0, y0, x1, y1] : directed)
            EXPECT_EQ(directed.count({x1, y1, x0, y0}), directed.count({x0, y0, x1, y1})) << index;
    }
}

// With c = 7 the advance is 7.5 x 7 = 52.5, both across and down; '^' breaks the line.
TEST(FontLayout, LineBreakReturnsToTheStartOneLineLower) {
    GlyphPlacement out[16];
    const float c = 7.0f, step = 7.5f * c;
    const int32_t n = layout_text("ab^c d", 6, 10.0f, 20.0f, c, out, 16);
    // Four placements, 'a', 'b', 'c' and 'd'; neither '^' nor the space draws.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[0].index, 0);
    EXPECT_FLOAT_EQ(out[0].x, 10.0f);
    EXPECT_FLOAT_EQ(out[1].x, 10.0f + step);
    EXPECT_FLOAT_EQ(out[1].y, 20.0f);
    // 'c' has index 2 and starts the second line back at x = 10, 52.5 below y = 20.
    EXPECT_EQ(out[2].index, 2);
    EXPECT_FLOAT_EQ(out[2].x, 10.0f);
    EXPECT_FLOAT_EQ(out[2].y, 20.0f - step);
    EXPECT_FLOAT_EQ(out[3].x, 10.0f + 2.0f * step);  // the space advanced without drawing
}

TEST(FontLayout, SpacesUnmappedCharactersAndShortLengthsDrawNothing) {
    GlyphPlacement out[8];
    // All spaces, a zero length and a negative length each place nothing.
    EXPECT_EQ(layout_text("    ", 4, 0, 0, 7.0f, out, 8), 0);
    EXPECT_EQ(layout_text("abc", 0, 0, 0, 7.0f, out, 8), 0);
    EXPECT_EQ(layout_text("abc", -3, 0, 0, 7.0f, out, 8), 0);
    // An unmapped character advances like a space.
    ASSERT_EQ(layout_text("A%b", 3, 0, 0, 7.0f, out, 8), 1);
    // 'A' and '%' each advance one step, so 'b' lands at 2 x 52.5 = 105.
    EXPECT_FLOAT_EQ(out[0].x, 2.0f * 7.5f * 7.0f);
    // The length counts characters, not a terminator.
    EXPECT_EQ(layout_text("ab\0cd", 5, 0, 0, 7.0f, out, 8), 4);
}

using FontRecorded = hudtest::RecordedTextTest;

// With font_cell_style the lists come from font_list_bases[1], 2000 here, and each call's value is
// base + glyph index.
TEST_F(FontRecorded, ModelTextCallsGlyphListsAtThePenAndLeavesTheMatrix) {
    // The caller's translation (1, 2, 3) adds to the pen (100, 50, -7), giving the origin (101,
    // 52, -4) checked below.
    translate_matrix(1.0f, 2.0f, 3.0f);
    float before[16];
    std::memcpy(before, current_matrix, sizeof before);
    draw_model_text("b a", 3, 100.0f, 50.0f, -7.0f, font_cell_style);
    const auto calls = hudtest::recorded_list_calls();
    ASSERT_EQ(calls.size(), 2u);
    // 'b' is glyph 1 and is drawn first; the space between draws nothing.
    EXPECT_EQ(calls[0].value, 2000 + 1);
    EXPECT_EQ(calls[1].value, 2000 + 0);
    EXPECT_FLOAT_EQ(calls[0].matrix[12], 101.0f);
    EXPECT_FLOAT_EQ(calls[0].matrix[13], 52.0f);
    EXPECT_FLOAT_EQ(calls[0].matrix[14], -4.0f);
    // 'a' follows two advances of 7.5 x 25 = 187.5 each.
    EXPECT_FLOAT_EQ(calls[1].matrix[12], 101.0f + 2.0f * 7.5f * 25.0f);
    // The caller's matrix comes back within rounding and the stack is empty, so every push in the
    // drawer is popped.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(current_matrix[i], before[i], 1e-4f) << i;
    EXPECT_EQ(matrix_stack_depth, 0);
}

TEST_F(FontRecorded, ScreenTextAnchorsTheWindowCornersAtDepth3000) {
    struct Case {
        float fx, fy;
    };
    // fy is measured down from the top, so fy = 0 maps to window row 599 and fy = 1 to row -1.
    for (const Case c : {Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{0.3f, 0.7f}}) {
        reset_render_pass();
        rotate_matrix(20.0f, 0.0f, 1.0f, 0.0f);  // the caller's matrix does not matter
        float before[16];
        std::memcpy(before, current_matrix, sizeof before);
        draw_screen_text("x", 1, c.fx, c.fy, font_outline_style);
        const auto calls = hudtest::recorded_list_calls();
        ASSERT_EQ(calls.size(), 1u);
        // 'x' is glyph 23, taken from the outline base 1000.
        EXPECT_EQ(calls[0].value, 1000 + 23);
        const hudtest::WindowPoint p = hudtest::window_point_of(calls[0]);
        EXPECT_NEAR(p.x, 800.0 * c.fx, 0.01);
        EXPECT_NEAR(p.y, 599.0 - 600.0 * c.fy, 0.01);
        // The glyph sits at eye depth 3000 whatever the caller's matrix is.
        EXPECT_NEAR(calls[0].matrix[14], -3000.0f, 0.5f);
        EXPECT_EQ(0, std::memcmp(current_matrix, before, sizeof before));
        EXPECT_EQ(matrix_stack_depth, 0);
        // The kept modelview is left as it was: scale 1 and no translation.
        EXPECT_EQ(view_modelview_matrix[0], 1.0);
        EXPECT_EQ(view_modelview_matrix[12], 0.0);
    }
}

TEST_F(FontRecorded, HaloTextDrawsEachGlyphDarkThenInColourWithDepthTestOff) {
    draw_halo_text("ab", 2, 0.1f, 0.1f, 1.0f, 0.5f, 0.0f);
    const auto ops = hudtest::recorded_ops();
    ASSERT_GE(ops.size(), 6u);
    // Depth testing is off for the whole string, disabled by the first op and re-enabled by the
    // last.
    EXPECT_EQ(ops.front().op, disable_cap);
    EXPECT_EQ(ops.front().param, GL_DEPTH_TEST);
    EXPECT_EQ(ops.back().op, enable_cap);
    EXPECT_EQ(ops.back().param, GL_DEPTH_TEST);
    const auto calls = hudtest::recorded_list_calls();
    ASSERT_EQ(calls.size(), 4u);
    // Each glyph is called twice in a row, 'a' on 1000 then 'b' on 1001.
    const int32_t lists[4] = {1000, 1000, 1001, 1001};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(calls[k].value, lists[k]);
        // Even calls are the dark pass in grey 0.1; odd calls carry the caller's colour (1, 0.5,
        // 0).
        const bool halo = k % 2 == 0;
        EXPECT_FLOAT_EQ(calls[k].color[0], halo ? 0.1f : 1.0f);
        EXPECT_FLOAT_EQ(calls[k].color[1], halo ? 0.1f : 0.5f);
        EXPECT_FLOAT_EQ(calls[k].color[2], halo ? 0.1f : 0.0f);
    }
    // Both passes of a glyph at the same place; the second glyph one advance to the right.
    EXPECT_EQ(0, std::memcmp(calls[0].matrix, calls[1].matrix, sizeof calls[0].matrix));
    // Screen text advances 7.5 x 7 = 52.5 units per character.
    EXPECT_NEAR(calls[2].matrix[12] - calls[0].matrix[12], 7.5f * 7.0f, 1e-3f);
    EXPECT_EQ(matrix_stack_depth, 0);
}

TEST_F(FontRecorded, ASecondLineStartsBelowTheFirstAtTheSameX) {
    draw_screen_text("a^b", 3, 0.5f, 0.5f, font_outline_style);
    const auto calls = hudtest::recorded_list_calls();
    ASSERT_EQ(calls.size(), 2u);
    // The '^' returns x to the first glyph's and drops y by one advance of 52.5.
    EXPECT_NEAR(calls[1].matrix[12], calls[0].matrix[12], 1e-3f);
    EXPECT_NEAR(calls[0].matrix[13] - calls[1].matrix[13], 7.5f * 7.0f, 1e-3f);
}

TEST_F(FontRecorded, AStringOfSpacesRecordsNoGlyph) {
    draw_model_text("     ", 5, 0, 0, 0, font_outline_style);
    // A string of spaces queues no op at all, not merely no list call.
    EXPECT_EQ(queue_length.load(), 0u);
}

}  // namespace
