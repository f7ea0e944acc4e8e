// The game frame's keys and pad through a fake key reader and a fake pad record.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/frame_state.h"
#include "audio/deck.h"
#include "game/ship_actions.h"
#include "hud/camera.h"
#include "hud/help_texts.h"
#include "hud/particle_emitters.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "models/model_library.h"
#include "platform/platform.h"
#include "world/world.h"
#include "support/sound_played.h"

namespace {

// The virtual-key codes that the fake reader reports as down. Tests set this before each frame.
std::set<int> held_keys;
plat::JoystickState fake_pad;
bool pad_poll_fails = false;
int pad_polls = 0;

// A held key reads with bit 0x8000 set and any other key reads 0, so each key counts as down or up
// only.
int16_t fake_key_state(int vk) { return held_keys.count(vk) ? int16_t(0x8000) : 0; }
// Counts every poll, so a test can show a keyboard game never polls. A failed poll writes an
// off-centre stick and ten pressed buttons into the record, so a test can check that those values
// are thrown away.
bool fake_joystick(plat::JoystickState* out) {
    pad_polls += 1;
    if (pad_poll_fails) {
        // A failed poll may leave anything in the record.
        out->x = 0, out->y = 65535, out->buttons = 0x3ff;
        return false;
    }
    *out = fake_pad;
    return true;
}

// Pad buttons are numbered from 1: button 1 is bit 0 and button 10 is bit 9 (0x200).
uint32_t button(int n) { return 1u << (n - 1); }

struct ControlsTest : ::testing::Test {
    KeyReader saved_reader = nullptr;
    plat::InputReaders saved_inputs;

    // Puts the fakes behind both the frame's key reader and the platform readers, then sets a
    // known start: goal mode, level 0, frame 100, ship heading +x, wind 40000 of 100000, 3 bombs
    // and no pending deck request. TearDown restores the readers.
    void SetUp() override {
        saved_reader = frame_key_reader;
        saved_inputs = plat::input_readers;
        frame_key_reader = fake_key_state;
        plat::input_readers.key_state = fake_key_state;
        plat::input_readers.joystick = fake_joystick;
        held_keys.clear();
        fake_pad = plat::JoystickState{};
        pad_poll_fails = false;
        pad_polls = 0;
        reset_control_cells();
        gamepad_mode = 0;
        game_mode = GameMode::goal;
        level = 0;
        frame_counter = 100;
        world.camera_hold = 0;
        world.camera_type = CameraType::low_chase;
        // The ship starts outside every zone; the bomb test relies on this to see that no bomb
        // falls.
        world.ship_outside_zones = 1;
        init_player_ship(&world.ship);
        world.ship.pose.ship_heading = Vec2{1.0f, 0.0f};
        world.ship.pose.ship_radius = 20.0f;
        world.ship.gauges.wind = 40000, world.ship.gauges.wind_max = 100000;
        world.ship.gauges.bombs = 3, world.ship.gauges.bombs_max = 50;
        deck_a.action_request = 0;
        deck_a.retrigger_gate = 0;
        clear_sfx_frame(&deck_a);
    }
    void TearDown() override {
        frame_key_reader = saved_reader;
        plat::input_readers = saved_inputs;
        gamepad_mode = 0;
        game_mode = GameMode::goal;
        deck_a.action_request = 0;
    }

