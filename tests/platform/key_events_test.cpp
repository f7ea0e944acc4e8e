// Keys as SDL delivers them, through SDL's own queue, and the pump, which only the main thread
// may run, while another thread reads the keys as the main thread's last pump left them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/pushed_events.h"
#include "support/gl_fixture.h"

namespace {

// The window made and counted as in front (the test window is hidden), SDL's queue and the
// key taps empty; every key is let go afterwards.
struct KeyEventsTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(gltest::ensure_gl_context()) << "no window (is there a display? run under xvfb-run)";
        plat::force_window_focus(true);
        plat::pump_events();
        plat::drop_marker_events();
        plat::drop_key_taps();
    }
    void TearDown() override {
        plat::pump_events();
        plat::drop_key_taps();
        plat::force_window_focus(false);
    }
};

constexpr int16_t tapped = int16_t(0x8001);

// `vk` read on a thread of its own.
int16_t key_read_elsewhere(int vk) {
    int16_t read = 0;
    std::thread([&] { read = plat::get_async_key_state(vk); }).join();
    return read;
}

// Another thread (the scene worker reading a lift's keys) pumps nothing: it reads the keys as
// the main thread's last pump left them, and the events stay queued for the main thread.
TEST_F(KeyEventsTest, AnotherThreadReadsTheKeysOfTheLastPumpAndPumpsNothing) {
    ASSERT_TRUE(plat::push_key_event('U', 'u', true));
    plat::push_marker_event();
    testing::internal::CaptureStderr();
    EXPECT_EQ(key_read_elsewhere('U'), 0) << "the press is not pumped yet";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a key read is no pump";
    EXPECT_TRUE(plat::marker_event_pending()) << "events pumped off the main thread";
    plat::pump_events();
    EXPECT_FALSE(plat::marker_event_pending());
    EXPECT_EQ(key_read_elsewhere('U'), tapped);
    EXPECT_EQ(key_read_elsewhere('U'), int16_t(0x8000));
    plat::WindowHandle front = nullptr;
    std::thread([&] { front = plat::foreground_window(); }).join();
    EXPECT_EQ(front, gltest::gl_test_window()) << "the focus as the main thread saw it";
    ASSERT_TRUE(plat::push_key_event('U', 'u', false));
    plat::pump_events();
    EXPECT_EQ(key_read_elsewhere('U'), 0);
}

// A pump asked for off the main thread, directly or to take a message or drop the taps, takes
// nothing off SDL's queue and says so once for the thread.
TEST_F(KeyEventsTest, PumpsOffTheMainThreadAreRefusedAndSaidOnce) {
    plat::push_marker_event();
    testing::internal::CaptureStderr();
    bool took_message = true;
    std::thread([&] {
        plat::pump_events();
        plat::WindowMessage message;
        took_message = plat::peek_message(&message, true);
        plat::pump_events();
        plat::drop_key_taps();
    }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "quelb: events pumped off the main thread: refused\n");
    EXPECT_FALSE(took_message);
    EXPECT_TRUE(plat::marker_event_pending());
    plat::pump_events();
    EXPECT_FALSE(plat::marker_event_pending()) << "the main thread pumps";
}

}  // namespace
