// Time of each step of the procedural texture set (from the object library's seed, with the
// point-shape store loaded), their total, the level-texture halves and one title frame's
// texture work. Prints milliseconds.
//
//   bench_textures      (needs a display: xvfb-run -a -s -noreset build/bench/bench_textures)
#include <GL/gl.h>

#include <cstdio>
#include <omp.h>

#include "app/app_window.h"
#include "app/start_up.h"
#include "app/title_screen.h"
#include "bench/app_bench.h"
#include "gl/gl_ext.h"
#include "math/random_stream.h"
#include "models/textures/level_texture.h"
#include "models/textures/texture_set.h"
#include "models/turtle/point_shape_store.h"
#include "platform/platform.h"
#include "hud/particle_pools.h"
#include "world/world.h"

namespace {

// This converts counter ticks since start to milliseconds.
double ms_since(int64_t start) {
    return 1000.0 * double(plat::perf_counter() - start) / double(plat::perf_frequency());
}

}  // namespace

int main() {
    construct_program_records();  // as main does first
    construct_particle_pools();
    plat::start_parallel_pool();
    plat::WindowHandle window = open_sized_bench_window("quelb textures bench", 1024, 768);
    if (!window) return 1;
    // The return value is not checked here, unlike in the shader bench.
    load_gl_entry_points(nullptr);
    bind_program_resources();
    // The store is loaded into model_library first, because every texture step is given that
    // library.
    load_point_shape_store(&model_library);
    std::printf("threads %d\n", omp_get_max_threads());

    set_live_rand(true);
    // The fixed seed makes every run build the same textures.
    crt_srand(909808);
    double total = 0.0;
    for (const TextureBuildStep& step : texture_build_steps) {
        const int64_t t = plat::perf_counter();
        step.build(&model_library);
        // The finish keeps each step's queued GL work inside its own timing.
        glFinish();
        const double ms = ms_since(t);
        total += ms;
        std::printf("%-32s %9.1f ms\n", step.name, ms);
    }
    std::printf("%-32s %9.1f ms\n", "all textures", total);

    // The parts of one picture of each circle-packed family, and of the large ones.
    {
        // Both buffers are static, so the 4096 * 4096 * 4 = 67,108,864-byte image is not on the
        // stack. Every part below, and the wave and detail fills, reuse and overwrite it.
        static SampleChain chain;
        static uint8_t image[4096 * 4096 * 4];
        struct Part {
            const char* name;
            int32_t n, capacity, shapes, discs;
            float even, odd;
        };
        // Each part gives the picture size, chain capacity, shape count, disc count and the even
        // and odd values. The third part repeats the first at size 4096.
        const Part parts[] = {{"first family picture", 1024, 30, 1, 50000, 100.0f, 20.0f},
                              {"second family picture", 1024, 800, 10, 75000, 75.0f, 15.0f},
                              {"field 4096 picture", 4096, 30, 1, 50000, 100.0f, 20.0f}};
        for (const Part& p : parts) {
            int64_t t = plat::perf_counter();
            fill_interference_field(image, p.n, 0, 0);
            const double field = ms_since(t);
            t = plat::perf_counter();
            build_sample_chain(&model_library, &chain, p.n, p.capacity, p.shapes, 0, 0);
            const double nodes = ms_since(t);
            t = plat::perf_counter();
            pack_discs(image, p.n, chain, p.discs, p.even, p.odd, 0, 0);
            const double discs = ms_since(t);
            t = plat::perf_counter();
            // Specks are added only at size 1024; for the 4096 picture, the specks figure times
            // only an empty interval.
            if (p.n == 1024) whiten_random_pixels(image, 0);
            std::printf("%-24s field %.1f, chain %.1f, discs %.1f, specks %.1f ms\n", p.name, field, nodes, discs,
                        ms_since(t));
        }
        int64_t t = plat::perf_counter();
        generate_wave_texture(&model_library, image, 1024);
        std::printf("%-24s %.1f ms\n", "wave texture pixels", ms_since(t));
        t = plat::perf_counter();
        fill_detail_texture(image);
        std::printf("%-24s %.1f ms\n", "detail texture pixels", ms_since(t));
    }

    for (int half = 0; half < 2; ++half) {
        const int64_t t = plat::perf_counter();
        generate_level_texture_half(&model_library.level_texture, half, 0, 0.25f);
        std::printf("level texture half %d (mode 0)    %9.1f ms\n", half, ms_since(t));
    }
    {
        const int64_t t = plat::perf_counter();
        generate_level_texture_half(&model_library.level_texture, 0, 2, 0.25f);
        std::printf("level texture half 0 (mode 1)    %9.1f ms\n", ms_since(t));
    }

    // best starts at 1e9 so the first frame always replaces it; the mean and best are taken over
    // 30 frames.
    double best = 1e9, sum = 0.0;
    const int frames = 30;
    for (int i = 0; i < frames; ++i) {
        const int64_t t = plat::perf_counter();
        generate_title_textures();
        // The finish is inside the timing so the GL work of each frame is counted.
        glFinish();
        const double ms = ms_since(t);
        sum += ms;
        if (ms < best) best = ms;
    }
    std::printf("title frame textures             %9.1f ms (mean of %d, best %.1f)\n", sum / frames, frames, best);

    // Whole title frames at 1024 x 768 with the start-up lists, the texts and the textures above.
    build_startup_data();
    AppWindow app;
    // The window handle serves as both hwnd and hdc, and the global app_hwnd is set to it too.
    app.hwnd = app.hdc = window;
    app_hwnd = window;
    // The viewport matches the 1024 x 768 window opened above.
    app.resize_viewport(1024, 768);
    best = 1e9;
    sum = 0.0;
    for (int i = 0; i < frames; ++i) {
        const int64_t t = plat::perf_counter();
        // There is no glFinish here, so each frame's time ends when run_title_screen returns.
        run_title_screen(&app);
        const double ms = ms_since(t);
        sum += ms;
        if (ms < best) best = ms;
    }
    std::printf("title frame (drawn, 1024 x 768)  %9.1f ms (mean of %d, best %.1f)\n", sum / frames, frames, best);
    return 0;
}
