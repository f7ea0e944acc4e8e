#include "app/title_screen.h"

#include <GL/gl.h>

#include "app/app_window.h"
#include "app/frame_state.h"

void run_title_screen(AppWindow*) {
    swap_app_buffers();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    frame_counter += 1;
    advance_animation_phases();
    if (app_has_focus() && frame_key_reader(plat::vk::fkey(10)) != 0) plat::quit_process();
    glFinish();
}
