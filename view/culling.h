// View-frustum culling and distance level of detail, shared by the game frame and every
// drawer (the object, particle and scene drawers include it directly): the six planes of the frame, the sphere and eye-distance tests (zone-local points
// shifted by the World's draw_origin) and the per-frame culling of the landscape meshes.
#pragma once

#include <cstdint>

struct World;

// Planes 0 right, 1 left, 2 bottom, 3 top, 4 far, 5 near; (a, b, c) of unit length, a point
// inside when a x + b y + c z + d > 0.
extern float frustum_planes[6][4];

// Main thread, GL current: the planes from GL's projection and modelview matrices.
void extract_frustum_planes();
// The planes of a projection P and modelview M (column-major, as GL gives them).
void compute_frustum_planes(const float projection[16], const float modelview[16], float out[6][4]);

// The plane test alone: s > -radius for all six planes (an undefined s is outside).
bool sphere_passes_planes(const float point[3], float radius);
// The tests below take a zone-local point, shifted by the World's draw_origin for the test;
// none changes the point it is given: no drawer reads the shifted point back, and one that
// tests a point twice (in view, then its distance) would otherwise shift it twice.
// The sphere at the point against the planes (visible while culling_off).
bool test_sphere_in_frustum(const World* w, const float point[3], float radius);
// True when the point lies farther than `limit` from the eye.
bool test_beyond_eye_distance(const World* w, const float point[3], float limit);
// The distance from the eye.
float get_eye_distance(const World* w, const float point[3]);
// 0 (finest) .. count - 1 by the distance from the eye to the sphere's surface over `step`.
int32_t compute_distance_lod(const World* w, int32_t count, float radius, float step, const float point[3]);

// Main thread, once per game frame before the first pass: the culled byte of every record
// that takes part. Exit 876459 for a record whose current buffer is not 0.
void cull_mesh_records(World* w);
