// Block sine and cosine.
#include "math/block_trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// GCC vector types of two doubles and two 64-bit integers. Arithmetic, comparisons and bit
// operations on them act lane by lane.
typedef double v2d __attribute__((vector_size(16)));
typedef int64_t v2l __attribute__((vector_size(16)));

constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
// pi / 2 in three parts; the first two have 33 bits, so n times either is exact for n < 2^20.
constexpr double half_pi_1 = 0x1.921fb54400000p+0;
constexpr double half_pi_2 = 0x1.0b4611a600000p-34;
constexpr double half_pi_3 = 0x1.3198a2e037073p-69;
// 0x1.8p52 is 1.5 × 2^52. Adding it to a value below 2^51 in magnitude leaves that value rounded
// to an integer in the low mantissa bits, including for negative values.
constexpr double round_shift = 0x1.8p52;  // adding it rounds to an integer held in the low bits
// Below 2^19, n = round(x × 2/π) stays under 2^20, within the exact-product bound stated above.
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
    // n is x × 2/π rounded to an integer, and the low two bits of the shifted value give n mod 4.
    // For example, x = 3.0: 3 × 0.6366 = 1.91 rounds to n = 2, the quadrant is 2, and r = 3 − π ≈
    // −0.1416.
    const v2d shifted = x * two_over_pi + round_shift;
    const v2d n = shifted - round_shift;
    v2l bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    *quadrant = bits & 3;
    // Subtracting the three parts in this order keeps each step exact until the last, so r keeps
    // bits that a single multiply by π/2 would lose.
    return ((x - n * half_pi_1) - n * half_pi_2) - n * half_pi_3;
}

inline v2d sin_kernel(v2d r) {
    const v2d z = r * r;
    // z = r², and the odd polynomial is evaluated in Horner form.
    return r + (z * r) * (s0 + z * (s1 + z * (s2 + z * (s3 + z * (s4 + z * s5)))));
}

inline v2d cos_kernel(v2d r) {
    const v2d z = r * r;
    // Evaluates 1 − (z/2 − z²·C(z)), so the small correction is subtracted from z/2 before 1 is
    // added.
    return 1.0 - (0.5 * z - (z * z) * (c0 + z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * c5))))));
}

// Quadrant 0..3 of sin: s, c, -s, -c; cos is sin a quadrant on. Chosen with bit masks
// (SSE2 has no 64-bit compare).
inline v2d by_quadrant(v2l q, v2d s, v2d c) {
    v2l sb, cb;
    std::memcpy(&sb, &s, sizeof sb);
    std::memcpy(&cb, &c, sizeof cb);
    // −(q & 1) is 0 or all ones, which selects c in odd quadrants and s in even ones. Shifting bit
    // 1 of q to bit 63 flips the sign in quadrants 2 and 3. For example, the x = 3.0 case has q =
    // 2 and gives −sin(−0.1416) ≈ 0.1411.
    const v2l odd = -(q & 1);             // all ones in odd quadrants
    const v2l sign = (q & 2) << 62;       // the sign bit in quadrants 2 and 3
    const v2l bits = ((cb & odd) | (sb & ~odd)) ^ sign;
    v2d y;
    std::memcpy(&y, &bits, sizeof y);
    return y;
}

// fabs of NaN is NaN, and the comparison is then false.
inline bool reducible(double x) { return std::fabs(x) < reduced_limit; }  // false for NaN

// True when every value of the pairs in x[0 .. n) can be reduced (one test for the block).
bool all_reducible(const double* x, int n) {
    // Only whole pairs are tested. An odd last element is checked on its own by the tail at the
    // end of trig_block.
    v2d magnitude;
    const v2d limit = {reduced_limit, reduced_limit};
    v2l outside = {};
    for (int i = 0; i + 2 <= n; i += 2) {
        v2d v;
        std::memcpy(&v, x + i, sizeof v);
        v2l bits;
        std::memcpy(&bits, &v, sizeof bits);
        // Clearing bit 63 gives |v| without a branch.
        bits &= INT64_MAX;  // |v|
        std::memcpy(&magnitude, &bits, sizeof magnitude);
        // A comparison of vector types yields all ones per true lane, so negating it marks lanes
        // at or over the limit and NaN lanes. OR-ing keeps any hit across the whole loop.
        outside |= !(magnitude < limit);  // NaN too
    }
    return (outside[0] | outside[1]) == 0;
}

