// The ship on a built level: falling and landing, the keys, a wall, a lift ride, pickups and
// hits, and the fall out of every zone; an island's platform carrying craft and the ship. The
// cases play whole game frames, so that the ship's steps come in the frame's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <set>
#include <vector>

#include "app/controls.h"
#include "app/frame_state.h"
#include "audio/deck.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "view/culling.h"
#include "game/craft_maze.h"
#include "game/ship_zone.h"
#include "game/zone_craft_step.h"
#include "game_frame_support.h"
#include "math/random_stream.h"
#include "platform/pushed_events.h"
#include "platform/virtual_pad.h"
#include "support/level_fixture.h"
#include "support/pad_inputs.h"
#include "world/broadphase.h"
#include "world/landscape_queries.h"
#include "world/zone.h"
#include "zone_craft_support.h"

namespace {

std::set<int> held_keys;
int16_t fake_keys(int vk) { return held_keys.count(vk) ? int16_t(0x8000) : 0; }

struct ShipLevelTest : gameframe::GameFrameTest {
    KeyReader saved_reader = nullptr;
    plat::InputReaders saved_inputs;
    GameMode saved_mode = GameMode::goal;
    uint32_t saved_frame = 0;
    CameraType saved_camera_type = CameraType::none;
    uint8_t saved_gamepad = 0;
    float saved_zoom = 0.0f;
    // What the frames change and other tests read: the ship, the zones' states (in play, shown,
    // holding the ship) and the lifts that follow the ship's zone.
    PlayerShip saved_ship{};
    ZoneState saved_states[zone_count] = {};
    uint8_t saved_outside = 0, saved_was_outside = 0;
    std::vector<Lift> saved_lifts;
    int32_t saved_lift_zone = -1;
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
        held_keys.clear();
        saved_gamepad = gamepad_mode;
        saved_zoom = view_zoom;
        gamepad_mode = 0;
        reset_control_cells();
        // The goal mode's zone test takes every active zone where the build put it (the
        // infection mode waits for the tiling).
        saved_mode = game_mode;
        game_mode = GameMode::goal;
        world.ship_frozen = 0;
        // Past the welcome banner, with health: the frames move the ship.
        saved_frame = frame_counter;
        saved_ship = world.ship;
        std::copy(world.zone_states, world.zone_states + zone_count, saved_states);
        saved_outside = world.ship_outside_zones, saved_was_outside = world.ship_was_outside_zones;
        saved_lifts.assign(world.lifts, world.lifts + lift_capacity);
        saved_lift_zone = world.last_lift_zone;
        saved_camera_type = world.camera_type;
        std::memcpy(saved_planes, frustum_planes, sizeof saved_planes);
        std::memcpy(saved_recording, current_matrix, sizeof saved_recording);
        glGetFloatv(GL_PROJECTION_MATRIX, saved_projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, saved_modelview);
        saved_eye = eye_position, saved_look_at = look_at_point;
        frame_counter = 100;
        world.welcome_shown = world.game_over_shown = 0;
        world.ship.gauges.health = 10000;
        deferred_draw_mode = 1;
        reset_render_pass();
    }
    void TearDown() override {
        deferred_draw_mode = 0;
        reset_render_pass();
        frame_key_reader = saved_reader;
        plat::input_readers = saved_inputs;
        held_keys.clear();
        gamepad_mode = saved_gamepad;
        reset_control_cells();
        view_zoom = saved_zoom;
        game_mode = saved_mode;
        frame_counter = saved_frame;
        world.ship = saved_ship;
        std::copy(saved_states, saved_states + zone_count, world.zone_states);
        world.ship_outside_zones = saved_outside, world.ship_was_outside_zones = saved_was_outside;
        std::copy(saved_lifts.begin(), saved_lifts.end(), world.lifts);
        world.last_lift_zone = saved_lift_zone;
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

    // A whole game frame over the ship, its recording replayed; with `keys`, after the frame
    // step's key handlers have read the keys held_keys.
    void play_frame(bool keys = false) {
        deferred_draw_mode = 0;
        if (keys) run_keys_frame_over_ship();
        else run_frame_over_ship();
        deferred_draw_mode = 1;
        reset_render_pass();
    }
    // The ship standing at a zone-local point of zone k.
    static void place_ship(int32_t k, Vec2 local, float height) {
        const Zone* z = world.zone_slots[k];
        PlayerShip& s = world.ship;
        s.pose.ship_position.x = local.x + z->header.origin[0];
        s.pose.ship_position.y = local.y + z->header.origin[1];
        s.pose.ship_height = height;
        s.pose.vertical_speed = 0.0f;
        s.pose.ship_velocity.x = s.pose.ship_velocity.y = 0.0f;
        s.pose.ship_impulse.x = s.pose.ship_impulse.y = 0.0f;
        s.pose.riding = 0;
    }
};

// A record put back as it was however the case ends.
template <typename T>
struct Kept {
    T* at;
    T was;
    explicit Kept(T* record) : at(record), was(*record) {}
    ~Kept() { *at = was; }
};

// Only the zones named are in play while the frames run, so that they draw and step only those
// (the fixture puts the zones' states back).
void play_only(std::initializer_list<int32_t> zones) {
    for (ZoneState& state : world.zone_states) state.active = 0;
    for (int32_t k : zones) world.zone_states[k].active = 1;
}

// A zone's craft kept out of the frames: none stepped, no ring of platform craft fired, no group
// brought next to the ship. The craft (the player's slot among them) are put back after.
struct CraftKeptOut {
    Zone* zone;
    int32_t count, ring_count;
    uint8_t near_respawn;
    std::vector<Craft> craft;
    explicit CraftKeptOut(Zone* z)
        : zone(z), count(z->craft_count), ring_count(z->ring_pool_count), near_respawn(z->header.near_respawn_enabled),
          craft(z->craft, z->craft + zone_craft_capacity) {
        z->craft_count = z->ring_pool_count = 0;
        z->header.near_respawn_enabled = 0;
    }
    ~CraftKeptOut() {
        std::copy(craft.begin(), craft.end(), zone->craft);
        zone->craft_count = count, zone->ring_pool_count = ring_count;
        zone->header.near_respawn_enabled = near_respawn;
    }
};

// Whether the maze (a bridge, a hub or a crossing) carries a craft of radius 10 at `p` of zone z.
// The craft goes in the slot past the zone's craft, which is put back.
bool carried_by_maze(Zone* z, Vec2 p) {
    const int32_t n = z->craft_count;
    const Kept<int32_t> count(&z->craft_count);
    const Kept<Craft> spare(&z->craft[n]);
    const Craft& c = crafttest::add_zone_craft(z, p);
    collide_craft_with_maze(&z->maze, z, n, false, false, nullptr, nullptr, nullptr, true, true, true, false, false);
    return c.supported != 0;
}

// An island that carries a platform, in a zone the build left as it is, with a spot well inside
// it and one on open ground beside it (no island with a platform within 25), neither of them on
// the maze. Zone-local points.
struct IslandSpots {
    int32_t zone = -1, island = -1;
    Vec2 on, beside;
};

IslandSpots find_island_spots() {
    for (int32_t k = 0; k < zone_count; ++k) {
        Zone* z = world.zone_slots[k];
        if (!world.zone_states[k].active || z->rerolled || !z->landscape) continue;
        const Landscape& l = *z->landscape;
        const auto island_at = [&](Vec2 p) { return find_landscape_island_at(l, p); };
        const auto platformed = [&](Vec2 p) { return island_at(p) > 0 && l.islands[island_at(p)].textured; };
        const auto all_around = [](Vec2 p, auto test) {
            for (float dx = -25.0f; dx <= 25.0f; dx += 5.0f)
                for (float dy = -25.0f; dy <= 25.0f; dy += 5.0f)
                    if (!test(Vec2{p.x + dx, p.y + dy})) return false;
            return true;
        };
        for (int32_t j = 1; j < l.island_count; ++j) {
            const LandscapeIsland& is = l.islands[j];
            if (!is.textured) continue;
            const float x0 = std::min(is.rect.c0.x, is.rect.c2.x), x1 = std::max(is.rect.c0.x, is.rect.c2.x);
            const float y0 = std::min(is.rect.c0.y, is.rect.c1.y), y1 = std::max(is.rect.c0.y, is.rect.c1.y);
            for (float x = x0; x <= x1; x += 20.0f)
                for (float y = y0; y <= y1; y += 20.0f) {
                    const Vec2 on{x, y};
                    if (!all_around(on, [&](Vec2 q) { return island_at(q) == j; }) || carried_by_maze(z, on)) continue;
                    // Out of the island along each axis, then on until the ground around is bare.
                    for (const Vec2 d : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}})
                        for (float t = 30.0f; t < 600.0f; t += 10.0f) {
                            const Vec2 beside{on.x + d.x * t, on.y + d.y * t};
                            if (all_around(beside, [&](Vec2 q) { return !platformed(q); }) && !carried_by_maze(z, beside))
                                return IslandSpots{k, j, on, beside};
                        }
                }
        }
    }
    return {};
}

