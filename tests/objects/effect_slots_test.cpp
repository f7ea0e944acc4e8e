// Effect slots: the queue and its full table, and the texture choice (the blended-effect pass
// that reads them is tested with the scene).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "models/model_library.h"
#include "recorded_draw_support.h"
#include "objects/effect_slots.h"
#include "support/gl_fixture.h"

namespace {

// Tests queue_effect_entry and clear_effect_slots on a LevelTexture. Each test gets a fresh table
// whose two texture names are 31 and 32 and whose count is zero. A test queues entries, then reads
// back the returned index, the count and the slot fields. TearDown resets the recording layer
// before the GL fixture ends.
class EffectSlots : public gltest::GlTest {
protected:
    std::unique_ptr<LevelTexture> table = std::make_unique<LevelTexture>();
    // Four xyz corners of a 10-unit square at z 0; slots are compared with them byte for byte.
    const float corners[12] = {0, 0, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    const float colour[3] = {0.2f, 0.4f, 0.6f};
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        table->texture_name_a = 31;
        table->texture_name_b = 32;
        table->effect_count = 0;
    }
    void TearDown() override {
        rdtest::reset_layer();
        GlTest::TearDown();
    }
};

TEST_F(EffectSlots, FiveHundredTenSlotsAFrameAndFurtherRequestsAreDropped) {
    for (int32_t k = 0; k < effect_slot_limit; ++k)
        ASSERT_EQ(queue_effect_entry(table.get(), 0, corners, colour, 0.8f, 0, 1, 0, k), k);
    EXPECT_EQ(table->effect_count, 510);
    // The full table drops the request instead of ending the program, and keeps what it holds.
    table->effect_slot_table[510] = EffectSlot{};
    EXPECT_EQ(queue_effect_entry(table.get(), 2, corners, colour, 0.5f, 0, 1, 0, 999), -1);
    EXPECT_EQ(queue_effect_entry(table.get(), 2, corners, colour, 0.5f, 0, 1, 0, 999), -1);
    EXPECT_EQ(table->effect_count, 510);
    EXPECT_EQ(table->effect_slot_table[510].live, 0);
    EXPECT_EQ(table->effect_slot_table[509].seed, 509);
    // The frame's reset makes room again.
    clear_effect_slots(table.get());
    EXPECT_EQ(queue_effect_entry(table.get(), 1, corners, colour, 0.5f, 1, 0, 77, 5), 0);
}

TEST_F(EffectSlots, TheSlotHoldsWhatWasQueuedAndItsTexture) {
    struct Case {
        uint8_t own;
        int32_t select, own_name, gl_name;
    };
    // The gl_name column is what the slot should hold. With own 0, select 0 and 4 take
    // texture_name_a (31) and select 1 and 3 take texture_name_b (32). With own 1 the slot takes
    // own_name (555).
    const Case cases[] = {{0, 0, 5, 31}, {0, 1, 5, 32}, {0, 3, 5, 32}, {0, 4, 5, 31}, {1, 1, 555, 555}};
    for (const Case& c : cases) {
        // Starting each case at count 7 makes the returned index 7, the slot read slot 7, and the
        // count afterwards 8.
        table->effect_count = 7;
        EXPECT_EQ(queue_effect_entry(table.get(), 2, corners, colour, 0.3f, c.own, c.select, c.own_name, 42), 7);
        const EffectSlot& s = table->effect_slot_table[7];
        EXPECT_EQ(s.gl_name, c.gl_name);
        EXPECT_EQ(s.live, 1);
        EXPECT_EQ(s.kind, 2);
        EXPECT_EQ(s.seed, 42);
        EXPECT_EQ(s.alpha, 0.3f);
        EXPECT_EQ(std::memcmp(s.corners, corners, sizeof corners), 0);
        EXPECT_EQ(s.colour[2], 0.6f);
        EXPECT_EQ(table->effect_count, 8);
    }
}

}  // namespace
