// The frame state machine: not ready, first frame, title, game, pause; quit and restart.
#pragma once

#include <cstdint>

extern uint8_t startup_done;
extern uint8_t first_frame_pending;
extern uint8_t title_mode;
extern uint8_t game_paused;
extern uint32_t pause_holdoff_frame;
extern uint8_t gamepad_mode;
extern uint8_t restart_request;
extern uint8_t flyover_active;
extern uint32_t frame_counter;
extern int32_t scroll_frame_count;
extern float view_zoom;
extern uint8_t fire_pressed;
// animation_phase[4] is declared with the random helpers that read it.

// Moves the four animation clocks by 0.1, 0.01, 0.001 and 0.0001.
void advance_animation_phases();
// The F7 path: ends a fly-over, requests the title and frees the zones.
void restart_to_title();

// Reads a key as GetAsyncKeyState does; tests replace it.
using KeyReader = int16_t (*)(int vk);
extern KeyReader frame_key_reader;
// The pause key of a game frame (window in front). Sleeps 200 ms when the state changes.
void handle_pause_key();
