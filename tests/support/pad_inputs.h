// Rows of inputs for SDL's virtual game controller (platform/virtual_pad.h): the sticks and
// triggers pushed and the buttons held, set on a pad at rest.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/virtual_pad.h"

namespace padtest {

struct PadInput {
    bool axis;
    int which;  // a PadAxis or a PadButton
    int16_t value;
};
inline PadInput pushed(plat::PadAxis axis, int16_t value) { return PadInput{true, int(axis), value}; }
inline PadInput held(plat::PadButton button) { return PadInput{false, int(button), 1}; }

// The pad at rest, then `inputs`; they take effect at the next pump.
inline void set_pad(const std::vector<PadInput>& inputs) {
    for (int a = 0; a <= int(plat::PadAxis::right_trigger); ++a) plat::set_virtual_pad_axis(plat::PadAxis(a), 0);
    for (int b = 0; b <= int(plat::PadButton::dpad_right); ++b) plat::set_virtual_pad_button(plat::PadButton(b), false);
    for (const PadInput& in : inputs) {
        if (in.axis) plat::set_virtual_pad_axis(plat::PadAxis(in.which), in.value);
        else plat::set_virtual_pad_button(plat::PadButton(in.which), in.value != 0);
    }
}

}  // namespace padtest
