#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gl/render_queue.h"
#include "gl/gl_wrappers.h"
#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "app/workers.h"
#include "app/start_up.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/textures/level_texture.h"
#include "world/world.h"
#include <cstring>
#include <memory>
#include "support/gl_fixture.h"

namespace {

// What the workers did, in order, as seen from their hooks.
std::atomic<int> step_clock{0};
std::atomic<int> creatures_at{0}, sim_particles_at{0}, pass1_at{0}, pass2_particles_at{0}, pass2_craft_at{0},
    pass2_marks_at{0}, pass2_ambient_at{0}, pass2_blended_at{0};
// The shader stack depth each pass 2 step ran under.
std::atomic<int> particles_depth{-1}, craft_depth{-1}, marks_depth{-1};
std::atomic<int> texture_halves{0};
std::atomic<bool> recorded_in_deferred_mode{false};
// Set: the simulation and half workers go on; reset: they stop inside their first step.
plat::Event* workers_may_go = plat::create_event(true, true);

void mark(std::atomic<int>& at) { at = ++step_clock; }

// A wrong order is a pass 2 step that does not wait for the worker step before it: nothing
// can be waited for there, so the workers' steps sleep, giving such a pass 2 the time to run
// ahead and show in the marks. A correct pass 2 waits whatever the sleeps last.
void hook_creatures() {
    plat::wait_event(workers_may_go, plat::WAIT_FOREVER);
    plat::sleep_ms(20);
    mark(creatures_at);
}
void hook_sim_particles() {
    plat::sleep_ms(20);
    mark(sim_particles_at);
}
void hook_texture_half(int) {
    plat::wait_event(workers_may_go, plat::WAIT_FOREVER);
    plat::sleep_ms(30);
    ++texture_halves;
}
void hook_pass1() {
    recorded_in_deferred_mode = deferred_draw_mode == 1;
    mark(pass1_at);
}
void hook_pass2_particles() {
    particles_depth = shader_stack_depth;
    mark(pass2_particles_at);
}
void hook_pass2_craft() {
    craft_depth = shader_stack_depth;
    mark(pass2_craft_at);
}
void hook_pass2_marks() {
    marks_depth = shader_stack_depth;
    mark(pass2_marks_at);
}
void hook_pass2_ambient() { mark(pass2_ambient_at); }
void hook_pass2_blended() { mark(pass2_blended_at); }

class WorkersTest : public gltest::GlProgramTest {
protected:
    static void SetUpTestSuite() {
        worker_hooks.simulation_creatures = hook_creatures;
        worker_hooks.simulation_particles = hook_sim_particles;
        worker_hooks.level_texture_half = hook_texture_half;
        worker_hooks.scene_pass_1 = hook_pass1;
        worker_hooks.scene_pass_2_particles = hook_pass2_particles;
        worker_hooks.scene_pass_2_craft = hook_pass2_craft;
        worker_hooks.scene_pass_2_mark_blobs = hook_pass2_marks;
        worker_hooks.scene_pass_2_ambient = hook_pass2_ambient;
        worker_hooks.scene_pass_2_blended = hook_pass2_blended;
    }
    void SetUp() override {
        GlProgramTest::SetUp();
        static bool started = false;
        if (!started) {
            // As the program starts them: from a main thread placed on processor 1.
            plat::set_thread_processor(nullptr, 1);
            start_worker_threads();
            plat::release_thread_processor();
            started = true;
        }
        plat::set_event(workers_may_go);
        // As in a level: the base program is the fragment program.
        current_shader_state.base_shader_mode = 1;
        begin_render_frame();
    }
};

TEST_F(WorkersTest, SceneWorkerIsReadyAtOnce) {
    EXPECT_TRUE(plat::wait_event(scene_ready_event, 2000));
}

TEST_F(WorkersTest, PassesFollowTheHandOffOrder) {
    for (int frame = 0; frame < 3; ++frame) {
        step_clock = 0;
        texture_halves = 0;
        start_worker_frame();
        run_recorded_scene_pass(1);
        EXPECT_TRUE(recorded_in_deferred_mode);
        EXPECT_EQ(deferred_draw_mode, 0);
        run_recorded_scene_pass(2);
        // Pass 2 drew its particles only after the creatures, the ambient pool only after the
        // simulation worker, the blended effects only after both texture halves.
        EXPECT_GT(pass2_particles_at.load(), creatures_at.load()) << frame;
        EXPECT_GT(pass2_ambient_at.load(), sim_particles_at.load()) << frame;
        EXPECT_EQ(texture_halves.load(), 2) << frame;
        EXPECT_GT(pass2_blended_at.load(), pass2_ambient_at.load()) << frame;
        EXPECT_GT(pass2_particles_at.load(), pass1_at.load()) << frame;
        EXPECT_FALSE(plat::wait_event(scene_done_event, 0)) << "the game frame resets it";
    }
}

// Effect particles under a state of their own, the craft pass under none, the mark blobs
// under one of their own again.
TEST_F(WorkersTest, Pass2PushesAroundParticlesAndMarkBlobsButNotTheCraft) {
    start_worker_frame();
    run_recorded_scene_pass(1);
    run_recorded_scene_pass(2);
    EXPECT_LT(pass2_particles_at.load(), pass2_craft_at.load());
    EXPECT_LT(pass2_craft_at.load(), pass2_marks_at.load());
    EXPECT_LT(pass2_marks_at.load(), pass2_ambient_at.load());
    EXPECT_EQ(particles_depth.load(), 1);
    EXPECT_EQ(craft_depth.load(), 0);
    EXPECT_EQ(marks_depth.load(), 1);
}

TEST_F(WorkersTest, StaleDoneEventsAreResetBeforeTheWorkersWake) {
    // The previous frame left its done events set; the workers are held inside their first
    // step, so none of them can be set by this frame yet.
    plat::reset_event(workers_may_go);
    plat::set_event(sim_done_event);
    plat::set_event(half_done_event);
    plat::set_event(sim_half_event);
    start_worker_frame();
    EXPECT_FALSE(plat::wait_event(sim_half_event, 0));
    EXPECT_FALSE(plat::wait_event(sim_done_event, 0));
    EXPECT_FALSE(plat::wait_event(half_done_event, 0));
    plat::set_event(workers_may_go);
    run_recorded_scene_pass(1);
    run_recorded_scene_pass(2);
    EXPECT_GT(pass2_particles_at.load(), creatures_at.load());
}

// ---- Wake-ups and placement, read from /proc -------------------------------------------------

long voluntary_switches(plat::Thread* thread) {
    std::ifstream status("/proc/self/task/" + std::to_string(plat::thread_system_id(thread)) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// Idle workers sleep through events that are not theirs: here one set 20,000 times, each
// waking the thread that waits on it, as the sound device's notifications wake the audio thread.
TEST_F(WorkersTest, IdleWorkersSleepThroughOtherEvents) {
    plat::Thread* const workers[3] = {scene_worker, simulation_worker, half_worker};
    ASSERT_TRUE(plat::wait_event(scene_ready_event, 2000));  // every worker is at its wait
    plat::Event* tick = plat::create_event(false, false);
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        while (!stop) plat::wait_event(tick, 50);
    });
    long before[3];
    for (int i = 0; i < 3; ++i) before[i] = voluntary_switches(workers[i]);
    const int64_t start = plat::perf_counter();
    for (int n = 0; n < 20000; ++n) {
        plat::set_event(tick);
        if (n % 16 == 0) std::this_thread::yield();
    }
    plat::sleep_ms(100);  // time for a worker woken by mistake to be counted: nothing marks it
    const double seconds = double(plat::perf_counter() - start) / double(plat::perf_frequency());
    for (int i = 0; i < 3; ++i) {
        const long woke = voluntary_switches(workers[i]) - before[i];
        ASSERT_GE(before[i], 0);
        std::printf("worker %d: %ld wake-ups in %.2f s\n", i, woke, seconds);
        EXPECT_LE(woke, 2) << "worker " << i;
    }
    stop = true;
    waiter.join();
    plat::destroy_event(tick);
}

cpu_set_t affinity_of(plat::Thread* thread) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(plat::thread_system_id(thread), sizeof set, &set);
    return set;
}

