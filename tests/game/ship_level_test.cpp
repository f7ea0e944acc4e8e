// The ship on a built level: falling and landing, the keys, a wall, a lift ride, pickups and
// hits, and the fall out of every zone. Where a case plays whole frames it runs the game frame
// itself, so the ship's steps come in the frame's order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "scene/culling.h"
#include "game_frame_fixture.h"
#include "support/level_fixture.h"
#include "zone_frame_support.h"
#include "world/broadphase.h"
#include "world/zone.h"

namespace {

std::set<int> held;
int16_t fake_keys(int vk) { return held.count(vk) ? int16_t(0x8000) : 0; }

struct ShipLevelTest : gameframe::GameFrameTest {
    KeyReader saved_reader = nullptr;
    plat::InputReaders saved_inputs;
    int16_t saved_mode = 0;
    uint32_t saved_frame = 0;
    int32_t saved_health = 0, saved_camera_type = 0;
    // The view the frames leave, put back for the tests that follow.
    float saved_planes[6][4] = {}, saved_projection[16] = {}, saved_modelview[16] = {}, saved_recording[16] = {};
    Vec3 saved_eye, saved_look_at;
    // The frames read no pixels: the smallest target serves.
    ShipLevelTest() { width = 64, height = 48; }
    void SetUp() override {
        GameFrameTest::SetUp();
        if (HasFatalFailure()) return;
        built_in_world(0);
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
        // Past the welcome banner, with health: the frames move the ship.
        saved_frame = frame_counter;
        saved_health = world.ship.health;
        saved_camera_type = world.camera_type;
        std::memcpy(saved_planes, frustum_planes, sizeof saved_planes);
        std::memcpy(saved_recording, current_matrix, sizeof saved_recording);
        glGetFloatv(GL_PROJECTION_MATRIX, saved_projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, saved_modelview);
        saved_eye = eye_position, saved_look_at = look_at_point;
        frame_counter = 100;
        world.welcome_shown = world.game_over_shown = 0;
        world.ship.health = 10000;
        deferred_draw_mode = 1;
        reset_render_pass();
    }
    void TearDown() override {
        deferred_draw_mode = 0;
        reset_render_pass();
        frame_key_reader = saved_reader;
        plat::input_readers = saved_inputs;
        game_mode = saved_mode;
        frame_counter = saved_frame;
        world.ship.health = saved_health;
        world.camera_type = saved_camera_type;
        world.camera_hold = world.camera_held_by_bridge = 0;
        std::memcpy(frustum_planes, saved_planes, sizeof saved_planes);
        std::memcpy(current_matrix, saved_recording, sizeof saved_recording);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(saved_projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(saved_modelview);
        eye_position = saved_eye, look_at_point = saved_look_at;
        GameFrameTest::TearDown();
    }

    // The ship's share of a game frame, assembled by hand: gravity, the zone test and the scene
    // worker's step in the zone's frame, without the frame's fall reset.
    static void play_ship_steps() {
        PlayerShip& s = world.ship;
        const double v = s.vertical_speed;
        s.vertical_speed = static_cast<float>(v - (std::sqrt(std::fabs(0.1 * v)) + 1.0) * 5.0);
        zoneframe::step_zones_in_ship_frame();
    }
    // A whole game frame over the ship, its recording replayed.
    void play_frame() {
        deferred_draw_mode = 0;
        run_frame_over_ship();
        deferred_draw_mode = 1;
        reset_render_pass();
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

// The ship dropped over the ground, a hub and a bridge of the last zone falls through whole game
// frames and comes to rest: on the ground at the zone's base; on the maze's deck over a bridge
// with a deck and over a hub given one, touching that bridge or hub; over the same hub without a
// deck (as the build leaves hubs) it falls through to the ground, still over the hub.
TEST_F(ShipLevelTest, TheShipFallsAndLandsOnTheGroundAHubAndABridge) {
    const int32_t k = zone_count - 1;
    Zone& z = *world.zone_slots[k];
    MazeGraph& g = z.maze;
    auto element_at = [&](Vec2 p, bool* bridge, int32_t* b, int32_t* h) {
        return find_maze_element_at(g, z, p, bridge, b, h);
    };
    Vec2 ground{}, hub{}, bridge{};
    bool found_ground = false;
    int32_t hub_index = -1, bridge_index = -1;
    for (int32_t i = 0; i < 400 && !found_ground; ++i) {
        const Vec2 p{-3000.0f + 300.0f * static_cast<float>(i % 20), -3000.0f + 300.0f * static_cast<float>(i / 20)};
        bool on_bridge = false;
        int32_t b, h;
        if (!element_at(p, &on_bridge, &b, &h)) ground = p, found_ground = true;
    }
    for (int32_t i = 0; i < g.hub_count && hub_index < 0; ++i) {
        bool on_bridge = true;
        int32_t b, h;
        if (g.hubs[i].live && element_at(g.hub_outlines[i].centre, &on_bridge, &b, &h) && !on_bridge && h == i)
            hub = g.hub_outlines[i].centre, hub_index = i;
    }
    for (int32_t i = 0; i < g.bridge_count && bridge_index < 0; ++i) {
        bool on_bridge = false;
        int32_t b, h;
        if (g.bridges[i].live && g.bridges[i].firm_floor && element_at(g.bridges[i].midpoint, &on_bridge, &b, &h) &&
            on_bridge && b == i)
            bridge = g.bridges[i].midpoint, bridge_index = i;
    }
    ASSERT_TRUE(found_ground);
    ASSERT_GE(hub_index, 0);
    ASSERT_GE(bridge_index, 0);
    // The dressing gives every live hub a deck but the open ones (lift stops are not dressed).
    for (int32_t i = 0; i < g.hub_count; ++i) {
        const Outline& o = g.hub_outlines[i];
        if (g.hubs[i].live) { EXPECT_EQ(g.hubs[i].firm_floor, o.blocked && o.block_kind == 2 ? 0 : 1) << "hub " << i; }
    }
    const uint8_t built_deck = g.hubs[hub_index].firm_floor;
    // Only this zone in play while the frames run, so that they draw and step one zone; the
    // zones' states and the hub are put back however the test ends.
    struct PutBack {
        uint8_t active[zone_count];
        Hub* hub;
        uint8_t deck;
        ~PutBack() {
            for (int32_t i = 0; i < zone_count; ++i) world.zone_states[i].active = active[i];
            hub->firm_floor = deck;
        }
    } put_back{{}, &g.hubs[hub_index], built_deck};
    for (int32_t i = 0; i < zone_count; ++i) {
        put_back.active[i] = world.zone_states[i].active;
        if (i != k) world.zone_states[i].active = 0;
    }
    const float base = z.header.base_height, deck = base + g.settings.deck_height;
    struct Case {
        const char* what;
        Vec2 at;
        bool hub_deck;
        float rest;
        int32_t hub, bridge;
    } cases[] = {{"ground", ground, false, base, -1, -1},
                 {"hub with a deck", hub, true, deck, hub_index, -1},
                 {"hub without a deck", hub, false, base, hub_index, -1},
                 {"bridge", bridge, false, deck, -1, bridge_index}};
    for (const Case& c : cases) {
        g.hubs[hub_index].firm_floor = c.hub_deck;
        place_ship(k, c.at, base + 200.0f);
        int frames = 0;
        while (frames < 30 && !(frames > 1 && world.ship.vertical_speed == 0.0f)) play_frame(), ++frames;
        ASSERT_EQ(world.ship_outside_zones, 0) << c.what;
        EXPECT_EQ(world.ship.ship_zone, k) << c.what;
        EXPECT_LT(frames, 15) << c.what;
        for (int f = 0; f < 3; ++f) play_frame();
        EXPECT_FLOAT_EQ(world.ship.ship_height, c.rest) << c.what;
        EXPECT_EQ(world.ship.vertical_speed, 0.0f) << c.what;
        EXPECT_EQ(world.ship.supported, 1) << c.what;
        EXPECT_EQ(world.ship.on_bridge_or_hub, c.hub >= 0 || c.bridge >= 0 ? 1 : 0) << c.what;
        EXPECT_EQ(world.ship.hub_index, c.hub) << c.what;
        EXPECT_EQ(world.ship.bridge_index, c.bridge) << c.what;
        EXPECT_LT(measure_distance2(Vec2{world.ship.ship_position[0] - z.header.origin[0],
                                         world.ship.ship_position[1] - z.header.origin[1]},
                                    c.at),
                  1.0f)
            << c.what << ": dropped straight down";
    }
    EXPECT_EQ(level, 0) << "no frame ended the level";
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
    play_frame();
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
    int32_t upgrades[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) upgrades[i][j] = s.upgrades[i][j];
    for (auto& triple : s.upgrades) triple[0] = 0, triple[1] = 1, triple[2] = 0;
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
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s.upgrades[i][j] = upgrades[i][j];
}

TEST_F(ShipLevelTest, BelowTheLowestZoneTheShipIsInNoZoneAndFallsFreely) {
    place_ship(0, Vec2{}, world.lowest_zone_base - 1000.0f);
    world.ship.vertical_speed = -20.0f;
    play_ship_steps();  // the frame's fall reset would put the ship back
    EXPECT_EQ(world.ship_outside_zones, 1);
    EXPECT_FLOAT_EQ(world.ship.ground_height, 0.0f);
    EXPECT_LT(world.ship.ship_height, world.lowest_zone_base - 1000.0f);
}

}  // namespace
