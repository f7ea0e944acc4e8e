// The game frame's inputs. Only the gamepad poll acts so far; the ship, camera and music
// actions come with the game simulation.
#include "app/controls.h"

#include "app/frame_state.h"

FrameInputs read_frame_inputs(bool front) {
    FrameInputs in;
    in.front = front;
    if (gamepad_mode) plat::read_joystick(&in.pad);
    return in;
}

void handle_camera_keys(FrameInputs*, float*) {}
void handle_steering_keys(FrameInputs*) {}
void handle_weapon_select_keys(FrameInputs*) {}
void handle_fire_keys(FrameInputs*) {}
void continue_ship_move() {}
void handle_action_keys(FrameInputs*) {}
void continue_cruise(FrameInputs*) {}
void handle_turbo_key(FrameInputs*) {}
void remember_pad_buttons(const FrameInputs*) {}
void handle_jukebox_keys(FrameInputs*) {}
