// Benchmark support: a hidden window with a GL context on the calling thread, and the
// best-of-runs timing of a sequence of build steps.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gl/gl_ext.h"
#include "gl/gl_wrappers.h"
#include "platform/platform.h"

// Makes the window and context, binds GL to this thread, loads the entry points and prints
// the renderer. False (after a message) without a display.
inline bool open_bench_gl(const char* title) {
    plat::WindowHandle window = plat::create_window(title, false);
    if (!window || !plat::create_gl_context(window)) {
        std::fprintf(stderr, "no GL context (run under xvfb-run)\n");
        return false;
    }
    bind_gl_thread();
    load_gl_entry_points(plat::gl_proc_address);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

// Runs steps 0..count-1 in order `runs` times, start_run() before each run, and prints each
// step's best time (with glFinish) and their total in milliseconds. Each run makes new
// lists; the old ones stay.
template <class StartRun, class RunStep, class StepName>
void print_best_step_times(int count, int runs, StartRun start_run, RunStep run_step, StepName step_name) {
    std::vector<double> best(static_cast<size_t>(count), 1e30);
    for (int r = 0; r < runs; ++r) {
        start_run();
        for (int i = 0; i < count; ++i) {
            const int64_t t0 = plat::perf_counter();
            run_step(i);
            glFinish();
            best[static_cast<size_t>(i)] =
                std::min(best[static_cast<size_t>(i)], static_cast<double>(plat::perf_counter() - t0) * 1e-6);
        }
    }
    double total = 0.0;
    for (int i = 0; i < count; ++i) {
        std::printf("%-32s %8.2f ms\n", step_name(i), best[static_cast<size_t>(i)]);
        total += best[static_cast<size_t>(i)];
    }
    std::printf("%-32s %8.2f ms\n", "total", total);
}
