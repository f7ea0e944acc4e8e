// Benchmarks of the whole program: the hidden window of a set size with its GL context, set up
// as the window's create operation leaves the shell's cells, and the seconds between counter
// values.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "app/start_up.h"
#include "hud/particle_pools.h"
#include "platform/platform.h"
#include "world/world.h"

inline double seconds_since(int64_t start) {
    return static_cast<double>(plat::perf_counter() - start) / static_cast<double>(plat::perf_frequency());
}

// The hidden window at `width` x `height` with its GL context current, after checking once
// that the display gave a drawable of that size (printed: GL's first viewport is the
// drawable). Null, with a note on stderr, when there is no display or the size differs.
inline plat::WindowHandle open_sized_bench_window(const char* caption, int width, int height) {
    plat::WindowHandle window = plat::create_sized_window(caption, width, height);
    if (!window || !plat::create_gl_context(window)) {
        std::fprintf(stderr, "no GL context (run under xvfb-run)\n");
        return nullptr;
    }
    int client_width = 0, client_height = 0;
    plat::window_client_size(window, &client_width, &client_height);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::printf("drawable %d x %d\n", viewport[2], viewport[3]);
    if (viewport[2] != width || viewport[3] != height || client_width != width || client_height != height) {
        std::fprintf(stderr,
                     "the display gave a drawable of %d x %d (window %d x %d), not %d x %d: run on a larger "
                     "screen, e.g. xvfb-run -s \"-noreset -screen 0 1280x1024x24\"\n",
                     viewport[2], viewport[3], client_width, client_height, width, height);
        return nullptr;
    }
    return window;
}

// open_sized_bench_window with the main thread kept to processor 1 as the program keeps it, and
// the shell's cells set as the window's create operation leaves them; false (with a note on
// stderr) when there is no display or the drawable is not `width` x `height`.
inline bool open_bench_window(const char* caption, AppWindow* app, int width, int height) {
    plat::start_parallel_pool();
    plat::set_thread_processor(nullptr, 1);
    plat::WindowHandle window = open_sized_bench_window(caption, width, height);
    if (!window) return false;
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

// A benchmark's program as main starts it: the program's records, its window at `width` x
// `height` and its start-up; false when there is no such window.
inline bool open_bench_program(const char* caption, AppWindow* app, int width, int height) {
    construct_program_records();
    construct_particle_pools();
    if (!open_bench_window(caption, app, width, height)) return false;
    start_bench_program(app, width, height);
    return true;
}

// Reads back the 1280 x 720 picture just drawn and prints its digest as frame `frame`, so
// that two builds can be shown to draw the same pictures; when the environment variable
// `dump_variable` holds `frame`, also writes its RGBA bytes to `dump_file`.
inline void print_frame_digest(int frame, int width, int height, const char* dump_variable, const char* dump_file) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (uint8_t b : pixels) h = (h ^ b) * 0x100000001b3ull;
    std::printf("frame %d digest %016llx\n", frame, static_cast<unsigned long long>(h));
    if (const char* dump = std::getenv(dump_variable); dump && std::atoi(dump) == frame) {
        std::FILE* f = std::fopen(dump_file, "wb");
        std::fwrite(pixels.data(), 1, pixels.size(), f);
        std::fclose(f);
    }
}
