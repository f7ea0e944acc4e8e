// The loading screen and the wave splash without GL: the 100 ms throttle on an injected
// clock, F10, their texts and the level-code hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hud/loading_screen.h"
#include "hud/vector_font.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

uint32_t fake_now = 0;
uint32_t read_fake_clock() { return fake_now; }
int16_t no_keys(int) { return 0; }
int16_t f10_held(int vk) { return vk == plat::vk::fkey(10) ? int16_t(0x8000) : int16_t(0); }

class LoadingThrottle : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        reset_loading_screen();
        loading_clock = read_fake_clock;
        loading_key_reader = no_keys;
    }
    void TearDown() override {
        loading_clock = plat::time_ms;
        loading_key_reader = plat::get_async_key_state;
        reset_loading_screen();
    }
    // Calls at the given clock; true when the call redrew.
    bool call_at(uint32_t now, int32_t code) {
        fake_now = now;
        const int32_t before = loading_screen_redraws;
        show_loading_screen(code);
        return loading_screen_redraws == before + 1;
    }
};

TEST_F(LoadingThrottle, RedrawsAtMostEvery100Ms) {
    struct Step {
        uint32_t now;
        int32_t code;
        bool redraws;
        int32_t shown_code;
    };
    const Step steps[] = {
        {5000, 24, true, 24},   // the first call always draws
        {5050, 25, false, 24},  // 50 ms later: only the first of two calls draws
        {5099, 26, false, 24},
        {5100, 27, true, 27},
        {5199, 28, false, 27},
        {5200, 1000, true, 1000},
        {9000, 30, true, 30},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(call_at(s.now, s.code), s.redraws) << s.now;
        EXPECT_EQ(loading_screen_last_code, s.shown_code) << s.now;
    }
    EXPECT_EQ(loading_screen_last_ms, 9000u);
}

// A redraw's own cost is not work: with the interval counted from the end of the last redraw,
// back-to-back progress calls draw about one frame per 100 ms of work whatever a redraw costs.
// The fake redraw cost is charged when the redraw reads the F10 key.
uint32_t redraw_cost_ms = 0;
int16_t charge_redraw(int) {
    fake_now += redraw_cost_ms;
    return 0;
}

TEST_F(LoadingThrottle, SlowRedrawsDoNotRedrawEveryCall) {
    struct Case {
        uint32_t redraw_ms, work_ms_per_call;
        int32_t min_redraws, max_redraws;
    };
    const Case cases[] = {
        {150, 0, 1, 1},   // 1,024 calls with no work between them: the first call only
        {150, 1, 4, 11},  // 1,024 ms of work
        {5, 1, 9, 11},    // a cheap redraw: about one per 100 ms, as before
        {5, 0, 1, 1},
    };
    for (const Case& c : cases) {
        reset_loading_screen();
        loading_key_reader = charge_redraw;
        redraw_cost_ms = c.redraw_ms;
        fake_now = 20000;
        for (int call = 0; call < 1024; ++call) {
            show_loading_screen(30 + call % 4);
            fake_now += c.work_ms_per_call;
        }
        // Redraws left out with their picture on screen take their turn too.
        const int32_t turns = loading_screen_redraws + loading_screen_repeats;
        EXPECT_GE(turns, c.min_redraws) << c.redraw_ms << " ms redraws";
        EXPECT_LE(turns, c.max_redraws) << c.redraw_ms << " ms redraws";
    }
}

TEST_F(LoadingThrottle, WaveSplashThrottledFromTheEndOfItsLastFrame) {
    // 128 tables back to back, each splash frame costing 150 ms: the first table draws, and
    // the next only once 100 ms of the tables' own work have passed.
    int32_t drawn = 0;
    redraw_cost_ms = 150;
    loading_key_reader = charge_redraw;
    for (int table = 0; table < 128; ++table) {
        const uint32_t before = fake_now;
        draw_wave_splash(table);
        if (fake_now != before) ++drawn;
        if (table % 32 == 31) fake_now += 120;  // a group of tables filled
    }
    EXPECT_EQ(drawn, 4);
}

bool test_title = true, test_gamepad = false;
bool read_test_title() { return test_title; }
bool read_test_gamepad() { return test_gamepad; }

