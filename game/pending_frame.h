// Culling queries the lifts call, kept minimal until the frame's culling is built.
#pragma once

struct World;

// Adds draw_origin to the point in place; true when the sphere is in the frustum (always
// while culling is off).
bool test_sphere_in_frustum(World* w, float point[3], float radius);
// Adds draw_origin to the point in place; its distance from the eye.
float get_eye_distance(World* w, float point[3]);