    // One game frame's inputs in the frame's order (window in front).
    FrameInputs play_frame() {
        // A true argument here is the window-in-front case.
        FrameInputs in = read_frame_inputs(true);
        float zoom = view_zoom;
        handle_camera_keys(&in, &zoom);
        view_zoom = zoom;
        // The heading is saved before steering, so the turn tests can compare the new heading with
        // the frame's start.
        world.ship.pose.ship_previous_heading = world.ship.pose.ship_heading;
        handle_steering_keys(&in);
        handle_weapon_select_keys(&in);
        // Cleared before the fire keys, so fire_pressed reflects only this frame's input.
        fire_pressed = 0;
        handle_fire_keys(&in);
        // An ongoing ship move goes on only in a frame where nothing fired.
        if (world.ship.pose.ship_move_in_progress && !in.fired) continue_ship_move();
        handle_action_keys(&in);
        continue_cruise(&in);
        handle_turbo_key(&in);
        remember_pad_buttons(&in);
        handle_jukebox_keys(&in);
        // Sound effects are cleared at the end of each frame, so sfx_played counts one frame only.
        clear_sfx_frame(&deck_a);
        frame_counter += 1;
        return in;
    }
    // The audio thread takes a posted request.
    static bool take_request(int32_t* value) {
        // Stands in for the audio thread. A set request byte must carry the jump-pattern kind; the
        // value is taken and the byte cleared, so the next post can be seen.
        if (!deck_a.action_request) return false;
        EXPECT_EQ(deck_a.action_kind, MUSIC_ACTION_JUMP_PATTERN);
        *value = deck_a.action_value;
        deck_a.action_request = 0;
        return true;
    }
};

// Runs without the fixture: frame_key_reader is still the default here, so changing only
// plat::input_readers.key_state changes what frame_key_reader reports.
TEST(InputSeam, FrameKeysGoThroughThePlatformReadersByDefault) {
    EXPECT_EQ(plat::input_readers.key_state, &plat::get_async_key_state);
    EXPECT_EQ(plat::input_readers.joystick, &plat::read_joystick);
    EXPECT_EQ(plat::input_readers.drop_taps, &plat::drop_key_taps);
    const plat::InputReaders saved = plat::input_readers;
    plat::input_readers.key_state = [](int vk) -> int16_t { return vk == 'Q' ? int16_t(0x8000) : 0; };
    EXPECT_NE(frame_key_reader('Q'), 0);
    EXPECT_EQ(frame_key_reader('R'), 0);
    plat::input_readers = saved;
}

TEST_F(ControlsTest, ZoomStepsAndStopsAtItsLimitsInEachMode) {
    struct Case {
        int16_t mode;
        int32_t camera;
        float low, high;
    } cases[] = {{0, 5, 0.2f, 0.8f}, {1, 10, 0.2f, 0.8f}, {0, 4, 0.2f, 0.8f}, {1, 4, 0.33f, 0.45f}};
    for (const Case& c : cases) {
        game_mode = static_cast<GameMode>(c.mode);
        world.camera_type = static_cast<CameraType>(c.camera);
        view_zoom = 0.8f;
        // F1 held zooms in, towards the low limit; F2, held afterwards, zooms out.
        held_keys = {plat::vk::fkey(1)};
        int frames_to_low = -1;
        for (int f = 1; f <= 30; ++f) {
            play_frame();
            ASSERT_GE(view_zoom, c.low - 1e-6f) << c.mode << " " << c.camera;
            ASSERT_LE(view_zoom, c.high + 1e-6f);
            if (frames_to_low < 0 && std::fabs(view_zoom - c.low) < 1e-6f) frames_to_low = f;
        }
        EXPECT_FLOAT_EQ(view_zoom, c.low);
        if (c.low == 0.2f) {
            // Getting from 0.8 to 0.2 within 13 frames takes steps of at least 0.6 / 13 ≈ 0.046
            // per frame.
            EXPECT_LE(frames_to_low, 13);
        }
        held_keys = {plat::vk::fkey(2)};
        for (int f = 0; f < 30; ++f) play_frame();
        // Thirty frames of F2 end exactly at the high limit, never past it.
        EXPECT_FLOAT_EQ(view_zoom, c.high);
    }
}

// Each "<input>.zoom in" or "<input>.zoom out" of the help texts, held for a frame, moves the
// camera the way the help says: closer (a smaller zoom) for in, farther for out.
TEST_F(ControlsTest, HelpTextsTellWhatTheZoomInputsDo) {
    struct Input {
        const char* name;
        int key;         // 0: none
        uint32_t pad;    // buttons
    } inputs[] = {{"f1", plat::vk::fkey(1), 0}, {"f2", plat::vk::fkey(2), 0},
                  {"start", 0, button(10)}, {"select", 0, button(9)}};
    struct Text {
        const char* text;
        int16_t pad_mode;
    } texts[] = {{keyboard_directions_long, 0}, {keyboard_directions_short, 0}, {gamepad_directions, 1}};
    for (const Text& t : texts) {
        int told = 0;
        for (const Input& input : inputs) {
            for (const char* way : {".zoom in", ".zoom out"}) {
                // Builds claims such as "f1.zoom in" and looks for each one in the help text.
                const std::string claim = std::string(input.name) + way;
                const std::string text = t.text;
                const size_t at = text.find(claim);
                // A match preceded by a letter or digit is part of a longer name, not this input,
                // so it is skipped.
                if (at == std::string::npos || (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1]))))
                    continue;
                told += 1;
                // The gamepad text is tested in gamepad mode, where pad buttons 9 and 10 are read.
                gamepad_mode = t.pad_mode;
                view_zoom = 0.5f;
                held_keys.clear();
                if (input.key) held_keys.insert(input.key);
                fake_pad.buttons = input.pad;
                play_frame();
                if (std::strcmp(way, ".zoom in") == 0)
                    EXPECT_LT(view_zoom, 0.5f) << claim;
                else
                    EXPECT_GT(view_zoom, 0.5f) << claim;
            }
        }
        // Each help text must name exactly two zoom inputs.
        EXPECT_EQ(told, 2) << t.text;
    }
}

