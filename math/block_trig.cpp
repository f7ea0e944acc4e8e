// Block sine and cosine.
#include "math/block_trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

typedef double v2d __attribute__((vector_size(16)));
typedef int64_t v2l __attribute__((vector_size(16)));

constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
// pi / 2 in three parts; the first two have 33 bits, so n times either is exact for n < 2^20.
constexpr double half_pi_1 = 0x1.921fb54400000p+0;
constexpr double half_pi_2 = 0x1.0b4611a600000p-34;
constexpr double half_pi_3 = 0x1.3198a2e037073p-69;
constexpr double round_shift = 0x1.8p52;  // adding it rounds to an integer held in the low bits
constexpr double reduced_limit = 524288.0;  // 2^19

// sin r = r + r^3 S(r^2) and cos r = 1 - r^2 / 2 + r^4 C(r^2) on [-pi/4, pi/4].
constexpr double s0 = -0.1666666666666666462470339, s1 = 0.008333333333330949424364506,
                 s2 = -0.0001984126983675979175620544, s3 = 0.000002755731610310501333481725,
                 s4 = -2.505113194737459502017746e-8, s5 = 1.591813593286977429693781e-10;
constexpr double c0 = 0.04166666666666666538939361, c1 = -0.001388888888888739775862131,
                 c2 = 0.00002480158729876636475520548, c3 = -0.0000002755731727203699649276719,
                 c4 = 2.087614632531676795273061e-9, c5 = -1.138263611596406047926942e-11;

// x = n pi / 2 + r with |r| <= pi / 4; the quadrant is n mod 4.
inline v2d reduce(v2d x, v2l* quadrant) {
    const v2d shifted = x * two_over_pi + round_shift;
    const v2d n = shifted - round_shift;
    v2l bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    *quadrant = bits & 3;
    return ((x - n * half_pi_1) - n * half_pi_2) - n * half_pi_3;
}

inline v2d sin_kernel(v2d r) {
    const v2d z = r * r;
    return r + (z * r) * (s0 + z * (s1 + z * (s2 + z * (s3 + z * (s4 + z * s5)))));
}

inline v2d cos_kernel(v2d r) {
    const v2d z = r * r;
    return 1.0 - (0.5 * z - (z * z) * (c0 + z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * c5))))));
}

// Quadrant 0..3 of sin: s, c, -s, -c; cos is sin a quadrant on. Chosen with bit masks
// (SSE2 has no 64-bit compare).
inline v2d by_quadrant(v2l q, v2d s, v2d c) {
    v2l sb, cb;
    std::memcpy(&sb, &s, sizeof sb);
    std::memcpy(&cb, &c, sizeof cb);
    const v2l odd = -(q & 1);             // all ones in odd quadrants
    const v2l sign = (q & 2) << 62;       // the sign bit in quadrants 2 and 3
    const v2l bits = ((cb & odd) | (sb & ~odd)) ^ sign;
    v2d y;
    std::memcpy(&y, &bits, sizeof y);
    return y;
}

inline bool reducible(double x) { return std::fabs(x) < reduced_limit; }  // false for NaN

// True when every value of the pairs in x[0 .. n) can be reduced (one test for the block).
bool all_reducible(const double* x, int n) {
    v2d magnitude;
    const v2d limit = {reduced_limit, reduced_limit};
    v2l outside = {};
    for (int i = 0; i + 2 <= n; i += 2) {
        v2d v;
        std::memcpy(&v, x + i, sizeof v);
        v2l bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits &= INT64_MAX;  // |v|
        std::memcpy(&magnitude, &bits, sizeof magnitude);
        outside |= !(magnitude < limit);  // NaN too
    }
    return (outside[0] | outside[1]) == 0;
}

// by_quadrant where both quadrants have the same parity: only the kernel they take.
inline v2d by_even_quadrants(v2l q, v2d r) {
    const v2d k = (q[0] & 1) ? cos_kernel(r) : sin_kernel(r);
    v2l bits;
    std::memcpy(&bits, &k, sizeof bits);
    bits ^= (q & 2) << 62;
    v2d y;
    std::memcpy(&y, &bits, sizeof y);
    return y;
}

