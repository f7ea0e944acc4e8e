// Effect DSP for the sound device: parameter checks, coefficient set-up and processing.
#include "platform/sound_effects.h"
#include "platform/prefetch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QUELB_HAVE_MXCSR 1
#endif

namespace plat {

namespace {

constexpr double two_pi = 6.283185307179586;

// Small vectors: two doubles (left and right) and four floats (four reverb lines).
typedef double v2d __attribute__((vector_size(16)));
typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

bool in_range(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

inline v4f load4(const float* p) {
    v4f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, v4f v) { std::memcpy(p, &v, sizeof v); }

// Lanes to rows: after it a[j] holds what lane j of a, b, c and d held.
inline void transpose4(v4f& a, v4f& b, v4f& c, v4f& d) {
#if defined(__SSE__)
    __m128 r0 = a, r1 = b, r2 = c, r3 = d;
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    a = r0;
    b = r1;
    c = r2;
    d = r3;
#else
    const v4f m[4] = {a, b, c, d};
    a = v4f{m[0][0], m[1][0], m[2][0], m[3][0]};
    b = v4f{m[0][1], m[1][1], m[2][1], m[3][1]};
    c = v4f{m[0][2], m[1][2], m[2][2], m[3][2]};
    d = v4f{m[0][3], m[1][3], m[2][3], m[3][3]};
#endif
}

int32_t ms_to_frames(float ms) { return int32_t(std::lround(double(ms) * SOUND_RATE / 1000.0)); }

float db_to_gain(double db) { return float(std::pow(10.0, db / 20.0)); }

// ---- Parametric EQ: a peaking biquad, bandwidth in semitones -------------------------------
// y = b0 x + b1 x1 + b2 x2 - a2 y2 - a1 y1, both channels at once, in double.

struct EqLanes {
    v2d b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

EqLanes load_eq(const EqState* s) {
    EqLanes q;
    q.b0 = v2d{s->b0, s->b0};
    q.b1 = v2d{s->b1, s->b1};
    q.b2 = v2d{s->b2, s->b2};
    q.a1 = v2d{s->a1, s->a1};
    q.a2 = v2d{s->a2, s->a2};
    q.x1 = v2d{s->x1[0], s->x1[1]};
    q.x2 = v2d{s->x2[0], s->x2[1]};
    q.y1 = v2d{s->y1[0], s->y1[1]};
    q.y2 = v2d{s->y2[0], s->y2[1]};
    return q;
}

void store_eq(EqState* s, const EqLanes& q) {
    for (int c = 0; c < 2; ++c) {
        s->x1[c] = q.x1[c];
        s->x2[c] = q.x2[c];
        // Keep tiny tails from turning into denormals in double state.
        s->y1[c] = std::fabs(q.y1[c]) < 1e-30 ? 0.0 : q.y1[c];
        s->y2[c] = std::fabs(q.y2[c]) < 1e-30 ? 0.0 : q.y2[c];
    }
}

inline v2d eq_step(EqLanes& q, v2d in) {
    const v2d partial = q.b0 * in + q.b1 * q.x1 + q.b2 * q.x2 - q.a2 * q.y2;
    const v2d y = partial - q.a1 * q.y1;
    q.x2 = q.x1;
    q.x1 = in;
    q.y2 = q.y1;
    q.y1 = y;
    return y;
}

inline v2d load_frame(const float* x) { return v2d{double(x[0]), double(x[1])}; }

// Both lanes rounded to single precision. Written with the conversion instructions: GCC 12's
// vectoriser folds a double-float-double round trip of plain code into nothing.
inline v2d round_to_float(v2d v) {
#if defined(__SSE2__)
    return v2d(_mm_cvtps_pd(_mm_cvtpd_ps(__m128d(v))));
#else
    volatile float l = float(v[0]), r = float(v[1]);
    return v2d{double(l), double(r)};
#endif
}

inline void store_frame(float* x, v2d y) {
    x[0] = float(y[0]);
    x[1] = float(y[1]);
}

// A 0 dB filter whose output has caught up with its input passes the sound unchanged.
bool eq_passes_through(const EqState* s) {
    if (!s->neutral) return false;
    constexpr double settled = 1e-10;
    for (int c = 0; c < 2; ++c)
        if (std::fabs(s->x1[c] - s->y1[c]) > settled || std::fabs(s->x2[c] - s->y2[c]) > settled) return false;
    return true;
}

void pass_eq_through(EqState* s, const float* x, int frames) {
    for (int c = 0; c < 2; ++c) {
        const double last = x[2 * (frames - 1) + c];
        const double before = frames >= 2 ? double(x[2 * (frames - 2) + c]) : s->x1[c];
        s->x1[c] = s->y1[c] = last;
        s->x2[c] = s->y2[c] = before;
    }
}

void process_eq(EqState* s, float* x, int frames) {
    if (eq_passes_through(s)) {
        pass_eq_through(s, x, frames);
        return;
    }
    EqLanes q = load_eq(s);
    for (int i = 0; i < frames; ++i) store_frame(x + 2 * i, eq_step(q, load_frame(x + 2 * i)));
    store_eq(s, q);
}

// Two filters in a row in one pass; the same arithmetic as one after the other.
void process_eq_pair(EqState* first, EqState* second, float* x, int frames) {
    if (eq_passes_through(first) || eq_passes_through(second)) {
        process_eq(first, x, frames);
        process_eq(second, x, frames);
        return;
    }
    EqLanes p = load_eq(first), q = load_eq(second);
    for (int i = 0; i < frames; ++i) {
        const v2d mid = eq_step(p, load_frame(x + 2 * i));
        store_frame(x + 2 * i, eq_step(q, round_to_float(mid)));
    }
    store_eq(first, p);
    store_eq(second, q);
}

#if defined(__x86_64__)
// Several chains' filter pairs in one pass: each chain's two sides in two lanes of a wider
// vector of doubles, lane by lane the arithmetic of process_eq_pair (the targets below have
// no FMA, so nothing is contracted). Two chains with AVX2, four with AVX-512.
// (The helpers are always inlined into the targets: their vector returns cross no call. The
// templates are instantiated at the end of the file, so the warning stays off from here.)
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double v4d __attribute__((vector_size(32)));
typedef double v8d __attribute__((vector_size(64)));

typedef float F2 __attribute__((vector_size(8)));
typedef float F4 __attribute__((vector_size(16)));
typedef float F8 __attribute__((vector_size(32)));

// The floats of as many lanes as V has doubles.
template <class V>
struct FloatsOf;
template <>
struct FloatsOf<v4d> {
    typedef F4 type;
};
template <>
struct FloatsOf<v8d> {
    typedef F8 type;
};

template <class V>
struct EqLanesN {
    V b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

template <class V, int CHAINS>
[[gnu::always_inline]] inline EqLanesN<V> load_eq_n(EqState* const* s) {
    EqLanesN<V> q;
    V* const lanes[9] = {&q.b0, &q.b1, &q.b2, &q.a1, &q.a2, &q.x1, &q.x2, &q.y1, &q.y2};
    for (int c = 0; c < CHAINS; ++c) {
        const EqLanes one = load_eq(s[c]);
        const v2d* from[9] = {&one.b0, &one.b1, &one.b2, &one.a1, &one.a2, &one.x1, &one.x2, &one.y1, &one.y2};
        for (int k = 0; k < 9; ++k) {
            (*lanes[k])[2 * c] = (*from[k])[0];
            (*lanes[k])[2 * c + 1] = (*from[k])[1];
        }
    }
    return q;
}

template <class V, int CHAINS>
[[gnu::always_inline]] inline void store_eq_n(EqState* const* s, const EqLanesN<V>& q) {
    for (int c = 0; c < CHAINS; ++c) {
        EqLanes one;
        one.x1 = v2d{q.x1[2 * c], q.x1[2 * c + 1]};
        one.x2 = v2d{q.x2[2 * c], q.x2[2 * c + 1]};
        one.y1 = v2d{q.y1[2 * c], q.y1[2 * c + 1]};
        one.y2 = v2d{q.y2[2 * c], q.y2[2 * c + 1]};
        store_eq(s[c], one);
    }
}

template <class V>
[[gnu::always_inline]] inline V eq_step_n(EqLanesN<V>& q, V in) {
    const V partial = q.b0 * in + q.b1 * q.x1 + q.b2 * q.x2 - q.a2 * q.y2;
    const V y = partial - q.a1 * q.y1;
    q.x2 = q.x1;
    q.x1 = in;
    q.y2 = q.y1;
    q.y1 = y;
    return y;
}

// Chain c's pair (first[c], second[c]) on the frames of x[c]; no filter passes through.
// GROUPS vectors of CHAINS chains each step side by side (their recursions overlap).
template <class V, int CHAINS, int GROUPS>
[[gnu::always_inline]] inline void process_eq_pairs_n(EqState* const* first, EqState* const* second,
                                                      float* const* x, int frames) {
    EqLanesN<V> p[GROUPS], q[GROUPS];
    for (int g = 0; g < GROUPS; ++g) {
        p[g] = load_eq_n<V, CHAINS>(first + g * CHAINS);
        q[g] = load_eq_n<V, CHAINS>(second + g * CHAINS);
    }
    typedef typename FloatsOf<V>::type F;
    for (int i = 0; i < frames; ++i) {
#pragma GCC unroll 2
        for (int g = 0; g < GROUPS; ++g) {
            float* const* xg = x + g * CHAINS;
            // Each chain's frame as one 8-byte piece, the pieces side by side.
            F2 piece[CHAINS];
            for (int c = 0; c < CHAINS; ++c) std::memcpy(&piece[c], xg[c] + 2 * i, sizeof piece[c]);
            F in;
            if constexpr (CHAINS == 2) {
                in = __builtin_shufflevector(piece[0], piece[1], 0, 1, 2, 3);
            } else {
                const F4 low = __builtin_shufflevector(piece[0], piece[1], 0, 1, 2, 3);
                const F4 high = __builtin_shufflevector(piece[2], piece[3], 0, 1, 2, 3);
                in = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
            }
            // Rounded to single precision between the two filters, as process_eq_pair does.
            const V mid =
                __builtin_convertvector(__builtin_convertvector(eq_step_n(p[g], __builtin_convertvector(in, V)), F), V);
            const F y = __builtin_convertvector(eq_step_n(q[g], mid), F);
            for (int c = 0; c < CHAINS; ++c) {
                const F2 out = {y[2 * c], y[2 * c + 1]};
                std::memcpy(xg[c] + 2 * i, &out, sizeof out);
            }
        }
    }
    for (int g = 0; g < GROUPS; ++g) {
        store_eq_n<V, CHAINS>(first + g * CHAINS, p[g]);
        store_eq_n<V, CHAINS>(second + g * CHAINS, q[g]);
    }
}

// 2 or 4 chains with AVX2, 4 or 8 with AVX-512.
template <int GROUPS>
__attribute__((target("avx2"))) void process_eq_pairs_avx2(EqState* const* first, EqState* const* second,
                                                           float* const* x, int frames) {
    process_eq_pairs_n<v4d, 2, GROUPS>(first, second, x, frames);
}

template <int GROUPS>
__attribute__((target("avx512f,avx2"))) void process_eq_pairs_avx512(EqState* const* first, EqState* const* second,
                                                                     float* const* x, int frames) {
    process_eq_pairs_n<v8d, 4, GROUPS>(first, second, x, frames);
}

int vector_level() { return sound_vector_level(); }

bool has_avx2() { return vector_level() >= 1; }

// Chains the processor can take at once: 8 with AVX-512, 4 with AVX2, else 1.
int eq_chains_at_once() {
    static const int n[] = {1, 4, 8};
    return n[vector_level()];
}

// Runs the first `together` (2 to 8, no more than eq_chains_at_once()) chains' pairs side by
// side, as many as one form takes; returns how many.
int process_eq_pairs_together(EqState* const* first, EqState* const* second, float* const* x, int together,
                              int frames) {
    const bool wide = eq_chains_at_once() == 8;
    if (together == 8) {
        process_eq_pairs_avx512<2>(first, second, x, frames);
        return 8;
    }
    if (together >= 4) {
        if (wide)
            process_eq_pairs_avx512<1>(first, second, x, frames);
        else
            process_eq_pairs_avx2<2>(first, second, x, frames);
        return 4;
    }
    process_eq_pairs_avx2<1>(first, second, x, frames);
    return 2;
}
#endif

// ---- Echo: a delay line per side, feedback, optional swap of the sides on each repeat ------

void process_echo(EchoState* s, float* x, int frames) {
    float* left = s->line[0].data();
    float* right = s->line[1].data();
    const int32_t cap = ECHO_LINE_FRAMES;
    int32_t w = s->write;
    int32_t rl = w - s->delay_frames[0], rr = w - s->delay_frames[1];
    if (rl < 0) rl += cap;
    if (rr < 0) rr += cap;
    const float wet = s->wet, dry = s->dry, fb = s->feedback;
    const bool swap = s->params.pan_delay != 0;
    // The slots this block and the next write: the 2 s lines of all buffers are far larger
    // than the caches.
    const size_t ahead = size_t(std::min(2 * frames, cap - w)) * sizeof(float);
    prefetch_range(left + w, ahead);
    prefetch_range(right + w, ahead);
    for (int i = 0; i < frames;) {
        // A stretch in which none of the three positions wraps.
        const int run = std::min({frames - i, cap - w, cap - rl, cap - rr});
        float* lw = left + w;
        float* rw = right + w;
        const float* lr = left + rl;
        const float* rrd = right + rr;
        float* xi = x + 2 * i;
        int j = 0;
        if (std::min(s->delay_frames[0], s->delay_frames[1]) >= 4) {
            // Four frames at once: each reads what was written at least four frames before.
            for (; j + 4 <= run; j += 4) {
                v4f a = load4(xi + 2 * j), b = load4(xi + 2 * j + 4);
                v4f il = {a[0], a[2], b[0], b[2]}, ir = {a[1], a[3], b[1], b[3]};
                const v4f dl = load4(lr + j), dr = load4(rrd + j);
                store4(lw + j, il + fb * (swap ? dr : dl));
                store4(rw + j, ir + fb * (swap ? dl : dr));
                const v4f ol = dry * il + wet * dl, orr = dry * ir + wet * dr;
                a = v4f{ol[0], orr[0], ol[1], orr[1]};
                b = v4f{ol[2], orr[2], ol[3], orr[3]};
                store4(xi + 2 * j, a);
                store4(xi + 2 * j + 4, b);
            }
        }
        for (; j < run; ++j) {
            const float dl = lr[j], dr = rrd[j];
            const float il = xi[2 * j], ir = xi[2 * j + 1];
            lw[j] = il + fb * (swap ? dr : dl);
            rw[j] = ir + fb * (swap ? dl : dr);
            xi[2 * j] = dry * il + wet * dl;
            xi[2 * j + 1] = dry * ir + wet * dr;
        }
        i += run;
        w += run;
        rl += run;
        rr += run;
        if (w == cap) w = 0;
        if (rl == cap) rl = 0;
        if (rr == cap) rr = 0;
    }
    s->write = w;
}

// ---- Compressor: peak detector on both sides, a gain curve above the threshold, predelay ----

// a > b ? x : y without a branch (the envelope's choice is a coin toss on real sound).
inline float pick_if_greater(float a, float b, float x, float y) {
    const v4f va = {a}, vb = {b}, vx = {x}, vy = {y};
    return (va > vb ? vx : vy)[0];
}

constexpr int compressor_block = 256;

// log2 and exp2 by short series, to about 1e-7, of J vectors side by side: each step is
// taken for all of them before the next, so that their chains overlap. V is a vector of
// floats, I the ints of its lanes; every width the same arithmetic lane by lane.
template <class V, class I, int J>
[[gnu::always_inline]] inline void log2_approx_n(V* x) {
    V m[J], e[J];
    I high[J];
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) {
        I bits;
        std::memcpy(&bits, &x[j], sizeof bits);
        const I exponent = ((bits >> 23) & 0xFF) - 127;
        const I mantissa_bits = (bits & 0x7FFFFF) | 0x3F800000;
        std::memcpy(&m[j], &mantissa_bits, sizeof m[j]);  // 1 <= m < 2
        high[j] = m[j] > 1.41421356f;                     // -1 where m is halved
        m[j] = high[j] ? m[j] * 0.5f : m[j];              // sqrt 0.5 <= m <= sqrt 2
        e[j] = __builtin_convertvector(exponent - high[j], V);
    }
    V s[J], s2[J], series[J];
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) {
        s[j] = (m[j] - 1.0f) / (m[j] + 1.0f);
        s2[j] = s[j] * s[j];
        series[j] = 1.0f / 7.0f + s2[j] * (1.0f / 9.0f);
    }
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) series[j] = 1.0f / 5.0f + s2[j] * series[j];
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) series[j] = 1.0f / 3.0f + s2[j] * series[j];
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) x[j] = e[j] + s[j] * (1.0f + s2[j] * series[j]) * float(2.0 / 0.6931471805599453);
}

