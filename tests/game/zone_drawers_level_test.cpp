// The scene's maze, item, floor-grid and marker drawers on every zone of level 0, recorded
// from the level start in both game modes: each stays within the queue and leaves the shader,
// matrix and lighting stacks as it found them; Items are drawn only within 12,500 of the eye.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "scene/item_drawing.h"
#include "scene/marker_drawing.h"
#include "scene/maze_grid_drawing.h"
#include "scene/zone_maze_build.h"
#include "support/level_fixture.h"

namespace {

using leveltest::LevelTest;

// Builds level 0 and saves the game mode and the ship, which the tests change. It turns culling
// off so nothing is skipped, and sets the eye 300 above the ship.
struct ZoneDrawersLevelTest : LevelTest {
    GameMode saved_mode = GameMode::goal;
    PlayerShip saved_ship{};
    void SetUp() override {
        LevelTest::SetUp();
        if (HasFatalFailure()) return;
        built(0);
        saved_mode = game_mode;
        saved_ship = world.ship;
        world.culling_off = 1;
        eye_position = Vec3{world.ship.pose.ship_position.x, world.ship.pose.ship_position.y, world.ship.pose.ship_height + 300.0f};
    }
    // Puts back the deferred mode, render pass, shader stack, culling and draw origin, so later
    // tests start from the usual state.
    void TearDown() override {
        deferred_draw_mode = 0;
        reset_render_pass();
        shader_stack_depth = 0;
        world.culling_off = 0;
        for (float& v : world.draw_origin) v = 0.0f;
        game_mode = saved_mode;
        world.ship = saved_ship;
        LevelTest::TearDown();
    }
    // Empties the render pass, the stacks and the current matrix, and moves the draw origin to the
    // zone's origin. This way each zone's queue length counts only its own drawing.
    static void begin_zone(const Zone& z) {
        reset_render_pass();
        shader_stack_depth = 0;
        matrix_stack_depth = 0;
        load_identity_current_matrix();
        deferred_draw_mode = 1;
        for (int i = 0; i < 3; ++i) world.draw_origin[i] = z.header.origin[i];
    }
    // A drawer that pushed without popping, or left lighting off, shows up here as a non-zero
    // depth or guard.
    static void expect_balanced(int32_t k) {
        EXPECT_LT(queue_length.load(), render_queue_capacity) << "zone " << k;
        EXPECT_EQ(shader_stack_depth, 0) << "zone " << k;
        EXPECT_EQ(matrix_stack_depth, 0) << "zone " << k;
        EXPECT_EQ(lighting_off_guard, 0) << "zone " << k;
    }
};

TEST_F(ZoneDrawersLevelTest, EveryZoneDrawsWithinTheQueueInBothModes) {
    for (GameMode mode : {GameMode::goal, GameMode::infection}) {
        game_mode = mode;
        int32_t drawn = 0;
        for (int32_t k = 0; k < zone_count; ++k) {
            Zone* z = world.zone_slots[k];
            if (z == nullptr) continue;
            begin_zone(*z);
            draw_or_build_zone_maze(&z->maze, 1);
            draw_zone_items(z);
            if (z->header.has_maze_grid) draw_maze_grid(z, mode == GameMode::goal);
            if (z->landscape) draw_marked_landscape_cells(z->landscape);
            draw_pickup_markers(&z->marker_pool);
            expect_balanced(k);
            // Counts the zones that queued anything. Comparing the total with zone_count means
            // every slot must hold a zone that draws.
            drawn += queue_length.load() > 0;
        }
        EXPECT_EQ(drawn, zone_count) << "mode " << static_cast<int>(mode);
    }
}

TEST_F(ZoneDrawersLevelTest, ItemsAreDrawnOnlyWithin12500OfTheEye) {
    // An eye off to the side, so that the zone's Items lie on both sides of the cut.
    eye_position = Vec3{eye_position.x + 16000.0f, eye_position.y, eye_position.z + 3000.0f};
    int32_t near_drawn = 0, far_items = 0;
    for (int32_t k = 0; k < zone_count; ++k) {
        Zone* z = world.zone_slots[k];
        if (z == nullptr) continue;
        // An Item counts as drawn when its anim_step differs from this snapshot after
        // draw_zone_items.
        std::vector<int32_t> before(z->item_count);
        for (int32_t i = 0; i < z->item_count; ++i) before[i] = z->items[i].anim_step;
        begin_zone(*z);
        draw_zone_items(z);
        expect_balanced(k);
        for (int32_t i = 0; i < z->item_count; ++i) {
            const Item& it = z->items[i];
            // Floor quads and invisible Items are left out of the distance check.
            if (it.draw_kind >= item_kind_floor_quad || !it.visible) continue;
            // The world position is the Item's position plus the zone origin, with the zone's base
            // height added on z.
            const float dx = it.position[0] + z->header.origin[0] - eye_position.x;
            const float dy = it.position[1] + z->header.origin[1] - eye_position.y;
            const float dz = it.position[2] + z->header.base_height + z->header.origin[2] - eye_position.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            const bool drawn = it.anim_step != before[i];
            if (drawn) {
                EXPECT_LT(d, 12500.0f) << "zone " << k << " item " << i;
            }
            if (d >= 12500.0f) ++far_items;
            // Only binned Items drawn under 11,000 count here, well inside the 12,500 cut, to show
            // that near Items really are drawn.
            if (d < 11000.0f && it.grid_cell < item_grid_cells && drawn) ++near_drawn;
        }
    }
    EXPECT_GT(near_drawn, 0);
    EXPECT_GT(far_items, 0);
}

}  // namespace
