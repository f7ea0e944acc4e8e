// Drawing library objects: which list a style, group and index call, the scale left on the
// matrix, and a sheet of objects of every group at several styles drawn at once and recorded
// with identical pixels (written to the build folder as library_objects.png).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/layer_state_support.h"
#include "gl/render_queue.h"
#include "models/library_objects.h"
#include "models/object_library_support.h"
#include "support/gl_fixture.h"
#include "support/png_writer.h"

namespace {

// A record with recognisable ids: object k's list is 10000 + k, its level j impostor
// 20000 + 1200 j + k; object k's box is (k + 1) x 2 (k + 1) units.
ModelLibrary* labelled_library() {
    // The lambda runs only on the first call; after that, every call returns the same record,
    // which lives for the whole test program.
    static ModelLibrary* lib = [] {
        auto* l = new ModelLibrary{};
        // 1050 objects make 7 groups of 150. For example, k = 305 is group 2, index 5, and gets
        // list 10305.
        for (int32_t k = 0; k < 1050; ++k) {
            l->object_list_ids[k / 150][k % 150] = 10000 + k;
            // For example, level 1 of object 305 gets 20000 + 1200 + 305 = 21505.
            for (int32_t j = 0; j < 7; ++j) l->impostor_list_ids[j][k] = 20000 + 1200 * j + k;
            const float w = float(k + 1), h = 2.0f * float(k + 1);
            // The corners are top-left, bottom-left, top-right and bottom-right, with the box
            // centred on the origin.
            l->object_bounds[k] =
                RectRecord{Vec2{-w / 2, h / 2}, Vec2{-w / 2, -h / 2}, Vec2{w / 2, h / 2}, Vec2{w / 2, -h / 2}};
        }
        return l;
    }();
    return lib;
}

using LibraryObjectCalls = GlRecordingTest;

TEST_F(LibraryObjectCalls, StyleGroupAndIndexPickTheListAndTheScaleStays) {
    const ModelLibrary* lib = labelled_library();
    struct Case {
        int32_t style, group, index;
        int32_t list;  // the list called
        int32_t k;     // the object whose box sets the scale
    } cases[] = {
        {0, 2, 5, 10305, 305},
        {-3, 2, 5, 10305, 305},                  // below 0: the full object
        {1, 2, 5, 20000 + 1200 + 305, 305},
        {6, 0, 0, 20000 + 7200, 0},
        {9, 0, 0, 20000 + 7200, 0},              // above 6: level 6
        {0, 10, 4, 10000 + 450 + 4, 454},        // group 10 is group 3
        {2, 1, 300, 20000 + 2400 + 150, 150},    // index 300 is object 0 of the group
        {0, 6, 149, 10000 + 1049, 1049},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " group " << c.group << " index " << c.index);
        // Each case is run through both the plain call and the pop call.
        for (bool pop : {false, true}) {
            // Each pass starts from an empty queue and a matrix moved by (3, 4). matrix[12] == 3
            // then shows that the translation is kept under the scale.
            reset_render_pass();
            load_identity_current_matrix();
            translate_matrix(3.0f, 4.0f, 0.0f);
            float before[16];
            // The pop variant must give back exactly this matrix.
            std::memcpy(before, current_matrix, sizeof before);
            if (pop)
                draw_library_object_pop(lib, c.style, c.group, c.index, 12.0f, 6.0f);
            else
                draw_library_object(lib, c.style, c.group, c.index, 12.0f, 6.0f);
            // A draw queues exactly one operation, the list call.
            ASSERT_EQ(queue_length.load(), 1u);
            EXPECT_EQ(render_queue[0].op, call_list);
            EXPECT_EQ(render_queue[0].value, c.list);
            // The list is called under the scale to w x h: (12 / (k + 1), 6 / (2 (k + 1)), 1).
            const float sx = 12.0f / float(c.k + 1), sy = 6.0f / (2.0f * float(c.k + 1));
            // For example, k = 305 gives sx = 12 / 306 and sy = 6 / 612.
            EXPECT_FLOAT_EQ(render_queue[0].matrix[0], sx);
            EXPECT_FLOAT_EQ(render_queue[0].matrix[5], sy);
            EXPECT_FLOAT_EQ(render_queue[0].matrix[10], 1.0f);
            EXPECT_FLOAT_EQ(render_queue[0].matrix[12], 3.0f);
            // The pop call puts the caller's matrix back. The plain call leaves the scaled matrix
            // that the list was called under.
            if (pop) {
                EXPECT_EQ(std::memcmp(current_matrix, before, sizeof before), 0);
            } else {
                EXPECT_EQ(std::memcmp(current_matrix, render_queue[0].matrix, sizeof before), 0);
            }
            // Neither call leaves an entry on the matrix stack.
            EXPECT_EQ(matrix_stack_depth, 0);
        }
    }
}

