// Formula cycle builders and per-frame formula oscillators.
#include "audio/formula_osc.h"

#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/voice.h"
#include "math/block_trig.h"
#include "math/float_convert.h"

namespace {

// TURN is 6.283, a truncated two pi, so each "turn" of phase in this code falls slightly short of
// a full circle; TURN_SQUARED below is TURN times TURN rounded to float.
constexpr float TURN = 6.283f;
constexpr float TURN_SQUARED = 39.47609f;
// Per-point scale the builders apply to their parameters, so each successive point's parameters
// are 1/1280 larger than the one before and the cycle's shape drifts slowly across its length.
constexpr float DEFAULT_GROWTH = 1.0f + 1.0f / 1280.0f;

struct Params {
    float a, b, c;
};

// Uses C++ remainder, which keeps the sign of the dividend, so a negative q gives a negative
// parameter: a lies in (-12/13, 12/13), b in (-14/15, 14/15) and c in (-16/17, 16/17). For
// example, q1 = 20 gives a = 7/13 ≈ 0.538 and q1 = -20 gives -0.538. Multiples of 13, 15 and 17
// all give zero.
Params standard_params(int32_t q1, int32_t q2, int32_t q3) {
    return {static_cast<float>(q1 % 13) / 13.0f, static_cast<float>(q2 % 15) / 15.0f,
            static_cast<float>(q3 % 17) / 17.0f};
}

inline void grow(Params* s, float factor) {
    s->a *= factor;
    s->b *= factor;
    s->c *= factor;
}

// Growth factor from the builders' float argument: x = 0 leaves the parameters unchanged, and x =
// 1.28 gives 1.01, so each point grows them by 1 percent.
inline float growth_of(float x) { return 1.0f + x / 128.0f; }

// Frame counts are taken at 44100 frames per second; the three LFOs below are cosines of that time
// at different rates, all in [-1, 1].
inline float seconds_of(int32_t p) { return static_cast<float>(p) / 44100.0f; }
inline float lfo_plain(int32_t p) { return std::cos(static_cast<float>(p) / 44100.0f); }
inline float lfo_1hz(int32_t p) { return std::cos(TURN * static_cast<float>(p) / 44100.0f); }
inline float lfo_slow(int32_t p) { return std::cos(0.15915963f * static_cast<float>(p) / 44100.0f); }

// (a - b - c) - (b - c - a) - (c - a - b), that is 3a - b - c.
inline float mix_x1(const Params& s) {
    // Evaluated term by term in float, so rounding can differ slightly from computing 3a - b - c
    // directly.
    return (s.a - s.b - s.c) - (s.b - s.c - s.a) - (s.c - s.a - s.b);
}
// (a - b - c) + (b - c - a) + (c - a - b), that is -(a + b + c).
inline float mix_x2(const Params& s) {
    return (s.a - s.b - s.c) + (s.b - s.c - s.a) + (s.c - s.a - s.b);
}

// A NaN fails both comparisons and is returned unchanged.
inline float clampf(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// ---- Rotation builders ----

struct Vec3 {
    float x, y, z;
};

struct Rotation {
    // Row-major 3 by 3 matrix; rotate multiplies it by v taken as a column vector.
    float m[3][3];
};

inline Vec3 rotate(const Rotation& r, const Vec3& v) {
    return {r.m[0][0] * v.x + r.m[0][1] * v.y + r.m[0][2] * v.z,
            r.m[1][0] * v.x + r.m[1][1] * v.y + r.m[1][2] * v.z,
            r.m[2][0] * v.x + r.m[2][1] * v.y + r.m[2][2] * v.z};
}

// When the vector is near zero, for example when all three parameters are zero, this falls back to
// the x axis so the rotation below still has a unit axis.
inline Vec3 unit_or_x(Vec3 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (static_cast<double>(len) < 0.00001) return {1.0f, 0.0f, 0.0f};
    return {v.x / len, v.y / len, v.z / len};
}

// The rotation about the unit axis of (a, b, c) by lfo x 6.283 / 1,280.
Rotation rotation_of(const Params& s, float lfo, Vec3* axis) {
    // Builds the axis-angle rotation matrix (Rodrigues form) from the unit axis n and the angle.
    // Because lfo is in [-1, 1], the angle is at most about 0.0049 radians, so repeated
    // application turns a vector slowly. The axis it used is also written out for the caller.
    const Vec3 n = unit_or_x({s.a, s.b, s.c});
    *axis = n;
    const float angle = lfo * 0.004908594f;
    const float co = std::cos(angle);
    const float si = std::sin(angle);
    const float t = 1.0f - co;
    const float x = n.x, y = n.y, z = n.z;
    Rotation r;
    r.m[0][0] = t * x * x + co;
    r.m[0][1] = t * x * y - si * z;
    r.m[0][2] = t * x * z + si * y;
    r.m[1][0] = t * x * y + si * z;
    r.m[1][1] = t * y * y + co;
    r.m[1][2] = t * y * z - si * x;
    r.m[2][0] = t * x * z - si * y;
    r.m[2][1] = t * y * z + si * x;
    r.m[2][2] = t * z * z + co;
    return r;
}

// ---- Modular builders ----

inline int32_t abs_rem(float x, int32_t m) { return std::abs(truncate_to_int32(x) % m); }

// k starts at 1 and grows by 1/1280 per point, so the angular term w grows along the cycle. The
// sine-derived integers give a1 in 1 to 7, b1 in 1 to 5 and d in {13, 26, 39}. Each term is a
// cosine scaled by a fraction in [0, 1), and the three are averaged, so every point lies in (-1,
// 1).
void fill_modular(WaveCycle* cycle, const Params& s, float lfo) {
    float k = 1.0f;
    for (int i = 0; i < WAVE_POINTS; ++i) {
        const int32_t h = i * i;
        const float w = k * lfo * TURN;
        const float w2 = w * w;
        const int32_t a1 = abs_rem(13.0f * std::sin(w * s.a), 7) + 1;
        const int32_t b1 = abs_rem(15.0f * std::sin(w * s.b), 5) + 1;
        const int32_t d = 13 * (abs_rem(17.0f * std::sin(w * s.c), 3) + 1);
        const float t1 = std::cos(w2 * s.a) * static_cast<float>((3 * h + 17 * a1) % (13 * b1) % 32) / 32.0f;
        const float t2 = std::cos(w2 * s.b) * static_cast<float>((5 * h + 15 * b1) % d % 64) / 64.0f;
        const float t3 = std::cos(w2 * s.c) * static_cast<float>((d + 7 * h) % (13 * a1) % 128) / 128.0f;
        cycle->points[i] = (t1 + t2 + t3) * 0.33333334f;
        k += 1.0f / 1280.0f;
    }
}

// Like fill_modular, but c comes from q3 % 8 rather than % 17, and the ranges become a1 in 1 to 3,
// b1 in 1 to 7 and d in 13 to 91 in steps of 13. The first term is a square root of a magnitude,
// so it is never negative.
void fill_modular_root(WaveCycle* cycle, int32_t q1, int32_t q2, int32_t q3, float lfo) {
    Params s = standard_params(q1, q2, q3);
    s.c = static_cast<float>(q3 % 8) / 8.0f;
    float k = 1.0f;
    for (int i = 0; i < WAVE_POINTS; ++i) {
        const int32_t h = i * i;
        const float w = k * lfo * TURN;
        const float w2 = w * w;
        const int32_t a1 = abs_rem(13.0f * std::sin(w * s.a), 3) + 1;
        const int32_t b1 = abs_rem(15.0f * std::sin(w * s.b), 7) + 1;
        const int32_t d = 13 * (abs_rem(8.0f * std::sin(w * s.c), 7) + 1);
        const float t1 = std::sqrt(std::fabs(std::cos(w2 * s.b) *
                                             static_cast<float>((5 * h + 15 * b1) % d % 64) / 64.0f));
        const float t2 = std::cos(w2 * s.a) * static_cast<float>((3 * h + 8 * a1) % (13 * b1) % 32) / 32.0f;
        const float t3 = std::cos(w2 * s.c) * static_cast<float>((d + 7 * h) % (13 * a1) % 128) / 128.0f;
        cycle->points[i] = (t1 + t2 + t3) * 0.33333334f;
        k += 1.0f / 1280.0f;
    }
}

// ---- Pulse builders ----

void fill_pulse(WaveCycle* cycle, float l) {
    // Derives a single duty value from l. w is clamped to at most 1, and n = 128 w is clamped to 0
    // to 128. Points with index below n are set to +0.3 and the rest to -0.3. For example, w = 0.5
    // gives n = 64 high points.
    const double ld = l;
    const double r = std::cos(static_cast<double>(TURN_SQUARED) * std::sin(0.777 * ld));
    const double t = std::cos(0.555 * ld);
    const double v = std::sin(0.333 * ld);
    double w = std::fabs(r * (t + v) / 2.0);
    if (w > 1.0) w = 1.0;
    int32_t n = truncate_to_int32(128.0 * w);
    if (n < 0) n = 0;
    if (n > 128) n = 128;
    for (int i = 0; i < WAVE_POINTS; ++i) cycle->points[i] = i < n ? 0.3f : -0.3f;
}

}  // namespace

// The float argument is unused. Taking abs before % keeps a, b and c in [0, 15/16], so every
// denominator below is at least 1.
void build_ratio_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    float a = static_cast<float>(std::abs(q1) % 16) / 16.0f;
    float b = static_cast<float>(std::abs(q2) % 16) / 16.0f;
    float c = static_cast<float>(std::abs(q3) % 16) / 16.0f;
    const float lfo = lfo_plain(p);
    for (int i = 0; i < WAVE_POINTS; ++i) {
        const double ad = a, bd = b, cd = c;
        const double s = ad / (bd + 1.0) + bd / (ad + 1.0) + bd / (cd + 1.0) + ad / (cd + 1.0) + cd * bd +
                         ad * bd + cd + bd + ad;
        // The sum is scaled by 1/7 and by the LFO before the sine, so the whole cycle's frequency
        // content swings with lfo_plain. Because a, b and c grow each point, later points see
        // larger sums.
        cycle->points[i] = std::sin(static_cast<float>(s / 7.0 * lfo * TURN));
        a *= DEFAULT_GROWTH;
        b *= DEFAULT_GROWTH;
        c *= DEFAULT_GROWTH;
    }
    finish_wave_cycle(cycle, true, 18);
}

