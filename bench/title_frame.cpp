// The title's speed: after the first frame (object library, then one title), FRAMES title
// frames at 1280 x 720, each a whole main-loop turn with its buffer swap, as the program runs
// them. Prints the median and worst frame, the frames a second at the median against the 15 the
// title's timer asks for, and the title frame split into its texture pixels, their upload and
// the rest (drawing, texts, the finish and the swap). With `digest` after FRAMES the random
// tables take a fixed seed and each frame's pixels are read back and printed as a digest, so
// that two builds can be shown to draw the same pictures (the read-backs slow those frames).
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-noreset -screen 0 1280x1024x24" build/bench/bench_title_frame [FRAMES [digest]]
#include <GL/gl.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "app/start_up.h"
#include "app/title_screen.h"
#include "bench/app_bench.h"
#include "game/level_build.h"
#include "hud/particle_pools.h"
#include "bench/figures.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

// The drawable the frames fill.
constexpr int frame_width = 1280, frame_height = 720;

// Processor time of the calling thread or of the whole process, in seconds.
double processor_seconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const bool digests = argc > 2 && std::strcmp(argv[2], "digest") == 0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    construct_program_records();  // as main does first
    construct_particle_pools();
    static AppWindow app;
    if (!open_bench_window("quelb title bench", &app, frame_width, frame_height)) return 1;
    start_bench_program(&app, frame_width, frame_height);
    if (digests) seed_random_tables(1);
    level_build_hooks.fade_decks = nullptr;
    std::printf("renderer: %s, %d title frames at %d x %d\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), frames, frame_width, frame_height);
    const int64_t first = plat::perf_counter();
    app.run_frame(app.hwnd);  // the first frame: the object library, then the title
    std::printf("first frame                  %8.1f ms\n", 1e3 * seconds_since(first));

    // Processor times show the frame's cost when other work shares the machine.
    Figures whole, main_thread, process;
    for (int i = 0; i < frames; ++i) {
        const int64_t t = plat::perf_counter();
        const double thread_start = processor_seconds(CLOCK_THREAD_CPUTIME_ID);
        const double process_start = processor_seconds(CLOCK_PROCESS_CPUTIME_ID);
        app.run_frame(app.hwnd);
        whole.add(seconds_since(t));
        main_thread.add(processor_seconds(CLOCK_THREAD_CPUTIME_ID) - thread_start);
        process.add(processor_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start);
        if (digests) print_frame_digest(i + 1, frame_width, frame_height, "TITLE_DUMP_FRAME", "title_frame.rgba");
    }
    whole.print("title frame");
    main_thread.print("main thread's processor time");
    process.print("all threads' processor time");
    const double median = whole.median();
    std::printf("title: %.2f frames a second at the median (the timer asks for 15)\n", 1e3 / median);
    return 0;
}
