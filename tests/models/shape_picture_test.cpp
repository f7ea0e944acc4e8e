// One list of every family drawn into an offscreen sheet: each draws something, two
// start-ups draw the same pixels, and the sheet is written to the build folder as
// shape_library.png for a person to look at.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "models/shape_test_support.h"
#include "support/png_writer.h"

namespace {

using namespace shapetest;

// The sheet is 11 columns by 7 rows of 96-pixel cells, 1056 x 672 pixels in all. Each build step
// from 1 on gets one cell.
constexpr int sheet_cell = 96;
constexpr int sheet_columns = 11;
constexpr int sheet_rows = 7;
constexpr float background[3] = {0.25f, 0.25f, 0.3f};

struct Sheet {
    std::vector<uint8_t> pixels;
    std::vector<int64_t> lit;  // per step: pixels that differ from the background
};

Sheet draw_sheet() {
    Sheet sheet;
    sheet.lit.assign(shape_build_step_count, 0);
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (int32_t step = 1; step < shape_build_step_count; ++step) {
        // Cell column is (step - 1) mod 11, and rows count from the top because GL's origin is the
        // bottom-left corner. Step 1 lands at x 0, y 6 x 96 = 576, the top-left cell; step 12
        // starts the second row at y 480.
        const int x = ((step - 1) % sheet_columns) * sheet_cell, y = (sheet_rows - 1 - (step - 1) / sheet_columns) * sheet_cell;
        glViewport(x, y, sheet_cell, sheet_cell);
        glScissor(x, y, sheet_cell, sheet_cell);
        const int32_t list = shape_build_steps[step].ids[0];
        // A step whose first id is 0 has no list to call. Its cell stays background and its lit
        // count stays 0, so the draws-something check fails for it.
        if (list == 0) continue;
        // Pushing all attributes keeps whatever a list enables or colours from reaching the next
        // cell. The matrices are not pushed; load_fitting_projection reloads them for every cell.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        load_fitting_projection(blocks_of(list));
        glColor3f(1.0f, 1.0f, 1.0f);
        glCallList(GLuint(list));
        glPopAttrib();
    }
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    sheet.pixels = gltest::read_pixels_rgba(0, 0, sheet_columns * sheet_cell, sheet_rows * sheet_cell);
    // Background floats rounded to bytes as the framebuffer stores them (0.25 gives 64), so an
    // untouched pixel compares equal.
    const uint8_t bg[3] = {uint8_t(std::lround(background[0] * 255)), uint8_t(std::lround(background[1] * 255)),
                           uint8_t(std::lround(background[2] * 255))};
    for (int py = 0; py < sheet_rows * sheet_cell; ++py) {
        for (int px = 0; px < sheet_columns * sheet_cell; ++px) {
            const uint8_t* p = &sheet.pixels[(size_t(py) * sheet_columns * sheet_cell + size_t(px)) * 4];
            // Readback row 0 is the bottom, so the cell row is flipped back to the order used when
            // drawing. For py 0 and px 0 this gives step 1 + 6 x 11 = 67, which step 67's
            // placement puts at x 0, y 0.
            const int step = 1 + (sheet_rows - 1 - py / sheet_cell) * sheet_columns + px / sheet_cell;
            // Cells past the last step are not counted. Alpha is ignored; any differing colour
            // channel makes a pixel lit.
            if (step < shape_build_step_count && (p[0] != bg[0] || p[1] != bg[1] || p[2] != bg[2]))
                ++sheet.lit[size_t(step)];
        }
    }
    return sheet;
}

class ShapePictureTest : public ShapeGlTest {};

TEST_F(ShapePictureTest, OneListOfEveryFamilyDrawsTheSameOnEveryStartUp) {
    gltest::OffscreenTarget target_sheet;
    ASSERT_TRUE(gltest::create_offscreen_target(&target_sheet, sheet_columns * sheet_cell, sheet_rows * sheet_cell));
    gltest::bind_offscreen_target(target_sheet);

    // Building twice from the same seed 123456 stands for two start-ups. Equal sheets show the
    // build, and the lists it records, repeat exactly.
    build_library_captured();
    const Sheet first = draw_sheet();
    build_library_captured();
    const Sheet second = draw_sheet();

    for (int32_t step = 1; step < shape_build_step_count; ++step) {
        // More than 20 differing pixels in a step's cell counts as drawing something.
        EXPECT_GT(first.lit[size_t(step)], 20) << shape_build_steps[step].table << " draws nothing";
    }
    EXPECT_TRUE(first.pixels == second.pixels) << "two start-ups drew different pixels";
    const std::string path = std::string(QUELB_BUILD_DIR) + "/shape_library.png";
    EXPECT_TRUE(pngout::write_gl_rgba_png(path, sheet_columns * sheet_cell, sheet_rows * sheet_cell, first.pixels)) << path;

    // The fixture's own target is bound again so later tests draw where they expect.
    gltest::destroy_offscreen_target(&target_sheet);
    gltest::bind_offscreen_target(target);
}

}  // namespace