template <bool Cosine>
void trig_block(const double* x, double* out, int n) {
    int i = 0;
    if (all_reducible(x, n)) {
        for (; i + 2 <= n; i += 2) {
            v2d v;
            std::memcpy(&v, x + i, sizeof v);
            v2l q;
            const v2d r = reduce(v, &q);
            if (Cosine) q += 1;
            const v2d y = ((q[0] ^ q[1]) & 1) ? by_quadrant(q, sin_kernel(r), cos_kernel(r)) : by_even_quadrants(q, r);
            std::memcpy(out + i, &y, sizeof y);
        }
    }
    for (; i + 2 <= n; i += 2) {
        if (!reducible(x[i]) || !reducible(x[i + 1])) {
            for (int k = i; k < i + 2; ++k) out[k] = Cosine ? std::cos(x[k]) : std::sin(x[k]);
            continue;
        }
        v2d v;
        std::memcpy(&v, x + i, sizeof v);
        v2l q;
        const v2d r = reduce(v, &q);
        if (Cosine) q += 1;
        const v2d y = by_quadrant(q, sin_kernel(r), cos_kernel(r));
        std::memcpy(out + i, &y, sizeof y);
    }
    if (i < n) {
        double pair[2] = {x[i], 0.0}, result[2];
        trig_block<Cosine>(pair, result, 2);
        out[i] = result[0];
    }
}

}  // namespace

void sin_block(const double* x, double* out, int n) { trig_block<false>(x, out, n); }
void cos_block(const double* x, double* out, int n) { trig_block<true>(x, out, n); }

// ---- The C library's single-precision sine, bit for bit ----------------------------------
//
// glibc's sinf in its FMA form: the argument reduced in double by a multiple of pi / 2 (with
// one fused multiply-subtract below 120, from a 192-bit 2 / pi in integers above), a short
// polynomial with fused steps, one rounding to float. Written out so that many can be taken
// at once and so that every machine gives the same values.

