// The view kept for the code that maps window points to eye space: the size of the window's
// viewport and the last modelview, projection and viewport read from GL (main thread).
#pragma once

#include <cstdint>

extern int32_t viewport_width, viewport_height;
extern double view_modelview_matrix[16], view_projection_matrix[16];
extern int32_t view_viewport[4];

// Reads GL's modelview, projection and viewport into the three view_* cells.
void keep_view_state();
