// The sample generator's recipes: what each instrument and sound effect is made of.
#pragma once

#include <vector>

#include "tools/samples/wave_file.h"

namespace samplegen {

// INS_1..INS_33 in order (the table at the head of instruments.cpp).
void build_instruments(std::vector<Sample>* out);
// SFX_1..SFX_19 in order.
void build_effects(std::vector<Sample>* out);

}  // namespace samplegen