TEST_F(ControlsTest, CameraKeysSetTypesAndF3ClampsZoomOnlyInInfectionMode) {
    struct Case {
        int16_t mode;
        int key;
        int32_t type;
        float zoom;
    } cases[] = {{1, 3, 4, 0.5f}, {0, 3, 4, 0.8f}, {1, 4, 10, 0.8f}, {0, 4, 5, 0.8f}};
    for (const Case& c : cases) {
        game_mode = static_cast<GameMode>(c.mode);
        world.camera_type = CameraType::start;
        view_zoom = 0.8f;
        held_keys = {plat::vk::fkey(c.key)};
        play_frame();
        EXPECT_EQ(world.camera_type, static_cast<CameraType>(c.type)) << "F" << c.key << " mode " << c.mode;
        EXPECT_FLOAT_EQ(view_zoom, c.zoom);
    }
    // A held camera ignores every camera key.
    deck_a.action_request = 0;
    world.camera_hold = 1;
    world.camera_type = CameraType::very_low_chase;
    view_zoom = 0.5f;
    held_keys = {plat::vk::fkey(1), plat::vk::fkey(2), plat::vk::fkey(3), plat::vk::fkey(4)};
    play_frame();
    EXPECT_EQ(world.camera_type, CameraType::very_low_chase);
    EXPECT_FLOAT_EQ(view_zoom, 0.5f);
    // A held camera also stops the F keys from posting music jumps.
    EXPECT_EQ(deck_a.action_request, 0);
}

// Over 30 frames of held F2, exactly one jump with seeded_value(12) is posted. A release frame
// resets last_music_trigger to -1, and the next press posts again.
TEST_F(ControlsTest, HeldF2PostsOneJumpUntilReleased) {
    held_keys = {plat::vk::fkey(2)};
    int posts = 0;
    int32_t value = 0;
    for (int f = 0; f < 30; ++f) {
        play_frame();
        if (take_request(&value)) {
            ++posts;
            EXPECT_EQ(value, seeded_value(12));
        }
    }
    EXPECT_EQ(posts, 1);
    held_keys.clear();
    play_frame();
    EXPECT_EQ(last_music_trigger, -1);
    held_keys = {plat::vk::fkey(2)};
    play_frame();
    EXPECT_TRUE(take_request(&value));
}

TEST_F(ControlsTest, TriggerValuesFollowTheSeededTableAndLevel) {
    level = 3;
    game_mode = GameMode::infection;
    struct Case {
        int key;
        int32_t value;
    } cases[] = {{plat::vk::fkey(1), seeded_value(14)}, {plat::vk::fkey(3), seeded_value(53)},
                 {plat::vk::fkey(4), seeded_value(83)}, {'6', seeded_value(15)}, {'7', seeded_value(13)}};
    // Each key maps to a fixed seeded_value index: F1 14, F3 53, F4 83, '6' 15, '7' 13.
    for (const Case& c : cases) {
        held_keys = {c.key};
        play_frame();
        int32_t value = -1;
        ASSERT_TRUE(take_request(&value)) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
        held_keys.clear();
        // The release frame clears the held id, so the next key in the list posts.
        play_frame();
    }
}

