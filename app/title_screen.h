// The title screen.
#pragma once

#include <cstdint>

struct AppWindow;

// One title frame, including its own presenting: two animated textures, object scatters,
// turning discs, the swinging emblem, a ring of quads and the texts. F10 ends the process;
// F1 starts a keyboard game and F2 (after F1) a gamepad game.
void run_title_screen(AppWindow* window);
// Leaves the title for level 0 (F1 a keyboard game, F2 a gamepad game): the zones freed, the
// level built behind its loading screen.
void start_game(bool gamepad);
// The next title frame draws its object scatters straight rather than copying them from an
// earlier frame, as when the title is entered anew.
void forget_title_scatters();
// The title's texts for this frame (they last one frame; the long notice every 1,000 frames).
void add_title_text_items();

// The two 512 x 512 textures of the frame: new GL names (the previous ones deleted after the
// first frame), pixels from a sine formula of the third animation phase, uploaded.
void generate_title_textures();
// Their pixels and names: A holds the feedback image, B the fresh one.
extern uint8_t title_fresh_pixels[512 * 512 * 4];
extern uint8_t title_feedback_pixels[512 * 512 * 4];
extern uint32_t title_texture_a, title_texture_b;
extern uint8_t title_first_frame;

// The unit quad list drawn in the current matrix with a texture and colour (alpha test on).
void draw_textured_unit_quad(float r, float g, float b, uint32_t texture);

