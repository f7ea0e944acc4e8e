// The batch kinds of the particle drawing: sprite quads and points appended to the pool's own
// batches on the simulation worker, with no GL call. The main thread draws the batches.
#pragma once

#include "hud/particle_pools.h"

// A landscape mote at the prepared x, y (zone offset added) over the given ground: its swimming,
// turned sprite, the echo over a creature (infection mode), two satellites (list 808) and a
// point. Over flattened ground, or in a zone that moved or is not drawn (infection mode), it
// fades and its life is cut short.
void draw_landscape_mote(ParticlePool* pool, Particle* particle, const float at[3], float ground);
// A creature mote: a pulsing square under its creature, between -5000 and -25.
void draw_creature_mote(ParticlePool* pool, const Particle& particle, const float at[3]);
