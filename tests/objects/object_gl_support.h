// GL support of the object drawer tests: the first frame's library built once (the start-up
// lists and the object library), a pass recorded on a second thread while this one replays
// it, and sheets of pictures for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <string>
#include <vector>

#include "gl/layer_state_support.h"
#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "models/object_library.h"
#include "object_draw_support.h"
#include "platform/platform.h"
#include "support/gl_fixture.h"
#include "support/png_writer.h"
#include "world/world.h"

namespace objtest {

// The start-up shape lists and the first frame's object library, once per program.
inline bool ensure_object_library() {
    static bool built = false;
    if (built) return true;
    if (!gltest::ensure_gl_programs()) return false;
    set_live_rand(true);
    crt_srand(123456);
    build_shape_lists();
    plat::ResourceBytes bturtles;
    plat::find_resource("BTURTLES", "TBIN", &bturtles);
    model_library.bturtles_data = bturtles.data;
    model_library.bturtles_size = bturtles.size;
    if (!model_library.bturtles_data) return false;
    build_model_library_into(&model_library, nullptr, false);
    built = true;
    return true;
}

// One pass as the game frame runs it (the layer tests' record_while_replaying), from the
// modelview matrix GL holds, which is restored afterwards.
inline void record_pass_from_gl_matrix(const std::function<void()>& draw) {
    float saved[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, saved);
    std::memcpy(current_matrix, saved, sizeof saved);
    reset_render_jobs();
    record_while_replaying(draw);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(saved);
}

// RGB pixels that differ between two RGBA read-backs.
inline int32_t differing_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int32_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

// Pixels that differ from the first one (the clear colour).
inline int32_t drawn_pixels(const std::vector<uint8_t>& rgba) {
    int32_t n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        n += rgba[i] != rgba[0] || rgba[i + 1] != rgba[1] || rgba[i + 2] != rgba[2];
    return n;
}

// A sheet of cells x rows cells of side x side pictures, bottom row first as GL reads them.
struct PictureSheet {
    int32_t side, cells, rows;
    std::vector<uint8_t> rgba;
    PictureSheet(int32_t side_, int32_t cells_, int32_t rows_)
        : side(side_), cells(cells_), rows(rows_), rgba(size_t(side_ * cells_) * size_t(side_ * rows_) * 4, 0) {}
    // Cell (column, row from the top).
    void put(int32_t column, int32_t row, const std::vector<uint8_t>& picture) {
        const int32_t width = side * cells;
        const int32_t y0 = (rows - 1 - row) * side;
        for (int32_t y = 0; y < side; ++y)
            std::memcpy(&rgba[(size_t(y0 + y) * width + size_t(column * side)) * 4], &picture[size_t(y) * side * 4],
                        size_t(side) * 4);
    }
    bool write(const std::string& name) const {
        return pngout::write_gl_rgba_png(std::string(QUELB_BUILD_DIR) + "/" + name, side * cells, side * rows, rgba);
    }
};

// A GL test that draws into square cells of `side` pixels under the base program in
// fragment mode, as in a level, with the first frame's library built.
class ObjectPictureTest : public gltest::GlProgramTest {
protected:
    explicit ObjectPictureTest(int32_t side_) : side(side_) {}
    const int32_t side;
    gltest::OffscreenTarget cell;
    uint32_t saved_frame = frame_counter;

    void SetUp() override {
        GlProgramTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(ensure_object_library());
        reset_gl_layer_state();
        bind_gl_thread();
        ASSERT_TRUE(gltest::create_offscreen_target(&cell, side, side));
    }
    void TearDown() override {
        reset_shader_state();
        apply_base_shader_program();
        reset_gl_layer_state();
        gltest::destroy_offscreen_target(&cell);
        frame_counter = saved_frame;
        gltest::bind_offscreen_target(target);
        GlProgramTest::TearDown();
    }

    // Clears the cell; an orthographic box, the view tilted by `tilt` degrees about x and
    // moved to (cx, cy); white current colour both ways.
    void begin_cell(double left, double right, double bottom, double top, double depth, float tilt, float cx = 0.0f,
                    float cy = 0.0f) {
        gltest::bind_offscreen_target(cell);
        glClearColor(0.35f, 0.4f, 0.45f, 1.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(left, right, bottom, top, -depth, depth);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(-tilt, 1.0f, 0.0f, 0.0f);
        glTranslatef(-cx, -cy, 0.0f);
        glEnable(GL_DEPTH_TEST);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        for (float& c : current_color) c = 1.0f;
        current_shader_state.base_shader_mode = 1;
        current_shader_state.base_prog_value = 0;
        apply_base_shader_program();
    }
    std::vector<uint8_t> end_cell() {
        glFinish();
        std::vector<uint8_t> p = gltest::read_pixels_rgba(0, 0, side, side);
        glDisable(GL_DEPTH_TEST);
        return p;
    }
};

}  // namespace objtest
