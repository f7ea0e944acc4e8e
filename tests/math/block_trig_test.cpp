#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
