// Shared by the platform type drawers (this folder only): the platform's zone and view point,
// the wall geometry of a box side, the panel placement and the body ending.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Platform;
struct Zone;

// What every type drawer reads besides the platform: its zone (never null here) and the point
// its visibility tests take, the centre at the zone's base height.
struct PlatformFrame {
    Platform* platform;
    Zone* zone;
    Vec3 point;
};

// The view tests (view/culling.h) at the frame's point.
bool platform_in_frustum(const PlatformFrame& f, float radius);
bool platform_beyond(const PlatformFrame& f, float limit);
float platform_eye_distance(const PlatformFrame& f);
int32_t platform_lod(const PlatformFrame& f, int32_t count, float start, float step);

// A side wall on outline segment i: 5 shorter at each end, moved 5 towards the centre.
struct WallSide {
    Vec3 start_low, start_high, end_low, end_high;  // S' + n, E' + n at z -5 and -5 + height
    Vec2 step_in;     // n: 5 units towards the centre
    Vec2 middle;      // (S + E) / 2
    float length;     // |E - S|
    float heading;    // degrees of E - S from +x, 0..360
};
// Draws as the Part's wall does: normalising takes draws only for segments too short.
WallSide make_wall_side(const Platform& p, int32_t segment, float height);
// Quad corners of the wall moved by k steps in: start low, start high, end high, end low.
void wall_corners(const WallSide& w, float k, Vec3 out[4]);
// push_matrix, translate to (point, z), turn by the heading, stand the panel up.
void place_panel(Vec2 point, float z, float heading);

// The near body list (far: the far one) under the current state, colour black.
void draw_body_ending(Platform* p, bool far);

// u(k) = k / 32767.
inline float unit_of(int32_t k) { return static_cast<float>(k) / 32767.0f; }
// a mod m in 0..m - 1 for m > 0.
inline int32_t positive_mod(int32_t a, int32_t m) { return ((a % m) + m) % m; }
// The fraction of two counters in floating point; a zero denominator gives 0.
inline float counter_fraction(int32_t a, int32_t b) {
    return b == 0 ? 0.0f : static_cast<float>(a) / static_cast<float>(b);
}

// The type drawers, after the shader push.
void draw_box_platform(const PlatformFrame& f);        // types 1, 2
void draw_pad_platform(const PlatformFrame& f);        // type 3
void draw_double_box_platform(const PlatformFrame& f);  // type 4
void draw_crown_platform(const PlatformFrame& f);      // type 5
void draw_core_platform(const PlatformFrame& f);       // type 6
void draw_sphere_platform(const PlatformFrame& f);     // type 7
void draw_bar_platform(const PlatformFrame& f);        // type 8
void draw_strip_platform(const PlatformFrame& f);      // type 9
void draw_ring_platform(const PlatformFrame& f);       // type 10
void draw_island_platform(const PlatformFrame& f);     // type 11
void draw_gate_platform(const PlatformFrame& f);       // types 12, 13
