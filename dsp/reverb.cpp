// Effect DSP: the reverb.
#include "dsp/effect_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp::detail {

// ---- Reverb: two diffusing all-passes into an eight-line feedback delay network ------------

namespace {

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

}  // namespace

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
namespace {

// Two reverbs whose lines stand at the same places, in one pass with AVX2: the first's four
// lines in the low half of each vector of eight floats, the second's in the high half, lane
// by lane the arithmetic of run_reverb_network (no fused steps: -ffp-contract=off).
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

}  // namespace

// Whether two reverbs' lines stand at the same places (so that their runs are the same).
bool reverbs_in_step(const ReverbState* a, const ReverbState* b) {
    for (int k = 0; k < REVERB_LINES; ++k)
        if (a->length[k] != b->length[k] || a->cursor[k] != b->cursor[k]) return false;
    return true;
}

namespace {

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

}  // namespace

void process_reverbs2(ReverbState* a, ReverbState* b, float* xa, float* xb, int frames) {
    if (vector_level() == 2)
        process_reverbs2_avx512(a, b, xa, xb, frames);
    else
        process_reverbs2_avx2(a, b, xa, xb, frames);
}

namespace {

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

}  // namespace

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

}  // namespace dsp::detail