// by_quadrant where both quadrants have the same parity: only the kernel they take.
inline v2d by_even_quadrants(v2l q, v2d r) {
    // This is only reached when both lanes have the same parity, so lane 0's parity picks the one
    // kernel that both lanes need. The other kernel is never computed.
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
    // The fast path runs only when the whole block passes. Otherwise i stays 0 and the next loop
    // tests each pair. After the fast path, i already holds the last even index, so that loop does
    // nothing.
    if (all_reducible(x, n)) {
        for (; i + 2 <= n; i += 2) {
            v2d v;
            std::memcpy(&v, x + i, sizeof v);
            v2l q;
            const v2d r = reduce(v, &q);
            // cos x = sin(x + π/2), so cosine shifts the quadrant by one.
            if (Cosine) q += 1;
            // When the two lanes' parities differ, both kernels are needed.
            const v2d y = ((q[0] ^ q[1]) & 1) ? by_quadrant(q, sin_kernel(r), cos_kernel(r)) : by_even_quadrants(q, r);
            std::memcpy(out + i, &y, sizeof y);
        }
    }
    for (; i + 2 <= n; i += 2) {
        if (!reducible(x[i]) || !reducible(x[i + 1])) {
            // Infinities, NaN and magnitudes of 2^19 or more go to the library one element at a
            // time, for the whole pair.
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
        // An odd last element is padded with 0.0, which always reduces. It is computed as a pair
        // and only lane 0 is kept. With n = 2 the call has no tail, so the recursion stops there.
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

// Multiplying by this, truncating, adding 2^23 and shifting right by 24 rounds x × 2/π to the
// nearest integer.
constexpr double SF_HALF_PI_INV = 0x1.45f306dc9c883p+23;  // 2 / pi x 2^24
constexpr double SF_HALF_PI = 0x1.921fb54442d18p+0;
constexpr double SF_PI_63 = 0x1.921fb54442d18p-62;  // pi / 2^62
// sin r = r + r^3 (S1 + r^2 S2 + r^4 S3); cos r = C0 + r^2 C1 + r^4 C2 + r^6 (C3 + r^2 C4).
constexpr double SF_S1 = -0x1.555545995a603p-3, SF_S2 = 0x1.1107605230bc4p-7, SF_S3 = -0x1.994eb3774cf24p-13;
// These are polynomial coefficients in the form written above. They are used unchanged by the
// scalar, AVX2 and AVX-512 paths.
constexpr double SF_C0 = 1.0, SF_C1 = -0x1.ffffffd0c621cp-2, SF_C2 = 0x1.55553e1068f19p-5,
                 SF_C3 = -0x1.6c087e89a359dp-10, SF_C4 = 0x1.99343027bf8c3p-16;
// 2 / pi in overlapping 32-bit windows a byte apart.
alignas(16) constexpr uint32_t SF_INV_PIO4[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041};

// Exponent field with the sign cleared: the ranges of the reduction.
constexpr uint32_t SF_TINY_TOP = 0x397;   // at or below: |x| < 2^-12, the sine is x
// top holds the 8 exponent bits and the first 3 mantissa bits, so each bound sits between powers
// of two.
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
    // Bits 26..29 of the float, the upper exponent bits, pick the first table word. The low 3
    // exponent bits shift the mantissa, with its implicit bit 0x800000 set, within the word.
    const uint32_t* arr = &SF_INV_PIO4[(bits >> 26) & 15];
    const int shift = (bits >> 23) & 7;
    uint32_t xi = ((bits & 0x7fffff) | 0x800000) << shift;
    // Only the low 32 bits of the first product count, because its higher bits are whole multiples
    // of four quadrants. The middle product is kept whole, and only the high 32 bits of the last
    // one are added.
    uint64_t res0 = uint32_t(xi * arr[0]);
    const uint64_t res1 = uint64_t(xi) * arr[4];
    const uint64_t res2 = uint64_t(xi) * arr[8];
    res0 = (res2 >> 32) | (res0 << 32);
    res0 += res1;
    // Adding 2^61 and shifting by 62 rounds the quadrant count to the nearest integer. Subtracting
    // it leaves a signed remainder within half a quadrant.
    const uint64_t q = (res0 + (1ull << 61)) >> 62;
    res0 -= q << 62;
    *n = uint32_t(q);
    // The sign of x is not read here; callers carry it in the sign quadrant.
    return int64_t(res0);
}

// The polynomial at r for the parity of the quadrant n and the sign quadrant q.
inline float sine_poly(double r, uint32_t n, uint32_t q) {
    const double r2 = r * r;
    if ((n & 1) == 0) {
        // Even n uses the sine polynomial, negated when q is 1 or 2 mod 4. For negative x, q = n +
        // 1: n = 0 gives q = 1 and a negative result, while n = 2 gives q = 3 and a positive one,
        // the two negations cancelling.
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
    // Odd n uses the cosine polynomial, negated when bit 1 of q is set. For negative x with n = 1,
    // q = 2 flips the sign, and with n = 3, q = 4 does not.
    return static_cast<float>((q & 2) ? -v : v);
}

float sinf_one(float y) {
    const uint32_t bits = float_bits(y);
    const uint32_t top = (bits >> 20) & 0x7ff;
    // Tiny values return y unchanged. Values below π/4 take the polynomial with no reduction.
    if (top <= SF_SMALL_TOP) return top <= SF_TINY_TOP ? y : sine_poly(y, 0, 0);
    if (top <= SF_FAST_TOP) {
        const double x = y;
        // For example, y = 2.0 has top 0x400: 2 × 0.63662 × 2^24 truncates to 21361414, and adding
        // 2^23 then shifting by 24 gives n = 1. Then r = 2 − π/2 ≈ 0.4292, and the odd quadrant
        // uses the cosine, cos(0.4292) ≈ 0.9093 = sin 2.
        const uint32_t n = uint32_t((static_cast<int32_t>(x * SF_HALF_PI_INV) + 0x800000) >> 24);
        // The shift is arithmetic on the int32, so negative values round too. The cast back to
        // int32 restores the sign of n for the fused x − n·π/2. Below 120 the signed n already
        // carries the sign, so q = n.
        return sine_poly(std::fma(-static_cast<double>(static_cast<int32_t>(n)), SF_HALF_PI, x), n, n);
    }
    if (top <= SF_FINITE_TOP) {
        uint32_t n;
        const double r = static_cast<double>(reduce_large_bits(bits, &n)) * SF_PI_63;
        // The sign bit of the input is added to the quadrant that sets the sign.
        return sine_poly(r, n, n + (bits >> 31));
    }
    // An all-ones exponent means infinity or NaN; the library returns NaN for both.
    return std::sin(y);  // not a number
}

#if defined(__x86_64__)
// Words k, k + 4 and k + 8 of the table side by side, for each first word k.
struct SinfRows {
    // Each row holds words k, k+4 and k+8 in its first three slots, with the fourth left zero. A
    // lane's three words can then be read with one aligned 16-byte load.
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
    // The four lanes' rows are loaded by their own indexes. The unpacks below transpose them, so
    // a0, a4 and a8 hold, for every lane, the same words that arr[0], arr[4] and arr[8] give the
    // scalar code. The zero column is dropped.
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
    // A variable shift per lane, matching the scalar `<< shift`.
    const __m128i xi = _mm_sllv_epi32(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x7fffff)), _mm_set1_epi32(0x800000)), shift);
    // Zero-extending to 64 bits lets mul_epu32, which multiplies the low 32 bits of each 64-bit
    // lane, form the full products res1 and res2.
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
    // The signed high half times 2^32 is exact in double. The low half is made unsigned by
    // flipping its top bit and adding 2^31 back, which is also exact. The single add then rounds
    // the 64-bit value once, as the scalar conversion does.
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
    // Truncation and an arithmetic shift, matching sinf_one's fast path. The fused step gives r =
    // x − n·π/2 with one rounding.
    return _mm256_fnmadd_pd(_mm256_cvtepi32_pd(*n), _mm256_set1_pd(SF_HALF_PI), x);
}

