#include "platform/key_latches.h"

#include "platform/platform.h"

namespace plat {

namespace {

void set_key(KeyLatches* keys, int vk, bool down) {
    if (down && !keys->held[vk]) keys->latched[vk] = true;
    keys->held[vk] = down;
}

}  // namespace

void note_key(KeyLatches* keys, int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    set_key(keys, vk, down);
    struct Sides { int generic, left, right; };
    static constexpr Sides sides[3] = {{vk::SHIFT, vk::LSHIFT, vk::RSHIFT},
                                       {vk::CONTROL, vk::LCONTROL, vk::RCONTROL},
                                       {vk::MENU, vk::LMENU, vk::RMENU}};
    for (const Sides& s : sides) set_key(keys, s.generic, keys->held[s.left] || keys->held[s.right]);
}

int16_t read_key(KeyLatches* keys, int vk) {
    if (vk <= 0 || vk > 255) return 0;
    // A tap whose press and release came between two reads reads as held once, as it would
    // have been had it been read while down.
    const bool latched = keys->latched[vk];
    keys->latched[vk] = false;
    return int16_t((keys->held[vk] || latched ? 0x8000 : 0) | (latched ? 1 : 0));
}

void release_keys(KeyLatches* keys) {
    for (bool& k : keys->held) k = false;
}

void drop_taps(KeyLatches* keys) {
    for (bool& k : keys->latched) k = false;
}

}  // namespace plat
