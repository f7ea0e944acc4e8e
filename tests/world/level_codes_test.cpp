/*
 * Tests four-letter level codes: turning a code into a generator seed, stepping a code forward,
 * filling the code table and picking the code for a level. The helpers build a code from four
 * characters and read it back, and seed_of reseeds the generator with 1 before each conversion so
 * that every call starts from the same generator state and the pinned seeds do not depend on
 * earlier tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "math/random_stream.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "world/level_codes.h"

namespace {

LevelCode code_of(const char* letters) {
    LevelCode c;
    // Only the four letters are copied, not the literal's terminating zero, which is why text_of
    // also reads back exactly four characters.
    std::memcpy(c.letters, letters, 4);
    return c;
}

std::string text_of(const LevelCode& c) { return std::string(c.letters, 4); }

int32_t seed_of(const char* letters) {
    crt_srand(1);
    return seed_from_level_code(nullptr, code_of(letters));
}

TEST(LevelCodes, SeedsOfCodes) {
    struct Case {
        const char* code;
        int32_t seed;
    };
    const Case cases[] = {{"aaaa", 496821169}, {"abcd", -1598736988}, {"zzzz", -927305627}};
    for (const Case& c : cases) EXPECT_EQ(seed_of(c.code), c.seed) << c.code;
    // One letter changes the whole seed.
    EXPECT_NE(seed_of("abce"), seed_of("abcd"));
}

// The first letter is the lowest digit and carries move right: "zzzy" plus one wraps three z's to
// give "aaaz", and four more steps give "eaaz".
TEST(LevelCodes, AdvanceCountsFromTheFirstLetter) {
    struct Case {
        const char* from;
        int steps;
        const char* to;
    };
    const Case cases[] = {
        {"zzzy", 5, "eaaz"},  // carries run through to the last letter
        {"abcd", 1, "bbcd"},
        {"zbcd", 1, "accd"},
        {"zzzz", 1, "aaaz"},  // the last letter stays at z; the others keep counting
        {"zzzz", 27, "abaz"},
    };
    for (const Case& c : cases) {
        LevelCode code = code_of(c.from);
        for (int k = 0; k < c.steps; ++k) advance_level_code(&code);
        EXPECT_EQ(text_of(code), c.to) << c.from << " + " << c.steps;
    }
}

TEST(LevelCodes, TableAndLaterLevels) {
    init_level_code_table();
    for (const LevelCode& c : level_code_table)
        for (char l : c.letters) ASSERT_TRUE(l >= 'a' && l <= 'z');
    choose_current_level_code(3);
    EXPECT_EQ(text_of(current_level_code), text_of(level_code_table[3]));
    // Levels 20 and 21 are not checked against the table: level 20 must equal entry 19 advanced
    // five times, and level 21 entry 19 advanced ten times.
    choose_current_level_code(19);
    LevelCode expected = level_code_table[19];
    for (int k = 0; k < 5; ++k) advance_level_code(&expected);
    choose_current_level_code(20);
    EXPECT_EQ(text_of(current_level_code), text_of(expected));
    for (int k = 0; k < 5; ++k) advance_level_code(&expected);
    choose_current_level_code(21);
    EXPECT_EQ(text_of(current_level_code), text_of(expected));
}

TEST(LevelCodes, LevelSeedingIsRepeatable) {
    init_level_code_table();
    // Comparing the draw that follows each call checks the generator state the seeding leaves
    // behind, not just the seed it returns.
    const int32_t first = seed_level_generation(0);
    const int32_t after_first = crt_rand();
    EXPECT_EQ(seed_level_generation(0), first);
    EXPECT_EQ(crt_rand(), after_first);
    EXPECT_EQ(first, seed_of(std::string(level_code_table[0].letters, 4).c_str()));
}

// A negative level must end the process with code 424211 and the text "negative level".
TEST(LevelCodesDeathTest, NegativeLevelEnds) {
    EXPECT_FATAL_EXIT(choose_current_level_code(-1), 424211, "negative level");
}

}  // namespace
