// The particle pools: the free list, the drop at 30,000, the group counters, the seeds of a
// reset, the step and the child chain, and spawns from several threads into the ambient pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "hud/particle_passes.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "particle_test_support.h"
#include "math/random_stream.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

using particletest::FixedDraws;
using particletest::live_slots;
using particletest::make_particle;

// Each test starts the same way: the C random stream is seeded with 1, set_live_rand is turned on,
// and both pools are reset. TearDown resets the pools again, so a test that fills a pool or leaves
// odd counters does not carry them into the next test.
class ParticlePoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        crt_srand(1);
        set_live_rand(true);
        reset_particle_pools();
    }
    void TearDown() override { reset_particle_pools(); }

    // Spawns n copies of a template into the pool; returns the slots they took.
    static std::vector<int32_t> spawn_n(ParticlePool* pool, int32_t n, int32_t group = -1) {
        std::vector<int32_t> slots;
        Particle t = make_particle();
        t.group = group;
        for (int32_t i = 0; i < n; ++i) {
            // The slot a spawn will take has to be read before spawn_particle runs, because the
            // spawn moves free_position on. While the pool has room that slot is
            // free_slots[free_position]. At particle_pool_capacity live particles the spawn is
            // dropped, and the -1 keeps a dropped spawn out of the returned list.
            const int32_t next = pool->live_count < particle_pool_capacity ? pool->free_slots[pool->free_position] : -1;
            spawn_particle(pool, &t, -1);
            if (next >= 0) slots.push_back(next);
        }
        return slots;
    }
    // Frees a slot the way the step does: a life below 0.
    static void free_slot(ParticlePool* pool, int32_t slot) {
        pool->particles[slot].life = -1.0f;
        // The last argument tells the step which pool the slot is in: 1 for the ambient pool and 0
        // for the effect pool. Every direct step_particle call below passes it the same way.
        step_particle(&pool->particles[slot], slot, pool == &ambient_particles ? 1 : 0);
    }
};

TEST_F(ParticlePoolTest, ConstructedPoolsAreEmptyAndOnlyTheAmbientOneLocks) {
    for (const ParticlePool* pool : {&effect_particles, &ambient_particles}) {
        EXPECT_EQ(pool->live_count, 0);
        EXPECT_EQ(pool->free_position, 0);
        EXPECT_TRUE(live_slots(*pool).empty());
        // The free list starts out as the identity, so fresh spawns take slots 0, 1, 2 in order.
        // Checking 0, 1 and 29999 covers both ends of the 30000 slots.
        for (int32_t i : {0, 1, 29999}) EXPECT_EQ(pool->free_slots[i], i);
        EXPECT_NE(pool->quad_vertices, nullptr);
        EXPECT_NE(pool->point_colours, nullptr);
    }
    EXPECT_EQ(effect_particles.uses_lock, 0);
    EXPECT_EQ(ambient_particles.uses_lock, 1);
}

