// The frame speed: TITLE_FRAMES (FRAMES unless given) frames of the title screen, then the
// welcome banner's frames (ship and craft held; run, not counted) and FRAMES (300) counted game
// frames of a scripted flight over level 0 (Up held, turning left and right in turns, both
// weapons in turns, firing now and then), each a whole main-loop turn with its buffer swap.
// Prints the median and worst per frame of the main thread, of the scene worker's recording
// and stepping (and the craft step within it) and of the simulation and half workers; then
// the main thread's frame split into its steps, each with its share of the median frame and the
// main thread's processor time in it (a step whose clock runs far past that waits); then
// per scene pass the worker's recording, the main thread's replay and the ops recorded, pass
// 1's recording split into the zone pre-passes and main passes, and the worker's drawers.
// Every hundredth game frame it prints the level's craft by state (live, sinking, dead), in
// every zone and in the zones in view (GAME_FRAME_SIZE=640x360 makes such a long run cheaper).
// With `digest` after TITLE_FRAMES the random tables take a fixed seed, the flight is over level
// LEVEL (0 unless given), the impostor bake is not timed (every level keeps its point list, as
// the timing's choice differs from run to run) and each game frame's pixels are read back and
// printed as a digest (the read-backs slow those frames). Two runs of one build still differ where the picture
// follows the clock or the workers' timing, so the digests of two builds are compared through
// dumped frames (GAME_DUMP_FRAME=N writes frame N's bytes to game_frame.rgba) against the
// spread of two runs of one build.
// Where the renderer counts pipeline statistics, every tenth counted frame is also counted in
// vertices and primitives submitted: the main thread's replay is Mesa's vertex work (vertex
// shading, clipping, set-up and binning run on the calling thread), so its time follows them.
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-noreset -screen 0 1280x1024x24" build/bench/bench_game_frame [FRAMES [TITLE_FRAMES [digest [LEVEL]]]]
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <vector>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "app/start_up.h"
#include "app/workers.h"
#include "bench/app_bench.h"
#include "game/game_frame.h"
#include "game/level_build.h"
#include "hud/particle_pools.h"
#include "models/object_library.h"
#include "bench/figures.h"
#include "bench/game_flight.h"
#include "objects/craft_drawing.h"
#include "objects/part_clock.h"
#include "platform/platform.h"
#include "view/culling.h"
#include "world/craft_records.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// The drawable the frames fill: 1280 x 720 unless GAME_FRAME_SIZE gives another (640x360).
int frame_width = 1280, frame_height = 720;

// Processor time, which other work on the machine stretches far less than the wall clock.
double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The main thread's clock and processor time at the end of each frame step; a clock of -1 for
// a step the frame skipped.
int64_t step_stamps[game_frame_step_count];
double step_cpu_stamps[game_frame_step_count];
void stamp_step(int32_t step) {
    step_stamps[step] = plat::perf_counter();
    step_cpu_stamps[step] = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
}


double ticks_to_seconds(int64_t t) { return double(t) / double(plat::perf_frequency()); }

// Vertices and primitives submitted over a frame, by two pipeline-statistics queries read after
// the frame's glFinish, so that the read waits for nothing.
struct FrameVertexCount {
    QueryCalls calls;
    GLuint queries[2] = {0, 0};
    static constexpr GLenum kinds[2] = {GL_VERTICES_SUBMITTED_ARB, GL_PRIMITIVES_SUBMITTED_ARB};

    bool open() {
        if (!calls.load()) return false;
        calls.gen(2, queries);
        return true;
    }
    void start() {
        for (int k = 0; k < 2; ++k) calls.begin(kinds[k], queries[k]);
    }
    void stop(double* vertices, double* primitives) {
        for (int k = 0; k < 2; ++k) calls.end(kinds[k]);
        GLuint64 v[2] = {0, 0};
        for (int k = 0; k < 2; ++k) calls.result(queries[k], GL_QUERY_RESULT, &v[k]);
        *vertices = double(v[0]);
        *primitives = double(v[1]);
    }
};

