// The ship on a built level: falling and landing, the keys, a wall, a lift ride, pickups and
// hits, and the fall out of every zone. The craft step is not built yet: the ship's move in
// a zone and its landing on bridges and hubs come with it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/controls.h"
#include "app/frame_state.h"
#include "audio/deck.h"
#include "game/lifts.h"
#include "game/pickup_markers.h"
#include "game/player_contacts.h"
#include "game/player_step.h"
#include "game/ship_motion.h"
#include "game/ship_zone_test.h"
#include "gl/render_queue.h"
#include "support/level_fixture.h"
#include "zone_frame_support.h"
#include "world/broadphase.h"
#include "world/zone.h"

namespace {

using leveltest::LevelTest;

std::set<int> held;
int16_t fake_keys(int vk) { return held.count(vk) ? int16_t(0x8000) : 0; }

struct ShipLevelTest : LevelTest {
    KeyReader saved_reader = nullptr;
    plat::InputReaders saved_inputs;
    int16_t saved_mode = 0;
    void SetUp() override {
        LevelTest::SetUp();
        if (HasFatalFailure()) return;
        built(0);
        saved_reader = frame_key_reader;
        saved_inputs = plat::input_readers;
        frame_key_reader = fake_keys;
        plat::input_readers.key_state = fake_keys;
        held.clear();
        // The goal mode's zone test takes every active zone where the build put it (the
        // infection mode waits for the tiling).
        saved_mode = game_mode;
        game_mode = 0;
        world.ship_frozen = 0;
        deferred_draw_mode = 1;
        reset_render_pass();
    }
    void TearDown() override {
        deferred_draw_mode = 0;
        reset_render_pass();
        frame_key_reader = saved_reader;
        plat::input_readers = saved_inputs;
        game_mode = saved_mode;
        LevelTest::TearDown();
    }

