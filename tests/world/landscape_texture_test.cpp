// The pattern of the landscape textures: which cells show, and the shades the matrix modes give
// where their divisions meet zeros.
#include <gtest/gtest.h>

#include <vector>

#include "world/landscape_test_support.h"
#include "world/landscape_textures.h"

namespace {

int32_t mode_of(int32_t seed, uint32_t offset) {
    return seeded_entry(model_library.seeded_table, static_cast<uint32_t>(seed) + offset) % 5;
}

// A seed with the matrix mode and combine mode asked for.
int32_t find_seed(int32_t matrix_mode, int32_t combine_mode) {
    for (int32_t s = 1; s < 32768; ++s)
        if (mode_of(s, 808) == matrix_mode && mode_of(s, 909) == combine_mode) return s;
    return -1;
}

struct Pattern : ::testing::Test {
    landtest::ZonePtr zone = landtest::make_zone(303, 2);
    Landscape* l = landtest::attach_bare_landscape(zone.get());
    std::vector<uint8_t> image = std::vector<uint8_t>(landscape_cell_count * 4, 7);
    void SetUp() override {
        // Island 2 (kept) at cells (0, 0) and (5, 9); island 3 (odd) at (1, 0); island 4 is
        // textured; island 6 too large.
        const struct {
            int32_t i, j, id;
        } cells[] = {{0, 0, 2}, {5, 9, 2}, {1, 0, 3}, {2, 0, 4}, {3, 0, 6}};
        for (const auto& c : cells) l->island_ids[landscape_index(c.i, c.j)] = static_cast<int16_t>(c.id);
        l->island_cell_counts[2] = 2;
        l->island_cell_counts[4] = 1;
        l->island_cell_counts[6] = 49153;
        l->islands[4].textured = 1;
    }
    const uint8_t* pixel(int32_t x, int32_t y) const { return image.data() + 4 * (y * landscape_side + x); }
};

TEST_F(Pattern, OnlyKeptIslandsShow) {
    EXPECT_TRUE(test_kept_island_cell(*l, landscape_index(0, 0)));
    EXPECT_FALSE(test_kept_island_cell(*l, landscape_index(1, 0)));
    EXPECT_FALSE(test_kept_island_cell(*l, landscape_index(2, 0)));
    EXPECT_FALSE(test_kept_island_cell(*l, landscape_index(3, 0)));
    for (int32_t seed : {1, 77, 303, 4040}) {
        make_landscape_pattern(*l, seed, image.data());
        int32_t shown = 0;
        for (int32_t k = 0; k < landscape_cell_count; ++k) shown += image[4 * k + 3] != 0;
        EXPECT_EQ(shown, 2) << seed;
        EXPECT_EQ(pixel(0, 0)[3], 122);
        EXPECT_EQ(pixel(5, 9)[3], 122);  // pixel (x, y) is cell (x, y)
        EXPECT_EQ(pixel(5, 9)[0], pixel(5, 9)[2]);
        for (int32_t x = 1; x < 4; ++x) EXPECT_EQ(pixel(x, 0)[3], 0) << seed << " " << x;
    }
}

TEST_F(Pattern, ZeroDivisorsOfMatrixMode0) {
    // At pixel (0, 0) the running matrix is still the identity: mode 0 divides by its zeros and
    // the shade is not a number. Combine mode 0 makes it 1 (plus the pattern clamped to 20),
    // modes 1 and 4 make it 0 (and have no pattern part).
    const struct {
        int32_t combine, grey;
    } cases[] = {{0, 21}, {1, 0}, {4, 0}};
    for (const auto& c : cases) {
        const int32_t seed = find_seed(0, c.combine);
        ASSERT_GT(seed, 0) << c.combine;
        make_landscape_pattern(*l, seed, image.data());
        EXPECT_EQ(pixel(0, 0)[0], c.grey) << "combine mode " << c.combine;
        EXPECT_EQ(pixel(0, 0)[3], 122);
    }
}

}  // namespace
