// The title screen. Its animated picture comes with the shape library and the textures; the
// texts, the clocks and the keys are here.
#include "app/title_screen.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "game/level_build.h"
#include "math/random_stream.h"
#include "hud/text_items.h"
#include "world/world.h"
#include "world/zones.h"

namespace {

const char title_name[] = "quelb";
const char title_notice[] = "quelb - a maze of formulas and music";
const char title_keys[] = "press f1 to start keyboard or f2 for gamepad - f10 to exit";
const char title_long_notice[] =
    "quelb - 2026 - by the quelb developers - during the game press f8 for quick help";

void add_title_item(const char* text, int32_t kind, float r, float g, float b, float x, float y,
                    float decay, float vx) {
    add_text_item(make_screen_text_item(text, kind, r, g, b, x, y, decay, vx));
}

}  // namespace

void start_game(bool gamepad) {
    gamepad_mode = gamepad ? 1 : 0;
    set_frame_phase(FramePhase::game);
    level = 0;
    free_zones(&world);
    build_level(&world);
    frame_counter -= 1;
}

void add_title_text_items() {
    const float e = std::fabs(std::sin(animation_phase[1] * 6.283f + 0.000191748f));
    add_title_item(title_name, text_kind_large_halo, e, e, e, 0.373f, 0.1f, 1.1f, 0.0f);
    const float g = float(take_random_int()) / 32767.0f;
    add_title_item(title_notice, text_kind_halo, g, g, 0.0f, 0.01f, 0.92f, 1.1f, 0.0f);
    const float h = float(take_random_int()) / 32767.0f;
    add_title_item(title_keys, text_kind_halo, h, h, h, 0.08f, 0.85f, 1.1f, 0.0f);
    if (frame_counter % 1000 == 0)
        add_title_item(title_long_notice, text_kind_flicker, 0.0f, 0.0f, 1.0f, 0.95f, 0.95f, 0.001f, -0.01f);
}

void run_title_screen(AppWindow*) {
    swap_app_buffers();
    advance_animation_phases();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLoadIdentity();
    gluLookAt(0, 0, 0, 0, 0, 100, 0, 1, 0);
    glDisable(GL_LIGHTING);
    add_title_text_items();
    draw_text_items();
    glFinish();
    if (app_has_focus()) {
        if (frame_key_reader(plat::vk::fkey(10)) != 0) plat::quit_process();
        if (frame_key_reader(plat::vk::fkey(1)) != 0) start_game(false);
        if (frame_key_reader(plat::vk::fkey(2)) != 0) start_game(true);
    }
    frame_counter += 1;
}
