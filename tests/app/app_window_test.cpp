/*
 * Tests the app window against a live GL context and the platform message queue. resize_viewport
 * is checked for how it treats zero sizes, the projection and GL state it leaves behind, and the
 * line and point smoothing that a large enough window switches on and that stays on. A
 * CountingWindow subclass drives run_message_loop and dispatch_window_message, recording tick
 * times and close calls, to check frame pacing, the extra tick after quit, and how close and
 * destroy messages are handled.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "app/app_window.h"
#include "gl/view_state.h"
#include "support/gl_fixture.h"

namespace {

struct AppWindowTest : ::testing::Test {
    // Every check in this fixture reads GL enable flags or matrices that resize_viewport sets, so
    // a test stops here when no context can be had.
    void SetUp() override { ASSERT_TRUE(gltest::ensure_gl_context()); }
};

TEST_F(AppWindowTest, ResizeViewportEdgeCases) {
    AppWindow window;
    window.resize_viewport(640, 480);
    EXPECT_EQ(viewport_width, 640);
    EXPECT_EQ(viewport_height, 480);
    // Minimised: nothing changes.
    window.resize_viewport(0, 0);
    EXPECT_EQ(viewport_width, 640);
    EXPECT_EQ(viewport_height, 480);
    // A zero height becomes 1.
    window.resize_viewport(800, 0);
    EXPECT_EQ(viewport_width, 800);
    EXPECT_EQ(viewport_height, 1);
    // view_viewport is x, y, width, height; elements 2 and 3 follow the clamped size, so the
    // height is 1, not 0.
    EXPECT_EQ(view_viewport[2], 800);
    EXPECT_EQ(view_viewport[3], 1);
}

TEST_F(AppWindowTest, ProjectionKeepsAspectOneWhateverTheShape) {
    AppWindow window;
    window.resize_viewport(1920, 1080);
    // gluPerspective with aspect 1: the x and y scales are equal.
    EXPECT_DOUBLE_EQ(view_projection_matrix[0], view_projection_matrix[5]);
    // The y scale of gluPerspective is 1 / tan(fovy / 2), so 1 / tan(30°) ≈ 1.732 here means a
    // 60-degree field of view. It stays equal to the x scale even for a 1920 x 1080 window.
    EXPECT_NEAR(view_projection_matrix[5], 1.0 / std::tan(30.0 * 3.14159265358979 / 180.0), 1e-6);  // GL keeps floats
    EXPECT_EQ(view_modelview_matrix[0], 1.0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
}

TEST_F(AppWindowTest, LargeViewportTurnsOnSmoothingForGood) {
    AppWindow window;
    // Both smoothing flags are cleared first, so any smoothing seen later was switched on by
    // resize_viewport.
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    // Neither side of 2000 x 2300 goes past 2300, so smoothing stays off; the 2301-wide resize
    // below turns it on.
    window.resize_viewport(2000, 2300);
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    window.resize_viewport(2301, 100);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
    // Shrinking back to 640 x 480 leaves smoothing on.
    window.resize_viewport(640, 480);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
}

// Records the performance-counter time of each tick and posts quit with code 42 on the third. It
// counts close calls and returns 0 from each.
struct CountingWindow : AppWindow {
    std::vector<int64_t> tick_times;
    int closes = 0;
    void on_window_tick(plat::WindowHandle) override {
        tick_times.push_back(plat::perf_counter());
        // The 42 posted here is the value run_message_loop must return.
        if (tick_times.size() == 3) plat::post_quit_message(42);
    }
    int on_window_close(plat::WindowHandle) override {
        ++closes;
        return 0;
    }
};

TEST(AppWindowLoop, PacedTurnsAndOneMoreTickAfterQuit) {
    CountingWindow window;
    int64_t start = plat::perf_counter();
    // The loop runs until it takes the quit message and returns that message's code.
    EXPECT_EQ(run_message_loop(&window), 42);
    // Three ticks, then the turn that takes the quit message still ticks once.
    ASSERT_EQ(window.tick_times.size(), 4u);
    EXPECT_LT(window.tick_times[0] - start, frame_period_ns);  // the first turn does not wait
    for (size_t i = 1; i < window.tick_times.size(); ++i)
        EXPECT_GE(window.tick_times[i] - window.tick_times[i - 1], frame_period_ns - 1000000) << i;
}

TEST(AppWindowLoop, CloseIsIgnoredAndDestroyPostsQuit) {
    CountingWindow window;
    // Close only reaches on_window_close and returns its 0, while Destroy posts a Quit with code 0
    // that peek_message then finds in the queue.
    dispatch_window_message(&window, plat::WindowMessage{plat::MessageKind::Close, 0, 0, 0});
    EXPECT_EQ(window.closes, 1);
    dispatch_window_message(&window, plat::WindowMessage{plat::MessageKind::Destroy, 0, 0, 0});
    plat::WindowMessage m;
    ASSERT_TRUE(plat::peek_message(&m, true));
    EXPECT_EQ(m.kind, plat::MessageKind::Quit);
    EXPECT_EQ(m.code, 0);
}

}  // namespace
