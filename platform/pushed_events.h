// Events pushed into SDL's own queue, for tests of the platform's event handling: key events
// with a key's place and what the layout types there, a marker that shows whether anything has
// pumped since it was pushed, the window resized and the window counted as in front. SDL must be
// up (after create_window); main thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace plat {

// A key going down or up as SDL reports it: `place` is what a US keyboard prints on the key
// ('A'..'Z', '0'..'9'), `typed` the character the player's layout gives it (its key code: a
// lower-case letter, a symbol, or any code point). False for a place not listed.
bool push_key_event(char place, int32_t typed, bool down);

// An event that the platform ignores and the next pump takes off SDL's queue.
void push_marker_event();
// Whether a marker is still queued: nothing has pumped since it was pushed.
bool marker_event_pending();
// Takes every queued marker off without pumping.
void drop_marker_events();

// Resizes the window as a user would; its size event comes with the next pump.
void set_window_size(WindowHandle window, int width, int height);
// The window counts as having input focus (a hidden test window never has it) until called
// with false.
void force_window_focus(bool front);

}  // namespace plat
