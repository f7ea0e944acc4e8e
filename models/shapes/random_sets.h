// Random pieces shared by the start-up line, point and quad sets.
#pragma once

#include "math/vector_math.h"

// A short segment of a cloud: start (px, py, 0) in the square -0.5..0.5, end within 0.05 of it
// in x and y at a height 0.5..1.0. Nine draws: the end height's raw draw, the signed offset
// (scale 0.05), the signed start (scale 0.5).
void make_cloud_segment(Vec3* start, Vec3* end);

// A line across an axis: position = signed value of `scale`, then high = u x scale and
// low = -(u x scale). Four draws.
struct RandomBar {
    float position;
    float high;
    float low;
};
RandomBar make_random_bar(float scale);
