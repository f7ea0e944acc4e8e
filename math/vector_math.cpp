// Vectors, 3x3 rotations and the direction warp.
#include "math/vector_math.h"

#include <cmath>

#include "math/random_stream.h"

Vec2 init_vec2(Vec2* v) {
    *v = Vec2{};
    return *v;
}

Vec3 init_vec3(Vec3* v) {
    *v = Vec3{};
    return *v;
}

namespace {

// A length compared with a threshold in double; NaN counts as shorter.
bool is_shorter(float length, double threshold) { return !(static_cast<double>(length) >= threshold); }

float length2(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Multiplies by the reciprocal instead of dividing each component. Callers only pass lengths at or
// above their threshold.
void scale_by_inverse(Vec3* v, float len) {
    float inv = 1.0f / len;
    v->x *= inv;
    v->y *= inv;
    v->z *= inv;
}

void scale_by_inverse(Vec2* v, float len) {
    float inv = 1.0f / len;
    v->x *= inv;
    v->y *= inv;
}

}  // namespace

bool normalize_vec3_without_draw(Vec3* v) {
    const float len = length3(*v);
    // The threshold is compared in double. A NaN length counts as shorter, so the call returns
    // false and leaves v unchanged.
    if (is_shorter(len, 1e-5)) return false;
    scale_by_inverse(v, len);
    return true;
}

Vec3 normalize_vec3(Vec3* v) {
    if (normalize_vec3_without_draw(v)) return *v;
    // Fallback components lie in 0..1, so the replacement points into the positive octant.
    make_random_vec3(v);
    float len = length3(*v);
    // All three draws 0 (1 in 2^45): any unit vector will do.
    if (!(len > 0.0f)) *v = Vec3{1.0f, 0.0f, 0.0f}, len = 1.0f;
    scale_by_inverse(v, len);
    return *v;
}

bool normalize_vec2_without_draw(Vec2* v) {
    const float len = length2(*v);
    if (is_shorter(len, 1e-7)) return false;
    scale_by_inverse(v, len);
    return true;
}

Vec2 normalize_vec2(Vec2* v) {
    if (normalize_vec2_without_draw(v)) return *v;
    // These are signed draws, so the replacement can point into any quadrant.
    make_random_vec2(v, 1.0f, true);
    float len = length2(*v);
    if (!(len > 0.0f)) *v = Vec2{1.0f, 0.0f}, len = 1.0f;
    scale_by_inverse(v, len);
    return *v;
}

void make_unit_vec2(Vec2 v, Vec2* out) {
    *out = v;
    normalize_vec2(out);
}

// Unlike normalize_vec2, the threshold is 1e-5 and the fallback is the fixed x axis, so the random
// stream is never touched.
void normalize_vec2_or_x(Vec2* v, Vec2* out) {
    float len = length2(*v);
    if (is_shorter(len, 1e-5)) {
        *v = Vec2{1.0f, 0.0f};
    } else {
        float inv = 1.0f / len;
        v->x *= inv;
        v->y *= inv;
    }
    *out = *v;
}

void rotate_vec2(Vec2* v, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    // Both new components are computed from the old ones before either is written; writing x first
    // would give y a wrong value.
    float x = v->x * c - v->y * s;
    float y = v->x * s + v->y * c;
    v->x = x;
    v->y = y;
}

// This is Rodrigues' rotation formula written out, and it needs a unit axis. An angle of 0 gives c
// = 1 and k = 0, which yields the identity.
void build_axis_angle_matrix3(Matrix3* out, Vec3 axis, float angle) {
    float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    float ax = axis.x, ay = axis.y, az = axis.z;
    float* m = out->m;
    m[0] = ax * ax * k + c;
    m[1] = ax * ay * k - az * s;
    m[2] = ax * az * k + ay * s;
    m[3] = ax * ay * k + az * s;
    m[4] = ay * ay * k + c;
    m[5] = ay * az * k - ax * s;
    m[6] = ax * az * k - ay * s;
    m[7] = ay * az * k + ax * s;
    m[8] = az * az * k + c;
}

void extract_axis_angle(const Matrix3& mat, Vec3* axis, float* angle) {
    const float* m = mat.m;
    *angle = std::acos((m[8] + m[4] + m[0] - 1.0f) * 0.5f);
    float q = 2.0f * std::sin(*angle);
    // A NaN or near-zero q cannot be divided by, so these cases report the x axis and no turn.
    if (std::isnan(q) || std::fabs(static_cast<double>(q)) < 1e-10) {
        *axis = Vec3{1.0f, 0.0f, 0.0f};
        *angle = 0.0f;
        return;
    }
    float inv = 1.0f / q;
    *axis = Vec3{(m[7] - m[5]) * inv, (m[2] - m[6]) * inv, (m[3] - m[1]) * inv};
    normalize_vec3(axis);
}

void multiply_matrix3(Matrix3* a, const Matrix3& b) {
    // Results go to a temporary first, so b may be the same matrix as a.
    Matrix3 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.m[3 * i + j] = a->m[3 * i] * b.m[j] + a->m[3 * i + 1] * b.m[3 + j] +
                             a->m[3 * i + 2] * b.m[6 + j];
    *a = t;
}

void multiply_matrix3_reversed(Matrix3* a, const Matrix3& b) {
    Matrix3 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int s = 0; s < 3; ++s)
                t.m[3 * i + j] = a->m[3 * (i % (j + 1)) + (s % (j + 1))] *
                                     b.m[3 * (s % (i + 1)) + (j % (s + 1))] +
                                 t.m[3 * (i % (s + 1)) + (j % (i + 1))];
    *a = t;
}

