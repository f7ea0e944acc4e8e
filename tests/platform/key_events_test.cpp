// Keys as SDL delivers them, through SDL's own queue: letters by what the layout types, the
// rest by place; and the pump, which only the main thread may run, while another thread reads
// the keys as the main thread's last pump left them.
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

// A key tapped (down and up in one pump) reads as the letter its layout types, or, for the
// digit row, as the digit of its place. A letter's place that types a symbol is no letter (the
// layout has the letter elsewhere); one that types a letter of another script keeps its place.
TEST_F(KeyEventsTest, LettersReadAsTypedAndTheDigitRowByPlace) {
    struct Row {
        const char* name;
        char place;     // what a US keyboard prints on the key
        int32_t typed;  // what the layout types there
        int reads;      // the key code that reads the tap, 0 for none
        int not_read;   // a code that must not read it
    };
    const Row rows[] = {
        {"a US keyboard's P", 'P', 'p', 'P', 0},
        {"AZERTY's A, at Q's place", 'Q', 'a', 'A', 'Q'},
        {"Dvorak's P, at R's place", 'R', 'p', 'P', 'R'},
        {"Colemak's U, at I's place", 'I', 'u', 'U', 'I'},
        {"Dvorak's D, at H's place", 'H', 'd', 'D', 'H'},
        {"Colemak's semicolon, at P's place", 'P', ';', 0, 'P'},
        {"a Cyrillic letter at A's place", 'A', 0x0444, 'A', 0},
        {"AZERTY's 1, which types &", '1', '&', '1', 0},
        {"AZERTY's 2, which types e acute", '2', 0x00E9, '2', 0},
        {"a US keyboard's 4", '4', '4', '4', 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(plat::push_key_event(r.place, r.typed, true));
        ASSERT_TRUE(plat::push_key_event(r.place, r.typed, false));
        plat::pump_events();
        if (r.not_read) {
            EXPECT_EQ(plat::get_async_key_state(r.not_read), 0);
        }
        if (r.reads) {
            EXPECT_EQ(plat::get_async_key_state(r.reads), tapped);
            EXPECT_EQ(plat::get_async_key_state(r.reads), 0) << "read once";
        }
        plat::drop_key_taps();
    }
}

// A key held and let go on a layout whose letter sits elsewhere: the release lets go of the
// letter its press held.
TEST_F(KeyEventsTest, ALetterHeldByItsLayoutIsLetGoByTheSameKey) {
    ASSERT_TRUE(plat::push_key_event('R', 'p', true));
    plat::pump_events();
    EXPECT_EQ(plat::get_async_key_state('P'), tapped);
    EXPECT_EQ(plat::get_async_key_state('P'), int16_t(0x8000)) << "held";
    ASSERT_TRUE(plat::push_key_event('R', 'p', false));
    plat::pump_events();
    EXPECT_EQ(plat::get_async_key_state('P'), 0);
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
