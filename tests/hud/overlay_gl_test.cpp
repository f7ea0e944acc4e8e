// The HUD overlays and the player overlay drawn at once on a real context, found in
// read-back pixels; the pictures stay in the build folder (hud_overlays.png,
// player_overlay.png).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gl/layer_state_support.h"
#include "gl/view_state.h"
#include "hud/hud_overlays.h"
#include "hud_test_support.h"
#include "hud/particle_pools.h"
#include "hud/screen_lists.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "support/gl_fixture.h"
#include "support/png_writer.h"
#include "world/world.h"

namespace {

constexpr int width = 640, height = 480;

class OverlayGl : public GlLayerContextTest<gltest::GlTest> {
protected:
    gltest::OffscreenTarget big;
    std::vector<uint8_t> pixels;

    void SetUp() override {
        GlLayerContextTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gltest::create_offscreen_target(&big, width, height));
        gltest::bind_offscreen_target(big);
        static bool built = false;
        if (!built) {
            build_shape_lists();
            built = true;
        }
        hudtest::set_window_view(width, height);
        glClearColor(0.25f, 0.25f, 0.3f, 0.0f);
        glClearStencil(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glStencilFunc(GL_EQUAL, 1, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        reset_particle_pools();
        frame_counter = 0;
    }
    void TearDown() override {
        gltest::destroy_offscreen_target(&big);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        reset_particle_pools();
        world.ship = PlayerShip{};
        GlLayerContextTest::TearDown();
    }
    void read_back(const char* name) {
        pixels = gltest::read_pixels_rgba(0, 0, width, height);
        pngout::write_gl_rgba_png(std::string(QUELB_BUILD_DIR) + "/" + name, width, height, pixels);
    }
    gltest::Rgba8 at(int x, int y_from_top) const {
        const uint8_t* p = &pixels[(size_t(height - 1 - y_from_top) * width + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    int count(float fx0, float fy0, float fx1, float fy1, const std::function<bool(const gltest::Rgba8&)>& test) const {
        int n = 0;
        for (int y = int(fy0 * height); y < int(fy1 * height); ++y)
            for (int x = int(fx0 * width); x < int(fx1 * width); ++x) n += test(at(x, y));
        return n;
    }
};

bool overlay_white(const gltest::Rgba8& p) { return p.r > 220 && p.g > 220 && p.b > 220; }
bool overlay_yellow(const gltest::Rgba8& p) { return p.r > 200 && p.g > 180 && p.b < 60; }
bool overlay_red(const gltest::Rgba8& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool is_blue(const gltest::Rgba8& p) { return p.r < 60 && p.g < 60 && p.b > 200; }
bool is_black(const gltest::Rgba8& p) { return p.r < 10 && p.g < 10 && p.b < 10; }
bool is_sparkish(const gltest::Rgba8& p) { return p.r > 90 && p.g > 90 && p.b < 40; }

TEST_F(OverlayGl, HudOverlaysOnScreen) {
    glDisable(GL_DEPTH_TEST);
    const float goal[2] = {100.0f, 0.0f};
    const Vec2 ship{0.0f, 0.0f}, heading{0.0f, 1.0f};
    draw_compass_arrow(goal, ship, heading);
    draw_status_grid(0.1f, 0.9f, 2, 1, 3);
    draw_screen_marker(0.89f, 0.975f, 60, 100, 0.0f, 0.4f, 0.0f);
    draw_screen_marker(0.93f, 0.975f, 10, 50, 0.4f, 0.0f, 0.0f);
    draw_screen_marker(0.97f, 0.975f, 25, 100, 0.0f, 0.0f, 0.4f);
    draw_text_picture(0.5f, 0.0f);
    read_back("hud_overlays.png");
    EXPECT_EQ(matrix_stack_depth, 0);
    // The compass disc is black round a white arrow.
    EXPECT_GT(count(0.9f, 0.85f, 0.96f, 0.95f, is_black), 50);
    EXPECT_GT(count(0.9f, 0.85f, 0.96f, 0.95f, overlay_white), 10);
    // The status panel's red, green and blue marks on row 1.
    EXPECT_GT(count(0.0f, 0.8f, 0.2f, 0.9f, overlay_red), 3);
    EXPECT_GT(count(0.0f, 0.8f, 0.2f, 0.9f, is_blue), 3);
    // The help picture: the ship's yellow core and white ring right of the centre at the top.
    EXPECT_GT(count(0.5f, 0.0f, 1.0f, 0.5f, overlay_yellow), 20);
    EXPECT_EQ(count(0.0f, 0.0f, 0.45f, 0.5f, overlay_yellow), 0);
    // Each gauge has its white needle and mark.
    for (float fx : {0.89f, 0.93f, 0.97f}) EXPECT_GT(count(fx - 0.02f, 0.93f, fx + 0.02f, 1.0f, overlay_white), 3) << fx;
}

// A view that gives the help picture no place on the window (a projection of NaNs) draws it
// nowhere, with no error: its vertices convert to integers as the rest of the game converts.
TEST_F(OverlayGl, HelpPictureUnderAViewWithNoPlaceDrawsNothing) {
    glDisable(GL_DEPTH_TEST);
    GLdouble nans[16];
    for (GLdouble& v : nans) v = std::nan("");
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(nans);
    glMatrixMode(GL_MODELVIEW);
    draw_text_picture(0.5f, 0.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(matrix_stack_depth, 0);
    pixels = gltest::read_pixels_rgba(0, 0, width, height);
    EXPECT_EQ(count(0.0f, 0.0f, 1.0f, 1.0f, overlay_yellow), 0);
    EXPECT_EQ(count(0.0f, 0.0f, 1.0f, 1.0f, overlay_white), 0);
}

TEST_F(OverlayGl, PlayerOverlayOnScreen) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    gluLookAt(0.0, -260.0, 520.0, 0.0, 0.0, 100.0, 0.0, 0.0, 1.0);
    PlayerShip& s = world.ship;
    s = PlayerShip{};
    s.pose.ship_position.x = 0.0f;
    s.pose.ship_position.y = 0.0f;
    s.pose.ship_height = 100.0f;
    s.pose.ship_heading = Vec2{0.6f, 0.8f};
    s.pose.ship_radius = 20.0f;
    s.weapons.lazer_range = s.weapons.free_lazer_length = 240.0f;
    s.weapons.lazer_active = 1;
    s.weapons.lazer_frame = 2;
    s.gauges.fan_effect_active = 1;
    s.gauges.fan_effect_kind = 1;
    s.gauges.fan_effect_frame = 2;
    s.gauges.fan_effect_length = 10;
    for (int32_t k = 0; k < ship_trail_length; ++k) {
        const float a = float(k) * 0.02f;
        s.pose.trail[k] = ShipTrailPoint{-150.0f + 120.0f * std::cos(a), -60.0f + 60.0f * std::sin(a), {}};
    }
    world.ship_outside_zones = 1;
    world.camera_hold = 0;
    draw_player_overlay(s);
    world.ship_outside_zones = 0;
    read_back("player_overlay.png");
    EXPECT_EQ(matrix_stack_depth, 0);
    EXPECT_EQ(lighting_off_guard, 0);
    // The yellow spiral round the ship in the middle of the picture, the sparks towards the
    // upper right, the black trail rings at the lower left.
    EXPECT_GT(count(0.35f, 0.3f, 0.65f, 0.7f, overlay_yellow), 40);
    EXPECT_GT(count(0.5f, 0.0f, 1.0f, 0.5f, is_sparkish), 20);
    EXPECT_GT(count(0.0f, 0.4f, 0.45f, 1.0f, is_black), 30);
}

}  // namespace
