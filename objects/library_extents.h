// The x and y extents of a library object's bounds, and the scale that draws it at a wanted
// size (0 for an object without extent).
#pragma once

#include <cmath>
#include <cstdint>

#include "math/rect.h"
#include "models/model_library.h"

// slot = group x 150 + object.
inline void library_object_extents(int32_t slot, float* width, float* height) {
    const RectRecord& b = model_library.object_bounds[slot];
    *width = rect_width(b);
    *height = rect_height(b);
}

inline float scale_to_size(float wanted, float extent) { return extent == 0.0f ? 0.0f : wanted / extent; }
