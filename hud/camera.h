// The camera.
#pragma once

struct World;

// Loads the view of the World's camera type with the zoom.
void set_camera_view(World* w, float zoom);
