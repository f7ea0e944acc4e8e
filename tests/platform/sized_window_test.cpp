// The sized window: its drawable is the size asked for, as GL sees it on its first viewport.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>

#include "platform/platform.h"

namespace {

// Exit status 0: window and GL drawable are width x height; 1: the window's size differs;
// 2: GL's first viewport differs; 3: no context.
[[noreturn]] void open_sized_window(int width, int height) {
    plat::WindowHandle window = plat::create_sized_window("quelb sized window test", width, height);
    if (!window || !plat::create_gl_context(window)) std::_Exit(3);
    int w = 0, h = 0;
    plat::window_client_size(window, &w, &h);
    if (w != width || h != height) std::_Exit(1);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::_Exit(viewport[2] == width && viewport[3] == height ? 0 : 2);
}

TEST(SizedWindow, DrawableIsTheSizeAskedFor) {
    // In a child of its own (a window and context per process), wider and lower than the
    // default window.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(open_sized_window(1280, 720), ::testing::ExitedWithCode(0), "");
}

TEST(SizedWindow, NoWindowOfNoSize) {
    EXPECT_EQ(plat::create_sized_window("quelb sized window test", 0, 720), nullptr);
    EXPECT_EQ(plat::create_sized_window("quelb sized window test", 1280, -1), nullptr);
}

}  // namespace
