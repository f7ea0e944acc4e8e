// The lazer's spark lines and the hurt rings of the player overlay. Main thread, between the
// two scene passes; the lines are immediate-mode GL (nothing is drawn while recording or off
// the GL thread, but every random draw is taken), the particles go into effect_particles.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Particle;

constexpr int32_t beam_puff_particles = 20;
constexpr int32_t beam_spark_lines = 10;
constexpr int32_t hurt_puff_particles = 50;
constexpr int32_t hurt_ring_steps = 10;  // per ring; three rings in one line strip

// Ten jagged sparks from the current matrix origin along `direction` (its length is the
// reach), and on frame 1 a puff of twenty particles from `start` (zone-local when zone >= 0,
// world when zone is -1). Returns |direction| - radius x 0.5; below 0.001 nothing happens.
float emit_beam_particles(const float start[2], const float direction[2], int32_t frame, float radius,
                          uint8_t multi, float height, int32_t zone);

// Three jagged rings round the ship in the plane z = 3.5, turned by frame x 360 / limit and
// fading to black at the limit; on frame 1 fifty blue particles at spawn_height.
void draw_hurt_rings(int32_t frame, int32_t limit, float c, Vec2 position, Vec2 velocity,
                     float radius, float spawn_height);

// The base of the effect puffs: a zeroed kind-1 particle with full life, child threshold 0.5,
// random turns, no group.
Particle make_effect_puff_particle();
// A particle seed: one draw held to 1..32767.
int32_t take_particle_seed();