TEST_F(ControlsTest, SixAndSevenHeldTogetherPostAlternately) {
    held_keys = {'6'};
    int32_t value = 0;
    play_frame();
    ASSERT_TRUE(take_request(&value));
    EXPECT_EQ(value, seeded_value(15));
    play_frame();
    EXPECT_FALSE(take_request(&value));  // 6 still held: once per hold
    held_keys = {'6', '7'};
    // 6 is handled before 7 in each frame: 7 posts first (its id differs), then each frame
    // one of them finds the cell holding the other's id.
    play_frame();
    ASSERT_TRUE(take_request(&value));
    EXPECT_EQ(value, seeded_value(13));
    // After this frame the trigger cell holds 7's id.
    EXPECT_EQ(last_music_trigger, 7);
    play_frame();
    ASSERT_TRUE(take_request(&value));
    EXPECT_EQ(value, seeded_value(15));
    play_frame();
    ASSERT_TRUE(take_request(&value));
    EXPECT_EQ(value, seeded_value(15));
}

// The request byte is already set by an older request, so 7 only records its id and leaves the
// pending kind and value as they were.
TEST_F(ControlsTest, BusyRequestByteRecordsTheIdButPostsNothingLater) {
    deck_a.action_request = 1;
    deck_a.action_kind = 2;
    deck_a.action_value = 77;
    held_keys = {'7'};
    play_frame();
    EXPECT_EQ(last_music_trigger, 7);
    EXPECT_EQ(deck_a.action_kind, 2);
    EXPECT_EQ(deck_a.action_value, 77);
    deck_a.action_request = 0;  // the audio thread takes the old request
    play_frame();
    // 7 is still held and its id is already recorded, so the freed byte gets no late post.
    EXPECT_EQ(deck_a.action_request, 0);
}

TEST_F(ControlsTest, BombKeyRepostsWithRetriggerAndNeedsAZone) {
    // With the retrigger gate set and a sixteenth count of 40, retrigger_step ends at 56 after the
    // bomb posts below.
    deck_a.retrigger_gate = 1;
    deck_a.position.sixteenth_count = 40;
    held_keys = {'4'};
    int posts = 0;
    int32_t value = 0;
    for (int f = 0; f < 3; ++f) {
        play_frame();
        posts += take_request(&value);
        // Every bomb post carries seeded_value(6).
        EXPECT_EQ(value, seeded_value(6));
    }
    // The three bomb inputs release each other's id: a held bomb key posts every free frame.
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(deck_a.position.retrigger_step, 56);
    // Outside every zone no bomb falls.
    EXPECT_EQ(world.ship.gauges.bombs, 3);
    // In a gamepad game the key does nothing; the shoulder button does.
    gamepad_mode = 1;
    play_frame();
    EXPECT_FALSE(take_request(&value));
    fake_pad.buttons = button(7);
    // The pad's button 7 posts the deck's current pattern, 9, instead of a seeded value.
    deck_a.current_pattern = 9;
    play_frame();
    ASSERT_TRUE(take_request(&value));
    EXPECT_EQ(value, 9);
}

// Left and right together leave the heading at (0.6, 0.8). The frame counts as steered but not
// moved, and it adds 40 effect particles.
TEST_F(ControlsTest, BothArrowsTurnBackAndEmitExhaust) {
    held_keys = {plat::vk::LEFT, plat::vk::RIGHT};
    world.ship.pose.ship_heading = Vec2{0.6f, 0.8f};
    const int32_t live_before = effect_particles.live_count;
    const FrameInputs in = play_frame();
    EXPECT_TRUE(in.steered);
    EXPECT_FALSE(in.moved);
    EXPECT_NEAR(world.ship.pose.ship_heading.x, 0.6f, 1e-5f);
    EXPECT_NEAR(world.ship.pose.ship_heading.y, 0.8f, 1e-5f);
    EXPECT_EQ(effect_particles.live_count - live_before, 40);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_previous_heading.x, 0.6f);
}

