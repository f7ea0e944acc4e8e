// Shared pieces of the effect DSP, split over dsp/effects.cpp and a file per effect: small
// vectors and their helpers, and what the chain processing calls of each effect. Only those
// files include it.
#pragma once

#include "dsp/effects.h"
#include "dsp/processor.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace dsp::detail {

constexpr double two_pi = 6.283185307179586;

// Small vectors: two doubles (left and right) and four floats (four reverb lines).
typedef double v2d __attribute__((vector_size(16)));
typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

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

#if defined(__x86_64__)
// Wider vectors for the AVX2 and AVX-512 forms. (The helpers are always inlined into the
// targets: their vector returns cross no call. The templates are instantiated at the ends of
// the files, so the warning stays off from here on.)
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double v4d __attribute__((vector_size(32)));
typedef double v8d __attribute__((vector_size(64)));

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
#endif

// ---- Each effect's processing, in its own file -------------------------------------------------

// Equaliser and echo.
bool eq_passes_through(const EqState* s);
void process_eq(EqState* s, float* x, int frames);
void process_eq_pair(EqState* first, EqState* second, float* x, int frames);
#if defined(__x86_64__)
int eq_chains_at_once();
int process_eq_pairs_together(EqState* const* first, EqState* const* second, float* const* x, int together,
                              int frames);
#endif
void process_echo(EchoState* s, float* x, int frames);

// Compressor; the groups of four come in 1 and 4.
void process_compressor(CompressorState* s, float* x, int frames);
template <int G>
void process_compressors_n(CompressorState* const* s, float* const* x, int frames);

// Chorus.
void process_chorus(ChorusState* s, float* x, int frames);

// Reverb.
void process_reverb(ReverbState* s, float* x, int frames);
#if defined(__x86_64__)
bool reverbs_in_step(const ReverbState* a, const ReverbState* b);
void process_reverbs2(ReverbState* a, ReverbState* b, float* xa, float* xb, int frames);
__attribute__((target("avx2,avx512f,avx512vl"))) void process_reverbs4(ReverbState* const* s, float* const* x,
                                                                       int frames);
#endif

}  // namespace dsp::detail
