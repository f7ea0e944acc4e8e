// The camera: from the World's camera type, the ship's pose and the zoom, the eye and the
// target of the frame's view (kept in eye_position and look_at_point, world/world.h), loaded
// into the modelview matrix and kept with the projection and viewport (gl/view_state.h).
// The types are `CameraType` (world/world.h).
#pragma once

#include <algorithm>
#include <cstdint>

#include "math/vector_math.h"

struct World;

// The camera's distance factor: the zoom keys move it, the level build sets it.
extern float view_zoom;

// The zoom in the infection mode has two ceilings. The high chase views it within 0.33..0.45,
// and the zoom keys keep it there while that camera is on; switching to the high chase (the
// level build, the near-camera key) puts the kept zoom within 0.33..0.5, which the view then
// reads as 0.45 until a zoom key moves it. Both are the game's: the near-camera key from 0.8
// leaves 0.5, a zoom key never passes 0.45.
struct ZoomBounds {
    float low, high;
};
constexpr ZoomBounds infection_chase_zoom{0.33f, 0.45f};
constexpr ZoomBounds infection_switch_zoom{0.33f, 0.5f};
inline float clamp_zoom(float zoom, ZoomBounds b) { return std::clamp(zoom, b.low, b.high); }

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
