// A game controller that SDL itself reports as plugged in and out, for tests of the pad code:
// SDL's virtual joystick of the game-controller type, read through SDL's own mapping for it.
// One at a time.
#pragma once

#include <cstdint>

namespace plat {

// The controller's buttons and axes as SDL names them, in SDL's order.
enum class PadButton : int {
    south, east, west, north, back, guide, start, left_stick, right_stick,
    left_shoulder, right_shoulder, dpad_up, dpad_down, dpad_left, dpad_right,
};
enum class PadAxis : int { left_x, left_y, right_x, right_y, left_trigger, right_trigger };

// Plugs the pad in, at rest. SDL must be up (after create_window); the hot-plug event comes
// with the next pump. False where SDL refuses it, or gives it no controller mapping.
bool attach_virtual_pad();
// Pulls the pad out; the removal event comes with the next pump.
void detach_virtual_pad();
// A button held or released; a stick's axis -32768..32767 (left and up negative), a trigger's
// 0..32767. Each takes effect at the next pump.
void set_virtual_pad_button(PadButton button, bool down);
void set_virtual_pad_axis(PadAxis axis, int16_t value);

}  // namespace plat