// The parameters are pre-scaled by TURN, and the -4(a + b + c) term pulls the sum down as they
// grow; the result is divided by 13 rather than 7.
void build_ratio_drop_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    Params s = standard_params(q1, q2, q3);
    s.a *= TURN;
    s.b *= TURN;
    s.c *= TURN;
    const float lfo = lfo_plain(p);
    for (int i = 0; i < WAVE_POINTS; ++i) {
        const double ad = s.a, bd = s.b, cd = s.c;
        const double sum = ad / (bd + 1.0) + bd / (ad + 1.0) - 4.0 * (ad + bd + cd) + bd / (cd + 1.0) +
                           ad / (cd + 1.0) + cd * bd + ad * bd;
        cycle->points[i] = std::sin(static_cast<float>(sum / 13.0 * lfo * TURN));
        grow(&s, DEFAULT_GROWTH);
    }
    finish_wave_cycle(cycle, true, 19);
}

void build_sine_cosine_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    Params s = standard_params(q1, q2, q3);
    const float lfo = lfo_plain(p);
    for (int i = 0; i < WAVE_POINTS; ++i) {
        // l is recomputed from the grown parameters at each point, so the mix value rises steadily
        // along the cycle.
        const float l = 0.2f * mix_x1(s) * lfo;
        const double v = static_cast<double>(std::sin(TURN_SQUARED * l)) -
                         std::cos(static_cast<double>(TURN * 0.5f * l));
        cycle->points[i] = static_cast<float>(v);
        grow(&s, DEFAULT_GROWTH);
    }
    finish_wave_cycle(cycle, true, 20);
}

