/*
 * Empty bodies: the three craft-look emitters return without drawing anything.
 */
#include "hud/pending_craftlooks.h"

void emit_particle_ring(const float*, float, int32_t) {}
void emit_craft_hit_rings(int32_t, const float*, float, int32_t) {}
void emit_line_vertices(const float*, const float*) {}
