// The test pad on SDL's virtual joystick.
#include "platform/virtual_pad.h"

#include <SDL.h>

namespace plat {

namespace {

// Held open here: SDL sets a virtual joystick's state only through an open handle.
SDL_Joystick* virtual_pad = nullptr;

// Our names carry SDL's numbers.
constexpr bool same_as_sdl(PadButton ours, SDL_GameControllerButton sdl) { return int(ours) == int(sdl); }
constexpr bool same_as_sdl(PadAxis ours, SDL_GameControllerAxis sdl) { return int(ours) == int(sdl); }

}  // namespace

// Each button's value must equal SDL's number for it, because set_virtual_pad_button passes
// int(button) straight to SDL as the virtual joystick's button index; a reordered enum fails to
// compile here.
static_assert(same_as_sdl(PadButton::south, SDL_CONTROLLER_BUTTON_A) &&
              same_as_sdl(PadButton::east, SDL_CONTROLLER_BUTTON_B) &&
              same_as_sdl(PadButton::west, SDL_CONTROLLER_BUTTON_X) &&
              same_as_sdl(PadButton::north, SDL_CONTROLLER_BUTTON_Y) &&
              same_as_sdl(PadButton::back, SDL_CONTROLLER_BUTTON_BACK) &&
              same_as_sdl(PadButton::guide, SDL_CONTROLLER_BUTTON_GUIDE) &&
              same_as_sdl(PadButton::start, SDL_CONTROLLER_BUTTON_START) &&
              same_as_sdl(PadButton::left_stick, SDL_CONTROLLER_BUTTON_LEFTSTICK) &&
              same_as_sdl(PadButton::right_stick, SDL_CONTROLLER_BUTTON_RIGHTSTICK) &&
              same_as_sdl(PadButton::left_shoulder, SDL_CONTROLLER_BUTTON_LEFTSHOULDER) &&
              same_as_sdl(PadButton::right_shoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) &&
              same_as_sdl(PadButton::dpad_up, SDL_CONTROLLER_BUTTON_DPAD_UP) &&
              same_as_sdl(PadButton::dpad_down, SDL_CONTROLLER_BUTTON_DPAD_DOWN) &&
              same_as_sdl(PadButton::dpad_left, SDL_CONTROLLER_BUTTON_DPAD_LEFT) &&
              same_as_sdl(PadButton::dpad_right, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
// The axes likewise, for set_virtual_pad_axis's int(axis).
static_assert(same_as_sdl(PadAxis::left_x, SDL_CONTROLLER_AXIS_LEFTX) &&
              same_as_sdl(PadAxis::left_y, SDL_CONTROLLER_AXIS_LEFTY) &&
              same_as_sdl(PadAxis::right_x, SDL_CONTROLLER_AXIS_RIGHTX) &&
              same_as_sdl(PadAxis::right_y, SDL_CONTROLLER_AXIS_RIGHTY) &&
              same_as_sdl(PadAxis::left_trigger, SDL_CONTROLLER_AXIS_TRIGGERLEFT) &&
              same_as_sdl(PadAxis::right_trigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));

bool attach_virtual_pad() {
    // Only one pad at a time: a second attach while one is held returns false and changes nothing.
    if (virtual_pad) return false;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // One axis and one button for each of SDL's controller axes and buttons, so every PadAxis and
    // PadButton value is a valid index.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "quelb test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    // If SDL gives the device no controller mapping or will not open it, it is detached again so
    // no half-made pad stays plugged in; virtual_pad is set only when the open succeeds.
    if (!SDL_IsGameController(index) || !(virtual_pad = SDL_JoystickOpen(index))) {
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    return true;
}

void detach_virtual_pad() {
    if (!virtual_pad) return;
    // Device indices shift as joysticks come and go, so the pad's current index is found by its
    // instance id before detaching.
    const SDL_JoystickID id = SDL_JoystickInstanceID(virtual_pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    SDL_JoystickClose(virtual_pad);
    virtual_pad = nullptr;
}

void set_virtual_pad_button(PadButton button, bool down) {
    if (virtual_pad) SDL_JoystickSetVirtualButton(virtual_pad, int(button), down ? SDL_PRESSED : SDL_RELEASED);
}

void set_virtual_pad_axis(PadAxis axis, int16_t value) {
    if (!virtual_pad) return;
    // SDL's mapping spreads a trigger's 0..32767 over the whole joystick axis.
    const bool trigger = axis == PadAxis::left_trigger || axis == PadAxis::right_trigger;
    // Worked in int so nothing overflows before the cast. A trigger at 0 gives -32767, at 16384
    // gives 1, at 32767 gives 32767. A negative trigger value is treated as 0.
    const int raw = trigger ? 2 * SDL_max(int(value), 0) - 32767 : int(value);
    SDL_JoystickSetVirtualAxis(virtual_pad, int(axis), Sint16(raw));
}

}  // namespace plat