void build_sine_product_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    Params s = standard_params(q1, q2, q3);
    const float lfo = lfo_plain(p);
    for (int i = 0; i < WAVE_POINTS; ++i) {
        const float l = 0.2f * mix_x1(s) * lfo;
        const float o = std::sin(TURN_SQUARED * l);
        const float r = std::cos(TURN * l);
        // Because r o is at most (r² + o²)/2, this value stays in [-3, 0]. It reaches -3 when r =
        // -o with magnitude 1.
        cycle->points[i] = r * o - (r * r + o * o);
        grow(&s, DEFAULT_GROWTH);
    }
    finish_wave_cycle(cycle, true, 21);
}

void build_scaled_sine_product_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2,
                                     int32_t q3) {
    Params s = standard_params(q1, q2, q3);
    const float lfo = lfo_plain(p);
    for (int i = 0; i < WAVE_POINTS; ++i) {
        // Unlike the sine product, the LFO and the individual parameters a and b scale each trig
        // argument separately rather than scaling l.
        const float l = 0.2f * mix_x1(s);
        const float o = std::sin(TURN_SQUARED * l * s.a * lfo);
        const float r = std::cos(TURN * l * s.b * lfo);
        // With the opposite sign on r², the value spans [-1, 1.25]. The maximum, 1.25, comes at r
        // = ±1 with o = r/2.
        cycle->points[i] = r * o - (o * o - r * r);
        grow(&s, DEFAULT_GROWTH);
    }
    finish_wave_cycle(cycle, true, 22);
}

