// Particle emitters that the zone passes call; until they land here they are declared, and
// defined empty in pending_zonepass.cpp.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Landscape;
struct Particle;

// Kind-30 motes over the visible tiles of a landscape into the ambient pool. The 3 and the
// scratch particle are carried and not read.
void emit_landscape_particles(Landscape* landscape, int32_t three, float height, int32_t zone_index,
                              Particle* scratch, float phase);
// Kind-3 particles round a circle about the centre.
void emit_orbit_particles(int32_t step_count, int32_t period, Vec2 centre, int32_t zone_index);
