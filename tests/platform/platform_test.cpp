#include <gtest/gtest.h>

#include <atomic>

#include "platform/platform.h"

namespace {

TEST(PlatformExit, StatusKeepsLowByteAndNeverSucceedsForNonzeroCodes) {
    struct Case { int code, status; };
    const Case cases[] = {{0, 0}, {3, 3}, {111, 111}, {115567, 111}, {256, 255}, {512, 255},
                          {384763, 251}, {3476116, 148}, {-1, 255}};
    for (const Case& c : cases) EXPECT_EQ(plat::exit_status_for(c.code), c.status) << c.code;
}

TEST(PlatformExit, FatalExitPrintsFullCode) {
    EXPECT_EXIT(plat::fatal_exit(115567), ::testing::ExitedWithCode(111), "quelb: exit 115567\n");
    EXPECT_EXIT(plat::fatal_exit(768), ::testing::ExitedWithCode(255), "quelb: exit 768");
}

std::atomic<int> hook_order{0};
int first_hook_ran_at = 0, second_hook_ran_at = 0;
void first_hook() { first_hook_ran_at = ++hook_order; }
void second_hook() {
    second_hook_ran_at = ++hook_order;
    // The later hook runs first; the earlier one must not have run yet.
    if (first_hook_ran_at != 0) fprintf(stderr, "wrong order\n");
}

TEST(PlatformExit, QuitRunsShutdownHooksLastFirstAndExitsZero) {
    EXPECT_EXIT(
        {
            plat::add_shutdown_hook(first_hook);
            plat::add_shutdown_hook(second_hook);
            plat::quit_process();
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST(PlatformClock, CounterStartsNearZeroAndAdvances) {
    int64_t a = plat::perf_counter();
    plat::sleep_ms(5);
    int64_t b = plat::perf_counter();
    EXPECT_GE(a, 0);
    EXPECT_LT(a, int64_t(600) * plat::perf_frequency());  // a test program runs for minutes at most
    EXPECT_GE(b - a, int64_t(5000000));
}

TEST(PlatformTimer, WaitEndsAfterDeadlineAndDisarms) {
    plat::WaitableTimer timer;
    plat::wait_timer(&timer);  // not armed: returns at once
    plat::set_timer_relative(&timer, 20000000);
    int64_t deadline = plat::perf_counter() + 19000000;
    plat::wait_timer(&timer);
    EXPECT_GE(plat::perf_counter(), deadline);
    EXPECT_FALSE(timer.armed);
}

TEST(PlatformEvents, AutoResetIsTakenManualStays) {
    plat::Event* automatic = plat::create_event(false, true);
    plat::Event* manual = plat::create_event(true, true);
    EXPECT_TRUE(plat::wait_event(automatic, 0));
    EXPECT_FALSE(plat::wait_event(automatic, 0));
    EXPECT_TRUE(plat::wait_event(manual, 0));
    EXPECT_TRUE(plat::wait_event(manual, 0));
    plat::reset_event(manual);
    EXPECT_FALSE(plat::wait_event(manual, 10));
}

TEST(PlatformEvents, WaitAnyReturnsTheSetEventOrTimeout) {
    plat::Event* events[3] = {plat::create_event(false, false), plat::create_event(false, false),
                              plat::create_event(true, false)};
    EXPECT_EQ(plat::wait_any_event(events, 3, 5), -1);
    plat::set_event(events[2]);
    EXPECT_EQ(plat::wait_any_event(events, 3, 0), 2);
    plat::reset_event(events[2]);
    plat::set_event(events[1]);
    EXPECT_EQ(plat::wait_any_event(events, 3, plat::WAIT_FOREVER), 1);
}

struct ThreadProbe {
    std::atomic<int> runs{0};
    plat::Event* done = plat::create_event(false, false);
};

unsigned probe_proc(void* arg) {
    auto* p = static_cast<ThreadProbe*>(arg);
    ++p->runs;
    plat::set_event(p->done);
    return 0;
}

TEST(PlatformThreads, SuspendedThreadRunsOnlyAfterResume) {
    ThreadProbe probe;
    plat::Thread* t = plat::create_thread(probe_proc, &probe, true);
    ASSERT_NE(t, nullptr);
    plat::set_thread_processor(t, 100000);  // no such processor: ignored
    EXPECT_FALSE(plat::wait_event(probe.done, 50));
    EXPECT_EQ(probe.runs.load(), 0);
    plat::resume_thread(t);
    EXPECT_TRUE(plat::wait_event(probe.done, 5000));
    EXPECT_EQ(probe.runs.load(), 1);
}

TEST(PlatformResources, UnknownResourceIsNotFound) {
    plat::ResourceBytes bytes;
    bytes.size = 7;
    EXPECT_FALSE(plat::find_resource("NO_SUCH", "WAVE", &bytes));
    EXPECT_EQ(bytes.data, nullptr);
    EXPECT_EQ(bytes.size, 0u);
}

TEST(PlatformInput, NoPadReadsCentredWithoutButtons) {
    plat::JoystickState js;
    js.x = 1;
    js.buttons = 0x3FF;
    if (!plat::read_joystick(&js)) {
        EXPECT_EQ(js.x, 32767u);
        EXPECT_EQ(js.y, 32767u);
        EXPECT_EQ(js.buttons, 0u);
    }
}

TEST(PlatformInput, KeysReadZeroWithoutFocusedWindow) {
    EXPECT_EQ(plat::get_async_key_state(plat::vk::fkey(10)), 0);
    EXPECT_EQ(plat::get_async_key_state(0), 0);
    EXPECT_EQ(plat::get_async_key_state(999), 0);
}

}  // namespace
