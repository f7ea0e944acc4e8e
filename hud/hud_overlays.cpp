#include "hud/hud_overlays.h"

#include <GL/gl.h>

#include "gl/gl_wrappers.h"
#include "gl/render_replay.h"
#include "hud/tinted_sprites.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "world/hud_sprites.h"

// The HUD drawers are filled in by the HUD work; until then they draw nothing.
void draw_compass_arrow(const float*, const float*, const float*) {}

void draw_status_grid(float, float, int32_t, int32_t, int32_t) {}

void draw_screen_marker(float, float, int32_t, int32_t, float, float, float) {}

void draw_goal_marker(const Goal&) {}

void draw_player_overlay(PlayerShip&) {}

void draw_tinted_sprite(const HudSpriteRecord& record) {
    const int32_t d1 = take_random_int(), d2 = take_random_int(), d3 = take_random_int();
    set_gl_color4(unit_from_draw(d1), unit_from_draw(d2), unit_from_draw(d3), 1.0f);
    enable_gl_cap(GL_ALPHA_TEST);
    if (gl_calls_allowed()) {
        gl_texture_on();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(model_library.texture_ids[lattice_slot]));
    }
    push_matrix();
    translate_matrix(record.position[0], record.position[1], record.position[2]);
    draw_textured_sphere_patch(record);
    pop_matrix();
}
