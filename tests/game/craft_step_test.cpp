// The zone craft step on hand-made zones: spawners, behaviour and motion by kind, the maze
// and wall contacts, craft pushing each other, respawns, pooled rings and hand-over.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/craft_contacts.h"
#include "game/craft_maze.h"
#include "game/craft_motion.h"
#include "game/craft_respawn.h"
#include "game/craft_spawn.h"
#include "game/zone_craft_step.h"
#include "math/random_stream.h"
#include "world/broadphase.h"
#include "world/maze_layout.h"
#include "world/maze_queries.h"
#include "world/world.h"
#include "world/zone_test_support.h"
#include "zone_craft_support.h"

namespace {

using zonetest::FixedDraws;

// Euclidean length; the tests compare it with 0 to check that no impulse or move was added at all,
// and with a value to check a magnitude.
float length_of(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Every cell of the landscape in island `id` (0: none, the zone's floor).
void cover_with_island(Landscape* l, int16_t id) {
    for (int16_t& cell : l->island_ids) cell = id;
}

// Shared fixture: a bare zone built fresh for each test, plus the global level, game mode and
// frame counter captured when the fixture is built, so TearDown can put back whatever a test
// changed.
struct CraftStepTest : ::testing::Test {
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone(1000.0f);
    int32_t saved_level = level;
    GameMode saved_mode = game_mode;
    uint32_t saved_frame = frame_counter;
    // Puts the zone and world into a neutral state: no spawners enabled, an empty craft list,
    // zeroed step and contact counters, and a live random stream with a fixed seed. Some tests
    // call it again inside their case loop so each case starts from the same state.
    void SetUp() override {
        set_live_rand(true);
        crt_srand(77);
        // With the count at zero, add_craft starts again at slot 0, so a repeated SetUp reuses the
        // same slots instead of stacking craft on earlier ones.
        zone->craft_count = 0;
        zone->header.zone_index = 0;
        zone->header.swirl_enabled = zone->header.radial_enabled = 0;
        zone->header.ring_fire_period = 50;
        zone->swirl_spawner = CraftSpawner{};
        zone->radial_spawner = CraftSpawner{};
        zone->craft_step_count = 0;
        zone->contact_step = 0;
        // Clearing every contact stamp keeps a stamp left by an earlier step from fixing a craft
        // in the contact passes, where a stamped craft is not pushed again.
        for (int32_t& s : zone->contact_stamps) s = 0;
        // Maze collision is switched on for zone 0 here and switched off again in TearDown.
        world.zone_states[0].craft_maze_collision = 1;
        world.ship_outside_zones = 1;  // no ship zone: craft drag by their own floor
        world.point_force_active = 0;
        level = 0;
        // Infection is the mode most tests expect; the swept-move test sets other modes per case.
        game_mode = GameMode::infection;
        frame_counter = 1;
    }
    // Restores the three saved globals and sets the world flags that SetUp raised back to 0.
    void TearDown() override {
        level = saved_level;
        game_mode = saved_mode;
        frame_counter = saved_frame;
        world.ship_outside_zones = 0;
        world.zone_states[0].craft_maze_collision = 0;
    }
    // Thin wrapper over the shared helper: radius 10 and kind 1 unless a test says otherwise,
    // returning the new craft by reference so the test can edit it in place.
    Craft& add_craft(Vec2 p, float radius = 10.0f, int32_t kind = 1) {
        return crafttest::add_zone_craft(zone.get(), p, radius, kind);
    }
    // A wall from a to b, entered in the broad-phase grid.
    void add_wall(Vec2 a, Vec2 b) {
        // Takes the next free wall slot; the wall count grows with every call and SetUp does not
        // reset it.
        Wall& w = zone->walls[zone->wall_count++];
        w.open = 0;
        w.segment_count = 1;
        w.segments[0].start = a;
        w.segments[0].end = b;
        // The segment's direction is derived from its end points, so it is refreshed only after
        // both are set.
        refresh_segment_direction(&w.segments[0]);
        w.segments[0].live = 1;
        // The grid is rebuilt after each wall so that move_craft_with_walls finds the new segment
        // through the broad-phase query.
        build_broadphase_grid(zone.get());
    }
};

// ---- Spawners --------------------------------------------------------------------------

TEST_F(CraftStepTest, SpawnerPeriodsStartRunsAndAZeroPeriodStepsNothing) {
    // One row per schedule: the spawner's period and run length, how many steps run, and the
    // spawner state and push expected afterwards.
    struct Case {
        int32_t period, run_length, steps;
        uint8_t active_after;
        int32_t run_step_after;
        bool pushed;
    };
    const Case cases[] = {
        {1, 5, 3, 1, 1, true},   // period 1: a new run on every step
        {1, 0, 1, 0, 1, false},  // duration 0: off on its first counted step, no force
        {0, 5, 4, 0, 0, false},  // as constructed: never scheduled, no division
        {3, 10, 2, 0, 0, false}, // steps 1 and 2 are not multiples of 3
        {3, 10, 3, 1, 1, true},
    };
    for (const Case& c : cases) {
        // The label period x 100 + steps, e.g. 303 for the last row, tells the rows apart in a
        // failure message.
        SCOPED_TRACE(c.period * 100 + c.steps);
        // Re-running SetUp empties the craft list and clears the spawner, so each row starts from
        // step 0 with a single craft.
        SetUp();
        zone->header.radial_enabled = 1;
        zone->radial_spawner.period = c.period;
        zone->radial_spawner.run_length = c.run_length;
        zone->radial_spawner.strength = 50.0f;
        // The centre lies 500 to the right of the craft at the origin, so an active, unreversed
        // spawner pulls it towards +x and a positive x afterwards means it was pushed.
        zone->radial_spawner.centre = Vec2{500.0f, 0.0f};
        Craft& k = add_craft(Vec2{0.0f, 0.0f});
        // Player slot -1: no craft in the zone is treated as the player during these steps.
        for (int32_t s = 0; s < c.steps; ++s) step_zone_craft(zone.get(), -1, false);
        EXPECT_EQ(zone->radial_spawner.active, c.active_after);
        EXPECT_EQ(zone->radial_spawner.run_step, c.run_step_after);
        EXPECT_EQ(k.position.x > 0.0f, c.pushed);
    }
}

TEST_F(CraftStepTest, SwirlTurnsRoundTheCentreAndSkipsThePlayerAndPooledCraft) {
    CraftSpawner s{};
    s.strength = 10.0f;
    s.centre = Vec2{0.0f, 0.0f};
    Craft& a = add_craft(Vec2{100.0f, 0.0f});
    Craft& pooled = add_craft(Vec2{-100.0f, 0.0f});
    pooled.pooled = 1;
    Craft& player = add_craft(Vec2{0.0f, 100.0f});
    // Three craft with the player in slot 2: only craft a gets the swirl; the pooled craft and the
    // player's slot keep a zero impulse.
    apply_swirl_force(zone.get(), zone->craft, 3, &s, 2, true);
    // d = centre - position = (-100, 0): impulse (-d.y, d.x) / |d| x 10 = (0, -10).
    EXPECT_FLOAT_EQ(a.impulse.x, 0.0f);
    EXPECT_FLOAT_EQ(a.impulse.y, -10.0f);
    EXPECT_EQ(length_of(pooled.impulse), 0.0f);
    EXPECT_EQ(length_of(player.impulse), 0.0f);
    // Reversing flips the turn; the second push adds (0, +10) to the (0, -10) already stored, so
    // impulses accumulate between calls and here cancel to zero.
    s.reverse = 1;
    apply_swirl_force(zone.get(), zone->craft, 3, &s, 2, true);
    EXPECT_FLOAT_EQ(a.impulse.y, 0.0f);
}

TEST_F(CraftStepTest, AWanderingRadialSpawnerKeepsItsLastReverseState) {
    CraftSpawner s{};
    // A wandering spawner may move its centre and reroll its reverse state from the draws on each
    // call.
    s.wanders = 1;
    s.move_chance = 0.5f;
    s.strength = 4.0f;
    add_craft(Vec2{0.0f, 0.0f});
    {
        // Move (0 < 0.5), two point draws, reverse (0 < 0.5).
        FixedDraws draws({0, 16384, 16384, 0});
        // The draws run on a 0..32767 scale: 0 passes both 0.5 chances, and 16384, about half the
        // scale, puts the centre near the middle of the arena, x about 0.
        apply_radial_force(zone.get(), zone->craft, 1, &s, -1, false);
        // All four draws are consumed: the move test, the two coordinates and the reverse test.
        EXPECT_EQ(draws.taken(), 4u);
    }
    EXPECT_EQ(s.reverse, 1);
    EXPECT_NEAR(s.centre.x, 0.0f, 0.1f);
    {
        // Move again, the reverse draw fails: the spawner stays reversed.
        FixedDraws draws({0, 0, 0, 30000});
        // Clearing the impulse leaves only the second call's push for the final check.
        zone->craft[0].impulse = Vec2{};
        apply_radial_force(zone.get(), zone->craft, 1, &s, -1, false);
    }
    EXPECT_EQ(s.reverse, 1);
    // Draw 0 gives the arena's left edge pushed out by the strength, -(1000 + 4) = -1004; 30000,
    // above half the scale, fails the reverse chance, and that leaves reverse at 1 rather than
    // clearing it.
    EXPECT_NEAR(s.centre.x, -1004.0f, 0.01f);  // the arena widened by 4 on each side
    // Reversed: pushed away from the centre.
    EXPECT_GT(zone->craft[0].impulse.x, 0.0f);
}

TEST_F(CraftStepTest, PointForceIsTenThousandTowardsThePointAndNeedsThePlayer) {
    Craft& a = add_craft(Vec2{0.0f, 0.0f});
    // The point lies 30 above the craft and no player slot is given; the direct call pushes by
    // 10000 along the unit direction to the point, not scaled by the distance.
    apply_point_force(zone.get(), zone->craft, 1, Vec2{0.0f, 30.0f}, 1.0f, -1);
    EXPECT_FLOAT_EQ(a.impulse.y, 10000.0f);
    // In the step, only with the player present.
    a.impulse = Vec2{};
    // The world's point force aims at (500, 0); were it applied, the craft at the origin would
    // move along x.
    world.point_force_active = 1;
    world.point_force_position[0] = 500.0f;
    world.point_force_position[1] = 0.0f;
    // Player slot -1 means no player present, so the step skips the point force and the craft
    // stays at x = 0.
    step_zone_craft(zone.get(), -1, false);
    EXPECT_EQ(a.position.x, 0.0f);
    world.point_force_active = 0;
}

// ---- Behaviour and motion ----------------------------------------------------------------

TEST_F(CraftStepTest, ChaserPullGrowsWithTheLevelUpToTwoHundredFifty) {
    struct Case {
        int32_t level;
        float pull;
    };
    // The pull is 100 + 15 x level, capped at 250: level 5 gives 175, level 10 reaches the cap and
    // level 30 stays there.
    for (const Case& c : {Case{0, 100.0f}, Case{5, 175.0f}, Case{10, 250.0f}, Case{30, 250.0f}}) {
        level = c.level;
        Craft slot{};
        Craft chaser{};
        init_craft_record(&chaser);
        chaser.kind = CraftKind::chaser;
        chaser.radius = 10.0f;
        chaser.position = Vec2{100.0f, 0.0f};
        // Draw 1 is not a multiple of 50, so no beam event is queued (see the beam test below).
        FixedDraws draws({1});  // no beam event
        // Ship at the origin, height argument 0, last argument 20; the chaser at x = 100 is pulled
        // straight back along -x, so y stays 0.
        step_craft_ai(&chaser, true, &slot, Vec2{0.0f, 0.0f}, 0.0f, 20.0f);
        EXPECT_FLOAT_EQ(chaser.impulse.x, -c.pull) << c.level;
        EXPECT_FLOAT_EQ(chaser.impulse.y, 0.0f);
    }
}

TEST_F(CraftStepTest, BehaviourByKind) {
    struct Case {
        int32_t kind;
        float distance, height;
        Vec2 craft_impulse, slot_impulse;
        int32_t draws;
    };
    // Kinds by number as the row comments name them: the fleer is pushed away (+200 in x) within
    // 250, the attractor moves the player's slot towards itself within 300, and a height of 50 is
    // beyond 1.3 x (10 + 20) = 39, so the craft ignores the ship.
    const Case cases[] = {
        {5, 100.0f, 0.0f, {200.0f, 0.0f}, {}, 0},      // fleer flees
        {5, 260.0f, 0.0f, {}, {}, 0},                  // beyond 250
        {5, 100.0f, 50.0f, {}, {}, 0},                 // not near in height (1.3 x 30 = 39)
        {6, 100.0f, 0.0f, {}, {200.0f, 0.0f}, 0},      // attractor pulls the ship towards it
        {6, 310.0f, 0.0f, {}, {}, 0},
        {1, 100.0f, 0.0f, {}, {}, 0},                  // a wanderer does nothing
        {2, 100.0f, 0.0f, {}, {}, 1},                  // a beamer draws once
    };
    for (const Case& c : cases) {
        // The label kind x 1000 + distance, e.g. 5260, names the row in a failure message.
        SCOPED_TRACE(c.kind * 1000 + static_cast<int>(c.distance));
        Craft slot{};
        Craft k{};
        init_craft_record(&k);
        k.kind = static_cast<CraftKind>(c.kind);
        k.radius = 10.0f;
        k.height = c.height;
        k.position = Vec2{c.distance, 0.0f};
        // Two draws of 1 are offered; only the beamer takes one, and 1 queues no beam event.
        FixedDraws draws({1, 1});
        step_craft_ai(&k, true, &slot, Vec2{0.0f, 0.0f}, 0.0f, 20.0f);
        EXPECT_FLOAT_EQ(k.impulse.x, c.craft_impulse.x);
        EXPECT_FLOAT_EQ(slot.impulse.x, c.slot_impulse.x);
        EXPECT_EQ(draws.taken(), static_cast<uint32_t>(c.draws));
        // Without the player nothing happens and nothing is drawn.
        k.impulse = Vec2{};
        // With the player flag false and a null slot the call must leave the slot alone and take
        // no draw; the one offered draw stays unused.
        FixedDraws none({1});
        step_craft_ai(&k, false, nullptr, Vec2{}, 0.0f, 20.0f);
        EXPECT_EQ(length_of(k.impulse), 0.0f);
        EXPECT_EQ(none.taken(), 0u);
    }
}

TEST_F(CraftStepTest, BeamEventsComeOnDrawsThatAreMultiplesOfFiftyAndStartTheAction) {
    // One slot serves all four rounds; its impulse is never checked.
    Craft slot{};
    // 50 and 0 are multiples of 50 and queue an event; 51 and 149 do not.
    for (int32_t draw : {50, 51, 0, 149}) {
        Craft k{};
        init_craft_record(&k);
        k.kind = CraftKind::beamer;
        k.radius = 10.0f;
        k.health = 5;
        k.position = Vec2{0.0f, 100.0f};
        FixedDraws draws({draw});
        step_craft_ai(&k, true, &slot, Vec2{0.0f, 0.0f}, 500.0f, 20.0f);  // far in height: still queued
        const bool queued = draw % 50 == 0;
        EXPECT_EQ(k.events[0].live, queued ? 1 : 0) << draw;
        // Integrating the motion is the step that turns the queued event into a running action and
        // marks the event done.
        integrate_craft_motion(&k, false);
        EXPECT_EQ(k.action_active, queued ? 1 : 0) << draw;
        if (!queued) continue;
        EXPECT_EQ(k.events[0].done, 1);
        EXPECT_EQ(k.action_duration, 10);
        EXPECT_EQ(k.action_mode, 1);
        EXPECT_FLOAT_EQ(k.action_vector.y, -80.0f);  // towards the ship, 8 radii long
    }
}

TEST_F(CraftStepTest, IntegrationDragAndTheMoveLimits) {
    struct Case {
        const char* name;
        uint8_t pooled;
        int32_t kind;
        Vec2 velocity;
        float expected_move_x;
    };
    // A craft over floor (ground blocked, no grid) has e = 0: p = its drag exponent 1.0.
    const float v1 = 20.0f / (std::log(21.0f) + 1.0f);
    const float pooled_v = 20.0f / std::pow(std::log(21.0f) + 1.0f, 0.1f);
    // Expected moves are 0.6 of the dragged velocity. The long move, about 488 after drag, is over
    // five radii and is cut to 50; a speed of 0.1 drags to about 0.055, under 0.01 x radius = 0.1,
    // so no move is made.
    const Case cases[] = {
        {"plain", 0, 1, {20.0f, 0.0f}, v1 * 0.6f},
        {"pooled ring craft: exponent 0.1", 1, 7, {20.0f, 0.0f}, pooled_v * 0.6f},
        {"a long move is cut to five radii", 1, 7, {1000.0f, 0.0f}, 50.0f},
        {"a move below a hundredth of the radius is none", 0, 1, {0.1f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Craft k{};
        init_craft_record(&k);
        k.zone = zone.get();
        k.kind = static_cast<CraftKind>(c.kind);
        k.pooled = c.pooled;
        k.radius = 10.0f;
        k.health = 1;
        k.drag_exponent = 1.0f;
        k.ground_blocked = 1;
        k.velocity = c.velocity;
        integrate_craft_motion(&k, false);
        EXPECT_FLOAT_EQ(k.move.x, c.expected_move_x);
        // Every row ends with low drag set, since the craft stays over floor with e = 0.
        EXPECT_EQ(k.low_drag, 1);
    }
    // Health 0: dead at the integration, no move planned.
    Craft k{};
    // Health is left as init_craft_record sets it; the integration then marks the craft dead and
    // plans no move.
    init_craft_record(&k);
    k.zone = zone.get();
    k.velocity = Vec2{5.0f, 0.0f};
    integrate_craft_motion(&k, false);
    EXPECT_EQ(k.dead, 1);
    EXPECT_EQ(length_of(k.move), 0.0f);
}

TEST_F(CraftStepTest, OffTheFloorTheSeedRaisesTheDrag) {
    zone->header.has_maze_grid = 1;
    zone->maze_grid.width = zone->maze_grid.height = 4;
    // A 4 x 4 grid with every cell marked no_floor, indexed row by row with stride maze_grid_side,
    // so the craft at the origin has no floor under it.
    for (int32_t i = 0; i < 16; ++i) zone->maze_grid.cells[(i / 4) * maze_grid_side + i % 4].no_floor = 1;
    Craft k{};
    init_craft_record(&k);
    k.zone = zone.get();
    k.radius = 10.0f;
    k.health = 1;
    k.seed = 32767;  // e = 3
    k.drag_exponent = 1.0f;
    k.velocity = Vec2{20.0f, 0.0f};
    integrate_craft_motion(&k, false);
    EXPECT_EQ(k.low_drag, 0);
    // With e = 3 the exponent becomes 1 + 3 = 4: 20 / (ln 21 + 1)^4, and low drag is cleared.
    EXPECT_FLOAT_EQ(k.velocity.x, 20.0f / std::pow(std::log(21.0f) + 1.0f, 4.0f));
    // The grid flag is put back once the check is done.
    zone->header.has_maze_grid = 0;
}

TEST_F(CraftStepTest, APathTurnsTheHeadingCounterClockwiseByHalfTheAngle) {
    // 0.5 and -0.5 both turn the heading by +0.25 and 2.0 turns it by +1.0: the expected turn is
    // half the target angle's size and always counterclockwise.
    for (float target : {0.5f, -0.5f, 2.0f}) {
        Craft k{};
        init_craft_record(&k);
        k.zone = zone.get();
        k.radius = 10.0f;
        k.health = 1;
        k.ground_blocked = 1;
        k.heading = Vec2{1.0f, 0.0f};
        k.following_path = k.path_turns_craft = 1;
        // Two keys 10 time units and 10 units of x apart, looping, each holding the heading at the
        // target angle.
        k.path.key_count = 2;
        k.path.loop = 1;
        for (int32_t i = 0; i < 2; ++i) {
            k.path.keys[i].time = 10.0f * static_cast<float>(i);
            k.path.keys[i].heading_x = std::cos(target);
            k.path.keys[i].heading_y = std::sin(target);
            k.path.keys[i].x = 10.0f * static_cast<float>(i);
        }
        integrate_craft_motion(&k, false);
        const float turned = std::atan2(k.heading.y, k.heading.x);
        EXPECT_NEAR(turned, std::fabs(target) * 0.5f, 1e-4f) << target;
        EXPECT_GT(k.move.x, 0.0f);  // the path's displacement moves it
    }
}

// ---- Maze and walls ------------------------------------------------------------------------

TEST_F(CraftStepTest, ABridgeEdgeIsDamagedOnlyAboveANormalSpeedOfTen) {
    OutlineSegment edge;
    // A horizontal edge along y = 0; the craft, radius 10, sits 8 above it and so overlaps it.
    edge.start = Vec2{-100.0f, 0.0f};
    edge.end = Vec2{100.0f, 0.0f};
    edge.live = 1;
    struct Case {
        float speed;
        bool impact;
    };
    // Velocity is -speed in y: 10 is not above the threshold, 10.5 is, -30 moves away from the
    // edge and 5 is slow. Every row still pushes the craft up.
    for (const Case& c : {Case{10.0f, false}, Case{10.5f, true}, Case{-30.0f, false}, Case{5.0f, false}}) {
        Craft k{};
        init_craft_record(&k);
        k.radius = 10.0f;
        k.drag_exponent = 1.0f;
        k.position = Vec2{0.0f, 8.0f};
        k.velocity = Vec2{0.0f, -c.speed};
        // impact starts true so each row shows that the call writes false when there is no impact.
        bool impact = true;
        Vec2 vector, contact;
        steer_craft_around_segment(&k, &impact, &vector, &contact, &edge);
        EXPECT_EQ(impact, c.impact) << c.speed;
        EXPECT_GT(k.impulse.y, 0.0f) << "pushed off the edge";
        if (c.impact) {
            // On impact the vector carries the velocity into the edge, -speed in y.
            EXPECT_FLOAT_EQ(vector.y, -c.speed);
        }
    }
    // A dead edge neither steers nor counts.
    edge.live = 0;
    Craft k{};
    init_craft_record(&k);
    k.radius = 10.0f;
    k.position = Vec2{0.0f, 8.0f};
    k.velocity = Vec2{0.0f, -50.0f};
    bool impact = true;
    Vec2 vector, contact;
    steer_craft_around_segment(&k, &impact, &vector, &contact, &edge);
    EXPECT_FALSE(impact);
    EXPECT_EQ(length_of(k.impulse), 0.0f);
}

TEST_F(CraftStepTest, WallsCutMovesAtTheirLevelOnly) {
    // A vertical wall at x = 100 spanning y from -200 to 200.
    add_wall(Vec2{100.0f, -200.0f}, Vec2{100.0f, 200.0f});
    struct Case {
        const char* name;
        float height;
        Vec2 move;
        bool hit;
        float move_x;
    };
    // The target point (1.2 radii ahead of the move's end) stops on the extended wall.
    const Case cases[] = {
        {"at level", 0.0f, {100.0f, 0.0f}, true, 50.0f - 12.0f},
        {"above its radius", 15.0f, {100.0f, 0.0f}, false, 100.0f},
        {"a tiny move is not tested", 0.0f, {0.00005f, 0.0f}, false, 0.00005f},
        {"away from the wall", 0.0f, {-100.0f, 0.0f}, false, -100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Craft k{};
        init_craft_record(&k);
        k.radius = 10.0f;
        // A height of 15 is above the radius 10, so the wall does not act at that level (row two).
        k.height = c.height;
        // The craft starts 50 from the wall: an at-level move of 100 is cut to 50 - 1.2 x 10 = 38,
        // leaving it 12 short.
        k.position = Vec2{50.0f, 0.0f};
        Vec2 move = c.move;
        bool hit = false;
        // hit starts false so only a real contact sets it; wall_held follows hit in every row.
        move_craft_with_walls(&k, zone.get(), &move, &hit);
        EXPECT_EQ(hit, c.hit);
        EXPECT_EQ(k.wall_held, c.hit ? 1 : 0);
        EXPECT_NEAR(move.x, c.move_x, 1e-3f);
    }
}

TEST_F(CraftStepTest, HubsAndBridgesCarryCraftAndAMovingBridgePushesOncePerStep) {
    // Hubs at x = -300 and +300 joined by bridge 0 along y = 0.
    zonetest::lay_two_hub_maze(zone.get(), Vec2{-300.0f, 0.0f}, Vec2{300.0f, 0.0f});
    Bridge& br = zone->maze.bridges[0];
    br.conveyor = 1;
    // A conveyor bridge with gate travel (0, 125): each pass that handles a craft on it adds that
    // travel to its impulse.
    br.gate_travel = Vec2{0.0f, 125.0f};
    // The grid is built with no landscape attached; the landscape is set only after the craft are
    // placed.
    zone->landscape = nullptr;
    build_broadphase_grid(zone.get());
    Craft& on_bridge = add_craft(Vec2{0.0f, 0.0f});
    Craft& on_hub = add_craft(Vec2{-300.0f, 10.0f});
    Craft& off = add_craft(Vec2{0.0f, 500.0f});
    zonetest::LandscapePtr land = zonetest::make_landscape(*zone);
    cover_with_island(land.get(), 1);  // flat ground: carries nothing
    zone->landscape = land.get();
    zone->header.has_landscape = 1;
    // The outputs start at -2 so the test can see which ones the call writes: bridge becomes 0,
    // while hub is left alone because only the start craft, index 0 here, reports.
    int32_t bridge = -2, hub = -2, island = -2;
    collide_craft_with_maze(&zone->maze, zone.get(), 0, false, false, &bridge, &hub, &island, false, false, false,
                            false, false);
    EXPECT_EQ(on_bridge.supported, 1);
    EXPECT_EQ(on_bridge.on_bridge_or_hub, 1);
    EXPECT_EQ(on_bridge.bridge_index, 0);
    EXPECT_EQ(bridge, 0);
    EXPECT_EQ(hub, -2);  // only the start craft reports
    EXPECT_FLOAT_EQ(on_bridge.impulse.y, 125.0f);  // once, however many cells list it
    EXPECT_EQ(on_hub.supported, 1);
    EXPECT_EQ(on_hub.hub_index, 0);
    EXPECT_EQ(off.supported, 0);
    // Off the islands (island 0) and on an island without a top only a solid island carries
    // craft; the player's slot stands there all the same, as on ground.
    struct Case {
        int16_t id;
        uint8_t solid;
        bool player;
        uint8_t supported, on_island;
        int32_t index;
    };
    // Rows: the island id, its solid flag, whether craft 2 is passed as the player, and the
    // expected support flag, island flag and island index.
    for (const Case& c : {Case{0, 0, false, 0, 0, -1}, Case{-2, 0, false, 0, 0, -1}, Case{0, 0, true, 1, 0, -1},
                          Case{0, 1, false, 1, 1, 0}, Case{2, 1, false, 1, 1, 2}, Case{3, 0, false, 0, 0, -1},
                          Case{3, 0, true, 1, 0, -1}, Case{2, 1, true, 1, 1, 2}}) {
        cover_with_island(land.get(), c.id);  // -2: cells of an island the build rejected
        // Only ids 0 and above index the island table; -2 leaves it untouched.
        if (c.id >= 0) land->islands[c.id].solid = c.solid;
        island = -2;
        // A single pass on craft 2 with an island output: it is written only when that craft is
        // the player's and stands on an island, as the last check spells out.
        collide_craft_with_maze(&zone->maze, zone.get(), 2, c.player, false, nullptr, nullptr, &island, true, false,
                                false, false, false);
        EXPECT_EQ(off.supported, c.supported) << c.id << " " << c.player;
        EXPECT_EQ(off.on_island, c.on_island) << c.id << " " << c.player;
        EXPECT_EQ(off.island_index, c.index) << c.id << " " << c.player;
        EXPECT_EQ(island, c.player && c.on_island ? c.index : -2) << "reported for the player's slot alone";
    }
    EXPECT_FLOAT_EQ(on_bridge.impulse.y, 125.0f);  // not handled by the single passes
    // No landscape: every craft stands.
    zone->landscape = nullptr;
    // A full pass again: the conveyor adds another 125 to the stored 125, so the bridge craft ends
    // at 250.
    collide_craft_with_maze(&zone->maze, zone.get(), 0, false, false, nullptr, nullptr, nullptr, false, false, false,
                            false, false);
    EXPECT_EQ(off.supported, 1);
    EXPECT_FLOAT_EQ(on_bridge.impulse.y, 250.0f);
}

TEST_F(CraftStepTest, CraftBounceOffHubRimsAndBridgeEdges) {
    zonetest::lay_two_hub_maze(zone.get(), Vec2{-300.0f, 0.0f}, Vec2{300.0f, 0.0f});
    build_broadphase_grid(zone.get());
    const float edge_y = zone->maze.lines_a[0].start.y;
    // The bridge's two edge lines lie either side of y = 0; the one with positive y is picked,
    // whichever list holds it.
    const float edge = edge_y > 0.0f ? edge_y : zone->maze.lines_b[0].start.y;
    // Five inside that edge, on the deck.
    Craft& near_edge = add_craft(Vec2{0.0f, edge - 5.0f});
    // Inside the left hub, 75 above its centre, close to the rim.
    Craft& near_rim = add_craft(Vec2{-300.0f, 75.0f});
    collide_craft_with_maze(&zone->maze, zone.get(), -1, false, false, nullptr, nullptr, nullptr, false, false, false,
                            false, false);
    EXPECT_LT(near_edge.impulse.y, 0.0f) << "pushed back onto the bridge";
    EXPECT_LT(near_rim.impulse.y, 0.0f) << "pushed back into the hub";
    // Above the deck the bridge edge does not steer; the hub rim still repels.
    near_edge.impulse = near_rim.impulse = Vec2{};
    // Both craft raised to height 50 for the second pass, with their impulses cleared first.
    near_edge.height = near_rim.height = 50.0f;
    collide_craft_with_maze(&zone->maze, zone.get(), -1, false, false, nullptr, nullptr, nullptr, false, false, false,
                            false, false);
    EXPECT_EQ(near_edge.impulse.y, 0.0f);
    EXPECT_LT(near_rim.impulse.y, 0.0f);
}

// A hub's rim turns craft aside and stops their moves until a bomb has destroyed it; the
// opened byte of a hub with an open floor is no matter here. The hub stays live throughout,
// as after its revival.
TEST_F(CraftStepTest, AHubRimRepelsAndStopsCraftUntilABombDestroyedIt) {
    zonetest::lay_two_hub_maze(zone.get(), Vec2{-300.0f, 0.0f}, Vec2{300.0f, 0.0f});
    build_broadphase_grid(zone.get());
    struct Case {
        const char* name;
        uint8_t destroyed, rim_open;
        bool stopped;
    };
    const Case cases[] = {
        {"standing", 0, 0, true},
        {"opened floor", 0, 1, true},
        {"destroyed", 1, 0, false},
        {"destroyed and opened", 1, 1, false},
    };
    Hub& hub = zone->maze.hubs[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub.destroyed = c.destroyed;
        hub.rim_open = c.rim_open;
        // Emptying the list each row puts near_rim in slot 0 and the outside craft in slot 1
        // again.
        zone->craft_count = 0;
        Craft& near_rim = add_craft(Vec2{-300.0f, 75.0f});
        collide_craft_with_maze(&zone->maze, zone.get(), -1, false, false, nullptr, nullptr, nullptr, false, false,
                                false, false, false);
        EXPECT_EQ(near_rim.supported, 1) << "on the hub's floor either way";
        EXPECT_EQ(near_rim.impulse.y < 0.0f, c.stopped) << "pushed back into the hub";
        EXPECT_LE(near_rim.impulse.y, 0.0f);
        // From outside, straight at the rim.
        Craft& outside = add_craft(Vec2{-300.0f, 150.0f});
        Vec2 move{0.0f, -100.0f};
        bool hit = false;
        move_craft_with_walls(&outside, zone.get(), &move, &hit);
        EXPECT_EQ(hit, c.stopped);
        EXPECT_EQ(outside.wall_held, c.stopped ? 1 : 0);
        EXPECT_EQ(move.y > -100.0f, c.stopped) << "the move cut at the rim";
        EXPECT_GE(move.y, -100.0f);
    }
    // Puts the hub flags back to standing once all rows are run.
    hub.destroyed = hub.rim_open = 0;
}

// The ship's support test: every bridge line listed around the craft, with both lines of its
// bridge standing (and its floor firm, when asked), sets the support to whether the craft is on
// that bridge, so the last one listed decides.
TEST_F(CraftStepTest, TheSupportTestTakesTheAnswerOfTheLastBridgeLineListed) {
    MazeGraph& g = zone->maze;
    add_hub(&g, Vec2{-300.0f, 200.0f}, 80.0f);
    add_hub(&g, Vec2{300.0f, 200.0f}, 80.0f);
    add_hub(&g, Vec2{-300.0f, -300.0f}, 80.0f);
    // Three hubs of radius 80; links of width 25 give bridge 0 along y = 200 through the craft's
    // spot and bridge 1 along x = -300.
    link_hubs(&g, 0, 1, 25.0f);  // bridge 0 along y = 200, under the craft
    link_hubs(&g, 0, 2, 25.0f);  // bridge 1 along x = -300, away from it
    update_bridge_lines(&g);
    ASSERT_EQ(g.line_count, 2);
    const Vec2 at{0.0f, 200.0f};
    ASSERT_TRUE(test_point_on_bridge(g, at, 0));
    ASSERT_FALSE(test_point_on_bridge(g, at, 1));
    zonetest::LandscapePtr land = zonetest::make_landscape(*zone);
    zone->landscape = land.get();
    // The flag is off, so the landscape attached above carries nothing.
    zone->header.has_landscape = 0;  // a landscape that carries nothing: the bridges alone answer
    // A 20-radius craft in slot 0, passed to the call below as the player's slot (0, true).
    Craft& slot = add_craft(at, 20.0f, 666);
    // Each entry names a line list and a bridge index, third field 0; on_ entries refer to bridge
    // 0 under the craft, off_ entries to bridge 1.
    const BroadPhaseEntry on_a{broadphase_line_a, 0, 0}, on_b{broadphase_line_b, 0, 0};
    const BroadPhaseEntry off_a{broadphase_line_a, 1, 0}, off_b{broadphase_line_b, 1, 0};
    struct Case {
        const char* name;
        std::vector<BroadPhaseEntry> listed;
        uint8_t off_line_b_live, off_firm;
        bool require_flags;
        uint8_t supported;
    };
    // E.g. row two: bridge 0's line says on, then bridge 1's line says off, and the later answer,
    // off, stands.
    const Case cases[] = {
        {"on the bridge alone", {on_a, on_b}, 1, 1, false, 1},
        {"a later line away from the craft clears it", {on_a, off_a}, 1, 1, false, 0},
        {"the bridge under the craft listed last", {off_b, on_b}, 1, 1, false, 1},
        {"a later bridge with a line down is passed over", {on_a, off_a}, 0, 1, false, 1},
        {"a later bridge without firm floor is passed over when asked", {on_b, off_b}, 1, 0, true, 1},
        {"a later bridge without firm floor counts when not asked", {on_b, off_b}, 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bridge 1's b line can be taken down, which makes the test pass that bridge over (row
        // four).
        g.lines_b[1].live = c.off_line_b_live;
        g.bridges[0].firm_floor = 1;
        // Bridge 0 keeps firm floor in every row; only bridge 1's floor varies.
        g.bridges[1].firm_floor = c.off_firm;
        // The same list in every cell: the cells are walked in order, the last entry decides.
        for (BroadPhaseCell& cell : zone->broadphase.cells) {
            cell.count = static_cast<int32_t>(c.listed.size());
            for (size_t i = 0; i < c.listed.size(); ++i) cell.entries[i] = c.listed[i];
        }
        // The two require_flags arguments ask for firm floor; when they are false the floor flag
        // is ignored (rows five and six).
        collide_craft_with_maze(&g, zone.get(), 0, true, false, nullptr, nullptr, nullptr, true, true, c.require_flags,
                                c.require_flags, false);
        EXPECT_EQ(slot.supported, c.supported);
        EXPECT_EQ(slot.on_bridge_or_hub, c.supported);
    }
    // Empties the lists so nothing entered by hand stays in the grid after the cases.
    for (BroadPhaseCell& cell : zone->broadphase.cells) cell.count = 0;
}

// ---- Craft against craft ----------------------------------------------------------------------

TEST_F(CraftStepTest, PairsSeparateByTheirOverlapAndFixedCraftStay) {
    struct Case {
        const char* name;
        Vec2 b;
        bool a_fixed, b_fixed;
        Vec2 a_after, b_after;
    };
    // Radii 10 and 10: contact at 22.
    const Case cases[] = {
        {"same spot: a along y, b along x", {0.0f, 0.0f}, false, false, {0.0f, 10.5f}, {10.5f, 0.0f}},
        {"overlap 2 split", {20.0f, 0.0f}, false, false, {-1.0f, 0.0f}, {21.0f, 0.0f}},
        {"a fixed: b takes it all", {20.0f, 0.0f}, true, false, {0.0f, 0.0f}, {22.0f, 0.0f}},
        {"b fixed: a takes it all", {20.0f, 0.0f}, false, true, {-2.0f, 0.0f}, {20.0f, 0.0f}},
        {"both fixed", {20.0f, 0.0f}, true, true, {0.0f, 0.0f}, {20.0f, 0.0f}},
        {"apart", {22.0f, 0.0f}, false, false, {0.0f, 0.0f}, {22.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero-initialised craft, not passed through init_craft_record; only radius and position
        // matter here.
        Craft a{}, b{};
        a.radius = b.radius = 10.0f;
        b.position = c.b;
        // A fixed craft never moves: the overlap goes to the free one, is split half and half when
        // both are free, and nobody moves when both are fixed. At 20 apart the overlap is 2, so
        // two free craft move 1 each.
        const bool overlapped = collide_craft_pair(&a, &b, c.a_fixed, c.b_fixed);
        // Exactly 22 apart counts as no overlap.
        EXPECT_EQ(overlapped, c.b.x < 22.0f);
        EXPECT_FLOAT_EQ(a.position.x, c.a_after.x);
        EXPECT_FLOAT_EQ(a.position.y, c.a_after.y);
        EXPECT_FLOAT_EQ(b.position.x, c.b_after.x);
        EXPECT_FLOAT_EQ(b.position.y, c.b_after.y);
    }
}

TEST_F(CraftStepTest, AWallHeldCraftOrThePlayerIsNotPushedByContacts) {
    Craft& a = add_craft(Vec2{0.0f, 0.0f});
    Craft& b = add_craft(Vec2{20.0f, 0.0f});
    Craft& c = add_craft(Vec2{40.0f, 0.0f});
    a.wall_held = 1;
    // Three craft 20 apart in a row with a held by a wall, no player slot.
    contact_craft_pairs(zone.get(), zone->craft, 3, -1, false);
    EXPECT_FLOAT_EQ(a.position.x, 0.0f);
    // b took the whole overlap from a (22), then was stamped: fixed against c.
    EXPECT_FLOAT_EQ(b.position.x, 22.0f);
    // c at 40 is 18 from b at 22, an overlap of 4, all of it given to c: 44.
    EXPECT_FLOAT_EQ(c.position.x, 44.0f);
    // The player's slot is fixed whatever its stamps.
    b.position = Vec2{20.0f, 0.0f};
    a.wall_held = 0;
    a.position = Vec2{0.0f, 0.0f};
    // Only the first two craft, with slot 1 as the player: b stays at 20 and a moves back by the
    // whole overlap of 2.
    contact_craft_pairs(zone.get(), zone->craft, 2, 1, true);
    EXPECT_FLOAT_EQ(b.position.x, 20.0f);
    EXPECT_FLOAT_EQ(a.position.x, -2.0f);
}

TEST_F(CraftStepTest, ApproachingPairsBounceAndPairsMovingApartDoNot) {
    struct Case {
        const char* name;
        Vec2 move_a, move_b;
        bool bounced;
    };
    const Case cases[] = {
        {"head on", {3.0f, 0.0f}, {-3.0f, 0.0f}, true},
        {"moving apart", {-3.0f, 0.0f}, {3.0f, 0.0f}, false},
        {"side by side", {0.0f, 3.0f}, {0.0f, 3.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Craft& a = add_craft(Vec2{0.0f, 0.0f});
        // 21 apart, 1 inside the contact distance 22.
        Craft& b = add_craft(Vec2{21.0f, 0.0f});
        a.move = c.move_a;
        b.move = c.move_b;
        // No player slot; each approaching pair is bounced and settled.
        bounce_craft_pairs(zone.get(), false, -1);
        EXPECT_EQ(a.settled, c.bounced ? 1 : 0);
        if (!c.bounced) {
            EXPECT_FLOAT_EQ(a.move.x, c.move_a.x);
            EXPECT_FLOAT_EQ(b.move.x, c.move_b.x);
            continue;
        }
        // s = 3 + 3 + 0.1: each move turned back past its own length.
        EXPECT_FLOAT_EQ(a.move.x, 3.0f - 6.1f);
        EXPECT_FLOAT_EQ(b.move.x, -3.0f + 6.1f);
    }
}

TEST_F(CraftStepTest, SweptMovesStopAtFirstContactAndFreeCraftMoveByMode) {
    struct Case {
        int16_t mode;
        float free_fraction;
    };
    // Mode 0 scales a free craft's move to 0.99; mode 1 keeps the whole move.
    for (const Case& c : {Case{0, 0.99f}, Case{1, 1.0f}}) {
        SCOPED_TRACE(c.mode);
        SetUp();
        game_mode = static_cast<GameMode>(c.mode);
        // Set 500 above the pair, this craft meets nobody and counts as free.
        Craft& free = add_craft(Vec2{0.0f, 500.0f});
        free.move = Vec2{10.0f, 0.0f};
        Craft& a = add_craft(Vec2{0.0f, 0.0f});
        Craft& b = add_craft(Vec2{50.0f, 0.0f});
        a.move = Vec2{20.0f, 0.0f};
        b.move = Vec2{-20.0f, 0.0f};
        collide_craft_swept(zone.get(), false, -1);
        EXPECT_NEAR(free.move.x, 10.0f * c.free_fraction, 1e-4f);
        EXPECT_FLOAT_EQ(free.impulse.x, 10.0f);  // the whole move joins the impulse
        // They close 40 of the 50 - 22 (or 2 x 12 in the goal mode's enlarged radii) gap.
        EXPECT_EQ(a.settled, 1);
        EXPECT_EQ(b.settled, 1);
        EXPECT_LT(a.move.x, 20.0f);
        // After the cut the gap between the two move ends stays above 20, short of the contact
        // distance in either mode.
        EXPECT_GT(b.position.x + b.move.x - (a.position.x + a.move.x), 20.0f);
        // Both craft stop at the same fraction of their moves.
        EXPECT_FLOAT_EQ(a.move_fraction, b.move_fraction);
    }
}

TEST_F(CraftStepTest, ASettledCraftKeepsItsFractionAtAContact) {
    game_mode = GameMode::infection;
    Craft& still = add_craft(Vec2{0.0f, 0.0f});
    Craft& mover = add_craft(Vec2{60.0f, 0.0f});
    mover.move = Vec2{-50.0f, 0.0f};
    // Only the mover has a move; the still craft keeps its full fraction while the mover stops at
    // contact.
    collide_craft_swept(zone.get(), false, -1);
    EXPECT_FLOAT_EQ(still.move_fraction, 1.0f);
    // 1.1 radii each: contact at 22 from 60, after 38 of 50.
    EXPECT_NEAR(mover.move_fraction, 38.0f / 50.0f, 1e-5f);
}

// ---- The step --------------------------------------------------------------------------------

TEST_F(CraftStepTest, ThePlayersSlotNeverEntersTheRingNorStartsDying) {
    zonetest::LandscapePtr land = zonetest::make_landscape(*zone);
    cover_with_island(land.get(), 1);
    zone->landscape = land.get();
    // Every cell is island 1, flat ground that carries nothing, so a craft away from the maze is
    // unsupported.
    zone->header.has_landscape = 1;
    Craft& k = add_craft(Vec2{500.0f, 500.0f});
    k.velocity = Vec2{5.0f, 0.0f};
    // A 20-radius slot at (-500, -500), matching the ship pose set below.
    Craft& slot = add_craft(Vec2{-500.0f, -500.0f}, 20.0f, 666);
    slot.health = 12345678;
    world.ship.pose.ship_position.x = world.ship.pose.ship_position.y = -500.0f;
    world.ship.pose.ship_radius = 20.0f;
    // Player slot 1 with the player flag set.
    step_zone_craft(zone.get(), 1, true);
    EXPECT_EQ(k.dying, 1) << "unsupported off the maze";
    // After one step the recent-position ring has written entry 0 and moved on to 1; the slot's
    // ring stays untouched.
    EXPECT_EQ(k.recent_ring_index, 1);
    EXPECT_FLOAT_EQ(k.recent_positions[0].x, k.position.x);
    EXPECT_EQ(slot.dying, 0);
    EXPECT_EQ(slot.recent_ring_index, 0);
    // Three more steps, four in all, bring the index back to 0 and mark the ring full, so it holds
    // four positions.
    for (int32_t i = 0; i < 3; ++i) step_zone_craft(zone.get(), 1, true);
    EXPECT_EQ(k.recent_ring_index, 0);
    EXPECT_EQ(k.recent_ring_full, 1);
    // Detaches the landscape so the zone keeps no pointer to it once the local owner frees it at
    // the end of the test body.
    zone->landscape = nullptr;
}

TEST_F(CraftStepTest, DeadCraftComeBackWhenDueAndClear) {
    zone->header.respawn_dead_craft = 1;
    zone->header.has_landscape = 1;
    zonetest::LandscapePtr land = zonetest::make_landscape(*zone);
    zone->landscape = land.get();
    struct Case {
        const char* name;
        uint8_t death_running, pooled;
        int32_t respawn_frame;
        bool back;
    };
    // At frame 10 a respawn frame of 5 is due and 11 is not; -1 counts as far in the future, not
    // as long past.
    const Case cases[] = {
        {"due", 0, 0, 5, true},
        {"not yet due", 0, 0, 11, false},
        {"its death effect still runs", 1, 0, 0, false},
        {"pooled", 0, 1, 0, false},
        {"a negative frame is far in the future", 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone->craft_count = 0;
        frame_counter = 10;
        Craft& k = add_craft(Vec2{0.0f, 0.0f});
        k.dead = 1;
        k.health = 0;
        k.death_animating = c.death_running;
        k.pooled = c.pooled;
        k.respawn_frame = c.respawn_frame;
        // Draw 0 places x at the left edge plus the radius, -1000 + 10 = -990; 32767 places y at
        // the top edge minus the radius, 990.
        FixedDraws draws({0, 32767});
        step_zone_craft(zone.get(), -1, false);
        EXPECT_EQ(k.dead, c.back ? 0 : 1);
        if (!c.back) continue;
        EXPECT_EQ(k.health, 10);
        EXPECT_EQ(k.fan_active, 1);
        EXPECT_EQ(k.scale_hold, 1);
        // Two draws: the left edge plus the radius, the top edge minus the radius.
        EXPECT_FLOAT_EQ(k.position.x, -990.0f);
        EXPECT_FLOAT_EQ(k.position.y, 990.0f);
    }
    // Detaches the landscape before its owner frees it.
    zone->landscape = nullptr;
}

TEST_F(CraftStepTest, WithoutALandscapeADeadCraftNeedsAClearMazePoint) {
    zonetest::lay_two_hub_maze(zone.get(), Vec2{-300.0f, 0.0f}, Vec2{300.0f, 0.0f});
    build_broadphase_grid(zone.get());
    zone->header.respawn_dead_craft = 1;
    zone->header.has_landscape = 0;
    frame_counter = 10;
    // Big craft parked on both hubs and the bridge leave no clear point.
    add_craft(Vec2{-300.0f, 0.0f}, 200.0f).supported = 1;
    add_craft(Vec2{300.0f, 0.0f}, 200.0f);
    add_craft(Vec2{0.0f, 0.0f}, 200.0f);
    Craft& k = add_craft(Vec2{0.0f, 900.0f}, 5.0f);
    k.dead = 1;
    // The three blockers are marked held.
    for (int32_t i = 0; i < 3; ++i) zone->craft[i].held = 1;
    // With no clear point the dead craft stays dead after this step.
    step_zone_craft(zone.get(), -1, false);
    EXPECT_EQ(k.dead, 1);
    // Once the way is clear it comes back onto the maze.
    for (int32_t i = 0; i < 3; ++i) zone->craft[i].position = Vec2{900.0f, -900.0f + 400.0f * i};
    // The loop gives the craft up to five steps to come back.
    for (int32_t tries = 0; tries < 5 && k.dead; ++tries) step_zone_craft(zone.get(), -1, false);
    EXPECT_EQ(k.dead, 0);
    // It lands on the maze or within 30 of the bridge axis y = 0.
    EXPECT_TRUE(test_point_on_maze(zone->maze, k.position, 0.0f) || std::fabs(k.position.y) < 30.0f);
}

// ---- Pool, rings, recycling, hand-over ---------------------------------------------------------------

TEST_F(CraftStepTest, AnEmitterFiresARingOfFiveOneFifthOfATurnApart) {
    for (int32_t i = 0; i < 7; ++i) {
        Craft& k = add_craft(Vec2{0.0f, 0.0f});
        k.pooled = 1;
        k.dead = 1;
        // Seven pooled dead craft; pool entry i points at craft slot i.
        zone->ring_pool[i] = i;
    }
    zone->ring_pool_count = 7;
    // With the cursor at 0 the ring takes slots 0 to 4.
    zone->ring_pool_cursor = 0;
    zone->platform_count = 1;
    Platform& p = zone->platforms[0];
    p.emitter = 1;
    p.cleared = 0;
    p.seed = 0;
    p.outline.centre = Vec2{100.0f, 100.0f};
    p.outline.radius = 50.0f;
    animation_phase[0] = 0.0f;
    fire_platform_craft_rings(zone.get());
    // One ring of five moves the cursor on by five.
    EXPECT_EQ(zone->ring_pool_cursor, 5u);
    for (int32_t i = 0; i < 5; ++i) {
        const Craft& k = zone->craft[i];
        const Vec2 d = sub_vec2(k.position, p.outline.centre);
        EXPECT_EQ(k.dead, 0);
        EXPECT_EQ(k.kind, CraftKind::platform_ring);
        // 60 from the centre: the outline radius 50 plus the craft radius 10.
        EXPECT_NEAR(length_of(d), 60.0f, 1e-3f);
        // Angles are taken with atan2(x, y), from +y towards +x; 1.2566 is a fifth of 6.2832, and
        // std::remainder folds each expected angle into -pi..pi for the comparison.
        EXPECT_NEAR(std::atan2(d.x, d.y), std::remainder(1.2566f * i, 6.2832f), 1e-3f);
        // Only the impulse's length, 75, is checked.
        EXPECT_NEAR(length_of(k.impulse), 75.0f, 1e-3f);
    }
    // Slot 5 was not used and stays dead in the pool.
    EXPECT_EQ(zone->craft[5].dead, 1);
    // A cleared emitter, or a re-rolled zone, fires nothing.
    p.cleared = 1;
    fire_platform_craft_rings(zone.get());
    // A cleared emitter fires nothing, so the cursor stays at 5.
    EXPECT_EQ(zone->ring_pool_cursor, 5u);
}

TEST_F(CraftStepTest, ThePoolsNextCraftTakesTheKindOfItsSelector) {
    for (int32_t i = 0; i < 2; ++i) {
        Craft& k = add_craft(Vec2{0.0f, 0.0f}, 5.0f, 3);
        k.pooled = 1;
        k.dead = 1;
        zone->ring_pool[i] = i;
    }
    zone->ring_pool_count = 2;
    const float point[3] = {10.0f, 20.0f, 33.0f}, along_x[2] = {1.0f, 0.0f}, along_y[2] = {0.0f, 1.0f};
    // Points have three floats, the third becoming minimum_ground; directions and velocities have
    // two.
    const float velocity[2] = {0.0f, 2.0f}, still[2] = {0.0f, 0.0f}, other[3] = {1.0f, 2.0f, 0.0f};
    // Impulse = direction x 4 = (4, 0) and the velocity is copied; selector 1 gives a shot.
    respawn_next_pool_craft(zone.get(), point, along_x, 4.0f, velocity, 1);
    // Selector 5, filling the second pool slot, gives an absorbable craft.
    respawn_next_pool_craft(zone.get(), point, along_y, 4.0f, still, 5);
    EXPECT_EQ(zone->craft[0].kind, CraftKind::shot);
    EXPECT_FLOAT_EQ(zone->craft[0].minimum_ground, 33.0f);
    EXPECT_FLOAT_EQ(zone->craft[0].impulse.x, 4.0f);
    EXPECT_FLOAT_EQ(zone->craft[0].velocity.y, 2.0f);
    EXPECT_EQ(zone->craft[1].kind, CraftKind::absorbable);
    EXPECT_EQ(zone->ring_pool_cursor, 2u);
    // The cursor wraps by the pool size.
    respawn_next_pool_craft(zone.get(), other, still, 0.0f, still, 0);
    EXPECT_EQ(zone->craft[0].kind, CraftKind::platform_ring);
    EXPECT_FLOAT_EQ(zone->craft[0].position.x, 1.0f);
}

// A second zone, index 1, with origin x = 2000; both zones are active and shown, and the eye and
// draw origin sit at zero.
struct HandOverTest : CraftStepTest {
    std::unique_ptr<Zone> other = zonetest::make_bare_zone(1000.0f);
    void SetUp() override {
        CraftStepTest::SetUp();
        other->craft_count = 0;
        other->header.zone_index = 1;
        other->header.origin[0] = 2000.0f;
        // Every zone slot and state is cleared first so only these two zones take part.
        for (int32_t k = 0; k < zone_count; ++k) world.zone_slots[k] = nullptr, world.zone_states[k] = ZoneState{};
        world.zone_slots[0] = zone.get();
        world.zone_slots[1] = other.get();
        for (int32_t k = 0; k < 2; ++k) world.zone_states[k].active = world.zone_states[k].shown = 1;
        eye_position = Vec3{};
        for (float& o : world.draw_origin) o = 0.0f;
    }
    void TearDown() override {
        world.zone_slots[0] = world.zone_slots[1] = nullptr;
        world.zone_states[0] = world.zone_states[1] = ZoneState{};
        CraftStepTest::TearDown();
    }
};

TEST_F(HandOverTest, ACraftGoesToTheZoneItFlewIntoOrStaysWhereItIs) {
    // Kind 4 at x = 1100, past zone 0's border at 1000 and inside the other zone's arena.
    Craft& k = add_craft(Vec2{1100.0f, 50.0f}, 10.0f, 4);
    k.pooled = 0;
    // World, zone 0, craft 0.
    ASSERT_TRUE(transfer_craft_to_zone(&world, 0, 0));
    EXPECT_EQ(k.dead, 1);
    // The source dies with its respawn frame set to the frame counter, 1.
    EXPECT_EQ(k.respawn_frame, 1);
    ASSERT_EQ(other->craft_count, 1);
    const Craft& copy = other->craft[0];
    EXPECT_EQ(copy.kind, CraftKind::chaser);
    EXPECT_EQ(copy.zone, other.get());
    EXPECT_EQ(copy.slot_index, 0);
    // In the other zone's frame x is 1100 - 2000 = -900; y stays 50.
    EXPECT_FLOAT_EQ(copy.position.x, -900.0f);
    EXPECT_FLOAT_EQ(copy.position.y, 50.0f);
    // The source, now out of play, is not handed over again: the scene worker's sweep takes
    // live craft only.
    EXPECT_EQ(hand_over_craft(&world), 0);
    EXPECT_EQ(other->craft_count, 1);
    // Outside every placed arena: nothing changes.
    Craft& lost = add_craft(Vec2{5000.0f, 0.0f});
    EXPECT_FALSE(transfer_craft_to_zone(&world, 0, 1));
    EXPECT_EQ(lost.dead, 0);
    EXPECT_EQ(other->craft_count, 1);
    // A zone that is not placed takes nothing.
    world.zone_states[1].shown = 0;
    Craft& again = add_craft(Vec2{1100.0f, 0.0f});
    EXPECT_FALSE(transfer_craft_to_zone(&world, 0, 2));
    EXPECT_EQ(again.dead, 0);
}

TEST_F(HandOverTest, TheSweepHandsOverLiveCraftOutsideTheArenaOnly) {
    struct Row {
        Vec2 at;
        uint8_t dead;
        bool handed;
    };
    // The arena is 2000 wide round the origin; the other zone's arena starts at 1000.
    const Row rows[] = {
        {{1100.0f, 50.0f}, 0, true},
        {{1100.0f, -50.0f}, 1, false},  // out of play where it died: left there
        {{1000.0f, 0.0f}, 0, false},    // on the border: inside
        {{900.0f, 0.0f}, 0, false},
    };
    // Each row becomes an unpooled kind-4 craft in slots 0 to 3.
    for (const Row& r : rows) {
        Craft& c = add_craft(r.at, 10.0f, 4);
        c.pooled = 0;
        c.dead = r.dead;
    }
    // Only row one is both live and outside the arena.
    EXPECT_EQ(hand_over_craft(&world), 1);
    ASSERT_EQ(other->craft_count, 1);
    EXPECT_FLOAT_EQ(other->craft[0].position.y, 50.0f);
    // A craft ends dead if it was handed over or was already dead.
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(zone->craft[i].dead, rows[i].handed || rows[i].dead) << i;
    EXPECT_EQ(hand_over_craft(&world), 0) << "nothing twice";
    EXPECT_EQ(other->craft_count, 1);
}

TEST_F(HandOverTest, AFullZoneTakesADueDeadSlotElseItsFarthestCraftOfTheClass) {
    other->craft_count = zone_actor_limit;
    for (int32_t i = 0; i < zone_actor_limit; ++i) {
        Craft& c = other->craft[i];
        init_craft_record(&c);
        c.zone = other.get();
        c.kind = CraftKind::wanderer;
        c.radius = 5.0f;
        c.position = Vec2{static_cast<float>(i), 0.0f};
        // The other zone is filled to zone_actor_limit wanderers at x = slot index, with slots 290
        // and up pooled.
        c.pooled = i >= 290 ? 1 : 0;
    }
    frame_counter = 100;
    Craft source{};
    init_craft_record(&source);
    source.kind = CraftKind::chaser;
    struct Case {
        const char* name;
        uint8_t pooled;
        int32_t due_slot;  // -1 none
        int32_t taken;
    };
    const Case cases[] = {
        {"a due dead slot of its class", 0, 120, 120},
        {"the farthest unpooled craft", 0, -1, 289},
        {"the farthest pooled craft", 1, -1, 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kinds and dead flags are reset each row so the single chaser counted is the new one.
        for (int32_t i = 0; i < zone_actor_limit; ++i) other->craft[i].kind = CraftKind::wanderer, other->craft[i].dead = 0;
        if (c.due_slot >= 0) {
            other->craft[c.due_slot].dead = 1;
            // A respawn frame of 50 is already due at frame 100.
            other->craft[c.due_slot].respawn_frame = 50;
        }
        source.pooled = c.pooled;
        // The expected slots, 289 and 299, are the highest x of their group and so farthest from x
        // = -500 in the last argument; the source's pooled flag picks which group it replaces.
        recycle_farthest_craft(other.get(), source, Vec2{2000.0f, 0.0f}, Vec3{-500.0f, 0.0f, 0.0f});
        EXPECT_EQ(other->craft_count, zone_actor_limit);
        EXPECT_EQ(other->craft[c.taken].kind, CraftKind::chaser);
        EXPECT_EQ(other->craft[c.taken].slot_index, c.taken);
        int32_t changed = 0;
        for (int32_t i = 0; i < zone_actor_limit; ++i) changed += other->craft[i].kind == CraftKind::chaser;
        EXPECT_EQ(changed, 1);
    }
    // No pooled craft at all: a pooled source is dropped.
    for (int32_t i = 0; i < zone_actor_limit; ++i) other->craft[i].kind = CraftKind::wanderer, other->craft[i].pooled = 0;
    source.pooled = 1;
    recycle_farthest_craft(other.get(), source, Vec2{2000.0f, 0.0f}, Vec3{});
    // The pooled source found no pooled craft to replace, so every slot keeps its wanderer.
    for (int32_t i = 0; i < zone_actor_limit; ++i) EXPECT_EQ(other->craft[i].kind, CraftKind::wanderer);
}

TEST_F(CraftStepTest, NearPlayerScatterLeavesACraftWhoseSpotIsTaken) {
    zone->header.has_landscape = 1;
    Craft& a = add_craft(Vec2{800.0f, 800.0f});
    Craft& blocker = add_craft(Vec2{0.0f, 0.0f}, 40.0f);
    // The 40-radius blocker at the origin is the spot the first try lands on.
    blocker.pooled = 1;  // not moved itself
    {
        // Start slot 0; offset (1/32767 x r x 3 x 1, +) twice: the candidate lands on the blocker.
        FixedDraws draws({0, 0, 0, 0, 0});
        // Start slot 0, count 1, around the origin along +x, no player: with all-zero draws the
        // candidate falls on the blocker and the craft keeps its place.
        respawn_craft_near_point(zone.get(), 0, 1, Vec2{0.0f, 0.0f}, Vec2{1.0f, 0.0f}, -1, false);
    }
    EXPECT_FLOAT_EQ(a.position.x, 800.0f);
    {
        // Far from the blocker: taken.
        FixedDraws draws({0, 0, 0, 0, 0});
        // The same draws around (400, 0) give a free spot; the craft lands at x = 400 with its fan
        // started.
        respawn_craft_near_point(zone.get(), 0, 1, Vec2{400.0f, 0.0f}, Vec2{1.0f, 0.0f}, -1, false);
    }
    EXPECT_FLOAT_EQ(a.position.x, 400.0f);
    EXPECT_EQ(a.fan_active, 1);
}

}  // namespace

namespace {

// A line action lasts its duration + 1 counted frames: those that draw its line, and those that
// do not draw its craft at all (out of view), since its beam hurts the ship either way. A frame
// that draws the craft without the line (another action mode) does not count; an action without
// a duration ends at once, and an idle craft out of view keeps its timer.
TEST(CraftAction, ALineActionEndsAfterItsDurationPlusOneCountedFrames) {
    // Frame kinds: drawn with the line, drawn without it, and not drawn.
    enum Frame { line, craft_only, unseen };
    const struct {
        const char* name;
        std::vector<Frame> frames;  // the last one ends the action
    } rows[] = {
        {"drawn with its line", {line, line, line, line}},
        {"drawn without its line at times", {line, craft_only, line, craft_only, line, line}},
        {"out of view", {unseen, unseen, unseen, unseen}},
        {"in and out of view", {unseen, line, unseen, line}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Craft c;
        init_craft_record(&c);
        c.action_active = 1;
        // Duration 3: the action ends on the fourth counted frame, line or unseen frames only;
        // craft-only frames pass without counting, so row two ends on its sixth frame, the fourth
        // line frame.
        c.action_duration = 3;
        c.action_timer = 0;
        for (size_t i = 0; i < row.frames.size(); ++i) {
            const Frame f = row.frames[i];
            // Arguments: whether the line was drawn, whether the craft was drawn.
            count_craft_action_frame(&c, f == line, f != unseen);
            EXPECT_EQ(c.action_active, i + 1 < row.frames.size() ? 1 : 0) << "frame " << i;
        }
        // The timer is back at 0 once the action ends.
        EXPECT_EQ(c.action_timer, 0);
    }
    Craft c;
    init_craft_record(&c);
    c.action_active = 1;
    c.action_duration = -1;
    c.action_timer = 0;
    // With duration -1 the first call ends the action, on a craft-only frame that would not count
    // otherwise.
    count_craft_action_frame(&c, false, true);
    EXPECT_EQ(c.action_active, 0);
    // No action runs and the craft is unseen, yet the timer stays at 0.
    count_craft_action_frame(&c, false, false);
    EXPECT_EQ(c.action_timer, 0) << "idle";
}

}  // namespace