template <class V, class I, int J>
[[gnu::always_inline]] inline void exp2_approx_n(V* y) {
    V z[J], p[J], scale[J];
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) {
        V v = y[j] < -126.0f ? V{} - 126.0f : y[j];
        v = v > 126.0f ? V{} + 126.0f : v;
        const I n = __builtin_convertvector(v + (v < 0.0f ? V{} - 0.5f : V{} + 0.5f), I);  // nearest
        z[j] = (v - __builtin_convertvector(n, V)) * 0.6931471805599453f;  // from -0.5 .. 0.5
        const I scale_bits = (n + 127) << 23;
        std::memcpy(&scale[j], &scale_bits, sizeof scale[j]);
        p[j] = 1.0f / 720.0f + z[j] * (1.0f / 5040.0f);
    }
    constexpr float coefficients[6] = {1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f};
    for (float c : coefficients) {
#pragma GCC unroll 4
        for (int j = 0; j < J; ++j) p[j] = c + z[j] * p[j];
    }
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) y[j] = p[j] * scale[j];
}

template <int J>
inline void log2_approx(v4f* x) {
    log2_approx_n<v4f, v4i, J>(x);
}
template <int J>
inline void exp2_approx(v4f* y) {
    exp2_approx_n<v4f, v4i, J>(y);
}

#if defined(__x86_64__)
typedef float v8f __attribute__((vector_size(32)));
typedef int32_t v8i __attribute__((vector_size(32)));
typedef float v16f __attribute__((vector_size(64)));
typedef int32_t v16i __attribute__((vector_size(64)));

// Whether any lane is set.
[[gnu::always_inline]] inline bool any_lane(v4i v) {
    uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}
[[gnu::always_inline]] inline bool any_lane(v8i v) {
    return any_lane(v4i(__builtin_shufflevector(v, v, 0, 1, 2, 3) | __builtin_shufflevector(v, v, 4, 5, 6, 7)));
}
[[gnu::always_inline]] inline bool any_lane(v16i v) {
    return any_lane(v8i(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7) |
                        __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15)));
}

// compressor_gains a vector of V (eight or sixteen lanes) a step, the same gains; returns
// the frames done.
template <class V, class I>
[[gnu::always_inline]] inline int compressor_gains_wide(const CompressorState* s, const float* env, float* gain,
                                                        int frames) {
    constexpr int lanes = int(sizeof(V) / sizeof(float));
    const float inv_threshold = 1.0f / s->threshold;
    int i = 0;
    for (; i + lanes <= frames; i += lanes) {
        V e;
        std::memcpy(&e, env + i, sizeof e);
        const I over = e > s->threshold;
        V g = e * inv_threshold;
        if (any_lane(over)) {
            log2_approx_n<V, I, 1>(&g);
            g = -s->slope * g;
            exp2_approx_n<V, I, 1>(&g);
        }
        const V out = over ? s->makeup * g : V{} + s->makeup;
        std::memcpy(gain + i, &out, sizeof out);
    }
    return i;
}

__attribute__((target("avx2"))) int compressor_gains_avx2(const CompressorState* s, const float* env, float* gain,
                                                          int frames) {
    return compressor_gains_wide<v8f, v8i>(s, env, gain, frames);
}

__attribute__((target("avx2,avx512f,avx512vl"))) int compressor_gains_avx512(const CompressorState* s,
                                                                            const float* env, float* gain,
                                                                            int frames) {
    return compressor_gains_wide<v16f, v16i>(s, env, gain, frames);
}
#endif

// gain[i] = makeup x (env / threshold) ^ -slope above the threshold, else makeup; sixteen
// frames a step.
void compressor_gains(const CompressorState* s, const float* env, float* gain, int frames) {
    const float inv_threshold = 1.0f / s->threshold;
    int i = 0;
#if defined(__x86_64__)
    if (sound_vector_level() == 2)
        i = compressor_gains_avx512(s, env, gain, frames);
    else if (sound_vector_level() == 1)
        i = compressor_gains_avx2(s, env, gain, frames);
#endif
    for (; i + 16 <= frames; i += 16) {
        v4f e[4], g[4];
        v4i over[4];
        bool any = false;
        for (int j = 0; j < 4; ++j) {
            e[j] = load4(env + i + 4 * j);
            over[j] = e[j] > s->threshold;
            any |= (over[j][0] | over[j][1] | over[j][2] | over[j][3]) != 0;
            g[j] = e[j] * inv_threshold;
        }
        if (any) {
            log2_approx<4>(g);
            for (int j = 0; j < 4; ++j) g[j] = -s->slope * g[j];
            exp2_approx<4>(g);
        }
        for (int j = 0; j < 4; ++j) store4(gain + i + 4 * j, over[j] ? s->makeup * g[j] : v4f{} + s->makeup);
    }
    for (; i < frames; i += 4) {
        float tail_env[4] = {};
        std::memcpy(tail_env, env + i, sizeof(float) * size_t(std::min(4, frames - i)));
        v4f e = load4(tail_env);
        const v4i over = e > s->threshold;
        v4f g = e * inv_threshold;
        log2_approx<1>(&g);
        g = -s->slope * g;
        exp2_approx<1>(&g);
        g = over ? s->makeup * g : v4f{} + s->makeup;
        std::memcpy(gain + i, &g, sizeof(float) * size_t(std::min(4, frames - i)));
    }
}

