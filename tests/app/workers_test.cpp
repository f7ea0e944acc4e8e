#include <gtest/gtest.h>

#include <atomic>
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
std::atomic<int> creatures_at{0}, sim_particles_at{0}, pass1_at{0}, pass2_particles_at{0},
    pass2_ambient_at{0}, pass2_blended_at{0};
std::atomic<int> texture_halves{0};
std::atomic<bool> recorded_in_deferred_mode{false};

void mark(std::atomic<int>& at) { at = ++step_clock; }

void hook_creatures() {
    plat::sleep_ms(20);  // pass 2 must wait for this
    mark(creatures_at);
}
void hook_sim_particles() {
    plat::sleep_ms(20);
    mark(sim_particles_at);
}
void hook_texture_half(int) {
    plat::sleep_ms(30);
    ++texture_halves;
}
void hook_pass1() {
    recorded_in_deferred_mode = deferred_draw_mode == 1;
    mark(pass1_at);
}
void hook_pass2_particles() { mark(pass2_particles_at); }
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
        worker_hooks.scene_pass_2_ambient = hook_pass2_ambient;
        worker_hooks.scene_pass_2_blended = hook_pass2_blended;
    }
    void SetUp() override {
        GlProgramTest::SetUp();
        static bool started = false;
        if (!started) {
            start_worker_threads();
            started = true;
        }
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

TEST_F(WorkersTest, StaleDoneEventsAreResetBeforeTheWorkersWake) {
    // The previous frame left its done events set. The workers take tens of milliseconds in
    // their hooks, so right after the go events none of them can be set by this frame.
    plat::set_event(sim_done_event);
    plat::set_event(half_done_event);
    plat::set_event(sim_half_event);
    start_worker_frame();
    EXPECT_FALSE(plat::wait_event(sim_half_event, 0));
    EXPECT_FALSE(plat::wait_event(sim_done_event, 0));
    EXPECT_FALSE(plat::wait_event(half_done_event, 0));
    run_recorded_scene_pass(1);
    run_recorded_scene_pass(2);
    EXPECT_GT(pass2_particles_at.load(), creatures_at.load());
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
