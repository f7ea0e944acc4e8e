/*
 * Drives plat::KeyLatches through tables of steps and checks read_key after each key event or
 * whole-keyboard call. Every case starts from fresh latches and runs its steps in order. The
 * cases' expected reads are 0x8001 for a press not yet read, whether the key is still held or
 * already let go, 0x8000 for a key still held whose press was read, and 0 otherwise.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/key_latches.h"
#include "platform/platform.h"

namespace {

// One step of a key table: a key event, a read (its expected value), or a whole-keyboard call.
struct KeyStep {
    // The release_all and drop steps take no key, so their vk and expected are written as 0.
    enum Kind { down, up, read, release_all, drop } kind;
    int vk;
    // Compared only for read steps; other kinds carry 0.
    int16_t expected;  // for reads
};

struct KeyCase {
    const char* name;
    std::vector<KeyStep> steps;
};

TEST(KeyLatches, ReadsAsTheWindowsCallDoes) {
    using enum KeyStep::Kind;
    const int p = 'P';
    // In the shift case, the generic SHIFT reads 0x8001 after the right shift is let go because
    // the left is still down, then 0 once both are up.
    const KeyCase cases[] = {
        {"a tap between two reads reads once", {{down, p, 0}, {up, p, 0}, {read, p, int16_t(0x8001)}, {read, p, 0}}},
        {"a held key latches once", {{down, p, 0}, {read, p, int16_t(0x8001)}, {read, p, int16_t(0x8000)}, {up, p, 0}, {read, p, 0}}},
        {"a repeat press after a release latches again",
         {{down, p, 0}, {read, p, int16_t(0x8001)}, {up, p, 0}, {down, p, 0}, {up, p, 0}, {read, p, int16_t(0x8001)}}},
        {"dropping forgets a tap", {{down, p, 0}, {up, p, 0}, {drop, 0, 0}, {read, p, 0}}},
        {"dropping keeps a held key held", {{down, p, 0}, {drop, 0, 0}, {read, p, int16_t(0x8000)}, {up, p, 0}, {read, p, 0}}},
        {"dropping reaches every key", {{down, plat::vk::fkey(1), 0}, {up, plat::vk::fkey(1), 0}, {down, plat::vk::SPACE, 0},
                                        {up, plat::vk::SPACE, 0}, {drop, 0, 0}, {read, plat::vk::fkey(1), 0}, {read, plat::vk::SPACE, 0}}},
        {"focus lost releases keys but keeps their taps",
         {{down, p, 0}, {release_all, 0, 0}, {read, p, int16_t(0x8001)}, {read, p, 0}}},
        {"either shift holds and latches the generic one",
         {{down, plat::vk::RSHIFT, 0}, {down, plat::vk::LSHIFT, 0}, {up, plat::vk::RSHIFT, 0},
          {read, plat::vk::SHIFT, int16_t(0x8001)}, {up, plat::vk::LSHIFT, 0}, {read, plat::vk::SHIFT, 0}}},
        {"the generic control latches again on a new press",
         {{down, plat::vk::LCONTROL, 0}, {up, plat::vk::LCONTROL, 0}, {read, plat::vk::CONTROL, int16_t(0x8001)},
          {down, plat::vk::RCONTROL, 0}, {up, plat::vk::RCONTROL, 0}, {read, plat::vk::CONTROL, int16_t(0x8001)}}},
        {"codes out of range read nothing", {{down, 0, 0}, {down, 256, 0}, {read, 0, 0}, {read, 256, 0}, {read, -1, 0}}},
    };
    for (const KeyCase& c : cases) {
        // A fresh set per case keeps one case's held keys and unread taps out of the next.
        plat::KeyLatches keys;
        // The index counts every step, not just reads, so a failure message points at the step's
        // place in its case's list.
        int step = 0;
        for (const KeyStep& s : c.steps) {
            switch (s.kind) {
            case down: plat::note_key(&keys, s.vk, true); break;
            case up: plat::note_key(&keys, s.vk, false); break;
            case read: EXPECT_EQ(plat::read_key(&keys, s.vk), s.expected) << c.name << ", step " << step; break;
            case release_all: plat::release_keys(&keys); break;
            case drop: plat::drop_taps(&keys); break;
            }
            ++step;
        }
    }
}

}  // namespace
