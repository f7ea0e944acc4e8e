// Benchmarks of the whole program: the hidden window with its GL context, set up as the
// window's create operation leaves the shell's cells, and the seconds between counter values.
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

// Reads back the 1280 x 720 picture just drawn and prints its digest as frame `frame`, so
// that two builds can be shown to draw the same pictures; when the environment variable
// `dump_variable` holds `frame`, also writes its RGBA bytes to `dump_file`.
inline void print_frame_digest(int frame, const char* dump_variable, const char* dump_file) {
    std::vector<uint8_t> pixels(size_t(1280) * 720 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (uint8_t b : pixels) h = (h ^ b) * 0x100000001b3ull;
    std::printf("frame %d digest %016llx\n", frame, static_cast<unsigned long long>(h));
    if (const char* dump = std::getenv(dump_variable); dump && std::atoi(dump) == frame) {
        std::FILE* f = std::fopen(dump_file, "wb");
        std::fwrite(pixels.data(), 1, pixels.size(), f);
        std::fclose(f);
    }
}
