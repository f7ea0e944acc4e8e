// The parts the craft looks are built from: a ringed disc, a circle disc, a ring of sine waves,
// a rippling arch with sparks, a star glyph, a spiral sphere and a tilted ring. Each draws at
// the craft's position (x, y) at heights of its own in the caller's frame and leaves the
// matrix stack balanced. Stateless; animation comes from frame_counter, animation_phase[1],
// the seed and the random stream.
#pragma once

#include <cstdint>

// Grey disc of radius 20, a circle in the colour times b, and 15 points sprinkled round it.
// The points are drawn only at once; recording takes their 75 draws and colours all the same.
void draw_ringed_disc_part(float brightness, float x, float y, const float colour[3]);
// The unit disc scaled by s with a circle outline and 15 sprinkled points (75 draws).
void draw_circle_disc_part(float x, float y, float scale, const float colour[3]);
// 20 sine-wave frames round a circle of radius R; the frames step one per game frame.
void draw_wave_ring_part(float x, float y, const float colour[3], float ring_radius, int32_t seed);
// Three nested rippling arches, an optional disc, and 30 spark attempts (six draws each,
// three more per spark) into effect_particles.
void draw_rippling_arch_part(float brightness, const float size[3], float x, float y, const float colour[3],
                             int32_t seed, uint8_t disc, int32_t zone);
// A black disc, a random group-2 library object (one draw) and a red star.
void draw_star_glyph_part(float x, float y, const float size[3]);
// A grey spiral, a black wire sphere and a spinning circle disc.
void draw_spiral_sphere_part(float x, float y, float radius, float height, const float colour[3], int32_t seed);
// Two disc-circle-ring stacks; the upper one tilted, or turned by 720 x spin.
void draw_tilted_ring_part(float brightness, float x, float y, const float colour_a[3], const float colour_b[3],
                           float ring_radius, float spin, uint8_t tilted);
