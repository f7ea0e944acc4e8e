// The looks of the pickup markers: a turning stack of rings round a random library object
// (upgrades), a standing disc with wave rings (bombs) and a lattice with triangles (health).
// Scene worker, craft pass, in the zone's frame; every drawer restores the matrix.
#pragma once

#include <cstdint>

// frame_count: the marker's own counter (0..360). Six draws (the caller draws the brightness).
void draw_marker_stack(float x, float y, float ground, const float colour[3], float brightness,
                       int32_t frame_count);
// detail_level 3..9 picks the point ring. No draws.
void draw_wave_marker_part(float x, float y, float ground, const float colour[3], const float size[3],
                           int32_t detail_level, int32_t seed);
// detail_level 0..7; lattice level min(7, level + 3). No draws.
void draw_marker_lattice(float x, float y, float ground, int32_t detail_level, int32_t seed, const float colour[3]);
