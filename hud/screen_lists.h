// Display lists drawn at a point of the window instead of a point of the world.
//
// The point is given as fractions of the viewport (x from the left, y from the top); the
// list is drawn under an identity modelview at eye distance 500, so its size on screen
// depends only on the projection. Main thread, recording off (HUD, loading screen, splash,
// baker); while recording the anchor uses the kept projection and viewport instead of GL's.
#pragma once

#include <cstdint>

constexpr double screen_list_eye_depth = 500.0;

// The window anchor shared by the screen-anchored drawers: selects the modelview, pushes it,
// loads the identity, keeps the modelview, projection and viewport in view_* (read from GL
// when drawing at once), and returns the eye-space point that lies under the window point
// (viewport_width x fx, (viewport_height - 1) - viewport_height x fy) at eye distance
// `eye_depth`. The caller pops the matrix.
void begin_window_anchor(float fx, float fy, double eye_depth, float out[3]);

// The list at the window point in the current colour, unscaled.
void draw_list_at_screen_point(int32_t list_id, float fx, float fy);
// Sets the colour, scales, draws the list at the window point.
void draw_list_on_screen(float sx, float sy, float sz, int32_t list_id, float fx, float fy,
                         float r, float g, float b);
// The arrow (the shape library's triangle list) at the window point, turned by the angle
// (degrees, counter-clockwise on screen) about the view axis, scaled and coloured.
void draw_rotated_list_on_screen(float angle_degrees, float sx, float sy, float sz, float fx,
                                 float fy, float r, float g, float b);
