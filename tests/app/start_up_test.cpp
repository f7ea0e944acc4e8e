#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "math/random_stream.h"
#include "app/start_up.h"
#include "audio/deck.h"
#include "hud/vector_font.h"
#include "models/shapes/logo_picture.h"
#include "models/texture_test_support.h"
#include "support/gl_fixture.h"

namespace {

class StartUpTest : public gltest::GlTest {
protected:
    // Draws every list the start-up built and digests the pixels, with the generator's state.
    uint64_t startup_digest() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 110, -10, 60, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT);
        glCallList(GLuint(logo_list));
        for (int set = 0; set < 2; ++set) {
            for (int g = 0; g < 43; ++g) {
                glLoadIdentity();
                glTranslatef(float(g % 8) * 12.0f, float(g / 8) * 8.0f + float(set) * 4.0f, 0.0f);
                glCallList(GLuint(font_list_bases[set] + g));
            }
        }
        std::vector<uint8_t> pixels = gltest::read_pixels_rgba(0, 0, target_width, target_height);
        size_t lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
        EXPECT_GT(lit, 50u) << "the lists drew nothing";
        uint32_t state = crt_rand_state;
        return textest::fnv1a(&state, sizeof state, textest::fnv1a(pixels.data(), pixels.size()));
    }
};

TEST_F(StartUpTest, SameStartUpDataWhateverTheClockSeed) {
    static std::vector<int32_t> table_a(k_random_table_size), deck_table_a(DECK_RANDOM_VALUES);
    seed_random_tables(1000);
    std::memcpy(table_a.data(), random_stream.random_table, table_a.size() * sizeof(int32_t));
    std::memcpy(deck_table_a.data(), deck_a.deck_random_table, deck_table_a.size() * sizeof(int32_t));
    build_startup_data();
    uint64_t first = startup_digest();

    seed_random_tables(2000);
    EXPECT_NE(0, std::memcmp(table_a.data(), random_stream.random_table, table_a.size() * sizeof(int32_t)));
    EXPECT_NE(0, std::memcmp(deck_table_a.data(), deck_a.deck_random_table, deck_table_a.size() * sizeof(int32_t)));
    EXPECT_EQ(get_random_cursor(), 0u);
    build_startup_data();
    EXPECT_EQ(startup_digest(), first);
    set_live_rand(true);
}

// Each deck's live steps draw from a table of its own: deck A's and the program's tables are
// the clock seed's first 2,000 and next 100,000 values, as they always were, and deck B's the
// 2,000 after them.
TEST(StartUpTables, BothDecksAndTheStreamAreFilledFromTheClockSeed) {
    seed_random_tables(1000);
    crt_srand(1000);
    for (int32_t v : deck_a.deck_random_table) ASSERT_EQ(v, crt_rand());
    for (uint32_t i = 0; i < k_random_table_size; ++i) ASSERT_EQ(random_stream.random_table[i], crt_rand()) << i;
    int32_t locks = 0;  // entries that lock the pattern loop at a pattern's first step
    for (int32_t v : deck_b.deck_random_table) {
        ASSERT_EQ(v, crt_rand());
        locks += float(v) * (1.0f / 32767.0f) < 0.333f;
    }
    EXPECT_GT(locks, DECK_RANDOM_VALUES / 4);
    EXPECT_LT(locks, DECK_RANDOM_VALUES / 2) << "not every pattern of deck B locks";
    EXPECT_EQ(get_random_cursor(), 0u);
}

}  // namespace
