// Effect emitters the craft drawer calls, declared here until their own files hold them.
#pragma once

#include <cstdint>

// A ring of particles flying out from (x, y) at height z.
void emit_particle_ring(const float point[2], float height, int32_t zone);
