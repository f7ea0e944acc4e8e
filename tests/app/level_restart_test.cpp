#include <gtest/gtest.h>

#include "app/frame_state.h"
#include "app/title_screen.h"
#include "support/level_fixture.h"

namespace {

using leveltest::LevelTest;

// F1 on the title builds level 0, the level the level build's tests pin; F7 goes back to the
// title and frees the zones; F1 again builds the same level 0 in the same process.
TEST_F(LevelTest, RestartRebuildsTheSameFirstLevel) {
    const int32_t id_base = object_id_counter;
    start_game(false);
    EXPECT_EQ(frame_phase(), FramePhase::game);
    EXPECT_EQ(gamepad_mode, 0);
    EXPECT_EQ(frame_counter, uint32_t(-1));  // the title frame's count then brings it to 0
    const uint64_t first = digest_level(world, id_base);
    EXPECT_EQ(first, 0x91c52bbe0304013aull) << std::hex << first;  // level 0's pinned digest
    restart_to_title();
    EXPECT_EQ(frame_phase(), FramePhase::title);
    for (Zone* z : world.zone_slots) EXPECT_EQ(z, nullptr);
    const int32_t second_base = object_id_counter;
    start_game(true);
    EXPECT_EQ(gamepad_mode, 1);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(digest_level(world, second_base), first);
    free_zones(&world);
    set_frame_phase(FramePhase::title);
}

}  // namespace