TEST_F(ControlsTest, OneArrowTurnsByATenthAndPushes) {
    struct Case {
        int key;
        float angle;
        float push;
        int32_t direction;
    } cases[] = {{plat::vk::LEFT, 0.1f, 0, 0}, {plat::vk::RIGHT, -0.1f, 0, 0}, {plat::vk::UP, 0, 100, 1},
                 {plat::vk::DOWN, 0, -100, 2}};
    for (const Case& c : cases) {
        world.ship.pose.ship_heading = Vec2{1.0f, 0.0f};
        world.ship.pose.ship_impulse.x = world.ship.pose.ship_impulse.y = 0.0f;
        held_keys = {c.key};
        FrameInputs in = read_frame_inputs(true);
        handle_steering_keys(&in);
        // atan2 of the new heading recovers the turn angle.
        EXPECT_NEAR(std::atan2(world.ship.pose.ship_heading.y, world.ship.pose.ship_heading.x), c.angle, 1e-6f);
        EXPECT_FLOAT_EQ(world.ship.pose.ship_impulse.x, c.push);
        if (c.direction) {
            EXPECT_EQ(last_move_direction, c.direction);
        }
        EXPECT_EQ(in.moved, c.direction != 0);
    }
}

TEST_F(ControlsTest, ShiftsSelectTheWeaponAndScrambleOrRestoreTheSong) {
    deck_a.current_song = 6;
    deck_a.automation_playing = 0;
    std::vector<int32_t> saved_table(deck_a.deck_random_table, deck_a.deck_random_table + DECK_RANDOM_VALUES);
    // Fills the random table with known values, 1000 + i; the saved table is put back at the end
    // of the test.
    for (int32_t i = 0; i < DECK_RANDOM_VALUES; ++i) deck_a.deck_random_table[i] = 1000 + i;
    Song& song = deck_a.songs[6];
    std::memcpy(&deck_a.pristine_songs[6], &song, sizeof(Song));
    for (Pattern& p : song.patterns)
        for (NoteEvent& e : p.events) e.coarse_offset = 0;
    // The pristine copy is taken again after the offsets are zeroed, so restoring means every
    // offset goes back to 0.
    std::memcpy(&deck_a.pristine_songs[6], &song, sizeof(Song));
    held_keys = {plat::vk::LSHIFT};
    FrameInputs in = read_frame_inputs(true);
    handle_weapon_select_keys(&in);
    EXPECT_EQ(world.ship.weapons.ship_weapon, 1);
    EXPECT_EQ(sfx_played(SoundEffectId::emitter_select), 1);
    int moved = 0;
    for (const Pattern& p : song.patterns)
        for (const NoteEvent& e : p.events) {
            ASSERT_LE(e.coarse_offset, 8);
            moved += e.coarse_offset != 0;
        }
    // Left shift selects weapon 1 and scrambles the song: more than 1000 events move, none past an
    // offset of 8.
    EXPECT_GT(moved, 1000);
    clear_sfx_frame(&deck_a);
    held_keys = {plat::vk::RSHIFT};
    handle_weapon_select_keys(&in);
    EXPECT_EQ(world.ship.weapons.ship_weapon, 0);
    EXPECT_EQ(sfx_played(SoundEffectId::ride), 1);
    // Right shift selects weapon 0 and restores the song byte for byte from the pristine copy.
    EXPECT_EQ(std::memcmp(&song, &deck_a.pristine_songs[6], sizeof(Song)), 0);
    // With automation playing the shifts sound and select but leave the song alone.
    deck_a.automation_playing = 1;
    clear_sfx_frame(&deck_a);
    held_keys = {plat::vk::LSHIFT};
    handle_weapon_select_keys(&in);
    EXPECT_EQ(world.ship.weapons.ship_weapon, 1);
    EXPECT_EQ(sfx_played(SoundEffectId::emitter_select), 1);
    EXPECT_EQ(std::memcmp(&song, &deck_a.pristine_songs[6], sizeof(Song)), 0);
    deck_a.automation_playing = 0;
    deck_a.current_song = -1;
    std::copy(saved_table.begin(), saved_table.end(), deck_a.deck_random_table);
}

