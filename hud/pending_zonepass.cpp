/*
 * Both zone-pass emitters have empty bodies and spawn no particles.
 */
#include "hud/pending_zonepass.h"

void emit_landscape_particles(Landscape*, int32_t, float, int32_t, Particle*, float) {}
void emit_orbit_particles(int32_t, int32_t, Vec2, int32_t) {}
