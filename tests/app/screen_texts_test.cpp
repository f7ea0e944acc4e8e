// The game frame's texts: scroll lines handed to the text items, the help texts, the
// frames-per-second window, and the overlay and line recorded through the font.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>

#include "app/frame_state.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "app/screen_texts.h"
#include "hud/text_items.h"
#include "hud/vector_font.h"

namespace {

// Empties the text item table before and after each test. active_count counts the slots whose
// active flag is nonzero.
class ScreenTextScroll : public ::testing::Test {
protected:
    void SetUp() override { init_text_items(); }
    void TearDown() override { init_text_items(); }
    int32_t active_count() const {
        int32_t n = 0;
        for (const TextItem& t : text_items) n += t.active != 0;
        return n;
    }
};

TEST_F(ScreenTextScroll, DueLinesBecomeFlickeringItemsAtTheBottomRight) {
    struct Case {
        int32_t count;
        int line;  // 0: none
    };
    const Case cases[] = {{1000, 1}, {2000, 2}, {17000, 17}, {18000, 0}, {30999, 0},
                          {31000, 0}, {32000, 1}, {1500, 0}, {0, 0}};
    // Each case starts from an empty table, so a due line lands in slot 0.
    for (const Case& c : cases) {
        init_text_items();
        add_due_scroll_line(c.count);
        if (c.line == 0) {
            EXPECT_EQ(active_count(), 0) << c.count;
            continue;
        }
        ASSERT_EQ(active_count(), 1) << c.count;
        const TextItem& t = text_items[0];
        EXPECT_EQ(std::string(t.text, size_t(t.length)), scroll_line_text(c.line)) << c.count;
        EXPECT_EQ(t.kind, text_kind_flicker);
        EXPECT_EQ(t.screen_anchored, 1);
        // A due line starts at (0.95, 0.95) with vx -0.01 and no vertical speed, at full life with
        // decay 0.001 and blue at 1.
        EXPECT_FLOAT_EQ(t.x, 0.95f);
        EXPECT_FLOAT_EQ(t.y, 0.95f);
        EXPECT_FLOAT_EQ(t.vx, -0.01f);
        EXPECT_FLOAT_EQ(t.vy, 0.0f);
        EXPECT_FLOAT_EQ(t.life, 1.0f);
        EXPECT_FLOAT_EQ(t.decay, 0.001f);
        EXPECT_FLOAT_EQ(t.b, 1.0f);
    }
}

// With every slot holding the filler, the line due at 3000 is dropped. After slot 7 is freed, a
// call at 3001, not a multiple of 1000, adds nothing, so the dropped line is never tried again.
TEST_F(ScreenTextScroll, FullTableDropsTheLineWithoutRetry) {
    const TextItem filler = make_scroll_line_item("x");
    for (int k = 0; k < text_item_capacity; ++k) add_text_item(filler);
    add_due_scroll_line(3000);
    for (const TextItem& t : text_items) EXPECT_EQ(std::string(t.text, size_t(t.length)), "x");
    text_items[7].active = 0;
    add_due_scroll_line(3001);  // not due: the dropped line is not tried again
    EXPECT_EQ(text_items[7].active, 0);
}

TEST(ScreenTextContent, EveryTextUsesOnlyTheFont) {
    std::string all;
    for (int k = 1; k <= scroll_line_count; ++k) {
        ASSERT_NE(scroll_line_text(k), nullptr) << k;
        all += scroll_line_text(k);
    }
    EXPECT_EQ(scroll_line_text(0), nullptr);
    EXPECT_EQ(scroll_line_text(18), nullptr);
    all += help_welcome_text();
    all += help_directions_text(0);
    all += help_directions_text(1);
    all += format_fps_line(1234);
    for (char c : all) EXPECT_TRUE(c == '^' || glyph_index_of(c) >= 0) << "'" << c << "'";
}

TEST(ScreenTextContent, DirectionsFollowTheGameKind) {
    const std::string keyboard = help_directions_text(0);
    // rfind from position 0 returns 0 only when the string begins with the given prefix.
    EXPECT_EQ(keyboard.rfind("keyboard directions^^", 0), 0u);
    const std::string tail = "platforms.^the number of remaining infections is in the lower^left corner of the "
                             "screen.^quelb is a -probabilistic maze- game.";
    EXPECT_EQ(keyboard.substr(keyboard.size() - tail.size()), tail);
    const std::string gamepad = help_directions_text(1);
    EXPECT_EQ(gamepad.rfind("gamepad directions^^", 0), 0u);
    EXPECT_NE(gamepad.find("left trig dn.music retrig"), std::string::npos);
    EXPECT_EQ(std::string(help_welcome_text()).rfind("welcome to quelb^", 0), 0u);
    EXPECT_STREQ(format_fps_line(15), "fps 15");
}

// Traced from a window start of 10000. At 11000, 1000 ms have passed, so the window stays open. At
// 11001, it closes with a value of 3, the count including this frame, and the count goes back to
// 0. At 14000, 2999 ms after 11001, it closes with 2 and restarts at 14000.
TEST(ScreenTextFps, OneSecondWindows) {
    fps_window_start = 10000;
    fps_frame_count = 0;
    fps_value = 0;
    struct Step {
        uint32_t now;
        int32_t value;  // fps_value after the frame
        int32_t count;  // fps_frame_count after the frame
    };
    const Step steps[] = {
        {10500, 0, 1},
        {11000, 0, 2},   // exactly 1000 ms: the window is still open
        {11001, 3, 0},   // closes with the count including this frame
        {11500, 3, 1},
        {14000, 2, 0},   // a long frame shows the count of the window that just closed
        {14100, 2, 1},
    };
    for (const Step& s : steps) {
        count_fps_frame(s.now);
        EXPECT_EQ(fps_value, s.value) << s.now;
        EXPECT_EQ(fps_frame_count, s.count) << s.now;
    }
    EXPECT_EQ(fps_window_start, 14000u);
}

// The elapsed time is an unsigned difference that wraps at 2^32. 0x100 minus 0xFFFFFF00 is 512 ms,
// so the window stays open. 0x400 is 1280 ms past the start, so the window closes with a value of
// 2.
TEST(ScreenTextFps, WindowSurvivesTheClockWrap) {
    fps_window_start = 0xFFFFFF00u;
    fps_frame_count = 0;
    count_fps_frame(0x100u);  // 512 ms later across the wrap
    EXPECT_EQ(fps_frame_count, 1);
    count_fps_frame(0x400u);  // 1280 ms later
    EXPECT_EQ(fps_frame_count, 0);
    EXPECT_EQ(fps_value, 2);
}

// The overlay and the line go through the guarded lighting switch and draw their strings with
// the outline set; recording them shows which glyphs and where.
class ScreenTextRecorded : public ::testing::Test {
protected:
    // Turns deferred drawing on so that drawing is recorded. Also starts a fresh pass, zeroes the
    // matrix depth and the lighting guard, and gives font set 0 a nonzero list base.
    void SetUp() override {
        deferred_draw_mode = 1;
        reset_render_pass();
        matrix_stack_depth = 0;
        lighting_off_guard = 0;
        load_identity_current_matrix();
        font_list_bases[0] = 1000;
    }
    // Returns deferred mode, the pass, the font base and the game kind to their defaults for later
    // tests.
    void TearDown() override {
        deferred_draw_mode = 0;
        reset_render_pass();
        font_list_bases[0] = 0;
        gamepad_mode = 0;
    }
    // The tests below expect one recorded call_list op for each glyph drawn.
    int list_calls() const {
        int n = 0;
        for (uint32_t k = 0; k < queue_length.load(); ++k) n += render_queue[k].op == call_list;
        return n;
    }
};

// Counts the characters that glyph_index_of accepts, not counting spaces.
int glyphs_in(const char* s) {
    int n = 0;
    for (; *s; ++s) n += glyph_index_of(*s) >= 0 && *s != ' ';
    return n;
}

// For both game kinds, the overlay records one list call per glyph of the welcome text plus that
// kind's directions. It also leaves the lighting guard and matrix depth back at 0.
TEST_F(ScreenTextRecorded, HelpOverlayDrawsWelcomeAndDirections) {
    for (uint8_t pad : {uint8_t(0), uint8_t(1)}) {
        reset_render_pass();
        gamepad_mode = pad;
        draw_help_overlay();
        EXPECT_EQ(list_calls(), glyphs_in(help_welcome_text()) + glyphs_in(help_directions_text(pad)));
        EXPECT_EQ(lighting_off_guard, 0);
        EXPECT_EQ(matrix_stack_depth, 0);
    }
}

// The line "fps 42" records one call for each of f, p, s, 4 and 2, and none for the space.
TEST_F(ScreenTextRecorded, FpsLineShowsTheValue) {
    fps_value = 42;
    start_fps_window();  // just opened: the value stands
    draw_fps_line();
    EXPECT_EQ(list_calls(), glyphs_in("fps 42"));
    EXPECT_EQ(lighting_off_guard, 0);
}

}  // namespace
