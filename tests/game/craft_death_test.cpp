// A destroyed craft's death step: a pending death starts, runs its frames and ends in the reward
// and the respawn frame, in the draw that the Parts give; draw_craft hands every craft it does
// not hide to it.
#include <gtest/gtest.h>

#include "app/app_window.h"
#include "game/craft_death.h"
#include "gl/render_queue.h"
#include "hud/particle_pools.h"
#include "math/random_stream.h"
#include "objects/craft_drawing.h"
#include "objects/object_hooks.h"
#include "world/craft_records.h"
#include "world/world.h"

namespace {

constexpr uint32_t test_frame = 500;
constexpr int32_t bomb_reward = 4;

class CraftDeath : public ::testing::Test {
protected:
    PlayerShip saved_ship = world.ship;
    uint32_t saved_frame = frame_counter;
    Craft c;

    void SetUp() override {
        set_live_rand(true);
        reset_particle_pools();
        frame_counter = test_frame;
        world.ship.gauges.bombs = 0;
        world.ship.gauges.bombs_max = 5;
        init_craft_record(&c);
        c.zone = nullptr;  // the reward alone, no markers
        c.reward_kind = bomb_reward;
        c.respawn_delay = 300;
        c.dead = 1;
        c.death_pending = 1;
    }
    void TearDown() override {
        world.ship = saved_ship;
        frame_counter = saved_frame;
        reset_particle_pools();
    }
};

TEST_F(CraftDeath, EachStyleIsRewardedInTheStepThatEndsItsDeath) {
    const struct {
        int32_t style;
        int32_t steps;      // the step that gives the reward
        int32_t particles;  // sent by the first step
    } rows[] = {{0, 1, 0}, {1, 11, 158}};
    for (const auto& row : rows) {
        SetUp();
        c.death_style = static_cast<CraftDeathStyle>(row.style);
        for (int32_t step = 1; step <= row.steps; ++step) {
            play_craft_death_through(&c);
            if (step == 1) {
                EXPECT_EQ(effect_particles.live_count, row.particles) << "style " << row.style;
            }
            if (step < row.steps) {
                EXPECT_EQ(c.death_animating, 1) << step;
                EXPECT_EQ(c.death_frame, step) << step;
                EXPECT_EQ(c.death_length, burst_death_length) << step;
                EXPECT_EQ(world.ship.gauges.bombs, 0) << "no reward before the end, step " << step;
            }
        }
        EXPECT_EQ(world.ship.gauges.bombs, 1) << "style " << row.style;
        EXPECT_EQ(c.death_pending, 0);
        EXPECT_EQ(c.death_animating, 0);
        EXPECT_EQ(c.death_frame, 0);
        EXPECT_EQ(c.death_length, 0);
        EXPECT_EQ(c.respawn_frame, int32_t(test_frame) + 300);
        // Played through: further steps change nothing.
        play_craft_death_through(&c);
        EXPECT_EQ(world.ship.gauges.bombs, 1);
        EXPECT_EQ(c.death_animating, 0);
        TearDown();
    }
}

TEST_F(CraftDeath, TheShellHandsTheStepToTheCraftDrawer) {
    const ObjectHooks saved = object_hooks;
    set_subsystem_hooks();
    c.death_style = craft_death_plain;
    reset_render_pass();
    deferred_draw_mode = 1;
    draw_craft(c);
    deferred_draw_mode = 0;
    reset_render_pass();
    EXPECT_EQ(world.ship.gauges.bombs, 1) << "rewarded in the draw that resolves the death";
    EXPECT_EQ(c.respawn_frame, int32_t(test_frame) + 300);
    object_hooks = saved;
}

}  // namespace