// Gravity's step of the ship's vertical speed in a frame that does not freeze it.
float fall_speed_after(float v) {
    const double d = v;
    return static_cast<float>(d - (std::sqrt(std::fabs(0.1 * d)) + 1.0) * 5.0);
}

// Deck A's song position and queued change, put back after a case that queues one.
struct DeckChangeKept {
    SongPosition position = deck_a.position;
    int32_t song_length = deck_a.song_length;
    uint8_t flags[6] = {deck_a.change_alternate_speeds, deck_a.change_normal_speed, deck_a.change_double_tempo,
                        deck_a.change_halve_tempo,      deck_a.change_window,       deck_a.retrigger_gate};
    ~DeckChangeKept() {
        deck_a.position = position;
        deck_a.song_length = song_length;
        deck_a.change_alternate_speeds = flags[0], deck_a.change_normal_speed = flags[1];
        deck_a.change_double_tempo = flags[2], deck_a.change_halve_tempo = flags[3];
        deck_a.change_window = flags[4], deck_a.retrigger_gate = flags[5];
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
        while (frames < 30 && !(frames > 1 && world.ship.pose.vertical_speed == 0.0f)) play_frame(), ++frames;
        ASSERT_EQ(world.ship_outside_zones, 0) << c.what;
        EXPECT_EQ(world.ship.pose.ship_zone, k) << c.what;
        EXPECT_LT(frames, 15) << c.what;
        for (int f = 0; f < 3; ++f) play_frame();
        EXPECT_FLOAT_EQ(world.ship.pose.ship_height, c.rest) << c.what;
        EXPECT_EQ(world.ship.pose.vertical_speed, 0.0f) << c.what;
        EXPECT_EQ(world.ship.support.supported, 1) << c.what;
        EXPECT_EQ(world.ship.support.on_bridge_or_hub, c.hub >= 0 || c.bridge >= 0 ? 1 : 0) << c.what;
        EXPECT_EQ(world.ship.support.hub_index, c.hub) << c.what;
        EXPECT_EQ(world.ship.support.bridge_index, c.bridge) << c.what;
        EXPECT_LT(measure_distance2(Vec2{world.ship.pose.ship_position.x - z.header.origin[0],
                                         world.ship.pose.ship_position.y - z.header.origin[1]},
                                    c.at),
                  1.0f)
            << c.what << ": dropped straight down";
    }
    EXPECT_EQ(level, 0) << "no frame ended the level";
}

