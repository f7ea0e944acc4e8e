// The camera: from the World's camera type, the ship's pose and the zoom, the eye and the
// target of the frame's view (kept in eye_position and look_at_point, world/world.h), loaded
// into the modelview matrix and kept with the projection and viewport (gl/view_state.h).
//
// Types: 4 high chase, 5 low chase, 6 very low chase (the three are smoothed from call to
// call), 7 straight down and turning, 8 steeply down from just behind, 10 top view.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct World;

// The camera's distance factor: the zoom keys move it, the level build sets it.
extern float view_zoom;

constexpr int32_t camera_high_chase = 4;
constexpr int32_t camera_low_chase = 5;
constexpr int32_t camera_very_low_chase = 6;
constexpr int32_t camera_turning_down = 7;
constexpr int32_t camera_behind_down = 8;
constexpr int32_t camera_top_view = 10;

// Eye heights of the high chase in the infection mode.
constexpr float camera_high_chase_floor = 0.0f;
constexpr float camera_high_chase_ceiling = 1750.0f;

// What the camera loads: nothing (identity, an unknown type), a look-at view, or the turning
// view of type 7 (a turn about z, then a translation).
enum CameraViewKind : uint8_t { camera_view_identity, camera_view_look_at, camera_view_turning };

struct CameraView {
    CameraViewKind kind = camera_view_identity;
    Vec3 eye, target, up;       // look-at
    float turn_degrees = 0.0f;  // turning
    Vec3 translation;           // turning
};

// The view of the World's camera type for this call: updates eye_position, look_at_point and
// the high chase's view hold. No GL.
CameraView compute_camera_view(const World* w, float zoom);
// Identity modelview, then the view (main thread, recording off).
void load_camera_view(const CameraView& view);
// compute_camera_view, load_camera_view, then keeps the modelview, projection and viewport.
// The zoom is clamped inside the call only.
void set_camera_view(World* w, float zoom);
