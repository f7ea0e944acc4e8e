/*
 * Both maze emitters have empty bodies and return at once.
 */
#include "hud/pending_mazedraw.h"

void emit_particle_ring_dense(const float*, float, int32_t, int32_t) {}
void emit_floor_cell_particle(Zone*) {}