#if defined(__x86_64__)
// A run of compressor_delay eight frames at once; returns the frames done.
__attribute__((target("avx2,avx512f,avx512vl"))) int delay_run_avx512(float* __restrict to, float* __restrict in_line,
                                                                      const float* __restrict out_line,
                                                                      const float* g, int run) {
    int j = 0;
    for (; j + 8 <= run; j += 8) {
        v16f in, out;
        v8f gains;
        std::memcpy(&in, to + 2 * j, sizeof in);
        std::memcpy(&out, out_line + 2 * j, sizeof out);
        std::memcpy(&gains, g + j, sizeof gains);
        out *= __builtin_shufflevector(gains, gains, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
        std::memcpy(to + 2 * j, &out, sizeof out);
        std::memcpy(in_line + 2 * j, &in, sizeof in);
    }
    return j;
}
#endif

int delay_run_wide(float* __restrict to, float* __restrict in_line, const float* __restrict out_line, const float* g,
                   int run) {
#if defined(__x86_64__)
    if (sound_vector_level() == 2) return delay_run_avx512(to, in_line, out_line, g, run);
#endif
    return 0;
}

// The predelay and the gains: each frame goes into the line at the write position and
// leaves it `delay_frames` later, scaled. Worked in runs in which neither position wraps
// and the run writes none of the places it reads. Returns the new write position.
int32_t compressor_delay(CompressorState* s, int32_t w, float* x, const float* gain, int frames) {
    constexpr int32_t cap = COMPRESSOR_LOOKAHEAD_FRAMES;
    const int32_t d = s->delay_frames;
    float* line = &s->line[0][0];
    if (d == 0) {
        for (int i = 0; i < frames;) {
            const int run = std::min(frames - i, cap - w);
            std::memcpy(line + 2 * w, x + 2 * i, sizeof(float) * 2 * size_t(run));
            for (int j = 0; j < run; ++j) {
                x[2 * (i + j)] *= gain[i + j];
                x[2 * (i + j) + 1] *= gain[i + j];
            }
            i += run;
            w += run;
            if (w == cap) w = 0;
        }
        return w;
    }
    int32_t r = w - d;
    if (r < 0) r += cap;
    for (int i = 0; i < frames;) {
        const int run = std::min({frames - i, cap - w, cap - r, d, cap - d});
        float* __restrict to = x + 2 * i;
        float* __restrict in_line = line + 2 * w;
        const float* __restrict out_line = line + 2 * r;
        const float* g = gain + i;
        int j = delay_run_wide(to, in_line, out_line, g, run);
        for (; j + 2 <= run; j += 2) {  // two frames at once
            const v4f in = load4(to + 2 * j);
            store4(to + 2 * j, load4(out_line + 2 * j) * v4f{g[j], g[j], g[j + 1], g[j + 1]});
            store4(in_line + 2 * j, in);
        }
        for (; j < run; ++j) {
            const float l = to[2 * j], rt = to[2 * j + 1];
            to[2 * j] = out_line[2 * j] * g[j];
            to[2 * j + 1] = out_line[2 * j + 1] * g[j];
            in_line[2 * j] = l;
            in_line[2 * j + 1] = rt;
        }
        i += run;
        w += run;
        r += run;
        if (w == cap) w = 0;
        if (r == cap) r = 0;
    }
    return w;
}

// Twice the envelope's flush level: an envelope and levels at least this keep it above.
constexpr float compressor_flush_free = 2e-20f;

// level[i] = max(|left|, |right|) of frame i; returns the lowest.
#if defined(__x86_64__)
// The first frames of compressor_levels eight at once; returns the frames done and lowers
// `lowest` to their lowest level.
__attribute__((target("avx2,avx512f,avx512vl"))) int levels_avx512(const float* x, float* level, int frames,
                                                                   float* lowest) {
    v8f low = v8f{} + *lowest;
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        v16f a;
        std::memcpy(&a, x + 2 * i, sizeof a);
        v8f l = __builtin_shufflevector(a, a, 0, 2, 4, 6, 8, 10, 12, 14);
        v8f r = __builtin_shufflevector(a, a, 1, 3, 5, 7, 9, 11, 13, 15);
        l = l < 0.0f ? -l : l;
        r = r < 0.0f ? -r : r;
        const v8f m = l > r ? l : r;
        std::memcpy(level + i, &m, sizeof m);
        low = m < low ? m : low;
    }
    for (int k = 0; k < 8; ++k) *lowest = std::min(*lowest, low[k]);
    return i;
}
#endif

float compressor_levels(const float* x, float* level, int frames) {
    v4f lowest = v4f{} + 1e30f;
    int i = 0;
#if defined(__x86_64__)
    if (sound_vector_level() == 2) {
        float low = 1e30f;
        i = levels_avx512(x, level, frames, &low);
        lowest = v4f{} + low;
    }
#endif
    for (; i + 4 <= frames; i += 4) {
        const v4f a = load4(x + 2 * i), b = load4(x + 2 * i + 4);
        v4f l = __builtin_shufflevector(a, b, 0, 2, 4, 6), r = __builtin_shufflevector(a, b, 1, 3, 5, 7);
        l = l < 0.0f ? -l : l;
        r = r < 0.0f ? -r : r;
        const v4f m = l > r ? l : r;
        store4(level + i, m);
        lowest = m < lowest ? m : lowest;
    }
    float quietest = std::min(std::min(lowest[0], lowest[1]), std::min(lowest[2], lowest[3]));
    for (; i < frames; ++i) {
        const float l = std::fabs(x[2 * i]), r = std::fabs(x[2 * i + 1]);
        level[i] = l > r ? l : r;
        quietest = std::min(quietest, level[i]);
    }
    return quietest;
}

void process_compressor(CompressorState* s, float* x, int frames) {
    float env_buf[compressor_block], gain[compressor_block];
    const float attack = s->attack_coef, attack_in = 1.0f - attack;
    const float release = s->release_coef, release_in = 1.0f - release;
    int32_t w = s->write;
    float env = s->envelope;
    for (int done = 0; done < frames; done += compressor_block) {
        const int n = std::min(compressor_block, frames - done);
        float* xb = x + 2 * done;
        // Above the envelope the attack's step is the larger of the two when the release is
        // the slower, below it the smaller: the choice is a maximum (or a minimum), no branch.
        const bool slower_release = release >= attack;
        // The levels first; the lowest tells whether the envelope can fall to the flush.
        float quietest = compressor_levels(xb, env_buf, n);
        if (slower_release && env >= compressor_flush_free && quietest >= compressor_flush_free) {
            // The envelope stays between its start and the levels: no flush to zero.
            for (int i = 0; i < n; ++i) {
                const float level = env_buf[i];
                const float rising = attack * env + attack_in * level;
                const float falling = release * env + release_in * level;
                env = rising > falling ? rising : falling;
                env_buf[i] = env;
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const float level = env_buf[i];
                const float rising = attack * env + attack_in * level;
                const float falling = release * env + release_in * level;
                if (slower_release)
                    env = rising > falling ? rising : falling;
                else
                    env = pick_if_greater(level, env, rising, falling);
                if (env < 1e-20f) env = 0.0f;
                env_buf[i] = env;
            }
        }
        compressor_gains(s, env_buf, gain, n);
        w = compressor_delay(s, w, xb, gain, n);
    }
    s->write = w;
    s->envelope = env;
}

// G groups of four compressors over the same number of frames (at most a block), each
// group's envelopes side by side in the lanes of a vector and the groups' recursions stepped
// together: each lane the arithmetic of process_compressor. Where a lane could flush or its
// release is the faster, the groups of four run on their own (and there each alone).
template <int G>
void process_compressors_n(CompressorState* const* s, float* const* x, int frames) {
    constexpr int K = 4 * G;
    float levels[K][compressor_block];
    bool together = frames <= compressor_block;
    for (int k = 0; k < K && together; ++k) {
        const float quietest = compressor_levels(x[k], levels[k], frames);
        together = s[k]->release_coef >= s[k]->attack_coef && s[k]->envelope >= compressor_flush_free &&
                   quietest >= compressor_flush_free;
    }
    if (!together) {
        if constexpr (G == 1) {
            for (int k = 0; k < 4; ++k) process_compressor(s[k], x[k], frames);
        } else {
            for (int g = 0; g < G; ++g) process_compressors_n<1>(s + 4 * g, x + 4 * g, frames);
        }
        return;
    }
    v4f attack[G], attack_in[G], release[G], release_in[G], env[G];
    for (int k = 0; k < K; ++k) {
        attack[k / 4][k % 4] = s[k]->attack_coef;
        attack_in[k / 4][k % 4] = 1.0f - s[k]->attack_coef;
        release[k / 4][k % 4] = s[k]->release_coef;
        release_in[k / 4][k % 4] = 1.0f - s[k]->release_coef;
        env[k / 4][k % 4] = s[k]->envelope;
    }
    auto step = [&](int g, v4f level) {
        const v4f rising = attack[g] * env[g] + attack_in[g] * level;
        const v4f falling = release[g] * env[g] + release_in[g] * level;
        env[g] = rising > falling ? rising : falling;
        return env[g];
    };
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        v4f f[G][4];
        for (int g = 0; g < G; ++g) {
            for (int k = 0; k < 4; ++k) f[g][k] = load4(levels[4 * g + k] + i);
            transpose4(f[g][0], f[g][1], f[g][2], f[g][3]);  // f[g][j]: frame i + j of each of the four
        }
        // The groups' recursions step side by side.
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
#pragma GCC unroll 4
            for (int g = 0; g < G; ++g) f[g][j] = step(g, f[g][j]);
        }
        for (int g = 0; g < G; ++g) {
            transpose4(f[g][0], f[g][1], f[g][2], f[g][3]);
            for (int k = 0; k < 4; ++k) store4(levels[4 * g + k] + i, f[g][k]);
        }
    }
    for (; i < frames; ++i) {
        for (int g = 0; g < G; ++g) {
            const v4f e = step(g, v4f{levels[4 * g][i], levels[4 * g + 1][i], levels[4 * g + 2][i], levels[4 * g + 3][i]});
            for (int k = 0; k < 4; ++k) levels[4 * g + k][i] = e[k];
        }
    }
    float gain[compressor_block];
    for (int k = 0; k < K; ++k) {
        s[k]->envelope = env[k / 4][k % 4];
        compressor_gains(s[k], levels[k], gain, frames);
        s[k]->write = compressor_delay(s[k], s[k]->write, x[k], gain, frames);
    }
}

// ---- Chorus: a delay swept by a sine or triangle, right side offset in phase ----------------

