// Effect emitters the craft drawer calls, declared here until their own files hold them.
#pragma once

#include <cstdint>

// A ring of particles flying out from (x, y) at height z.
void emit_particle_ring(const float point[2], float height, int32_t zone);
// The two hit rings around a craft at frame `stage` of its hit ring; opens its own job.
void emit_craft_hit_rings(int32_t stage, const float centre[2], float radius, int32_t zone);
// Sparks along a craft's line vector, into the render job the caller has open.
void emit_line_vertices(const float origin[2], const float vector[2]);
