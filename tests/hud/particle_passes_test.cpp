// The particle passes: which particles a pass draws and steps, the render job and the GL state
// around it, the sprite batches, what each emitter's particles draw in the effect pass, and the
// passes of several threads over the pools.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "gl/layer_state_support.h"
#include "gl/line_buffer.h"
#include "gl/quad_list.h"
#include "hud/particle_drawing.h"
#include "hud/particle_emitters.h"
#include "hud/particle_passes.h"
#include "hud_test_support.h"
#include "models/model_library.h"
#include "particle_test_support.h"

namespace {

using namespace particletest;

using ParticlePassTest = ParticleRecordingTest;

Particle moving(int16_t kind, float life = 1.0f) {
    Particle p = make_particle(kind);
    p.life = life;
    p.decay = 0.1f;
    p.velocity[0] = 1.0f;
    p.colour[0] = 1.0f;
    return p;
}

struct Op {
    uint8_t op;
    int32_t param;
    bool operator==(const Op&) const = default;
};

std::vector<Op> state_ops() {
    std::vector<Op> out;
    for (const RenderOp& e : hudtest::recorded_ops()) out.push_back(Op{e.op, e.op == draw_quad ? 0 : e.param});
    return out;
}

TEST_F(ParticlePassTest, StepOnlyPassStepsTheSlotsBelowTheLiveCount) {
    for (int i = 0; i < 3; ++i) spawn_at_next(&effect_particles, moving(1));
    effect_particles.particles[0].life = -1.0f;
    step_particle(&effect_particles.particles[0], 0, 0);
    ASSERT_EQ(effect_particles.live_count, 2);
    run_particle_pass(&effect_particles, 0, 1, 1);
    EXPECT_FLOAT_EQ(effect_particles.particles[1].position[0], 0.6f);
    EXPECT_EQ(effect_particles.particles[2].position[0], 0.0f);  // live, but at slot 2
    EXPECT_EQ(queue_length.load(), 0u);
    EXPECT_EQ(line_buffer_index, 0);
    EXPECT_EQ(render_job_counter, first_frame_job - 1);
}

TEST_F(ParticlePassTest, JobPassOverAnEmptyPoolStillOpensAndClosesAJob) {
    run_particle_pass(&effect_particles, 0, 0, 1);
    const std::vector<Op> expected = {{disable_cap, GL_LIGHTING}, {disable_cap, GL_FOG}, {enable_cap, GL_LIGHTING},
                                      {enable_cap, GL_FOG}};
    EXPECT_EQ(state_ops(), expected);
    EXPECT_EQ(render_job_counter, first_frame_job);
    ASSERT_EQ(array_op_count, 1u);
    EXPECT_EQ(array_op_list[0].op, job_points);
    EXPECT_EQ(array_op_list[0].param, first_frame_job);
    EXPECT_EQ(render_job_count[first_frame_job], 0);
    EXPECT_EQ(lighting_off_guard, 0);
}

TEST_F(ParticlePassTest, EffectPassDrawsEveryKindAndItsPointsFormTheJob) {
    spawn_at_next(&effect_particles, moving(1, 0.5f));
    spawn_at_next(&effect_particles, moving(3));
    spawn_at_next(&effect_particles, moving(2, 0.25f));
    spawn_at_next(&effect_particles, moving(31));  // a batch kind in the effect pool draws too
    run_particle_pass(&effect_particles, 0, 0, 1);
    EXPECT_EQ(render_job_count[first_frame_job], 2);
    EXPECT_EQ(line_buffer.colors[0], 0.5f);
    EXPECT_EQ(line_buffer.colors[3], 0.25f);
    EXPECT_EQ(state_ops().size(), 5u);  // the cross among the four state ops
    EXPECT_EQ(effect_particles.quad_count, 1);
    for (int32_t s = 0; s < 4; ++s) EXPECT_FLOAT_EQ(effect_particles.particles[s].position[0], 0.6f) << s;
}

TEST_F(ParticlePassTest, AmbientJobPassBlendsTheSmallKindsThenDrawsTheBatchesAndLeavesThemAlone) {
    Particle sprite = moving(13);
    spawn_at_next(&ambient_particles, sprite);
    spawn_at_next(&ambient_particles, moving(30));
    spawn_at_next(&ambient_particles, moving(31));
    ambient_particles.quad_count = 5;
    ambient_particles.point_count = 6;
    run_particle_pass(&ambient_particles, 1, 0, 1);
    const std::vector<Op> expected = {{disable_cap, GL_LIGHTING}, {disable_cap, GL_FOG}, {enable_cap, GL_BLEND},
                                      {begin_soft_alpha, 0}, {draw_quad, 0}, {draw_ambient_batches, 0},
                                      {end_soft_alpha, 0}, {disable_cap, GL_BLEND}, {enable_cap, GL_LIGHTING},
                                      {enable_cap, GL_FOG}};
    EXPECT_EQ(state_ops(), expected);
    EXPECT_EQ(array_op_count, 1u);
    EXPECT_EQ(ambient_particles.quad_count, 5);
    EXPECT_EQ(ambient_particles.point_count, 6);
    EXPECT_FLOAT_EQ(ambient_particles.particles[0].position[0], 0.6f);
    EXPECT_EQ(ambient_particles.particles[1].position[0], 0.0f);
    EXPECT_EQ(ambient_particles.particles[2].position[0], 0.0f);
}

TEST_F(ParticlePassTest, BatchPassDrawsOnlyTheBatchKindsAndNoGl) {
    spawn_at_next(&ambient_particles, moving(3));
    spawn_at_next(&ambient_particles, moving(13));
    Particle mote = moving(31);
    mote.colour[1] = 1.0f;
    spawn_at_next(&ambient_particles, mote);
    run_ambient_batch_pass();
    EXPECT_EQ(queue_length.load(), 0u);
    EXPECT_EQ(render_job_counter, first_frame_job - 1);
    EXPECT_EQ(ambient_particles.quad_count, 1);
    EXPECT_EQ(ambient_particles.point_count, 0);
    EXPECT_EQ(ambient_particles.particles[0].position[0], 0.0f);
    EXPECT_FLOAT_EQ(ambient_particles.particles[2].position[0], 0.6f);
}

TEST_F(ParticlePassTest, BatchEntriesStoreColourBytesOfValueTimes254AndAHalf) {
    struct Case {
        float colour[3];
        float alpha;
        uint8_t bytes[4];
    };
    const Case cases[] = {{{1.0f, 1.0f, 1.0f}, 1.0f, {254, 254, 254, 254}},
                          {{0.5f, 0.0f, 0.999f}, 0.05f, {127, 0, 254, 12}}};
    const float v[4][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}};
    ParticlePool* pool = &ambient_particles;
    pool->quad_count = 0;
    pool->point_count = 0;
    for (const Case& c : cases) {
        add_particle_quad(pool, v, c.colour, c.alpha);
        add_particle_point(pool, v[1], c.colour);
    }
    ASSERT_EQ(pool->quad_count, 2);
    ASSERT_EQ(pool->point_count, 2);
    for (int q = 0; q < 2; ++q) {
        for (int corner = 0; corner < 4; ++corner)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(pool->quad_colours[16 * q + 4 * corner + k], cases[q].bytes[k]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(pool->point_colours[4 * q + k], cases[q].bytes[k]);
        EXPECT_EQ(pool->point_colours[4 * q + 3], 254);
        EXPECT_EQ(pool->point_vertices[3 * q + 2], 5.0f);
    }
    EXPECT_EQ(pool->quad_vertices[12 + 11], 11.0f);
    // A full batch drops the entry.
    pool->quad_count = particle_batch_quads;
    pool->point_count = particle_batch_points;
    add_particle_quad(pool, v, cases[0].colour, 1.0f);
    add_particle_point(pool, v[0], cases[0].colour);
    EXPECT_EQ(pool->quad_count, particle_batch_quads);
    EXPECT_EQ(pool->point_count, particle_batch_points);
    pool->quad_count = pool->point_count = 0;
}

TEST_F(ParticlePassTest, AParticleBelowZeroIsDrawnOnceMoreThenFreedAndNotDrawnAgain) {
    Particle p = moving(1, -0.05f);
    spawn_at_next(&effect_particles, p);
    run_particle_pass(&effect_particles, 0, 0, 1);
    EXPECT_EQ(render_job_count[first_frame_job], 1);
    EXPECT_EQ(effect_particles.live_count, 0);
    run_particle_pass(&effect_particles, 0, 0, 1);
    EXPECT_EQ(render_job_count[first_frame_job + 1], 0);
}

// Mended: once the frame's 480 jobs are used up a pass goes on without one; its points are not
// drawn, everything else is, and every particle is stepped.
TEST_F(ParticlePassTest, PassWithTheFramesJobsUsedUpDropsItsPointsAndGoesOn) {
    spawn_at_next(&effect_particles, moving(1));
    spawn_at_next(&effect_particles, moving(3));
    render_job_counter = render_job_slots - 1;
    const int32_t points = line_buffer_index;
    run_particle_pass(&effect_particles, 0, 0, 1);
    EXPECT_EQ(render_job_counter, render_job_slots - 1);
    EXPECT_EQ(line_buffer_index, points) << "its points are left out";
    EXPECT_EQ(array_op_count, 0u);
    EXPECT_EQ(state_ops().size(), 5u);  // lighting and fog off and on, and the cross
    EXPECT_EQ(lighting_off_guard, 0);
    EXPECT_FLOAT_EQ(effect_particles.particles[0].life, 0.9f);
    EXPECT_FLOAT_EQ(effect_particles.particles[1].life, 0.9f);
    append_line_buffer_point(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(line_buffer_index, points + 3) << "the pass closed its dropped job";
}

// What one effect pass records for each emitter's particles: the points of the job, the list
// calls and the quads.
TEST_F(ParticlePassTest, EachEmittersParticlesDrawInTheEffectPass) {
    WorldZone zone(4);
    Craft craft{};
    craft.zone = zone.zone.get();
    craft.radius = 5.0f;
    const float at2[2] = {10.0f, 20.0f};
    const float at3[3] = {10.0f, 20.0f, 30.0f};
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    struct Row {
        const char* name;
        std::function<void()> emit;
        int32_t points, calls;
    };
    const Row rows[] = {
        {"ring", [&] { emit_particle_ring(at2, 30.0f, 4); }, 0, 158},
        {"fast", [&] { emit_particle_ring_fast(at2, 10.0f, 30.0f, grey, 4, 1); }, 210, 0},
        {"sparse", [&] { emit_particle_ring_sparse(at2, 10.0f, 30.0f, grey, 4); }, 63, 0},
        {"wide", [&] { emit_particle_ring_wide(at2, 10.0f, 30.0f, grey, 4); }, 0, 105},
        {"dense", [&] { emit_particle_ring_dense(at2, 10.0f, 30, 4); }, 210, 0},
        {"spiral", [&] { emit_particle_spiral(at3, up, 25.0f, 60.0f, 5.0f, 5.0f, 4, true); }, 500, 0},
        {"objects", [&] { emit_object_particles(at3, 100, 200.0f, 1, 4); }, 0, 100},
        {"orbit", [&] { emit_orbit_particles(3, 40, at2, 0.0f, 4); }, 0, 68},
        {"craft", [&] { emit_craft_particle(&craft); }, 0, 4},
        {"sparks", [&] { spawn_particle_burst(&model_library, at3, 50.0f, 2, BurstMode::sparks, 4); }, 4, 2},
        {"objects burst", [&] { spawn_particle_burst(&model_library, at3, 50.0f, 2, BurstMode::objects, 4); }, 0, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset_particle_pools();
        reset_render_pass();
        reset_render_jobs();
        row.emit();
        reset_render_pass();
        run_particle_pass(&effect_particles, 0, 0, 1);
        EXPECT_EQ(render_job_count[first_frame_job], row.points);
        int32_t calls = 0;
        for (const RenderOp& e : hudtest::recorded_ops()) calls += e.op == call_list;
        EXPECT_EQ(calls, row.calls);
    }
}

// Mended: a creature ring whose creature stands over 50 from the origin ends. Its life is set
// to 0 and the step that follows frees it, where a life of 0 alone would be aged below 0 and
// kept, so that a far creature once filled the pool with rings that never went.
TEST_F(ParticlePassTest, CreatureRingsOfAFarCreatureAreFreedAndDoNotFillThePool) {
    struct Case {
        Vec3 centre;
        int32_t live_after_a_pass;  // of 105
        int32_t list_calls;
    };
    const Case cases[] = {{Vec3{60.0f, 0.0f, 0.0f}, 0, 0}, {Vec3{30.0f, 40.0f, 0.0f}, 105, 105}};
    const float at[2] = {0.0f, 0.0f};
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centre.x);
        reset_particle_pools();
        reset_render_pass();
        for (Creature& k : world.creature_set.creatures) {
            k.centre[0] = c.centre.x;
            k.centre[1] = c.centre.y;
            k.centre[2] = c.centre.z;
        }
        emit_particle_ring_wide(at, 0.0f, 0.0f, grey, -1);
        ASSERT_EQ(effect_particles.live_count, 105);
        run_particle_pass(&effect_particles, 0, 0, 1);
        int32_t calls = 0;
        for (const RenderOp& e : hudtest::recorded_ops()) calls += e.op == call_list;
        EXPECT_EQ(calls, c.list_calls);
        EXPECT_EQ(effect_particles.live_count, c.live_after_a_pass);
    }
    // Frame after frame of rings from a far creature leave the pool empty.
    for (Creature& k : world.creature_set.creatures) k.centre[0] = 60.0f;
    reset_particle_pools();
    for (int frame = 0; frame < 50; ++frame) {
        emit_particle_ring_wide(at, 0.0f, 0.0f, grey, -1);
        reset_render_pass();
        run_particle_pass(&effect_particles, 0, 0, 1);
    }
    EXPECT_EQ(effect_particles.live_count, 0);
    // Back within 50: a ring is drawn again.
    for (Creature& k : world.creature_set.creatures) k.centre[0] = k.centre[1] = k.centre[2] = 0.0f;
}

// The simulation worker's batch pass and the first frame's step-only passes on the scene worker
// step the ambient pool at the same time while a third thread spawns into it: the walks take
// turns, so no particle is freed twice and the free list stays exact.
TEST(ParticleThreads, WarmUpStepsAndTheBatchPassTakeTurnsOverTheAmbientPool) {
    reset_particle_pools();
    constexpr int32_t spawns = 6000;
    std::atomic<bool> spawning{true};
    std::thread spawner([&] {
        Particle t = make_particle(30);
        t.decay = 0.25f;
        t.group = particle_group_landscape;
        for (int32_t i = 0; i < spawns; ++i) {
            t.position[0] = float(i);
            spawn_particle(&ambient_particles, &t, -1);
            if (i % 100 == 0) std::this_thread::yield();
        }
        spawning.store(false, std::memory_order_relaxed);
    });
    std::thread warm_up([&] {
        while (spawning.load(std::memory_order_relaxed)) run_particle_pass(&ambient_particles, 1, 1, 0);
    });
    while (spawning.load(std::memory_order_relaxed)) run_ambient_batch_pass();
    spawner.join();
    warm_up.join();
    for (int i = 0; i < 10; ++i) run_ambient_batch_pass();
    EXPECT_EQ(ambient_particles.live_count, 0);
    EXPECT_EQ(ambient_particles.free_position, 0);
    EXPECT_EQ(ambient_particles.group_live[particle_group_landscape], 0);
    std::vector<int32_t> slots(ambient_particles.free_slots, ambient_particles.free_slots + particle_pool_capacity);
    std::sort(slots.begin(), slots.end());
    for (int32_t i = 0; i < particle_pool_capacity; ++i) ASSERT_EQ(slots[i], i);
    reset_particle_pools();
}

// One frame's order of the particle work, three threads: the simulation worker batches the
// ambient pool while the main thread spawns the dual ring into both pools; then the scene
// worker runs the effect pass. Frames hand over by joining, as the frame's events do.
TEST(ParticleThreads, DualRingSpawnsWhileTheBatchPassRunsThenTheEffectPassRecords) {
    reset_particle_pools();
    reset_gl_layer_state();
    const float centre[3] = {0.0f, 0.0f, -20.0f};
    for (int frame = 0; frame < 30; ++frame) {
        std::thread simulation([] { run_ambient_batch_pass(); });
        emit_dual_ring_particles(centre);
        simulation.join();
        std::thread scene([] {
            reset_render_pass();
            reset_render_jobs();
            deferred_draw_mode = 1;
            run_particle_pass(&effect_particles, 0, 0, 1);
            deferred_draw_mode = 0;
        });
        scene.join();
    }
    // Decay 0.01: all thirty frames of eight are alive in each pool; the last batch holds the
    // motes of the frames before and those of its own frame that were spawned in time.
    EXPECT_EQ(ambient_particles.live_count, 240);
    EXPECT_EQ(effect_particles.live_count, 240);
    EXPECT_GE(ambient_particles.quad_count, 232);
    EXPECT_LE(ambient_particles.quad_count, 240);
    reset_gl_layer_state();
    reset_particle_pools();
}

}  // namespace
