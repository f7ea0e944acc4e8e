#include "hud/particle_drawing.h"

void draw_particle(ParticlePool*, int32_t) {}