// A redraw whose picture (code, level, modes, level code) equals the one still on screen is
// left out; it still restarts the interval.
TEST_F(LoadingThrottle, PictureStillOnScreenIsNotDrawnAgain) {
    loading_screen_hooks = LoadingScreenHooks{nullptr, read_test_title, read_test_gamepad};
    struct Step {
        uint32_t now;
        int32_t code, level_number;
        bool title, gamepad;
        const char* level_code;
        bool drawn, repeat;
    };
    const Step steps[] = {
        {1000, 24, 0, false, false, "abcd", true, false},
        {1100, 24, 0, false, false, "abcd", false, true},   // the same picture
        {1150, 25, 0, false, false, "abcd", false, false},  // within the restarted interval
        {1200, 25, 0, false, false, "abcd", true, false},   // another code
        {1300, 25, 1, false, false, "abcd", true, false},   // another level
        {1400, 25, 1, true, false, "abcd", true, false},    // the title
        {1500, 25, 1, true, true, "abcd", true, false},     // the gamepad text
        {1600, 25, 1, true, true, "efgh", true, false},     // another level code
        {1700, 25, 1, true, true, "efgh", false, true},
    };
    for (const Step& s : steps) {
        level = s.level_number;
        test_title = s.title;
        test_gamepad = s.gamepad;
        set_current_level_code_text(s.level_code);
        const int32_t repeats = loading_screen_repeats;
        EXPECT_EQ(call_at(s.now, s.code), s.drawn) << s.now;
        EXPECT_EQ(loading_screen_repeats, repeats + (s.repeat ? 1 : 0)) << s.now;
        if (s.drawn || s.repeat) {
            EXPECT_EQ(loading_screen_last_code, s.code) << s.now;
        }
    }
    // A wave splash frame in between replaces the picture on screen.
    draw_wave_splash(3);
    EXPECT_TRUE(call_at(5000, 25));
    loading_screen_hooks = LoadingScreenHooks{};
    set_current_level_code_text("");
    level = 0;
}

TEST_F(LoadingThrottle, F10HeldAtALeftOutRedrawEndsWithCodeZero) {
    EXPECT_EXIT(
        {
            call_at(1000, 5);
            loading_key_reader = f10_held;
            call_at(1100, 5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LoadingThrottle, FirstCallDrawsEvenAtClockZero) {
    // A clock that starts near zero at process start would otherwise hold back the first
    // 100 ms of screens.
    EXPECT_TRUE(call_at(0, 1000));
    EXPECT_FALSE(call_at(99, 2));
    EXPECT_TRUE(call_at(100, 3));
}

TEST_F(LoadingThrottle, ClockWrapKeepsTheInterval) {
    EXPECT_TRUE(call_at(0xFFFFFFF0u, 1));
    EXPECT_FALSE(call_at(0x10u, 2));  // 32 ms later across the wrap
    EXPECT_TRUE(call_at(0x60u, 3));   // 112 ms later
}

TEST_F(LoadingThrottle, PulseAdvancesPerRedrawOnly) {
    call_at(1000, 1);
    call_at(1001, 1);
    EXPECT_FLOAT_EQ(loading_screen_pulse, 0.01f);
    for (uint32_t k = 1; k <= 120; ++k) call_at(1000 + 100 * k, 1);
    EXPECT_GE(loading_screen_pulse, 0.0f);
    EXPECT_LE(loading_screen_pulse, 1.0f);
}

TEST_F(LoadingThrottle, F10HeldAtARedrawEndsWithCodeZero) {
    EXPECT_EXIT(
        {
            loading_key_reader = f10_held;
            call_at(1000, 5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LoadingThrottle, F10IsNotReadBetweenRedraws) {
    call_at(1000, 5);
    loading_key_reader = f10_held;
    EXPECT_FALSE(call_at(1050, 6));  // returns without reading the key
}

TEST_F(LoadingThrottle, F10HeldAtAWaveSplashEndsWithCodeZero) {
    EXPECT_EXIT(
        {
            loading_key_reader = f10_held;
            draw_wave_splash(60);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LoadingTexts, StageLineAndControls) {
    EXPECT_STREQ(format_loading_stage_line(25, 130), "level 25 - sec 130");
    EXPECT_STREQ(format_loading_stage_line(0, 6060), "level 0 - sec 6060");
    const std::string keyboard = loading_controls_text(0);
    const std::string gamepad = loading_controls_text(1);
    EXPECT_EQ(keyboard.rfind("keyboard directions^^f1.zoom in", 0), 0u);
    EXPECT_EQ(gamepad.rfind("gamepad directions^^1.turbo", 0), 0u);
    const char* tail = "^^to gain more blue wind suck up blue trim flowers or dust balls";
    for (const std::string& s : {keyboard, gamepad})
        EXPECT_EQ(s.substr(s.size() - std::strlen(tail)), tail);
}

TEST(LoadingTexts, WaveSplashCountAndBanner) {
    EXPECT_STREQ(format_wave_splash_count(60), "^^^generating waves 60");
    EXPECT_STREQ(format_wave_splash_count(0), "^^^generating waves 0");
    EXPECT_EQ(std::strncmp(WAVE_SPLASH_BANNER, "drevix music machine^", 21), 0);
    const char* last = std::strrchr(WAVE_SPLASH_BANNER, '^');
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last + 1, "drevix version 0.665");
}

TEST(LoadingTexts, EveryTextUsesOnlyTheFont) {
    for (const char* text : {loading_controls_text(0), loading_controls_text(1), loading_release_notice(),
                             "calculating...", "this usually takes about 60 seconds", WAVE_SPLASH_BANNER,
                             format_wave_splash_count(127)}) {
        for (const char* p = text; *p; ++p)
            EXPECT_TRUE(*p == '^' || glyph_index_of(*p) >= 0) << "'" << *p << "' in " << text;
    }
}

TEST(LoadingTexts, LevelCodeHookKeepsFourLetters) {
    set_current_level_code_text("qelb");
    EXPECT_STREQ(current_level_code_text(), "qelb");
    set_current_level_code_text(nullptr);
    EXPECT_STREQ(current_level_code_text(), "");
}

}  // namespace
