// The start-up to the first title frame, phase by phase: random tables, GL set-up (entry
// points, shader programs, index tables, workers), font lists, shape lists (with the
// slowest build steps), level codes and resources, then the first frame (wavetables, object
// library, mark blobs, title). Sound is not set up.
//
//   bench_startup      (needs a display: xvfb-run -a -s -noreset build/bench/bench_startup)
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/app_window.h"
#include "bench/app_bench.h"
#include "app/frame_state.h"
#include "app/start_up.h"
#include "gl/gl_wrappers.h"
#include "hud/vector_font.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "platform/platform.h"
#include "world/level_codes.h"
#include "hud/particle_pools.h"
#include "world/world.h"

namespace {

struct StepTime {
    const char* table;
    double seconds;
};

// The driver's steps one by one, as build_shape_lists runs them.
std::vector<StepTime> build_shape_lists_timed() {
    std::vector<StepTime> times;
    push_matrix();
    load_identity_matrix();
    for (const ShapeBuildStep& step : shape_build_steps) {
        const int64_t t = plat::perf_counter();
        step.build();
        glFinish();
        times.push_back({step.table, seconds_since(t)});
    }
    pop_matrix();
    return times;
}

}  // namespace

int main() {
    construct_program_records();  // as main does first
    construct_particle_pools();
    static AppWindow app;  // the shell's cells keep its address
    if (!open_bench_window("quelb start-up bench", &app, 1280, 1024)) return 1;
    plat::WindowHandle window = app.hwnd;

    struct Phase {
        const char* name;
        double seconds;
    };
    std::vector<Phase> phases;
    const int64_t start = plat::perf_counter();
    int64_t t = start;
    auto lap = [&](const char* name) {
        glFinish();
        phases.push_back({name, seconds_since(t)});
        t = plat::perf_counter();
    };

    seed_random_tables(uint32_t(std::time(nullptr)));
    lap("random tables");
    init_gl_and_workers();
    lap("GL set-up and workers");
    set_live_rand(true);
    crt_srand(123456);
    build_font_lists();
    lap("font lists");
    std::vector<StepTime> steps = build_shape_lists_timed();
    lap("shape lists");
    init_level_code_table();
    mark_startup_done();
    bind_program_resources();
    lap("level codes and resources");
    app.resize_viewport(1280, 1024);
    app.run_frame(window);
    lap("first frame (title)");

    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (const Phase& p : phases) std::printf("%-28s %9.1f ms\n", p.name, 1e3 * p.seconds);
    std::printf("%-28s %9.1f ms\n", "total to the first title", 1e3 * seconds_since(start));
    std::sort(steps.begin(), steps.end(), [](const StepTime& a, const StepTime& b) { return a.seconds > b.seconds; });
    std::printf("slowest shape steps:\n");
    for (size_t i = 0; i < steps.size() && i < 8; ++i)
        std::printf("  %-26s %9.2f ms\n", steps[i].table, 1e3 * steps[i].seconds);
    return 0;
}