void build_rotation_root_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    Vec3 n;
    const Rotation r = rotation_of(standard_params(q1, q2, q3), lfo_plain(p), &n);
    // The start vector (z² - y², xz + xy, -xz - xy) has zero dot product with the axis n. Each
    // rotation therefore keeps it in a circle around the axis at constant length. When n is
    // exactly the x axis, including the fallback, the start vector is zero and every point is
    // zero.
    Vec3 v = rotate(r, {n.z * n.z - n.y * n.y, n.x * n.z + n.x * n.y, -n.x * n.z - n.x * n.y});
    for (int i = 0; i < WAVE_POINTS; ++i) {
        // Each point is the root of the magnitude of x, minus the roots of the magnitudes of y and
        // z, taken at successive small rotations.
        cycle->points[i] = std::sqrt(std::fabs(v.x)) - std::sqrt(std::fabs(v.y)) - std::sqrt(std::fabs(v.z));
        v = rotate(r, v);
    }
    finish_wave_cycle(cycle, true, 23);
}

void build_rotation_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    Vec3 n;
    const Rotation r = rotation_of(standard_params(q1, q2, q3), lfo_plain(p), &n);
    Vec3 v = rotate(r, {n.z * n.z - n.y * n.y, n.x * n.z + n.x * n.y, -n.x * n.z - n.x * n.y});
    for (int i = 0; i < WAVE_POINTS; ++i) {
        cycle->points[i] = v.x - v.y - v.z;
        v = rotate(r, v);
    }
    finish_wave_cycle(cycle, true, 24);
}

// d starts as a signed permutation of the axis and is then rotated each point. q starts at (1, 1,
// 1) and accumulates every earlier d, so each point is the sine of TURN times the distance between
// the current direction and that running sum.
void build_rotation_walk_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    Vec3 n;
    const Rotation r = rotation_of(standard_params(q1, q2, q3), lfo_plain(p), &n);
    Vec3 d = unit_or_x({n.x, -n.z, -n.y});
    Vec3 q = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < WAVE_POINTS; ++i) {
        const float dx = d.x - q.x, dy = d.y - q.y, dz = d.z - q.z;
        cycle->points[i] = std::sin(TURN * std::sqrt(dx * dx + dy * dy + dz * dz));
        // q is advanced with d before d is rotated, so the sum always includes the direction just
        // used.
        q = {q.x + d.x, q.y + d.y, q.z + d.z};
        d = rotate(r, d);
    }
    finish_wave_cycle(cycle, true, 25);
}

