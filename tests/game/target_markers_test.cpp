// The goal mode's target markers: drawing, which marker fires, the beams' bridge and its wear,
// the music jump, and the point force of beams that end in open space. Recorded mode, hand-made
// zone.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/deck.h"
#include "game/target_markers.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "models/shapes/shape_library.h"
#include "support/gl_fixture.h"
#include "support/png_writer.h"
#include "world/world.h"
#include "world/zone_test_support.h"

namespace {

// A frame's marker work as the scene worker runs it: the drawer, then the step.
void draw_and_fire() { fire_target_markers(&world, draw_target_markers(world)); }

struct TargetMarkerTest : ::testing::Test {
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    // The world state SetUp overwrites, kept so TearDown can put it back for the tests that run
    // after this fixture in the same process.
    Zone* saved_slot = nullptr;
    int32_t saved_level = 0;
    PlayerShip saved_ship{};
    int32_t saved_count = 0;

    // Recording mode and an emptied queue let the tests count the ops the drawer records rather
    // than draw them. Clearing the deck's sounds and music request means each test sees only what
    // its own frame asked for.
    void SetUp() override {
        saved_slot = world.zone_slots[0];
        saved_level = level;
        saved_ship = world.ship;
        saved_count = world.target_marker_count;
        world.zone_slots[0] = zone.get();
        level = 0;
        frame_counter = 300;
        clear_sfx_frame(&deck_a);
        deck_a.action_request = 0;
        deck_a.action_kind = -1;
        MazeGraph& g = zone->maze;
        g.hub_count = 2;
        // Two hubs 10 apart on the y axis; add_marker copies a hub's centre into the marker, so
        // markers on hub 0 and hub 1 sit at (0, 0) and (0, 10).
        g.hub_outlines[0].centre = Vec2{0, 0};
        g.hub_outlines[1].centre = Vec2{0, 10};
        g.hub_outlines[0].seed = g.hub_outlines[1].seed = 5;
        // A bridge across the x axis at x = 300: line A at x = 290 upwards, line B at x = 310.
        g.bridge_count = 1;
        g.lines_a[0].start = Vec2{290, -100}, g.lines_a[0].end = Vec2{290, 100}, g.lines_a[0].live = 1;
        g.lines_b[0].start = Vec2{310, -100}, g.lines_b[0].end = Vec2{310, 100}, g.lines_b[0].live = 1;
        Bridge& b = g.bridges[0];
        // 500 is the figure every expected wear is subtracted from.
        b.live = 1, b.same_direction = 1, b.hit_points = 500, b.revived = 1;
        world.target_marker_count = 0;
        // Marker 0: zone 0, hub 0, at the origin and 10 up. The ship at x = 19.9 below sits just
        // inside the firing range checked further down.
        add_marker(0, 0);
        PlayerShip& s = world.ship;
        s.pose.ship_zone = 0;
        // The ship heads along +x, straight at line A of the bridge at x = 290.
        s.pose.ship_position.x = 19.9f, s.pose.ship_position.y = 0.0f;
        s.pose.ship_height = 10.0f;
        s.pose.ship_heading = Vec2{1, 0};
        world.point_force_active = 0;
        // The drawer must bring the lighting guard back to 0, so it starts at 0 here.
        deferred_draw_mode = 1;
        reset_render_pass();
        lighting_off_guard = 0;
    }
    void TearDown() override {
        // Recording is switched off and the queue emptied before the world is restored, so no
        // recorded op outlives the zone it came from.
        deferred_draw_mode = 0;
        reset_render_pass();
        world.zone_slots[0] = saved_slot;
        level = saved_level;
        world.ship = saved_ship;
        world.target_marker_count = saved_count;
        deck_a.action_request = 0;
        clear_sfx_frame(&deck_a);
    }
    // Appends at target_marker_count with no bound check. It returns the slot so a caller can
    // change it, as the disc test does with active. The height of 10 is what the disc's matrix
    // offset is measured from.
    TargetMarker& add_marker(int32_t zone_index, int32_t hub) {
        TargetMarker& m = world.target_markers[world.target_marker_count++];
        m = TargetMarker{};
        m.zone = zone_index;
        m.hub = hub;
        m.kind = 1;
        m.scale = 1.0f;
        m.position[0] = zone->maze.hub_outlines[hub].centre.x;
        m.position[1] = zone->maze.hub_outlines[hub].centre.y;
        m.position[2] = 10.0f;
        m.active = 1;
        return m;
    }
    int32_t hit_points() const { return zone->maze.bridges[0].hit_points; }
};

TEST_F(TargetMarkerTest, EveryActiveMarkerIsDrawnAsADiscWithLightingOff) {
    // Marker 1 is in zone 3 and marker 2 is inactive. Only active markers are drawn, whatever
    // their zone, so two discs are expected.
    add_marker(3, 1);
    add_marker(0, 1).active = 0;
    world.ship.pose.ship_position.x = 500.0f;  // nothing fires
    draw_and_fire();
    int32_t discs = 0, lighting_off = 0, lighting_on = 0;
    for (uint32_t i = 0; i < queue_length.load(); ++i) {
        const RenderOp& op = render_queue[i];
        discs += op.op == call_list;
        lighting_off += op.op == disable_cap && op.param == 0x0B50;  // GL_LIGHTING
        lighting_on += op.op == enable_cap && op.param == 0x0B50;
    }
    EXPECT_EQ(discs, 2) << "two active markers, one in another zone";
    EXPECT_EQ(lighting_off, 1);
    EXPECT_EQ(lighting_on, 1);
    EXPECT_EQ(lighting_off_guard, 0);
    // Entry 0 is the lighting disable, so entry 1 is marker 0's disc. Its matrix has scale 20 and
    // height 10 + 5 = 15.
    const RenderOp& first = render_queue[1];
    EXPECT_EQ(first.op, call_list);
    EXPECT_FLOAT_EQ(first.matrix[0], 20.0f) << "scaled 20 x 20 x 1";
    EXPECT_FLOAT_EQ(first.matrix[14], 15.0f) << "5 above the marker";
    EXPECT_EQ(hit_points(), 500);
}

TEST_F(TargetMarkerTest, TheShipFiresAMarkerOfItsZoneFromBelow20) {
    struct Case {
        float ship_x;
        int32_t ship_zone;
        int32_t hit_points;
    } cases[] = {{19.9f, 0, 467}, {20.0f, 0, 500}, {0.0f, 1, 500}};
    for (const auto& k : cases) {
        zone->maze.bridges[0].hit_points = 500;
        world.ship.pose.ship_position.x = k.ship_x;
        world.ship.pose.ship_zone = k.ship_zone;
        draw_and_fire();
        EXPECT_EQ(hit_points(), k.hit_points) << k.ship_x << " zone " << k.ship_zone;
        EXPECT_EQ(world.point_force_active, 0);
    }
}

// The drawer aims and draws but changes nothing of play; the step that follows wears the
// bridge or sets the point force from what the drawer aimed at, and records nothing.
TEST_F(TargetMarkerTest, TheDrawerChangesNoPlayAndTheStepDrawsNothing) {
    struct Case {
        Vec2 heading;
        int32_t bridge, hit_points_after;
        uint8_t force_after;
    } cases[] = {{Vec2{1, 0}, 0, 467, 0}, {Vec2{0, -1}, -1, 500, 1}};
    for (const auto& k : cases) {
        zone->maze.bridges[0].hit_points = 500;
        world.ship.pose.ship_heading = k.heading;
        world.point_force_active = 1;
        reset_render_pass();
        const TargetFiring f = draw_target_markers(world);
        EXPECT_EQ(f.marker, 0);
        EXPECT_EQ(f.bridge, k.bridge);
        EXPECT_EQ(hit_points(), 500) << "the drawer wears nothing";
        EXPECT_EQ(world.point_force_active, 1) << "the drawer leaves last frame's force";
        EXPECT_FALSE(deck_a.sfx_played_this_frame[4] || deck_a.sfx_played_this_frame[16]);
        const uint32_t drawn = queue_length.load();
        EXPECT_GT(drawn, 1u);
        fire_target_markers(&world, f);
        EXPECT_EQ(queue_length.load(), drawn) << "the step records nothing";
        EXPECT_EQ(hit_points(), k.hit_points_after);
        EXPECT_EQ(world.point_force_active, k.force_after);
    }
    // Nothing fired: the step clears the force and touches no bridge.
    world.point_force_active = 1;
    fire_target_markers(&world, TargetFiring{});
    EXPECT_EQ(world.point_force_active, 0);
    EXPECT_EQ(hit_points(), 500);
}

// The expected rows fit 5 x level + 20, held between 33 and 100. Level 2 gives 30, raised to 33;
// level 3 gives 35; level 16 reaches the cap of 100.
TEST_F(TargetMarkerTest, TheWearGrowsWithTheLevelFrom33To100) {
    const struct {
        int32_t level, damage;
    } cases[] = {{0, 33}, {2, 33}, {3, 35}, {15, 95}, {16, 100}, {40, 100}};
    for (const auto& k : cases) {
        level = k.level;
        zone->maze.bridges[0].hit_points = 500;
        draw_and_fire();
        EXPECT_EQ(hit_points(), 500 - k.damage) << k.level;
    }
}

TEST_F(TargetMarkerTest, ABridgeWornToZeroIsDestroyedWithASoundAndAMusicJump) {
    // 33 is exactly the level-0 wear, so a single firing brings the bridge to zero.
    zone->maze.bridges[0].hit_points = 33;
    draw_and_fire();
    EXPECT_EQ(zone->maze.bridges[0].live, 0);
    EXPECT_EQ(zone->maze.lines_a[0].live, 0);
    EXPECT_TRUE(deck_a.sfx_played_this_frame[4] || deck_a.sfx_played_this_frame[16]);
    EXPECT_EQ(deck_a.action_request, 1);
    EXPECT_EQ(deck_a.action_kind, MUSIC_ACTION_JUMP_PATTERN);
    // The bridge is down: the next frame's beams find none and end in open space.
    draw_and_fire();
    EXPECT_EQ(world.point_force_active, 1);
}

TEST_F(TargetMarkerTest, APendingMusicActionIsLeftAsItIs) {
    // 10 is below one firing's wear, so the bridge still falls. The request already pending keeps
    // its kind and value rather than being replaced by the jump.
    zone->maze.bridges[0].hit_points = 10;
    deck_a.action_request = 1;
    deck_a.action_kind = 2;
    deck_a.action_value = 77;
    draw_and_fire();
    EXPECT_EQ(zone->maze.bridges[0].live, 0);
    EXPECT_EQ(deck_a.action_kind, 2);
    EXPECT_EQ(deck_a.action_value, 77);
}

TEST_F(TargetMarkerTest, BeamsInOpenSpacePullCraftForThisFrameOnly) {
    // The force lands 1500 from the marker along the heading. The expected (0, -1500), not (0,
    // -3000), shows the heading is normalised first.
    world.ship.pose.ship_heading = Vec2{0, -2};  // away from the bridge; not a unit vector
    draw_and_fire();
    EXPECT_EQ(world.point_force_active, 1);
    EXPECT_FLOAT_EQ(world.point_force_position[0], 0.0f);
    EXPECT_FLOAT_EQ(world.point_force_position[1], -1500.0f);
    EXPECT_EQ(hit_points(), 500);
    // At x = 400 nothing is in range. The force must therefore come from the clearing at the start
    // of the call, not from a new firing.
    world.ship.pose.ship_position.x = 400.0f;
    draw_and_fire();
    EXPECT_EQ(world.point_force_active, 0) << "cleared at the start of the next call";
}

TEST_F(TargetMarkerTest, OfTwoMarkersInRangeTheLowerIndexFires) {
    // Marker 0 on hub 1 at (0, 10), marker 1 on hub 0 at (0, 0); the ship between them.
    world.target_marker_count = 0;
    add_marker(0, 1);
    add_marker(0, 0);
    // The ship is 5 from both markers. A force at 10 - 1500 can only come from marker 0 on hub 1,
    // the lower index.
    world.ship.pose.ship_position.x = 0.0f, world.ship.pose.ship_position.y = 5.0f;
    world.ship.pose.ship_heading = Vec2{0, -1};
    draw_and_fire();
    ASSERT_EQ(world.point_force_active, 1);
    EXPECT_FLOAT_EQ(world.point_force_position[1], 10.0f - 1500.0f);
}

// Drawn at once and recorded then replayed, the markers give the same colours (the replay
// carries the recorded alpha, which nothing here blends); the picture goes to
// target_markers.png in the build folder.
class TargetMarkerPicture : public gltest::GlProgramTest {};

TEST_F(TargetMarkerPicture, MarkersDrawnAtOnceAndReplayedGiveTheSamePixels) {
    // This test saves and restores world state itself instead of using the fixture. The ship at
    // 5000 keeps every marker silent, so no bridge is needed.
    constexpr int size = 128;
    auto zone = zonetest::make_bare_zone();
    Zone* saved_slot = world.zone_slots[0];
    const PlayerShip saved_ship = world.ship;
    const int32_t saved_count = world.target_marker_count;
    world.zone_slots[0] = zone.get();
    world.ship.pose.ship_zone = 0;
    world.ship.pose.ship_position.x = 5000.0f;  // nothing fires
    world.target_marker_count = 3;
    const float spots[3][2] = {{-60, -20}, {0, 30}, {55, -45}};
    for (int i = 0; i < 3; ++i) {
        TargetMarker& m = world.target_markers[i];
        m = TargetMarker{};
        m.zone = 0, m.hub = 0, m.active = 1;
        m.position[0] = spots[i][0], m.position[1] = spots[i][1], m.position[2] = 10.0f;
    }
    // The disc's display list is built on first use in the current context.
    if (disc_list[0] == 0) build_disc_list();
    gltest::OffscreenTarget target;
    ASSERT_TRUE(gltest::create_offscreen_target(&target, size, size));
    gltest::bind_offscreen_target(target);
    auto draw = [&](bool recorded) {
        glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-100, 100, -100, 100, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        // Both passes take the same fixed draws, so any random part of the marker drawing matches
        // between the two pictures.
        zonetest::FixedDraws draws({32767, 0, 16000});
        if (!recorded) {
            draw_and_fire();
        } else {
            // The recorded ops start from current_matrix. Copying GL's modelview into it gives the
            // replay the same starting matrix the direct pass had. Afterwards the mode and the
            // modelview are reset for the next pass.
            float m[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, m);
            for (int i = 0; i < 16; ++i) current_matrix[i] = m[i];
            reset_render_pass();
            deferred_draw_mode = 1;
            draw_and_fire();
            replay_render_queue_until(nullptr);
            deferred_draw_mode = 0;
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        }
        // Ensures every command has finished before the pixels are read back.
        glFinish();
        return gltest::read_pixels_rgba(0, 0, size, size);
    };
    const std::vector<uint8_t> at_once = draw(false);
    const std::vector<uint8_t> replayed = draw(true);
    world.zone_slots[0] = saved_slot;
    world.ship = saved_ship;
    world.target_marker_count = saved_count;
    int lit = 0, white = 0;
    // The background's red is 0.1 x 255, about 25, so red above 60 marks a disc pixel. Red and
    // green both at 255 mark the first marker's full grey.
    for (size_t i = 0; i < at_once.size(); i += 4) {
        lit += at_once[i] > 60;
        white += at_once[i] == 255 && at_once[i + 1] == 255;
    }
    EXPECT_GT(lit, 3 * 200) << "three discs of radius 20 (about 400 pixels each at this scale)";
    EXPECT_GT(white, 200) << "the first marker's grey is 1.0";
    int differing = 0, lit_replayed = 0;
    for (size_t i = 0; i < at_once.size(); i += 4) {
        // Only RGB is compared; the alpha, which the replay may carry differently, is skipped.
        differing += at_once[i] != replayed[i] || at_once[i + 1] != replayed[i + 1] || at_once[i + 2] != replayed[i + 2];
        lit_replayed += replayed[i] > 60;
    }
    EXPECT_EQ(differing, 0) << lit << " lit at once, " << lit_replayed << " replayed";
    const std::string path = std::string(QUELB_BUILD_DIR) + "/target_markers.png";
    // The picture of the direct pass is written even when the comparison above failed, so it can
    // be inspected.
    EXPECT_TRUE(pngout::write_gl_rgba_png(path, size, size, at_once)) << path;
    gltest::destroy_offscreen_target(&target);
}

}  // namespace
