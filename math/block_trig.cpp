// Block sine and cosine.
#include "math/block_trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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