TEST_F(ShipLevelTest, ArrowsTurnAndThrustTheShip) {
    place_ship(0, Vec2{}, world.zone_slots[0]->header.base_height);
    world.ship.pose.ship_heading = Vec2{1.0f, 0.0f};
    held_keys = {plat::vk::LEFT, plat::vk::UP};
    for (int f = 0; f < 5; ++f) {
        FrameInputs in = read_frame_inputs(true);
        handle_steering_keys(&in);
    }
    EXPECT_NEAR(std::atan2(world.ship.pose.ship_heading.y, world.ship.pose.ship_heading.x), 0.5f, 1e-5f);
    EXPECT_GT(world.ship.pose.ship_impulse.y, 100.0f);
    // Outside every zone the push moves the ship at once.
    place_ship(0, Vec2{1e6f, 1e6f}, 0.0f);
    world.ship.pose.ship_impulse.x = 100.0f;
    play_frame();
    EXPECT_EQ(world.ship_outside_zones, 1);
    EXPECT_GT(world.ship.pose.ship_position.x, 1e6f);
}

// A coded wall, or where the level has none, a coded platform with standing walls: the ship,
// facing the middle of the outline's longest segment from outside and pushed by the Up key, is
// stopped at the outline by the frame's move and held_keys there while its code is wrong; with the
// right code the frame that touches answers the contact. An open outline lets the ship through.
TEST_F(ShipLevelTest, ACodedWallOrPlatformStopsTheShipAndAnswersItsCode) {
    int32_t k = -1, index = 0;
    bool use_wall = false;
    for (int32_t i = 0; i < zone_count && k < 0; ++i)
        if (world.zone_slots[i]->wall_count > 0) k = i, use_wall = true;
    for (int32_t i = 0; i < zone_count && k < 0; ++i)
        for (int32_t j = 0; j < world.zone_slots[i]->platform_count && k < 0; ++j)
            if (world.zone_slots[i]->platforms[j].wall_height > 0.0f) k = i, index = j;
    ASSERT_GE(k, 0);
    Zone* z = world.zone_slots[k];
    play_only({k});
    const CraftKeptOut craft(z);
    const Kept<Wall> wall(&z->walls[index]);
    const Kept<Platform> platform(&z->platforms[index]);
    Wall& w = z->walls[index];
    Platform& p = z->platforms[index];
    const OutlineSegment* segments = use_wall ? w.segments : p.outline.segments;
    const int32_t segment_count = use_wall ? w.segment_count : p.outline.segment_count;
    const OutlineSegment* seg = &segments[0];
    for (int32_t i = 1; i < segment_count; ++i)
        if (measure_length2(segments[i].direction) > measure_length2(seg->direction)) seg = &segments[i];
    const Vec2 mid{(seg->start.x + seg->end.x) * 0.5f, (seg->start.y + seg->end.y) * 0.5f};
    // The side the ship comes from: away from the platform's centre (a wall's left).
    Vec2 out{-seg->direction.y, seg->direction.x};
    normalize_vec2(&out);
    if (!use_wall && dot2(out, sub_vec2(mid, p.outline.centre)) < 0.0f) out = scale_vec2(out, -1.0f);
    const int32_t* code = use_wall ? w.code : p.code;
    const float r = world.ship.pose.ship_radius;
    PlayerShip& s = world.ship;
    auto distance_out = [&] {
        const Vec2 at{s.pose.ship_position.x - z->header.origin[0], s.pose.ship_position.y - z->header.origin[1]};
        return dot2(sub_vec2(at, mid), out);
    };
    auto answered = [&] { return use_wall ? w.open == 1 : p.triggered == 1; };
    // The ship's code, each upgrade level + 1, equal to the outline's or one off it.
    auto set_ship_code = [&](bool right) {
        for (int i = 0; i < 3; ++i) s.gauges.upgrades[i][2] = (code[i] - 1 + (right ? 0 : 1)) % 3;
    };
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        *wall.at = wall.was;
        *platform.at = platform.was;
        if (use_wall) {
            w.open = open;
        } else {
            p.collision_off = open;
            p.coded = 1, p.random_reaction = 0, p.triggered = 0;
            p.code[0] = p.code[1] = p.code[2] = 2;
            p.contact_kind = 12;  // a burst that pushes the ship away
        }
        const int32_t code_before[3] = {code[0], code[1], code[2]};
        set_ship_code(false);
        place_ship(k, add_vec2(mid, scale_vec2(out, 2.0f * r)), z->header.base_height);
        s.pose.ship_heading = scale_vec2(out, -1.0f);
        held_keys = {plat::vk::UP};
        float d = distance_out(), nearest = d, before = 0.0f;
        int frames = 0;
        do {
            before = d;
            play_frame(true);
            ++frames;
            ASSERT_EQ(world.ship_outside_zones, 0);
            ASSERT_EQ(s.pose.ship_zone, k);
            d = distance_out();
            nearest = std::min(nearest, d);
        } while (frames < 10 && (open ? d > 0.0f : before - d > 0.5f));
        EXPECT_FALSE(answered());
        EXPECT_EQ(s.support.wall_contact_pending + s.support.platform_contact_pending, 0) << "the frame resolves its contacts";
        if (open) {
            EXPECT_LT(d, 0.0f) << "through the open outline";
            continue;
        }
        EXPECT_LT(frames, 10) << "the ship comes to a stop";
        EXPECT_GE(nearest, r) << "stopped at the outline";
        EXPECT_LT(d, 1.1f * r + 1.0f) << "held_keys against the outline";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(code[i], code_before[i]) << "a wrong code leaves the outline as it was";
        set_ship_code(true);
        play_frame(true);
        held_keys.clear();
        ASSERT_TRUE(answered());
        EXPECT_EQ(s.support.wall_contact_pending + s.support.platform_contact_pending, 0);
        if (use_wall) continue;
        // The burst's push of 500 away from the platform, beside what the step leaves of the
        // ship's own small push.
        Vec2 away{s.pose.ship_position.x - z->header.origin[0] - p.outline.centre.x,
                  s.pose.ship_position.y - z->header.origin[1] - p.outline.centre.y};
        normalize_vec2(&away);
        EXPECT_NEAR(s.pose.ship_impulse.x, away.x * 500.0f, 10.0f);
        EXPECT_NEAR(s.pose.ship_impulse.y, away.y * 500.0f, 10.0f);
    }
}

