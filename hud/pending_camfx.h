// Camera and particle-pool entry points that the camera and effects work provides; until it
// lands here they are declared, and defined minimally in pending_camfx.cpp.
#pragma once

#include <cstdint>

struct ParticlePool;

// The camera eye and target of the current frame (set_camera_view writes them).
extern float eye_position[3];
extern float look_at_point[3];

// The two particle pools and the level build's reset of one.
extern ParticlePool effect_particles;
extern ParticlePool ambient_particles;
void reset_particle_pool(ParticlePool* pool);
