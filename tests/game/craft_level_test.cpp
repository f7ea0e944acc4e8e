// The craft of a built level stepped for hundreds of frames from a fixed random table: the
// same craft every time, whatever the build's thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "game/zone_craft_step.h"
#include "gl/render_queue.h"
#include "support/fnv_digest.h"
#include "support/level_fixture.h"
#include "zone_frame_support.h"

namespace {

using leveltest::LevelTest;

constexpr int32_t played_frames = 300;

struct CraftTally {
    uint64_t digest = fnv_digest_basis;
    int32_t live = 0, dead = 0, dying = 0, moved = 0, handed_over = 0;
};

// One frame of the zones in play: craft that left their arena go over, then the ship's zone
// test and the scene worker's step in the zone's frame.
int32_t play_frame() {
    const int32_t handed = hand_over_craft(&world);
    zoneframe::step_zones_in_ship_frame();
    return handed;
}

CraftTally tally_craft() {
    CraftTally t;
    for (int32_t k = 0; k < zone_count; ++k) {
        const Zone* z = world.zone_slots[k];
        if (z == nullptr) continue;
        t.digest = fnv_digest(&z->craft_count, sizeof z->craft_count, t.digest);
        for (int32_t i = 0; i < z->craft_count; ++i) {
            const Craft& c = z->craft[i];
            const float values[] = {c.position.x, c.position.y, c.height, c.ground_height, c.velocity.x, c.velocity.y};
            const int32_t state[] = {static_cast<int32_t>(c.kind), c.health, c.dead, c.dying, c.supported, c.pooled};
            t.digest = fnv_digest(values, sizeof values, t.digest);
            t.digest = fnv_digest(state, sizeof state, t.digest);
            if (c.dead) t.dead += 1;
            else t.live += 1;
            t.dying += c.dying;
        }
    }
    return t;
}

// Level 0 built with `threads`, then played from the same table and cursor. The ship waits
// where the build put it; every zone counts as placed.
CraftTally play_level_zero(int threads, const std::vector<int32_t>& table) {
    leveltest::BuildSetting setting;
    setting.threads = threads;
    leveltest::build_level_with(0, setting);
    std::memcpy(random_stream.random_table, table.data(), table.size() * sizeof(int32_t));
    set_live_rand(false);
    set_random_cursor(0);
    game_mode = GameMode::infection;
    frame_counter = 0;
    for (float& phase : animation_phase) phase = 0.0f;
    world.ship_frozen = 0;
    for (int32_t k = 0; k < zone_count; ++k)
        if (world.zone_states[k].active) world.zone_states[k].shown = 1;
    std::vector<Vec2> start;
    for (int32_t k = 0; k < zone_count; ++k)
        for (int32_t i = 0; i < world.zone_slots[k]->craft_count; ++i) start.push_back(world.zone_slots[k]->craft[i].position);
    deferred_draw_mode = 1;
    reset_render_pass();
    int32_t handed = 0;
    for (int32_t f = 0; f < played_frames; ++f) handed += play_frame();
    deferred_draw_mode = 0;
    reset_render_pass();
    CraftTally t = tally_craft();
    t.handed_over = handed;
    size_t n = 0;
    for (int32_t k = 0; k < zone_count; ++k)
        for (int32_t i = 0; i < world.zone_slots[k]->craft_count && n < start.size(); ++i, ++n)
            t.moved += measure_distance2(start[n], world.zone_slots[k]->craft[i].position) > 1.0f;
    return t;
}

TEST_F(LevelTest, CraftOfLevelZeroStepAlikeOnEveryRunAndThreadCount) {
    std::vector<int32_t> saved(random_stream.random_table, random_stream.random_table + k_random_table_size);
    const uint8_t saved_live = random_stream.use_live_rand.load();
    const GameMode saved_mode = game_mode;
    crt_srand(2026);
    fill_random_table();
    const std::vector<int32_t> table(random_stream.random_table, random_stream.random_table + k_random_table_size);

    // Two runs, with 8 threads and with 2: each meets the pinned digest below.
    const CraftTally first = play_level_zero(8, table);
    const CraftTally two = play_level_zero(2, table);
    std::printf("craft after %d frames: %d live (%d sinking), %d dead, %d moved, %d handed over, digest %016llx\n",
                played_frames, first.live, first.dying, first.dead, first.moved, first.handed_over,
                static_cast<unsigned long long>(first.digest));
    EXPECT_EQ(two.digest, first.digest);
    EXPECT_EQ(two.handed_over, first.handed_over);
    // The craft move, and some stay in play.
    EXPECT_GT(first.moved, first.live / 4);
    EXPECT_GT(first.live, 0);
    EXPECT_EQ(first.digest, 0xfa627af9e088eddbull);

    std::memcpy(random_stream.random_table, saved.data(), saved.size() * sizeof(int32_t));
    set_live_rand(saved_live != 0);
    game_mode = saved_mode;
}

}  // namespace
