// The title screen.
#pragma once

struct AppWindow;

// One title frame, including its own presenting. F10 ends the process.
void run_title_screen(AppWindow* window);
// Leaves the title for level 0 (F1 a keyboard game, F2 a gamepad game): the zones freed, the
// level built behind its loading screen.
void start_game(bool gamepad);
// The title's texts for this frame (they last one frame; the long notice every 1,000 frames).
void add_title_text_items();
