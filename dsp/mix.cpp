// The mixer's arithmetic: sample conversion, scaled sums, resampling and the 16-bit output,
// each in the processor's widest vectors and lane by lane the scalar arithmetic.
#include "dsp/mix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/processor.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dsp {

namespace {

// GCC vector types, loaded and stored through memcpy so that unaligned interleaved buffers need no
// alignment.
typedef int16_t v8s __attribute__((vector_size(16)));
typedef float v4f __attribute__((vector_size(16)));
typedef float v8f __attribute__((vector_size(32)));
typedef float v16f __attribute__((vector_size(64)));

// ---- Samples to floats ------------------------------------------------------------------------

// Samples in..n to floats of full scale 1, as many at a step as S holds (F the floats of as
// many), from sample j; returns the samples done.
template <class S, class F>
[[gnu::always_inline]] inline uint32_t to_floats_by(const int16_t* in, float* out, uint32_t n, uint32_t j) {
    // Samples per step: 8 for v8s, 16 for v16s.
    constexpr uint32_t lanes = sizeof(S) / sizeof(int16_t);
    // Only whole vectors are converted; the returned j is the first sample left, which the next,
    // narrower form starts from.
    for (; j + lanes <= n; j += lanes) {
        S s;
        std::memcpy(&s, in + j, sizeof s);
        // The conversion from int16 is exact and 1/32768 is a power of two, so each lane matches
        // the scalar tail bit for bit, e.g. -32768 gives -1.0 and 16384 gives 0.5.
        const F v = __builtin_convertvector(s, F) * (1.0f / 32768.0f);
        std::memcpy(out + j, &v, sizeof v);
    }
    return j;
}

#if defined(__x86_64__)
typedef int16_t v16s __attribute__((vector_size(32)));

__attribute__((target("avx2,avx512f,avx512vl"))) uint32_t to_floats_avx512(const int16_t* in, float* out,
                                                                          uint32_t n) {
    return to_floats_by<v16s, v16f>(in, out, n, 0);
}

__attribute__((target("avx2"))) uint32_t to_floats_avx2(const int16_t* in, float* out, uint32_t n) {
    return to_floats_by<v8s, v8f>(in, out, n, 0);
}
#endif

// Returns 0 below AVX2, so the 8-lane form then starts from sample 0; with n = 37 at level 2 this
// does 32 samples, the 8-lane form none, and the scalar loop the last 5.
uint32_t to_floats_wide(const int16_t* in, float* out, uint32_t n) {
#if defined(__x86_64__)
    switch (vector_level()) {
    case 2: return to_floats_avx512(in, out, n);
    case 1: return to_floats_avx2(in, out, n);
    }
#endif
    return 0;
}

// ---- Scaled sums --------------------------------------------------------------------------------

// acc's frames += src's frames x (gl, gr) from frame i, as many frames a step as V holds;
// returns the frames done.
template <class V>
[[gnu::always_inline]] inline uint32_t add_scaled_by(float* acc, const float* src, uint32_t n, float gl, float gr,
                                                     uint32_t i) {
    // Frames per step: a frame is two floats, so v4f holds 2, v8f 4 and v16f 8.
    constexpr uint32_t frames = sizeof(V) / (2 * sizeof(float));
    V g;
    // Even lanes are left samples and odd lanes right, matching the interleaved frames.
    for (uint32_t k = 0; k < 2 * frames; ++k) g[k] = k & 1 ? gr : gl;
    for (; i + frames <= n; i += frames) {
        V a, v;
        std::memcpy(&a, acc + 2 * i, sizeof a);
        std::memcpy(&v, src + 2 * i, sizeof v);
        // Lane by lane the same multiply and add as the scalar tail in add_scaled.
        a += v * g;
        std::memcpy(acc + 2 * i, &a, sizeof a);
    }
    return i;
}

#if defined(__x86_64__)
// Eight frames a step with AVX-512, four with AVX2.
__attribute__((target("avx2,avx512f,avx512vl"))) uint32_t add_scaled_avx512(float* acc, const float* src,
                                                                            uint32_t n, float gl, float gr) {
    return add_scaled_by<v16f>(acc, src, n, gl, gr, 0);
}

__attribute__((target("avx2"))) uint32_t add_scaled_avx2(float* acc, const float* src, uint32_t n, float gl,
                                                         float gr) {
    return add_scaled_by<v8f>(acc, src, n, gl, gr, 0);
}
#endif

// Returns 0 without AVX2, leaving every frame to the narrower forms.
uint32_t add_scaled_wide(float* acc, const float* src, uint32_t n, float gl, float gr) {
#if defined(__x86_64__)
    switch (vector_level()) {
    case 2: return add_scaled_avx512(acc, src, n, gl, gr);
    case 1: return add_scaled_avx2(acc, src, n, gl, gr);
    }
#endif
    return 0;
}

// ---- Resampling ---------------------------------------------------------------------------------

#if defined(__x86_64__)
// The resampled sum for the first frames, eight (AVX-512) or four (AVX2) a step: each frame's
// two neighbours gathered as one 8-byte piece each, its fraction set in both sides' lanes.
// Returns the frames done.
typedef uint64_t v8u64 __attribute__((vector_size(64)));
typedef int32_t v16i __attribute__((vector_size(64)));

__attribute__((target("avx2,avx512f,avx512vl"))) uint32_t resample_avx512(const float* seq, uint64_t frac,
                                                                         uint64_t step, uint32_t m, float* acc,
                                                                         float gl, float gr) {
    const v16f g = {gl, gr, gl, gr, gl, gr, gl, gr, gl, gr, gl, gr, gl, gr, gl, gr};
    // Lane k holds the 32.32 position of output frame i + k.
    v8u64 at = frac + v8u64{0, 1, 2, 3, 4, 5, 6, 7} * step;
    // A stereo frame is two floats, 8 bytes, so each gather element of this double view is one
    // whole frame, indexed by the integer part of its position.
    const double* frames = reinterpret_cast<const double*>(seq);
    uint32_t i = 0;
    for (; i + 8 <= m; i += 8) {
        const v8u64 whole = at >> 32;
        // Mask 0xFF gathers all eight lanes; scale 8 is the frame size in bytes.
        const v16f h0 = v16f(_mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, __m512i(whole), frames, 8));
        const v16f h1 = v16f(_mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, __m512i(whole + 1), frames, 8));
        // Bits 8..31 of the position are the top 24 bits of the fraction, as the scalar path's
        // uint32_t(at) >> 8.
        const v8u64 part = (at >> 8) & 0xFFFFFF;
        // Copying the 24-bit fraction into both 32-bit halves puts it in the left and right lanes
        // of its frame; 24 bits convert to float exactly, so t is in [0, 1), e.g. a fraction of
        // 0x80000000 gives 0x800000 and t = 0.5.
        const v16f t = __builtin_convertvector(v16i(part | (part << 32)), v16f) * (1.0f / 16777216.0f);
        v16f a;
        std::memcpy(&a, acc + 2 * i, sizeof a);
        // The same order of operations as the scalar interpolation, so results match across
        // widths.
        a += (h0 + (h1 - h0) * t) * g;
        std::memcpy(acc + 2 * i, &a, sizeof a);
        at += 8 * step;
    }
    return i;
}

