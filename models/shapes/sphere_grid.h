// The unit-sphere grid that every sphere list is cut from: latitude bands from the +y pole by
// longitude segments from +x towards +z, one quad per cell.
//
// A walk steps latitude h and longitude w by repeated single-precision addition and tests
// after each step (h < 3.1415, w < limit), so rounding sets the counts: an extra band may run
// past the -y pole and an extra segment may overlap the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/vector_math.h"

struct SphereGrid {
    int32_t bands = 0;
    int32_t segments = 0;
    // (bands + 1) rings x (segments + 1) edges; ring 0 is the +y pole, edge 0 longitude 0.
    std::vector<Vec3> points;

    size_t point_index(int32_t ring, int32_t edge) const {
        return static_cast<size_t>(ring) * static_cast<size_t>(segments + 1) + static_cast<size_t>(edge);
    }
    // Point index of corner k of cell (band b, segment l): 0 top left, 1 top right,
    // 2 bottom right, 3 bottom left (left is the lower longitude).
    size_t corner_index(int32_t b, int32_t l, int32_t k) const {
        return point_index(b + (k >= 2 ? 1 : 0), l + (k == 1 || k == 2 ? 1 : 0));
    }
    const Vec3& corner(int32_t b, int32_t l, int32_t k) const { return points[corner_index(b, l, k)]; }
};

// The grid of latitude step dh and longitude step dw, walking longitudes while w < limit.
// No random draws.
SphereGrid make_sphere_grid(float dh, float dw, float limit);

// A level with n cells per half turn of latitude and per full turn of longitude, covering
// `span` of longitude (6.283 full, 3.1415 half, 0.785375 wedge).
SphereGrid make_sphere_level_grid(int32_t n, float span);

// Newell's normal of a cell's four corners, normalised and turned away from the centre.
Vec3 compute_sphere_face_normal(const SphereGrid& grid, int32_t b, int32_t l);

// Texture coordinates of a corner, scaled by k: s runs once round the y axis, t from the
// xy-plane (0) towards the z axis.
void compute_sphere_texcoords(Vec3 p, float k, float* s, float* t);

// The checker family's grey of a corner, 0..0.3.
float compute_sphere_corner_grey(Vec3 p);