TEST_F(ParticlePoolTest, FreeListIsLastInFirstOut) {
    EXPECT_EQ(spawn_n(&effect_particles, 3), (std::vector<int32_t>{0, 1, 2}));
    free_slot(&effect_particles, 0);
    EXPECT_EQ(live_slots(effect_particles), (std::vector<int32_t>{1, 2}));
    // live_count is a count, not a bound on the slots. After slot 0 is freed the count is 2, but
    // the live particles sit at slots 1 and 2.
    EXPECT_EQ(effect_particles.live_count, 2);  // a live particle at slot 2, not below the count
    EXPECT_EQ(spawn_n(&effect_particles, 1), (std::vector<int32_t>{0}));
    EXPECT_EQ(effect_particles.live_count, 3);
    EXPECT_EQ(effect_particles.free_position, 3);
    // Freed 2 then 0: 0 comes back first, then 2, then the untouched 3.
    free_slot(&effect_particles, 2);
    free_slot(&effect_particles, 0);
    // Trace of the free list. After three spawns free_position is 3. Freeing slot 2 drops the
    // position to 2 and stores 2 there. Freeing slot 0 drops it to 1 and stores 0 there. The next
    // three spawns then read positions 1, 2 and 3, which hold 0, 2 and the untouched 3.
    EXPECT_EQ(spawn_n(&effect_particles, 3), (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(ParticlePoolTest, SpawnCopiesTheTemplateAndSetsItsZone) {
    auto zone = std::make_unique<Zone>();
    zone->header.origin[0] = 10.0f;
    zone->header.origin[1] = 20.0f;
    zone->header.origin[2] = 30.0f;
    // zone_slots is world state shared with other tests, so the slot is saved here and put back at
    // the end.
    Zone* saved = world.zone_slots[3];
    world.zone_slots[3] = zone.get();
    Particle t = make_particle(17);
    t.zone_origin[0] = 7.0f;
    t.velocity[1] = 2.5f;
    spawn_particle(&effect_particles, &t, -1);
    EXPECT_EQ(t.zone, -1);
    EXPECT_EQ(t.zone_origin[0], 7.0f);  // untouched without a zone
    // With a zone given, the spawn writes the zone and that zone's header origin into the template
    // itself, not only into the copy. That is why the template's fields are checked after the
    // call.
    spawn_particle(&effect_particles, &t, 3);
    EXPECT_EQ(t.zone, 3);
    EXPECT_EQ(t.zone_origin[0], 10.0f);
    EXPECT_EQ(t.zone_origin[2], 30.0f);
    // The copy is in slot 1 because the first spawn, with no zone, already took slot 0.
    const Particle& p = effect_particles.particles[1];
    EXPECT_TRUE(particle_alive(p));
    EXPECT_EQ(p.kind, ParticleKind::spoke_fan);
    EXPECT_EQ(p.zone, 3);
    EXPECT_EQ(p.zone_origin[1], 20.0f);
    EXPECT_EQ(p.velocity[1], 2.5f);
    EXPECT_EQ(p.seed, t.seed);
    // Only the pool's copy is marked alive; the template's alive flag stays 0.
    EXPECT_EQ(t.alive, 0);
    // An empty slot leaves the origin as it was.
    world.zone_slots[3] = nullptr;
    t.zone_origin[0] = 5.0f;
    spawn_particle(&effect_particles, &t, 3);
    EXPECT_EQ(t.zone_origin[0], 5.0f);
    world.zone_slots[3] = saved;
}

TEST_F(ParticlePoolTest, ThirtyThousandLiveDropTheNextSpawnAndChangeNoCounter) {
    spawn_n(&ambient_particles, 29999, particle_group_landscape);
    EXPECT_EQ(ambient_particles.live_count, 29999);
    spawn_n(&ambient_particles, 1, particle_group_landscape);
    EXPECT_EQ(ambient_particles.live_count, 30000);
    EXPECT_EQ(ambient_particles.group_live[1], 30000);
    Particle t = make_particle();
    t.group = particle_group_island_dust;
    // Group 2 is used for this spawn so the test can show that a dropped spawn raises no group
    // counter either.
    spawn_particle(&ambient_particles, &t, -1);
    EXPECT_EQ(ambient_particles.live_count, 30000);
    EXPECT_EQ(ambient_particles.free_position, 30000);
    EXPECT_EQ(ambient_particles.group_live[1], 30000);
    EXPECT_EQ(ambient_particles.group_live[2], 0);
    // A free makes room again, in the freed slot.
    free_slot(&ambient_particles, 12345);
    EXPECT_EQ(ambient_particles.group_live[1], 29999);
    spawn_particle(&ambient_particles, &t, -1);
    EXPECT_EQ(ambient_particles.particles[12345].group, 2);
    EXPECT_EQ(ambient_particles.group_live[2], 1);
}

TEST_F(ParticlePoolTest, GroupCountersFollowSpawnsAndFrees) {
    const std::vector<int32_t> ones = spawn_n(&effect_particles, 4, 1);
    const std::vector<int32_t> twos = spawn_n(&effect_particles, 2, 2);
    spawn_n(&effect_particles, 3, -1);
    EXPECT_EQ(effect_particles.group_live[1], 4);
    EXPECT_EQ(effect_particles.group_live[2], 2);
    free_slot(&effect_particles, ones[1]);
    free_slot(&effect_particles, twos[0]);
    EXPECT_EQ(read_particle_group_live(effect_particles, 1), 3);
    EXPECT_EQ(read_particle_group_live(effect_particles, 2), 1);
    // Nine particles were spawned and two freed, which leaves 7. The three spawned with group -1
    // are counted only in live_count, in no group counter.
    EXPECT_EQ(read_particle_live_count(effect_particles), 7);
    reset_particle_pool(&effect_particles);
    EXPECT_EQ(effect_particles.group_live[1], 0);
    EXPECT_EQ(effect_particles.live_count, 0);
}

TEST_F(ParticlePoolTest, GroupCounterOutOfRangeEnds737355) {
    // The threadsafe death-test style re-runs the test binary up to the dying statement. That is
    // the gtest style to use when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The counter starts at particle_group_limit, so one more spawn in group 5 takes it outside
    // the allowed range, and the process must end with the expected code and message.
    EXPECT_FATAL_EXIT(
        {
            effect_particles.group_live[5] = particle_group_limit;
            Particle t = make_particle();
            t.group = 5;
            spawn_particle(&effect_particles, &t, -1);
        },
        737355, "particle group count outside 0 to 40000");
    // The counter is forced to 0 under a live group 6 particle, so freeing that particle would
    // take it below 0.
    EXPECT_FATAL_EXIT(
        {
            spawn_n(&effect_particles, 1, 6);
            effect_particles.group_live[6] = 0;
            free_slot(&effect_particles, 0);
        },
        737355, "particle group count outside 0 to 40000");
    // The same code for a group that does not exist.
    EXPECT_FATAL_EXIT(
        {
            Particle t = make_particle();
            t.group = particle_group_count;
            spawn_particle(&effect_particles, &t, -1);
        },
        737355, "particle group out of range");
}

TEST_F(ParticlePoolTest, ResetDrawsEverySeedInSlotOrderHeldTo1Through32767) {
    spawn_n(&effect_particles, 5, 1);
    effect_particles.particles[3].kind = ParticleKind::creature_mote;
    effect_particles.quad_count = 17;
    {
        // The draws are held to 1..32767: 0 becomes 1, -5 becomes 1, 40000 becomes 32767, and 1234
        // and 32767 stay as they are. A cursor of 30000 shows that one seed is drawn for every
        // slot of the pool, not only for the five live ones.
        FixedDraws draws({0, -5, 40000, 1234, 32767});
        reset_particle_pool(&effect_particles);
        EXPECT_EQ(get_random_cursor(), 30000u);
    }
    const int32_t expected[] = {1, 1, 32767, 1234, 32767};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(effect_particles.particles[i].seed, expected[i]) << i;
    const Particle& p = effect_particles.particles[3];
    EXPECT_FALSE(particle_alive(p));
    EXPECT_EQ(p.kind, ParticleKind::creature_mote);  // kinds are not reset
    EXPECT_EQ(p.zone, -1);
    EXPECT_EQ(p.group, -1);
    EXPECT_EQ(p.life, 1.0f);
    EXPECT_EQ(p.child_threshold, 0.5f);
    EXPECT_EQ(p.decay, 0.5f);
    EXPECT_EQ(p.random_turn, 1);
    EXPECT_EQ(effect_particles.quad_count, 17);  // the passes clear the batches
    EXPECT_EQ(effect_particles.group_live[1], 0);
    // After the reset the free list is back to the identity, so the next spawns take slots 0 and 1
    // again.
    EXPECT_EQ(spawn_n(&effect_particles, 2), (std::vector<int32_t>{0, 1}));
}

TEST_F(ParticlePoolTest, RecordResetKeepsKindAndChildTurnAndDrawsOneSeed) {
    Particle p;
    // Filling the record with 0x55 bytes makes any field the reset did not write stand out. Kind
    // and child_turn are set afterwards so the test can show they are kept. The single draw of -3
    // is held up to a seed of 1.
    std::memset(static_cast<void*>(&p), 0x55, sizeof(p));
    p.kind = ParticleKind::creature_list;
    p.child_turn = 0.75f;
    {
        FixedDraws draws({-3});
        reset_particle_record(&p);
        EXPECT_EQ(get_random_cursor(), 1u);
    }
    EXPECT_EQ(p.kind, ParticleKind::creature_list);
    EXPECT_EQ(p.child_turn, 0.75f);
    EXPECT_EQ(p.seed, 1);
    EXPECT_EQ(p.alive, 0);
    EXPECT_EQ(p.spawns_child, 0);
    EXPECT_EQ(p.follows_landscape, 0);
    EXPECT_EQ(p.life, 1.0f);
    EXPECT_EQ(p.child_life_gain, 0.0f);
    EXPECT_EQ(p.list, 0);
    EXPECT_EQ(p.position[2], 0.0f);
    EXPECT_EQ(p.scale[0], 0.0f);
    EXPECT_EQ(p.life_cut, 0);
}

TEST_F(ParticlePoolTest, StepMovesAgesAndFreesBelowZero) {
    Particle t = make_particle();
    t.life = 0.2f;
    t.decay = 0.25f;
    t.velocity[0] = 1.0f;
    t.velocity[1] = 2.0f;
    t.velocity[2] = 3.0f;
    spawn_particle(&effect_particles, &t, -1);
    Particle& p = effect_particles.particles[0];
    step_particle(&p, 0, 0);
    // Each step moves the particle by 0.6 times its velocity, so a velocity of (1, 2, 3) gives
    // (0.6, 1.2, 1.8). Life drops by decay: 0.2 - 0.25 = -0.05. The particle is still alive with
    // that negative life.
    EXPECT_FLOAT_EQ(p.position[0], 0.6f);
    EXPECT_FLOAT_EQ(p.position[1], 1.2f);
    EXPECT_FLOAT_EQ(p.position[2], 1.8f);
    EXPECT_NEAR(p.life, -0.05f, 1e-6);
    EXPECT_TRUE(particle_alive(p));
    // A life already below 0 at the start of a step frees the particle. The freeing step sets life
    // to 0 and does not move it.
    step_particle(&p, 0, 0);
    EXPECT_FALSE(particle_alive(p));
    EXPECT_EQ(p.life, 0.0f);
    EXPECT_FLOAT_EQ(p.position[0], 0.6f);  // not moved
    EXPECT_EQ(effect_particles.live_count, 0);
    // Stepping a slot that is already dead changes no counter, so a repeated step cannot free a
    // slot twice.
    step_particle(&p, 0, 0);  // a dead slot is left alone
    EXPECT_EQ(effect_particles.live_count, 0);
    EXPECT_EQ(effect_particles.free_position, 0);
}

TEST_F(ParticlePoolTest, LifeOfExactlyZeroIsSteppedOnceMoreButACutLifeIsFreed) {
    Particle t = make_particle();
    t.life = 0.0f;
    t.decay = 0.1f;
    spawn_particle(&effect_particles, &t, -1);
    spawn_particle(&effect_particles, &t, -1);
    t.life = std::nanf("");
    spawn_particle(&effect_particles, &t, -1);
    // A life of exactly 0 is not below 0, so the step ages it to -0.1 and keeps it.
    step_particle(&effect_particles.particles[0], 0, 0);
    EXPECT_TRUE(particle_alive(effect_particles.particles[0]));
    EXPECT_NEAR(effect_particles.particles[0].life, -0.1f, 1e-6);
    // A drawer that ends the particle (a creature far away): freed by the step that follows.
    cut_particle_life(&effect_particles.particles[1]);
    step_particle(&effect_particles.particles[1], 1, 0);
    EXPECT_FALSE(particle_alive(effect_particles.particles[1]));
    EXPECT_EQ(effect_particles.particles[1].life_cut, 0);
    // A NaN life counts as below 0.
    step_particle(&effect_particles.particles[2], 2, 0);
    EXPECT_FALSE(particle_alive(effect_particles.particles[2]));
    // Of the three particles spawned, only slot 0 is still live.
    EXPECT_EQ(effect_particles.live_count, 1);
}

TEST_F(ParticlePoolTest, ChildStartsWithClampedLifeAndGainAndSquaredThreshold) {
    struct Case {
        float life, threshold, gain;
        float child_life, child_gain, child_threshold;
    };
    // Child life is the parent's life plus the gain, held to 0..1: 0.5 + 0.9 = 1.4 becomes 1, 0.4
    // - 0.7 = -0.3 becomes 0, and 0.3 + 0.2 = 0.5 stays. The child threshold is the parent's
    // squared: 0.5 gives 0.25 and 0.4 gives 0.16. The child's gain for each case is read from the
    // table.
    const Case cases[] = {
        {0.5f, 0.5f, 0.9f, 1.0f, 0.8f, 0.25f},
        {0.4f, 0.5f, -0.7f, 0.0f, 0.0f, 0.25f},
        {0.3f, 0.4f, 0.2f, 0.5f, 0.2f, 0.16f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        reset_particle_pool(&effect_particles);
        Particle t = make_particle(10);
        t.spawns_child = 1;
        t.life = c.life;
        t.child_threshold = c.threshold;
        t.child_life_gain = c.gain;
        t.random_turn = 0;
        t.group = 2;
        t.list = 77;
        t.velocity[0] = 1.0f;
        spawn_particle(&effect_particles, &t, -1);
        Particle& parent = effect_particles.particles[0];
        step_particle(&parent, 0, 0);
        // The parent spawns only one child, while the child itself may spawn again, so each step
        // can grow a chain by one link.
        EXPECT_EQ(parent.spawns_child, 0);
        ASSERT_TRUE(particle_alive(effect_particles.particles[1]));
        const Particle& child = effect_particles.particles[1];
        EXPECT_FLOAT_EQ(child.life, c.child_life);
        EXPECT_FLOAT_EQ(child.child_life_gain, c.child_gain);
        EXPECT_FLOAT_EQ(child.child_threshold, c.child_threshold);
        EXPECT_EQ(child.spawns_child, 1);
        EXPECT_EQ(child.kind, ParticleKind::streak);
        EXPECT_EQ(child.list, 77);
        EXPECT_EQ(child.seed, parent.seed);
        EXPECT_EQ(child.velocity[0], 1.0f);  // no turn with child_turn 0
        EXPECT_EQ(child.position[0], 0.0f);  // copied before the parent moved
        // The child joins the parent's group, so group 2 counts both of them.
        EXPECT_EQ(effect_particles.group_live[2], 2);
    }
}

TEST_F(ParticlePoolTest, ChildWithLifeZeroSpawnsAGrandchildThenIsFreed) {
    Particle t = make_particle();
    t.spawns_child = 1;
    t.life = 0.4f;
    t.child_life_gain = -0.7f;
    t.decay = 0.1f;
    t.random_turn = 0;
    spawn_particle(&effect_particles, &t, -1);
    // A gain of -0.7 from a life of 0.4 gives the child a life held to 0. Like any life of exactly
    // 0, the child survives its first step, spawning the grandchild as it goes, and is freed on
    // the step after that.
    step_particle(&effect_particles.particles[0], 0, 0);
    Particle& child = effect_particles.particles[1];
    step_particle(&child, 1, 0);
    ASSERT_TRUE(particle_alive(effect_particles.particles[2]));
    EXPECT_EQ(effect_particles.particles[2].life, 0.0f);
    EXPECT_NEAR(child.life, -0.1f, 1e-6);
    step_particle(&child, 1, 0);
    EXPECT_FALSE(particle_alive(child));
    // What is left live is the parent, at 0.3 after one step of decay 0.1, and the grandchild.
    EXPECT_EQ(effect_particles.live_count, 2);
}

TEST_F(ParticlePoolTest, ChildTurnIsFixedOrRandom) {
    struct Case {
        uint8_t random_turn;
        float child_turn;
        std::vector<int32_t> draws;
        float vx, vy;
        uint32_t draws_taken;  // the record reset's seed, then the turn's
    };
    const Case cases[] = {
        {0, 1.5707963f, {}, 0.0f, 1.0f, 1},
        {0, 1e-6f, {}, 1.0f, 0.0f, 1},          // too small to turn
        {0, -1.5707963f, {}, 1.0f, 0.0f, 1},    // a negative fixed turn is not applied
        {1, 0.0f, {9, 8192, 0}, 0.0f, 1.0f, 3},      // 8192 / 32767 x 6.283 = pi/2
        {1, 0.0f, {9, 8192, 32767}, 0.0f, -1.0f, 3}, // sign draw above 50: -pi/2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.random_turn) << " " << c.child_turn);
        reset_particle_pool(&effect_particles);
        Particle t = make_particle();
        t.spawns_child = 1;
        t.life = 0.5f;
        t.random_turn = c.random_turn;
        t.child_turn = c.child_turn;
        t.velocity[0] = 1.0f;
        t.velocity[2] = 4.0f;
        spawn_particle(&effect_particles, &t, -1);
        {
            FixedDraws draws(c.draws);
            step_particle(&effect_particles.particles[0], 0, 0);
            // The cursor counts the draws. A fixed turn takes only the record reset's seed draw. A
            // random turn also takes an angle draw and a sign draw, three in all.
            EXPECT_EQ(get_random_cursor(), c.draws_taken);
        }
        const Particle& child = effect_particles.particles[1];
        EXPECT_NEAR(child.velocity[0], c.vx, 1e-4);
        EXPECT_NEAR(child.velocity[1], c.vy, 1e-4);
        // The turn rotates only the x and y parts of the velocity; z keeps its 4.
        EXPECT_EQ(child.velocity[2], 4.0f);
    }
}

TEST_F(ParticlePoolTest, ChildDueInTheAmbientPoolEnds11226633) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A child coming due while stepping the ambient pool must end the process with this code.
    EXPECT_FATAL_EXIT(
        {
            Particle t = make_particle(30);
            t.spawns_child = 1;
            t.life = 0.5f;
            spawn_particle(&ambient_particles, &t, -1);
            step_particle(&ambient_particles.particles[0], 0, 1);
        },
        11226633, "child particle spawned from the ambient pool");
}

TEST_F(ParticlePoolTest, AmbientBatchPassStepsOnlyKindsFromThirtyAndClearsTheBatches) {
    Particle t = make_particle(13);
    t.velocity[0] = 1.0f;
    t.seed = 4;  // a mote that adds its point
    spawn_particle(&ambient_particles, &t, -1);
    t.kind = ParticleKind::landscape_mote;
    spawn_particle(&ambient_particles, &t, -1);
    t.kind = ParticleKind::creature_mote;
    spawn_particle(&ambient_particles, &t, -1);
    ambient_particles.quad_count = 5;
    ambient_particles.point_count = 6;
    game_mode = GameMode::goal;
    // The batch pass clears the old entries (5 quads and 6 points) before adding this pass's own
    // entries.
    run_ambient_batch_pass();
    // The old entries are gone: a quad each for kinds 30 and 31 and the mote's point.
    EXPECT_EQ(ambient_particles.quad_count, 2);
    EXPECT_EQ(ambient_particles.point_count, 1);
    // Kind 13 is below 30, so the batch pass leaves it where it is; kinds 30 and 31 move by 0.6.
    EXPECT_EQ(ambient_particles.particles[0].position[0], 0.0f);
    EXPECT_FLOAT_EQ(ambient_particles.particles[1].position[0], 0.6f);
    EXPECT_FLOAT_EQ(ambient_particles.particles[2].position[0], 0.6f);
    // Decay 0.5 from life 1: 0.5, 0, -0.5, freed at the fourth pass.
    run_ambient_batch_pass();
    run_ambient_batch_pass();
    EXPECT_EQ(live_slots(ambient_particles), (std::vector<int32_t>{0, 1, 2}));
    run_ambient_batch_pass();
    // Only slot 0, the kind-13 particle that the batch pass never steps, is left.
    EXPECT_EQ(live_slots(ambient_particles), (std::vector<int32_t>{0}));
}

// Two threads spawn into the ambient pool (under its lock) while a third walks it as the
// simulation worker does, freeing its sprite kinds; the walk reads the slots without the lock.
// The threads meet only through the pool (relaxed flags), so every slot the walk reads must be
// published by the spawn's release of `alive`.
TEST_F(ParticlePoolTest, TwoThreadsSpawnIntoTheAmbientPoolWhileItIsStepped) {
    constexpr int32_t per_thread = 4000;
    std::atomic<int32_t> running{2};
    std::atomic<bool> go{false};
    // Each spawner spins until go is set, so the two threads start spawning together while the
    // main thread is already walking the pool.
    auto spawner = [&](int16_t kind, int32_t group) {
        Particle t = make_particle(kind);
        t.group = group;
        t.decay = 0.3f;
        while (!go.load(std::memory_order_relaxed)) std::this_thread::yield();
        for (int32_t i = 0; i < per_thread; ++i) {
            t.position[0] = float(i);
            spawn_particle(&ambient_particles, &t, -1);
            if (i % 64 == 0) std::this_thread::yield();
        }
        // The main thread keeps walking until both spawners have counted themselves out of
        // running.
        running.fetch_sub(1, std::memory_order_relaxed);
    };
    std::thread sprites(spawner, int16_t(30), particle_group_landscape);
    std::thread glitter(spawner, int16_t(13), particle_group_island_dust);
    go.store(true, std::memory_order_relaxed);
    int32_t walks = 0;
    while (running.load(std::memory_order_relaxed) > 0) {
        run_ambient_batch_pass();
        ++walks;
    }
    sprites.join();
    glitter.join();
    // With decay 0.3, a life of 1 falls to 0.7, 0.4, 0.1 and -0.2, and is freed on the fifth step.
    // The five extra passes therefore free the sprites spawned last.
    for (int i = 0; i < 5; ++i) run_ambient_batch_pass();
    EXPECT_GT(walks, 0);
    // Every sprite has run its life out; the glitter stays.
    EXPECT_EQ(ambient_particles.live_count, per_thread);
    EXPECT_EQ(ambient_particles.free_position, per_thread);
    EXPECT_EQ(ambient_particles.group_live[particle_group_landscape], 0);
    EXPECT_EQ(ambient_particles.group_live[particle_group_island_dust], per_thread);
    const std::vector<int32_t> live = live_slots(ambient_particles);
    ASSERT_EQ(int32_t(live.size()), per_thread);
    for (int32_t s : live) EXPECT_EQ(ambient_particles.particles[s].kind, ParticleKind::sprite);
    // The free list holds exactly the other slots.
    std::vector<int32_t> slots(ambient_particles.free_slots + per_thread,
                               ambient_particles.free_slots + particle_pool_capacity);
    // Together, the free list from free_position to the capacity and the live slots must form
    // every slot exactly once. This shows that no slot was lost or handed out twice while the
    // threads raced.
    slots.insert(slots.end(), live.begin(), live.end());
    std::sort(slots.begin(), slots.end());
    for (int32_t i = 0; i < particle_pool_capacity; ++i) ASSERT_EQ(slots[i], i);
}

}  // namespace