// The AVX2 form of the same steps, four frames at a time with intrinsics.
__attribute__((target("avx2"))) uint32_t resample_avx2(const float* seq, uint64_t frac, uint64_t step, uint32_t m,
                                                       float* acc, float gl, float gr) {
    const __m256 g = _mm256_setr_ps(gl, gr, gl, gr, gl, gr, gl, gr);
    const __m256 unit = _mm256_set1_ps(1.0f / 16777216.0f);
    __m256i at = _mm256_setr_epi64x(int64_t(frac), int64_t(frac + step), int64_t(frac + 2 * step),
                                    int64_t(frac + 3 * step));
    const __m256i advance = _mm256_set1_epi64x(int64_t(4 * step));
    const __m256i fraction_mask = _mm256_set1_epi64x(0xFFFFFF);
    const __m256i one = _mm256_set1_epi64x(1);
    const double* frames = reinterpret_cast<const double*>(seq);
    uint32_t i = 0;
    for (; i + 4 <= m; i += 4) {
        const __m256i whole = _mm256_srli_epi64(at, 32);
        const __m256 h0 = _mm256_castpd_ps(_mm256_i64gather_pd(frames, whole, 8));
        const __m256 h1 = _mm256_castpd_ps(_mm256_i64gather_pd(frames, _mm256_add_epi64(whole, one), 8));
        const __m256i part = _mm256_and_si256(_mm256_srli_epi64(at, 8), fraction_mask);
        // cvtepi32_ps converts eight 32-bit lanes; with the fraction in both halves, each frame's
        // two lanes get the same t.
        const __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_or_si256(part, _mm256_slli_epi64(part, 32))), unit);
        const __m256 v = _mm256_add_ps(h0, _mm256_mul_ps(_mm256_sub_ps(h1, h0), t));
        _mm256_storeu_ps(acc + 2 * i, _mm256_add_ps(_mm256_loadu_ps(acc + 2 * i), _mm256_mul_ps(v, g)));
        at = _mm256_add_epi64(at, advance);
    }
    return i;
}
#endif

