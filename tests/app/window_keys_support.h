// The platform's keys as the window keeps them (a tap latched until it is read, dropped by the
// input seam's drop), put in place of the platform's readers for a test's scope.
#pragma once

#include "platform/key_latches.h"
#include "platform/platform.h"

namespace windowkeys {

inline plat::KeyLatches keys;
inline int16_t read(int vk) { return plat::read_key(&keys, vk); }
inline void drop() { plat::drop_taps(&keys); }
inline bool no_pad(plat::JoystickState* out) {
    *out = plat::JoystickState{};
    return false;
}
inline void press(int vk) { plat::note_key(&keys, vk, true); }
inline void tap(int vk) {
    plat::note_key(&keys, vk, true);
    plat::note_key(&keys, vk, false);
}

// Every key up and no pad, read through the seam; the platform's readers back at the end.
struct InPlace {
    plat::InputReaders saved = plat::input_readers;
    InPlace() {
        keys = plat::KeyLatches{};
        plat::input_readers.key_state = read;
        plat::input_readers.drop_taps = drop;
        plat::input_readers.joystick = no_pad;
    }
    ~InPlace() { plat::input_readers = saved; }
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;
};

}  // namespace windowkeys