// ---- The sheet ----------------------------------------------------------------------------------

constexpr int library_cell = 44;
constexpr int library_columns = 10;
// The sheet is 440 x 308 pixels, one 44-pixel cell for each group and column.
constexpr int sheet_w = library_cell * library_columns, sheet_h = library_cell * 7;
// Column 7 (-2) and column 8 (8) fall outside levels 0 to 6, and columns 0 and 9 both use the full
// object.
constexpr int32_t sheet_styles[library_columns] = {0, 1, 2, 3, 4, 5, 6, -2, 8, 0};

// Column 9 adds 150, giving an index past the group's 150 objects. For example, group 1 gives (333
// + 11) % 150 + 150 = 194.
int32_t sheet_index(int32_t group, int32_t column) { return (column * 37 + group * 11) % 150 + (column == 9 ? 150 : 0); }

// Row = group, column = style; the uncoloured groups take the caller's colour.
void draw_sheet(const ModelLibrary* lib) {
    for (int32_t g = 0; g < 7; ++g) {
        for (int32_t c = 0; c < library_columns; ++c) {
            push_matrix();
            // Group 0 takes the top row. For example, g = 0, c = 0 centres at (22, 286).
            translate_matrix((c + 0.5f) * library_cell, (6 - g + 0.5f) * library_cell, 0.0f);
            set_gl_color4(0.9f, 0.8f - 0.1f * g, 0.3f + 0.05f * c, 1.0f);
            const float size = 0.85f * library_cell;
            // Odd columns use the pop call; column 3 also squashes the height to 0.6.
            if (c % 2)
                draw_library_object_pop(lib, sheet_styles[c], g, sheet_index(g, c), size, size * (c == 3 ? 0.6f : 1.0f));
            else
                draw_library_object(lib, sheet_styles[c], g, sheet_index(g, c), size, size);
            pop_matrix();
        }
    }
}

class LibraryObjectSheet : public GlLayerContextTest<objlibtest::ObjectLibraryTest> {
protected:
    gltest::OffscreenTarget sheet;

    void SetUp() override {
        GlLayerContextTest::SetUp();
        // If the base setup failed fatally, the target is not made.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gltest::create_offscreen_target(&sheet, sheet_w, sheet_h));
        gltest::bind_offscreen_target(sheet);
    }
    void TearDown() override {
        gltest::destroy_offscreen_target(&sheet);
        GlLayerContextTest::TearDown();
    }

    // The clear grey of 0.2 reads back as 51 in each channel. The ortho projection makes one unit
    // equal one pixel.
    std::vector<uint8_t> draw(bool recorded) {
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, sheet_w, 0, sheet_h, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (recorded) {
            load_identity_current_matrix();
            record_while_replaying([&] { draw_sheet(built->lib); });
            // After the replay, the modelview is set back to identity before the pixels are read.
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        } else {
            draw_sheet(built->lib);
        }
        // glFinish lets all drawing complete before the pixels are read back.
        glFinish();
        return gltest::read_pixels_rgba(0, 0, sheet_w, sheet_h);
    }
};

TEST_F(LibraryObjectSheet, EveryGroupAndStyleDrawsTheSameRecordedAndAtOnce) {
    const std::vector<uint8_t> at_once = draw(false);
    const std::vector<uint8_t> recorded = draw(true);
    // The picture is written from the pixels drawn at once.
    pngout::write_gl_rgba_png(std::string(QUELB_BUILD_DIR) + "/library_objects.png", sheet_w, sheet_h, at_once);
    ASSERT_EQ(at_once.size(), recorded.size());
    size_t differing = 0;
    for (size_t i = 0; i < at_once.size(); ++i) differing += at_once[i] != recorded[i];
    EXPECT_EQ(differing, 0u);
    // Every library_cell shows its object.
    for (int32_t g = 0; g < 7; ++g) {
        for (int32_t c = 0; c < library_columns; ++c) {
            int32_t lit = 0;
            // Read-back row 0 is the bottom row, so group g's cell covers rows (6 - g) * 44 up to
            // (7 - g) * 44, matching the placement in draw_sheet.
            for (int y = (6 - g) * library_cell; y < (7 - g) * library_cell; ++y)
                for (int x = c * library_cell; x < (c + 1) * library_cell; ++x) {
                    const uint8_t* p = &at_once[4 * (y * sheet_w + x)];
                    // A pixel counts as lit when any channel differs from the clear colour's 51.
                    lit += p[0] != 51 || p[1] != 51 || p[2] != 51;
                }
            EXPECT_GT(lit, 0) << "group " << g << " column " << c;
        }
    }
}

}  // namespace
