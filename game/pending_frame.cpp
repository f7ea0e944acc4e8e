/*
 * The frustum test always reports visible, and the eye distance is always zero.
 */
#include "game/pending_frame.h"

bool test_sphere_in_frustum(World*, float*, float) { return true; }
float get_eye_distance(World*, float*) { return 0.0f; }