namespace {

constexpr double SF_HALF_PI_INV = 0x1.45f306dc9c883p+23;  // 2 / pi x 2^24
constexpr double SF_HALF_PI = 0x1.921fb54442d18p+0;
constexpr double SF_PI_63 = 0x1.921fb54442d18p-62;  // pi / 2^62
// sin r = r + r^3 (S1 + r^2 S2 + r^4 S3); cos r = C0 + r^2 C1 + r^4 C2 + r^6 (C3 + r^2 C4).
constexpr double SF_S1 = -0x1.555545995a603p-3, SF_S2 = 0x1.1107605230bc4p-7, SF_S3 = -0x1.994eb3774cf24p-13;
constexpr double SF_C0 = 1.0, SF_C1 = -0x1.ffffffd0c621cp-2, SF_C2 = 0x1.55553e1068f19p-5,
                 SF_C3 = -0x1.6c087e89a359dp-10, SF_C4 = 0x1.99343027bf8c3p-16;
// 2 / pi in overlapping 32-bit windows a byte apart.
alignas(16) constexpr uint32_t SF_INV_PIO4[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041};

// Exponent field with the sign cleared: the ranges of the reduction.
constexpr uint32_t SF_TINY_TOP = 0x397;   // at or below: |x| < 2^-12, the sine is x
constexpr uint32_t SF_SMALL_TOP = 0x3f3;  // at or below: |x| < pi / 4, no reduction
constexpr uint32_t SF_FAST_TOP = 0x42e;   // at or below: |x| < 120, the fused reduction
constexpr uint32_t SF_FINITE_TOP = 0x7f7;

inline uint32_t float_bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The exact 2.62 fixed-point remainder of |x| / (pi / 2) for |x| >= 120; the quadrant in *n.
inline int64_t reduce_large_bits(uint32_t bits, uint32_t* n) {
    const uint32_t* arr = &SF_INV_PIO4[(bits >> 26) & 15];
    const int shift = (bits >> 23) & 7;
    uint32_t xi = ((bits & 0x7fffff) | 0x800000) << shift;
    uint64_t res0 = uint32_t(xi * arr[0]);
    const uint64_t res1 = uint64_t(xi) * arr[4];
    const uint64_t res2 = uint64_t(xi) * arr[8];
    res0 = (res2 >> 32) | (res0 << 32);
    res0 += res1;
    const uint64_t q = (res0 + (1ull << 61)) >> 62;
    res0 -= q << 62;
    *n = uint32_t(q);
    return int64_t(res0);
}

// The polynomial at r for the parity of the quadrant n and the sign quadrant q.
inline float sine_poly(double r, uint32_t n, uint32_t q) {
    const double r2 = r * r;
    if ((n & 1) == 0) {
        const double rs = ((q ^ (q >> 1)) & 1) ? -r : r;
        const double r3 = r2 * rs;
        const double r7 = r2 * r3;
        const double s = std::fma(r3, SF_S1, rs);
        return static_cast<float>(std::fma(std::fma(r2, SF_S3, SF_S2), r7, s));
    }
    const double r4 = r2 * r2;
    const double c1 = std::fma(r2, SF_C1, SF_C0);
    const double c2 = std::fma(r2, SF_C4, SF_C3);
    const double r6 = r2 * r4;
    const double c = std::fma(r4, SF_C2, c1);
    const double v = std::fma(c2, r6, c);
    return static_cast<float>((q & 2) ? -v : v);
}

float sinf_one(float y) {
    const uint32_t bits = float_bits(y);
    const uint32_t top = (bits >> 20) & 0x7ff;
    if (top <= SF_SMALL_TOP) return top <= SF_TINY_TOP ? y : sine_poly(y, 0, 0);
    if (top <= SF_FAST_TOP) {
        const double x = y;
        const uint32_t n = uint32_t((static_cast<int32_t>(x * SF_HALF_PI_INV) + 0x800000) >> 24);
        return sine_poly(std::fma(-static_cast<double>(static_cast<int32_t>(n)), SF_HALF_PI, x), n, n);
    }
    if (top <= SF_FINITE_TOP) {
        uint32_t n;
        const double r = static_cast<double>(reduce_large_bits(bits, &n)) * SF_PI_63;
        return sine_poly(r, n, n + (bits >> 31));
    }
    return std::sin(y);  // not a number
}

#if defined(__x86_64__)
// Words k, k + 4 and k + 8 of the table side by side, for each first word k.
struct SinfRows {
    alignas(16) uint32_t row[16][4];
};
constexpr SinfRows SF_ROWS = [] {
    SinfRows r{};
    for (int k = 0; k < 16; ++k) {
        r.row[k][0] = SF_INV_PIO4[k];
        r.row[k][1] = SF_INV_PIO4[k + 4];
        r.row[k][2] = SF_INV_PIO4[k + 8];
    }
    return r;
}();

#define SINF_AVX2 __attribute__((target("avx2,fma"), always_inline)) inline

// r and the quadrants (n: parity, q: sign) of four values of 120 or more, as
// reduce_large_bits and sinf_one give them.
SINF_AVX2 __m256d reduce_large4(__m128i bits, __m128i* n, __m128i* q) {
    // Each lane's three words, loaded row by row and turned into columns (a gather
    // instruction is slow on processors with its side-channel mitigation).
    const __m128i idx = _mm_and_si128(_mm_srli_epi32(bits, 26), _mm_set1_epi32(15));
    const __m128i row0 = _mm_load_si128(reinterpret_cast<const __m128i*>(SF_ROWS.row[_mm_cvtsi128_si32(idx)]));
    const __m128i row1 = _mm_load_si128(reinterpret_cast<const __m128i*>(SF_ROWS.row[_mm_extract_epi32(idx, 1)]));
    const __m128i row2 = _mm_load_si128(reinterpret_cast<const __m128i*>(SF_ROWS.row[_mm_extract_epi32(idx, 2)]));
    const __m128i row3 = _mm_load_si128(reinterpret_cast<const __m128i*>(SF_ROWS.row[_mm_extract_epi32(idx, 3)]));
    const __m128i t01lo = _mm_unpacklo_epi32(row0, row1), t23lo = _mm_unpacklo_epi32(row2, row3);
    const __m128i t01hi = _mm_unpackhi_epi32(row0, row1), t23hi = _mm_unpackhi_epi32(row2, row3);
    const __m128i a0 = _mm_unpacklo_epi64(t01lo, t23lo);
    const __m128i a4 = _mm_unpackhi_epi64(t01lo, t23lo);
    const __m128i a8 = _mm_unpacklo_epi64(t01hi, t23hi);
    const __m128i shift = _mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(7));
    const __m128i xi = _mm_sllv_epi32(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x7fffff)), _mm_set1_epi32(0x800000)), shift);
    const __m256i xi64 = _mm256_cvtepu32_epi64(xi);
    const __m256i res1 = _mm256_mul_epu32(xi64, _mm256_cvtepu32_epi64(a4));
    const __m256i res2 = _mm256_mul_epu32(xi64, _mm256_cvtepu32_epi64(a8));
    __m256i res0 = _mm256_or_si256(_mm256_srli_epi64(res2, 32),
                                   _mm256_slli_epi64(_mm256_cvtepu32_epi64(_mm_mullo_epi32(xi, a0)), 32));
    res0 = _mm256_add_epi64(res0, res1);
    const __m256i q64 = _mm256_srli_epi64(_mm256_add_epi64(res0, _mm256_set1_epi64x(int64_t(1) << 61)), 62);
    res0 = _mm256_sub_epi64(res0, _mm256_slli_epi64(q64, 62));
    // int64 to double rounded once: the high half (signed) and the low half (unsigned) exact,
    // then one sum.
    const __m256i low_lanes = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i high_lanes = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
    const __m128i hi = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(res0, high_lanes));
    const __m128i lo = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(res0, low_lanes));
    const __m256d hi_d = _mm256_mul_pd(_mm256_cvtepi32_pd(hi), _mm256_set1_pd(4294967296.0));
    const __m256d lo_d = _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(lo, _mm_set1_epi32(INT32_MIN))),
                                       _mm256_set1_pd(2147483648.0));
    *n = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(q64, low_lanes));
    *q = _mm_add_epi32(*n, _mm_srli_epi32(bits, 31));
    return _mm256_mul_pd(_mm256_add_pd(hi_d, lo_d), _mm256_set1_pd(SF_PI_63));
}

