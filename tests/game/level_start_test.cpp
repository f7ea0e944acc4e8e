// The start of level 0 as a player sees it, through whole game frames: the welcome banner holds
// the ship in the air over its start, then it comes down on the ground there and rests on it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "game/game_frame.h"
#include "hud/camera.h"
#include "game_frame_support.h"
#include "support/level_fixture.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zones.h"

namespace {

class LevelStartTest : public gameframe::GameFrameTest {
protected:
    // The test reads no pixels: the smallest target serves.
    LevelStartTest() { width = 64, height = 48; }
    // A frame under the window's projection and the World's camera, as the frame step sets them:
    // what the camera sees decides which zones the first frame lays out and re-rolls.
    void frame_with_camera() {
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 1.0, 1.0, 40000.0);
        glMatrixMode(GL_MODELVIEW);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        set_camera_view(&world, view_zoom);
        run_frame_in_view();
    }
    // The frames lay the zones out and re-roll those they show, which cannot be put back: the
    // level is freed, and the next test that needs it builds it again.
    void TearDown() override {
        free_zones(&world);
        gameframe::GameFrameTest::TearDown();
    }
};

TEST_F(LevelStartTest, ShipOfLevelZeroComesDownOnTheGroundWhereItStartsAndRestsThere) {
    const leveltest::BuiltLevel& b = built_afresh(0);
    const PlayerShip& s = world.ship;
    const Vec2 start{b.ship_position[0], b.ship_position[1]};
    // The first frame lays the zones out in the chase camera's view; the ship's cell stays in
    // every later view, so its zone stays under the ship while the cheap view over the ship runs.
    frame_with_camera();
    const int32_t k = s.pose.ship_zone;
    ASSERT_EQ(world.ship_outside_zones, 0) << "the first frame lays a zone under the start";
    const Zone& z = *world.zone_slots[k];
    EXPECT_EQ(k, 2);
    EXPECT_EQ(z.rerolled, 1) << "shown as bare landscape";
    const Vec2 local{start.x - z.header.origin[0], start.y - z.header.origin[1]};
    EXPECT_EQ(find_landscape_island_at(*z.landscape, local), 7) << "over an island without a top";
    uint32_t landed = 0;
    for (uint32_t f = 1; f < 100; ++f) {
        run_frame_over_ship();
        SCOPED_TRACE(f);
        // A fall reset would put the ship at zone 0's centre.
        ASSERT_NEAR(s.pose.ship_position.x, start.x, 0.01f);
        ASSERT_NEAR(s.pose.ship_position.y, start.y, 0.01f);
        ASSERT_GE(s.pose.ship_height, z.header.base_height);
        if (f < banner_frames) { ASSERT_EQ(s.pose.ship_height, b.ship_height) << "held by the banner"; }
        if (!landed && s.pose.ship_height == z.header.base_height) landed = frame_counter;
    }
    EXPECT_EQ(landed, 54u) << "frames played when it comes down";
    EXPECT_EQ(s.pose.ship_zone, k);
    EXPECT_EQ(world.ship_outside_zones, 0);
    EXPECT_EQ(s.support.supported, 1);
    EXPECT_EQ(s.pose.airborne, 0);
    EXPECT_EQ(s.pose.vertical_speed, 0.0f);
    EXPECT_EQ(s.pose.ship_height, z.header.base_height) << "on the ground of the bare landscape";
}

}  // namespace
