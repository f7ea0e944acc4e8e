/*
 * Tests the global model_library: how a key picks an entry of the seeded table, the unsigned and
 * signed unit values taken from those entries, the chain walk, the state a constructed record
 * starts in, and that destroying a record clears its pixel buffers and texture names.
 */
#include <gtest/gtest.h>

#include "models/model_library.h"

namespace {

// Every test reads the shared global record, so none of them may change it.
const ModelLibrary& library = model_library;

TEST(ModelLibrary, SeededTableAddressing) {
    EXPECT_EQ(seeded_entry(library.seeded_table, 0), 41);
    EXPECT_EQ(library.seeded_table.values[1], 18467);
    // Key a reads entry (a mod 10) x 1000 + (a mod 1000).
    EXPECT_EQ(seeded_entry(library.seeded_table, 7), 9129);
    // Key 7 gives 7 mod 10 = 7 and 7 mod 1000 = 7, so it reads entry 7007.
    EXPECT_EQ(library.seeded_table.values[7 * 1000 + 7], 9129);
    // Key 1007 also gives 7 and 7, so it reads the same entry 7007 as key 7.
    EXPECT_EQ(seeded_entry(library.seeded_table, 1007), 9129);
    EXPECT_EQ(seeded_entry(library.seeded_table, 123), 14248);
    // Keys 123 and 5123 both give 3 and 123, so both read entry 3123.
    EXPECT_EQ(seeded_entry(library.seeded_table, 5123), 14248);
    // 4294967295 mod 10 = 5 and mod 1000 = 295, so the largest key reads entry 5295.
    EXPECT_EQ(seeded_entry(library.seeded_table, 0xFFFFFFFFu), 6430);
}

TEST(ModelLibrary, SeededUnitValue) {
    struct Case {
        uint32_t key;
        float unsigned_value;
        float signed_value;  // negative when the entry at key + entry is above one half
    };
    const Case cases[] = {
        {0, 0.0012512589f, -0.0012512589f},
        {1, 0.046632282f, 0.046632282f},
        {3, 0.67635119f, -0.67635119f},
        {5, 0.4290292f, -0.4290292f},
        // The sign key wraps around 2^32: unwrapped it would read a low entry and stay positive.
        {0xFFFFFFFFu, 0.19623402f, -0.19623402f},
    };
    for (const Case& c : cases) {
        // The third argument picks the form: 0 for the unsigned value, 1 for the signed one.
        EXPECT_FLOAT_EQ(seeded_unit_value(&library, c.key, 0), c.unsigned_value) << c.key;
        EXPECT_FLOAT_EQ(seeded_unit_value(&library, c.key, 1), c.signed_value) << c.key;
    }
}

TEST(ModelLibrary, WalkSeededChain) {
    // b - c further reads, each keyed by the previous value, then one more.
    EXPECT_EQ(walk_seeded_chain(&library, 5, 3, 3), 14058);
    EXPECT_EQ(walk_seeded_chain(&library, 5, 4, 3), 27124);
    EXPECT_EQ(walk_seeded_chain(&library, 5, 5, 3), 28026);
    EXPECT_EQ(walk_seeded_chain(&library, 5, 6, 3), 30867);
}

TEST(ModelLibrary, ConstructedState) {
    // A freshly constructed record has every turtle step unset, with -1 as its opcode and its
    // link.
    for (const TurtleStep& s : library.turtle_program) {
        ASSERT_EQ(s.opcode, -1);
        ASSERT_EQ(s.next_step, -1);
    }
    for (auto& row : library.lift_list_ids)
        for (int32_t id : row) ASSERT_EQ(id, -1);
    EXPECT_EQ(library.turtle_program_length, 500);
    EXPECT_EQ(library.turtle_opcode_count, 23);
    ASSERT_NE(library.texture_pixels, nullptr);
    ASSERT_NE(library.large_texture_pixels, nullptr);
    // The large texture buffer exists and its last byte is zero.
    EXPECT_EQ(library.large_texture_pixels[k_large_texture_pixels_bytes - 1], 0);
    for (unsigned char* b : library.snapshot_ring) ASSERT_NE(b, nullptr);
}

TEST(ModelLibrary, DestroyFreesBuffersAndKeepsZeroTextureNames) {
    // The record is static, so construct_model_library starts from zeroed storage; no GL texture
    // is made, so both names are still 0 after destroy.
    static ModelLibrary second;
    construct_model_library(&second, 500);
    destroy_model_library(&second);
    EXPECT_EQ(second.texture_pixels, nullptr);
    EXPECT_EQ(second.large_texture_pixels, nullptr);
    EXPECT_EQ(second.level_texture.texture_name_a, 0);
    EXPECT_EQ(second.level_texture.texture_name_b, 0);
}

}  // namespace