// The build gives each lift the stop of one hub: the first later lift's stop becomes this lift's
// second, the ride's end. Returns its zone, or -1 if no lift stops in a later zone.
int32_t add_stop_above(Lift* lift) {
    for (int32_t i = 1; i < world.lift_count; ++i) {
        const Lift& other = world.lifts[i];
        if (other.current_stop > lift->current_stop) {
            lift->stops[other.current_stop] = other.stops[other.current_stop];
            return other.current_stop;
        }
    }
    return -1;
}

// The ship standing at a lift's stop holds U through one frame: the lift rides to the next valid
// stop above, in a later zone, with the ship aboard and deck A's change queued for the end of the
// pattern; the following frames carry the ship to that stop.
TEST_F(ShipLevelTest, ALiftRideFromOneZoneToAnotherQueuesDeckAsChange) {
    ASSERT_GT(world.lift_count, 1);
    Lift& lift = world.lifts[0];
    const int32_t from = lift.current_stop;
    const int32_t to = add_stop_above(&lift);
    ASSERT_GE(to, 0);
    // The ship stands in zone `from` alone; the ride's frames play zone `to`, where it goes.
    play_only({from});
    const LiftStop& start = lift.stops[from];
    const LiftStop& end = lift.stops[to];
    place_ship(from, Vec2{start.point[0], start.point[1]}, start.point[2]);
    const DeckChangeKept deck;
    deck_a.change_pending = 0;
    deck_a.position.step_count = 70, deck_a.position.step_in_pattern = 6, deck_a.song_length = 8;
    deck_a.position.sixteenth_count = 200;
    deck_a.retrigger_gate = 1;
    // The opposite of what a ride up queues.
    deck_a.change_alternate_speeds = 1, deck_a.change_normal_speed = 0;
    deck_a.change_double_tempo = deck_a.change_halve_tempo = 1, deck_a.change_window = 0;
    held_keys = {'U'};
    play_frame(true);
    held_keys.clear();
    world.zone_states[from].active = 0, world.zone_states[to].active = 1;
    EXPECT_EQ(lift.current_stop, to);
    EXPECT_EQ(lift.moving, 1);
    ASSERT_EQ(world.ship.pose.riding, 1);
    EXPECT_EQ(deck_a.change_pending.load(), 1);
    EXPECT_EQ(deck_a.change_normal_speed, 1);
    EXPECT_EQ(deck_a.change_alternate_speeds, 0);
    EXPECT_EQ(deck_a.change_double_tempo, 0);
    EXPECT_EQ(deck_a.change_halve_tempo, 0);
    EXPECT_EQ(deck_a.change_window, 1);
    EXPECT_EQ(deck_a.position.change_start_step, 70 - 6 + 15);
    EXPECT_EQ(deck_a.position.change_end_step, 70 - 6 + 15 + 16);
    EXPECT_EQ(deck_a.position.retrigger_step, 200 + 16);
    int frames = 1;
    while (frames < 40 && world.ship.pose.riding) {
        play_frame();
        ++frames;
    }
    EXPECT_EQ(frames, 17) << "ten time units in steps of 0.6";
    EXPECT_EQ(world.ship.pose.riding, 0);
    EXPECT_EQ(world.ship.support.supported, 1);
    const float* o = world.zone_slots[to]->header.origin;
    EXPECT_FLOAT_EQ(world.ship.pose.ship_position.x, end.point[0] + o[0]);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_position.y, end.point[1] + o[1]);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_height, end.point[2]);
    // The lift's own ride ended with the ship's; the next frame finds it at rest.
    play_frame();
    EXPECT_EQ(lift.moving, 0);
    EXPECT_EQ(lift.current_stop, to);
    EXPECT_EQ(world.ship.pose.riding, 0);
    EXPECT_EQ(world.ship.pose.ship_zone, to);
}

// The lift reads U on the scene worker through the platform's own key reader, with U held as
// the main loop's pump left it: the lift rides up, and nothing pumps SDL's events during the
// frame (the frame's own keys come from the test's reader, so the main thread pumps none).
TEST_F(ShipLevelTest, ALiftReadsHeldUOnTheWorkerWithoutPumpingEvents) {
    ASSERT_GT(world.lift_count, 1);
    Lift& lift = world.lifts[0];
    const int32_t from = lift.current_stop;
    const int32_t to = add_stop_above(&lift);
    ASSERT_GE(to, 0);
    play_only({from});
    const LiftStop& start = lift.stops[from];
    place_ship(from, Vec2{start.point[0], start.point[1]}, start.point[2]);
    const DeckChangeKept deck;
    // The window in front for the platform's reader; U let go and the keys left as found.
    struct PlatformKeys {
        PlatformKeys() {
            plat::force_window_focus(true);
            plat::pump_events();
            plat::drop_key_taps();
        }
        ~PlatformKeys() {
            plat::drop_marker_events();
            plat::push_key_event('U', 'u', false);
            plat::pump_events();
            plat::drop_key_taps();
            plat::force_window_focus(false);
        }
    } keys;
    plat::input_readers.key_state = plat::get_async_key_state;
    ASSERT_TRUE(plat::push_key_event('U', 'u', true));
    plat::pump_events();
    plat::drop_marker_events();
    plat::push_marker_event();
    play_frame(true);
    EXPECT_TRUE(plat::marker_event_pending()) << "events pumped off the main thread during the frame";
    EXPECT_EQ(lift.current_stop, to);
    EXPECT_EQ(lift.moving, 1);
    EXPECT_EQ(world.ship.pose.riding, 1);
}

