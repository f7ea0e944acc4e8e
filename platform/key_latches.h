// Key state by virtual-key code as GetAsyncKeyState reads it: held, and pressed since the
// last read of that key. The window's key events feed it.
#pragma once

#include <cstdint>

namespace plat {

struct KeyLatches {
    bool held[256] = {};
    bool latched[256] = {};  // pressed since the last read
};

// A key went down or up (repeats are not passed). The generic Shift, Control and Alt codes
// follow either side of their key.
void note_key(KeyLatches* keys, int vk, bool down);
// Bit 0x8000 when held or pressed since the last read, bit 1 when pressed since the last
// read; the read clears the latch. Zero for codes outside 1..255.
int16_t read_key(KeyLatches* keys, int vk);
// Every key up (the window lost focus); presses not yet read stay latched.
void release_keys(KeyLatches* keys);
// Forgets the presses not yet read; held keys stay held.
void drop_taps(KeyLatches* keys);

}  // namespace plat
