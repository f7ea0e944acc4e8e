#include <gtest/gtest.h>

#include "app/frame_state.h"
#include "app/title_screen.h"
#include "support/level_fixture.h"

namespace {

using leveltest::LevelTest;

// From the title, wherever the last game left the level and the frame count: F1 (keyboard)
// builds level 0, the level the level build's tests pin, and leaves the title; F7 goes back to
// the title and frees the zones; F2 (gamepad) builds the same level 0 in the same process.
void start_from_title(uint8_t gamepad) {
    set_frame_phase(FramePhase::title);
    level = 4;
    frame_counter = 50;
    start_game(gamepad);
    EXPECT_EQ(frame_phase(), FramePhase::game);
    EXPECT_FALSE(title_mode());
    EXPECT_EQ(gamepad_mode, gamepad);
    EXPECT_EQ(level, 0);
    // The level build restarts the frame count; one less, so the title frame that pressed the
    // key brings it to 0.
    EXPECT_EQ(frame_counter, uint32_t(-1));
}

TEST_F(LevelTest, RestartRebuildsTheSameFirstLevel) {
    const int32_t id_base = object_id_counter;
    start_from_title(0);
    const uint64_t first = digest_level(world, id_base);
    EXPECT_EQ(first, 0x754a5770f79ba5daull) << std::hex << first;  // level 0's pinned digest
    restart_to_title();
    EXPECT_EQ(frame_phase(), FramePhase::title);
    for (Zone* z : world.zone_slots) EXPECT_EQ(z, nullptr);
    const int32_t second_base = object_id_counter;
    start_from_title(1);
    EXPECT_EQ(digest_level(world, second_base), first);
    free_zones(&world);
    set_frame_phase(FramePhase::title);
}

}  // namespace
