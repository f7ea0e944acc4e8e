// The x and y extents of a library object's bounds, and the scale that draws it at a wanted
// size (0 for an object without extent).
#pragma once

#include <cmath>
#include <cstdint>

#include "models/model_library.h"

// slot = group x 150 + object.
inline void library_object_extents(int32_t slot, float* width, float* height) {
    const RectRecord& b = model_library.object_bounds[slot];
    *width = std::fabs(b.c2.x - b.c0.x);
    *height = std::fabs(b.c0.y - b.c1.y);
}

inline float scale_to_size(float wanted, float extent) { return extent == 0.0f ? 0.0f : wanted / extent; }
