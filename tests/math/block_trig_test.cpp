#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "math/block_trig.h"

namespace {

// Distance in units of the last place of the library's value.
double ulps(double got, double want) {
    const double unit = std::ldexp(1.0, std::ilogb(std::fmax(std::fabs(want), 1e-300)) - 52);
    return std::fabs(got - want) / unit;
}

TEST(BlockTrig, WithinTwoUlpsOfTheLibraryAndTheSameSinglePrecisionValue) {
    uint64_t state = 12345;
    for (double range : {0.7, 3.2, 40.0, 1000.0, 500000.0}) {
        std::vector<double> x(20001), s(x.size()), c(x.size());
        for (double& v : x) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            v = (double(state >> 11) / 9007199254740992.0 * 2.0 - 1.0) * range;
        }
        x[0] = 0.0;
        x[1] = -0.0;
        x[2] = 1.5707963267948966;  // next to a quadrant's edge
        sin_block(x.data(), s.data(), int(x.size()));  // odd count: the last one alone
        cos_block(x.data(), c.data(), int(x.size()));
        double worst = 0.0;
        int float_differences = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            worst = std::fmax(worst, std::fmax(ulps(s[i], std::sin(x[i])), ulps(c[i], std::cos(x[i]))));
            float_differences += float(s[i]) != float(std::sin(x[i]));
            float_differences += float(c[i]) != float(std::cos(x[i]));
        }
        EXPECT_LE(worst, 2.0) << range;
        EXPECT_LE(float_differences, 2) << range;
    }
}

TEST(BlockTrig, OutsideTheReducedRangeTheLibrarysOwn) {
    const double x[] = {1e7, -3e9, INFINITY, NAN};
    double s[4], c[4];
    sin_block(x, s, 4);
    cos_block(x, c, 4);
    EXPECT_EQ(s[0], std::sin(1e7));
    EXPECT_EQ(c[1], std::cos(-3e9));
    EXPECT_TRUE(std::isnan(s[2]));
    EXPECT_TRUE(std::isnan(c[3]));
}

}  // namespace

namespace {

uint32_t bits_of(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Values of every range of the reduction: tiny, below pi / 4, below 120, large, negative.
std::vector<float> sinf_arguments() {
    std::vector<float> x;
    uint64_t state = 777;
    for (float range : {1e-5f, 0.78f, 3.2f, 119.0f, 5000.0f, 3e6f, 1e30f}) {
        for (int i = 0; i < 20000; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            x.push_back(static_cast<float>((double(state >> 11) / 9007199254740992.0 * 2.0 - 1.0) * range));
        }
    }
    for (float v : {0.0f, -0.0f, 1e-40f, 0.7853981f, 0.7853982f, 119.99999f, 120.0f, -120.0f, 3.4e38f, -3.4e38f})
        x.push_back(v);
    return x;
}

}  // namespace

// Pinned from the library's sinf (its form with fused multiply-adds), one value per range
// and quadrant.
TEST(SinfExact, PinnedValues) {
    struct Case {
        float x;
        uint32_t bits;
    };
    const Case cases[] = {
        {1e-5f, 0x3727c5acu},   {0.5f, 0x3ef57744u},      {-0.7f, 0xbf24eb73u}, {2.0f, 0x3f68c7b7u},
        {-4.0f, 0x3f41bdcfu},   {5.5f, 0xbf349e4au},      {100.25f, 0xbe8df805u}, {120.0f, 0x3f14a2efu},
        {-987.5f, 0xbf5cc36eu}, {123456.7f, 0xbf7fd9b9u}, {3e9f, 0x3f7cac5au},  {-1e30f, 0x3f4a89b0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits_of(sinf_exact(c.x)), c.bits) << c.x;
        float one;
        sinf_block(&c.x, &one, 1);
        EXPECT_EQ(bits_of(one), c.bits) << c.x;
    }
}

// One at a time and many at once, in every form the processor runs (odd counts leave a
// tail), give the same bits; where the library computes in the same form (glibc on x86-64
// with FMA) they are its own bits too.
TEST(SinfExact, EveryFormEqualsOneByOneAndTheLibrary) {
    const std::vector<float> x = sinf_arguments();
    for (int form = 0; form <= sinf_widest_form(); ++form) {
        SCOPED_TRACE(form);
        std::vector<float> block(x.size());
        sinf_block_in_form(form, x.data(), block.data(), int(x.size()) - 1);
        block.back() = sinf_exact(x.back());
        int differences = 0, library_differences = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            differences += bits_of(block[i]) != bits_of(sinf_exact(x[i]));
            library_differences += bits_of(block[i]) != bits_of(std::sin(x[i]));
        }
        EXPECT_EQ(differences, 0);
#if defined(__x86_64__) && defined(__GLIBC__)
        if (__builtin_cpu_supports("fma")) {
            EXPECT_EQ(library_differences, 0);
        }
#endif
        // Tiny, infinite and not-a-number lanes among ordinary ones.
        float special[9] = {1.0f, 1e-30f, INFINITY, -INFINITY, NAN, 2.0f, 300.0f, -0.0f, 5.0f}, out[9];
        sinf_block_in_form(form, special, out, 9);
        EXPECT_EQ(bits_of(out[1]), bits_of(1e-30f));
        EXPECT_EQ(bits_of(out[7]), bits_of(-0.0f));
        for (int k : {2, 3, 4}) EXPECT_TRUE(std::isnan(out[k])) << k;
        for (int k : {0, 5, 6, 8}) EXPECT_EQ(bits_of(out[k]), bits_of(sinf_exact(special[k]))) << k;
    }
}

