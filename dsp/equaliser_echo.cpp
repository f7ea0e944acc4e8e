// Effect DSP: the parametric equaliser and the echo.
#include "dsp/effect_kernels.h"
#include "dsp/prefetch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp::detail {

// ---- Parametric EQ: a peaking biquad, bandwidth in semitones -------------------------------
// y = b0 x + b1 x1 + b2 x2 - a2 y2 - a1 y1, both channels at once, in double.

namespace {

// One biquad's coefficients and history, V holding two channels of one chain or more.
template <class V>
struct EqLanesN {
    V b0, b1, b2, a1, a2, x1, x2, y1, y2;
};
using EqLanes = EqLanesN<v2d>;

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

}  // namespace

// A 0 dB filter whose output has caught up with its input passes the sound unchanged.
bool eq_passes_through(const EqState* s) {
    if (!s->neutral) return false;
    constexpr double settled = 1e-10;
    for (int c = 0; c < 2; ++c)
        if (std::fabs(s->x1[c] - s->y1[c]) > settled || std::fabs(s->x2[c] - s->y2[c]) > settled) return false;
    return true;
}

namespace {

void pass_eq_through(EqState* s, const float* x, int frames) {
    for (int c = 0; c < 2; ++c) {
        const double last = x[2 * (frames - 1) + c];
        const double before = frames >= 2 ? double(x[2 * (frames - 2) + c]) : s->x1[c];
        s->x1[c] = s->y1[c] = last;
        s->x2[c] = s->y2[c] = before;
    }
}

}  // namespace

void process_eq(EqState* s, float* x, int frames) {
    if (eq_passes_through(s)) {
        pass_eq_through(s, x, frames);
        return;
    }
    EqLanes q = load_eq(s);
    for (int i = 0; i < frames; ++i) store_frame(x + 2 * i, eq_step_n(q, load_frame(x + 2 * i)));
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
        const v2d mid = eq_step_n(p, load_frame(x + 2 * i));
        store_frame(x + 2 * i, eq_step_n(q, round_to_float(mid)));
    }
    store_eq(first, p);
    store_eq(second, q);
}

#if defined(__x86_64__)
namespace {

// Several chains' filter pairs in one pass: each chain's two sides in two lanes of a wider
// vector of doubles, lane by lane the arithmetic of process_eq_pair (the build contracts
// nothing into fused steps: -ffp-contract=off). Two chains with AVX2, four with AVX-512.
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

}  // namespace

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

}  // namespace dsp::detail