// sine_poly lane by lane.
SINF_AVX2 __m128 sine_poly4(__m256d r, __m128i n, __m128i q) {
    const __m256d sign_bit = _mm256_set1_pd(-0.0);
    const __m256d r2 = _mm256_mul_pd(r, r);
    // Even quadrants: the sine polynomial, negated in quadrants 1 and 2 of q.
    const __m128i flip_sine = _mm_slli_epi32(_mm_xor_si128(q, _mm_srli_epi32(q, 1)), 31);
    // Shifting the flip bit to bit 31 and sign-extending to 64 bits makes an all-ones lane.
    // AND-ing it with −0.0 leaves just the sign bit, so the XOR negates r where the scalar code
    // uses −r.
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
    // Both polynomials are computed for every lane, and bit 0 of n selects between them, as the
    // scalar branch does. Conversion to float rounds once, and negation before the conversion is
    // exact.
    const __m256d odd = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_slli_epi32(n, 31)));
    return _mm256_cvtpd_ps(_mm256_blendv_pd(sine, cosine, odd));
}

// Four at once, each as sinf_one gives it. False when a lane is tiny or not finite (left to
// sinf_one).
SINF_AVX2 bool sinf_four(const float* in, float* out) {
    const __m128 y = _mm_loadu_ps(in);
    const __m128i bits = _mm_castps_si128(y);
    const __m128i top = _mm_and_si128(_mm_srli_epi32(bits, 20), _mm_set1_epi32(0x7ff));
    // A lane that is tiny, infinite or NaN fails the whole block of four. The caller then redoes
    // all four with sinf_one.
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(top, _mm_set1_epi32(SF_FINITE_TOP)),
                                         _mm_cmplt_epi32(top, _mm_set1_epi32(SF_TINY_TOP + 1)));
    if (_mm_movemask_epi8(outside)) return false;
    const __m128i large = _mm_cmpgt_epi32(top, _mm_set1_epi32(SF_FAST_TOP));
    const int large_lanes = _mm_movemask_ps(_mm_castsi128_ps(large));
    __m128i n, q;
    __m256d r;
    // When every lane is large, only the table reduction runs. Otherwise the fast reduction runs
    // on all lanes, and its result for large lanes is discarded by the blend.
    if (large_lanes == 15) {
        r = reduce_large4(bits, &n, &q);
    } else {
        const __m256d x = _mm256_cvtps_pd(y);
        r = reduce_fast4(x, &n);
        q = n;
        // The large reduction runs only if some lane needs it, and is merged per lane by its mask.
        if (large_lanes) {
            __m128i n_large, q_large;
            const __m256d r_large = reduce_large4(bits, &n_large, &q_large);
            r = _mm256_blendv_pd(r, r_large, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(large)));
            n = _mm_blendv_epi8(n, n_large, large);
            q = _mm_blendv_epi8(q, q_large, large);
        }
        // Below pi / 4: no reduction, quadrant 0.
        const __m128i small = _mm_cmplt_epi32(top, _mm_set1_epi32(SF_SMALL_TOP + 1));
        // Small lanes keep r = x with n = q = 0, as sine_poly(y, 0, 0). This branch is the only
        // place they can occur, since a large lane is never small.
        r = _mm256_blendv_pd(r, x, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(small)));
        n = _mm_andnot_si128(small, n);
        q = _mm_andnot_si128(small, q);
    }
    _mm_storeu_ps(out, sine_poly4(r, n, q));
    return true;
}