void build_modular_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    fill_modular(cycle, standard_params(q1, q2, q3), lfo_plain(p));
    finish_wave_cycle(cycle, true, 26);
}

void build_modular_root_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    fill_modular_root(cycle, q1, q2, q3, lfo_1hz(p));
    finish_wave_cycle(cycle, true, 27);
}

void build_slow_modular_root_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2,
                                   int32_t q3) {
    fill_modular_root(cycle, q1, q2, q3, lfo_slow(p));
    finish_wave_cycle(cycle, true, 28);
}

// Starts from the same t as the sine product, so t ≤ 0, and derives a chain of integers from it.
// a1 is 3 to 779, the modulus for u1 is 21 to 50, and e1 and d are each at least 3, so no
// remainder divides by zero. x only sets the per-point growth.
void build_remainder_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3) {
    Params s = standard_params(q1, q2, q3);
    const float lfo = lfo_plain(p);
    const float g = growth_of(x);
    for (int i = 0; i < WAVE_POINTS; ++i) {
        const float l = 0.2f * mix_x1(s) * lfo;
        const float o = std::sin(TURN_SQUARED * l);
        const float r = std::cos(TURN * l);
        const float t = r * o - (r * r + o * o);
        float point = t;
        const int32_t u = truncate_to_int32(std::fabs(100.0f * o));
        const int32_t n = truncate_to_int32(std::fabs(t) * 1000.0f);
        const int32_t sr = truncate_to_int32(std::fabs(100.0f * r));
        const int32_t a1 = n % 777 + 3;
        const int32_t u1 = u % (a1 % 30 + 21);
        const int32_t b1 = sr % (u1 + 3);
        const int32_t e1 = std::abs(a1 - b1 - u1) + 3;
        const int32_t d = b1 * b1 + u1 * u1 + 3;
        // Only when e1 < d is the point replaced. Since t ≤ 0, at ≤ 0 and both remainders are ≤ 0,
        // so the replacement lies in (-1, 0].
        if (e1 < d) {
            const int32_t at = truncate_to_int32(static_cast<float>(a1) * t);
            point = static_cast<float>(at % d + at % e1) / static_cast<float>(d + e1);
        }
        cycle->points[i] = point;
        grow(&s, g);
    }
    finish_wave_cycle(cycle, true, 29);
}

namespace {

// The nested cosine of both builders, for all points at once (the four functions double):
// outer = cos(6.283^2 sin(0.777 L)), c = cos(0.555 L), s = sin(0.333 L).
struct NestedCosine {
    // The s array serves two roles. nested_cosine_terms first fills it with sin(0.777 L) as an
    // input for the outer cosine, then overwrites it with sin(0.333 L).
    double outer[WAVE_POINTS], c[WAVE_POINTS], s[WAVE_POINTS];
};

// The step order matters. The outer cosine must be taken while s still holds sin(0.777 L), before
// the last sin_block overwrites it. Swapping those steps would feed the wrong values into outer.
void nested_cosine_terms(const double* l, NestedCosine* out) {
    double arg[WAVE_POINTS];
    for (int i = 0; i < WAVE_POINTS; ++i) arg[i] = 0.777 * l[i];
    sin_block(arg, out->s, WAVE_POINTS);
    for (int i = 0; i < WAVE_POINTS; ++i) arg[i] = static_cast<double>(TURN_SQUARED) * out->s[i];
    cos_block(arg, out->outer, WAVE_POINTS);
    for (int i = 0; i < WAVE_POINTS; ++i) arg[i] = 0.555 * l[i];
    cos_block(arg, out->c, WAVE_POINTS);
    for (int i = 0; i < WAVE_POINTS; ++i) arg[i] = 0.333 * l[i];
    sin_block(arg, out->s, WAVE_POINTS);
}

}  // namespace

