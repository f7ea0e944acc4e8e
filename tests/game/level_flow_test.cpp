/*
 * Tests the level flow: song requests to both audio decks, the game restart, the zone fly-over's
 * start and end, and the release of a bridge's camera hold when play is left. Each test sets
 * fields of the shared world, level and deck globals, calls one flow function, then checks the
 * fields it should have changed. Changed globals are put back at the end of a test (level, camera,
 * zone slot, pose), because later tests read the same state.
 */
#include <gtest/gtest.h>

#include <memory>

#include "audio/deck.h"
#include "game/level_flow.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zone_test_support.h"

namespace {

TEST(LevelFlow, SongRequestOfBothDecksWaitsForTheAudioThread) {
    // Both flags are set first so that the request can be seen to clear them on each deck.
    deck_a.pattern_loop_lock = deck_b.pattern_loop_lock = 1;
    deck_a.retrigger_gate = deck_b.retrigger_gate = 1;
    // After the request, current_song stays -1 and requested_song holds 9: the request only
    // records the song and does not start it.
    request_song_both_decks(&world, 9, 9);
    for (const Deck* d : {&deck_a, &deck_b}) {
        EXPECT_EQ(d->current_song, -1);
        EXPECT_EQ(d->requested_song, 9);
        EXPECT_EQ(d->pattern_loop_lock, 0);
        EXPECT_EQ(d->retrigger_gate, 0);
    }
    // Distinct songs show that the first number goes to deck_a and the second to deck_b.
    request_song_both_decks(&world, 7, 10);
    EXPECT_EQ(deck_a.requested_song, 7);
    EXPECT_EQ(deck_b.requested_song, 10);
}

TEST(LevelFlow, RestartAsksForLevelZeroAndSongZero) {
    // A nonzero level makes the restart's reset to 0 visible.
    level = 5;
    restart_game(&world);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(deck_a.requested_song, 0);
    EXPECT_EQ(deck_b.requested_song, 0);
    EXPECT_EQ(deck_a.current_song, -1);
}

TEST(LevelFlow, FlyoverTypeFollowsTheLevelsParityAndItsEndRestoresThePose) {
    // Each case maps a level to the expected camera: 7 for even levels and 8 for odd ones. For
    // example, 17 is odd, so the camera is 8.
    const struct { int32_t level; int32_t camera; } cases[] = {{0, 7}, {1, 8}, {2, 7}, {17, 8}};
    for (const auto& c : cases) {
        level = c.level;
        world.camera_type = CameraType::high_chase;
        world.ship.pose.ship_position.x = 10.0f;
        world.ship.pose.ship_position.y = 20.0f;
        world.ship.pose.ship_height = 30.0f;
        world.ship.pose.ship_zone = 3;
        start_zone_flyover(&world);
        EXPECT_EQ(world.camera_type, static_cast<CameraType>(c.camera)) << c.level;
        EXPECT_EQ(world.saved_camera_type, CameraType::high_chase);
        EXPECT_EQ(world.camera_hold, 1);
        EXPECT_EQ(world.culling_off, 1);
        EXPECT_EQ(flyover_active, 1);
        // The pose is overwritten between start and end, so the restored 10, 20, 30 and zone 3
        // must come from the copy saved at the start.
        world.ship.pose.ship_position.x = -1.0f;
        world.ship.pose.ship_height = -1.0f;
        world.ship.pose.ship_zone = 0;
        end_zone_flyover(&world);
        EXPECT_EQ(world.ship.pose.ship_position.x, 10.0f);
        EXPECT_EQ(world.ship.pose.ship_position.y, 20.0f);
        EXPECT_EQ(world.ship.pose.ship_height, 30.0f);
        EXPECT_EQ(world.ship.pose.ship_zone, 3);
        EXPECT_EQ(world.camera_type, CameraType::high_chase);
        // OR-ing the three flags checks in one expectation that the hold, the culling switch and
        // the active fly-over are all cleared.
        EXPECT_EQ(world.camera_hold | world.culling_off | flyover_active, 0);
    }
    // Later tests in this file expect level 0.
    level = 0;
}

// A level left while a bridge holds the camera (goal mode) leaves no hold for the next: it would
// keep the camera keys and the bomb blocked, then end on a camera the new level never saved.
TEST(LevelFlow, LeavingPlayEndsABridgesHoldOnTheCamera) {
    // The shared camera fields are saved here and restored after the loop.
    const CameraType camera = world.camera_type, saved_camera = world.saved_camera_type;
    // Without a hold the camera the level left with stays: only a hold's own camera goes.
    const struct { const char* name; uint8_t by_bridge; CameraType camera_after; } rows[] = {
        {"held by a bridge", 1, CameraType::high_chase}, {"no hold", 0, CameraType::behind_down}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        world.camera_held_by_bridge = row.by_bridge;
        world.camera_hold = row.by_bridge;
        // A value of -1 for the bridge and its zone means no hold; after leave_play both rows must
        // end at -1.
        world.held_bridge = row.by_bridge ? 5 : -1;
        world.held_bridge_zone = row.by_bridge ? 2 : -1;
        world.saved_camera_type = CameraType::high_chase;
        world.camera_type = CameraType::behind_down;
        leave_play(&world);
        EXPECT_EQ(world.camera_held_by_bridge, 0);
        EXPECT_EQ(world.camera_hold, 0);
        EXPECT_EQ(world.held_bridge, -1);
        EXPECT_EQ(world.held_bridge_zone, -1);
        EXPECT_EQ(world.camera_type, row.camera_after);
    }
    world.camera_type = camera;
    world.saved_camera_type = saved_camera;
}

// A platform contact starts the fly-over during the passes, with the ship local to its zone; the
// main thread ends it with the ship in world coordinates, where the ship comes back.
TEST(LevelFlow, AFlyoverStartedInTheZonesFrameEndsAtTheShipsWorldPosition) {
    const std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    zone->header.origin[0] = 1000.0f;
    zone->header.origin[1] = 2000.0f;
    // Slot 3 borrows the test zone whose origin is (1000, 2000), and is put back afterwards.
    Zone* const saved_slot = world.zone_slots[3];
    world.zone_slots[3] = zone.get();
    const ShipPose pose = world.ship.pose;
    const CameraType camera = world.camera_type;
    const struct {
        const char* name;
        uint8_t in_zone_frame;
        Vec2 position;
    } rows[] = {{"local to its zone", 1, {10.0f, 20.0f}}, {"world", 0, {1010.0f, 2020.0f}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        world.ship.pose.ship_zone = 3;
        world.ship.pose.in_zone_frame = row.in_zone_frame;
        world.ship.pose.ship_position = row.position;
        start_zone_flyover(&world);
        // Clearing the frame flag and moving the ship means end_zone_flyover can only reach (1010,
        // 2020) through what start_zone_flyover saved.
        world.ship.pose.in_zone_frame = 0;
        world.ship.pose.ship_position = Vec2{-1.0f, -1.0f};
        end_zone_flyover(&world);
        EXPECT_EQ(world.ship.pose.ship_position.x, 1010.0f);
        EXPECT_EQ(world.ship.pose.ship_position.y, 2020.0f);
    }
    world.zone_slots[3] = saved_slot;
    world.ship.pose = pose;
    world.camera_type = camera;
}

}  // namespace
