// Keyboard and gamepad inputs of a game frame, in the order the frame handles them.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct FrameInputs {
    bool front = false;           // the window has input focus this frame
    plat::JoystickState pad;      // centred with no buttons in keyboard mode or after a failed poll
    bool steered = false, moved = false, fired = false;
};

// Cells kept between frames.
extern int32_t last_music_trigger;   // id of the input that last posted or recorded a trigger, -1 none
extern int32_t last_move_direction;  // 1 forward, 2 backward, 0 none
extern uint8_t thrust_button_latch;  // pad button 3 was down in the previous game frame
extern uint8_t jukebox_up_latch, jukebox_down_latch;

// Polls the gamepad in gamepad mode (whether or not the window is in front).
FrameInputs read_frame_inputs(bool front);
void handle_camera_keys(FrameInputs* in, float* zoom);  // F1..F4
void handle_steering_keys(FrameInputs* in);            // arrows, stick
void handle_weapon_select_keys(FrameInputs* in);        // left and right shift
void handle_fire_keys(FrameInputs* in);                 // fire inputs and up thrust
void continue_ship_move();                              // a move in progress goes on
void handle_action_keys(FrameInputs* in);               // 6, 7, 4, 2, 3 and their buttons
void continue_cruise(FrameInputs* in);
void handle_turbo_key(FrameInputs* in);                 // 1
void remember_pad_buttons(const FrameInputs* in);
void handle_jukebox_keys(FrameInputs* in);              // keypad plus and minus
// Every input of a game frame before its camera, in the frame's order: the handlers above, the
// pause key among them. Keys act only with the window in front (`in->front`).
void handle_game_keys(FrameInputs* in);
// Resets the cells above to their values at load (the tests start from them).
void reset_control_cells();