inline double triangle_wave(double phase) {
    phase -= std::floor(phase);
    return 4.0 * std::fabs(phase - 0.5) - 1.0;
}

// Where a delay of `delay` frames (at least 1) reads: between the frames `whole` and
// `whole` + 1 behind the write position. Each line holds its frames twice over (written at
// w and w + CHORUS_LINE_FRAMES), so a read back from the upper copy never wraps.
struct DelayTap {
    int32_t later;
    float part;
};

inline DelayTap delay_tap(int32_t w, float delay) {
    if (delay < 1.0f) delay = 1.0f;
    const int32_t whole = int32_t(delay);
    return {w + CHORUS_LINE_FRAMES - whole, delay - float(whole)};
}

// One side: reads its line at the tap, feeds back into it and mixes.
inline float chorus_side(float* line, int32_t w, const DelayTap& t, float in, float wet, float dry, float fb) {
    const float later = line[t.later];
    const float delayed = later + (line[t.later - 1] - later) * t.part;
    const float fed = in + fb * delayed;
    line[w] = fed;
    line[w + CHORUS_LINE_FRAMES] = fed;
    return dry * in + wet * delayed;
}

constexpr int chorus_block = 256;

// The shared sweep's delays for `n` frames (a multiple of four, rounded up) from a
// (cos, sin) pair set exactly: four pairs side by side, each turned four steps at a time.
#if defined(__x86_64__)
// The turning of chorus_delays with the four pairs in one vector.
__attribute__((target("avx2"))) void turn_chorus_delays_avx2(const double* seed_c, const double* seed_s, double r4c,
                                                             double r4s, float centre_frames, float sweep_frames,
                                                             float* delay, int n) {
    v4d c, sn;
    std::memcpy(&c, seed_c, sizeof c);
    std::memcpy(&sn, seed_s, sizeof sn);
    const v4f centre = v4f{} + centre_frames, sweep = v4f{} + sweep_frames;
    for (int j = 0; j < n; j += 4) {
        store4(delay + j, centre + sweep * __builtin_convertvector(sn, v4f));
        const v4d next = c * r4c - sn * r4s;
        sn = sn * r4c + c * r4s;
        c = next;
    }
}
#endif

void chorus_delays(const ChorusState* s, double c, double sn, float* delay, int n) {
    const double rc = s->step_cos, rs = s->step_sin;
    const double c2 = rc * rc - rs * rs, s2 = 2.0 * rc * rs;
    const double r4c = c2 * c2 - s2 * s2, r4s = 2.0 * c2 * s2;
    double seed_c[4], seed_s[4];
    for (int k = 0; k < 4; ++k) {
        seed_c[k] = c;
        seed_s[k] = sn;
        const double nc = c * rc - sn * rs;
        sn = sn * rc + c * rs;
        c = nc;
    }
#if defined(__x86_64__)
    if (sound_vector_level() >= 1) {
        turn_chorus_delays_avx2(seed_c, seed_s, r4c, r4s, s->centre_frames, s->sweep_frames, delay, n);
        return;
    }
#endif
    v2d c01 = {seed_c[0], seed_c[1]}, s01 = {seed_s[0], seed_s[1]};
    v2d c23 = {seed_c[2], seed_c[3]}, s23 = {seed_s[2], seed_s[3]};
    const v4f centre = v4f{} + s->centre_frames, sweep = v4f{} + s->sweep_frames;
    for (int j = 0; j < n; j += 4) {
        const v4f sines = {float(s01[0]), float(s01[1]), float(s23[0]), float(s23[1])};
        store4(delay + j, centre + sweep * sines);
        const v2d n01 = c01 * r4c - s01 * r4s, n23 = c23 * r4c - s23 * r4s;
        s01 = s01 * r4c + c01 * r4s;
        s23 = s23 * r4c + c23 * r4s;
        c01 = n01;
        c23 = n23;
    }
}

// Four frames of one side whose taps lie at least four frames back: the two frames around
// each tap, read as runs where the four share the whole part of their delay.
inline v4f chorus_taps(const float* line, int32_t at, v4i whole, v4f part) {
    v4f later, earlier;
    if (whole[0] == whole[1] && whole[0] == whole[2] && whole[0] == whole[3]) {
        later = load4(line + at - whole[0]);
        earlier = load4(line + at - whole[0] - 1);
    } else {
        for (int k = 0; k < 4; ++k) {
            later[k] = line[at + k - whole[k]];
            earlier[k] = line[at + k - whole[k] - 1];
        }
    }
    return later + (earlier - later) * part;
}

#if defined(__x86_64__)
// The four-frame steps of process_chorus eight frames at once, from the start of a run in
// which the line does not wrap, while all eight taps lie at least eight frames back; the
// same arithmetic frame by frame. Returns the frames done.
__attribute__((target("avx2"))) int chorus_eights_avx2(float* left, float* right, int32_t w, const float* delays,
                                                       float* x, int run, float wet, float dry, float fb) {
    int j = 0;
    for (; j + 8 <= run; j += 8) {
        v8f delay;
        std::memcpy(&delay, delays + j, sizeof delay);
        if (any_lane(v8i(delay < 8.0f))) break;
        const v8i whole = __builtin_convertvector(delay, v8i);
        const v8f part = delay - __builtin_convertvector(whole, v8f);
        const int32_t at = w + j + CHORUS_LINE_FRAMES;
        float* xi = x + 2 * j;
        v8f a, b;
        std::memcpy(&a, xi, sizeof a);
        std::memcpy(&b, xi + 8, sizeof b);
        const v8f in[2] = {__builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14),
                           __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15)};
        const bool same = !any_lane(v8i(whole != whole[0]));
        v8f out[2];
        for (int ch = 0; ch < 2; ++ch) {
            float* line = ch ? right : left;
            v8f later, earlier;
            if (same) {
                std::memcpy(&later, line + at - whole[0], sizeof later);
                std::memcpy(&earlier, line + at - whole[0] - 1, sizeof earlier);
            } else {
                for (int k = 0; k < 8; ++k) {
                    later[k] = line[at + k - whole[k]];
                    earlier[k] = line[at + k - whole[k] - 1];
                }
            }
            const v8f delayed = later + (earlier - later) * part;
            const v8f fed = in[ch] + fb * delayed;
            std::memcpy(line + w + j, &fed, sizeof fed);
            std::memcpy(line + at, &fed, sizeof fed);
            out[ch] = dry * in[ch] + wet * delayed;
        }
        const v8f low = __builtin_shufflevector(out[0], out[1], 0, 8, 1, 9, 2, 10, 3, 11);
        const v8f high = __builtin_shufflevector(out[0], out[1], 4, 12, 5, 13, 6, 14, 7, 15);
        std::memcpy(xi, &low, sizeof low);
        std::memcpy(xi + 8, &high, sizeof high);
    }
    return j;
}
#endif

// The last block's sweep, kept for the next chorus whose sweep stands at the same place with
// the same settings (the tracks' choruses move in step): the delays are a function of these.
struct SweepMemo {
    bool valid;
    double phase, step, step_cos, step_sin;
    float centre, sweep;
    int done, n;
    float delays[chorus_block + 4];
};
thread_local SweepMemo sweep_memo;

// The shared sine sweep's delays for the `n` frames from frame `done` of the block.
void sweep_delays(const ChorusState* s, int done, int n, float* delays) {
    SweepMemo& m = sweep_memo;
    const size_t bytes = sizeof(float) * size_t((n + 3) & ~3);  // what chorus_delays writes
    if (m.valid && m.phase == s->lfo_phase && m.step == s->lfo_step && m.done == done && m.n == n &&
        m.step_cos == s->step_cos && m.step_sin == s->step_sin && m.centre == s->centre_frames &&
        m.sweep == s->sweep_frames) {
        std::memcpy(delays, m.delays, bytes);
        return;
    }
    const double start = two_pi * (s->lfo_phase + s->lfo_step * done);
    chorus_delays(s, std::cos(start), std::sin(start), delays, n);
    m = {true, s->lfo_phase, s->lfo_step, s->step_cos, s->step_sin, s->centre_frames, s->sweep_frames, done, n, {}};
    std::memcpy(m.delays, delays, bytes);
}

void process_chorus(ChorusState* s, float* x, int frames) {
    float* left = s->line[0].data();
    float* right = s->line[1].data();
    int32_t w = s->write;
    const float centre = s->centre_frames, sweep = s->sweep_frames;
    const float wet = s->wet, dry = s->dry, fb = s->feedback;
    if (s->params.waveform != CHORUS_WAVE_TRIANGLE && s->phase_offset == 0.0) {
        // One sine sweep for both sides, set exactly at the start of each block.
        float delays[chorus_block + 4];
        for (int done = 0; done < frames; done += chorus_block) {
            const int n = std::min(chorus_block, frames - done);
            sweep_delays(s, done, n, delays);
            float* xb = x + 2 * done;
            int i = 0;
            while (i < n) {
                // Four frames at once while their taps all lie at least four frames back (each
                // then reads only frames written before the four) and the line does not wrap.
                const int run = std::min(n - i, CHORUS_LINE_FRAMES - w) & ~3;
                int j = 0;
#if defined(__x86_64__)
                if (sound_vector_level() >= 1)
                    j = chorus_eights_avx2(left, right, w, delays + i, xb + 2 * i, run, wet, dry, fb);
#endif
                for (; j < run; j += 4) {
                    const v4f delay = load4(delays + i + j);
                    const v4i far = delay >= 4.0f;
                    if (!(far[0] & far[1] & far[2] & far[3])) break;
                    const v4i whole = __builtin_convertvector(delay, v4i);
                    const v4f part = delay - __builtin_convertvector(whole, v4f);
                    const int32_t at = w + j + CHORUS_LINE_FRAMES;
                    float* xi = xb + 2 * (i + j);
                    const v4f a = load4(xi), b = load4(xi + 4);
                    const v4f in[2] = {__builtin_shufflevector(a, b, 0, 2, 4, 6),
                                       __builtin_shufflevector(a, b, 1, 3, 5, 7)};
                    v4f out[2];
                    for (int ch = 0; ch < 2; ++ch) {
                        float* line = ch ? right : left;
                        const v4f delayed = chorus_taps(line, at, whole, part);
                        const v4f fed = in[ch] + fb * delayed;
                        store4(line + w + j, fed);
                        store4(line + at, fed);
                        out[ch] = dry * in[ch] + wet * delayed;
                    }
                    store4(xi, __builtin_shufflevector(out[0], out[1], 0, 4, 1, 5));
                    store4(xi + 4, __builtin_shufflevector(out[0], out[1], 2, 6, 3, 7));
                }
                i += j;
                w += j;
                if (w == CHORUS_LINE_FRAMES) w = 0;
                if (j == run && i < n && run > 0) continue;
                // One frame at a time: near the line's end, at the block's tail or a short tap.
                const int single = std::min(n - i, j < run ? 4 : std::max(1, (n - i) & 3));
                for (int k = 0; k < single; ++k, ++i) {
                    const DelayTap t = delay_tap(w, delays[i]);
                    xb[2 * i] = chorus_side(left, w, t, xb[2 * i], wet, dry, fb);
                    xb[2 * i + 1] = chorus_side(right, w, t, xb[2 * i + 1], wet, dry, fb);
                    if (++w == CHORUS_LINE_FRAMES) w = 0;
                }
            }
        }
        s->write = w;
        s->lfo_phase += s->lfo_step * frames;
        s->lfo_phase -= std::floor(s->lfo_phase);
        return;
    }
    // Each side its own sweep.
    double phase = s->lfo_phase;
    for (int i = 0; i < frames; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            const double p = phase + (ch ? s->phase_offset : 0.0);
            const double wave = s->params.waveform == CHORUS_WAVE_TRIANGLE ? triangle_wave(p) : std::sin(two_pi * p);
            const DelayTap t = delay_tap(w, centre + sweep * float(wave));
            x[2 * i + ch] = chorus_side(ch ? right : left, w, t, x[2 * i + ch], wet, dry, fb);
        }
        if (++w == CHORUS_LINE_FRAMES) w = 0;
        phase += s->lfo_step;
        if (phase >= 1.0) phase -= 1.0;
    }
    s->write = w;
    s->lfo_phase = phase;
}

