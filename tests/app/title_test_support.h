// Title frames drawn into a test's target: the window's projection and the GL state that the
// window's set-up leaves, in the title phase with no window of the program in front.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/app_window.h"
#include "app/frame_state.h"

inline void prepare_title_frames() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.0, 1.0, 40000.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    set_frame_phase(FramePhase::title);
    app_hwnd = nullptr;  // no window of the program has focus
}