void build_nested_cosine_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    Params s = standard_params(q1, q2, q3);
    const float lfo = lfo_1hz(p);
    double l[WAVE_POINTS];
    for (int i = 0; i < WAVE_POINTS; ++i) {
        // The product is computed in float and only then stored as a double, so l carries float
        // precision.
        l[i] = 0.2f * mix_x1(s) * lfo * TURN;
        grow(&s, DEFAULT_GROWTH);
    }
    NestedCosine t;
    nested_cosine_terms(l, &t);
    for (int i = 0; i < WAVE_POINTS; ++i) {
        const float c1 = static_cast<float>(t.outer[i]);
        const float c2 = static_cast<float>(t.c[i]);
        const float s1 = static_cast<float>(t.s[i]);
        // Averages the outer cosine and c, then multiplies by s, all in float after narrowing.
        cycle->points[i] = (c1 + c2) / 2.0f * s1;
    }
    finish_wave_cycle(cycle, true, 30);
}

void build_nested_cosine_growth_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2,
                                      int32_t q3) {
    Params s = standard_params(q1, q2, q3);
    const float lfo = lfo_1hz(p);
    const float g = growth_of(x);
    double l[WAVE_POINTS];
    for (int i = 0; i < WAVE_POINTS; ++i) {
        // Uses mix_x2, which is -(a + b + c), and the growth set by x. The combination below is
        // outer times the mean of c and s, computed in double before narrowing.
        l[i] = 0.2f * mix_x2(s) * lfo * TURN;
        grow(&s, g);
    }
    NestedCosine t;
    nested_cosine_terms(l, &t);
    for (int i = 0; i < WAVE_POINTS; ++i) cycle->points[i] = static_cast<float>(t.outer[i] * (t.c[i] + t.s[i]) / 2.0);
    finish_wave_cycle(cycle, true, 31);
}

void build_slow_pulse_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    const Params s = standard_params(q1, q2, q3);
    // The three pulse builders differ only in the time term that drives l: lfo_slow here, raw
    // seconds next, lfo_plain last. Each passes false to finish_wave_cycle, where the smooth
    // builders pass true.
    fill_pulse(cycle, 0.2f * mix_x2(s) * lfo_slow(p) * TURN);
    finish_wave_cycle(cycle, false, 32);
}

void build_drifting_pulse_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    const Params s = standard_params(q1, q2, q3);
    // seconds_of grows without bound, so l keeps drifting instead of swinging back and forth as it
    // does with an LFO.
    fill_pulse(cycle, 0.2f * mix_x2(s) * seconds_of(p) * TURN);
    finish_wave_cycle(cycle, false, 33);
}

void build_pulse_cycle(WaveCycle* cycle, int32_t p, float, int32_t q1, int32_t q2, int32_t q3) {
    const Params s = standard_params(q1, q2, q3);
    fill_pulse(cycle, 0.2f * mix_x2(s) * lfo_plain(p) * TURN);
    finish_wave_cycle(cycle, false, 34);
}

// ---- Per-frame oscillators ----

namespace {

struct FrameTerms {
    float e;  // fade-in
    float s;  // seconds
    float t;  // radians
};

// The fade-in e ramps linearly from 0 to 1 over the first 250 frames (0.004 per frame). t is
// elapsed seconds times hz times TURN, the phase of the fundamental.
FrameTerms frame_terms(int32_t p, float hz) {
    FrameTerms f;
    f.e = clampf(0.004f * static_cast<float>(p), 0.0f, 1.0f);
    f.s = seconds_of(p);
    f.t = f.s * hz * TURN;
    return f;
}

// Clamps to [-1, 1] before applying the fade-in, so the fade scales an already bounded value.
inline float finish_value(float value, float e) { return clampf(value, -1.0f, 1.0f) * e; }

}  // namespace

float compute_triple_sine_value(int32_t p, float hz, int32_t q1, int32_t q2, int32_t q3) {
    const FrameTerms f = frame_terms(p, hz);
    const Params s = standard_params(q1, q2, q3);
    // Phase-modulated sine at three times the fundamental. It is multiplied by sin(t) and by a
    // slow sine at b/2 of the phase, with the final product formed in double.
    const float h = 3.0f * f.t;
    const float m = std::sin(h * (2.0f * s.c + s.a + s.c * s.b * s.a));
    const double v = static_cast<double>(3.0f * std::sin(m * h + f.t) * std::sin(f.t)) *
                     std::sin(static_cast<double>(s.b * f.t / 2.0f));
    return finish_value(static_cast<float>(v), f.e);
}

