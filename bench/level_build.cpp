// The level build of levels 0 and 1, step by step: the fades, each zone's steps (maze, items,
// platforms, craft, grids, landscape, lists, mask, markers, goal), with the level's digest,
// its live draws and the process's resident memory.
//
//   bench_level_build              (needs a display: xvfb-run -a -s -noreset build/bench/bench_level_build)
//   bench_level_build FIRST LAST   every level from FIRST to LAST in turn, as the game plays
//                                  them (a code past the table follows from the one before)
#include <GL/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "app/start_up.h"
#include "bench/app_bench.h"
#include "game/level_build.h"
#include "game/zone_build.h"
#include "hud/loading_screen.h"
#include "models/model_library.h"
#include "math/random_stream.h"
#include "platform/platform.h"
#include "world/level_codes.h"
#include "world/landscape.h"
#include "world/level_digest.h"
#include "world/outline.h"
#include "hud/particle_pools.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zones.h"

namespace {

// Where the step in progress began, in perf-counter ticks, and the two processor clocks at that
// moment; record_step moves all three on.
int64_t step_start;
double step_main_cpu, step_process_cpu;

// Processor time, which a busy machine stretches less than the clock.
double cpu_seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}
// One span between two stamps, named by the step that ended it; a step name can recur, once per
// zone.
struct StepTime {
    std::string name;
    int32_t zone;
    double seconds;
    long grown_kb;  // resident memory gained during the step
    double main_cpu;     // processor time of the main thread
    double process_cpu;  // processor time of every thread
};
// Resident memory at the last stamp, the base for the next step's growth.
long step_resident_kb;
std::vector<StepTime> steps;
// The zone of the last build step, -1 before any; the landscape's steps are filed under it.
int32_t step_zone = -1;
// Resident memory after each zone's latest recorded step; only zones 0 to 9 are kept.
long zone_resident_kb[10];
long resident_kb();

double seconds_between(int64_t from, int64_t to) {
    return static_cast<double>(to - from) / static_cast<double>(plat::perf_frequency());
}

// The level build's step probe. glFinish comes first so GL work the step queued is charged to it
// and not to the next step; then clock, memory and both processor clocks are read, the step gets
// their change since the last stamp, and this reading becomes the new stamp. Growth is negative
// when the step gave memory back.
void record_step(const char* name, int32_t zone) {
    glFinish();
    const int64_t now = plat::perf_counter();
    const long resident = resident_kb();
    const double main_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID), process_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    steps.push_back({name, zone, seconds_between(step_start, now), resident - step_resident_kb,
                     main_cpu - step_main_cpu, process_cpu - step_process_cpu});
    step_main_cpu = main_cpu;
    step_process_cpu = process_cpu;
    step_resident_kb = resident;
    step_start = now;
    step_zone = zone;
    if (zone >= 0 && zone < 10) zone_resident_kb[zone] = resident;
}

// The landscape's own steps, within the zone whose build step came last.
void record_landscape_step(const char* name) { record_step(("landscape " + std::string(name)).c_str(), step_zone); }

// The loading screen's redraws during a build: how many and their time.
void (*inner_loading_hook)(int32_t code) = nullptr;
// Summed only over calls that did redraw; build_and_report resets both before each level.
double loading_seconds = 0.0;
int32_t loading_timed = 0;
// Wraps the progress hook found installed: the call is always passed on, but its time is counted
// only when loading_screen_redraws moved, so calls that left the picture unchanged add nothing.
// inner_loading_hook must hold the old hook before this one is installed.
void timed_loading_screen(int32_t code) {
    const int32_t before = loading_screen_redraws;
    const int64_t from = plat::perf_counter();
    inner_loading_hook(code);
    if (loading_screen_redraws == before) return;
    loading_seconds += seconds_between(from, plat::perf_counter());
    ++loading_timed;
}

// Reads the second field of /proc/self/statm, the resident page count, counting each page as 4 kB;
// returns 0 if the file cannot be opened or read.
long resident_kb() {
    long kb = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        long pages = 0, resident = 0;
        if (std::fscanf(f, "%ld %ld", &pages, &resident) == 2) kb = resident * 4;
        std::fclose(f);
    }
    return kb;
}

// On Linux ru_maxrss is in kilobytes, the same unit as resident_kb.
long peak_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The seed the current level code gives with the random state first set to 1; the caller's random
// state is put back, so asking leaves the build's draws undisturbed.
uint32_t level_seed(int32_t level_number) {
    const uint32_t saved = crt_rand_state;
    crt_srand(1);
    const int32_t seed = seed_from_level_code(nullptr, current_level_code);
    crt_rand_state = saved;
    (void)level_number;
    return static_cast<uint32_t>(seed);
}