    // The ship's share of a game frame: gravity, the zone test and the scene worker's step in
    // the zone's frame.
    static void play_ship_frame() {
        PlayerShip& s = world.ship;
        const double v = s.vertical_speed;
        s.vertical_speed = static_cast<float>(v - (std::sqrt(std::fabs(0.1 * v)) + 1.0) * 5.0);
        zoneframe::step_zones_in_ship_frame();
    }
    // The ship standing at a zone-local point of zone k.
    static void place_ship(int32_t k, Vec2 local, float height) {
        const Zone* z = world.zone_slots[k];
        PlayerShip& s = world.ship;
        s.ship_position[0] = local.x + z->header.origin[0];
        s.ship_position[1] = local.y + z->header.origin[1];
        s.ship_height = height;
        s.vertical_speed = 0.0f;
        s.ship_velocity[0] = s.ship_velocity[1] = 0.0f;
        s.ship_impulse[0] = s.ship_impulse[1] = 0.0f;
        s.riding = 0;
    }
};

// The ship dropped over the ground, a hub and a bridge of the last zone (the zones overlap
// where the build put them, so the last one takes the ship) falls and comes to rest: on the
// ground at the zone's base, on the maze's deck over a bridge with a deck; over a hub without
// one (as the build leaves hubs) it falls through to the ground.
TEST_F(ShipLevelTest, TheShipFallsAndLandsOnTheGroundAHubAndABridge) {
    const int32_t k = zone_count - 1;
    const Zone& z = *world.zone_slots[k];
    const MazeGraph& g = z.maze;
    auto element_at = [&](Vec2 p, bool* bridge) {
        int32_t b = -1, h = -1;
        return find_maze_element_at(g, z, p, bridge, &b, &h);
    };
    Vec2 ground{}, hub{}, bridge{};
    bool found_ground = false, found_hub = false, found_bridge = false;
    bool hub_firm = false;
    for (int32_t i = 0; i < 400 && !found_ground; ++i) {
        const Vec2 p{-3000.0f + 300.0f * static_cast<float>(i % 20), -3000.0f + 300.0f * static_cast<float>(i / 20)};
        bool on_bridge = false;
        if (!element_at(p, &on_bridge)) ground = p, found_ground = true;
    }
    for (int32_t i = 0; i < g.hub_count && !found_hub; ++i) {
        bool on_bridge = true;
        if (g.hubs[i].live && element_at(g.hub_outlines[i].centre, &on_bridge) && !on_bridge)
            hub = g.hub_outlines[i].centre, hub_firm = g.hubs[i].firm_floor, found_hub = true;
    }
    for (int32_t i = 0; i < g.bridge_count && !found_bridge; ++i) {
        bool on_bridge = false;
        if (g.bridges[i].live && g.bridges[i].firm_floor && element_at(g.bridges[i].midpoint, &on_bridge) && on_bridge)
            bridge = g.bridges[i].midpoint, found_bridge = true;
    }
    ASSERT_TRUE(found_ground);
    ASSERT_TRUE(found_hub);
    ASSERT_TRUE(found_bridge);
    const float base = z.header.base_height, deck = base + g.settings.deck_height;
    struct Case {
        const char* what;
        Vec2 at;
        float rest;
        bool on_maze;
    } cases[] = {{"ground", ground, base, false}, {"hub", hub, hub_firm ? deck : base, true},
                 {"bridge", bridge, deck, true}};
    for (const Case& c : cases) {
        place_ship(k, c.at, 500.0f);
        world.ship.previous_zone = k;
        int frames = 0;
        while (frames < 100 && !(frames > 1 && world.ship.vertical_speed == 0.0f)) play_ship_frame(), ++frames;
        ASSERT_EQ(world.ship_outside_zones, 0) << c.what;
        EXPECT_EQ(world.ship.ship_zone, k) << c.what;
        EXPECT_LT(frames, 60) << c.what;
        for (int f = 0; f < 10; ++f) play_ship_frame();
        EXPECT_FLOAT_EQ(world.ship.ship_height, c.rest) << c.what;
        EXPECT_EQ(world.ship.supported, 1) << c.what;
        EXPECT_EQ(world.ship.on_bridge_or_hub, c.on_maze ? 1 : 0) << c.what;
    }
}

TEST_F(ShipLevelTest, ArrowsTurnAndThrustTheShip) {
    place_ship(0, Vec2{}, world.zone_slots[0]->header.base_height);
    world.ship.ship_heading = Vec2{1.0f, 0.0f};
    held = {plat::vk::LEFT, plat::vk::UP};
    for (int f = 0; f < 5; ++f) {
        FrameInputs in = read_frame_inputs(true);
        handle_steering_keys(&in);
    }
    EXPECT_NEAR(std::atan2(world.ship.ship_heading.y, world.ship.ship_heading.x), 0.5f, 1e-5f);
    EXPECT_GT(world.ship.ship_impulse[1], 100.0f);
    // Outside every zone the push moves the ship at once.
    place_ship(0, Vec2{1e6f, 1e6f}, 0.0f);
    world.ship.ship_impulse[0] = 100.0f;
    play_ship_frame();
    EXPECT_EQ(world.ship_outside_zones, 1);
    EXPECT_GT(world.ship.ship_position[0], 1e6f);
}

// A coded wall, or where the level has none, a coded platform: the ship's move stops at its
// outline, the contact is recorded and the code decides.
TEST_F(ShipLevelTest, ACodedWallOrPlatformStopsTheShipAndAnswersItsCode) {
    int32_t k = -1;
    bool use_wall = false;
    for (int32_t i = 0; i < zone_count && k < 0; ++i)
        if (world.zone_slots[i]->wall_count > 0) k = i, use_wall = true;
    for (int32_t i = 0; i < zone_count && k < 0; ++i)
        if (world.zone_slots[i]->platform_count > 0) k = i;
    ASSERT_GE(k, 0);
    Zone* z = world.zone_slots[k];
    const OutlineSegment* seg = nullptr;
    if (use_wall) {
        z->walls[0].open = 0;
        seg = &z->walls[0].segments[0];
    } else {
        Platform& p = z->platforms[0];
        p.collision_off = 0;
        p.coded = 1;
        p.code[0] = p.code[1] = p.code[2] = 2;
        p.contact_kind = 12;
        p.triggered = 0;
        seg = &p.outline.segments[0];
    }
    const Vec2 mid{(seg->start.x + seg->end.x) * 0.5f, (seg->start.y + seg->end.y) * 0.5f};
    Vec2 normal{-seg->direction.y, seg->direction.x};
    const float len = std::hypot(normal.x, normal.y);
    normal = Vec2{normal.x / len, normal.y / len};
    PlayerShip& s = world.ship;
    for (float side : {1.0f, -1.0f}) {
        s.ship_position[0] = mid.x + normal.x * 60.0f * side;
        s.ship_position[1] = mid.y + normal.y * 60.0f * side;
        s.ship_height = z->header.base_height;
        s.ship_velocity[0] = s.ship_velocity[1] = 0.0f;
        s.wall_contact_pending = s.platform_contact_pending = 0;
        Vec2 move{-normal.x * 120.0f * side, -normal.y * 120.0f * side};
        move_player_ship_with_walls(&s, z, &move);
        if (s.wall_contact_pending || s.platform_contact_pending) break;
    }
    ASSERT_TRUE(use_wall ? s.wall_contact_pending : s.platform_contact_pending);
    EXPECT_EQ(s.contact_zone, k);
    for (auto& triple : s.upgrades) triple[2] = 0;  // code (1, 1, 1)
    if (use_wall) {
        const int32_t touched = s.contact_wall;
        for (int i = 0; i < 3; ++i) s.upgrades[i][2] = z->walls[touched].code[i] - 1;
        resolve_player_contacts(&s);
        EXPECT_EQ(z->walls[touched].open, 1);
        return;
    }
    const int32_t touched = s.contact_platform;
    Platform& p = z->platforms[touched];
    p.coded = 1;
    p.code[0] = p.code[1] = p.code[2] = 2;
    p.contact_kind = 12;
    p.triggered = 0;
    const uint8_t pending = s.platform_contact_pending;
    resolve_player_contacts(&s);  // wrong code: nothing
    EXPECT_EQ(p.triggered, 0);
    EXPECT_EQ(s.platform_contact_pending, 0);
    for (auto& triple : s.upgrades) triple[2] = 1;  // code (2, 2, 2)
    s.platform_contact_pending = pending, s.contact_platform = touched, s.contact_zone = k;
    resolve_player_contacts(&s);
    EXPECT_EQ(p.triggered, 1);
    EXPECT_NE(s.ship_impulse[0] * s.ship_impulse[0] + s.ship_impulse[1] * s.ship_impulse[1], 0.0f);
}

TEST_F(ShipLevelTest, ALiftRideFromOneZoneToAnotherQueuesDeckAsChange) {
    // The build gives each lift the stop of one hub; a second stop in a later zone makes the ride.
    ASSERT_GT(world.lift_count, 1);
    Lift& lift = world.lifts[0];
    const int32_t from = lift.current_stop;
    int32_t to = -1;
    for (int32_t i = 1; i < world.lift_count && to < 0; ++i) {
        const Lift& other = world.lifts[i];
        if (other.current_stop > from) {
            to = other.current_stop;
            lift.stops[to] = other.stops[to];
        }
    }
    ASSERT_GE(to, 0);
    world.zone_states[to].shown = world.zone_states[from].shown = 1;
    place_ship(from, Vec2{lift.stops[from].point[0], lift.stops[from].point[1]}, lift.stops[from].point[2]);
    world.ship.ship_zone = from;
    world.ship_outside_zones = 0;
    deck_a.position.change_pending = 0;
    deck_a.position.step_count = 70, deck_a.position.step_in_pattern = 6, deck_a.song_length = 8;
    // Pass 1 with the ship local to its zone: U calls the lift up.
    const float* o = world.zone_slots[from]->header.origin;
    world.ship.ship_position[0] -= o[0], world.ship.ship_position[1] -= o[1];
    held = {'U'};
    update_and_draw_lift(&lift);
    held.clear();
    EXPECT_EQ(lift.current_stop, to);
    EXPECT_EQ(world.ship.riding, 1);
    EXPECT_EQ(deck_a.position.change_pending, 1);
    EXPECT_EQ(deck_a.change_normal_speed, 1);
    EXPECT_EQ(deck_a.position.change_start_step, 70 - 6 + 15);
    EXPECT_EQ(deck_a.position.change_end_step, 70 - 6 + 15 + 16);
    for (int f = 0; f < 40 && world.ship.riding; ++f) {
        update_and_draw_lift(&lift);
        follow_player_ship_path(&world.ship);
        reset_render_pass();
    }
    EXPECT_EQ(world.ship.riding, 0);
    EXPECT_EQ(world.ship.supported, 1);
    EXPECT_FLOAT_EQ(world.ship.ship_position[0], lift.stops[to].point[0]);
    EXPECT_FLOAT_EQ(world.ship.ship_height, lift.stops[to].point[2]);
    deck_a.position.change_pending = 0;
}

TEST_F(ShipLevelTest, ThePickupOfEachKindIsTakenAndAHitCostsHealth) {
    place_ship(0, Vec2{}, world.zone_slots[0]->header.base_height);
    test_ship_zones(&world);
    ASSERT_EQ(world.ship_outside_zones, 0);
    Zone* z = world.zone_slots[world.ship.ship_zone];
    PlayerShip& s = world.ship;
    const float* o = z->header.origin;
    s.ship_position[0] -= o[0], s.ship_position[1] -= o[1];
    const Vec2 at{s.ship_position[0], s.ship_position[1]};
    s.health = 5000, s.bombs = 3;
    for (PickupMarker& m : z->marker_pool.slots) m.alive = 0;
    for (int32_t kind = 1; kind <= 5; ++kind) {
        PickupMarker& m = z->marker_pool.slots[kind];
        m.alive = 1;
        m.kind = static_cast<int16_t>(kind);
        m.value = 250;
        m.radius = 20.0f;
        m.position[0] = at.x + static_cast<float>(kind) * 5.0f;
        m.position[1] = at.y;
    }
    // The zone's own craft are kept out of this step.
    const int32_t craft_count = z->craft_count;
    ASSERT_GT(craft_count, 0);
    const Craft saved[2] = {z->craft[0], z->craft[1]};
    z->craft_count = 0;
    step_player_ship_in_zone(&world, z);
    for (int32_t kind = 1; kind <= 5; ++kind) EXPECT_EQ(z->marker_pool.slots[kind].alive, 0) << kind;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.upgrades[i][2], 1);
    EXPECT_EQ(s.bombs, 4);
    EXPECT_EQ(s.health, 5250);
    // A kind-7 craft touching the ship.
    z->craft_count = 1;
    z->craft[0].dead = 0;
    z->craft[0].kind = 7;
    z->craft[0].action_active = 0;
    z->craft[0].position = Vec2{s.ship_position[0] + 10.0f, s.ship_position[1]};
    z->craft[0].height = s.ship_height;
    z->craft[0].ground_height = 0.0f;
    z->craft[0].following_path = 0;  // ring craft keep still: no path, no speed
    z->craft[0].velocity = z->craft[0].impulse = Vec2{};
    const uint8_t near_respawn = z->header.near_respawn_enabled;
    z->header.near_respawn_enabled = 0;  // no group brought next to the ship in this step
    step_player_ship_in_zone(&world, z);
    z->header.near_respawn_enabled = near_respawn;
    EXPECT_EQ(s.health, 5250 - 150);
    z->craft[0] = saved[0];
    z->craft[1] = saved[1];
    z->craft_count = craft_count;
    s.ship_position[0] += o[0], s.ship_position[1] += o[1];
}

TEST_F(ShipLevelTest, BelowTheLowestZoneTheShipIsInNoZoneAndFallsFreely) {
    place_ship(0, Vec2{}, world.lowest_zone_base - 1000.0f);
    world.ship.vertical_speed = -20.0f;
    play_ship_frame();
    EXPECT_EQ(world.ship_outside_zones, 1);
    EXPECT_FLOAT_EQ(world.ship.ground_height, 0.0f);
    EXPECT_LT(world.ship.ship_height, world.lowest_zone_base - 1000.0f);
}

}  // namespace