uint32_t resample_wide(const float* seq, uint64_t frac, uint64_t step, uint32_t m, float* acc, float gl, float gr) {
#if defined(__x86_64__)
    switch (vector_level()) {
    case 2: return resample_avx512(seq, frac, step, m, acc, gl, gr);
    case 1: return resample_avx2(seq, frac, step, m, acc, gl, gr);
    }
#endif
    return 0;
}

}  // namespace

void pcm_to_floats(const int16_t* in, float* out, uint32_t n) {
    // The widest form first, then 8 samples a step from where it stopped, then single samples.
    uint32_t j = to_floats_by<v8s, v8f>(in, out, n, to_floats_wide(in, out, n));
    for (; j < n; ++j) out[j] = float(in[j]) * (1.0f / 32768.0f);
}

void add_scaled(float* acc, const float* src, uint32_t frames, float left, float right) {
    // Wide form, then two frames a step, then the scalar tail.
    uint32_t i = add_scaled_by<v4f>(acc, src, frames, left, right, add_scaled_wide(acc, src, frames, left, right));
    for (; i < frames; ++i) {
        acc[2 * i] += src[2 * i] * left;
        acc[2 * i + 1] += src[2 * i + 1] * right;
    }
}

void add_resampled(const float* seq, uint64_t frac, uint64_t step, uint32_t frames, float* acc, float left,
                   float right) {
    for (uint32_t i = resample_wide(seq, frac, step, frames, acc, left, right); i < frames; ++i) {
        // Positions are 32.32 fixed point in frames; the integer part picks the frame.
        const uint64_t at = frac + uint64_t(i) * step;
        // h[2] and h[3] are the next frame, so seq must hold one frame past the last one reached.
        const float* h = seq + 2 * (at >> 32);
        const float t = float(uint32_t(at) >> 8) * (1.0f / 16777216.0f);
        const float l = h[0] + (h[2] - h[0]) * t;
        const float r = h[1] + (h[3] - h[1]) * t;
        acc[2 * i] += l * left;
        acc[2 * i + 1] += r * right;
    }
}

void floats_to_pcm(const float* in, int16_t* out, uint32_t n) {
    uint32_t i = 0;
#if defined(__SSE2__)
    // Eight at once; a NaN passes the two limits and converts to the lowest value, as lrint's.
    const __m128 scale = _mm_set1_ps(32768.0f), high = _mm_set1_ps(40000.0f), low = _mm_set1_ps(-40000.0f);
    for (; i + 8 <= n; i += 8) {
        __m128 a = _mm_mul_ps(_mm_loadu_ps(in + i), scale);
        __m128 b = _mm_mul_ps(_mm_loadu_ps(in + i + 4), scale);
        a = _mm_max_ps(low, _mm_min_ps(high, a));
        b = _mm_max_ps(low, _mm_min_ps(high, b));
        // cvtps_epi32 rounds by the current rounding mode, as lrint does in the tail.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
#endif
    for (; i < n; ++i) {
        float s = in[i] * 32768.0f;
        // A NaN fails both comparisons and so reaches lrint unchanged.
        long v = std::lrint(s > 40000.0f ? 40000.0f : (s < -40000.0f ? -40000.0f : s));
        // The 40000 clamp keeps v in range of long; this clamp gives the int16 limits.
        out[i] = int16_t(std::clamp(v, -32768L, 32767L));
    }
}

}  // namespace dsp