// ---- Reverb: two diffusing all-passes into an eight-line feedback delay network ------------

constexpr int reverb_block = 256;


template <class V>
[[gnu::always_inline]] inline void allpass_step(float* line, const float* in, float* out) {
    V m, held;
    std::memcpy(&m, in, sizeof m);
    std::memcpy(&held, line, sizeof held);
    const V y = -REVERB_DIFFUSER_COEF * m + held;
    const V fed = m + REVERB_DIFFUSER_COEF * y;
    std::memcpy(line, &fed, sizeof fed);
    std::memcpy(out, &y, sizeof y);
}

// One diffusing all-pass over frames whose positions in its line do not wrap, no more of
// them than the line is long: each frame reads the line before the run writes it back. V's
// lanes at a time (four or sixteen), then four, then one.
template <class V>
[[gnu::always_inline]] inline void allpass_run(float* line, const float* in, float* out, int n) {
    constexpr int lanes = int(sizeof(V) / sizeof(float));
    int i = 0;
    for (; i + lanes <= n; i += lanes) allpass_step<V>(line + i, in + i, out + i);
    for (; i + 4 <= n; i += 4) allpass_step<v4f>(line + i, in + i, out + i);
    for (; i < n; ++i) {
        const float y = -REVERB_DIFFUSER_COEF * in[i] + line[i];
        line[i] = in[i] + REVERB_DIFFUSER_COEF * y;
        out[i] = y;
    }
}

// Frames i .. i + lanes of V scaled by g in place; their mono sum into mono_out.
[[gnu::always_inline]] inline v4f even_lanes(v4f a, v4f b) { return __builtin_shufflevector(a, b, 0, 2, 4, 6); }
[[gnu::always_inline]] inline v4f odd_lanes(v4f a, v4f b) { return __builtin_shufflevector(a, b, 1, 3, 5, 7); }
#if defined(__x86_64__)
[[gnu::always_inline]] inline v16f even_lanes(v16f a, v16f b) {
    return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}
[[gnu::always_inline]] inline v16f odd_lanes(v16f a, v16f b) {
    return __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
}
#endif
template <class V>
[[gnu::always_inline]] inline void scale_and_sum(float* x, float* mono_out, float g) {
    constexpr int lanes = int(sizeof(V) / sizeof(float));
    V a, b;
    std::memcpy(&a, x, sizeof a);
    std::memcpy(&b, x + lanes, sizeof b);
    a *= g;
    b *= g;
    std::memcpy(x, &a, sizeof a);
    std::memcpy(x + lanes, &b, sizeof b);
    const V mono = 0.5f * (even_lanes(a, b) + odd_lanes(a, b));
    std::memcpy(mono_out, &mono, sizeof mono);
}

// Input gain on both sides (the dry sound too) and the diffused mono sum for the network;
// V's lanes of frames a step (four, or sixteen in the AVX-512 reverbs).
template <class V = v4f>
[[gnu::always_inline]] inline void diffuse_reverb_input(ReverbState* s, float* x, float* mono_out, int frames) {
    constexpr int lanes = int(sizeof(V) / sizeof(float));
    const float g = s->in_gain;
    int i = 0;
    for (; i + lanes <= frames; i += lanes) scale_and_sum<V>(x + 2 * i, mono_out + i, g);
    for (; i + 4 <= frames; i += 4) scale_and_sum<v4f>(x + 2 * i, mono_out + i, g);
    for (; i < frames; ++i) {
        const float il = x[2 * i] * g, ir = x[2 * i + 1] * g;
        x[2 * i] = il;
        x[2 * i + 1] = ir;
        mono_out[i] = 0.5f * (il + ir);
    }
    for (int d = 0; d < 2; ++d) {
        float* line = s->diffuser[d].data();
        int32_t& c = s->diffuser_cursor[d];
        for (int i = 0; i < frames;) {
            const int run = std::min({frames - i, s->diffuser_length[d] - c, s->diffuser_length[d]});
            allpass_run<V>(line + c, mono_out + i, mono_out + i, run);
            i += run;
            c += run;
            if (c == s->diffuser_length[d]) c = 0;
        }
    }
}

inline float lane_sum(v4f v) { return (v[0] + v[1]) + (v[2] + v[3]); }


// The state of the network's loop while a run is worked: the absorption filters of lines
// 0..3 and 4..7 side by side.
struct ReverbLanes {
    v4f direct0, direct1, shelf0, shelf1, lp0, lp1, last0, last1;
    float pole, lg, out_gain;
};

// Absorption of one frame's line outputs (lines 0..3 in o0, 4..7 in o1): what each line
// passes on.
inline void absorb(ReverbLanes& q, v4f o0, v4f o1, v4f* fed0, v4f* fed1) {
    q.lp0 = q.lg * (o0 + q.last0) + q.pole * q.lp0;
    q.lp1 = q.lg * (o1 + q.last1) + q.pole * q.lp1;
    q.last0 = o0;
    q.last1 = o1;
    *fed0 = q.direct0 * o0 + q.shelf0 * q.lp0;
    *fed1 = q.direct1 * o1 + q.shelf1 * q.lp1;
}

// Sign patterns: the sides share no line in phase; odd lines take the input inverted.
const v4f left_signs = {1.0f, 1.0f, -1.0f, -1.0f};
const v4f right_signs = {1.0f, -1.0f, 1.0f, -1.0f};

// One frame, the lines read one by one.
inline void reverb_frame(ReverbLanes& q, float* const* p, int i, float mono, float* x) {
    const v4f o0 = {p[0][i], p[1][i], p[2][i], p[3][i]};
    const v4f o1 = {p[4][i], p[5][i], p[6][i], p[7][i]};
    v4f fed0, fed1;
    absorb(q, o0, o1, &fed0, &fed1);
    // Householder feedback: lossless, every line feeds every other.
    const float h = lane_sum(fed0 + fed1) * (2.0f / REVERB_LINES);
    const v4f add = right_signs * (mono * REVERB_INPUT_SCALE) - h;
    const v4f w0 = fed0 + add, w1 = fed1 + add;
    for (int k = 0; k < 4; ++k) {
        p[k][i] = w0[k];
        p[k + 4][i] = w1[k];
    }
    x[0] += q.out_gain * lane_sum((o0 + o1) * left_signs);
    x[1] += q.out_gain * lane_sum((o0 + o1) * right_signs);
}

// Four frames of four lines (the first or second half of the network): each line's four
// values read as one, turned to lines side by side for the absorption and back, written
// with the input but without the feedback's common part. Adds the lines' share of the wet
// sides; returns the sum over the four lines of what they pass on, per frame.
[[gnu::always_inline]] inline v4f reverb_half(v4f& lp, v4f& last, v4f direct, v4f shelf, float pole, float lg, float* const* p,
                       int i, v4f in, v4f* wet_l, v4f* wet_r) {
    v4f o[4] = {load4(p[0] + i), load4(p[1] + i), load4(p[2] + i), load4(p[3] + i)};
    *wet_l += (o[0] + o[1]) - (o[2] + o[3]);
    *wet_r += (o[0] - o[1]) + (o[2] - o[3]);
    transpose4(o[0], o[1], o[2], o[3]);
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        lp = lg * (o[j] + last) + pole * lp;
        last = o[j];
        o[j] = direct * o[j] + shelf * lp;
    }
    transpose4(o[0], o[1], o[2], o[3]);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) store4(p[k] + i, o[k] + (k & 1 ? -in : in));
    return (o[0] + o[1]) + (o[2] + o[3]);
}

[[gnu::always_inline]] inline void reverb_four_frames(ReverbLanes& q, float* const* p, int i, const float* mono, float* x) {
    const v4f in = load4(mono + i) * REVERB_INPUT_SCALE;
    v4f wet_l = {}, wet_r = {};
    const v4f sum0 = reverb_half(q.lp0, q.last0, q.direct0, q.shelf0, q.pole, q.lg, p, i, in, &wet_l, &wet_r);
    const v4f sum1 = reverb_half(q.lp1, q.last1, q.direct1, q.shelf1, q.pole, q.lg, p + 4, i, in, &wet_l, &wet_r);
    // Householder feedback: lossless, every line feeds every other.
    const v4f h = (sum0 + sum1) * (2.0f / REVERB_LINES);
#pragma GCC unroll 8
    for (int k = 0; k < REVERB_LINES; ++k) store4(p[k] + i, load4(p[k] + i) - h);
    float* out = x + 2 * i;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        out[2 * j] += q.out_gain * wet_l[j];
        out[2 * j + 1] += q.out_gain * wet_r[j];
    }
}

[[gnu::always_inline]] inline ReverbLanes load_reverb_lanes(const ReverbState* s) {
    ReverbLanes q;
    q.direct0 = load4(s->direct);
    q.direct1 = load4(s->direct + 4);
    q.shelf0 = load4(s->shelf);
    q.shelf1 = load4(s->shelf + 4);
    q.lp0 = load4(s->lowpass);
    q.lp1 = load4(s->lowpass + 4);
    q.last0 = load4(s->last);
    q.last1 = load4(s->last + 4);
    q.pole = s->lowpass_pole;
    q.lg = s->lowpass_gain;
    q.out_gain = s->wet_gain * REVERB_OUTPUT_SCALE;
    return q;
}

// The loop's state back after a run (tiny low-pass tails to zero), and the cursors on.
[[gnu::always_inline]] inline void store_reverb_lanes(ReverbState* s, const ReverbLanes& q, int frames) {
    for (int k = 0; k < 4; ++k) {
        s->lowpass[k] = std::fabs(q.lp0[k]) < 1e-20f ? 0.0f : q.lp0[k];
        s->lowpass[k + 4] = std::fabs(q.lp1[k]) < 1e-20f ? 0.0f : q.lp1[k];
        s->last[k] = q.last0[k];
        s->last[k + 4] = q.last1[k];
    }
    for (int k = 0; k < REVERB_LINES; ++k) {
        s->cursor[k] += frames;
        if (s->cursor[k] == s->length[k]) s->cursor[k] = 0;
    }
}

