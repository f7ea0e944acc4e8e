// Benchmarks of the whole program: the hidden window with its GL context, set up as the
// window's create operation leaves the shell's cells, and the seconds between counter values.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "app/start_up.h"
#include "platform/platform.h"

inline double seconds_since(int64_t start) {
    return static_cast<double>(plat::perf_counter() - start) / static_cast<double>(plat::perf_frequency());
}

// The main thread kept to processor 1 as the program keeps it; false (with a note on stderr)
// when there is no display.
inline bool open_bench_window(const char* caption, AppWindow* app) {
    plat::start_parallel_pool();
    plat::set_thread_processor(nullptr, 1);
    plat::WindowHandle window = plat::create_window(caption, false);
    if (!window || !plat::create_gl_context(window)) {
        std::fprintf(stderr, "no GL context (run under xvfb-run)\n");
        return false;
    }
    app->hwnd = app->hdc = window;
    app_hdc_ref = &app->hdc;
    app_hwnd = window;
    return true;
}

// The program's start-up as init_program_resources runs it, with the shell's hooks set, and the
// viewport at `width` x `height`.
inline void start_bench_program(AppWindow* app, int width, int height) {
    seed_random_tables(uint32_t(std::time(nullptr)));
    init_gl_and_workers();
    build_startup_data();
    mark_startup_done();
    bind_program_resources();
    set_subsystem_hooks();
    app->resize_viewport(width, height);
}
