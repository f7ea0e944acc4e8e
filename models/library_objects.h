// Drawing one object of the library at a requested size, in either drawing mode.
#pragma once

#include <cstdint>

#include "models/model_library.h"

// Scales the current matrix so the object's bounds span w x h, then calls its list: style 0
// the full object, 1..6 the impostor of that level (clamped). The scale stays applied.
void draw_library_object(const ModelLibrary* lib, int32_t style, int32_t group, int32_t index, float w, float h);
// The same between push_matrix and pop_matrix.
void draw_library_object_pop(const ModelLibrary* lib, int32_t style, int32_t group, int32_t index, float w,
                             float h);
