// One list of every composite family drawn into an offscreen sheet: each draws something,
// and the sheet is written to the build folder as composite_lists.png for a person to look at.
#include "models/composite_test_support.h"

#include <string>

#include "support/png_writer.h"

namespace {

using namespace comptest;

// Each list gets a 128-pixel square cell, so the 5 by 3 grid makes a 640 by 384 sheet with room
// for 15 lists.
constexpr int cell = 128;
constexpr int columns = 5;
constexpr int rows = 3;

struct Cell {
    const char* family;
    int32_t list;
    float colour[3];  // the caller's colour (for lists without colours of their own)
};

TEST_F(CompositeTest, OneListOfEveryFamilyDrawsSomething) {
    const Cell cells[] = {
        {"mirrored tile", lib->mirrored_object_lists[0][0][3], {1, 1, 1}},
        {"coloured mirrored tile", lib->mirrored_object_lists[1][0][5], {1, 0.6f, 0.2f}},
        {"swarm", lib->swarm_list_ids[0][1][3], {1, 1, 1}},
        {"trail", lib->object_trail_lists[2][0], {1, 1, 1}},
        {"branching ribbons", lib->branching_list_ids[0][2][0], {1, 1, 1}},
        {"branching lines", lib->branching_list_ids[1][3][0], {1, 1, 1}},
        {"piece", lib->piece_list_ids[0][0][0], {1, 1, 1}},
        {"ribbon chain", lib->ribbon_chain_list_ids[0][2][0], {1, 1, 1}},
        {"spiral cluster", lib->spiral_cluster_list_ids[0][1], {1, 1, 1}},
        {"ring", lib->ring_list_ids[0][0], {1, 1, 1}},
        {"bumpy sphere", lib->bumpy_sphere_list_ids[0], {1, 1, 1}},
        {"tile column", lib->tile_column_list_ids[0][0], {1, 1, 1}},
        {"shell chain", lib->shell_chain_list_ids[3][0], {1, 1, 1}},
        {"object stack", lib->object_stack_lists[0][2][0], {1, 1, 1}},
        {"lattice walk", lib->lattice_walk_lists[0][4][1], {0.2f, 1, 0.4f}},
    };
    constexpr int count = int(sizeof cells / sizeof cells[0]);
    // All cells must fit the grid; a sixteenth entry would fail to compile rather than draw
    // outside the sheet.
    static_assert(count <= columns * rows);

    gltest::OffscreenTarget sheet;
    ASSERT_TRUE(gltest::create_offscreen_target(&sheet, columns * cell, rows * cell));
    gltest::bind_offscreen_target(sheet);
    const float background[3] = {0.45f, 0.5f, 0.6f};
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < count; ++i) {
        // GL puts the window origin at the bottom left, so row 0 is placed at the top: for i = 7,
        // x = 2 * 128 = 256 and y = (2 - 1) * 128 = 128.
        const int x = (i % columns) * cell, y = (rows - 1 - i / columns) * cell;
        glViewport(x, y, cell, cell);
        // The viewport does not clip wide points and lines, so the scissor keeps every fragment
        // inside its own cell.
        glScissor(x, y, cell, cell);
        // Restores whatever attribute state the list changes, so each cell starts from the same
        // state.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        shapetest::load_fitting_projection(shapetest::blocks_of(cells[i].list));
        // Lists with colours of their own override this colour.
        glColor3fv(cells[i].colour);
        glCallList(GLuint(cells[i].list));
        glPopAttrib();
    }
    glDisable(GL_SCISSOR_TEST);
    // All drawing must be complete before the pixels are read back.
    glFinish();
    const std::vector<uint8_t> pixels = gltest::read_pixels_rgba(0, 0, columns * cell, rows * cell);
    // The background as the framebuffer stores it: 0.45, 0.5 and 0.6 round to 115, 128 and 153.
    const uint8_t bg[3] = {uint8_t(std::lround(background[0] * 255)), uint8_t(std::lround(background[1] * 255)),
                           uint8_t(std::lround(background[2] * 255))};
    for (int i = 0; i < count; ++i) {
        const int x0 = (i % columns) * cell, y0 = (rows - 1 - i / columns) * cell;
        int lit = 0;
        for (int py = y0; py < y0 + cell; ++py)
            for (int px = x0; px < x0 + cell; ++px) {
                // Rows run bottom-up in the same coordinates as the viewports, 640 pixels of 4
                // bytes each.
                const uint8_t* p = &pixels[(size_t(py) * columns * cell + size_t(px)) * 4];
                lit += p[0] != bg[0] || p[1] != bg[1] || p[2] != bg[2];
            }
        // Any channel that differs from the background lights a pixel, and a cell needs more than
        // 50 of its 16384 lit.
        EXPECT_GT(lit, 50) << cells[i].family << " draws nothing";
    }
    const std::string path = std::string(QUELB_BUILD_DIR) + "/composite_lists.png";
    // The sheet is written whether or not the cells passed.
    EXPECT_TRUE(pngout::write_gl_rgba_png(path, columns * cell, rows * cell, pixels)) << path;
    gltest::destroy_offscreen_target(&sheet);
    // Rebinds the fixture's own target for whatever draws next.
    gltest::bind_offscreen_target(target);
}

}  // namespace