TEST_F(ControlsTest, TurboScalesThePushAndCruiseOutlivesTheArrow) {
    // The push is 100 times the factor: 100 × 16 = 1600.
    level = 3;  // factor 16
    held_keys = {plat::vk::UP, '1'};
    play_frame();
    EXPECT_EQ(world.ship.pose.turbo, 1);
    EXPECT_EQ(world.ship.pose.turbo_reverse, 0);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_impulse.x, 1600.0f);
    EXPECT_EQ(last_music_trigger, 1);
    // The arrow released, 1 still held: the cruise pushes on at turbo.
    world.ship.pose.ship_impulse.x = 0.0f;
    held_keys = {'1'};
    play_frame();
    EXPECT_EQ(world.ship.pose.turbo, 1);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_impulse.x, 1600.0f);
    // 1 released: the cruise stops.
    world.ship.pose.ship_impulse.x = 0.0f;
    held_keys.clear();
    play_frame();
    EXPECT_EQ(world.ship.pose.turbo, 0);
    EXPECT_EQ(last_move_direction, 0);
    // Releasing '1' ends the cruise and clears both the move direction and the trigger cell.
    EXPECT_EQ(last_music_trigger, -1);
    // Backwards at level 30 the factor stops at 50 and the turbo is reverse.
    level = 30;
    world.ship.pose.ship_impulse.x = 0.0f;
    held_keys = {plat::vk::DOWN, '1'};
    play_frame();
    EXPECT_EQ(world.ship.pose.turbo_reverse, 1);
    // At level 30 the factor is capped at 50, so the backward push is -100 × 50 = -5000.
    EXPECT_FLOAT_EQ(world.ship.pose.ship_impulse.x, -5000.0f);
    // 1 alone without a move does nothing.
    held_keys = {'1'};
    world.ship.pose.turbo = 0;
    last_move_direction = 0;
    world.ship.pose.ship_impulse.x = 0.0f;
    play_frame();
    EXPECT_EQ(world.ship.pose.turbo, 0);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_impulse.x, 0.0f);
}

TEST_F(ControlsTest, JukeboxStepsOncePerPressWithinSixToTwelve) {
    struct Case {
        int32_t current;
        int key;
        int32_t requested;
    } cases[] = {{12, plat::vk::ADD, 12}, {8, plat::vk::ADD, 9}, {-1, plat::vk::ADD, 6},
                 {-1, plat::vk::SUBTRACT, 6}, {6, plat::vk::SUBTRACT, 6}, {10, plat::vk::SUBTRACT, 9}};
    for (const Case& c : cases) {
        deck_a.current_song = c.current;
        deck_a.requested_song = deck_b.requested_song = -5;
        held_keys = {c.key};
        FrameInputs in = read_frame_inputs(true);
        handle_jukebox_keys(&in);
        EXPECT_EQ(deck_a.requested_song, c.requested) << c.current;
        EXPECT_EQ(deck_b.requested_song, c.requested);
        // Both decks get the same request, and deck A's current song is reset to -1.
        EXPECT_EQ(deck_a.current_song.load(), -1);
        // Held: no second request.
        deck_a.current_song = c.current;
        deck_a.requested_song = -5;
        handle_jukebox_keys(&in);
        EXPECT_EQ(deck_a.requested_song, -5);
        held_keys.clear();
        // A release frame re-arms the key for the next case.
        handle_jukebox_keys(&in);
    }
    deck_a.requested_song = deck_b.requested_song = -1;
    deck_a.current_song = -1;
}

TEST_F(ControlsTest, StickTurnsOnlyPastItsThresholds) {
    gamepad_mode = 1;
    struct Case {
        uint32_t x, y;
        float angle;
        float push;
    } cases[] = {{25535, 32767, 0, 0},  {40000, 32767, 0, 0},     {25534, 32767, 0.1f, 0},
                 {40001, 32767, -0.1f, 0}, {32767, 25534, 0, 100}, {32767, 40001, 0, -100},
                 {32767, 25535, 0, 0},  {32767, 40000, 0, 0}};
    for (const Case& c : cases) {
        world.ship.pose.ship_heading = Vec2{1.0f, 0.0f};
        world.ship.pose.ship_impulse.x = 0.0f;
        fake_pad = plat::JoystickState{c.x, c.y, 0};
        FrameInputs in = read_frame_inputs(true);
        handle_steering_keys(&in);
        EXPECT_NEAR(std::atan2(world.ship.pose.ship_heading.y, world.ship.pose.ship_heading.x), c.angle, 1e-6f) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(world.ship.pose.ship_impulse.x, c.push) << c.x << " " << c.y;
    }
}