float compute_axis_angle_between(Vec3 a, Vec3 b, Vec3* axis, float* angle) {
    *axis = Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    // Parallel or opposite inputs give a zero cross product, which normalize_vec3 replaces with a
    // random axis at the cost of three draws. acos returns NaN if the dot product leaves -1..1, so
    // a and b need to be unit vectors.
    normalize_vec3(axis);
    *angle = std::acos(dot3(a, b));
    return *angle;
}

void compose_quarter_turn_axis_angle(Matrix3* work, Vec3* axis, float* angle, Vec2 heading) {
    // theta is the heading's angle in 0..k_full_turn: acos gives 0..π, and a negative y reflects
    // it. Heading (0,-1) gives acos 0 ≈ 1.5708, so theta ≈ 4.712.
    float theta = std::acos(heading.x);
    if (-heading.y > 0.0f) theta = k_full_turn - theta;
    Matrix3 rx;
    build_axis_angle_matrix3(work, Vec3{0.0f, 0.0f, 1.0f}, theta);
    build_axis_angle_matrix3(&rx, Vec3{1.0f, 0.0f, 0.0f}, k_quarter_turn);
    // work becomes Rz·Rx, which, applied to a column vector, turns about x first.
    multiply_matrix3(work, rx);
    extract_axis_angle(*work, axis, angle);
}

Vec3 warp_direction(Vec3* out, int mode, Vec3* d, float t) {
    // d is normalised in place, so the caller's vector changes.
    if (static_cast<double>(length3(*d)) > 1e-5) normalize_vec3(d);
    Vec3 v = *d;
    *out = Vec3{};
    float e = k_full_turn * t;
    float a = e * v.x, b = e * v.y, c = e * v.z;
    // With t at 0, a, b and c are all zero, so x and y are both 1 whatever d is.
    if (mode == 0) {
        out->x = std::cos(b * std::sin(c)) + std::sin(a);
        out->y = std::sin(b * std::cos(c)) + std::cos(a);
        out->z = std::sin(std::cos(out->x)) + std::cos(std::sin(out->y));
    } else {
        // Other modes apply mode 0 twice, starting from the negated scaled direction. Each inner
        // call normalises its own input.
        Vec3 w{-a, -b, -c};
        Vec3 w1;
        warp_direction(&w1, 0, &w, t);
        warp_direction(out, 0, &w1, t);
    }
    // A result too short to normalise falls back to the normalised input.
    if (static_cast<double>(length3(*out)) > 1e-5)
        normalize_vec3(out);
    else
        *out = *d;
    return *out;
}
