// Whole game frames of a built level with every thread of play running, as the window's frame
// step runs them: the scene worker records each pass while this thread replays it, the
// simulation and half workers step beside them, and the sound thread mixes both decks on SDL's
// device (its dummy driver). The target is small: a frame's fragment work follows its pixels.
// The ThreadSanitizer build runs these frames too; any race it reports fails the program.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>

#include "app/app_window.h"
#include "app/controls.h"
#include "app/frame_state.h"
#include "app/workers.h"
#include "audio/deck.h"
#include "audio/wavetable_bank.h"
#include "game/level_build.h"
#include "platform/platform.h"
#include "support/level_fixture.h"
#include "world/world.h"

namespace {

// The frame the keys answer for: Up held all the way, Left for the first frames after the
// banner, space (jump) and both weapons now and then.
uint32_t key_frame = 0;
int16_t play_keys(int vk) {
    const uint32_t f = key_frame;
    if (vk == plat::vk::UP) return int16_t(0x8000);
    if (vk == plat::vk::LEFT) return f % 8 < 4 ? int16_t(0x8000) : 0;
    if (vk == plat::vk::SPACE) return f % 5 == 0 ? int16_t(0x8001) : 0;
    if (vk == plat::vk::RSHIFT) return f % 5 == 1 ? int16_t(0x8001) : 0;
    if (vk == plat::vk::LSHIFT) return f % 5 == 3 ? int16_t(0x8001) : 0;
    return 0;
}

class PlayFrames : public leveltest::LevelTest {};

TEST_F(PlayFrames, RunWithTheWorkersAndTheSoundThreadBesideThem) {
    // The sound thread as the window's create operation starts it, on the wavetables that the
    // first frame fills.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (wavetable_bank == nullptr) generate_wavetables();
    init_audio_decks();
    start_worker_threads();

    const int width = 96, height = 54;
    gltest::OffscreenTarget frame_target;
    ASSERT_TRUE(gltest::create_offscreen_target(&frame_target, width, height));
    gltest::bind_offscreen_target(frame_target);
    AppWindow app;
    app.resize_viewport(width, height);

    built_in_world(0);
    set_frame_phase(FramePhase::game);
    const KeyReader saved_keys = frame_key_reader;
    frame_key_reader = play_keys;
    app_focus_forced = true;
    // Two frames under the welcome banner (ship and craft held), then play.
    constexpr uint32_t banner_frames_run = 2, frames = 6;
    for (uint32_t i = 0; i < frames; ++i) {
        SCOPED_TRACE(i);
        key_frame = i;
        if (i == banner_frames_run) world.welcome_end_frame = frame_counter;
        app.run_frame(gltest::gl_test_window());
        ASSERT_EQ(frame_phase(), FramePhase::game);
        EXPECT_EQ(frame_counter, i + 1);
        // Both passes recorded by the scene worker and replayed here.
        EXPECT_GT(worker_frame_times.pass_ops[1], 0u);
        EXPECT_GT(worker_frame_times.pass_ops[2], 0u);
    }
    EXPECT_FALSE(world.welcome_shown);
    // The sound thread took the level's song request within those frames.
    for (int waited = 0; waited < 5000 && deck_a.current_song.load() != deck_a.requested_song; waited += 10)
        plat::sleep_ms(10);
    EXPECT_EQ(deck_a.current_song.load(), level_song(0));

    frame_key_reader = saved_keys;
    app_focus_forced = false;
    set_frame_phase(FramePhase::title);
    free_zones(&world);
    gltest::destroy_offscreen_target(&frame_target);
}

}  // namespace