// The craft of the level by state: in every zone, in the zones in view, and in the camera's
// view (the last frame's frustum and eye limit, at the craft's own height). A sinking craft's
// counter is 1 until a frame draws it; it sinks on every frame that draws it and dies after
// sixty, so the sinking craft are split into those not drawn since they lost their support and
// those drawn sinking.
void print_craft_census(uint32_t game_frames) {
    enum { everywhere, zones_in_view, camera_view, places };
    int32_t live[places] = {}, dying[places] = {}, undrawn[places] = {}, dead[places] = {};
    float saved_origin[3];
    std::copy(world.draw_origin, world.draw_origin + 3, saved_origin);
    for (int32_t k = 0; k < zone_count; ++k) {
        const Zone* z = world.zone_slots[k];
        if (z == nullptr || !world.zone_states[k].active) continue;
        std::copy(z->header.origin, z->header.origin + 3, world.draw_origin);
        for (int32_t i = 0; i < z->craft_count; ++i) {
            const Craft& c = z->craft[i];
            const float point[3] = {c.position.x, c.position.y, c.height};
            const float dx = eye_position.x - (point[0] + z->header.origin[0]);
            const float dy = eye_position.y - (point[1] + z->header.origin[1]);
            const float dz = eye_position.z - (point[2] + z->header.origin[2]);
            const bool seen = world.zone_states[k].shown && test_sphere_in_frustum(&world, point, c.radius) &&
                              dx * dx + dy * dy + dz * dz <= craft_eye_limit * craft_eye_limit;
            for (int v = 0; v < places; ++v) {
                if ((v == zones_in_view && !world.zone_states[k].shown) || (v == camera_view && !seen)) continue;
                if (c.dead) {
                    dead[v] += 1;
                    continue;
                }
                live[v] += 1;
                dying[v] += c.dying;
                undrawn[v] += c.dying && c.dying_counter == 1;
            }
        }
    }
    std::copy(saved_origin, saved_origin + 3, world.draw_origin);
    static const char* names[places] = {"everywhere", "in the zones in view", "in the camera's view"};
    std::printf("craft after %u game frames:", game_frames);
    for (int v = 0; v < places; ++v)
        std::printf("%s %s %d live (%d sinking, %d not drawn since), %d dead", v ? ";" : "", names[v], live[v], dying[v],
                    undrawn[v], dead[v]);
    std::printf("\n");
}

rusage thread_usage() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u;
}