// The same for values below 120: n = round(x 2 / pi) by the scaled truncation, r = x - n pi
// / 2 fused.
SINF_AVX2 __m256d reduce_fast4(__m256d x, __m128i* n) {
    *n = _mm_srai_epi32(_mm_add_epi32(_mm256_cvttpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(SF_HALF_PI_INV))),
                                      _mm_set1_epi32(0x800000)),
                        24);
    return _mm256_fnmadd_pd(_mm256_cvtepi32_pd(*n), _mm256_set1_pd(SF_HALF_PI), x);
}

// sine_poly lane by lane.
SINF_AVX2 __m128 sine_poly4(__m256d r, __m128i n, __m128i q) {
    const __m256d sign_bit = _mm256_set1_pd(-0.0);
    const __m256d r2 = _mm256_mul_pd(r, r);
    // Even quadrants: the sine polynomial, negated in quadrants 1 and 2 of q.
    const __m128i flip_sine = _mm_slli_epi32(_mm_xor_si128(q, _mm_srli_epi32(q, 1)), 31);
    const __m256d rs = _mm256_xor_pd(r, _mm256_and_pd(sign_bit, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(flip_sine))));
    const __m256d r3 = _mm256_mul_pd(r2, rs);
    const __m256d r7 = _mm256_mul_pd(r2, r3);
    const __m256d s = _mm256_fmadd_pd(r3, _mm256_set1_pd(SF_S1), rs);
    const __m256d sine = _mm256_fmadd_pd(_mm256_fmadd_pd(r2, _mm256_set1_pd(SF_S3), _mm256_set1_pd(SF_S2)), r7, s);
    // Odd quadrants: the cosine polynomial, negated in quadrants 2 and 3 of q.
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d c1 = _mm256_fmadd_pd(r2, _mm256_set1_pd(SF_C1), _mm256_set1_pd(SF_C0));
    const __m256d c2 = _mm256_fmadd_pd(r2, _mm256_set1_pd(SF_C4), _mm256_set1_pd(SF_C3));
    const __m256d r6 = _mm256_mul_pd(r2, r4);
    const __m256d c = _mm256_fmadd_pd(r4, _mm256_set1_pd(SF_C2), c1);
    const __m128i flip_cosine = _mm_slli_epi32(_mm_srli_epi32(q, 1), 31);
    const __m256d cosine = _mm256_xor_pd(_mm256_fmadd_pd(c2, r6, c),
                                         _mm256_and_pd(sign_bit, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(flip_cosine))));
    const __m256d odd = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_slli_epi32(n, 31)));
    return _mm256_cvtpd_ps(_mm256_blendv_pd(sine, cosine, odd));
}

