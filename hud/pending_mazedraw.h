// Particle emitters the maze and floor-grid drawers call; until the emitters land here they
// are declared, and defined empty in pending_mazedraw.cpp.
#pragma once

#include <cstdint>

struct Zone;

// A ring of kind-1 particles round a hub at 0.03-radian steps.
void emit_particle_ring_dense(const float centre[2], float radius, int32_t unused, int32_t zone_index);
// Moves the ship off a blob cell to a random free cell near it, with a puff where it was.
void emit_floor_cell_particle(Zone* zone);
