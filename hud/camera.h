// The camera.
#pragma once

struct World;

// The camera's distance factor: the zoom keys move it, the level build sets it.
extern float view_zoom;

// Loads the view of the World's camera type with the zoom.
void set_camera_view(World* w, float zoom);