// Markers of each kind within reach of the standing ship are taken in one frame, one just beyond
// reach is left; then a kind-7 craft touching the ship costs health in the next frame. The zone's
// own craft are kept out of these frames.
TEST_F(ShipLevelTest, ThePickupOfEachKindIsTakenAndAHitCostsHealth) {
    const int32_t k = 0;
    Zone* z = world.zone_slots[k];
    play_only({k});
    const CraftKeptOut craft(z);
    const Kept<PickupMarkerPool> markers(&z->marker_pool);
    PlayerShip& s = world.ship;
    place_ship(k, Vec2{}, z->header.base_height);
    play_frame();
    ASSERT_EQ(world.ship_outside_zones, 0);
    ASSERT_EQ(s.pose.ship_zone, k);
    ASSERT_EQ(s.pose.vertical_speed, 0.0f) << "at rest";
    const float* o = z->header.origin;
    const Vec2 at{s.pose.ship_position.x - o[0], s.pose.ship_position.y - o[1]};
    s.gauges.health = 5000, s.gauges.bombs = 3;
    for (auto& triple : s.gauges.upgrades) triple[0] = 0, triple[1] = 1, triple[2] = 0;
    for (PickupMarker& m : z->marker_pool.slots) m.alive = 0;
    constexpr int32_t beyond = 6;  // a health marker out of reach
    for (int32_t slot = 1; slot <= beyond; ++slot) {
        PickupMarker& m = z->marker_pool.slots[slot];
        m.alive = 1;
        m.kind = static_cast<int16_t>(slot == beyond ? 5 : slot);
        m.value = 250;
        m.radius = 20.0f;
        const float d = slot == beyond ? m.radius + s.pose.ship_radius + 20.0f : static_cast<float>(slot) * 5.0f;
        m.position[0] = at.x + d;
        m.position[1] = at.y;
    }
    play_frame();
    for (int32_t slot = 1; slot <= beyond; ++slot) EXPECT_EQ(z->marker_pool.slots[slot].alive, slot == beyond) << slot;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.gauges.upgrades[i][0], 1) << i;
        EXPECT_EQ(s.gauges.upgrades[i][2], 1) << i;
    }
    EXPECT_EQ(s.gauges.bombs, 4);
    EXPECT_EQ(s.gauges.health, 5250);
    // A kind-7 craft touching the ship: one of the zone's own, made still.
    z->craft_count = 1;
    Craft& c = z->craft[0];
    c = craft.craft[0];
    c.dead = 0;
    c.kind = CraftKind::platform_ring;
    c.action_active = 0;
    c.position = Vec2{s.pose.ship_position.x - o[0] + 10.0f, s.pose.ship_position.y - o[1]};
    c.height = s.pose.ship_height;
    c.ground_height = 0.0f;
    c.following_path = 0;  // ring craft keep still: no path, no speed
    c.velocity = c.impulse = Vec2{};
    play_frame();
    EXPECT_EQ(s.gauges.health, 5250 - 150);
}

// Below the lowest zone the ship is in no zone and falls freely through whole frames, until the
// frame's fall reset puts it at the centre of zone 0's arena on zone 0's base with the speeds it
// had; then it comes to rest in play again.
TEST_F(ShipLevelTest, BelowTheLowestZoneTheShipFallsFreelyUntilItIsPutBack) {
    PlayerShip& s = world.ship;
    const Zone& z0 = *world.zone_slots[0];
    play_only({0});
    const float bottom = world.lowest_zone_base - 200.0f;
    place_ship(0, Vec2{}, world.lowest_zone_base - 100.0f);
    s.pose.vertical_speed = -20.0f;
    s.pose.ship_velocity.x = 4.0f, s.pose.ship_velocity.y = -3.0f;
    int frames = 0;
    float v = 0.0f;
    while (frames < 10) {
        v = fall_speed_after(s.pose.vertical_speed);
        const float h = s.pose.ship_height, x = s.pose.ship_position.x, y = s.pose.ship_position.y;
        const Vec2 was{s.pose.ship_velocity.x, s.pose.ship_velocity.y};
        play_frame();
        ++frames;
        ASSERT_EQ(world.ship_outside_zones, 1) << frames;
        EXPECT_EQ(s.pose.vertical_speed, v) << frames;
        // Free flight damps the velocity logarithmically and moves the ship by 0.6 of it.
        const float damp = 1.0f / (std::log(measure_length2(was) + 1.0f) + 1.0f);
        EXPECT_NEAR(s.pose.ship_velocity.x, was.x * damp, 1e-5f) << frames;
        EXPECT_NEAR(s.pose.ship_velocity.y, was.y * damp, 1e-5f) << frames;
        if (h + v < bottom) break;
        EXPECT_EQ(s.support.ground_height, 0.0f) << frames;
        EXPECT_FLOAT_EQ(s.pose.ship_height, h + v) << frames;
        EXPECT_FLOAT_EQ(s.pose.ship_position.x, x + s.pose.ship_velocity.x * 0.6f) << frames;
        EXPECT_FLOAT_EQ(s.pose.ship_position.y, y + s.pose.ship_velocity.y * 0.6f) << frames;
    }
    EXPECT_EQ(frames, 3) << "from 100 below the lowest zone at 20 a frame and gravity";
    const RectRecord& r = z0.header.arena_rect;
    EXPECT_FLOAT_EQ(s.pose.ship_position.x, (r.c0.x + r.c1.x + r.c2.x + r.c3.x) * 0.25f + z0.header.origin[0]);
    EXPECT_FLOAT_EQ(s.pose.ship_position.y, (r.c0.y + r.c1.y + r.c2.y + r.c3.y) * 0.25f + z0.header.origin[1]);
    EXPECT_EQ(s.pose.ship_height, z0.header.base_height);
    play_frame();
    EXPECT_EQ(world.ship_outside_zones, 0);
    EXPECT_EQ(s.pose.ship_zone, 0);
    EXPECT_EQ(s.support.supported, 1);
    EXPECT_EQ(s.pose.vertical_speed, 0.0f);
    EXPECT_GE(s.pose.ship_height, z0.header.base_height);
}