__attribute__((target("avx2,fma"))) void sinf_block_avx2(const float* x, float* out, int n) {
    int i = 0;
    // A block that fails is recomputed element by element, so output never depends on which path
    // ran.
    for (; i + 4 <= n; i += 4)
        if (!sinf_four(x + i, out + i))
            for (int k = i; k < i + 4; ++k) out[k] = sinf_one(x[k]);
    if (i < n) {
        // The tail is padded with 1.0f, which passes every lane test. A padding lane can therefore
        // never force a fallback, and its results are dropped.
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
    // The lane tests and the tiny, non-finite fallback match sinf_four.
    const __m256 y = _mm256_loadu_ps(in);
    const __m256i bits = _mm256_castps_si256(y);
    const __m256i top = _mm256_and_si256(_mm256_srli_epi32(bits, 20), _mm256_set1_epi32(0x7ff));
    if (_mm256_cmpgt_epi32_mask(top, _mm256_set1_epi32(SF_FINITE_TOP)) |
        _mm256_cmplt_epi32_mask(top, _mm256_set1_epi32(SF_TINY_TOP + 1)))
        return false;
    const __mmask8 large = _mm256_cmpgt_epi32_mask(top, _mm256_set1_epi32(SF_FAST_TOP));
    const __mmask8 small = _mm256_cmplt_epi32_mask(top, _mm256_set1_epi32(SF_SMALL_TOP + 1));
    // Lanes not written by a path below stay zero, so every lane is defined before the merges.
    __m256i n = _mm256_setzero_si256(), q = _mm256_setzero_si256();
    __m512d r = _mm512_setzero_pd();
    if (large) {
        const __m512i idx = _mm512_castsi256_si512(_mm256_and_si256(_mm256_srli_epi32(bits, 26), _mm256_set1_epi32(15)));
        // The 24-word table spans two registers. A two-source permute picks word idx, idx+4 and
        // idx+8 for every lane; idx is at most 15, so idx+8 stays within the 24 loaded words.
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
        // With AVX-512DQ the int64 converts to double directly with one rounding, so the split
        // used for AVX2 is not needed.
        r = _mm512_mul_pd(_mm512_cvtepi64_pd(res0), _mm512_set1_pd(SF_PI_63));
        // Narrowing keeps the low 32 bits of each quadrant count, as uint32_t(q) does.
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
        // fast covers every lane that is not large, including small ones, which are then
        // overridden just below.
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
    // Subtracting r from zero under the mask negates r in the flipped lanes, as rs = −r in the
    // scalar code.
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
    // XOR with −0.0 under the mask flips the sign of cosine lanes whose q has bit 1 set.
    const __m512d cosine = _mm512_mask_xor_pd(cv, flip_cosine, cv, _mm512_set1_pd(-0.0));
    const __mmask8 odd = _mm256_test_epi32_mask(n, _mm256_set1_epi32(1));
    _mm256_storeu_ps(out, _mm512_cvtpd_ps(_mm512_mask_mov_pd(sine, odd, cosine)));
    return true;
}

__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma"))) void sinf_block_avx512(const float* x, float* out,
                                                                                   int n) {
    const __m512i table_low = _mm512_loadu_si512(SF_INV_PIO4);
    // Only 8 words are read for the high register, so the load stops at the 24-word table's end.
    // The other 8 lanes are zero.
    const __m512i table_high = _mm512_maskz_loadu_epi32(0x00ff, SF_INV_PIO4 + 16);
    int i = 0;
    // The fallback and tail handling follow sinf_block_avx2, with eight lanes and the table
    // registers loaded once per call.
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
    // The static is initialised once, on first use, and later calls reuse it.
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
    // A requested form above what the processor runs is lowered to it. Form 0, or any value that
    // is not 1 or 2, falls to the scalar loop below.
    if (form > sinf_form()) form = sinf_form();
    switch (form) {
        case 2: return sinf_block_avx512(x, out, n);
        case 1: return sinf_block_avx2(x, out, n);
        default: break;
    }
#endif
    for (int i = 0; i < n; ++i) out[i] = sinf_one(x[i]);
}

// Asks for the widest form, which sinf_block_in_form caps at what the processor runs.
void sinf_block(const float* x, float* out, int n) { sinf_block_in_form(2, x, out, n); }

// ---- The C library's double sine, bit for bit ---------------------------------------------
//
// glibc's sin in its FMA form for 2.426265 <= |x| < 105414350 (the values the oscillators
// take after their first frames): x reduced by pi / 2 in four parts, then the sine or cosine
// of the remainder from a table of k / 128 and short polynomials, each step fused as there.
// Other values go to the library.

namespace {

// The same rounding shift as round_shift above: adding it leaves round(x × 2/π) in the low bits.
constexpr double SD_TOINT = 0x1.8p52, SD_HALF_PI_INV = 0x1.45f306dc9c883p-1;
// π/2 is split into four parts. MP1 and MP2 are subtracted with plain fused steps, and PP3 and PP4
// with their rounding errors tracked in db.
constexpr double SD_MP1 = 0x1.921fb58p0, SD_MP2 = -0x1.dde973cp-27, SD_PP3 = -0x1.cb3b398p-55,
                 SD_PP4 = -0x1.d747f23e32ed7p-83;
constexpr double SD_TAYLOR_LIMIT = 0x1.020c49ba5e354p-3;  // 0.126
// 0x1.8p45 is 1.5 × 2^45. Adding it to |b| < 1 rounds |b| to a multiple of 1/128, and k ends up in
// the low mantissa bits. |b| stays near π/4 or below, so k ≈ 0.785 × 128 ≤ 101, within the table's
// 110 rows.
constexpr double SD_BIG = 0x1.8p45;                       // adding it rounds to k / 128
constexpr double SD_SN3 = -0x1.5555555555515p-3, SD_SN5 = 0x1.11110e829872fp-7;
constexpr double SD_CS2 = 0.5, SD_CS4 = -0x1.5555555555535p-5, SD_CS6 = 0x1.6c16bedd9e239p-10;
constexpr double SD_S1 = -0x1.5555555555555p-3, SD_S2 = 0x1.1111111110ecep-7, SD_S3 = -0x1.a01a019db08b8p-13,
                 SD_S4 = 0x1.71de27b9a7ed9p-19, SD_S5 = -0x1.addffc2fcdf59p-26;
constexpr uint32_t SD_FIRST_HIGH = 0x400368fd, SD_LAST_HIGH = 0x419921fa;  // |x| high words written out

// sin and cos of k / 128 (k = 0..109) as sums of two doubles: sin high, sin low, cos high,
// cos low.
alignas(32) constexpr double SD_TABLE[440] = {
    0.0, 0.0, 0x1.0000000000000p+0, 0.0,
    0x1.fffeaaaaeeeefp-8, -0x1.e45e2ec67b77cp-62, 0x1.fffc000155552p-1, 0x1.f4a01a0196daep-55,
    0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0777p-63, 0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55,
    0x1.7ff7001033255p-6, 0x1.efe2b51527336p-64, 0x1.ffdc006bff7e6p-1, 0x1.ae6dae86977bdp-55,
    0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60, 0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55,
    0x1.3feb2b12d45d5p-5, 0x1.4ec54203d1c11p-60, 0x1.ff9c03414a7bap-1, 0x1.991f4be6c59bfp-57,
    0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59, 0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56,
    0x1.bfc6d78586dacp-5, 0x1.8e4fd03dbf236p-62, 0x1.ff3c0c8103a31p-1, 0x1.4856dbddc0e66p-56,
    0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59, 0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55,
    0x1.1fc343d808befp-4, -0x1.f3d32e6f3be4fp-58, 0x1.febc222a8ef9fp-1, 0x1.7934934f54c77p-58,
    0x1.3facb12d1755bp-4, -0x1.921915299468cp-58, 0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f97p-57,
    0x1.5f911fd10b737p-4, -0x1.0184f02be9102p-58, 0x1.fe1c4c3c873ebp-1, -0x1.5a9c9057c4a02p-60,
    0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60, 0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55,
    0x1.9f4902d55d1f9p-4, 0x1.2696d7eac1dc1p-58, 0x1.fd5c94b43e000p-1, -0x1.2e768cb4f92f9p-57,
    0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58, 0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57,
    0x1.dee6f16c1cce6p-4, -0x1.50f8e2fb71673p-59, 0x1.fc7d078d1bc88p-1, 0x1.075d2447db685p-55,
    0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59, 0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55,
    0x1.0f3378ddd71d1p-3, 0x1.d8468724f0f9ep-57, 0x1.fb7db2bfe0695p-1, 0x1.21dadf4f65ab1p-55,
    0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57, 0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58,
    0x1.2ee285e4ab88fp-3, -0x1.e4d0f05dee058p-57, 0x1.fa5ea641c36f2p-1, 0x1.04da6ed17cc7cp-59,
    0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57, 0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55,
    0x1.4e7ea4dc5f27bp-3, 0x1.949db2ac072fcp-58, 0x1.f91ff40374d01p-1, -0x1.7d03f4d3a9e4cp-57,
    0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57, 0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55,
    0x1.6e05dc05a4d4cp-3, -0x1.32c5c8b81c940p-66, 0x1.f7c1afeffde24p-1, -0x1.8f55bc47540b1p-56,
    0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59, 0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55,
    0x1.8d7632efaa944p-3, -0x1.20fa262cbb953p-57, 0x1.f643efeb82acdp-1, 0x1.6b00ac1fe28acp-56,
    0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58, 0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d5p-57,
    0x1.accdb297a0765p-3, -0x1.9883b57d6cdebp-58, 0x1.f4a6cbd1e3a79p-1, 0x1.13df0edaebb57p-55,
    0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57, 0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57,
    0x1.cc0a6588289a3p-3, -0x1.868d09bc87c6bp-57, 0x1.f2ea5d753ffedp-1, 0x1.cc4215f56d583p-55,
    0x1.db9e15fb5a5d0p-3, -0x1.32e20d6cc6fc2p-57, 0x1.f20073086649fp-1, 0x1.b940416c1984bp-56,
    0x1.eb2a57f8ae5a3p-3, -0x1.0be06af572cebp-57, 0x1.f10ec09c5873bp-1, 0x1.d9072762c1283p-55,
    0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57, 0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55,
    0x1.0515cbf65155cp-2, -0x1.9b8c29dfd8ec8p-56, 0x1.ef141300d2f26p-1, -0x1.2aa1b08ded372p-55,
    0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b5p-56, 0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59,
    0x1.14861aa94ddebp-2, -0x1.be881b5b615a4p-57, 0x1.ecfa744d5efa1p-1, -0x1.56d0a4af541d0p-58,
    0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff5p-56, 0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55,
    0x1.23e52111aaf36p-2, -0x1.4f080334eff18p-56, 0x1.eac2061bbaf4fp-1, 0x1.2c1d53e94658dp-57,
    0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57, 0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55,
    0x1.3331e94049f87p-2, 0x1.e0cb6b40c302cp-56, 0x1.e86aebf29a9edp-1, 0x1.9397afdbb58a7p-55,
    0x1.3ad129769d3d8p-2, 0x1.03d5504878398p-63, 0x1.e733ea0193d40p-1, -0x1.6428b3546ce13p-55,
    0x1.426b7e69ee697p-2, -0x1.f09c75705c59fp-56, 0x1.e5f54b436e9d0p-1, 0x1.7eb0fd02fc8bcp-55,
    0x1.4a00c9b0f3d20p-2, 0x1.823ba6bb08eadp-56, 0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55,
    0x1.5190ecf68a77ap-2, 0x1.b357155eef0f3p-56, 0x1.e3614b680d6a5p-1, -0x1.27793aa015237p-56,
    0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57, 0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636cp-58,
    0x1.60a1429078775p-2, 0x1.b1fd80ba89133p-58, 0x1.e0af15a03dbcep-1, 0x1.fe8e702771ae6p-58,
    0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56, 0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55,
    0x1.6f9b8e33a0255p-2, 0x1.42bc14ee9da0dp-56, 0x1.ddded50f228d6p-1, -0x1.e80c8d42ba2bfp-57,
    0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57, 0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58,
    0x1.7e7ee03c86d4ep-2, -0x1.b63bcdabf5af2p-56, 0x1.daf0b6b888e83p-1, 0x1.a249e2b5e5ceap-55,
    0x1.85e7a12826949p-2, 0x1.8a40e9b5face0p-56, 0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55,
    0x1.8d4a4a774992fp-2, 0x1.44a02ea766326p-56, 0x1.d7e4e97e17b4ap-1, -0x1.3b770352bed94p-57,
    0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56, 0x1.d653f073e4040p-1, -0x1.76236434bec37p-55,
    0x1.9bfce02e80510p-2, 0x1.09e39a320b0a4p-56, 0x1.d4bb9e1c619e0p-1, 0x1.f34bb77858f61p-55,
    0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58, 0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56,
    0x1.aa95b63a09277p-2, -0x1.6293eb13c0381p-57, 0x1.d1750727d94f0p-1, 0x1.0d52b1ec1a48ep-55,
    0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56, 0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55,
    0x1.b913e30dbac43p-2, -0x1.e38ad2f6c3ff1p-56, 0x1.ce115909a82e5p-1, 0x1.1f139bb31109ap-55,
    0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa7p-57, 0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57,
    0x1.c7767ec7fd19ep-2, -0x1.eb14d1a3d5826p-58, 0x1.ca90c9fc67d0bp-1, -0x1.46a81485e3462p-57,
    0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57, 0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56,
    0x1.d5bca34047661p-2, 0x1.28a44a75fc29cp-56, 0x1.c6f39208be53bp-1, -0x1.741dbfbaadb42p-55,
    0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56, 0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa880p-57,
    0x1.e3e56c1582a69p-2, -0x1.0a4821099f88fp-58, 0x1.c339eb01ddd81p-1, -0x1.caaf5ee82c5c0p-55,
    0x1.eaee8744b05f0p-2, -0x1.789b43c9b027dp-58, 0x1.c1528065b7d50p-1, -0x1.892111312e828p-55,
    0x1.f1eff6bc4f97bp-2, 0x1.17212f8a7525cp-56, 0x1.bf641081e7536p-1, 0x1.b7bd71628a9a1p-55,
    0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58, 0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56,
    0x1.ffdb628d2f57ap-2, 0x1.f4a992e905b6ap-57, 0x1.bb723fe630f32p-1, 0x1.72bd2452d0a39p-56,
    0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55, 0x1.b96eeef58840ep-1, 0x1.45a3cc78fade0p-58,
    0x1.06d3686946e5bp-1, 0x1.3f5ae4538ff1bp-55, 0x1.b764b84b704c2p-1, -0x1.f5848c21b389bp-55,
    0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55, 0x1.b553a410c104ep-1, 0x1.8ff7947027a16p-58,
    0x1.0da8b26b5672ep-1, -0x1.a58def0bee909p-55, 0x1.b33bba89c8948p-1, 0x1.ea6a51d1f6ca9p-55,
    0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55, 0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56,
    0x1.146d21f8b7f82p-1, 0x1.bf9535e2739a8p-56, 0x1.aef78930bd275p-1, -0x1.f836279746f94p-56,
    0x1.17c8e5f2eedb0p-1, 0x1.35e57102e2488p-57, 0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55,
    0x1.1b204acb02fddp-1, -0x1.f190c70cbb5ffp-58, 0x1.aa98688308913p-1, -0x1.b83d607cd5070p-63,
    0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56, 0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57,
    0x1.21c1c1b0394cfp-1, 0x1.e5b324b23aa31p-58, 0x1.a61e9e72586afp-1, 0x1.58330e2fd453fp-55,
    0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56, 0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55,
    0x1.28511c917a067p-1, -0x1.01df1d9a16b70p-55, 0x1.a18a729aee445p-1, 0x1.95e25736c0358p-60,
    0x1.2b91dea88421ep-1, -0x1.fa371db216ab0p-55, 0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55,
    0x1.2ecdf279a3082p-1, 0x1.d3557e0e7e37ep-55, 0x1.9cdc2e3f25e5cp-1, 0x1.3f99112993f62p-55,
    0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55, 0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55,
    0x1.3537db9be0367p-1, 0x1.b327e7af040f0p-57, 0x1.98141c42e1310p-1, 0x1.d1ff80488f08dp-55,
    0x1.386597456282bp-1, -0x1.10fada93b07a8p-56, 0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55,
    0x1.3b8e715a2840ap-1, -0x1.97653a7d2f07bp-56, 0x1.93328926d9e92p-1, -0x1.bb77003600cdap-55,
    0x1.3eb25d36cd53ap-1, -0x1.be570e1570fc0p-58, 0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56,
    0x1.41d14e4ba6790p-1, 0x1.4608fd287ecf5p-55, 0x1.8e37c303d9ad1p-1, -0x1.463a4b53d4bf8p-57,
    0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55, 0x1.8bb105a5dc900p-1, 0x1.863e03e9474c1p-55,
    0x1.48000e431159fp-1, -0x1.b194a7463ed10p-55, 0x1.89241985d871fp-1, 0x1.c48d9c413ed84p-55,
    0x1.4b0fc46aab761p-1, 0x1.0da05738cc59ap-61, 0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56,
    0x1.4e1a4e54ed51bp-1, -0x1.a492f89b7c76ap-55, 0x1.83f7dde701ca0p-1, -0x1.152cf609bc6e8p-59,
    0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55, 0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57,
    0x1.541facddbb724p-1, 0x1.232c28520d391p-56, 0x1.7eb362eaa1488p-1, 0x1.a1d65a4a5959fp-58,
    0x1.571a6966d59b3p-1, 0x1.c843b4d0fb198p-58, 0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57,
    0x1.5a0fc98813a12p-1, -0x1.d82e2b7d4227bp-55, 0x1.7956fcd7f6543p-1, -0x1.ab276e9d45ae4p-55,
    0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55, 0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57,
    0x1.5fea4552a9e57p-1, 0x1.0b6cef7ee20b7p-55, 0x1.73e30174efba1p-1, -0x1.5d3ae3d94ad5fp-57,
    0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55, 0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55,
    0x1.65aec2963e755p-1, 0x1.126f96b71053cp-55, 0x1.6e57c800cf55ep-1, 0x1.60286dedbd0a6p-55,
    0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55, 0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56,
    0x1.6b5ce50b7821ap-1, -0x1.5d5158f702e0fp-57, 0x1.68b5a92eb6253p-1, -0x1.9a91ad985f89cp-55,
    0x1.6e2b77c40bde1p-1, -0x1.0e729857fad53p-56, 0x1.65dc1fdeb8cbap-1, -0x1.97c1b47337c77p-58,
    0x1.70f451d0a8c40p-1, 0x1.97ede3885770dp-57, 0x1.62fcff20191c7p-1, 0x1.d9143895756efp-57,
    0x1.73b7680dea578p-1, -0x1.2248306dc12a2p-56, 0x1.6018526f563dfp-1, 0x1.46ca5e0e432d0p-55,
    0x1.7674af6f7b524p-1, 0x1.e9d3f94ac84a8p-56, 0x1.5d2e255f1f17ap-1, 0x1.0314104c8892bp-55,
    0x1.792c1d0041d52p-1, -0x1.abf05eeb354ebp-55, 0x1.5a3e839824077p-1, 0x1.428aa2759be62p-55,
    0x1.7bdda5e28b3c2p-1, 0x1.ad1197ccd0393p-59, 0x1.574978d8e83f2p-1, 0x1.f4714af282d23p-55,
    0x1.7e893f5037959p-1, 0x1.0eefbaa650c4cp-55, 0x1.544f10f592ca5p-1, -0x1.e7ae8e6c7a62fp-55,
    0x1.812ede9ae4ba4p-1, -0x1.7830adf402ddap-55, 0x1.514f57d7bf3dap-1, 0x1.47a108073c259p-56,
};

inline uint32_t high_word(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    // Dropping the sign bit lets one compare of the high word test |x| against the range.
    return uint32_t(b >> 32) & 0x7fffffff;
}

// One value in the written-out range, with std::fma (one instruction where the target has
// it, else the library's exact fma).
[[gnu::always_inline]] inline double sin_one_reduced(double x) {
    const double t = std::fma(x, SD_HALF_PI_INV, SD_TOINT);
    const double xn = t - SD_TOINT;
    uint64_t tb;
    std::memcpy(&tb, &t, sizeof tb);
    // The low 32 bits of t hold n. Only bits 0 and 1 are used, for the parity and the sign.
    const uint32_t n = uint32_t(tb);
    double y = std::fma(-xn, SD_MP1, x);
    y = std::fma(-xn, SD_MP2, y);
    const double t2 = std::fma(-xn, SD_PP3, y);
    // b + db is the remainder as a sum of two doubles. db collects the rounding error of each step
    // that subtracts PP3 and PP4.
    double db = std::fma(-SD_PP3, xn, y - t2);
    const double b = std::fma(-xn, SD_PP4, t2);
    db = db + std::fma(-xn, SD_PP4, t2 - b);
    const double ab = std::fabs(b);
    double r;
    // Even quadrants with |b| < 0.126 use the odd series on b. There, −db/2 inside and db outside
    // fold the low part into the result.
    if ((n & 1) == 0 && ab < SD_TAYLOR_LIMIT) {
        const double xx = b * b;
        const double p = std::fma(xx, std::fma(xx, std::fma(xx, std::fma(xx, SD_S5, SD_S4), SD_S3), SD_S2), SD_S1);
        r = std::fma(xx, std::fma(p, b, -(0.5 * db)), db) + b;
    } else {
        const double u = ab + SD_BIG;
        uint64_t ub;
        std::memcpy(&ub, &u, sizeof ub);
        // e points to row k, holding sin high, sin low, cos high and cos low of k/128. off = |b| −
        // k/128, which is at most 1/256 in magnitude. For example, |b| = 0.5 gives k = 64, row
        // offset 256 and off = 0.
        const double* e = SD_TABLE + 4 * int32_t(uint32_t(ub));
        const double off = ab - (u - SD_BIG);
        if ((n & 1) == 0) {
            // The work is done on |b|, so the low part db is carried with b's sign, and the result
            // takes b's sign back at the end.
            const double dx = 0.0 < b ? db : -db;
            const double xx = off * off;
            const double s = off + std::fma(off * xx, std::fma(xx, SD_SN5, SD_SN3), dx);
            const double c = std::fma(dx, off, xx * std::fma(xx, std::fma(xx, SD_CS6, SD_CS4), SD_CS2));
            // This is sin(A + off) = sinA + (s·cosA − c·sinA) + the low table parts, where s ≈
            // sin(off) and c ≈ 1 − cos(off).
            const double cor = std::fma(s, e[2], std::fma(-c, e[0], std::fma(s, e[3], e[1])));
            r = std::copysign(e[0] + cor, b);
        } else {
            // Cosine is even, so b's sign only sets the direction of db within xr.
            const double xr = off + (b < 0.0 ? -db : db);
            const double xx = xr * xr;
            const double s = std::fma(xr * xx, std::fma(xx, SD_SN5, SD_SN3), xr);
            const double c = xx * std::fma(xx, std::fma(xx, SD_CS6, SD_CS4), SD_CS2);
            // This is cos(A + xr) = cosA − s·sinA − c·cosA, with s = sin(xr), c = 1 − cos(xr) and
            // the low table parts folded in.
            r = e[2] + std::fma(-s, e[0], std::fma(-c, e[2], std::fma(-s, e[1], e[3])));
        }
    }
    // Bit 1 of n negates the result in quadrants 2 and 3.
    return (n & 2) ? -r : r;
}

double sin_exact_one(double x) {
    const uint32_t h = high_word(x);
    // Values outside the range, including NaN and infinity, whose high words exceed the bound, go
    // to the library.
    return h >= SD_FIRST_HIGH && h <= SD_LAST_HIGH ? sin_one_reduced(x) : std::sin(x);
}

#if defined(__x86_64__)
#define SIN_AVX2 __attribute__((target("avx2,fma"), always_inline)) inline

SIN_AVX2 __m256d copy_sign(__m256d magnitude_of, __m256d sign_of) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    return _mm256_or_pd(_mm256_andnot_pd(sign, magnitude_of), _mm256_and_pd(sign, sign_of));
}

// Four values in the written-out range, each as sin_one_reduced gives it.
SIN_AVX2 __m256d sin_four_reduced(__m256d x) {
    const __m256d t = _mm256_fmadd_pd(x, _mm256_set1_pd(SD_HALF_PI_INV), _mm256_set1_pd(SD_TOINT));
    const __m256d xn = _mm256_sub_pd(t, _mm256_set1_pd(SD_TOINT));
    // The raw bits of t carry n in their low bits, as in the scalar code. They are used only as
    // masks below.
    const __m256i n = _mm256_castpd_si256(t);
    // fnmadd(a, b, c) is c − a·b rounded once, matching fma(-xn, MP, y).
    __m256d y = _mm256_fnmadd_pd(xn, _mm256_set1_pd(SD_MP1), x);
    y = _mm256_fnmadd_pd(xn, _mm256_set1_pd(SD_MP2), y);
    const __m256d t2 = _mm256_fnmadd_pd(xn, _mm256_set1_pd(SD_PP3), y);
    __m256d db = _mm256_fnmadd_pd(_mm256_set1_pd(SD_PP3), xn, _mm256_sub_pd(y, t2));
    const __m256d b = _mm256_fnmadd_pd(xn, _mm256_set1_pd(SD_PP4), t2);
    db = _mm256_add_pd(db, _mm256_fnmadd_pd(xn, _mm256_set1_pd(SD_PP4), _mm256_sub_pd(t2, b)));
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d ab = _mm256_andnot_pd(sign, b);
    const __m256d neg_db = _mm256_xor_pd(db, sign);
    const __m256d zero = _mm256_setzero_pd();

    // Near zero (even quadrants): the series.
    const __m256d bb = _mm256_mul_pd(b, b);
    __m256d p = _mm256_fmadd_pd(bb, _mm256_set1_pd(SD_S5), _mm256_set1_pd(SD_S4));
    p = _mm256_fmadd_pd(bb, p, _mm256_set1_pd(SD_S3));
    p = _mm256_fmadd_pd(bb, p, _mm256_set1_pd(SD_S2));
    p = _mm256_fmadd_pd(bb, p, _mm256_set1_pd(SD_S1));
    // The series, the table sine and the table cosine are all computed for every lane, and the
    // lane's case picks one at the end.
    const __m256d series = _mm256_add_pd(
        _mm256_fmadd_pd(bb, _mm256_fmsub_pd(p, b, _mm256_mul_pd(_mm256_set1_pd(0.5), db)), db), b);

    // The table's entries at k / 128 nearest |b|.
    const __m256d u = _mm256_add_pd(ab, _mm256_set1_pd(SD_BIG));
    const __m256d off = _mm256_sub_pd(ab, _mm256_sub_pd(u, _mm256_set1_pd(SD_BIG)));
    // The low 32 bits of each lane of u hold k. Shifting left by 2 turns k into the row's offset
    // in doubles, four per row.
    const __m128i k = _mm_slli_epi32(
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(u), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6))), 2);
    // Each lane's four entries loaded as a row and turned into columns (a gather instruction
    // is slow on processors with its side-channel mitigation).
    const __m256d row0 = _mm256_load_pd(SD_TABLE + _mm_cvtsi128_si32(k));
    const __m256d row1 = _mm256_load_pd(SD_TABLE + _mm_extract_epi32(k, 1));
    const __m256d row2 = _mm256_load_pd(SD_TABLE + _mm_extract_epi32(k, 2));
    const __m256d row3 = _mm256_load_pd(SD_TABLE + _mm_extract_epi32(k, 3));
    const __m256d even01 = _mm256_unpacklo_pd(row0, row1), odd01 = _mm256_unpackhi_pd(row0, row1);
    const __m256d even23 = _mm256_unpacklo_pd(row2, row3), odd23 = _mm256_unpackhi_pd(row2, row3);
    // After the transpose, sn, ssn, cs and ccs hold, for every lane, the sin high, sin low, cos
    // high and cos low that e[0..3] give the scalar code.
    const __m256d sn = _mm256_permute2f128_pd(even01, even23, 0x20);
    const __m256d ssn = _mm256_permute2f128_pd(odd01, odd23, 0x20);
    const __m256d cs = _mm256_permute2f128_pd(even01, even23, 0x31);
    const __m256d ccs = _mm256_permute2f128_pd(odd01, odd23, 0x31);
    const __m256d sn5 = _mm256_set1_pd(SD_SN5), sn3 = _mm256_set1_pd(SD_SN3);
    const __m256d cs6 = _mm256_set1_pd(SD_CS6), cs4 = _mm256_set1_pd(SD_CS4), cs2 = _mm256_set1_pd(SD_CS2);

    // Sine from the table (even quadrants).
    const __m256d dxs = _mm256_blendv_pd(neg_db, db, _mm256_cmp_pd(zero, b, _CMP_LT_OQ));
    const __m256d xxs = _mm256_mul_pd(off, off);
    const __m256d ss = _mm256_add_pd(off, _mm256_fmadd_pd(_mm256_mul_pd(off, xxs), _mm256_fmadd_pd(xxs, sn5, sn3), dxs));
    const __m256d cc = _mm256_fmadd_pd(dxs, off, _mm256_mul_pd(xxs, _mm256_fmadd_pd(xxs, _mm256_fmadd_pd(xxs, cs6, cs4), cs2)));
    const __m256d cor = _mm256_fmadd_pd(ss, cs, _mm256_fnmadd_pd(cc, sn, _mm256_fmadd_pd(ss, ccs, ssn)));
    const __m256d sine = copy_sign(_mm256_add_pd(sn, cor), b);

    // Cosine from the table (odd quadrants).
    const __m256d xr = _mm256_add_pd(off, _mm256_blendv_pd(db, neg_db, _mm256_cmp_pd(b, zero, _CMP_LT_OQ)));
    const __m256d xxc = _mm256_mul_pd(xr, xr);
    const __m256d sc = _mm256_fmadd_pd(_mm256_mul_pd(xr, xxc), _mm256_fmadd_pd(xxc, sn5, sn3), xr);
    const __m256d c = _mm256_mul_pd(xxc, _mm256_fmadd_pd(xxc, _mm256_fmadd_pd(xxc, cs6, cs4), cs2));
    const __m256d cosine =
        _mm256_add_pd(cs, _mm256_fnmadd_pd(sc, sn, _mm256_fnmadd_pd(c, cs, _mm256_fnmadd_pd(sc, ssn, ccs))));

    const __m256i one = _mm256_set1_epi64x(1);
    const __m256d odd = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(n, one), one));
    const __m256d near = _mm256_cmp_pd(ab, _mm256_set1_pd(SD_TAYLOR_LIMIT), _CMP_LT_OQ);
    // Odd lanes take the cosine regardless of |b|, and near only chooses among even lanes. This
    // matches the scalar test of n even and |b| < 0.126.
    __m256d r = _mm256_blendv_pd(_mm256_blendv_pd(sine, series, near), cosine, odd);
    // Bit 1 of n moved to bit 63 negates quadrants 2 and 3.
    const __m256d flip = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_srli_epi64(n, 1), 63));
    return _mm256_xor_pd(r, flip);
}

