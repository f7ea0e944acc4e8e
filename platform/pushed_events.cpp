// Test events through SDL's queue.
#include "platform/pushed_events.h"

#include <SDL.h>

namespace plat {

namespace {

// Registered once, on the first call, so that every marker pushed, searched for and flushed shares
// one event type.
Uint32 marker_type() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// SDL numbers the digit keys 1 to 9 and then 0, so '0' is matched alone. For example, 'C' gives
// SDL_SCANCODE_A + 2, and a lower-case letter gives unknown.
SDL_Scancode scancode_of_place(char place) {
    if (place >= 'A' && place <= 'Z') return SDL_Scancode(SDL_SCANCODE_A + (place - 'A'));
    if (place >= '1' && place <= '9') return SDL_Scancode(SDL_SCANCODE_1 + (place - '1'));
    if (place == '0') return SDL_SCANCODE_0;
    return SDL_SCANCODE_UNKNOWN;
}

}  // namespace

bool push_key_event(char place, int32_t typed, bool down) {
    const SDL_Scancode scancode = scancode_of_place(place);
    if (scancode == SDL_SCANCODE_UNKNOWN) return false;
    // Fields other than type, state, scancode and key code stay zero, so the event carries no
    // modifiers and no repeat.
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_Keycode(typed);
    return SDL_PushEvent(&e) == 1;
}

void push_marker_event() {
    SDL_Event e;
    SDL_zero(e);
    e.type = marker_type();
    SDL_PushEvent(&e);
}

bool marker_event_pending() { return SDL_HasEvent(marker_type()) == SDL_TRUE; }

void drop_marker_events() { SDL_FlushEvent(marker_type()); }

}  // namespace plat
