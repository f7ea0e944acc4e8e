#include "hud/camera.h"

float view_zoom = 0.8f;

void set_camera_view(World*, float) {}