// Counts how many steps of this recurrence lead from `from` to `to`, which the report prints as
// the draws after the seed; returns -1 when 100 million steps do not reach it.
int64_t count_draws(uint32_t from, uint32_t to) {
    uint32_t s = from;
    for (int64_t n = 0; n < 100000000; ++n) {
        if (s == to) return n;
        s = s * 214013u + 2531011u;
    }
    return -1;
}

// What the summary of a range keeps of each level.
struct LevelTime {
    int32_t level = 0;
    char code[5] = {};
    double seconds = 0.0;
    double work_seconds = 0.0;  // beside the fades
    std::string slowest_step;
    double slowest_step_seconds = 0.0;
    int32_t redraws = 0;
};

// Builds one level and prints its report. A level already loaded, shown by zone slot 0 being
// filled, is freed first and timed on its own, so its cost stays out of the build's figures.
LevelTime build_and_report(int32_t level_number) {
    if (world.zone_slots[0] != nullptr) {
        const int64_t free_start = plat::perf_counter();
        free_zones(&world);
        std::printf("freeing the last level: %.1f ms, resident after %ld MB\n",
                    1e3 * seconds_between(free_start, plat::perf_counter()), resident_kb() / 1024);
    }
    level = level_number;
    steps.clear();
    // The object id counter before the build, passed to digest_level with the world.
    const int32_t id_base = object_id_counter;
    const int64_t start = plat::perf_counter();
    // The first step's span starts at the build's own start, with the same processor and memory
    // bases.
    step_start = start;
    step_main_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    step_process_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double main_cpu_start = step_main_cpu, process_cpu_start = step_process_cpu;
    step_resident_kb = resident_kb();
    // Both counters only grow, so their differences after the build are this level's own.
    const int32_t redraws_before = loading_screen_redraws;
    const int32_t repeats_before = loading_screen_repeats;
    loading_seconds = 0.0;
    loading_timed = 0;
    build_level(&world);
    // Waits for the GL work the build queued, so the total includes it.
    glFinish();
    // The random state at the end, compared below with the level's seed to count the draws.
    const uint32_t end_state = crt_rand_state;
    const double total = seconds_between(start, plat::perf_counter());
    std::printf("level %d (%.4s):\n", level_number, current_level_code.letters);
    // Steps with the same name, as in each zone, are summed; the vector keeps the first-seen
    // order, which the maps' sorted keys would lose.
    std::map<std::string, double> by_step;
    std::map<std::string, long> grown_by_step;
    std::map<std::string, double> main_cpu_by_step, process_cpu_by_step;
    std::vector<std::string> order;
    for (const StepTime& s : steps) {
        if (!by_step.count(s.name)) order.push_back(s.name);
        by_step[s.name] += s.seconds;
        grown_by_step[s.name] += s.grown_kb;
        main_cpu_by_step[s.name] += s.main_cpu;
        process_cpu_by_step[s.name] += s.process_cpu;
    }
    for (const std::string& name : order)
        std::printf("  %-26s %9.1f ms %+6ld MB; processor: main thread %8.1f ms, all threads %8.1f ms\n", name.c_str(),
                    1e3 * by_step[name], grown_by_step[name] / 1024, 1e3 * main_cpu_by_step[name],
                    1e3 * process_cpu_by_step[name]);
    for (int32_t k = 0; k < zone_count; ++k) {
        std::printf("  zone %d:", k);
        for (const StepTime& s : steps)
            if (s.zone == k) std::printf(" %s %.1f", s.name.c_str(), 1e3 * s.seconds);
        // Every slot below zone_count is taken to hold a built zone here.
        const MazeGraph& g = world.zone_slots[k]->maze;
        int32_t live = 0, stops = 0;
        for (int32_t i = 0; i < g.hub_count; ++i) live += g.hubs[i].live, stops += g.hubs[i].lift_stop;
        std::printf(" ms; %d hubs, %d live, %d lift stops; resident %ld MB\n", g.hub_count, live, stops,
                    zone_resident_kb[k] / 1024);
    }
    std::printf("  %-20s %9.1f ms\n", "whole build", 1e3 * total);
    // What the build costs beside the fades, which wait on the sound for a set time.
    const double work = total - (by_step.count("fades") ? by_step["fades"] : 0.0);
    std::printf("  work %.2f s\n", work);
    std::printf("  processor time of the build: main thread %.2f s, all threads %.2f s\n",
                cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - main_cpu_start,
                cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_cpu_start);
    std::printf("  loading screen: %d redraws, %d more left out with their picture still on screen; %d of the "
                "landscape's took %.1f ms\n",
                loading_screen_redraws - redraws_before, loading_screen_repeats - repeats_before, loading_timed,
                1e3 * loading_seconds);
    std::printf("  draws after the seed %lld\n", static_cast<long long>(count_draws(level_seed(level_number), end_state)));
    std::printf("  resident %ld MB, peak %ld MB\n", resident_kb() / 1024, peak_kb() / 1024);
    std::printf("level %d digest %016llx\n", level_number,
                static_cast<unsigned long long>(digest_level(world, id_base)));
    LevelTime t;
    t.level = level_number;
    std::memcpy(t.code, current_level_code.letters, 4);
    t.seconds = total;
    t.work_seconds = work;
    t.redraws = loading_screen_redraws - redraws_before;
    // Strictly greater, so on a tie the earlier step in order is kept.
    for (const std::string& name : order)
        if (by_step[name] > t.slowest_step_seconds) t.slowest_step = name, t.slowest_step_seconds = by_step[name];
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    construct_program_records();  // as main does first
    construct_particle_pools();
    // Levels 0 and 1 unless both FIRST and LAST are given; any other count of arguments, a
    // negative FIRST or a LAST below FIRST ends with status 2.
    int32_t first = 0, last = 1;
    if (argc == 3) {
        first = std::atoi(argv[1]);
        last = std::atoi(argv[2]);
    }
    if (argc != 1 && (argc != 3 || first < 0 || last < first)) {
        std::fprintf(stderr, "usage: bench_level_build [FIRST LAST]\n");
        return 2;
    }
    plat::start_parallel_pool();
    // The one window stands for both the window and the device context before start-up.
    plat::WindowHandle window = open_sized_bench_window("quelb level build bench", 1280, 1024);
    if (!window) return 1;
    AppWindow app;
    app.hwnd = app.hdc = window;
    app_hdc_ref = &app.hdc;
    app_hwnd = window;
    start_bench_program(&app, 1280, 1024);
    std::printf("after start-up: resident %ld MB, peak %ld MB\n", resident_kb() / 1024, peak_kb() / 1024);
    // The first frame: the object library (its bounds, point shapes, textures, curve table and
    // lists) and the title.
    app.run_frame(window);
    std::printf("after the first frame: resident %ld MB, peak %ld MB\n", resident_kb() / 1024, peak_kb() / 1024);
    // The probes go in only after the first frame, so the object library's work there stays out of
    // the steps.
    level_build_step_probe = record_step;
    // The old progress hook is kept so timed_loading_screen can call through to it.
    inner_loading_hook = model_hooks.show_progress;
    model_hooks.show_progress = timed_loading_screen;
    landscape_step_probe = record_landscape_step;
    std::vector<LevelTime> times;
    // Levels past the table advance the code of the level before, so those before FIRST pass
    // through the code choice without a build.
    if (first >= level_code_table_size) choose_current_level_code(level_code_table_size - 1);
    for (int32_t n = level_code_table_size; n < first; ++n) choose_current_level_code(n);
    for (int32_t n = first; n <= last; ++n) times.push_back(build_and_report(n));
    // The summary: a stalled level shows at a glance against the median.
    std::vector<double> seconds;
    for (const LevelTime& t : times) seconds.push_back(t.seconds);
    std::sort(seconds.begin(), seconds.end());
    // The middle value, or the mean of the two middle ones: builds of 1, 2, 3 and 4 s give 2.5 s.
    const double median = seconds.size() % 2 ? seconds[seconds.size() / 2]
                                             : 0.5 * (seconds[seconds.size() / 2 - 1] + seconds[seconds.size() / 2]);
    // std::max_element returns the first of equal largest, so ties go to the earliest level.
    const LevelTime& worst = *std::max_element(
        times.begin(), times.end(), [](const LevelTime& a, const LevelTime& b) { return a.seconds < b.seconds; });
    std::printf("summary of levels %d-%d: median whole build %.2f s; slowest level %d (%.4s) %.2f s (%.1fx the median, "
                "%d loading-screen redraws), its slowest step \"%s\" %.2f s\n",
                first, last, median, worst.level, worst.code, worst.seconds, worst.seconds / median, worst.redraws,
                worst.slowest_step.c_str(), worst.slowest_step_seconds);
    std::vector<double> work;
    for (const LevelTime& t : times) work.push_back(t.work_seconds);
    std::sort(work.begin(), work.end());
    const double work_median =
        work.size() % 2 ? work[work.size() / 2] : 0.5 * (work[work.size() / 2 - 1] + work[work.size() / 2]);
    const LevelTime& worst_work = *std::max_element(
        times.begin(), times.end(), [](const LevelTime& a, const LevelTime& b) { return a.work_seconds < b.work_seconds; });
    std::printf("work beside the fades: median %.2f s; slowest level %d (%.4s) %.2f s (%.1fx the median)\n", work_median,
                worst_work.level, worst_work.code, worst_work.work_seconds, worst_work.work_seconds / work_median);
    // Prints the slowest level's whole build time.
    std::printf("total %.3f\n", worst.seconds);
    return 0;
}