inline void line_pointers(ReverbState* s, float** p) {
    for (int k = 0; k < REVERB_LINES; ++k) p[k] = s->line[k].data() + s->cursor[k];
}

// The network over `frames` frames during which no line's cursor wraps. Adds the
// reverberation to the (already scaled) frames.
void run_reverb_network(ReverbState* s, const float* mono, float* x, int frames) {
    float* p[REVERB_LINES];
    line_pointers(s, p);
    ReverbLanes q = load_reverb_lanes(s);
    int i = 0;
    for (; i + 4 <= frames; i += 4) reverb_four_frames(q, p, i, mono, x);
    for (; i < frames; ++i) reverb_frame(q, p, i, mono[i], x + 2 * i);
    store_reverb_lanes(s, q, frames);
}

// Frames of a block that the network runs before a cursor of `s` wraps.
inline int reverb_run(const ReverbState* s, int frames) {
    for (int k = 0; k < REVERB_LINES; ++k) frames = std::min(frames, s->length[k] - s->cursor[k]);
    return frames;
}

void process_reverb(ReverbState* s, float* x, int frames) {
    float mono[reverb_block];
    for (int done = 0; done < frames; done += reverb_block) {
        const int n = std::min(reverb_block, frames - done);
        float* xb = x + 2 * done;
        diffuse_reverb_input(s, xb, mono, n);
        for (int i = 0; i < n;) {
            const int run = reverb_run(s, n - i);
            run_reverb_network(s, mono + i, xb + 2 * i, run);
            i += run;
        }
    }
}

#if defined(__x86_64__)
// Two reverbs whose lines stand at the same places, in one pass with AVX2: the first's four
// lines in the low half of each vector of eight floats, the second's in the high half, lane
// by lane the arithmetic of run_reverb_network (no FMA in this target).
#define REVERB_AVX __attribute__((target("avx2"), always_inline)) inline


REVERB_AVX v8f join4(v4f a, v4f b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7); }
REVERB_AVX v4f low4(v8f v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
REVERB_AVX v4f high4(v8f v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
REVERB_AVX v8f splat2(float a, float b) { return v8f{a, a, a, a, b, b, b, b}; }

// transpose4 in each half.
REVERB_AVX void transpose4x2(v8f& a, v8f& b, v8f& c, v8f& d) {
    const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
    const __m256 t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
    a = v8f(_mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1))));
    b = v8f(_mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1))));
    c = v8f(_mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3))));
    d = v8f(_mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3))));
}

struct ReverbLanes2 {
    v8f direct0, direct1, shelf0, shelf1, lp0, lp1, last0, last1, pole, lg;
};

// reverb_half for both reverbs: pa and pb their four lines.
REVERB_AVX v8f reverb_half2(v8f& lp, v8f& last, v8f direct, v8f shelf, v8f pole, v8f lg, float* const* pa,
                            float* const* pb, int i, v8f in, v8f* wet_l, v8f* wet_r) {
    v8f o[4];
    for (int k = 0; k < 4; ++k) o[k] = join4(load4(pa[k] + i), load4(pb[k] + i));
    *wet_l += (o[0] + o[1]) - (o[2] + o[3]);
    *wet_r += (o[0] - o[1]) + (o[2] - o[3]);
    transpose4x2(o[0], o[1], o[2], o[3]);
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        lp = lg * (o[j] + last) + pole * lp;
        last = o[j];
        o[j] = direct * o[j] + shelf * lp;
    }
    transpose4x2(o[0], o[1], o[2], o[3]);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const v8f w = o[k] + (k & 1 ? -in : in);
        store4(pa[k] + i, low4(w));
        store4(pb[k] + i, high4(w));
    }
    return (o[0] + o[1]) + (o[2] + o[3]);
}

REVERB_AVX void reverb_four_frames2(ReverbLanes2& q, float* const* pa, float* const* pb, int i, const float* mono_a,
                                    const float* mono_b, float* xa, float* xb, float gain_a, float gain_b) {
    const v8f in = join4(load4(mono_a + i), load4(mono_b + i)) * REVERB_INPUT_SCALE;
    v8f wet_l = {}, wet_r = {};
    const v8f sum0 = reverb_half2(q.lp0, q.last0, q.direct0, q.shelf0, q.pole, q.lg, pa, pb, i, in, &wet_l, &wet_r);
    const v8f sum1 =
        reverb_half2(q.lp1, q.last1, q.direct1, q.shelf1, q.pole, q.lg, pa + 4, pb + 4, i, in, &wet_l, &wet_r);
    // Householder feedback: lossless, every line feeds every other.
    const v8f h = (sum0 + sum1) * (2.0f / REVERB_LINES);
#pragma GCC unroll 8
    for (int k = 0; k < REVERB_LINES; ++k) {
        const v8f w = join4(load4(pa[k] + i), load4(pb[k] + i)) - h;
        store4(pa[k] + i, low4(w));
        store4(pb[k] + i, high4(w));
    }
    float* out_a = xa + 2 * i;
    float* out_b = xb + 2 * i;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        out_a[2 * j] += gain_a * wet_l[j];
        out_a[2 * j + 1] += gain_a * wet_r[j];
        out_b[2 * j] += gain_b * wet_l[4 + j];
        out_b[2 * j + 1] += gain_b * wet_r[4 + j];
    }
}

// run_reverb_network for both over the same `frames` (their cursors are the same).
REVERB_AVX void run_reverb_networks2_body(ReverbState* a, ReverbState* b, const float* mono_a, const float* mono_b,
                                          float* xa, float* xb, int frames) {
    float* pa[REVERB_LINES];
    float* pb[REVERB_LINES];
    line_pointers(a, pa);
    line_pointers(b, pb);
    ReverbLanes qa = load_reverb_lanes(a), qb = load_reverb_lanes(b);
    ReverbLanes2 q = {join4(qa.direct0, qb.direct0), join4(qa.direct1, qb.direct1), join4(qa.shelf0, qb.shelf0),
                      join4(qa.shelf1, qb.shelf1),   join4(qa.lp0, qb.lp0),         join4(qa.lp1, qb.lp1),
                      join4(qa.last0, qb.last0),     join4(qa.last1, qb.last1),     splat2(qa.pole, qb.pole),
                      splat2(qa.lg, qb.lg)};
    int i = 0;
    for (; i + 4 <= frames; i += 4)
        reverb_four_frames2(q, pa, pb, i, mono_a, mono_b, xa, xb, qa.out_gain, qb.out_gain);
    qa.lp0 = low4(q.lp0);
    qa.lp1 = low4(q.lp1);
    qa.last0 = low4(q.last0);
    qa.last1 = low4(q.last1);
    qb.lp0 = high4(q.lp0);
    qb.lp1 = high4(q.lp1);
    qb.last0 = high4(q.last0);
    qb.last1 = high4(q.last1);
    for (int k = i; k < frames; ++k) {
        reverb_frame(qa, pa, k, mono_a[k], xa + 2 * k);
        reverb_frame(qb, pb, k, mono_b[k], xb + 2 * k);
    }
    store_reverb_lanes(a, qa, frames);
    store_reverb_lanes(b, qb, frames);
}

// Whether two reverbs' lines stand at the same places (so that their runs are the same).
bool reverbs_in_step(const ReverbState* a, const ReverbState* b) {
    for (int k = 0; k < REVERB_LINES; ++k)
        if (a->length[k] != b->length[k] || a->cursor[k] != b->cursor[k]) return false;
    return true;
}

// process_reverb for two reverbs in step.
REVERB_AVX void process_reverbs2_body(ReverbState* a, ReverbState* b, float* xa, float* xb, int frames) {
    float mono_a[reverb_block], mono_b[reverb_block];
    for (int done = 0; done < frames; done += reverb_block) {
        const int n = std::min(reverb_block, frames - done);
        float* ba = xa + 2 * done;
        float* bb = xb + 2 * done;
        diffuse_reverb_input(a, ba, mono_a, n);
        diffuse_reverb_input(b, bb, mono_b, n);
        for (int i = 0; i < n;) {
            const int run = reverb_run(a, n - i);
            run_reverb_networks2_body(a, b, mono_a + i, mono_b + i, ba + 2 * i, bb + 2 * i, run);
            i += run;
        }
    }
}

// The same compiled for AVX2 alone and with AVX-512's registers (fewer spills).
__attribute__((target("avx2"))) void process_reverbs2_avx2(ReverbState* a, ReverbState* b, float* xa, float* xb,
                                                           int frames) {
    process_reverbs2_body(a, b, xa, xb, frames);
}

__attribute__((target("avx2,avx512f,avx512vl"))) void process_reverbs2_avx512(ReverbState* a, ReverbState* b,
                                                                             float* xa, float* xb, int frames) {
    process_reverbs2_body(a, b, xa, xb, frames);
}

void process_reverbs2(ReverbState* a, ReverbState* b, float* xa, float* xb, int frames) {
    if (vector_level() == 2)
        process_reverbs2_avx512(a, b, xa, xb, frames);
    else
        process_reverbs2_avx2(a, b, xa, xb, frames);
}

// Four reverbs in step in one pass with AVX-512: reverb r's four lines in the r-th quarter
// of each vector of sixteen floats, lane by lane the arithmetic of run_reverb_network. The
// feedback's common part is taken off before the lines are written, in one pass.
#define REVERB_AVX512 __attribute__((target("avx2,avx512f,avx512vl"), always_inline)) inline


template <int R>
REVERB_AVX512 v4f quarter(v16f v) {
    return __builtin_shufflevector(v, v, 4 * R, 4 * R + 1, 4 * R + 2, 4 * R + 3);
}

// Four quarters read from memory: each a load into its lanes of the vector.
REVERB_AVX512 v16f load16(const float* a, const float* b, const float* c, const float* d) {
    __m512 v = _mm512_castps128_ps512(_mm_loadu_ps(a));
    v = _mm512_mask_broadcast_f32x4(v, 0x00F0, _mm_loadu_ps(b));
    v = _mm512_mask_broadcast_f32x4(v, 0x0F00, _mm_loadu_ps(c));
    return v16f(_mm512_mask_broadcast_f32x4(v, 0xF000, _mm_loadu_ps(d)));
}

