#include "hud/particle_passes.h"

// The particle drawing comes with the particle renderers; until then a pass draws and steps
// nothing and the emitters add nothing.
void run_particle_pass(ParticlePool*, uint8_t, uint8_t, int32_t) {}

void run_ambient_batch_pass() {}

void emit_dual_ring_particles(const float*) {}
