// Shared by the wave-cycle and formula-oscillator tests.
#pragma once

#include <cmath>
#include <cstring>

#include "audio/wave_cycle.h"

namespace wave_test {

// A cycle as a voice starts it: all zero, no variant yet, full fade, fade step 0.3.
inline WaveCycle fresh_cycle() {
    WaveCycle c;
    std::memset(&c, 0, sizeof c);
    c.last_variant = -1;
    c.fade = 1.0f;
    c.fade_step = 0.3f;
    return c;
}

// The sine that finish_wave_cycle's shaping multiplies point i by.
inline float shape(int i) { return std::sin(static_cast<float>(i) * 0.049085937f); }

}  // namespace wave_test
