#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "app/title_screen.h"
#include "app/title_test_support.h"
#include "app/window_keys_support.h"
#include "audio/deck.h"
#include "game/game_frame.h"
#include "game/level_build.h"
#include "support/level_fixture.h"

namespace {

using leveltest::LevelTest;

// Keys tapped on the title before a game starts, none of which the title reads, and what the
// game's first frame keeps that the tap, read there, would have changed.
struct TitleTap {
    const char* key;
    int vk;
    uint8_t gamepad;  // tapped before the game of F1 (keyboard, 0) or of F2 (gamepad, 1)
    bool (*kept)();
};
const TitleTap title_taps[] = {
    // F7 ends the game it is read in, which would hide what the others did: it goes alone.
    {"F7", plat::vk::fkey(7), 1, [] { return frame_phase() == FramePhase::game; }},
    {"P", 'P', 0, [] { return game_paused == 0; }},
    {"4", '4', 0, [] { return world.ship.gauges.bombs == 10; }},
    {"keypad +", plat::vk::ADD, 0, [] { return deck_a.requested_song == level_song(0); }},
};

// Title and game frames as the window runs them, into a small target, with the window in front.
class TitleToGameTest : public LevelTest {
protected:
    gltest::OffscreenTarget target;
    AppWindow window;
    bool saved_focus = false;
    void SetUp() override {
        LevelTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gltest::create_offscreen_target(&target, 64, 48));
        gltest::bind_offscreen_target(target);
        saved_focus = app_focus_forced;
        app_focus_forced = true;
    }
    void TearDown() override {
        app_focus_forced = saved_focus;
        gltest::destroy_offscreen_target(&target);
        LevelTest::TearDown();
    }
    // From the title, wherever the last game left the level and the frame count: the start key
    // of `gamepad` tapped after the title's taps of that game, and one title frame. F1
    // (keyboard) builds level 0, the level the level build's tests pin, and leaves the title;
    // F2 (gamepad) builds the same level 0 in the same process.
    void start_from_title(uint8_t gamepad) {
        prepare_title_frames();
        level = 4;
        frame_counter = 50;
        for (const TitleTap& t : title_taps)
            if (t.gamepad == gamepad) windowkeys::tap(t.vk);
        windowkeys::tap(plat::vk::fkey(gamepad ? 2 : 1));
        window.run_frame(nullptr);
        EXPECT_EQ(frame_phase(), FramePhase::game);
        EXPECT_FALSE(title_mode());
        EXPECT_EQ(gamepad_mode, gamepad);
        EXPECT_EQ(level, 0);
        // The level build restarts the frame count; the title frame that read the key ends on 0.
        EXPECT_EQ(frame_counter, 0u);
    }
    // The game's first frame step, its scene passes left out: the keys act before them and
    // after them, on this thread.
    void run_first_game_frame() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 1.0, 1.0, 40000.0);
        glMatrixMode(GL_MODELVIEW);
        const GameFrameHooks saved_hooks = game_frame_hooks;
        game_frame_hooks = GameFrameHooks{};
        window.run_frame(nullptr);
        game_frame_hooks = saved_hooks;
    }
    void expect_taps_dropped(uint8_t gamepad) {
        for (const TitleTap& t : title_taps)
            if (t.gamepad == gamepad) {
                EXPECT_TRUE(t.kept()) << t.key << " tapped on the title acted in the game";
            }
    }
};

// Keys tapped on the title are dropped when the game begins, and a key held stays held; F7 goes
// back to the title and frees the zones, and the next game builds the same level.
TEST_F(TitleToGameTest, RestartRebuildsTheSameFirstLevel) {
    const windowkeys::InPlace keys;
    const int32_t id_base = object_id_counter;
    start_from_title(1);
    const uint64_t first = digest_level(world, id_base);
    EXPECT_EQ(first, 0x754a5770f79ba5daull) << std::hex << first;  // level 0's pinned digest
    run_first_game_frame();
    expect_taps_dropped(1);
    restart_to_title();
    EXPECT_EQ(frame_phase(), FramePhase::title);
    for (Zone* z : world.zone_slots) EXPECT_EQ(z, nullptr);
    windowkeys::press(plat::vk::LEFT);
    const int32_t second_base = object_id_counter;
    start_from_title(0);
    EXPECT_EQ(digest_level(world, second_base), first);
    // The last game's frame left the ship in a zone; this one starts in none, as the program's
    // first game does, until its first frame's zone test.
    EXPECT_EQ(world.ship_outside_zones, 1) << "the last game's zone test holds";
    // In a zone, a bomb tapped on the title and read in this frame would drop before its test.
    world.ship_outside_zones = 0;
    const Vec2 heading = world.ship.pose.ship_heading;
    run_first_game_frame();
    expect_taps_dropped(0);
    EXPECT_NE(world.ship.pose.ship_heading.x, heading.x) << "the left arrow held from the title turns the ship";
    free_zones(&world);
    set_frame_phase(FramePhase::title);
}

}  // namespace