// The double sine: pinned values of each path (series near a multiple of pi / 2, sine and
// cosine from the table, both signs), the library's own outside the written-out range, and a
// sweep over every magnitude, many at once and one at a time, against the library where it
// computes in the same form.
TEST(SinExact, PinnedValuesAndTheLibrary) {
    struct Case {
        double x;
        uint64_t bits;
    };
    const Case cases[] = {
        {3.14159, 0x3ec6428a6aa44cd0ull},  {-6.2831, 0x3f165cde2f18c803ull},  {2.5, 0x3fe326af0dcfcab1ull},
        {-3.9, 0x3fe6022e2d1fb3cbull},     {1000.123, 0x3fec77db13f194b5ull}, {-54321.5, 0x3fcc1c911b8a0a19ull},
        {9.9e7, 0x3fe7db66ce9d5d72ull},
    };
    for (const Case& c : cases) {
        const double one = sin_exact(c.x);
        double block;
        sin_block_exact(&c.x, &block, 1);
        uint64_t a, b;
        std::memcpy(&a, &one, sizeof a);
        std::memcpy(&b, &block, sizeof b);
        EXPECT_EQ(a, c.bits) << c.x;
        EXPECT_EQ(b, c.bits) << c.x;
    }
    // Outside the written-out range: the library's own.
    for (double v : {0.5, -1.7, 2e8, 1e-300}) {
        const double one = sin_exact(v), lib = std::sin(v);
        double block;
        sin_block_exact(&v, &block, 1);
        EXPECT_EQ(std::memcmp(&one, &lib, sizeof one), 0) << v;
        EXPECT_EQ(std::memcmp(&block, &lib, sizeof lib), 0) << v;
    }
    uint64_t state = 4242;
    std::vector<double> x, out;
    for (int e = -3; e < 29; ++e)
        for (int i = 0; i < 2000; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            x.push_back((double(state >> 11) / 9007199254740992.0 * 2.0 - 1.0) * std::ldexp(1.0, e));
        }
    out.resize(x.size());
    sin_block_exact(x.data(), out.data(), int(x.size()) - 3);  // a tail of one
    int differences = 0, library_differences = 0;
    for (size_t i = 0; i + 3 < x.size(); ++i) {
        const double one = sin_exact(x[i]), lib = std::sin(x[i]);
        differences += std::memcmp(&one, &out[i], sizeof one) != 0;
        library_differences += std::memcmp(&lib, &out[i], sizeof lib) != 0;
    }
    EXPECT_EQ(differences, 0);
#if defined(__x86_64__) && defined(__GLIBC__)
    if (__builtin_cpu_supports("fma")) {
        EXPECT_EQ(library_differences, 0);
    }
#endif
}
