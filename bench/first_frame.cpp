// The first frame, step by step: the wavetables, each object group, the impostor bake (with
// its timing, and once more without), the point-shape store and each builder step, then the
// blob lists and the first title frame. Sound is not set up.
//
//   bench_first_frame      (needs a display: xvfb-run -a -s -noreset build/bench/bench_first_frame)
#include <GL/gl.h>

#include <cstdio>
#include <ctime>
#include <optional>

#include "app/app_window.h"
#include "bench/app_bench.h"
#include "app/frame_state.h"
#include "app/start_up.h"
#include "app/title_screen.h"
#include "audio/wavetable_bank.h"
#include "game/game_frame.h"
#include "game/level_flow.h"
#include "hud/loading_screen.h"
#include "hud/vector_font.h"
#include "math/random_stream.h"
#include "models/library_objects.h"
#include "models/object_library.h"
#include "models/progress_codes.h"
#include "models/shapes/shape_library.h"
#include "models/textures/texture_set.h"
#include "models/turtle/point_impostors.h"
#include "objects/mark_blobs.h"
#include "platform/platform.h"
#include "world/level_codes.h"
#include "hud/particle_pools.h"
#include "world/world.h"

namespace {

long resident_mb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4 / 1024;
}

// Runs `step` to completion (glFinish) and prints its time and the resident memory after it;
// returns the time.
template <class Step>
double timed(const char* name, Step&& step) {
    const int64_t t = plat::perf_counter();
    step();
    glFinish();
    const double s = seconds_since(t);
    std::printf("%-34s %9.1f ms %6ld MB\n", name, 1e3 * s, resident_mb());
    return s;
}

}  // namespace

int main() {
    construct_program_records();  // as main does first
    construct_particle_pools();
    static AppWindow app;  // the shell's cells keep its address
    if (!open_bench_window("quelb first-frame bench", &app, 1280, 1024)) return 1;
    set_subsystem_hooks();
    seed_random_tables(uint32_t(std::time(nullptr)));
    init_gl_and_workers();
    build_startup_data();
    mark_startup_done();
    bind_program_resources();
    app.resize_viewport(1280, 1024);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    ModelLibrary* lib = &model_library;
    double total = 0.0;
    total += timed("wavetables", [] { generate_wavetables(); });
    // As build_model_library does: the driver's scratch blocks from the heap while it runs.
    std::optional<plat::HeapScratchBlocks> list_scratch;
    list_scratch.emplace();
    ObjectGroupStats stats{};
    lib->turtle_segment_count = 0;
    lib->turtle_program_length = 200;
    for (int32_t g = 0; g < library_groups; ++g) {
        char name[64];
        std::snprintf(name, sizeof name, "object group %d", g);
        total += timed(name, [&] { stats.attempts[g] = build_object_group(lib, g, nullptr); });
    }
    play_object_library_sound();
    // As build_model_library does: the texture pictures that take no draws start with the bake.
    start_texture_prework();
    total += timed("impostor bake (timed)", [&] { bake_point_impostors(lib, true); });
    int32_t full_slots = 0;
    for (int32_t j = 0; j < impostor_levels; ++j)
        for (int32_t k = 0; k < library_groups * library_group_objects; ++k)
            full_slots += lib->impostor_list_ids[j][k] == lib->object_list_ids[k / library_group_objects][k % library_group_objects];
    total += timed("point-shape store", [&] { load_point_shapes_after_seed(lib); });
    for (const ModelBuilderStep& step : model_builder_steps) {
        char name[64];
        std::snprintf(name, sizeof name, "%d %s", step.progress_code, step.name);
        total += timed(name, [&] { run_model_builder_step(lib, step); });
    }
    show_model_progress(progress_model_build_end);
    list_scratch.reset();
    const TexturePreworkTimes prework = texture_prework_times();
    std::printf("  (texture prework on its own thread: %.1f ms, of which step 103 waited %.1f ms)\n",
                1e3 * prework.made_seconds, 1e3 * prework.waited_seconds);
    total += timed("blob lists (512 mark and curve blobs)", [&] {
        show_loading_screen(progress_first_frame_objects);
        build_blob_display_lists(&world);
    });
    total += timed("song 0, title frame", [&] {
        show_loading_screen(progress_first_frame_marks);
        restart_game(&world);
        set_frame_phase(FramePhase::title);
        run_title_screen(&app);
    });
    std::printf("group attempts:");
    for (int32_t a : stats.attempts) std::printf(" %d", a);
    std::printf("\nlevel slots holding the full list: %d of 7350\n", full_slots);
    timed("impostor bake again, untimed", [&] { bake_point_impostors(lib, false); });
    std::printf("total %.2f\n", total);
    return 0;
}
