// The height offsets, computed from the base in this order during static construction.
#include "objects/height_offsets.h"

float height_offset_base = 0.0f;
float height_offset_plus_5 = height_offset_base + 5.0f;
float height_offset_plus_10 = height_offset_base + 10.0f;
float height_offset_minus_5 = height_offset_base - 5.0f;
float height_offset_minus_20 = height_offset_base - 20.0f;
