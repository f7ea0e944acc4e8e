#include "hud/pending_camfx.h"

// Minimal stand-ins: an empty pool record and a reset that has nothing to empty.
struct ParticlePool {
    int32_t live_count;
};

float eye_position[3];
float look_at_point[3];
ParticlePool effect_particles;
ParticlePool ambient_particles;

void reset_particle_pool(ParticlePool* pool) { pool->live_count = 0; }