// What a frame leaves of the ship's moves and weapons.
struct ShipFacts {
    float heading_x, heading_y, x, y, height, vertical_speed, impulse_x, impulse_y;
    int32_t weapon, wind;
    uint8_t lazer_active, turbo;
    uint32_t next_shot_frame;
    bool operator==(const ShipFacts&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ShipFacts& f) {
    return out << "heading (" << f.heading_x << ", " << f.heading_y << ") at (" << f.x << ", " << f.y << ", " << f.height
               << ") rising " << f.vertical_speed << " pushed (" << f.impulse_x << ", " << f.impulse_y << ") weapon "
               << f.weapon << " wind " << f.wind << " lazer " << int(f.lazer_active) << " turbo " << int(f.turbo)
               << " next shot " << f.next_shot_frame;
}
ShipFacts ship_facts() {
    const PlayerShip& s = world.ship;
    return ShipFacts{s.pose.ship_heading.x, s.pose.ship_heading.y, s.pose.ship_position.x, s.pose.ship_position.y,
                     s.pose.ship_height,    s.pose.vertical_speed,  s.pose.ship_impulse.x,  s.pose.ship_impulse.y,
                     s.weapons.ship_weapon, s.gauges.wind,          s.weapons.lazer_active, s.pose.turbo,
                     s.weapons.next_shot_frame};
}

// A gamepad game (as F2 on the title starts it) played with SDL's own virtual game controller,
// read through the platform's poll after the main loop's pump: its stick and d-pad turn and
// move the ship, its south and north faces select and fire the lazer and the emitter, its west
// face runs the turbo and its east face thrusts up once per press; frame by frame the ship
// does what it does in a keyboard game under the same inputs on the keys (the shifts select
// there, and left Alt thrusts on every frame it is held). Whole game frames in zone 0 with its
// craft kept out: the emitter takes its shots, but the zone has no shot craft to launch.
TEST_F(ShipLevelTest, APadGameSteersAndFiresTheShipAsTheKeyboardGameDoes) {
    using padtest::held, padtest::pushed;
    using plat::PadAxis, plat::PadButton;
    namespace vk = plat::vk;
    struct Row {
        const char* name;
        int frames;
        std::set<int> keys;
        std::vector<padtest::PadInput> pad;
    } rows[] = {
        {"stick up and left", 1, {vk::UP, vk::LEFT}, {pushed(PadAxis::left_x, -32768), pushed(PadAxis::left_y, -32768)}},
        {"stick down and right", 1, {vk::DOWN, vk::RIGHT}, {pushed(PadAxis::left_x, 32767), pushed(PadAxis::left_y, 32767)}},
        {"d-pad up", 1, {vk::UP}, {held(PadButton::dpad_up)}},
        {"stick within the dead zone", 1, {}, {pushed(PadAxis::left_x, 7233), pushed(PadAxis::left_y, -7233)}},
        {"south face: the lazer, moving", 1, {vk::RSHIFT, vk::SPACE, vk::UP},
         {held(PadButton::south), pushed(PadAxis::left_y, -32768)}},
        {"at rest: the lazer's move goes on", 1, {}, {}},
        {"north face: the emitter, turning", 1, {vk::LSHIFT, vk::SPACE, vk::LEFT},
         {held(PadButton::north), pushed(PadAxis::left_x, -32768)}},
        {"west face: turbo while moving", 1, {vk::UP, '1'}, {held(PadButton::west), pushed(PadAxis::left_y, -32768)}},
        {"west face alone: the cruise", 1, {'1'}, {held(PadButton::west)}},
        {"east face pressed", 1, {vk::LMENU}, {held(PadButton::east)}},
        {"east face held", 1, {}, {held(PadButton::east)}},
        {"east face released", 1, {}, {}},
        {"east face pressed again", 1, {vk::LMENU}, {held(PadButton::east)}},
    };
    enum RowName {
        up_left, down_right, dpad_up, dead_zone, south, lazer_goes_on, north, turbo, cruise,
        east_pressed, east_held, east_released, east_again, row_count
    };
    static_assert(std::size(rows) == row_count);
    ASSERT_TRUE(plat::attach_virtual_pad());
    plat::input_readers.joystick = plat::read_joystick;
    play_only({0});
    const CraftKeptOut craft(world.zone_slots[0]);
    // No song plays: the shifts only sound and select.
    const int32_t song = deck_a.current_song.exchange(-1);
    place_ship(0, Vec2{}, world.zone_slots[0]->header.base_height);
    world.ship.pose.ship_heading = Vec2{1.0f, 0.0f};
    world.ship.gauges.wind = 40000, world.ship.gauges.wind_max = 100000;
    const PlayerShip start = world.ship;
    std::vector<ZoneState> states(world.zone_states, world.zone_states + zone_count);
    std::vector<Lift> lifts(world.lifts, world.lifts + lift_capacity);
    const uint32_t draws = crt_rand_state, cursor = get_random_cursor(), frame = frame_counter;
    const auto play = [&](bool pad_game) {
        world.ship = start;
        std::copy(states.begin(), states.end(), world.zone_states);
        std::copy(lifts.begin(), lifts.end(), world.lifts);
        world.ship_outside_zones = world.ship_was_outside_zones = 0;
        crt_rand_state = draws, frame_counter = frame;
        set_random_cursor(cursor);
        reset_control_cells();
        gamepad_mode = pad_game;
        std::vector<ShipFacts> facts;
        for (const Row& row : rows) {
            held_keys = pad_game ? std::set<int>{} : row.keys;
            padtest::set_pad(pad_game ? row.pad : std::vector<padtest::PadInput>{});
            for (int f = 0; f < row.frames; ++f) {
                plat::pump_events();
                play_frame(true);
                facts.push_back(ship_facts());
            }
        }
        return facts;
    };
    const std::vector<ShipFacts> by_keys = play(false);
    const std::vector<ShipFacts> by_pad = play(true);
    plat::detach_virtual_pad();
    plat::pump_events();
    deck_a.current_song = song;
    std::vector<ShipFacts> after;  // the pad game's ship after each row
    size_t f = 0;
    for (const Row& row : rows) {
        for (int i = 0; i < row.frames; ++i, ++f) EXPECT_EQ(by_pad[f], by_keys[f]) << row.name << ", frame " << i;
        after.push_back(by_pad[f - 1]);
    }
    // And the pad moved, turned and fired.
    EXPECT_NEAR(std::atan2(after[up_left].heading_y, after[up_left].heading_x), 0.1f, 1e-5f);
    EXPECT_GT(after[up_left].x - start.pose.ship_position.x, 5.0f);
    EXPECT_NEAR(std::atan2(after[down_right].heading_y, after[down_right].heading_x), 0.0f, 1e-5f);
    EXPECT_LT(after[down_right].impulse_x, 0.0f) << "pushed backward";
    EXPECT_EQ(after[south].weapon, 0);
    EXPECT_EQ(after[south].lazer_active, 1);
    EXPECT_EQ(after[north].weapon, 1);
    EXPECT_GT(after[north].next_shot_frame, frame) << "the emitter took its shot";
    EXPECT_EQ(after[turbo].turbo, 1);
    EXPECT_EQ(after[cruise].turbo, 1);
    // Up thrust costs 200 wind: once per press of the east face.
    EXPECT_EQ(after[east_pressed].wind, after[cruise].wind - 200);
    EXPECT_GT(after[east_pressed].vertical_speed, 0.0f);
    EXPECT_EQ(after[east_held].wind, after[east_pressed].wind);
    EXPECT_EQ(after[east_released].wind, after[east_pressed].wind);
    EXPECT_EQ(after[east_again].wind, after[east_pressed].wind - 200);
}

// Craft on an island that carries a platform stand there: stepped with the zone, one well inside
// the island stays supported on it, while one on the open ground beside it, off the maze, starts
// dying.
TEST_F(ShipLevelTest, CraftStandOnAnIslandWithAPlatformAndSinkBesideIt) {
    const IslandSpots spots = find_island_spots();
    ASSERT_GE(spots.zone, 0) << "level 0 has an island with a platform off the maze";
    Zone* z = world.zone_slots[spots.zone];
    const CraftKeptOut kept(z);
    Craft& on = crafttest::add_zone_craft(z, spots.on);
    Craft& beside = crafttest::add_zone_craft(z, spots.beside);
    step_zone_craft(z, -1, false);
    EXPECT_EQ(beside.supported, 0);
    EXPECT_EQ(beside.dying, 1);
    for (int step = 1; step <= 3; ++step) {
        if (step > 1) step_zone_craft(z, -1, false);
        SCOPED_TRACE(step);
        EXPECT_EQ(on.dying, 0);
        EXPECT_EQ(on.supported, 1);
        EXPECT_EQ(on.on_island, 1);
        EXPECT_EQ(on.island_index, spots.island);
    }
}

// The ship dropped over an island that carries a platform lands on the top of the platform's
// walls, 5 above it (the first of the landing tries), and rests there over the island. The zone's
// craft are kept out.
TEST_F(ShipLevelTest, TheShipFallsOntoAnIslandAndLandsAboveItsTop) {
    const IslandSpots spots = find_island_spots();
    ASSERT_GE(spots.zone, 0);
    const int32_t k = spots.zone;
    Zone* z = world.zone_slots[k];
    const LandscapeIsland& island = z->landscape->islands[spots.island];
    const float top = z->platforms[island.platform_index].outline.top_height;
    ASSERT_GT(top, 0.0f);
    play_only({k});
    const CraftKeptOut craft(z);
    const float rest = z->header.base_height + top + 5.0f;
    place_ship(k, spots.on, rest + 30.0f);
    int frames = 0;
    while (frames < 30 && !(frames > 1 && world.ship.pose.vertical_speed == 0.0f)) play_frame(), ++frames;
    EXPECT_LT(frames, 15);
    for (int f = 0; f < 3; ++f) play_frame();
    ASSERT_EQ(world.ship_outside_zones, 0);
    EXPECT_EQ(world.ship.pose.ship_zone, k);
    EXPECT_FLOAT_EQ(world.ship.pose.ship_height, rest);
    EXPECT_EQ(world.ship.pose.vertical_speed, 0.0f);
    EXPECT_EQ(world.ship.support.on_island, 1);
    EXPECT_EQ(world.ship.support.island_index, spots.island);
}

// Spots over islands that carry a platform, off the maze, with the ground under the ship (as the
// craft step samples it for the ship) above the island's landing height and below it.
struct IslandGroundSpots {
    int32_t zone = -1, island = -1;
    Vec2 high, low;
    float high_ground = 0.0f, low_ground = 0.0f;
    bool found_high = false, found_low = false;
};

IslandGroundSpots find_island_ground_spots(float landing_height) {
    IslandGroundSpots best;
    const float r = world.ship.pose.ship_radius;
    for (int32_t k = 0; k < zone_count; ++k) {
        Zone* z = world.zone_slots[k];
        if (!world.zone_states[k].active || z->rerolled || !zone_has_relief(*z)) continue;
        const Landscape& l = *z->landscape;
        const float scale = std::fmin(std::fmax(l.height_scale, 0.0f), 1000.0f);
        for (int32_t j = 1; j < l.island_count; ++j) {
            const LandscapeIsland& is = l.islands[j];
            if (!is.textured || z->platforms[is.platform_index].outline.top_height + 5.0f != landing_height) continue;
            IslandGroundSpots spots;
            spots.zone = k, spots.island = j;
            const float x0 = std::min(is.rect.c0.x, is.rect.c2.x), x1 = std::max(is.rect.c0.x, is.rect.c2.x);
            const float y0 = std::min(is.rect.c0.y, is.rect.c1.y), y1 = std::max(is.rect.c0.y, is.rect.c1.y);
            for (float x = x0; x <= x1; x += 10.0f)
                for (float y = y0; y <= y1; y += 10.0f) {
                    const Vec2 p{x, y};
                    bool inside = true;
                    for (const Vec2 d : {Vec2{0, 0}, Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}})
                        inside = inside && find_landscape_island_at(l, Vec2{p.x + d.x * 2 * r, p.y + d.y * 2 * r}) == j;
                    if (!inside || carried_by_maze(z, p)) continue;
                    const float u = sample_landscape_height(l, p, r + 5.0f, z->header.arena_rect, scale, -50.0f, true);
                    if (u > landing_height + 5.0f && (!spots.found_high || u > spots.high_ground))
                        spots.high = p, spots.high_ground = u, spots.found_high = true;
                    if (u < landing_height - 5.0f && (!spots.found_low || u < spots.low_ground))
                        spots.low = p, spots.low_ground = u, spots.found_low = true;
                }
            if (spots.found_high && spots.found_low) return spots;
            if (!best.found_high && spots.found_high) best = spots;
        }
    }
    return best;
}