REVERB_AVX512 v16f join16(v4f a, v4f b, v4f c, v4f d) {
    const v8f ab = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
    const v8f cd = __builtin_shufflevector(c, d, 0, 1, 2, 3, 4, 5, 6, 7);
    return __builtin_shufflevector(ab, cd, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
REVERB_AVX512 v16f splat4(const float* f) {
    return join16(v4f{} + f[0], v4f{} + f[1], v4f{} + f[2], v4f{} + f[3]);
}

// transpose4 in each quarter.
typedef double v8d_bits __attribute__((vector_size(64)));
REVERB_AVX512 void transpose4x4(v16f& a, v16f& b, v16f& c, v16f& d) {
    // Within each quarter: t0 = a0 b0 a1 b1, t2 = a2 b2 a3 b3 (and c, d likewise), then
    // their halves paired.
    const v16f t0 = __builtin_shufflevector(a, b, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    const v16f t1 = __builtin_shufflevector(c, d, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    const v16f t2 = __builtin_shufflevector(a, b, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
    const v16f t3 = __builtin_shufflevector(c, d, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
    const v8d_bits d0 = v8d_bits(t0), d1 = v8d_bits(t1), d2 = v8d_bits(t2), d3 = v8d_bits(t3);
    a = v16f(__builtin_shufflevector(d0, d1, 0, 8, 2, 10, 4, 12, 6, 14));
    b = v16f(__builtin_shufflevector(d0, d1, 1, 9, 3, 11, 5, 13, 7, 15));
    c = v16f(__builtin_shufflevector(d2, d3, 0, 8, 2, 10, 4, 12, 6, 14));
    d = v16f(__builtin_shufflevector(d2, d3, 1, 9, 3, 11, 5, 13, 7, 15));
}

struct ReverbLanes4 {
    v16f direct0, direct1, shelf0, shelf1, lp0, lp1, last0, last1, pole, lg;
};

// Four lines of four frames (o[k]: line k) through their absorption, in place; adds their
// share of the wet sides.
REVERB_AVX512 void absorb4(v16f& lp, v16f& last, v16f direct, v16f shelf, v16f pole, v16f lg, v16f* o,
                           v16f* wet_l, v16f* wet_r) {
    *wet_l += (o[0] + o[1]) - (o[2] + o[3]);
    *wet_r += (o[0] - o[1]) + (o[2] - o[3]);
    transpose4x4(o[0], o[1], o[2], o[3]);
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        lp = lg * (o[j] + last) + pole * lp;
        last = o[j];
        o[j] = direct * o[j] + shelf * lp;
    }
    transpose4x4(o[0], o[1], o[2], o[3]);
}

REVERB_AVX512 void reverb_four_frames4(ReverbLanes4& q, float* const (*p)[REVERB_LINES], int i,
                                       const float* const* mono, float* const* x, v16f gain) {
    const v16f in = load16(mono[0] + i, mono[1] + i, mono[2] + i, mono[3] + i) * REVERB_INPUT_SCALE;
    v16f o[REVERB_LINES];
#pragma GCC unroll 8
    for (int k = 0; k < REVERB_LINES; ++k)
        o[k] = load16(p[0][k] + i, p[1][k] + i, p[2][k] + i, p[3][k] + i);
    v16f wet_l = {}, wet_r = {};
    absorb4(q.lp0, q.last0, q.direct0, q.shelf0, q.pole, q.lg, o, &wet_l, &wet_r);
    absorb4(q.lp1, q.last1, q.direct1, q.shelf1, q.pole, q.lg, o + 4, &wet_l, &wet_r);
    const v16f sum0 = (o[0] + o[1]) + (o[2] + o[3]);
    const v16f sum1 = (o[4] + o[5]) + (o[6] + o[7]);
    // Householder feedback: lossless, every line feeds every other.
    const v16f h = (sum0 + sum1) * (2.0f / REVERB_LINES);
#pragma GCC unroll 8
    for (int k = 0; k < REVERB_LINES; ++k) {
        const v16f w = (o[k] + (k & 1 ? -in : in)) - h;
        store4(p[0][k] + i, quarter<0>(w));
        store4(p[1][k] + i, quarter<1>(w));
        store4(p[2][k] + i, quarter<2>(w));
        store4(p[3][k] + i, quarter<3>(w));
    }
    // Each reverb's frames: left and right of frame j side by side.
    const v16f gl = gain * wet_l, gr = gain * wet_r;
    const v16f lo = __builtin_shufflevector(gl, gr, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    const v16f hi = __builtin_shufflevector(gl, gr, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
    const v4f los[4] = {quarter<0>(lo), quarter<1>(lo), quarter<2>(lo), quarter<3>(lo)};
    const v4f his[4] = {quarter<0>(hi), quarter<1>(hi), quarter<2>(hi), quarter<3>(hi)};
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r) {
        float* out = x[r] + 2 * i;
        store4(out, load4(out) + los[r]);
        store4(out + 4, load4(out + 4) + his[r]);
    }
}

// run_reverb_network for four in step over the same `frames`.
REVERB_AVX512 void run_reverb_networks4_body(ReverbState* const* s, const float* const* mono, float* const* x,
                                             int frames) {
    float* p[4][REVERB_LINES];
    ReverbLanes one[4];
    for (int r = 0; r < 4; ++r) {
        line_pointers(s[r], p[r]);
        one[r] = load_reverb_lanes(s[r]);
    }
    const float poles[4] = {one[0].pole, one[1].pole, one[2].pole, one[3].pole};
    const float gains[4] = {one[0].lg, one[1].lg, one[2].lg, one[3].lg};
    const float outs[4] = {one[0].out_gain, one[1].out_gain, one[2].out_gain, one[3].out_gain};
    ReverbLanes4 q = {join16(one[0].direct0, one[1].direct0, one[2].direct0, one[3].direct0),
                      join16(one[0].direct1, one[1].direct1, one[2].direct1, one[3].direct1),
                      join16(one[0].shelf0, one[1].shelf0, one[2].shelf0, one[3].shelf0),
                      join16(one[0].shelf1, one[1].shelf1, one[2].shelf1, one[3].shelf1),
                      join16(one[0].lp0, one[1].lp0, one[2].lp0, one[3].lp0),
                      join16(one[0].lp1, one[1].lp1, one[2].lp1, one[3].lp1),
                      join16(one[0].last0, one[1].last0, one[2].last0, one[3].last0),
                      join16(one[0].last1, one[1].last1, one[2].last1, one[3].last1),
                      splat4(poles),
                      splat4(gains)};
    const v16f gain = splat4(outs);
    int i = 0;
    for (; i + 4 <= frames; i += 4) reverb_four_frames4(q, p, i, mono, x, gain);
    const v16f* rows[4] = {&q.lp0, &q.lp1, &q.last0, &q.last1};
    v4f* fields[4][4] = {{&one[0].lp0, &one[1].lp0, &one[2].lp0, &one[3].lp0},
                         {&one[0].lp1, &one[1].lp1, &one[2].lp1, &one[3].lp1},
                         {&one[0].last0, &one[1].last0, &one[2].last0, &one[3].last0},
                         {&one[0].last1, &one[1].last1, &one[2].last1, &one[3].last1}};
    for (int f = 0; f < 4; ++f) {
        *fields[f][0] = quarter<0>(*rows[f]);
        *fields[f][1] = quarter<1>(*rows[f]);
        *fields[f][2] = quarter<2>(*rows[f]);
        *fields[f][3] = quarter<3>(*rows[f]);
    }
    for (int r = 0; r < 4; ++r) {
        for (int k = i; k < frames; ++k) reverb_frame(one[r], p[r], k, mono[r][k], x[r] + 2 * k);
        store_reverb_lanes(s[r], one[r], frames);
    }
}

// process_reverb for four reverbs in step.
__attribute__((target("avx2,avx512f,avx512vl"))) void process_reverbs4(ReverbState* const* s, float* const* x,
                                                                       int frames) {
    float mono[4][reverb_block];
    for (int done = 0; done < frames; done += reverb_block) {
        const int n = std::min(reverb_block, frames - done);
        float* xb[4];
        for (int r = 0; r < 4; ++r) {
            xb[r] = x[r] + 2 * done;
            diffuse_reverb_input<v16f>(s[r], xb[r], mono[r], n);
        }
        for (int i = 0; i < n;) {
            const int run = reverb_run(s[0], n - i);
            const float* m[4] = {mono[0] + i, mono[1] + i, mono[2] + i, mono[3] + i};
            float* xi[4] = {xb[0] + 2 * i, xb[1] + 2 * i, xb[2] + 2 * i, xb[3] + 2 * i};
            run_reverb_networks4_body(s, m, xi, run);
            i += run;
        }
    }
}
#endif

void process_one(SoundEffect* e, float* samples, int frames) {
    switch (e->kind) {
    case SoundEffectKind::ParamEq: process_eq(&e->eq, samples, frames); break;
    case SoundEffectKind::Echo: process_echo(&e->echo, samples, frames); break;
    case SoundEffectKind::Compressor: process_compressor(&e->compressor, samples, frames); break;
    case SoundEffectKind::Chorus: process_chorus(&e->chorus, samples, frames); break;
    case SoundEffectKind::Reverb: process_reverb(&e->reverb, samples, frames); break;
    }
}

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

namespace {
std::atomic<int> vector_level_limit{2};
}

int sound_vector_level() {
#if defined(__x86_64__)
    static const int level =
        !__builtin_cpu_supports("avx2")
            ? 0
            : (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") ? 2 : 1);
    return std::min(level, vector_level_limit.load(std::memory_order_relaxed));
#else
    return 0;
#endif
}

void limit_sound_vector_level(int level) { vector_level_limit.store(level, std::memory_order_relaxed); }

// ---- Parameter checks --------------------------------------------------------------------------

bool param_eq_params_valid(const ParamEqParams& p) {
    return in_range(p.center, 80.0f, 16000.0f) && in_range(p.bandwidth, 1.0f, 36.0f) &&
           in_range(p.gain, -15.0f, 15.0f);
}

bool echo_params_valid(const EchoParams& p) {
    return in_range(p.wet_dry_mix, 0.0f, 100.0f) && in_range(p.feedback, 0.0f, 100.0f) &&
           in_range(p.left_delay, 1.0f, 2000.0f) && in_range(p.right_delay, 1.0f, 2000.0f) &&
           (p.pan_delay == 0 || p.pan_delay == 1);
}

bool compressor_params_valid(const CompressorParams& p) {
    return in_range(p.gain, -60.0f, 60.0f) && in_range(p.attack, 0.01f, 500.0f) &&
           in_range(p.release, COMPRESSOR_RELEASE_MIN, 3000.0f) && in_range(p.threshold, -60.0f, 0.0f) &&
           in_range(p.ratio, 1.0f, 100.0f) && in_range(p.predelay, 0.0f, 4.0f);
}

bool chorus_params_valid(const ChorusParams& p) {
    return in_range(p.wet_dry_mix, 0.0f, 100.0f) && in_range(p.depth, 0.0f, 100.0f) &&
           in_range(p.feedback, -99.0f, 99.0f) && in_range(p.frequency, 0.0f, 10.0f) &&
           (p.waveform == CHORUS_WAVE_TRIANGLE || p.waveform == CHORUS_WAVE_SIN) &&
           in_range(p.delay, 0.0f, 20.0f) && p.phase >= 0 && p.phase <= 4;
}

bool reverb_params_valid(const ReverbParams& p) {
    return in_range(p.in_gain, REVERB_IN_GAIN_MIN, 0.0f) && in_range(p.reverb_mix, -96.0f, 0.0f) &&
           in_range(p.reverb_time, 0.001f, 3000.0f) && in_range(p.high_freq_rt_ratio, 0.001f, 0.999f);
}

// ---- Coefficients --------------------------------------------------------------------------------

void apply_param_eq(EqState* s, const ParamEqParams& p) {
    s->params = p;
    double a = std::pow(10.0, double(p.gain) / 40.0);
    double w0 = two_pi * double(p.center) / SOUND_RATE;
    double octaves = double(p.bandwidth) / 12.0;
    double sw = std::sin(w0), cw = std::cos(w0);
    double alpha = sw * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / sw);
    double a0 = 1.0 + alpha / a;
    s->b0 = (1.0 + alpha * a) / a0;
    s->b1 = (-2.0 * cw) / a0;
    s->b2 = (1.0 - alpha * a) / a0;
    s->a1 = (-2.0 * cw) / a0;
    s->a2 = (1.0 - alpha / a) / a0;
    s->neutral = p.gain == 0.0f;
}

void apply_echo(EchoState* s, const EchoParams& p) {
    s->params = p;
    s->delay_frames[0] = ms_to_frames(p.left_delay);
    s->delay_frames[1] = ms_to_frames(p.right_delay);
    s->wet = p.wet_dry_mix / 100.0f;
    s->dry = 1.0f - s->wet;
    s->feedback = p.feedback / 100.0f;
}

void apply_compressor(CompressorState* s, const CompressorParams& p) {
    s->params = p;
    s->attack_coef = float(std::exp(-1.0 / (double(p.attack) * SOUND_RATE / 1000.0)));
    s->release_coef = float(std::exp(-1.0 / (double(p.release) * SOUND_RATE / 1000.0)));
    s->threshold = db_to_gain(p.threshold);
    s->slope = 1.0f - 1.0f / p.ratio;
    s->makeup = db_to_gain(p.gain);
    s->delay_frames = ms_to_frames(p.predelay);
}

void apply_chorus(ChorusState* s, const ChorusParams& p) {
    s->params = p;
    s->wet = p.wet_dry_mix / 100.0f;
    s->dry = 1.0f - s->wet;
    s->feedback = p.feedback / 100.0f;
    s->centre_frames = float(double(p.delay) * SOUND_RATE / 1000.0);
    s->sweep_frames = s->centre_frames * p.depth / 100.0f;
    s->lfo_step = double(p.frequency) / SOUND_RATE;
    s->phase_offset = (p.phase - 2) * 0.25;
    s->step_cos = std::cos(two_pi * s->lfo_step);
    s->step_sin = std::sin(two_pi * s->lfo_step);
}

void apply_reverb(ReverbState* s, const ReverbParams& p) {
    s->params = p;
    s->in_gain = db_to_gain(p.in_gain);
    s->wet_gain = db_to_gain(p.reverb_mix);
    const double t60_frames = double(p.reverb_time) * SOUND_RATE / 1000.0;
    const double hf_frames = t60_frames * double(p.high_freq_rt_ratio);
    for (int k = 0; k < REVERB_LINES; ++k) {
        // Each pass through line k takes off length / time of the 60 dB: at low frequencies
        // in the reverb time, at the highest in the high-frequency time.
        const double low = std::pow(10.0, -3.0 * s->length[k] / t60_frames);
        const double high = std::pow(10.0, -3.0 * s->length[k] / hf_frames);
        s->direct[k] = float(high);
        s->shelf[k] = float(low - high);
    }
    // One-pole low-pass by the bilinear transform: unit gain at 0 Hz, none at the top.
    const double k = std::tan(3.141592653589793 * REVERB_CROSSOVER_HZ / SOUND_RATE);
    s->lowpass_pole = float((1.0 - k) / (1.0 + k));
    s->lowpass_gain = float(k / (1.0 + k));
}

// ---- Life of an effect -----------------------------------------------------------------------------

void clear_sound_effect(SoundEffect* e) {
    switch (e->kind) {
    case SoundEffectKind::ParamEq:
        for (int c = 0; c < 2; ++c) e->eq.x1[c] = e->eq.x2[c] = e->eq.y1[c] = e->eq.y2[c] = 0.0;
        break;
    case SoundEffectKind::Echo:
        for (auto& line : e->echo.line) std::fill(line.begin(), line.end(), 0.0f);
        e->echo.write = 0;
        break;
    case SoundEffectKind::Compressor:
        std::memset(e->compressor.line, 0, sizeof e->compressor.line);
        e->compressor.write = 0;
        e->compressor.envelope = 0.0f;
        break;
    case SoundEffectKind::Chorus:
        for (auto& line : e->chorus.line) std::fill(line.begin(), line.end(), 0.0f);
        e->chorus.write = 0;
        e->chorus.lfo_phase = 0.0;
        break;
    case SoundEffectKind::Reverb:
        for (int k = 0; k < REVERB_LINES; ++k) {
            std::fill(e->reverb.line[k].begin(), e->reverb.line[k].end(), 0.0f);
            e->reverb.cursor[k] = 0;
            e->reverb.lowpass[k] = 0.0f;
            e->reverb.last[k] = 0.0f;
        }
        for (int d = 0; d < 2; ++d) {
            std::fill(e->reverb.diffuser[d].begin(), e->reverb.diffuser[d].end(), 0.0f);
            e->reverb.diffuser_cursor[d] = 0;
        }
        break;
    }
}

void init_sound_effect(SoundEffect* e, SoundEffectKind kind) {
    e->kind = kind;
    switch (kind) {
    case SoundEffectKind::ParamEq:
        apply_param_eq(&e->eq, ParamEqParams{});
        break;
    case SoundEffectKind::Echo:
        for (auto& line : e->echo.line) line.assign(ECHO_LINE_FRAMES, 0.0f);
        apply_echo(&e->echo, EchoParams{});
        break;
    case SoundEffectKind::Compressor:
        apply_compressor(&e->compressor, CompressorParams{});
        break;
    case SoundEffectKind::Chorus:
        for (auto& line : e->chorus.line) line.assign(2 * CHORUS_LINE_FRAMES, 0.0f);
        apply_chorus(&e->chorus, ChorusParams{});
        break;
    case SoundEffectKind::Reverb:
        for (int k = 0; k < REVERB_LINES; ++k) {
            e->reverb.length[k] = REVERB_LINE_LENGTHS[k];
            e->reverb.line[k].assign(REVERB_LINE_LENGTHS[k], 0.0f);
        }
        for (int d = 0; d < 2; ++d) {
            e->reverb.diffuser_length[d] = REVERB_DIFFUSER_LENGTHS[d];
            e->reverb.diffuser[d].assign(REVERB_DIFFUSER_LENGTHS[d], 0.0f);
        }
        apply_reverb(&e->reverb, ReverbParams{});
        break;
    }
    clear_sound_effect(e);
}

void process_sound_effect(SoundEffect* e, float* samples, int frames) {
    if (frames > 0) process_one(e, samples, frames);
}

void process_sound_effect_chains(SoundEffect* const* const* chains, int chain_count, int count,
                                 float* const* samples, int frames, int64_t* kind_ns) {
    if (frames <= 0) return;
    for (int i = 0; i < count; ++i) {
        const SoundEffectKind kind = chains[0][i]->kind;
        const int64_t start = kind_ns ? now_ns() : 0;
        const bool pair =
            kind == SoundEffectKind::ParamEq && i + 1 < count && chains[0][i + 1]->kind == SoundEffectKind::ParamEq;
        int c = 0;
#if defined(__x86_64__)
        if (kind == SoundEffectKind::Reverb && has_avx2()) {
            // Two at once where their lines stand at the same places; the others alone.
            for (; c + 2 <= chain_count; c += 2) {
                ReverbState* a = &chains[c][i]->reverb;
                ReverbState* b = &chains[c + 1][i]->reverb;
                if (vector_level() == 2 && c + 4 <= chain_count) {
                    ReverbState* four[4] = {a, b, &chains[c + 2][i]->reverb, &chains[c + 3][i]->reverb};
                    if (reverbs_in_step(a, b) && reverbs_in_step(a, four[2]) && reverbs_in_step(a, four[3])) {
                        float* const x[4] = {samples[c], samples[c + 1], samples[c + 2], samples[c + 3]};
                        process_reverbs4(four, x, frames);
                        c += 2;
                        continue;
                    }
                }
                if (reverbs_in_step(a, b)) {
                    process_reverbs2(a, b, samples[c], samples[c + 1], frames);
                } else {
                    process_reverb(a, samples[c], frames);
                    process_reverb(b, samples[c + 1], frames);
                }
            }
        }
#endif
        if (kind == SoundEffectKind::Compressor) {
            for (; c + 16 <= chain_count; c += 16) {
                CompressorState* states[16];
                float* x[16];
                for (int k = 0; k < 16; ++k) {
                    states[k] = &chains[c + k][i]->compressor;
                    x[k] = samples[c + k];
                }
                process_compressors_n<4>(states, x, frames);
            }
            for (; c + 4 <= chain_count; c += 4) {
                CompressorState* states[4];
                float* x[4];
                for (int k = 0; k < 4; ++k) {
                    states[k] = &chains[c + k][i]->compressor;
                    x[k] = samples[c + k];
                }
                process_compressors_n<1>(states, x, frames);
            }
        }
        for (; c < chain_count; ++c) {
            if (pair) {
#if defined(__x86_64__)
                // Chains side by side where none has a filter passing the sound through.
                const int width = eq_chains_at_once();
                int together = 0;
                EqState *first[8], *second[8];
                float* x[8];
                while (together < width && c + together < chain_count) {
                    first[together] = &chains[c + together][i]->eq;
                    second[together] = &chains[c + together][i + 1]->eq;
                    x[together] = samples[c + together];
                    if (eq_passes_through(first[together]) || eq_passes_through(second[together])) break;
                    ++together;
                }
                if (together >= 2) {
                    c += process_eq_pairs_together(first, second, x, together, frames) - 1;
                    continue;
                }
#endif
                process_eq_pair(&chains[c][i]->eq, &chains[c][i + 1]->eq, samples[c], frames);
            } else {
                process_one(chains[c][i], samples[c], frames);
            }
        }
        if (pair) ++i;
        if (kind_ns) kind_ns[int(kind)] += now_ns() - start;
    }
}

void process_sound_effect_chain(SoundEffect* const* effects, int count, float* samples, int frames,
                                int64_t* kind_ns) {
    process_sound_effect_chains(&effects, 1, count, &samples, frames, kind_ns);
}

// ---- Denormals -----------------------------------------------------------------------------------

uint32_t flush_denormals() {
#ifdef QUELB_HAVE_MXCSR
    uint32_t previous = _mm_getcsr();
    _mm_setcsr(previous | 0x8040u);  // flush to zero, denormals are zero
    return previous;
#else
    return 0;
#endif
}

void restore_denormal_mode(uint32_t previous) {
#ifdef QUELB_HAVE_MXCSR
    _mm_setcsr(previous);
#else
    (void)previous;
#endif
}

}  // namespace plat