float compute_quint_sine_value(int32_t p, float hz, int32_t q1, int32_t q2, int32_t q3) {
    const FrameTerms f = frame_terms(p, hz);
    const Params s = standard_params(q1, q2, q3);
    // Like the triple sine, but at five times the fundamental, with a cosine term g subtracted
    // from the modulated phase and an extra sine at 2c times the phase.
    const float h = 5.0f * f.t;
    const float m = std::sin((s.b * s.a * h + 2.0f) * s.c + s.a);
    const float g = std::cos((s.a - s.c - s.c + s.c * s.b * s.a) * h);
    const double v = static_cast<double>(4.0f * std::sin(m * h + f.t - g * h) * std::sin(f.t)) *
                     std::sin(static_cast<double>(2.0f * s.c * f.t)) *
                     std::sin(static_cast<double>(s.b * f.t / 2.0f));
    return finish_value(static_cast<float>(v), f.e);
}

namespace {

// x = sqrt(|x|) for n values, four at a time where the instruction set has it (the same
// correctly rounded root; the library's call also sets errno, which no value here needs).
void root_of_magnitude(float* x, int n) {
    int i = 0;
#if defined(__SSE2__)
    // An integer mask with every bit but the top set clears the float sign bit, giving the
    // magnitude before the packed square root. The loads and stores are unaligned. The scalar loop
    // finishes any values left over when n is not a multiple of four.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(x + i, _mm_sqrt_ps(_mm_and_ps(_mm_loadu_ps(x + i), magnitude)));
#endif
    for (; i < n; ++i) x[i] = std::sqrt(std::fabs(x[i]));
}

}  // namespace

void compute_octave_stack_values(int32_t p, int count, float hz, int32_t q1, int32_t q2, int32_t q3, float* out) {
    const Params s = standard_params(q1, q2, q3);
    const int32_t n = (q1 + q2 + q3) % 5 + 5;  // 1 to 9
    // A stretch of frames at once, octave by octave: the sines of all, then each frame's sum
    // in its own lane, the octaves in order.
    constexpr int STRETCH = 64;
    // Arrays hold one stretch of up to 64 frames. Nine rows of arg and sine cover the largest
    // octave count, and rows are packed at stride m, the current stretch length, not STRETCH.
    float e[STRETCH], sec[STRETCH], t[STRETCH], drift[STRETCH];
    float arg[9 * STRETCH], sine[9 * STRETCH];  // octave j of frame i at j m + i
    double q[STRETCH], sum[STRETCH];
    // The final stretch may be shorter than 64; a count of zero or less produces nothing.
    for (int first = 0; first < count; first += STRETCH) {
        const int m = count - first < STRETCH ? count - first : STRETCH;
        for (int i = 0; i < m; ++i) {
            const FrameTerms f = frame_terms(p + first + i, hz);
            e[i] = f.e;
            sec[i] = f.s;
            t[i] = f.t;
            drift[i] = (s.a + s.b) * f.s;
        }
        float octave = 1.0f;
        for (int32_t j = 0; j < n; ++j) {
            // Octave j uses 2^j times the phase plus a drift of (a + b) times seconds, so for n =
            // 9 the top octave runs at 256 times the fundamental.
            for (int i = 0; i < m; ++i) arg[j * m + i] = octave * t[i] + drift[i];
            octave *= 2.0f;
        }
        sinf_block(arg, sine, n * m);
        // sum is first used as input for sin(t/2) into q, then zeroed before accumulation. That
        // reset must stay between the two uses.
        for (int i = 0; i < m; ++i) sum[i] = static_cast<double>(t[i] / 2.0f);
        sin_block_exact(sum, q, m);
        for (int i = 0; i < m; ++i) sum[i] = 0.0;
        root_of_magnitude(sine, n * m);
        for (int32_t j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) sum[i] += static_cast<double>(sine[j * m + i] * sec[i]) * q[i];
        for (int i = 0; i < m; ++i) out[first + i] = finish_value(static_cast<float>(sum[i] / n), e[i]);
    }
}