// The zone test takes a ship that falls to below its zone's base (no landing, out of the zone's
// height range) only over an island top: over the island with a platform while falling, not
// while rising, nor over the bare ground beside it.
TEST_F(ShipLevelTest, TheZoneTestTakesAShipBelowTheBaseOnlyOverAnIslandTop) {
    const IslandSpots spots = find_island_spots();
    ASSERT_GE(spots.zone, 0);
    const int32_t k = spots.zone;
    play_only({k});
    // Below the lowest ground of the relief (its offset is -50): no ground to land on.
    const float below = world.zone_slots[k]->header.base_height - 100.0f;
    const struct Case {
        const char* what;
        Vec2 at;
        float speed;
        bool taken;
    } cases[] = {{"falling over the island", spots.on, -1.0f, true},
                 {"rising over the island", spots.on, 0.0f, false},
                 {"falling beside it", spots.beside, -1.0f, false}};
    for (const Case& c : cases) {
        place_ship(k, c.at, below);
        world.ship.pose.vertical_speed = c.speed;
        test_ship_zones(&world);
        EXPECT_EQ(world.ship_outside_zones, c.taken ? 0 : 1) << c.what;
        EXPECT_EQ(world.ship.pose.ship_zone, c.taken ? k : 0) << c.what;
        EXPECT_EQ(world.ship.pose.vertical_speed, c.speed) << c.what;
    }
}

