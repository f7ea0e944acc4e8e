// The frame step: one call per main-loop turn.
#include <GL/gl.h>

#include "app/app_window.h"

void AppWindow::run_frame(plat::WindowHandle) {
    if (!plat::has_gl_context()) return;
    swap_app_buffers();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (app_has_focus() && (plat::get_async_key_state(plat::vk::fkey(10)) & 0x8001)) plat::quit_process();
}
