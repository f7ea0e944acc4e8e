// GL tests: the loading screen's stage screen and splash, the wave splash, screen text and
// the logo list, found in read-back pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <functional>
#include <vector>

#include "gl/cached_lists.h"
#include "gl/view_state.h"
#include "hud/loading_screen.h"
#include "hud/vector_font.h"
#include "models/progress_codes.h"
#include "models/shapes/logo_picture.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "support/gl_fixture.h"
#include "world/world.h"

namespace {

constexpr int side = 512;

uint32_t gl_test_now = 0;
uint32_t gl_test_clock() { return gl_test_now += 1000; }
int16_t gl_test_no_keys(int) { return 0; }

// The shell's side of the hooks: the modes as the test sets them, and the frames presented.
bool title_mode = true;
bool gamepad_mode = false;
int presented = 0;
bool read_title_mode() { return title_mode; }
bool read_gamepad_mode() { return gamepad_mode; }
void count_present() { ++presented; }

// A 512 x 512 window stand-in with the game's projection, font and logo lists built once.
class HudGl : public gltest::GlTest {
protected:
    gltest::OffscreenTarget big;

    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gltest::create_offscreen_target(&big, side, side));
        gltest::bind_offscreen_target(big);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 1.0, 1.0, 40000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        viewport_width = side;
        viewport_height = side;
        static bool built = false;
        if (!built) {
            build_font_lists();
            build_logo_image_list();
            built = true;
        }
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        gltest::destroy_offscreen_target(&big);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        GlTest::TearDown();
    }

    std::vector<uint8_t> pixels;
    void read_back() { pixels = gltest::read_pixels_rgba(0, 0, side, side); }
    // The pixel at window fractions from the top left.
    gltest::Rgba8 at(float fx, float fy) const {
        const int x = int(fx * side), y = side - 1 - int(fy * side);
        const uint8_t* p = &pixels[(size_t(y) * side + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels of a region (fractions from the top left) that pass a test.
    int count(float fx0, float fy0, float fx1, float fy1,
              const std::function<bool(const gltest::Rgba8&)>& test) const {
        int n = 0;
        for (int y = int(fy0 * side); y < int(fy1 * side); ++y)
            for (int x = int(fx0 * side); x < int(fx1 * side); ++x)
                n += test(at(float(x) / side, float(y) / side));
        return n;
    }
};

bool is_orange(const gltest::Rgba8& p) { return p.r > 200 && p.g > 100 && p.g < 160 && p.b < 60; }
bool is_yellow(const gltest::Rgba8& p) { return p.r > 200 && p.g > 200 && p.b < 60; }
bool is_white(const gltest::Rgba8& p) { return p.r > 200 && p.g > 200 && p.b > 200; }
bool is_red(const gltest::Rgba8& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool is_lit(const gltest::Rgba8& p) { return p.r + p.g + p.b > 30; }

class LoadingScreenGl : public HudGl {
protected:
    void SetUp() override {
        HudGl::SetUp();
        if (HasFatalFailure()) return;
        reset_loading_screen();
        loading_clock = gl_test_clock;
        loading_key_reader = gl_test_no_keys;
        title_mode = true;
        gamepad_mode = false;
        presented = 0;
        loading_screen_hooks = LoadingScreenHooks{count_present, read_title_mode, read_gamepad_mode};
    }
    void TearDown() override {
        loading_clock = plat::time_ms;
        loading_key_reader = plat::get_async_key_state;
        reset_loading_screen();
        loading_screen_hooks = LoadingScreenHooks{};
        set_current_level_code_text("");
        HudGl::TearDown();
    }
};

TEST_F(LoadingScreenGl, StageScreenShowsDiscAndTextRows) {
    title_mode = false;
    gamepad_mode = false;
    level = 25;
    set_current_level_code_text("abcd");
    show_loading_screen(130);
    read_back();
    ASSERT_EQ(loading_screen_redraws, 1);
    EXPECT_EQ(presented, 1);

    const gltest::Rgba8 disc = at(0.5f, 0.25f);
    EXPECT_EQ(disc.r, 0);
    EXPECT_EQ(disc.g, 0);
    EXPECT_NEAR(disc.b, 51, 1);
    EXPECT_FALSE(is_lit(at(0.5f, 0.03f)));  // outside the disc: cleared to black

    EXPECT_GT(count(0.4f, 0.2f, 0.7f, 0.23f, is_white), 20);    // "calculating..."
    EXPECT_GT(count(0.47f, 0.285f, 0.6f, 0.31f, is_red), 10);   // the level code
    EXPECT_GT(count(0.25f, 0.4f, 0.9f, 0.43f, is_orange), 40);  // "this usually takes ..."
    EXPECT_GT(count(0.25f, 0.5f, 0.6f, 0.53f, is_yellow), 40);  // "level 25 - sec 130"
    EXPECT_GT(count(0.05f, 0.55f, 0.9f, 0.95f, is_white), 200); // the controls help
    // Nothing of the splash.
    EXPECT_EQ(count(0.01f, 0.01f, 0.4f, 0.05f, is_orange), 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// A redraw whose picture is still on screen presents nothing; once anything else has been
// presented, the same picture is drawn and presented again.
TEST_F(LoadingScreenGl, PictureStillOnScreenIsPresentedOnce) {
    ASSERT_NE(gltest::gl_test_window(), nullptr);
    title_mode = false;
    level = 3;
    show_loading_screen(130);
    ASSERT_EQ(presented, 1);
    glClear(GL_COLOR_BUFFER_BIT);  // left as it is by a redraw that is left out
    show_loading_screen(130);
    read_back();
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(loading_screen_repeats, 1);
    EXPECT_EQ(count(0.0f, 0.0f, 1.0f, 1.0f, is_lit), 0);
    plat::swap_buffers(gltest::gl_test_window());
    show_loading_screen(130);
    read_back();
    EXPECT_EQ(presented, 2);
    EXPECT_GT(count(0.25f, 0.5f, 0.6f, 0.53f, is_yellow), 40);
}

TEST_F(LoadingScreenGl, LevelCodeOnlyOutsideTheTitle) {
    set_current_level_code_text("abcd");
    title_mode = true;
    show_loading_screen(300);
    read_back();
    EXPECT_EQ(count(0.47f, 0.285f, 0.6f, 0.31f, is_red), 0);
    title_mode = false;
    show_loading_screen(301);
    read_back();
    EXPECT_GT(count(0.47f, 0.285f, 0.6f, 0.31f, is_red), 10);
    // Without the shell's hooks the screen reads the title mode of the program's start.
    loading_screen_hooks = LoadingScreenHooks{};
    show_loading_screen(302);
    read_back();
    EXPECT_EQ(count(0.47f, 0.285f, 0.6f, 0.31f, is_red), 0);
}

TEST_F(LoadingScreenGl, GamepadTextReplacesKeyboardText) {
    // The two help texts differ in length and layout: their white pixels differ.
    gamepad_mode = false;
    show_loading_screen(21);
    read_back();
    const std::vector<uint8_t> keyboard = pixels;
    gamepad_mode = true;
    show_loading_screen(21);
    read_back();
    int differing = 0;
    for (size_t k = 0; k < pixels.size(); ++k) differing += pixels[k] != keyboard[k];
    EXPECT_GT(differing, 500);
}

TEST_F(LoadingScreenGl, SplashShowsNoticeAndLogoOnly) {
    title_mode = false;
    show_loading_screen(progress_splash);
    read_back();
    EXPECT_GT(count(0.01f, 0.01f, 0.6f, 0.06f, is_orange), 40);  // the release notice
    EXPECT_GT(count(0.9f, 0.9f, 0.99f, 0.96f, is_lit), 200);     // the logo
    EXPECT_FALSE(is_lit(at(0.5f, 0.25f)));                       // no disc
    EXPECT_EQ(count(0.25f, 0.5f, 0.6f, 0.53f, is_yellow), 0);    // no stage line
}

// A wave splash frame clears to black, draws its banner in yellow and the logo, presents
// once, and leaves depth testing on, lighting off.
TEST_F(LoadingScreenGl, WaveSplashClearsDrawsAndRestoresState) {
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_LIGHTING);
    draw_wave_splash(5);
    read_back();
    EXPECT_FALSE(is_lit(at(0.5f, 0.5f)));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_GT(count(0.01f, 0.01f, 0.6f, 0.1f, is_yellow), 40);  // the banner and the count
    EXPECT_GT(count(0.9f, 0.9f, 0.99f, 0.96f, is_lit), 200);    // the logo
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(loading_screen_redraws, 0);  // not throttled with the loading screen
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

using FontGl = HudGl;

TEST_F(FontGl, ScreenTextAtTheOriginStartsAtTheTopLeftCorner) {
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    draw_screen_text("w", 1, 0.0f, 0.0f, font_outline_style);
    read_back();
    EXPECT_GT(count(0.0f, 0.0f, 0.03f, 0.03f, is_white), 5);
    EXPECT_EQ(count(0.03f, 0.03f, 1.0f, 1.0f, is_white), 0);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

TEST_F(FontGl, LargeStyleDrawsCellSquares) {
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    draw_screen_text(".", 1, 0.5f, 0.5f, font_cell_style);
    read_back();
    // Four squares of 25 units (about 3.7 pixels) in a 2 x 2 block 2 cells right of the
    // anchor and 3 to 5 cells below it; nothing above the anchor.
    const int lit = count(0.5f, 0.5f, 0.56f, 0.56f, is_white);
    EXPECT_GT(lit, 10);
    EXPECT_LT(lit, 100);
    EXPECT_EQ(count(0.4f, 0.4f, 0.6f, 0.499f, is_white), 0);
}

using LogoGl = HudGl;

TEST_F(LogoGl, ListLeavesTheLastPixelsColour) {
    glColor3f(1, 0, 1);
    glCallList(GLuint(logo_list));
    float c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    const LogoRgb last = decode_logo_pixel(logo_picture_chars + logo_char_count - 4);
    EXPECT_FLOAT_EQ(c[0], float(last.r) * 0.003921569f);
    EXPECT_FLOAT_EQ(c[2], float(last.b) * 0.003921569f);
}

TEST_F(LogoGl, BuildingInsideAnOpenListEnds9499) {
    EXPECT_FATAL_EXIT(
        {
            list_compile_guard = 1;
            build_logo_image_list();
        },
        9499, "display list opened inside another");
}

TEST_F(FontGl, BuildingInsideAnOpenListEnds9499) {
    EXPECT_FATAL_EXIT(
        {
            list_compile_guard = 1;
            build_font_lists();
        },
        9499, "display list opened inside another");
}

}  // namespace