double timeval_seconds(const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); }

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int title_frames = argc > 2 ? std::max(0, std::atoi(argv[2])) : frames;
    const bool digests = argc > 3 && std::strcmp(argv[3], "digest") == 0;
    const int level_number = digests && argc > 4 ? std::max(0, std::atoi(argv[4])) : 0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (const char* size = std::getenv("GAME_FRAME_SIZE")) {
        int w = 0, h = 0;
        if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) frame_width = w, frame_height = h;
    }
    static AppWindow app;
    if (!open_bench_program("quelb game-frame bench", &app, frame_width, frame_height)) return 1;
    if (digests) {
        seed_random_tables(1);
        model_library_bake_timed = false;  // every impostor level keeps its point list
    }
    level_build_hooks.fade_decks = nullptr;
    std::printf("renderer: %s, %d frames at %d x %d\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                frames, frame_width, frame_height);
    app.run_frame(app.hwnd);  // the first frame: the object library, then the title

    Figures title;
    for (int i = 0; i < title_frames; ++i) {
        const int64_t t = plat::perf_counter();
        app.run_frame(app.hwnd);
        title.add(seconds_since(t));
    }
    if (title_frames > 0) {
        title.print("title frame");
        std::printf("title: %.2f frames a second at the median\n", 1e3 / title.median());
    }

    level = level_number;
    set_frame_phase(FramePhase::game);
    const int64_t build_start = plat::perf_counter();
    build_level(&world);
    std::printf("level %d built in %.1f s\n", level_number, seconds_since(build_start));
    frame_key_reader = scripted_keys;
    app_focus_forced = true;
    game_frame_step_probe = stamp_step;
    scene_part_times.on = true;
    Figures parts[scene_part_count];
    Figures main_thread, recording, stepping, simulation, half;
    Figures pass_recording[3], pass_replay[3], pass_ops[3], pre_passes, main_passes;
    // The main thread's frame by step: before the game frame (the swap, the clear, the keys, the
    // camera), each step of the frame, and after it (the fps line and the glFinish).
    Figures before_frame, steps[game_frame_step_count], after_frame;
    // The main thread's processor time in each step: a step whose clock runs far past it waits.
    Figures step_cpu[game_frame_step_count];
    // Processor time a frame: the whole process (Mesa's rasteriser threads with it) and the main thread.
    Figures process_cpu, main_cpu;
    // The main thread's system time and page faults a frame: fresh mappings of the heap cost both.
    Figures main_system, main_faults;
    // Millions of vertices and primitives submitted a frame, every tenth counted frame.
    FrameVertexCount vertex_count;
    const bool counting = vertex_count.open();
    Figures frame_vertices, frame_primitives;
    std::printf("the first %u game frames (the welcome banner, ship and craft held) run uncounted; %d counted\n",
                banner_frames, frames);
    for (int i = 0; i < int(banner_frames) + frames; ++i) {
        script_frame = uint32_t(i);
        for (int64_t& s : step_stamps) s = -1;
        const double cpu_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double main_cpu_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        const rusage main_usage_start = thread_usage();
        const bool counted_here = counting && i >= int(banner_frames) && (i - int(banner_frames)) % 10 == 0;
        if (counted_here) vertex_count.start();
        const int64_t t = plat::perf_counter();
        app.run_frame(app.hwnd);
        const int64_t t_end = plat::perf_counter();
        if (counted_here) {
            double vertices = 0.0, primitives = 0.0;
            vertex_count.stop(&vertices, &primitives);
            frame_vertices.add(1e-9 * vertices);  // printed in millions
            frame_primitives.add(1e-9 * primitives);
        }
        if (digests) print_frame_digest(i + 1, frame_width, frame_height, "GAME_DUMP_FRAME", "game_frame.rgba");
        if (frame_phase() != FramePhase::game) break;
        if ((i + 1) % 100 == 0) print_craft_census(uint32_t(i + 1));
        if (i < int(banner_frames)) continue;
        main_thread.add(ticks_to_seconds(t_end - t));
        process_cpu.add(cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start);
        main_cpu.add(cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - main_cpu_start);
        const rusage main_usage = thread_usage();
        main_system.add(timeval_seconds(main_usage.ru_stime) - timeval_seconds(main_usage_start.ru_stime));
        main_faults.add(1e-3 * double(main_usage.ru_minflt - main_usage_start.ru_minflt));  // printed as a count
        if (step_stamps[frame_step_begin] >= 0) before_frame.add(ticks_to_seconds(step_stamps[frame_step_begin] - t));
        int64_t last = step_stamps[frame_step_begin];
        double last_cpu = step_cpu_stamps[frame_step_begin];
        for (int k = frame_step_begin + 1; k < game_frame_step_count; ++k) {
            if (step_stamps[k] < 0 || last < 0) continue;
            steps[k].add(ticks_to_seconds(step_stamps[k] - last));
            step_cpu[k].add(step_cpu_stamps[k] - last_cpu);
            last = step_stamps[k];
            last_cpu = step_cpu_stamps[k];
        }
        if (last >= 0) after_frame.add(ticks_to_seconds(t_end - last));
        recording.add(ticks_to_seconds(worker_frame_times.scene_recording));
        stepping.add(ticks_to_seconds(worker_frame_times.scene_stepping));
        simulation.add(ticks_to_seconds(worker_frame_times.simulation));
        half.add(ticks_to_seconds(worker_frame_times.half));
        for (int p = 1; p <= 2; ++p) {
            pass_recording[p].add(ticks_to_seconds(worker_frame_times.pass_recording[p]));
            pass_replay[p].add(ticks_to_seconds(worker_frame_times.pass_replay[p]));
            pass_ops[p].add(1e-3 * worker_frame_times.pass_ops[p]);  // printed as a count
        }
        pre_passes.add(ticks_to_seconds(worker_frame_times.zone_pre_passes));
        main_passes.add(ticks_to_seconds(worker_frame_times.zone_main_passes));
        for (int k = 0; k < scene_part_count; ++k) parts[k].add(ticks_to_seconds(scene_part_times.ticks[k]));
    }
    if (main_thread.ms.empty()) {
        std::printf("the game ended before a counted frame\n");
        return 1;
    }
    main_thread.print("game frame, main thread");
    recording.print("scene worker, recording");
    stepping.print("scene worker, stepping");
    parts[part_craft_step].print("  craft step (with player's proxy)");
    simulation.print("simulation worker");
    half.print("half worker");
    process_cpu.print("processor time, whole process");
    main_cpu.print("processor time, main thread");
    main_system.print("  system time, main thread");
    std::sort(main_faults.ms.begin(), main_faults.ms.end());
    std::printf("%-34s median %8.0f      worst %8.0f\n", "  page faults, main thread", main_faults.ms[main_faults.ms.size() / 2],
                main_faults.ms.back());
    const double whole = main_thread.median();
    std::printf("main thread by step (share of the median frame; its processor time at the median):\n");
    static const char* step_names[game_frame_step_count] = {
        "",
        "  frame set-up and zone tests",
        "  pass 1 (record, replay)",
        "  ring particles, player overlay",
        "  pass 2 (record, replay)",
        "  HUD sprites",
        "  zone object lists",
        "  goal marker",
        "  HUD",
        "  text items",
        "  snapshot read-back",
        "  camera hold, level completion",
    };
    if (!before_frame.ms.empty()) before_frame.print_share("  swap, clear, keys, camera", whole);
    for (int k = frame_step_begin + 1; k < game_frame_step_count; ++k) {
        if (steps[k].ms.empty()) continue;
        const double m = steps[k].median();
        std::printf("%-34s median %8.2f ms   worst %8.2f ms   %5.1f%%   processor %8.2f ms\n", step_names[k], m,
                    steps[k].ms.back(), 100.0 * m / whole, step_cpu[k].median());
    }
    if (!after_frame.ms.empty()) after_frame.print_share("  fps line, glFinish", whole);
    // Per scene pass: the worker records while the main thread replays, so a pass takes about
    // the longer of the two; the replay also waits for the recording to finish.
    const char* pass_names[3] = {"", "pass 1 (zones, markers)", "pass 2 (particles, craft, fx)"};
    for (int p = 1; p <= 2; ++p) {
        char name[64];
        std::snprintf(name, sizeof name, "%s recording", pass_names[p]);
        pass_recording[p].print(name);
        std::snprintf(name, sizeof name, "%s replay", pass_names[p]);
        pass_replay[p].print(name);
        std::sort(pass_ops[p].ms.begin(), pass_ops[p].ms.end());
        std::printf("%-34s median %8.0f      worst %8.0f    (render queue of 75000)\n",
                    p == 1 ? "pass 1 ops" : "pass 2 ops", pass_ops[p].ms[pass_ops[p].ms.size() / 2], pass_ops[p].ms.back());
    }
    if (!frame_vertices.ms.empty()) {
        std::printf("vertices a frame (every 10th)     median %8.2f M    worst %8.2f M\n", frame_vertices.median(),
                    frame_vertices.ms.back());
        std::printf("primitives a frame (every 10th)   median %8.2f M    worst %8.2f M\n", frame_primitives.median(),
                    frame_primitives.ms.back());
    }
    pre_passes.print("  zone pre-passes (tiles)");
    main_passes.print("  zone main passes");
    // Each drawer summed over its calls in the frame, on the scene worker; the platforms, hubs
    // and bridge walls hold the keyed marks they draw, which the marks count too.
    std::printf("scene worker's drawers (summed over their calls):\n");
    static const char* part_names[scene_part_count] = {
        "",
        "  platforms (main passes)",
        "  craft (pass 2)",
        "  mark blobs (main passes, pass 2)",
        "  scatters, floor tiles (main passes)",
        "  ground layers (main passes)",
        "  pickup markers (pass 2)",
        "  floor-cell effects (main passes)",
        "  maze hubs (main passes)",
        "  maze bridge walls (main passes)",
    };
    for (int k = part_craft_step + 1; k < scene_part_count; ++k) parts[k].print(part_names[k]);
    std::printf("game: %.1f ms a frame at the median against 66.7 ms, %.2f frames a second; ship at (%.0f, %.0f, %.0f)\n",
                whole, 1e3 / whole, world.ship.pose.ship_position.x,
                world.ship.pose.ship_position.y, world.ship.pose.ship_height);
    return 0;
}
