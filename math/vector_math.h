// 2D and 3D vectors, 3x3 rotation matrices and the direction warp. Single precision throughout.
// Normalising a vector that is too short replaces it with a random direction from the
// random stream, so those calls advance the stream exactly in that case.
#pragma once

#include <cmath>
#include <cstdint>

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Row-major, m[0..2] is row 0; acts on column vectors (v' = M v).
struct Matrix3 {
    float m[9] = {};
};

constexpr float k_full_turn = 6.283f;
constexpr float k_half_turn = 3.1415f;
constexpr float k_quarter_turn = 1.57075f;
// Radians to degrees for rotate_matrix (180 / 3.1415).
constexpr float k_radians_to_degrees = 57.29746943f;
constexpr double k_radians_to_degrees_d = 57.29746943134569;  // 360 / 6.283 in double

Vec2 init_vec2(Vec2* v);
Vec3 init_vec3(Vec3* v);

inline Vec3 sub3(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 black3{0.0f, 0.0f, 0.0f};
inline Vec3 grey3(float g) { return Vec3{g, g, g}; }
inline float length3(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline float distance3(Vec3 a, Vec3 b) { return length3(sub3(a, b)); }
inline float dot2(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Length below 1e-5: v becomes make_random_vec3 (three draws, positive octant) first.
Vec3 normalize_vec3(Vec3* v);
// Length below 1e-7: v becomes make_random_vec2(1.0, signed) (four draws) first.
Vec2 normalize_vec2(Vec2* v);
// v normalised as normalize_vec3 / normalize_vec2 do when that takes no draw, and true; a
// vector they would replace by a random one (shorter than their threshold, or NaN) is left
// as it is, and false. Safe in parallel loops.
bool normalize_vec3_without_draw(Vec3* v);
bool normalize_vec2_without_draw(Vec2* v);
// out = v normalised as normalize_vec2 does; v is unchanged.
void make_unit_vec2(Vec2 v, Vec2* out);
// Length below 1e-5: v = out = (1, 0) without a draw; else v normalised and copied to out.
void normalize_vec2_or_x(Vec2* v, Vec2* out);
// Turns v counter-clockwise by angle (x towards y).
void rotate_vec2(Vec2* v, float angle);

// Rotation about a unit axis.
void build_axis_angle_matrix3(Matrix3* out, Vec3 axis, float angle);
void extract_axis_angle(const Matrix3& m, Vec3* axis, float* angle);
// a = a b (b may be a).
void multiply_matrix3(Matrix3* a, const Matrix3& b);
// The mixing product of the landscape textures (b may be a).
void multiply_matrix3_reversed(Matrix3* a, const Matrix3& b);
// axis = normalised a x b, angle = acos(a . b) (returned too).
float compute_axis_angle_between(Vec3 a, Vec3 b, Vec3* axis, float* angle);
// Axis and angle of a quarter turn about x followed by a turn about z to face heading.
void compose_quarter_turn_axis_angle(Matrix3* work, Vec3* axis, float* angle, Vec2 heading);
// Closed-form distortion of direction d (normalised in place when longer than 1e-5).
Vec3 warp_direction(Vec3* out, int mode, Vec3* d, float t);
