// What play asks of a landscape: the cell under a point, ground heights, the normal and
// orientation, a ray march, blocking and marks; and the release of its GL objects. Plain
// functions of the record and a point: no allocation, no locks.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "math/vector_math.h"
#include "world/landscape.h"

// Column and row of a point (truncated, clamped to 0..1023; negative, non-finite or too large
// values give 0). The reciprocal form multiplies by 1 / width instead of dividing.
int32_t lookup_landscape_column(const RectRecord& rect, float x);
int32_t lookup_landscape_row(const RectRecord& rect, float y);
int32_t lookup_landscape_column_reciprocal(const RectRecord& rect, float x);

// Height above the zone floor of a cell for a scale and an offset: 0 without ground, 0 while
// scale x raw is below |offset|, else raw x scale + offset (never negative).
float scale_landscape_cell_height(const Landscape& landscape, int32_t index, float scale, float offset);

float get_landscape_cell_height_scaled(const Landscape& landscape, Vec2 point, const RectRecord& rect, float scale,
                                       float offset);
float get_landscape_cell_raw_height(const Landscape& landscape, Vec2 point, const RectRecord& rect);
float get_landscape_cell_height(const Landscape& landscape, Vec2 point);
void get_landscape_cell_coords(const Landscape& landscape, Vec2 point, int32_t* i, int32_t* j);
bool test_landscape_cell_flattened(const Landscape& landscape, Vec2 point);
// The island of the cell under a point: 1..255, or 0 off every island.
int16_t find_landscape_island_at(const Landscape& landscape, Vec2 point);

// The 6 x 6 block of columns i-3..i+2 and rows j-3..j+2 (each index clamped on its own).
bool test_landscape_marked_near(const Landscape& landscape, Vec2 point);
// 36 draws, one per visited position; below 0.5 the cell's mark is cleared (the ring keeps it).
void unmark_landscape_near(Landscape* landscape, Vec2 point);

// Five samples at the point and r away along the axes: their mean, or the largest.
float sample_landscape_height(const Landscape& landscape, Vec2 point, float radius, const RectRecord& rect, float scale,
                              float offset, bool mean);

// A cell blocks when it is `blocked` (blocked_counts), `shore`, `masked`, or has ground on a
// relief landscape (unless ground_ignored).
bool test_landscape_cell_blocks(const Landscape& landscape, int32_t index, bool ground_ignored, bool blocked_counts);
bool test_landscape_blocked(const Landscape& landscape, Vec2 point, float half_size, bool ground_ignored,
                            bool blocked_counts);
// Distance to the nearest blocking cell's low corner within 60, else 60.
float get_nearest_blocked_cell_distance(const Landscape& landscape, Vec2 point, bool ground_ignored,
                                        bool blocked_counts);

Vec3 get_landscape_normal(const Landscape& landscape, Vec3* normal, Vec2 point, float distance, const RectRecord& rect,
                          float scale);
// The turn that brings +z onto the ground normal.
void get_landscape_orientation(const Landscape& landscape, Vec3* axis, float* angle, Vec2 point, float distance,
                               const RectRecord& rect, float scale);
// Marches origin + t v for t = 0.05, 0.08, ..: true at the first sample at or below the ground
// (or below -2), with the offset of the sample before it; false with offset v.
bool march_ray_to_landscape(const Landscape& landscape, Vec3 origin, Vec3 vector, Vec3* offset, float radius,
                            const RectRecord& rect, float scale);

// Deletes the landscape's lists and textures, frees its tile buffers, releases the buffer
// objects of the mesh table and empties it. Main thread, GL current.
void free_landscape_gl(Landscape* landscape);
