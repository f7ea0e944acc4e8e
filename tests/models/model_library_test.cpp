#include <gtest/gtest.h>

#include "math/random_stream.h"
#include "models/model_library.h"

namespace {

const ModelLibrary& lib = model_library;

TEST(ModelLibrary, SeededTableAddressing) {
    EXPECT_EQ(seeded_entry(lib.seeded_table, 0), 41);
    EXPECT_EQ(lib.seeded_table.values[1], 18467);
    EXPECT_EQ(seeded_entry(lib.seeded_table, 7), seeded_entry(lib.seeded_table, 1007));
    EXPECT_EQ(seeded_entry(lib.seeded_table, 7), lib.seeded_table.values[7 * 1000 + 7]);
    // Keys equal modulo 1000 read one entry.
    EXPECT_EQ(seeded_entry(lib.seeded_table, 123), seeded_entry(lib.seeded_table, 5123));
}

TEST(ModelLibrary, SeededUnitValue) {
    EXPECT_FLOAT_EQ(seeded_unit_value(&lib, 0, 0), 0.0012512589f);
    float w = float(seeded_entry(lib.seeded_table, 41)) / 32767.0f;
    EXPECT_FLOAT_EQ(seeded_unit_value(&lib, 0, 1), w > 0.5f ? -0.0012512589f : 0.0012512589f);
    // The sign key wraps around 2^32.
    uint32_t key = 0xFFFFFFF0u;
    int32_t v = seeded_entry(lib.seeded_table, key);
    float u = float(v) * k_random_unit;
    float sign_w = float(seeded_entry(lib.seeded_table, key + uint32_t(v))) * k_random_unit;
    EXPECT_FLOAT_EQ(seeded_unit_value(&lib, key, 1), sign_w > 0.5f ? -u : u);
}

TEST(ModelLibrary, WalkSeededChain) {
    int32_t e5 = seeded_entry(lib.seeded_table, 5);
    EXPECT_EQ(walk_seeded_chain(&lib, 5, 3, 3), e5);
    EXPECT_EQ(walk_seeded_chain(&lib, 5, 4, 3), seeded_entry(lib.seeded_table, uint32_t(e5)));
}

TEST(ModelLibrary, ConstructedState) {
    for (const TurtleStep& s : lib.turtle_program) {
        ASSERT_EQ(s.opcode, -1);
        ASSERT_EQ(s.next_step, -1);
    }
    for (auto& row : lib.lift_list_ids)
        for (int32_t id : row) ASSERT_EQ(id, -1);
    EXPECT_EQ(lib.turtle_program_length, 500);
    EXPECT_EQ(lib.turtle_opcode_count, 23);
    ASSERT_NE(lib.texture_pixels, nullptr);
    ASSERT_NE(lib.large_texture_pixels, nullptr);
    EXPECT_EQ(lib.large_texture_pixels[k_large_texture_pixels_bytes - 1], 0);
    for (unsigned char* b : lib.snapshot_ring) ASSERT_NE(b, nullptr);
}

TEST(ModelLibrary, DestroyFreesBuffersAndKeepsZeroTextureNames) {
    static ModelLibrary second;
    construct_model_library(&second, 500);
    destroy_model_library(&second);
    EXPECT_EQ(second.texture_pixels, nullptr);
    EXPECT_EQ(second.large_texture_pixels, nullptr);
    EXPECT_EQ(second.level_texture_names[0], 0u);
}

}  // namespace
