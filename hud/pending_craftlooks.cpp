#include "hud/pending_craftlooks.h"

void emit_particle_ring(const float*, float, int32_t) {}
