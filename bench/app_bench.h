// Benchmarks of the whole program: the hidden window with its GL context, set up as the
// window's create operation leaves the shell's cells, and the seconds between counter values.
#pragma once

#include <cstdint>
#include <cstdio>

#include "app/app_window.h"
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