// Four at once, each as sinf_one gives it. False when a lane is tiny or not finite (left to
// sinf_one).
SINF_AVX2 bool sinf_four(const float* in, float* out) {
    const __m128 y = _mm_loadu_ps(in);
    const __m128i bits = _mm_castps_si128(y);
    const __m128i top = _mm_and_si128(_mm_srli_epi32(bits, 20), _mm_set1_epi32(0x7ff));
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(top, _mm_set1_epi32(SF_FINITE_TOP)),
                                         _mm_cmplt_epi32(top, _mm_set1_epi32(SF_TINY_TOP + 1)));
    if (_mm_movemask_epi8(outside)) return false;
    const __m128i large = _mm_cmpgt_epi32(top, _mm_set1_epi32(SF_FAST_TOP));
    const int large_lanes = _mm_movemask_ps(_mm_castsi128_ps(large));
    __m128i n, q;
    __m256d r;
    if (large_lanes == 15) {
        r = reduce_large4(bits, &n, &q);
    } else {
        const __m256d x = _mm256_cvtps_pd(y);
        r = reduce_fast4(x, &n);
        q = n;
        if (large_lanes) {
            __m128i n_large, q_large;
            const __m256d r_large = reduce_large4(bits, &n_large, &q_large);
            r = _mm256_blendv_pd(r, r_large, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(large)));
            n = _mm_blendv_epi8(n, n_large, large);
            q = _mm_blendv_epi8(q, q_large, large);
        }
        // Below pi / 4: no reduction, quadrant 0.
        const __m128i small = _mm_cmplt_epi32(top, _mm_set1_epi32(SF_SMALL_TOP + 1));
        r = _mm256_blendv_pd(r, x, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(small)));
        n = _mm_andnot_si128(small, n);
        q = _mm_andnot_si128(small, q);
    }
    _mm_storeu_ps(out, sine_poly4(r, n, q));
    return true;
}

__attribute__((target("avx2,fma"))) void sinf_block_avx2(const float* x, float* out, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4)
        if (!sinf_four(x + i, out + i))
            for (int k = i; k < i + 4; ++k) out[k] = sinf_one(x[k]);
    if (i < n) {
        float in[4] = {1.0f, 1.0f, 1.0f, 1.0f}, result[4];
        for (int k = i; k < n; ++k) in[k - i] = x[k];
        if (sinf_four(in, result))
            for (int k = i; k < n; ++k) out[k] = result[k - i];
        else
            for (int k = i; k < n; ++k) out[k] = sinf_one(x[k]);
    }
}

// GCC 12 takes the AVX-512 header's undefined-value idiom for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define SINF_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma"), always_inline)) inline