float compute_octave_stack_value(int32_t p, float hz, int32_t q1, int32_t q2, int32_t q3) {
    float value;
    // A single frame through the block path with a count of one.
    compute_octave_stack_values(p, 1, hz, q1, q2, q3, &value);
    return value;
}

float compute_feedback_sine_value(int32_t p, float hz, int32_t q1, int32_t q2, int32_t q3) {
    const FrameTerms f = frame_terms(p, hz);
    const Params s = standard_params(q1, q2, q3);
    // The loop count is 3 or 4, because abs of a remainder by 2 is 0 or 1.
    const int32_t n = std::abs((q1 + q2 + q3) % 2) + 3;
    const float g = std::fabs(s.a + s.b);
    const double hmul = 1.333 * (s.a + s.b + s.c) + 1.777 * s.a * s.b * s.c;
    float u = 0.0f, e1 = 1.0f, v = 1.0f;
    double w = 1.0;
    for (int32_t j = 0; j < n; ++j) {
        // Each step's amplitude is the root of the previous running sum times g, with the first
        // step using 1. The frequency factor w is multiplied by hmul each step, and the phase
        // offset v accumulates u times seconds, feeding each result back into the next term.
        u = u + std::sqrt(std::fabs(e1) * g) * std::sin(static_cast<float>(w * f.t) + v * f.s);
        w = w * hmul;
        e1 = u;
        v = v + u * f.s;
    }
    return finish_value(u / static_cast<float>(n), f.e);
}

float compute_feedback_product_value(int32_t p, float hz, int32_t q1, int32_t q2, int32_t q3) {
    const FrameTerms f = frame_terms(p, hz);
    const Params s = standard_params(q1, q2, q3);
    // Two or three terms. v starts at 1 and is multiplied by hmul each step, and the first term's
    // amplitude is 1.
    const int32_t n = std::abs((q1 + q2 + q3) % 2) + 2;
    const double hmul = 0.666 * (s.a + s.b + s.c) + 1.333 * s.a * s.b * s.c;
    float u = 0.0f, e1 = 1.0f;
    double v = 1.0;
    for (int32_t j = 0; j < n; ++j) {
        const float vf = static_cast<float>(v);
        // The amplitude is the root of the previous running sum, and each term multiplies a cosine
        // and a sine whose frequencies scale with v and v².
        u = u + std::sqrt(std::fabs(e1)) * std::cos(vf * vf * f.s + vf * f.t) * std::sin(vf * f.s + vf * f.t);
        e1 = u;
        v = v * hmul;
    }
    return finish_value(u / static_cast<float>(n), f.e);
}

void compute_formula_values(int32_t sound_type, int32_t p, int count, float hz, int32_t q1, int32_t q2, int32_t q3,
                            float* out) {
    using Formula = float (*)(int32_t, float, int32_t, int32_t, int32_t);
    // The table index is sound_type minus triple_sine, so entry k serves type triple_sine + k.
    // Only offsets 0 to 4 have entries, and the table's order alone decides which function each
    // type gets.
    static const Formula formulas[5] = {compute_triple_sine_value, compute_quint_sine_value,
                                        compute_octave_stack_value, compute_feedback_sine_value,
                                        compute_feedback_product_value};
    // The octave stack takes the block path, which computes a whole stretch of frames at once.
    // Every other type is evaluated frame by frame.
    if (sound_type == static_cast<int32_t>(SoundType::octave_stack))
        return compute_octave_stack_values(p, count, hz, q1, q2, q3, out);
    const Formula formula = formulas[sound_type - static_cast<int32_t>(SoundType::triple_sine)];
    for (int i = 0; i < count; ++i) out[i] = formula(p + i, hz, q1, q2, q3);
}
