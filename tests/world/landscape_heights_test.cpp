// The height formulas: values at sample cells for each formula, the phases, and what the
// choice of formula and phases depends on.
#include <gtest/gtest.h>

#include <omp.h>

#include <cstring>
#include <memory>
#include <vector>

#include "world/landscape_test_support.h"

namespace {

struct Heights : ::testing::Test {
    landtest::ZonePtr zone = landtest::make_zone(1);
    Landscape* l = landtest::attach_bare_landscape(zone.get());
    std::vector<float> make(int32_t seed, int32_t level_number) {
        std::memset(l->heights, 0, sizeof l->heights);
        make_landscape_heights(l, seed, level_number);
        return std::vector<float>(l->heights, l->heights + landscape_cell_count);
    }
};

struct SampleCell {
    int32_t i, j;
    float formula[3];  // seeds 300, 301, 302 at level 3
};

// Cells (0, 0) .. (1, 1) of formula 0 read heights that are still 0; rows up to 31 are made in
// order, the rest read them.
const SampleCell samples[] = {
    {0, 0, {0.630982101f, 0.567418337f, 0.758016825f}},
    {0, 1, {0.63098222f, 0.567554891f, 0.758436561f}},
    {1, 0, {0.627626479f, 0.567155004f, 0.758437157f}},
    {1, 1, {0.627629757f, 0.567272663f, 0.758794725f}},
    {2, 5, {0.0204784218f, 0.567404032f, 0.759747267f}},
    {31, 1000, {0.00520097138f, 0.561320066f, 0.620402336f}},
    {32, 7, {0.0248386357f, 0.544233978f, 0.654936373f}},
    {500, 600, {0.00310340454f, 0.23905161f, 0.755037665f}},
    {1023, 1023, {0.0193807017f, 0.514781594f, 0.759830713f}},
};

TEST_F(Heights, SampleCellsOfEachFormula) {
    for (int32_t f = 0; f < 3; ++f) {
        const std::vector<float> h = make(300 + f, 3);
        for (const SampleCell& c : samples)
            EXPECT_EQ(h[landscape_index(c.i, c.j)], c.formula[f]) << "formula " << f << " cell " << c.i << ", " << c.j;
        float lo = 1.0f, hi = 0.0f;
        for (float v : h) lo = std::min(lo, v), hi = std::max(hi, v);
        EXPECT_GE(lo, 0.0f) << f;
        EXPECT_LE(hi, f == 1 ? 0.99f : 1.0f) << f;
    }
}

TEST_F(Heights, PhasesFromTheLetterCodesMod8) {
    float p[4];
    compute_landscape_phases(300, 3, p);  // code 15
    const LevelCode& code = level_code_table[15];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k], static_cast<float>(code.letters[k] % 8) * 0.125f * 3.1315f) << k;
    // Every phase is a multiple of 0.3914375.
    for (int32_t s = 0; s < 16; ++s) {
        compute_landscape_phases(s, 0, p);
        for (float v : p) {
            const float k = v / 0.3914375f;
            EXPECT_NEAR(k, std::round(k), 1e-5f);
        }
    }
    // Level L and L + 16 agree, as do seeds 16 apart.
    float q[4];
    compute_landscape_phases(300, 3, p);
    compute_landscape_phases(300, 19, q);
    EXPECT_EQ(std::memcmp(p, q, sizeof p), 0);
    compute_landscape_phases(316, 3, q);
    EXPECT_EQ(std::memcmp(p, q, sizeof p), 0);
}

TEST_F(Heights, SeedsApartBy48AgreeAndBy16ChangeTheFormula) {
    const std::vector<float> a = make(300, 3);
    EXPECT_EQ(make(348, 3), a);
    const std::vector<float> b = make(316, 3);  // the same phases with formula 1
    EXPECT_NE(b, a);
    EXPECT_EQ(make(364, 3), b);
}

TEST_F(Heights, SameWithAnyThreadCount) {
    const int saved = omp_get_max_threads();
    for (int32_t seed : {300, 301, 302}) {
        omp_set_num_threads(1);
        const std::vector<float> one = make(seed, 5);
        for (int threads : {2, 8}) {
            omp_set_num_threads(threads);
            EXPECT_EQ(make(seed, 5), one) << seed << " with " << threads;
        }
    }
    omp_set_num_threads(saved);
}

}  // namespace
