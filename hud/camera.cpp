#include "hud/camera.h"

void set_camera_view(World*, float) {}