// Eight at once with AVX-512, each as sinf_one gives it; the table's words taken by
// permutes. False when a lane is tiny or not finite.
SINF_AVX512 bool sinf_eight(const float* in, float* out, __m512i table_low, __m512i table_high) {
    const __m256 y = _mm256_loadu_ps(in);
    const __m256i bits = _mm256_castps_si256(y);
    const __m256i top = _mm256_and_si256(_mm256_srli_epi32(bits, 20), _mm256_set1_epi32(0x7ff));
    if (_mm256_cmpgt_epi32_mask(top, _mm256_set1_epi32(SF_FINITE_TOP)) |
        _mm256_cmplt_epi32_mask(top, _mm256_set1_epi32(SF_TINY_TOP + 1)))
        return false;
    const __mmask8 large = _mm256_cmpgt_epi32_mask(top, _mm256_set1_epi32(SF_FAST_TOP));
    const __mmask8 small = _mm256_cmplt_epi32_mask(top, _mm256_set1_epi32(SF_SMALL_TOP + 1));
    __m256i n = _mm256_setzero_si256(), q = _mm256_setzero_si256();
    __m512d r = _mm512_setzero_pd();
    if (large) {
        const __m512i idx = _mm512_castsi256_si512(_mm256_and_si256(_mm256_srli_epi32(bits, 26), _mm256_set1_epi32(15)));
        const __m256i a0 = _mm512_castsi512_si256(_mm512_permutex2var_epi32(table_low, idx, table_high));
        const __m256i a4 = _mm512_castsi512_si256(
            _mm512_permutex2var_epi32(table_low, _mm512_add_epi32(idx, _mm512_set1_epi32(4)), table_high));
        const __m256i a8 = _mm512_castsi512_si256(
            _mm512_permutex2var_epi32(table_low, _mm512_add_epi32(idx, _mm512_set1_epi32(8)), table_high));
        const __m256i shift = _mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(7));
        const __m256i xi = _mm256_sllv_epi32(
            _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x7fffff)), _mm256_set1_epi32(0x800000)), shift);
        const __m512i xi64 = _mm512_cvtepu32_epi64(xi);
        const __m512i res1 = _mm512_mul_epu32(xi64, _mm512_cvtepu32_epi64(a4));
        const __m512i res2 = _mm512_mul_epu32(xi64, _mm512_cvtepu32_epi64(a8));
        __m512i res0 = _mm512_or_si512(_mm512_srli_epi64(res2, 32),
                                       _mm512_slli_epi64(_mm512_cvtepu32_epi64(_mm256_mullo_epi32(xi, a0)), 32));
        res0 = _mm512_add_epi64(res0, res1);
        const __m512i q64 = _mm512_srli_epi64(_mm512_add_epi64(res0, _mm512_set1_epi64(int64_t(1) << 61)), 62);
        res0 = _mm512_sub_epi64(res0, _mm512_slli_epi64(q64, 62));
        r = _mm512_mul_pd(_mm512_cvtepi64_pd(res0), _mm512_set1_pd(SF_PI_63));
        n = _mm512_cvtepi64_epi32(q64);
        q = _mm256_add_epi32(n, _mm256_srli_epi32(bits, 31));
    }
    if (large != 0xff) {
        const __m512d x = _mm512_cvtps_pd(y);
        const __m256i n_fast = _mm256_srai_epi32(
            _mm256_add_epi32(_mm512_cvttpd_epi32(_mm512_mul_pd(x, _mm512_set1_pd(SF_HALF_PI_INV))),
                             _mm256_set1_epi32(0x800000)),
            24);
        const __m512d r_fast = _mm512_fnmadd_pd(_mm512_cvtepi32_pd(n_fast), _mm512_set1_pd(SF_HALF_PI), x);
        const __mmask8 fast = __mmask8(~large);
        r = _mm512_mask_mov_pd(r, fast, r_fast);
        n = _mm256_mask_mov_epi32(n, fast, n_fast);
        q = _mm256_mask_mov_epi32(q, fast, n_fast);
        // Below pi / 4: no reduction, quadrant 0.
        r = _mm512_mask_mov_pd(r, small, x);
        n = _mm256_maskz_mov_epi32(__mmask8(~small), n);
        q = _mm256_maskz_mov_epi32(__mmask8(~small), q);
    }
    const __m512d r2 = _mm512_mul_pd(r, r);
    // Even quadrants: the sine polynomial, negated in quadrants 1 and 2 of q.
    const __mmask8 flip_sine = _mm256_test_epi32_mask(_mm256_xor_si256(q, _mm256_srli_epi32(q, 1)), _mm256_set1_epi32(1));
    const __m512d rs = _mm512_mask_sub_pd(r, flip_sine, _mm512_setzero_pd(), r);
    const __m512d r3 = _mm512_mul_pd(r2, rs);
    const __m512d r7 = _mm512_mul_pd(r2, r3);
    const __m512d sv = _mm512_fmadd_pd(r3, _mm512_set1_pd(SF_S1), rs);
    const __m512d sine = _mm512_fmadd_pd(_mm512_fmadd_pd(r2, _mm512_set1_pd(SF_S3), _mm512_set1_pd(SF_S2)), r7, sv);
    // Odd quadrants: the cosine polynomial, negated in quadrants 2 and 3 of q.
    const __m512d r4 = _mm512_mul_pd(r2, r2);
    const __m512d c1 = _mm512_fmadd_pd(r2, _mm512_set1_pd(SF_C1), _mm512_set1_pd(SF_C0));
    const __m512d c2 = _mm512_fmadd_pd(r2, _mm512_set1_pd(SF_C4), _mm512_set1_pd(SF_C3));
    const __m512d r6 = _mm512_mul_pd(r2, r4);
    const __m512d c = _mm512_fmadd_pd(r4, _mm512_set1_pd(SF_C2), c1);
    const __m512d cv = _mm512_fmadd_pd(c2, r6, c);
    const __mmask8 flip_cosine = _mm256_test_epi32_mask(q, _mm256_set1_epi32(2));
    const __m512d cosine = _mm512_mask_xor_pd(cv, flip_cosine, cv, _mm512_set1_pd(-0.0));
    const __mmask8 odd = _mm256_test_epi32_mask(n, _mm256_set1_epi32(1));
    _mm256_storeu_ps(out, _mm512_cvtpd_ps(_mm512_mask_mov_pd(sine, odd, cosine)));
    return true;
}