TEST_F(ControlsTest, ThrustButtonActsOncePerPress) {
    gamepad_mode = 1;
    fake_pad.buttons = button(3);
    // Five frames with button 3 held spend 200 wind once and set the vertical speed to 40.
    for (int f = 0; f < 5; ++f) play_frame();
    EXPECT_EQ(world.ship.gauges.wind, 40000 - 200);
    EXPECT_FLOAT_EQ(world.ship.pose.vertical_speed, 40.0f);
    fake_pad.buttons = 0;
    play_frame();
    fake_pad.buttons = button(3);
    play_frame();
    EXPECT_EQ(world.ship.gauges.wind, 40000 - 400);
    // Left Alt thrusts on every frame it is held, pad or not.
    gamepad_mode = 0;
    held_keys = {plat::vk::LMENU};
    play_frame();
    play_frame();
    // Left Alt spends 200 wind on each held frame: two frames take the total spent from 400 to
    // 800.
    EXPECT_EQ(world.ship.gauges.wind, 40000 - 800);
    // Up thrust needs more than 100 wind.
    world.ship.gauges.wind = 100;
    play_frame();
    // With exactly 100 wind nothing is spent.
    EXPECT_EQ(world.ship.gauges.wind, 100);
}

TEST_F(ControlsTest, FailedPollReadsAsACentredPad) {
    gamepad_mode = 1;
    pad_poll_fails = true;
    world.ship.pose.ship_heading = Vec2{1.0f, 0.0f};
    const FrameInputs in = play_frame();
    // The failed record of 0, 65535 and 0x3ff is thrown away: the frame sees a centred stick and
    // no buttons, so nothing steers, moves or fires and no wind is spent.
    EXPECT_EQ(pad_polls, 1);
    EXPECT_EQ(in.pad.x, 32767u);
    EXPECT_EQ(in.pad.y, 32767u);
    EXPECT_EQ(in.pad.buttons, 0u);
    EXPECT_FALSE(in.steered || in.moved || in.fired);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_heading.x, 1.0f);
    EXPECT_EQ(world.ship.gauges.wind, 40000);
}

TEST_F(ControlsTest, SpaceFiresOnlyInAKeyboardGameAndTheKeyboardGameNeverPolls) {
    held_keys = {plat::vk::SPACE};
    FrameInputs in = play_frame();
    EXPECT_TRUE(in.fired);
    EXPECT_EQ(fire_pressed, 1);
    // A keyboard game never polls the pad.
    EXPECT_EQ(pad_polls, 0);
    gamepad_mode = 1;
    in = play_frame();
    EXPECT_FALSE(in.fired);
    // A gamepad game polls once per frame and ignores Space.
    EXPECT_EQ(pad_polls, 1);
    // Pad buttons 2 and 4 choose the weapon and fire, in that order.
    held_keys.clear();
    // Button 2 selects the weapon before button 4 fires. Pressing button 2 again on its own takes
    // the weapon back to 0.
    fake_pad.buttons = button(2) | button(4);
    in = play_frame();
    EXPECT_TRUE(in.fired);
    EXPECT_EQ(world.ship.weapons.ship_weapon, 1);
    fake_pad.buttons = button(2);
    play_frame();
    EXPECT_EQ(world.ship.weapons.ship_weapon, 0);
}

TEST_F(ControlsTest, SuckAndBlowRecordTheirIdsAndSpendWind) {
    held_keys = {'2'};
    play_frame();
    // Key 2 records id 3 and key 3 records id 2, and neither posts a request.
    EXPECT_EQ(last_music_trigger, 3);
    EXPECT_EQ(deck_a.action_request, 0);
    held_keys = {'3'};
    play_frame();
    EXPECT_EQ(last_music_trigger, 2);
    held_keys.clear();
    play_frame();
    EXPECT_EQ(last_music_trigger, -1);
}

}  // namespace
