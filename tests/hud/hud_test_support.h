// Shared by the HUD tests: a view for the window anchor while recording, and the recorded ops.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <GL/glu.h>

#include "gl/view_state.h"
#include "gl/render_queue.h"
#include "gl/layer_state_support.h"
#include "hud/vector_font.h"

namespace hudtest {

// The projection the window sets up (gluPerspective(60, 1, 1, 40000)), column-major.
inline void make_game_projection(double out[16]) {
    const double f = 1.0 / std::tan(30.0 * 3.14159265358979323846 / 180.0);
    for (int i = 0; i < 16; ++i) out[i] = 0.0;
    out[0] = f;
    out[5] = f;
    out[10] = (40000.0 + 1.0) / (1.0 - 40000.0);
    out[11] = -1.0;
    out[14] = 2.0 * 40000.0 * 1.0 / (1.0 - 40000.0);
}

// Kept view of a width x height window with the game's projection.
inline void set_kept_view(int width, int height) {
    make_game_projection(view_projection_matrix);
    view_viewport[0] = 0;
    view_viewport[1] = 0;
    view_viewport[2] = width;
    view_viewport[3] = height;
    viewport_width = width;
    viewport_height = height;
}

// Drawing at once: the game's projection on a width x height window, an identity modelview,
// and the window anchor's size of the window.
inline void set_window_view(int width, int height) {
    viewport_width = width;
    viewport_height = height;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, double(width) / height, 1.0, 40000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Recording, with the font's lists at 1000 and 2000 and the kept view of an 800 x 600 window.
class RecordedTextTest : public GlRecordingTest {
protected:
    void SetUp() override {
        GlRecordingTest::SetUp();
        font_list_bases[0] = 1000;
        font_list_bases[1] = 2000;
        set_kept_view(800, 600);
    }
    void TearDown() override {
        font_list_bases[0] = font_list_bases[1] = 0;
        GlRecordingTest::TearDown();
    }
};

// The ops recorded so far.
inline std::vector<RenderOp> recorded_ops() {
    const uint32_t n = queue_length.load();
    return std::vector<RenderOp>(render_queue, render_queue + n);
}

inline std::vector<RenderOp> recorded_list_calls() {
    std::vector<RenderOp> out;
    for (const RenderOp& op : recorded_ops())
        if (op.op == call_list) out.push_back(op);
    return out;
}

struct WindowPoint {
    double x, y, depth;
};

// Where the origin of a recorded op's matrix lands in the kept window.
inline WindowPoint window_point_of(const RenderOp& op) {
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    WindowPoint p{};
    gluProject(op.matrix[12], op.matrix[13], op.matrix[14], identity, view_projection_matrix,
               view_viewport, &p.x, &p.y, &p.depth);
    return p;
}

}  // namespace hudtest