// Each worker is on its processor where that exists and is not the main thread's, and free
// to run on every processor otherwise. Returns what is wrong, or nothing.
std::string misplaced_workers() {
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);  // this test keeps the process's processors
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    const struct { plat::Thread* thread; int processor; } workers[3] = {
        {scene_worker, 2}, {simulation_worker, 3}, {half_worker, 1}};
    std::string wrong;
    for (const auto& w : workers) {
        cpu_set_t want;
        CPU_ZERO(&want);
        if (w.processor < int(cpus.size()) && w.processor != 1)
            CPU_SET(cpus[size_t(w.processor)], &want);
        else
            want = all;
        cpu_set_t got = affinity_of(w.thread);
        if (!CPU_EQUAL(&got, &want))
            wrong += "worker for processor " + std::to_string(w.processor) + " runs on " +
                     std::to_string(CPU_COUNT(&got)) + " processors; ";
    }
    return wrong;
}

TEST_F(WorkersTest, WorkersAreNotConfinedToTheMainThreadsProcessor) {
    EXPECT_EQ(misplaced_workers(), "");
}

// With two processors the scene and simulation workers have none of their own and the half
// worker's is the main thread's: all three run anywhere, not beside the main thread only.
TEST_F(WorkersTest, OnTwoProcessorsNoWorkerIsPlaced) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    cpu_set_t saved;
    sched_getaffinity(0, sizeof saved, &saved);
    if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "one processor";
    // The child process starts on the first two processors of this one.
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
        if (CPU_ISSET(c, &saved)) CPU_SET(c, &two), ++n;
    sched_setaffinity(0, sizeof two, &two);
    EXPECT_EXIT(
        {
            const std::string wrong = misplaced_workers();
            std::fprintf(stderr, "%d processors; %s\n", plat::processor_count(), wrong.c_str());
            std::fflush(stderr);
            std::_Exit(plat::processor_count() == 2 && wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^2 processors; \n$");
    sched_setaffinity(0, sizeof saved, &saved);
}

// Several game frames as the game frame runs them: upload the images the workers finished
// last frame, wake the workers, run both passes. Each frame's images are the ones of its level
// and phase, computed half by each worker while the scene passes run.
TEST_F(WorkersTest, LevelTexturesAreRegeneratedEveryFrameByBothWorkers) {
    void (*const saved)(int) = worker_hooks.level_texture_half;
    worker_hooks.level_texture_half = generate_level_texture_of_frame;
    LevelTexture& lt = model_library.level_texture;
    auto expected = std::make_unique<LevelTexture>();
    for (int frame = 0; frame < 6; ++frame) {
        level = frame;
        animation_phase[2] = 0.13f * float(frame);
        upload_level_textures(&model_library);
        EXPECT_NE(lt.texture_name_a, 0);
        EXPECT_NE(lt.texture_name_a, lt.texture_name_b);
        start_worker_frame();
        run_recorded_scene_pass(1);
        run_recorded_scene_pass(2);
        generate_level_texture_half(expected.get(), 0, frame, 0.13f * float(frame));
        generate_level_texture_half(expected.get(), 1, frame, 0.13f * float(frame));
        EXPECT_EQ(0, std::memcmp(lt.image_a, expected->image_a, sizeof lt.image_a)) << frame;
        EXPECT_EQ(0, std::memcmp(lt.image_b, expected->image_b, sizeof lt.image_b)) << frame;
    }
    // Name A is bound on unit 1.
    GLint bound = 0;
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_EQ(bound, lt.texture_name_a);
    worker_hooks.level_texture_half = saved;
    level = 0;
}

}  // namespace