__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma"))) void sinf_block_avx512(const float* x, float* out,
                                                                                   int n) {
    const __m512i table_low = _mm512_loadu_si512(SF_INV_PIO4);
    const __m512i table_high = _mm512_maskz_loadu_epi32(0x00ff, SF_INV_PIO4 + 16);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        if (!sinf_eight(x + i, out + i, table_low, table_high))
            for (int k = i; k < i + 8; ++k) out[k] = sinf_one(x[k]);
    if (i < n) {
        float in[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, result[8];
        for (int k = i; k < n; ++k) in[k - i] = x[k];
        if (sinf_eight(in, result, table_low, table_high))
            for (int k = i; k < n; ++k) out[k] = result[k - i];
        else
            for (int k = i; k < n; ++k) out[k] = sinf_one(x[k]);
    }
}

#pragma GCC diagnostic pop

// The widest form the processor runs: 2 AVX-512, 1 AVX2 with FMA, 0 neither.
int sinf_form() {
    static const int form = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                                    __builtin_cpu_supports("avx512vl")
                                ? 2
                                : (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 1 : 0);
    return form;
}
#endif

}  // namespace

float sinf_exact(float x) { return sinf_one(x); }

int sinf_widest_form() {
#if defined(__x86_64__)
    return sinf_form();
#else
    return 0;
#endif
}

void sinf_block_in_form(int form, const float* x, float* out, int n) {
#if defined(__x86_64__)
    if (form > sinf_form()) form = sinf_form();
    switch (form) {
        case 2: return sinf_block_avx512(x, out, n);
        case 1: return sinf_block_avx2(x, out, n);
        default: break;
    }
#endif
    for (int i = 0; i < n; ++i) out[i] = sinf_one(x[i]);
}

void sinf_block(const float* x, float* out, int n) { sinf_block_in_form(2, x, out, n); }
