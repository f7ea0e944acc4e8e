// The window and GL context of a thread kept to one processor: the caller stays there, while
// Mesa's software renderer counts every processor and starts its threads on all of them.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace {

// The processors a thread of this process may run on, as the kernel lists them ("0-7").
std::string allowed_list(const std::string& tid) {
    std::ifstream status("/proc/self/task/" + tid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Cpus_allowed_list:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 18));
    return "";
}

std::string thread_name(const std::string& tid) {
    std::ifstream comm("/proc/self/task/" + tid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Exit status 0: as it should be; 1: the caller moved; 2: the software renderer runs no
// thread of its own, or one confined with the caller; 3: no context.
// Processor 0 of the platform is the first one this process may run on (under taskset, not
// necessarily the machine's processor 0).
[[noreturn]] void make_context_on_processor_0() {
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof allowed, &allowed);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    plat::set_thread_processor(nullptr, 0);
    plat::WindowHandle window = plat::create_window("quelb placement test", false);
    if (!window || !plat::create_gl_context(window)) std::_Exit(3);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    cpu_set_t set;
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    if (CPU_COUNT(&set) != 1 || !CPU_ISSET(first, &set)) std::_Exit(1);
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer.rfind("llvmpipe", 0) != 0) std::_Exit(0);
    int free_threads = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* e = readdir(tasks)) {
        const std::string tid = e->d_name;
        if (tid[0] == '.' || thread_name(tid).rfind("llvmpipe", 0) != 0) continue;
        if (allowed_list(tid) == std::to_string(first)) std::_Exit(2);
        ++free_threads;
    }
    std::_Exit(free_threads > 0 ? 0 : 2);
}

TEST(GlContextPlacement, RendererThreadsAreNotConfinedWithTheCaller) {
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof allowed, &allowed);
    if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(make_context_on_processor_0(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