__attribute__((target("avx2,fma"))) void sin_block_exact_avx2(const double* x, double* out, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        bool inside = true;
        // The vector path runs only when all four high words are in range. Any miss sends the four
        // through sin_exact_one.
        for (int k = 0; k < 4; ++k) {
            const uint32_t h = high_word(x[i + k]);
            inside = inside && h >= SD_FIRST_HIGH && h <= SD_LAST_HIGH;
        }
        if (inside)
            _mm256_storeu_pd(out + i, sin_four_reduced(_mm256_loadu_pd(x + i)));
        else
            for (int k = i; k < i + 4; ++k) out[k] = sin_exact_one(x[k]);
    }
    // The tail one at a time, the fused steps as instructions here.
    for (; i < n; ++i) {
        const uint32_t h = high_word(x[i]);
        out[i] = h >= SD_FIRST_HIGH && h <= SD_LAST_HIGH ? sin_one_reduced(x[i]) : std::sin(x[i]);
    }
}
#endif

}  // namespace

double sin_exact(double x) { return sin_exact_one(x); }

void sin_block_exact(const double* x, double* out, int n) {
#if defined(__x86_64__)
    // Any form at or above 1 takes the AVX2 path.
    if (sinf_form() >= 1) return sin_block_exact_avx2(x, out, n);
#endif
    for (int i = 0; i < n; ++i) out[i] = sin_exact_one(x[i]);
}
