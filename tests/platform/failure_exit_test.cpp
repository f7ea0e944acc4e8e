// Refused memory and threads not made end the process with its own line and status, on every
// kind of thread, within a time limit: never an abort, never a hang.
#include <gtest/gtest.h>

#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/sound_device.h"
#include "platform/std_thread.h"
#include "support/fatal_exit_line.h"

namespace {

using namespace plat;

// A hang anywhere before the shutdown (which has a limit of its own) ends the child by the
// alarm's signal, and the death test fails on it.
constexpr unsigned child_limit_seconds = 60;

#if defined(QUELB_SANITIZED)
constexpr bool real_refusals = false;
#else
constexpr bool real_refusals = true;
#endif

// What the library's operator new does when the system refuses the memory. The sanitizers'
// allocators report such a request and end the process themselves: there the throw is made as
// the library would make it.
void refuse_an_allocation() {
    if (!real_refusals) throw std::bad_alloc();
    volatile size_t impossible = size_t(1) << 62;
    char* p = new char[impossible];
    p[0] = 0;
    delete[] p;
}

size_t address_space_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return size_t(std::stoul(line.substr(7))) * 1024;
    return 0;
}

// No mapping from here on: no new thread's stack, no heap growth.
void limit_address_space_to_now() {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = address_space_bytes();
    setrlimit(RLIMIT_AS, &limit);
}

// Then every block the heap still has is taken (kept in a chain through themselves), so that
// the next allocation of this thread is refused.
void refuse_all_memory() {
    limit_address_space_to_now();
    void* chain = nullptr;
    for (size_t size = size_t(1) << 20; size >= 16; size /= 2) {
        while (void* p = std::malloc(size)) {
            *static_cast<void**>(p) = chain;
            chain = p;
        }
    }
}

[[noreturn]] void wait_for_the_end() {
    for (;;) pause();
}

// Each row's statement runs in a child of its own, as the program runs: the handlers
// installed, and nothing that catches above the failing code.
void start_child() {
    alarm(child_limit_seconds);
    install_failure_handlers();
}

unsigned refusing_thread(void*) {
    refuse_an_allocation();
    return 0;
}

void refused_on_the_main_thread() {
    start_child();
    // noexcept stands for the program's main, which catches nothing (the death test catches).
    []() noexcept { refuse_an_allocation(); }();
}

void refused_on_a_platform_thread() {
    start_child();
    create_thread(refusing_thread, nullptr, false);
    wait_for_the_end();
}

void refused_inside_a_parallel_region() {
    start_child();
#pragma omp parallel num_threads(4)
    {
        if (omp_get_thread_num() == 2) refuse_an_allocation();
    }
    wait_for_the_end();
}

void refused_on_a_std_thread() {
    start_child();
    std::thread(refuse_an_allocation).detach();
    wait_for_the_end();
}

void std_thread_not_made() {
    start_child();
    if (real_refusals)
        limit_address_space_to_now();  // its stack cannot be mapped
    else
        refuse_thread_creation = true;
    start_std_thread(ExitPlace::sound_mixer_thread_not_created, [] {}).join();
}

void team_thread_not_made() {
    start_child();
    limit_address_space_to_now();
    int ran = 0;
#pragma omp parallel num_threads(8) reduction(+ : ran)
    ran += 1;
    std::printf("%d\n", ran);
}

void other_exception_on_a_std_thread() {
    start_child();
    std::thread([] { throw std::runtime_error("a fault of the code"); }).detach();
    wait_for_the_end();
}

// The device's mixer takes the device's lock every few milliseconds: an allocation refused
// while that lock is held would leave the shutdown, which stops the mixer, waiting for ever.
SoundDevice* device_of_row = nullptr;
SoundBuffer* buffer_of_row = nullptr;

// Runs first in the shutdown: it waits until the mixer has mixed again, which it cannot while
// the failed thread holds the lock; by then the mixer waits on the lock, and stopping it would
// wait for ever.
void wait_for_the_mixer() {
    const uint64_t before = sound_device_frames_mixed(device_of_row);
    for (int waited = 0; waited < 1000 && sound_device_frames_mixed(device_of_row) == before; ++waited)
        sleep_ms(1);
}

void open_running_device() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    device_of_row = open_sdl_sound_device();
    add_shutdown_hook(wait_for_the_mixer);
}

unsigned buffer_refused_thread(void*) {
    refuse_all_memory();
    create_sound_buffer(device_of_row, 131072);
    return 0;
}

void buffer_refused_with_the_mixer_running() {
    start_child();
    open_running_device();
    create_thread(buffer_refused_thread, nullptr, false);
    wait_for_the_end();
}

unsigned notifications_refused_thread(void*) {
    Event* fired = create_event(false, false);
    SoundNotify table[] = {{4096, fired}, {0, fired}};
    refuse_all_memory();
    set_sound_notifications(buffer_of_row, 2, table);
    return 0;
}

void notifications_refused_with_the_mixer_running() {
    start_child();
    open_running_device();
    buffer_of_row = create_sound_buffer(device_of_row, 131072);
    create_thread(notifications_refused_thread, nullptr, false);
    wait_for_the_end();
}

TEST(FailureExit, RefusedMemoryAndThreadsNotMadeEndWithTheProgramsLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* name;
        void (*statement)();
        bool needs_real_refusal;
        int code;
        const char* text;
        const char* before;  // a line written just before the exit line
    } rows[] = {
        {"main thread", refused_on_the_main_thread, false, 12, "memory refused", ""},
        {"platform thread", refused_on_a_platform_thread, false, 12, "memory refused", ""},
        {"parallel region", refused_inside_a_parallel_region, false, 12, "memory refused", ""},
        {"std::thread", refused_on_a_std_thread, false, 12, "memory refused", ""},
        {"std::thread not made", std_thread_not_made, false, 909, "sound mixer thread not created", ""},
        {"team thread not made", team_thread_not_made, true, 70, "process ended inside a library", ""},
        {"another exception", other_exception_on_a_std_thread, false, 70, "exception not handled",
         "quelb: exception: a fault of the code\n"},
        {"buffer refused, mixer running", buffer_refused_with_the_mixer_running, true, 12, "memory refused", ""},
        {"notifications refused, mixer running", notifications_refused_with_the_mixer_running, true, 12,
         "memory refused", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needs_real_refusal && !real_refusals) continue;  // the sanitizers' allocators report instead
        // The exit line is the last: a shutdown cut short would write after it.
        EXPECT_EXIT(row.statement(), ::testing::ExitedWithCode(exit_status_for(row.code)),
                    std::string(row.before) + fatal_exit_line(row.code, row.text) + "$");
    }
}

}  // namespace
