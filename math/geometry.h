// Geometric tests and measures on points, segments, quads and triangles. Single precision
// unless stated; thresholds marked double compare the float converted to double. Only
// make_random_offset_point always draws from the random stream; the direction tests draw
// only when a direction is too short to normalise.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

void compute_quad_bounding_sphere(Vec3 c0, Vec3 c1, Vec3 c2, Vec3 c3, float* radius, Vec3* centre);
void compute_triangle_bounding_sphere(Vec3 c0, Vec3 c1, Vec3 c2, float* radius, Vec3* centre);
// Scales the four corners about their mean.
void scale_quad_about_centre(Vec3* c0, Vec3* c1, Vec3* c2, Vec3* c3, float factor);

float measure_point_segment_distance(Vec2 start, Vec2 end, Vec2 point);
float measure_point_triangle_distance(Vec3 point, Vec3 corner0, Vec3 corner1, Vec3 corner2);
// Closest points of two segments: p0 + s (p1 - p0) and q0 + t (q1 - q0). Always true.
bool measure_segment_distance2(Vec2 p0, Vec2 p1, Vec2 q0, Vec2 q1, float* distance, float* s, float* t);
bool measure_segment_distance3(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1, float* distance, float* s, float* t);

// A circle of radius at start moving by motion against a point.
bool test_circle_line_contact(Vec2 start, Vec2 motion, Vec2 point, float radius, Vec2* projection,
                              Vec2* foot);
bool test_same_direction2(Vec2 p, Vec2 q);
bool test_parallel2(Vec2 from, Vec2 direction, Vec2 to);
// False only when c and d lie strictly on opposite sides of line ab, each 1e-4 from it.
bool test_projections_opposed(Vec2 a, Vec2 b, Vec2 c, Vec2 d);
// Unit normal of edge ab on target's side; true when it is the left-hand normal.
bool compute_edge_normal_towards(Vec2 a, Vec2 b, Vec2 target, Vec2* normal);
// Convex quad.
bool test_point_in_quad2(Vec2 point, Vec2 c0, Vec2 c1, Vec2 c2, Vec2 c3);
inline bool test_in_range(int a, int lo, int hi) { return lo <= a && a <= hi; }

// Counter-clockwise angle from unit a to unit b, 0..6.283.
float measure_angle_between2(Vec2 a, Vec2 b);
float measure_angle_between2_deg(Vec2 a, Vec2 b);

// Three draws: base + offset x (100..200) turned by up to a quarter turn either way.
Vec2 make_random_offset_point(Vec2* out, Vec2 base, Vec2 offset);

// Crossing of segments ab and cd, excluding a and c themselves; parallel segments report an
// end of cd only with accept_overlap. out is written only when true.
bool intersect_segments2(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2* out, bool accept_overlap);
// Bounding-box rejection then crossing point; collinear pairs give the midpoint of the
// first points. Outputs unchanged when false.
bool compute_segment_intersection_point(float x1, float y1, float x2, float y2, float x3, float y3,
                                        float x4, float y4, float* x, float* y);

// Midpoint circle into grid[row * width + column], points clamped onto the grid's border.
void rasterize_circle(int cx, int cy, int r, int32_t* grid, int width, int height, int32_t value);
// The side offset of a thin quad along pq, width long, across q - p (0.01 on every axis where
// the cross products vanish).
Vec3 compute_segment_side_offset(Vec3 p, Vec3 q, float width);
// Thin quad along pq: c0 = p, c1 = p + offset, c2 = q + offset, c3 = q.
void build_segment_quad(Vec3 p, Vec3 q, Vec3* c0, Vec3* c1, Vec3* c2, Vec3* c3, float width);