// The ship falling fast onto an island with a platform lands above its top, and the floor then
// lifts it onto the ground where the island's relief under it stands higher: it never rests
// inside the hill.
TEST_F(ShipLevelTest, TheShipFallingOntoAnIslandEndsOnTheGroundWhereItStandsAboveTheTop) {
    constexpr float landing = 25.0f;  // an island platform's top, 20, and the clearance above it
    const IslandGroundSpots spots = find_island_ground_spots(landing);
    ASSERT_TRUE(spots.found_high && spots.found_low) << "level 0 has an island whose ground crosses its landing height";
    const int32_t k = spots.zone;
    Zone* z = world.zone_slots[k];
    play_only({k});
    const CraftKeptOut craft(z);
    const float base = z->header.base_height;
    const struct Row {
        const char* what;
        Vec2 at;
        float ground, rest;
    } rows[] = {{"ground above the top", spots.high, spots.high_ground, base + spots.high_ground},
                {"ground below the top", spots.low, spots.low_ground, base + landing}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Just above whichever is higher, falling fast enough to pass the top in one frame.
        const float above = std::max(row.ground, landing);
        place_ship(k, row.at, base + above + 2.0f);
        world.ship.pose.vertical_speed = landing - above - 10.0f;
        world.ship.support.ground_height = row.ground;
        int frames = 0;
        while (frames < 30 && !(frames > 1 && world.ship.pose.vertical_speed == 0.0f)) play_frame(), ++frames;
        EXPECT_LT(frames, 15);
        for (int f = 0; f < 3; ++f) play_frame();
        ASSERT_EQ(world.ship_outside_zones, 0);
        EXPECT_EQ(world.ship.support.on_island, 1);
        EXPECT_EQ(world.ship.support.island_index, spots.island);
        EXPECT_FLOAT_EQ(world.ship.support.ground_height, row.ground);
        EXPECT_FLOAT_EQ(world.ship.pose.ship_height, row.rest);
        EXPECT_EQ(world.ship.pose.vertical_speed, 0.0f);
    }
}

}  // namespace
