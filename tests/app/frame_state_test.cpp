#include <gtest/gtest.h>

#include "app/frame_state.h"
#include "audio/sequencer.h"
#include "game/level_flow.h"
#include "platform/key_latches.h"
#include "platform/platform.h"
#include "math/random_stream.h"
#include "app/screen_texts.h"
#include "app/window_keys_support.h"
#include "world/world.h"

namespace {

bool p_held = false;
int16_t fake_keys(int vk) { return (vk == 'P' && p_held) ? int16_t(0x8000) : 0; }

struct FrameStateTest : ::testing::Test {
    KeyReader saved_reader = nullptr;
    void SetUp() override {
        saved_reader = frame_key_reader;
        frame_key_reader = fake_keys;
        game_paused = 0;
        pause_holdoff_frame = 0;
        frame_counter = 100;
        p_held = false;
    }
    void TearDown() override { frame_key_reader = saved_reader; }
};

TEST_F(FrameStateTest, HeldPausePausesThenResumesAfterHoldOffThenPausesAgain) {
    p_held = true;
    handle_pause_key();
    EXPECT_EQ(game_paused, 1);
    EXPECT_EQ(pause_holdoff_frame, 115u);
    // Frames 101..115: P still held, no change.
    for (frame_counter = 101; frame_counter <= 115; ++frame_counter) {
        handle_pause_key();
        ASSERT_EQ(game_paused, 1) << frame_counter;
    }
    frame_counter = 116;  // first frame past the hold-off
    handle_pause_key();
    EXPECT_EQ(game_paused, 0);
    EXPECT_EQ(pause_holdoff_frame, 0u);
    frame_counter = 117;
    handle_pause_key();
    EXPECT_EQ(game_paused, 1);
}

// A tap shorter than a frame reads as down once: it must resume a pause as it pauses.
int p_taps = 0;
int16_t tapped_keys(int vk) {
    if (vk != 'P' || p_taps == 0) return 0;
    --p_taps;
    return int16_t(0x8001);
}

TEST_F(FrameStateTest, TapsPauseAndResumePastTheHoldOff) {
    frame_key_reader = tapped_keys;
    p_taps = 1;
    handle_pause_key();
    EXPECT_EQ(game_paused, 1);
    frame_counter = 116;
    p_taps = 1;
    handle_pause_key();
    EXPECT_EQ(game_paused, 0);
    EXPECT_EQ(p_taps, 0);
}

TEST_F(FrameStateTest, ReleasedPauseKeyChangesNothing) {
    game_paused = 1;
    pause_holdoff_frame = 5;
    handle_pause_key();
    EXPECT_EQ(game_paused, 1);
}

TEST_F(FrameStateTest, AnimationPhasesStepWrapAtOne) {
    for (float& p : animation_phase) p = 0.0f;
    advance_animation_phases();
    EXPECT_FLOAT_EQ(animation_phase[0], 0.1f);
    EXPECT_FLOAT_EQ(animation_phase[3], 0.0001f);
    // The fastest clock comes back to 0 on its tenth step (0.9 + 0.1 rounds above 1).
    int frames = 1;
    while (animation_phase[0] != 0.0f && frames < 100) {
        advance_animation_phases();
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    // Exactly 1.0 stays for one frame; a negative value becomes 1.
    animation_phase[1] = 0.99f;
    advance_animation_phases();
    EXPECT_EQ(animation_phase[1], 1.0f);
    advance_animation_phases();
    EXPECT_EQ(animation_phase[1], 0.0f);
    animation_phase[2] = -0.5f;
    advance_animation_phases();
    EXPECT_EQ(animation_phase[2], 1.0f);
}

TEST_F(FrameStateTest, RestartEndsFlyoverAndReturnsToTitle) {
    flyover_active = 1;
    world.flyover_saved_position[0] = 12.5f;
    world.flyover_saved_position[1] = -3.0f;
    world.flyover_saved_height = 40.0f;
    world.flyover_saved_zone = 6;
    world.saved_camera_type = CameraType::low_chase;
    world.camera_type = static_cast<CameraType>(9);
    world.camera_hold = 1;
    world.culling_off = 1;
    world.flyover_kind = 2;
    restart_request = 1;
    set_frame_phase(FramePhase::game);
    EXPECT_FALSE(title_mode());
    EXPECT_FALSE(sequencer_title_mode);
    level = 4;
    game_paused = 1;  // F7 while paused, 2,000 frames into the game
    pause_holdoff_frame = 2015;
    restart_to_title();
    EXPECT_EQ(game_paused, 0);
    EXPECT_EQ(pause_holdoff_frame, 0u);
    EXPECT_EQ(flyover_active, 0);
    EXPECT_EQ(world.ship.pose.ship_position.x, 12.5f);
    EXPECT_EQ(world.ship.pose.ship_position.y, -3.0f);
    EXPECT_EQ(world.ship.pose.ship_height, 40.0f);
    EXPECT_EQ(world.ship.pose.ship_zone, 6);
    EXPECT_EQ(world.camera_type, CameraType::low_chase);
    EXPECT_EQ(world.camera_hold, 0);
    EXPECT_EQ(world.culling_off, 0);
    EXPECT_EQ(world.flyover_kind, 0);
    for (int32_t s : world.flyover_target_states) EXPECT_EQ(s, -1);
    EXPECT_EQ(restart_request, 0);
    EXPECT_EQ(frame_phase(), FramePhase::title);
    EXPECT_TRUE(title_mode());
    EXPECT_TRUE(sequencer_title_mode);  // the decks hear it too
    EXPECT_EQ(level, 0);
    EXPECT_EQ(frame_counter, 0u);
}

// P tapped while the game's last frame runs, after that frame read it, then F7: the next game
// must not start paused, nor the title start a game from the old game's F1 (its zoom key).
// A key still held stays held.
TEST_F(FrameStateTest, RestartDropsTheOldGamesTaps) {
    const windowkeys::InPlace window_keys;
    frame_key_reader = saved_reader;  // through the platform's readers
    set_frame_phase(FramePhase::game);
    for (int vk : {int('P'), plat::vk::fkey(1)}) windowkeys::tap(vk);
    windowkeys::press(plat::vk::UP);
    restart_to_title();
    EXPECT_EQ(frame_key_reader(plat::vk::fkey(1)), 0);  // the title's start key
    set_frame_phase(FramePhase::game);
    handle_pause_key();
    EXPECT_EQ(game_paused, 0);
    EXPECT_EQ(frame_key_reader(plat::vk::UP), int16_t(0x8000));
}

// A pause taken far into a level, then a way into play, which starts the frame counter again at
// 0: the game plays unpaused, P pauses at once and resumes 16 frames later, as in a new game, and
// a P tapped before is not read after.
TEST_F(FrameStateTest, EveryWayIntoPlayLeavesNoPauseNorHoldOffFromTheOldCounter) {
    const windowkeys::InPlace window_keys;
    frame_key_reader = saved_reader;  // through the platform's readers
    struct Way {
        const char* name;
        void (*enter)();
    };
    const Way ways[] = {
        {"return to the title", [] { restart_to_title(), set_frame_phase(FramePhase::game); }},
        {"new game or next level", [] { begin_play(), frame_counter = 0; }},  // after their level build
    };
    const auto press_p_at = [](uint32_t frame) {
        frame_counter = frame;
        windowkeys::tap('P');
        handle_pause_key();
        return game_paused;
    };
    for (const Way& way : ways)
        for (uint32_t paused_at : {410u, 180000u}) {
            SCOPED_TRACE(::testing::Message() << way.name << ", paused at " << paused_at);
            ASSERT_EQ(press_p_at(paused_at), 1);
            windowkeys::tap('P');  // left unread
            way.enter();
            EXPECT_EQ(game_paused, 0);
            EXPECT_EQ(pause_holdoff_frame, 0u);
            EXPECT_EQ(frame_counter, 0u);
            handle_pause_key();
            EXPECT_EQ(game_paused, 0) << "the tap before was read";
            EXPECT_EQ(press_p_at(0), 1);
            EXPECT_EQ(press_p_at(15), 1) << "resumed within the hold-off";
            EXPECT_EQ(press_p_at(16), 0) << "the hold-off outlived its counter";
        }
    set_frame_phase(FramePhase::title);
}

TEST(ScreenTexts, ScrollScheduleTable) {
    struct Case { int32_t count; int line; };
    const Case cases[] = {{0, 0},      {999, 0},     {1000, 1},  {2000, 2},  {17000, 17},
                          {18000, 0},  {30999, 0},   {31000, 0}, {32000, 1}, {1500, 0},
                          {48000, 17}, {49000, 0}};
    for (const Case& c : cases) EXPECT_EQ(scroll_line_due(c.count), c.line) << c.count;
}

}  // namespace
