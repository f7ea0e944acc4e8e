// The ship's weapons and what they do to craft, bridges and platforms, on hand-made zones:
// hits, blasts, circles, projectiles, rewards, the targeting queries, bridge damage and
// destruction, and the draining and clearing of platforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/workers.h"
#include "audio/deck.h"
#include "game/bridge_damage.h"
#include "game/craft_hits.h"
#include "game/craft_targeting.h"
#include "game/level_build.h"
#include "game/platform_drain.h"
#include "game/player_ship.h"
#include "game/ship_actions.h"
#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/render_queue.h"
#include "hud/hud_overlays.h"
#include "hud/line_effects.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone_test_support.h"
#include "support/sound_played.h"

namespace {

constexpr int32_t sound_kill_first = 12;

bool kill_sound_played() {
    for (int id = sound_kill_first; id < sound_kill_first + 3; ++id)
        if (deck_a.sfx_played_this_frame[id]) return true;
    return false;
}

// Frees every live particle of the effect pool without a draw: bridge explosions alone spawn
// 3,000 particles, and a full pool takes no more.
void empty_effect_pool() {
    for (int32_t i = 0; i < particle_pool_capacity; ++i) {
        Particle* p = &effect_particles.particles[i];
        if (!particle_alive(*p)) continue;
        cut_particle_life(p);
        step_particle(p, i, particle_pool_effect);
    }
}

// A zone in world slot 0 with `n` live craft of radius 10 at the origin.
struct WeaponsTest : ::testing::Test {
    std::unique_ptr<Zone> zone = zonetest::make_bare_zone();
    Zone* saved_slot = nullptr;
    GameMode saved_mode = GameMode::goal;
    int32_t saved_level = 0;
    PlayerShip saved_ship{};

    void SetUp() override {
        saved_slot = world.zone_slots[0];
        saved_mode = game_mode;
        saved_level = level;
        saved_ship = world.ship;
        world.zone_slots[0] = zone.get();
        zone->craft_count = 0;
        frame_counter = 1000;
        level = 0;
        game_mode = GameMode::goal;
        clear_sfx_frame(&deck_a);
        empty_effect_pool();
        init_player_ship(&world.ship);
        set_player_ship_start(&world.ship, Vec2{1, 0}, Vec2{}, Vec2{}, Vec2{}, 20.0f, true);
    }
    void TearDown() override {
        world.zone_slots[0] = saved_slot;
        game_mode = saved_mode;
        level = saved_level;
        world.ship = saved_ship;
        clear_sfx_frame(&deck_a);
        empty_effect_pool();
    }
    Craft& add_craft(int32_t kind, Vec2 at, float radius = 10.0f, int32_t health = 100) {
        Craft& c = zone->craft[zone->craft_count++];
        init_craft_record(&c);
        c.kind = static_cast<CraftKind>(kind);
        c.position = at;
        c.radius = radius;
        c.health = c.max_health = health;
        c.zone = zone.get();
        return c;
    }
    // Bridge i with line A from a0 to a1 and line B from b0 to b1.
    Bridge& add_bridge(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1) {
        MazeGraph& g = zone->maze;
        const int32_t i = g.bridge_count++;
        g.lines_a[i].start = a0, g.lines_a[i].end = a1, g.lines_a[i].live = 1;
        g.lines_b[i].start = b0, g.lines_b[i].end = b1, g.lines_b[i].live = 1;
        Bridge& b = g.bridges[i];
        b.live = 1;
        b.drawable = 1;
        b.destroyed = 0;
        b.midpoint = Vec2{(a0.x + a1.x + b0.x + b1.x) * 0.25f, (a0.y + a1.y + b0.y + b1.y) * 0.25f};
        b.bound_radius = measure_distance2(b.midpoint, a0);
        b.hit_points = b.max_hit_points = 500;
        b.effect_count = 0;
        return b;
    }
    // A plain bridge along x from x0 to x1, 50 wide, at y.
    Bridge& add_bridge_along_x(float x0, float x1, float y) {
        return add_bridge(Vec2{x0, y - 25}, Vec2{x1, y - 25}, Vec2{x1, y + 25}, Vec2{x0, y + 25});
    }
};

// ---- Hits ---------------------------------------------------------------------------------

TEST_F(WeaponsTest, HitsByKindTypeAndKillByte) {
    struct Case {
        int32_t kind, type, damage;
        bool kill;
        int32_t health_after;
        bool dead, flash, pushed;
    } cases[] = {
        {1, craft_hit_weapon, 30, false, 70, false, true, false},
        {1, craft_hit_weapon, 100, false, 0, true, true, false},   // damage equal to health kills
        {5, craft_hit_weapon, 150, false, 0, true, true, false},
        {2, craft_hit_weapon, 500, false, 100, false, true, false},  // not vulnerable
        {7, craft_hit_weapon, 500, false, 100, false, true, false},
        {8, craft_hit_weapon, 500, false, 100, false, true, false},
        {2, craft_hit_weapon, 1, true, 0, true, true, false},       // the kill byte with a weapon hit
        {9, craft_hit_weapon, 500, false, 100, false, false, false},  // no flash outside 1..8
        {1, craft_hit_flash, 500, true, 100, false, true, false},   // the kill byte needs a weapon hit
        {1, craft_hit_blow, 500, false, 100, false, true, true},    // winds push, never damage
        {4, craft_hit_suck, 500, false, 100, false, true, true},
        {6, craft_hit_blow, 500, false, 100, false, true, false},   // the attractor is never pushed
        {6, craft_hit_suck, 0, false, 100, false, true, false},
    };
    for (const Case& k : cases) {
        zone->craft_count = 0;
        clear_sfx_frame(&deck_a);
        Craft& c = add_craft(k.kind, Vec2{500, 500});
        c.impulse = Vec2{1, 1};
        apply_hit_to_craft(&c, static_cast<CraftHitType>(k.type), k.damage, Vec2{5, -3}, k.kill);
        const auto label = testing::Message() << "kind " << k.kind << " type " << k.type << " damage " << k.damage;
        EXPECT_EQ(c.health, k.health_after) << label;
        EXPECT_EQ(c.dead, k.dead) << label;
        EXPECT_EQ(c.death_pending, k.dead) << label;
        EXPECT_EQ(c.death_style, k.dead ? craft_death_ring : 0) << label;
        EXPECT_EQ(kill_sound_played(), k.dead) << label;
        EXPECT_EQ(c.hit_flash, k.flash) << label;
        EXPECT_EQ(c.hit_type, k.type) << label;
        EXPECT_EQ(c.impulse.x, k.pushed ? 6.0f : 1.0f) << label;
        EXPECT_EQ(c.impulse.y, k.pushed ? -2.0f : 1.0f) << label;
    }
}

TEST_F(WeaponsTest, ASecondHitOnADeadCraftChangesNothing) {
    Craft& c = add_craft(1, Vec2{});
    apply_hit_to_craft(&c, craft_hit_weapon, 100, Vec2{}, false);
    ASSERT_EQ(c.dead, 1);
    c.hit_flash = 0;
    c.death_style = static_cast<CraftDeathStyle>(7);
    clear_sfx_frame(&deck_a);
    apply_hit_to_craft(&c, craft_hit_blow, 100, Vec2{9, 9}, true);
    EXPECT_EQ(c.hit_flash, 0);
    EXPECT_EQ(c.hit_type, craft_hit_weapon);
    EXPECT_EQ(c.death_style, 7);
    EXPECT_EQ(c.impulse.x, 0.0f);
    EXPECT_FALSE(kill_sound_played());
}

TEST_F(WeaponsTest, SuckAbsorbsAKindThreeCraftNearTheShipAndShrinksIt) {
    PlayerShip& s = world.ship;
    s.pose.ship_height = 0.0f;
    s.gauges.wind = 0;
    s.weapons.suck_radius = 400.0f;
    world.wind_absorb_base = 500;
    level = 4;
    struct Case {
        Vec2 at;
        float height;
        int32_t type;
        bool absorbed;
    } cases[] = {
        {{40, 0}, 0.0f, craft_hit_suck, true},    // (20 + 10) x 1.5 = 45
        {{45, 0}, 0.0f, craft_hit_suck, false},
        {{40, 0}, 21.0f, craft_hit_suck, false},  // more than the ship's radius above it
        {{40, 0}, 0.0f, craft_hit_blow, false},
    };
    for (const auto& k : cases) {
        zone->craft_count = 0;
        s.gauges.wind = 0;
        Craft& c = add_craft(3, k.at);
        c.height = k.height;
        apply_hit_to_craft(&c, static_cast<CraftHitType>(k.type), 0, Vec2{}, false);
        EXPECT_EQ(c.dead, k.absorbed) << k.at.x << " " << k.height;
        EXPECT_EQ(c.death_pending, 0) << "an absorbed craft shows no death effect";
        EXPECT_EQ(s.gauges.wind, k.absorbed ? 440 : 0);  // 500 - 15 x 4
        EXPECT_EQ(c.scale_hold, 1);
        EXPECT_FLOAT_EQ(c.scale_target, k.at.x / 400.0f + 0.001f);
        EXPECT_FLOAT_EQ(c.scale_step, 1.0f / (k.at.x * 0.5f * k.at.x / 400.0f + 0.001f));
    }
    // The wind gain never falls below 20.
    level = 40;
    zone->craft_count = 0;
    s.gauges.wind = 0;
    Craft& c = add_craft(3, Vec2{10, 0});
    apply_hit_to_craft(&c, craft_hit_suck, 0, Vec2{}, false);
    EXPECT_EQ(s.gauges.wind, 20);
}

TEST_F(WeaponsTest, BombBlastKillsCraftAndDownsUnlockedHubsBridgesAndCrossings) {
    add_craft(1, Vec2{509, 0});   // 500 + radius 10: inside
    add_craft(2, Vec2{511, 0});   // just outside
    add_craft(8, Vec2{0, 300});   // any kind dies
    Craft& dead = add_craft(1, Vec2{0, 0});
    dead.dead = 1;
    MazeGraph& g = zone->maze;
    struct HubRow {
        Vec2 centre;  // radius 50: reached up to 550 from the blast
        uint8_t locked;
        uint8_t downed;
    };
    const HubRow hub_rows[] = {{{0, 540}, 0, 1}, {{0, -560}, 0, 0}, {{800, 0}, 0, 0}, {{-540, 0}, 1, 0}};
    g.hub_count = 4;
    for (int h = 0; h < g.hub_count; ++h) {
        g.hubs[h].live = 1;
        g.hubs[h].centre = hub_rows[h].centre;
        g.hubs[h].radius = 50.0f;
        g.hubs[h].lift_stop = hub_rows[h].locked;
        g.hubs[h].destroyed = g.hubs[h].down = 0;
    }
    add_bridge_along_x(300, 700, 0);     // midpoint 500, reach about 201
    add_bridge_along_x(1000, 1100, 0);   // far away
    g.crossing_count = 1;
    Crossing& x = g.crossings[0];
    x.live = 1;
    x.drawn = 1;
    x.corners[0] = {-10, 490}, x.corners[1] = {10, 490}, x.corners[2] = {10, 510}, x.corners[3] = {-10, 510};
    apply_bomb_blast(zone.get(), Vec2{0, 0}, 500.0f, true, true);
    EXPECT_EQ(zone->craft[0].dead, 1);
    EXPECT_EQ(zone->craft[0].death_style, craft_death_ring);
    EXPECT_EQ(zone->craft[0].death_pending, 1);
    EXPECT_EQ(zone->craft[1].dead, 0);
    EXPECT_EQ(zone->craft[2].dead, 1);
    EXPECT_EQ(zone->craft[3].death_pending, 0) << "a dead craft is left alone";
    for (int h = 0; h < g.hub_count; ++h) {
        SCOPED_TRACE(h);
        EXPECT_EQ(g.hubs[h].live, hub_rows[h].downed ? 0 : 1);
        EXPECT_EQ(g.hubs[h].down, hub_rows[h].downed);
        EXPECT_EQ(g.hubs[h].destroyed, hub_rows[h].downed);
    }
    EXPECT_EQ(g.hubs[0].revive_frame, 1250);
    EXPECT_EQ(g.bridges[0].live, 0);
    EXPECT_EQ(g.lines_a[0].live, 0);
    EXPECT_EQ(g.bridges[1].live, 1);
    EXPECT_EQ(x.live, 0);
    EXPECT_EQ(x.drawn, 0);
    EXPECT_EQ(x.pending, 1);
    EXPECT_EQ(x.reveal_frame, 1250);
}

TEST_F(WeaponsTest, BombBlastSparesHubsOfAReRolledZoneAndWaitsLongerInTheInfectionMode) {
    MazeGraph& g = zone->maze;
    g.hub_count = 1;
    g.hubs[0].live = 1;
    g.hubs[0].radius = 50.0f;
    zone->rerolled = 1;
    apply_bomb_blast(zone.get(), Vec2{}, 500.0f, false, true);
    EXPECT_EQ(g.hubs[0].live, 1);
    zone->rerolled = 0;
    game_mode = GameMode::infection;
    apply_bomb_blast(zone.get(), Vec2{}, 500.0f, false, false);
    EXPECT_EQ(g.hubs[0].live, 1) << "without the hubs byte";
    apply_bomb_blast(zone.get(), Vec2{}, 500.0f, false, true);
    EXPECT_EQ(g.hubs[0].live, 0);
    EXPECT_EQ(g.hubs[0].revive_frame, 1000 + 4250);
}

TEST_F(WeaponsTest, CirclesKillCraftWhollyInsideAndHoldCraftThatTouch) {
    // Circle radius 100; craft radius 10.
    struct Case {
        float x;
        bool killed, held;
    } cases[] = {{0, true, true}, {89, true, true}, {90, false, true}, {109, false, true}, {110, false, false}};
    for (const auto& k : cases) add_craft(1, Vec2{k.x, 0});
    kill_craft_inside_circle(zone.get(), Vec2{}, 100.0f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(zone->craft[i].dead, cases[i].killed) << cases[i].x;
    for (int i = 0; i < 5; ++i) zone->craft[i].dead = 0;
    flag_craft_touching_circle(zone.get(), Vec2{}, 100.0f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(zone->craft[i].held, cases[i].held) << cases[i].x;
}

TEST_F(WeaponsTest, PulsingCraftKillOtherKindsNearThem) {
    // Radii 10 + 10: reach 34.
    Craft& pulser = add_craft(5, Vec2{});
    add_craft(5, Vec2{-5, 0});    // same kind
    add_craft(1, Vec2{33, 0});    // in reach
    add_craft(8, Vec2{0, -33});   // a shot in reach
    add_craft(1, Vec2{35, 0});    // out of reach
    Craft& dying = add_craft(1, Vec2{0, 10});
    dying.dying = 1;
    resolve_projectile_craft(zone.get(), false, -1);
    EXPECT_EQ(pulser.dead, 0);
    EXPECT_EQ(zone->craft[1].dead, 0);
    EXPECT_EQ(zone->craft[2].dead, 1);
    EXPECT_EQ(zone->craft[2].death_style, craft_death_ring);
    EXPECT_EQ(zone->craft[3].dead, 1);
    EXPECT_EQ(zone->craft[4].dead, 0);
    EXPECT_EQ(dying.dead, 0);
}

TEST_F(WeaponsTest, ShotsKillCraftInReachAndDieButNeverThePlayersSlot) {
    Craft& shot = add_craft(8, Vec2{});
    add_craft(1, Vec2{30, 0});        // killed
    Craft& high = add_craft(1, Vec2{-30, 0});
    high.height = 40.0f;              // 40 above: beyond the reach of 34
    add_craft(1, Vec2{0, 30});        // the shot goes on testing after its first kill
    Craft& player = add_craft(666, Vec2{0, -20});
    resolve_projectile_craft(zone.get(), true, 4);
    EXPECT_EQ(shot.dead, 1);
    EXPECT_EQ(shot.death_style, craft_death_plain);
    EXPECT_EQ(shot.death_pending, 1);
    EXPECT_EQ(zone->craft[1].dead, 1);
    EXPECT_EQ(high.dead, 0);
    EXPECT_EQ(zone->craft[3].dead, 1);
    EXPECT_EQ(player.dead, 0);
    EXPECT_TRUE(kill_sound_played());
}

TEST_F(WeaponsTest, ShotsOverMarkedGroundDieAndClearTheMarks) {
    add_craft(8, Vec2{100, 100});
    resolve_projectile_craft(zone.get(), false, -1);
    EXPECT_EQ(zone->craft[0].dead, 0) << "a zone without a landscape has no marks";
    zonetest::LandscapePtr l = zonetest::make_landscape(*zone);
    zone->landscape = l.get();
    int32_t i, j;
    get_landscape_cell_coords(*l, Vec2{100, 100}, &i, &j);
    mark_landscape_cell(l.get(), i, j);
    ASSERT_TRUE(test_landscape_marked_near(*l, Vec2{100, 100}));
    Craft& far = add_craft(8, Vec2{-1000, -1000});
    {
        zonetest::FixedDraws draws({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        resolve_projectile_craft(zone.get(), false, -1);
        EXPECT_EQ(draws.taken(), 36u) << "one draw per cell of the 6 x 6 block";
    }
    zone->landscape = nullptr;
    EXPECT_EQ(zone->craft[0].dead, 1);
    EXPECT_EQ(zone->craft[0].death_style, craft_death_plain);
    EXPECT_FALSE(test_landscape_marked_near(*l, Vec2{100, 100}));
    EXPECT_EQ(far.dead, 0);
}

TEST_F(WeaponsTest, BlobCellsTakeTheHealthOfLowCraftInTheGoalModeOnly) {
    zone->header.has_maze_grid = 1;
    zone->maze_grid.width = zone->maze_grid.height = 4;
    for (MazeGridCell& cell : zone->maze_grid.cells) cell.kills_craft = 0;
    // The arena is 6250 wide: cell (1, 2) holds (-1000, 500).
    zone->maze_grid.cells[1 * maze_grid_side + 2].kills_craft = 1;
    Craft& low = add_craft(1, Vec2{-1000, 500});
    Craft& high = add_craft(1, Vec2{-1000, 500});
    high.height = 6.0f;
    Craft& standing = add_craft(1, Vec2{-1000, 500});
    standing.supported = 1;
    Craft& elsewhere = add_craft(1, Vec2{1000, 500});
    game_mode = GameMode::infection;
    kill_craft_on_blob_cells(zone.get());
    EXPECT_EQ(low.health, 100);
    game_mode = GameMode::goal;
    kill_craft_on_blob_cells(zone.get());
    EXPECT_EQ(low.health, 0);
    EXPECT_EQ(low.dead, 0) << "it dies at its next integration";
    EXPECT_EQ(low.death_pending, 0) << "no death effect, no reward";
    EXPECT_EQ(high.health, 100);
    EXPECT_EQ(standing.health, 100);
    EXPECT_EQ(elsewhere.health, 100);
}

int32_t live_markers(const Zone& z, int16_t kind = -1) {
    int32_t n = 0;
    for (const PickupMarker& m : z.marker_pool.slots) n += m.alive && (kind < 0 || m.kind == kind);
    return n;
}

TEST_F(WeaponsTest, RewardsGiveThePickupAndDropMarkersByKind) {
    zone->header.has_landscape = 1;
    world.ship.gauges.bombs = 3;
    // Kind 6: five counter markers in the square of half-size 3 x radius around it, then a bomb
    // marker at it. Each try draws its seed, x, y and kind; the fifth lands on the first and is
    // refused.
    Craft& six = add_craft(6, Vec2{0, 0}, 100.0f);
    six.reward_kind = pickup_bomb;
    {
        zonetest::FixedDraws draws({1, 0, 0, 0,  1, 32767, 0, 1,  1, 32767, 32767, 2,  1, 0, 32767, 0,
                                    1, 0, 0, 1,  1});
        award_craft_destruction(&six);
        EXPECT_EQ(draws.taken(), 21u);
    }
    EXPECT_EQ(world.ship.gauges.bombs, 4) << "the reward kind goes to the player";
    EXPECT_EQ(live_markers(*zone, pickup_bomb), 1);
    EXPECT_EQ(live_markers(*zone), 5);
    for (const PickupMarker& m : zone->marker_pool.slots) {
        if (!m.alive) continue;
        if (m.kind == pickup_bomb) {
            EXPECT_EQ(m.position[0], 0.0f);
            EXPECT_EQ(m.position[1], 0.0f);
        } else {
            EXPECT_EQ(std::fabs(m.position[0]), 300.0f);
            EXPECT_EQ(std::fabs(m.position[1]), 300.0f);
        }
    }
    // Other kinds: one marker with a chance of 0.25.
    struct Case {
        int32_t draw;
        int32_t markers;
    } cases[] = {{8191, 1}, {8192, 0}};  // 8191 / 32767 < 0.25 <= 8192 / 32767
    for (const auto& k : cases) {
        init_marker_pool(&zone->marker_pool);
        Craft& c = add_craft(1, Vec2{2000, 2000});
        zonetest::FixedDraws draws({k.draw, 5, 16000, 16000, 1});
        award_craft_destruction(&c);
        EXPECT_EQ(live_markers(*zone), k.markers) << k.draw;
    }
}

// The ship's own weapons in its zone (the zone's frame, the ship at the origin heading along x).
struct ShipWeaponsTest : WeaponsTest {
    void SetUp() override {
        WeaponsTest::SetUp();
        world.zone_states[0].active = 1;
        world.zone_states[0].holds_player = 1;
        world.zone_states[0].shown = 1;
        world.ship_outside_zones = 0;
        PlayerShip& s = world.ship;
        s.pose.ship_zone = 0;
        s.pose.ship_height = 10.0f;
        s.pose.ship_heading = Vec2{1, 0};
    }
    void TearDown() override {
        world.zone_states[0].holds_player = 0;
        WeaponsTest::TearDown();
    }
};

TEST_F(ShipWeaponsTest, TheLazerDamagesTheNearestCraftAhead) {
    Craft& far = add_craft(1, Vec2{400, 0});
    Craft& near = add_craft(1, Vec2{200, 5});
    near.height = far.height = 10.0f;
    add_craft(1, Vec2{-200, 0});  // behind
    fire_pressed = 1;
    fire_current_weapon(&world, true);
    EXPECT_EQ(near.health, 90) << "the lazer's damage is 10";
    EXPECT_EQ(far.health, 100);
    EXPECT_EQ(zone->craft[2].health, 100);
    EXPECT_EQ(world.ship.weapons.lazer_hit, 1);
    EXPECT_FLOAT_EQ(world.ship.weapons.free_lazer_length, measure_length2(Vec2{200, 5}) - 10.0f);
}

// A burst along x, then one along y: while the first burst's display runs, the second sweeps
// its rays across the turn and hits a craft between the two headings; once the overlay has
// ended the display, or a level start has cut it short, it hits only along its own heading.
TEST_F(ShipWeaponsTest, ABurstAfterTheLazerDisplaySweepsFromItsOwnHeadingOnly) {
    enum class Between { display_running, display_ended, level_started };
    const struct {
        const char* name;
        Between between;
        bool swept;
    } rows[] = {{"display running", Between::display_running, true},
                {"display ended", Between::display_ended, false},
                {"level started", Between::level_started, false}};
    PlayerShip& s = world.ship;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zone->craft_count = 0;
        s.weapons.lazer_active = s.weapons.previous_aim_valid = 0;
        s.weapons.free_lazer_length = s.weapons.lazer_range;  // as the overlay leaves it
        s.pose.ship_heading = Vec2{1, 0};
        fire_pressed = 1;
        fire_current_weapon(&world, true);
        ASSERT_EQ(s.weapons.previous_aim_valid, 1);
        ASSERT_FLOAT_EQ(s.weapons.previous_aim_vector.x, 1000.0f) << "nothing in the way of the first burst";
        // The player overlay's frames: ten draw the lazer, the eleventh ends its display.
        const bool ended = row.between == Between::display_ended;
        const int32_t overlay_frames = ended ? overlay_effect_frames + 1 : 5;
        deferred_draw_mode = 1;
        for (int32_t f = 0; f < overlay_frames; ++f) {
            reset_render_pass();
            draw_player_overlay(s);
        }
        reset_render_pass();
        deferred_draw_mode = 0;
        EXPECT_EQ(s.weapons.lazer_active, ended ? 0 : 1);
        if (row.between == Between::level_started)
            set_player_ship_start(&s, Vec2{0, 1}, Vec2{}, Vec2{}, Vec2{}, 20.0f, false);
        s.pose.ship_heading = Vec2{0, 1};
        Craft& between = add_craft(1, Vec2{150, 150});  // nearer than the craft ahead
        Craft& ahead = add_craft(1, Vec2{0, 400});
        between.height = ahead.height = 10.0f;
        fire_current_weapon(&world, true);
        EXPECT_EQ(between.health, row.swept ? 90 : 100);
        EXPECT_EQ(ahead.health, row.swept ? 100 : 90);
        empty_effect_pool();
    }
}

TEST_F(ShipWeaponsTest, AnEmitterShotKillsTheCraftItMeets) {
    Craft& shot = add_craft(3, Vec2{-3000, -3000});
    shot.pooled = 1;
    shot.dead = 1;
    zone->ring_pool[0] = 0;
    zone->ring_pool_count = 1;
    Craft& target = add_craft(2, Vec2{50, 0});  // not vulnerable to the lazer, but to shots
    run_player_ship_action(&world.ship, ship_action_shot, zone.get(), true, Vec2{}, Vec2{}, nullptr, false);
    ASSERT_EQ(shot.kind, CraftKind::shot);
    EXPECT_EQ(shot.dead, 0);
    EXPECT_FLOAT_EQ(shot.position.x, 35.0f) << "at the ship's nose";
    shot.height = target.height;
    resolve_projectile_craft(zone.get(), false, -1);
    EXPECT_EQ(target.dead, 1);
    EXPECT_EQ(target.death_style, craft_death_ring);
    EXPECT_EQ(shot.dead, 1);
    EXPECT_EQ(shot.death_style, craft_death_plain);
}

TEST_F(ShipWeaponsTest, TheBombKillsCraftAroundTheShip) {
    Craft& inside = add_craft(2, Vec2{0, 505});
    Craft& outside = add_craft(2, Vec2{0, 515});
    const int32_t bombs = world.ship.gauges.bombs;
    world.camera_hold = 0;
    drop_bomb(&world.ship);
    EXPECT_EQ(world.ship.gauges.bombs, bombs - 1);
    EXPECT_EQ(inside.dead, 1);
    EXPECT_EQ(outside.dead, 0);
}

TEST_F(ShipWeaponsTest, WindsPushCraftAndTheSuckAbsorbsKindThree) {
    Craft& pushed = add_craft(1, Vec2{300, 0});
    Craft& attractor = add_craft(6, Vec2{-300, 0});
    Craft& small = add_craft(3, Vec2{30, 0});
    small.height = 10.0f;
    apply_suck_wind(&world);
    EXPECT_LT(pushed.impulse.x, 0.0f) << "pulled towards the ship";
    EXPECT_EQ(attractor.impulse.x, 0.0f);
    EXPECT_EQ(small.dead, 1) << "absorbed";
    game_mode = GameMode::goal;
    pushed.impulse = Vec2{};
    apply_blow_wind(&world);
    EXPECT_LT(pushed.impulse.x, 0.0f) << "the goal mode's blow key sucks too";
    game_mode = GameMode::infection;
    pushed.impulse = Vec2{};
    apply_blow_wind(&world);
    EXPECT_GT(pushed.impulse.x, 0.0f) << "blown away";
}

// The winds run for every shown zone: the ship is measured in each zone's frame, whether it is
// held local to its own zone or in world coordinates, and is left where it was. A ship in another
// zone at the same local place pulls nothing.
TEST_F(ShipWeaponsTest, TheWindMeasuresTheShipInTheCraftsZone) {
    const std::unique_ptr<Zone> other = zonetest::make_bare_zone();
    const zonetest::ZonesApart zones(zone.get(), 0, other.get(), 1);
    Craft& c = add_craft(1, Vec2{300, 0});
    for (const zonetest::ShipFrameCase& row : zones.cases(Vec2{0.0f, 0.0f})) {
        SCOPED_TRACE(row.name);
        c.impulse = Vec2{};
        world.ship.gauges.wind = 100;
        zonetest::hold_ship(row);
        run_player_ship_action(&world.ship, ship_action_suck, zone.get(), true, Vec2{}, Vec2{}, nullptr, false);
        EXPECT_EQ(c.impulse.x < 0.0f, row.at_point) << c.impulse.x;
        EXPECT_EQ(world.ship.pose.ship_position.x, row.position.x);
        EXPECT_EQ(world.ship.pose.ship_position.y, row.position.y);
    }
}

// The blow key checks the wind once: the blow then runs in every drawn zone, though the first
// zone's blow spends the last of it; with no wind the key does nothing.
TEST_F(ShipWeaponsTest, TheBlowRunsInEveryDrawnZoneOnTheLastWind) {
    std::unique_ptr<Zone> second = zonetest::make_bare_zone();
    Zone* saved_second = world.zone_slots[1];
    const ZoneState saved_state = world.zone_states[1];
    world.zone_slots[1] = second.get();
    world.zone_states[1].active = 1;
    world.zone_states[1].shown = 1;
    world.zone_states[1].holds_player = 0;
    second->header.zone_index = 1;
    second->craft_count = 1;
    Craft& far = second->craft[0];
    init_craft_record(&far);
    far.kind = static_cast<CraftKind>(1);
    far.position = Vec2{300, 0};
    far.radius = 10.0f;
    far.health = far.max_health = 100;
    far.zone = second.get();
    Craft& near = add_craft(1, Vec2{300, 0});
    game_mode = GameMode::infection;
    struct Case {
        int32_t wind;
        bool blows;
    };
    for (const Case c : {Case{0, false}, Case{5, true}}) {
        SCOPED_TRACE(c.wind);
        near.impulse = far.impulse = Vec2{};
        world.ship.weapons.blow_active = 0;
        world.ship.gauges.wind = c.wind;
        clear_sfx_frame(&deck_a);
        apply_blow_wind(&world);
        EXPECT_EQ(world.ship.gauges.wind, 0);
        EXPECT_EQ(world.ship.weapons.blow_active, c.blows ? 1 : 0);
        EXPECT_EQ(sfx_played(SoundEffectId::wind), c.blows ? 1 : 0);
        EXPECT_EQ(near.impulse.x > 0.0f, c.blows) << near.impulse.x;
        EXPECT_EQ(far.impulse.x > 0.0f, c.blows) << far.impulse.x;
    }
    world.zone_slots[1] = saved_second;
    world.zone_states[1] = saved_state;
}

// ---- Shots against platforms and platform parts -----------------------------------------------

struct PlatformPartsTest : WeaponsTest {
    Platform* island = nullptr;
    void SetUp() override {
        WeaponsTest::SetUp();
        zone->platform_count = 1;
        island = &zone->platforms[0];
        island->island_index = 3;
        island->type = PlatformType::island;
        island->appendage = new PlatformAppendage{};
        island->appendage->hits_left = island->appendage->hits_max = 3;
        world.infections_destroyed = 0;
    }
    void TearDown() override {
        free_platform_appendage(island);
        WeaponsTest::TearDown();
    }
};

TEST_F(PlatformPartsTest, TheLastPartClearsThePlatformAndCountsOnce) {
    for (int hit = 1; hit <= 4; ++hit) {
        clear_sfx_frame(&deck_a);
        clear_platform_part(island);
        EXPECT_EQ(island->appendage->hits_left, std::max(3 - hit, 0)) << hit;
        EXPECT_EQ(island->cleared, hit >= 3) << hit;
        EXPECT_EQ(world.infections_destroyed, hit >= 3 ? 1 : 0) << hit;
        EXPECT_EQ(sfx_played(SoundEffectId::drain), hit == 3) << hit;
    }
    EXPECT_EQ(island->triggered, 1);
    EXPECT_EQ(island->anim_length, 30);
    EXPECT_EQ(island->anim_step, 0);
}

TEST_F(PlatformPartsTest, ClearedPlatformsMeetTheInfectionTarget) {
    game_mode = GameMode::infection;
    world.infections_target = 2;
    Platform& second = zone->platforms[1];
    second.island_index = 4;
    second.appendage = new PlatformAppendage{};
    second.appendage->hits_left = 1;
    for (int hit = 0; hit < 3; ++hit) clear_platform_part(island);
    EXPECT_FALSE(test_level_complete(world));
    clear_platform_part(&second);
    EXPECT_EQ(world.infections_destroyed, 2);
    EXPECT_TRUE(test_level_complete(world));
    free_platform_appendage(&second);
}

TEST_F(PlatformPartsTest, APlatformWithoutAnAppendageIsNeverCounted) {
    Platform& plain = zone->platforms[1];
    for (int hit = 0; hit < 100; ++hit) clear_platform_part(&plain);
    EXPECT_EQ(plain.cleared, 0);
    EXPECT_EQ(world.infections_destroyed, 0);
}

// Fills the stack below the caller with 0x7f bytes: a record left uninitialised in a function
// the caller calls next reads them.
[[gnu::noinline]] void dirty_stack() {
    volatile unsigned char bytes[16384];
    for (volatile unsigned char& b : bytes) b = 0x7f;
}

// Live particles of one kind in the effect pool.
int32_t live_effect_particles_of_kind(ParticleKind kind) {
    int32_t n = 0;
    for (int32_t i = 0; i < particle_pool_capacity; ++i)
        n += particle_alive(effect_particles.particles[i]) && effect_particles.particles[i].kind == kind;
    return n;
}

TEST_F(PlatformPartsTest, OnlyShotsTouchingAnInfectedIslandClearAPart) {
    const int32_t live_before = read_particle_live_count(effect_particles);
    const int32_t sparks_before = live_effect_particles_of_kind(ParticleKind::growing_list);
    ASSERT_LE(live_before, particle_pool_capacity - 106) << "room for the ring and the spark";
    Craft& craft = add_craft(1, Vec2{});
    craft_hits_platform(&craft, island, 0, zone.get());
    EXPECT_EQ(island->appendage->hits_left, 3);
    EXPECT_EQ(craft.dead, 0);
    Craft& shot = add_craft(8, Vec2{});
    dirty_stack();
    craft_hits_platform(&shot, island, 0, zone.get());
    EXPECT_EQ(island->appendage->hits_left, 2);
    EXPECT_EQ(shot.dead, 1);
    EXPECT_EQ(shot.death_style, craft_death_plain);
    EXPECT_EQ(sfx_played(SoundEffectId::part_cleared), 1);
    EXPECT_EQ(read_particle_live_count(effect_particles), live_before + 105 + 1) << "the wide ring and the spark";
    EXPECT_EQ(live_effect_particles_of_kind(ParticleKind::growing_list), sparks_before + 1) << "one growing-list spark";
    for (int32_t i = 0; i < particle_pool_capacity; ++i) {
        const Particle& p = effect_particles.particles[i];
        if (particle_alive(p) && p.kind == ParticleKind::growing_list) {
            EXPECT_EQ(p.child_turn, 0.0f) << "the spark's record starts cleared, not from the stack";
        }
    }
    // A platform that is no island part is not hit.
    Craft& second = add_craft(8, Vec2{});
    island->island_index = -1;
    craft_hits_platform(&second, island, 0, zone.get());
    EXPECT_EQ(island->appendage->hits_left, 2);
    EXPECT_EQ(second.dead, 0);
}

// ---- Targeting ---------------------------------------------------------------------------------

TEST(CraftTargeting, PointOnSegmentTests) {
    struct Case {
        Vec2 point;
        float r;
        bool hit;
    } cases[] = {
        {{50, 5}, 10, true},  {{50, 15}, 10, false}, {{0, 0}, 10, false},  // no forward projection
        {{-5, 0}, 10, false}, {{100, 0}, 10, true},  {{101, 0}, 10, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(point_on_segment_2d(Vec2{}, Vec2{100, 0}, k.point, k.r), k.hit) << k.point.x << " " << k.point.y;
    EXPECT_FALSE(point_on_segment_2d(Vec2{}, Vec2{}, Vec2{}, 10.0f)) << "an empty segment meets nothing";
    // The 3D test takes its projection's factor from x and y: the point (50, 0, 50) on the segment
    // projects onto (25, 0, 25), 35.4 away.
    EXPECT_FALSE(point_on_segment_3d(Vec3{}, Vec3{100, 0, 100}, Vec3{50, 0, 50}, 35.0f));
    EXPECT_TRUE(point_on_segment_3d(Vec3{}, Vec3{100, 0, 100}, Vec3{50, 0, 50}, 36.0f));
}

TEST_F(WeaponsTest, MoveQueryFindsTheNearestCraftItTouches) {
    const Vec2 start{0, 0}, move{200, 0};
    Craft& at_start = add_craft(1, Vec2{0, 0});
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 1, false, 0, 0), -1)
        << "a craft at the start is not hit";
    at_start.dead = 1;
    add_craft(1, Vec2{150, 12});   // within 1.5 radius of the line
    add_craft(1, Vec2{100, -12});  // nearer: wins
    add_craft(1, Vec2{195, 0});    // farther than |move| - radius from the start
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 4, false, 0, 0), 2);
    zone->craft[2].dead = 1;
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 4, false, 0, 0), 1);
    zone->craft[1].dead = 1;
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 4, false, 0, 0), -1);
}

TEST_F(WeaponsTest, AMovingCraftHeadingForTheMoveIsHitFromFarther) {
    const Vec2 start{0, 0}, move{200, 0};
    Craft& c = add_craft(1, Vec2{100, 30});  // 30 off the line, hit radius 15
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 1, false, 0, 0), -1);
    c.velocity = Vec2{0, -20};  // towards the line: reach 35
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 1, false, 0, 0), 0);
    c.velocity = Vec2{0, 20};  // away
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 1, false, 0, 0), -1);
}

TEST_F(WeaponsTest, MoveQueryInSpaceTriesTheMoveRaisedAndLowered) {
    const Vec2 start{0, 0}, move{200, 0};
    // Radius 20: w = 30, f = 30. A craft 40 above the move is missed flat, met by the raised move.
    Craft& c = add_craft(1, Vec2{100, 0}, 20.0f);
    c.height = 40.0f;
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 1, true, 0, 0), 0);
    c.height = 65.0f;  // beyond f + w
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 1, true, 0, 0), -1);
    c.height = -40.0f;
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 1, true, 0, 0), 0);
    // A climbing move projects by x and y over its length in space: a craft 50 up at the middle
    // of a move climbing 200 is missed; one on the floor near the start is met.
    c.height = 50.0f;
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 1, true, 0, 200.0f), -1);
    c.height = 0.0f;
    c.position = Vec2{40, 0};
    EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, 1, true, 0, 200.0f), 0);
}

// The raised and lowered moves sit f = 1.5 radius (at least 20, at most 50) off the move, whatever
// the craft's speed; the speed widens only the hit radius. Radius 10, 10 beside the move: settled
// the hit radius is 15 and reaches 31.2 up or down; heading for the move at 20 it is 35 and reaches
// 53.5 (with f taken after the speed, 35, it would reach 68.5).
TEST_F(WeaponsTest, MoveQueryRaisesAndLowersByTheCraftsSizeNotItsSpeed) {
    const Vec2 start{0, 0}, move{200, 0};
    const struct Row {
        const char* what;
        float height, speed_y;
        bool hit;
    } rows[] = {
        {"settled, 25 above", 25.0f, 0.0f, true},       {"settled, 35 above", 35.0f, 0.0f, false},
        {"settled, 25 below", -25.0f, 0.0f, true},      {"settled, 35 below", -35.0f, 0.0f, false},
        {"leaving, 35 above", 35.0f, 20.0f, false},     {"approaching, 50 above", 50.0f, -20.0f, true},
        {"approaching, 60 above", 60.0f, -20.0f, false}, {"approaching, 50 below", -50.0f, -20.0f, true},
        {"approaching, 60 below", -60.0f, -20.0f, false},
    };
    for (const Row& row : rows) {
        Craft& c = add_craft(1, Vec2{50, 10});
        c.height = row.height;
        c.velocity = Vec2{0, row.speed_y};
        EXPECT_EQ(find_craft_hit_along_move(zone.get(), start, move, zone->craft, zone->craft_count, true, 0, 0),
                  row.hit ? zone->craft_count - 1 : -1)
            << row.what;
        c.dead = 1;
    }
}

TEST_F(WeaponsTest, PathQueryFindsTheNearestCraftAheadOnTheRayOrItsSweep) {
    const Vec3 from{0, 0, 0}, ray{300, 0, 0};
    EXPECT_EQ(find_nearest_craft_on_path(zone.get(), from, Vec3{0.05f, 0, 0}, from, ray, zone->craft, 0, false), -1);
    add_craft(1, Vec2{200, 5});
    add_craft(1, Vec2{120, -5});
    add_craft(1, Vec2{-100, 0});  // behind
    EXPECT_EQ(find_nearest_craft_on_path(zone.get(), from, ray, from, ray, zone->craft, 3, false), 1);
    EXPECT_EQ(find_nearest_craft_on_path(zone.get(), from, Vec3{0.05f, 0, 0}, from, ray, zone->craft, 3, false), -1)
        << "a ray shorter than 0.1 finds nothing";
    zone->craft[1].dead = zone->craft[0].dead = 1;
    EXPECT_EQ(find_nearest_craft_on_path(zone.get(), from, ray, from, ray, zone->craft, 3, false), -1);
    // A craft off the ray, on the second ray: found by the sweep only.
    add_craft(1, Vec2{150, 150});
    const Vec3 second{300, 300, 0};
    EXPECT_EQ(find_nearest_craft_on_path(zone.get(), from, ray, from, second, zone->craft, 4, false), -1);
    EXPECT_EQ(find_nearest_craft_on_path(zone.get(), from, ray, from, second, zone->craft, 4, true), 3);
}

TEST_F(WeaponsTest, AimRayMeetsTheLandscapeOnlyWhenTheShipCanAim) {
    PlayerShip& s = world.ship;
    zonetest::LandscapePtr l = zonetest::make_landscape(*zone);
    zone->landscape = l.get();
    zone->header.has_landscape = 1;
    zone->header.landscape_variant = 1;
    world.ship_outside_zones = 0;
    s.pose.ship_zone = 0;
    s.pose.ship_height = 100.0f;
    s.pose.airborne = 0;
    // Tilted nose down by 0.5 rad about y: the aim of 1000 along x falls by 479.4 over its length.
    s.pose.tilt_axis[0] = 0, s.pose.tilt_axis[1] = 1, s.pose.tilt_axis[2] = 0;
    s.pose.tilt_angle = 0.5f;
    Vec3 hit;
    ASSERT_TRUE(cast_ship_aim_ray(&s, Vec2{10, 20}, Vec2{1000, 0}, &hit, false, 0));
    EXPECT_FLOAT_EQ(s.weapons.aim_ray_origin.z, 100.5f);
    EXPECT_NEAR(s.weapons.aim_ray_direction.x, 877.58f, 0.01f);
    EXPECT_NEAR(s.weapons.aim_ray_direction.z, -479.43f, 0.01f);
    // The march stops at the first sample 2 below the base: t = 0.23, reporting t = 0.20.
    EXPECT_NEAR(hit.x, 0.20f * 877.58f, 0.5f);
    EXPECT_NEAR(hit.z, 0.20f * -479.43f, 0.5f);
    struct Case {
        const char* what;
        void (*set)(PlayerShip*, Zone*);
    } cases[] = {
        {"airborne", [](PlayerShip* p, Zone*) { p->pose.airborne = 1; }},
        {"outside the zones", [](PlayerShip*, Zone*) { world.ship_outside_zones = 1; }},
        {"no landscape byte", [](PlayerShip*, Zone* z) { z->header.has_landscape = 0; }},
        {"landscape not ready", [](PlayerShip*, Zone* z) { z->header.landscape_variant = 0; }},
        {"level", [](PlayerShip* p, Zone*) { p->pose.tilt_angle = 0.0f; }},
    };
    for (const auto& k : cases) {
        s.pose.airborne = 0, s.pose.tilt_angle = 0.5f;
        world.ship_outside_zones = 0;
        zone->header.has_landscape = zone->header.landscape_variant = 1;
        k.set(&s, zone.get());
        EXPECT_FALSE(cast_ship_aim_ray(&s, Vec2{10, 20}, Vec2{1000, 0}, &hit, false, 0)) << k.what;
        EXPECT_EQ(hit.x, 1000.0f) << k.what;
        EXPECT_EQ(hit.z, 0.0f) << k.what;
    }
    zone->landscape = nullptr;
}

// ---- Bridges ---------------------------------------------------------------------------------

TEST_F(WeaponsTest, KindsOtherThanOneAndTwoWearBridgesWithoutMarksOrSound) {
    Bridge& b = add_bridge_along_x(0, 400, 0);
    b.hit_points = 100;
    add_craft(3, Vec2{200, 0});
    add_craft(1, Vec2{200, 0});
    damage_bridge(zone.get(), 0, 0, Vec2{90, 120}, Vec2{200, 25});
    EXPECT_EQ(b.hit_points, -50);
    EXPECT_EQ(b.live, 1);
    EXPECT_EQ(b.effect_count, 0);
    EXPECT_EQ(sfx_played(SoundEffectId::bridge_hit), 0);
    damage_bridge(zone.get(), 1, 0, Vec2{0.5f, 0}, Vec2{200, 25});
    EXPECT_EQ(b.live, 0) << "the next kind-1 impact of any length destroys it";
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_EQ(sfx_played(SoundEffectId::blast), 1);
}

TEST_F(WeaponsTest, BridgeHitMarksStopAt25ButTheSoundStillPlays) {
    Bridge& b = add_bridge_along_x(0, 400, 0);
    zone->maze.settings.bridge_half_width = 30.0f;
    zone->maze.settings.deck_height = 80.0f;
    Craft& c = add_craft(2, Vec2{200, 0});
    for (int hit = 1; hit <= 26; ++hit) {
        clear_sfx_frame(&deck_a);
        c.velocity = Vec2{7, 7};
        damage_bridge(zone.get(), 0, 0, Vec2{3, 4}, Vec2{200, 25});
        EXPECT_EQ(b.effect_count, std::min(hit, 25));
        EXPECT_EQ(sfx_played(SoundEffectId::bridge_hit), 1) << hit;
        EXPECT_EQ(c.velocity.x, 0.0f);
    }
    EXPECT_EQ(b.hit_points, 500 - 26 * 5);
    const DamageEffect& e = b.effects[0];
    EXPECT_EQ(e.active, 1);
    EXPECT_EQ(e.kind, damage_hit_mark);
    EXPECT_EQ(e.period, 20);
    EXPECT_GE(e.frame, 0);
    EXPECT_LT(e.frame, 20);
    EXPECT_EQ(e.position.x, 200.0f);
    EXPECT_EQ(e.position.z, 10.0f);
    EXPECT_EQ(e.scale.x, 60.0f);
    EXPECT_EQ(e.scale.y, 60.0f);
    EXPECT_EQ(e.scale.z, 5.0f);
}

TEST_F(WeaponsTest, BridgeHitSoundReachesThreeThousand) {
    zone->maze.settings.deck_height = 0.0f;
    add_bridge_along_x(0, 400, 0);
    add_craft(1, Vec2{200, 0});
    struct Case {
        float ship_x;
        bool heard;
    } cases[] = {{3000.0f, true}, {3000.5f, false}};
    for (const auto& k : cases) {
        clear_sfx_frame(&deck_a);
        world.ship.pose.ship_position.x = k.ship_x, world.ship.pose.ship_position.y = 0, world.ship.pose.ship_height = 0;
        damage_bridge(zone.get(), 0, 0, Vec2{1, 0}, Vec2{0, 0});
        EXPECT_EQ(sfx_played(SoundEffectId::bridge_hit), k.heard) << k.ship_x;
    }
}

// Craft hit bridges in every shown zone while the ship is held local to its own zone: the hit's
// distance is measured in the bridge's zone's frame. A ship in another zone at the same local
// place is far from the hit, and one near the hit in the world hears it.
TEST_F(WeaponsTest, BridgeHitSoundMeasuresTheShipInTheBridgesZone) {
    const std::unique_ptr<Zone> other = zonetest::make_bare_zone();
    // Far enough from the world's origin that the hit's numbers taken as a world place are out
    // of the sound's reach.
    const zonetest::ZonesApart zones(zone.get(), 0, other.get(), 1, Vec2{5000.0f, 2000.0f});
    zone->maze.settings.deck_height = 0.0f;
    add_bridge_along_x(0, 400, 0);
    add_craft(1, Vec2{200, 0});
    for (const zonetest::ShipFrameCase& row : zones.cases(Vec2{1000.0f, 0.0f})) {
        SCOPED_TRACE(row.name);
        clear_sfx_frame(&deck_a);
        zonetest::hold_ship(row);
        world.ship.pose.ship_height = 0.0f;
        damage_bridge(zone.get(), 0, 0, Vec2{1, 0}, Vec2{0, 0});
        EXPECT_EQ(sfx_played(SoundEffectId::bridge_hit), row.at_point);
    }
}

TEST_F(WeaponsTest, DestroyingABridgeTakesItDownOnceAndItsLinesWithIt) {
    Bridge& b = add_bridge_along_x(0, 400, 0);
    b.effects[0].active = 1, b.effects[0].kind = damage_hit_mark;
    b.effects[1].active = 1, b.effects[1].kind = damage_gate_standing;
    b.effect_count = 2;
    const int32_t particles = read_particle_live_count(effect_particles);
    destroy_bridge(zone.get(), 5, false);  // clamped to the last bridge, 0
    EXPECT_EQ(b.live, 0);
    EXPECT_EQ(b.drawable, 0);
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_EQ(b.revive_frame, 1250);
    EXPECT_EQ(zone->maze.lines_a[0].live, 0);
    EXPECT_EQ(zone->maze.lines_b[0].live, 0);
    EXPECT_EQ(b.effect_count, 1) << "the hit mark is pruned, the gate stays";
    EXPECT_EQ(b.effects[0].kind, damage_gate_standing);
    const int32_t after_first = read_particle_live_count(effect_particles);
    EXPECT_GE(after_first, particles);
    b.revive_frame = 7;
    destroy_bridge(zone.get(), 0, true);
    EXPECT_EQ(b.revive_frame, 7) << "a second destruction does nothing";
    EXPECT_EQ(live_markers(*zone), 0);
    // A re-rolled zone is left alone; the infection mode waits 4250 frames.
    Bridge& other = add_bridge_along_x(0, 400, 500);
    zone->rerolled = 1;
    destroy_bridge(zone.get(), 1, false);
    EXPECT_EQ(other.live, 1);
    zone->rerolled = 0;
    game_mode = GameMode::infection;
    destroy_bridge(zone.get(), 1, false);
    EXPECT_EQ(other.revive_frame, 1000 + 4250);
}

TEST_F(WeaponsTest, DestroyedBridgesDropHealthMarkersAlongThemUnlessRevived) {
    zone->header.has_landscape = 1;
    world.bridge_blast_base = 400;
    struct Case {
        int32_t level;
        int32_t value;
    } cases[] = {{0, 400}, {10, 350}, {80, 0}, {90, 0}};
    // The ten explosions along the bridge draw first; the marker count is the draw after them.
    uint32_t explosion_draws = 0;
    {
        zone->maze.bridge_count = 0;
        add_bridge_along_x(0, 900, 0);
        zonetest::FixedDraws draws({});
        destroy_bridge(zone.get(), 0, false);
        explosion_draws = draws.taken();
    }
    ASSERT_GT(explosion_draws, 0u);
    const int32_t saved_entry = random_stream.random_table[explosion_draws + 1];
    for (const auto& k : cases) {
        init_marker_pool(&zone->marker_pool);
        zone->maze.bridge_count = 0;
        level = k.level;
        // Line A along y = -25 from 0 to 900, line B the other way: ends E0 (0, 0), E1 (900, 0).
        add_bridge_along_x(0, 900, 0);
        zonetest::FixedDraws draws({});
        random_stream.random_table[explosion_draws + 1] = 2;  // n = 3, then the markers' seed draws
        destroy_bridge(zone.get(), 0, true);
        random_stream.random_table[explosion_draws + 1] = saved_entry;
        ASSERT_EQ(live_markers(*zone, pickup_health), 3) << k.level;
        float xs[3];
        int n = 0;
        for (const PickupMarker& m : zone->marker_pool.slots)
            if (m.alive) {
                xs[n++] = m.position[0];
                EXPECT_EQ(m.value, k.value) << k.level;
                EXPECT_EQ(m.position[1], 0.0f);
            }
        std::sort(xs, xs + 3);
        EXPECT_FLOAT_EQ(xs[0], 0.0f);
        EXPECT_NEAR(xs[1], 300.0f, 0.01f);
        EXPECT_NEAR(xs[2], 600.0f, 0.01f);
    }
    init_marker_pool(&zone->marker_pool);
    zone->maze.bridge_count = 0;
    Bridge& revived = add_bridge_along_x(0, 900, 0);
    revived.revived = 1;
    destroy_bridge(zone.get(), 0, true);
    EXPECT_EQ(live_markers(*zone), 0);
}

// ---- Drain ---------------------------------------------------------------------------------------

// A charge strip of four segments, 100 x 40, centred on `c`, zone-local.
void make_charge_strip(Platform* p, Vec2 c) {
    init_outline(&p->outline);
    const Vec2 corners[4] = {{c.x - 50, c.y - 20}, {c.x + 50, c.y - 20}, {c.x + 50, c.y + 20}, {c.x - 50, c.y + 20}};
    for (int k = 0; k < 4; ++k) {
        OutlineSegment& s = p->outline.segments[k];
        s.start = corners[k];
        s.end = corners[(k + 1) % 4];
        s.direction = sub_vec2(s.end, s.start);
        s.live = 1;
    }
    p->outline.segment_count = 4;
    p->outline.centre = c;
    p->outline.radius = 54.0f;
    p->type = PlatformType::charge_strip;
    p->charge_platform = 1;
    p->charge = 0;
    p->charge_limit = 150;
    p->cleared = p->collision_off = 0;
}

struct DrainTest : WeaponsTest {
    void SetUp() override {
        WeaponsTest::SetUp();
        // The zone shown 5000 east of the world's origin: the ship's position is world, the
        // platforms zone-local.
        zone->header.origin[0] = 5000.0f;
        zone->header.base_height = 0.0f;
        PlayerShip& s = world.ship;
        s.pose.ship_position.x = 5000.0f, s.pose.ship_position.y = 0.0f;
        s.pose.ship_height = 10.0f;
        s.support.ground_height = 0.0f;
        s.pose.airborne = 0;
        s.pose.in_zone_frame = 0;
        deferred_draw_mode = 1;
        reset_render_pass();
        reset_render_jobs();
        lighting_off_guard = 0;
    }
    void TearDown() override {
        deferred_draw_mode = 0;
        reset_render_pass();
        reset_render_jobs();
        WeaponsTest::TearDown();
    }
    Platform& add_strip(Vec2 c) {
        Platform& p = zone->platforms[zone->platform_count++];
        make_charge_strip(&p, c);
        return p;
    }
};

TEST_F(DrainTest, RangeGrowsWithTheLevelFrom250To600) {
    const struct {
        int32_t level;
        float range;
    } cases[] = {{0, 250}, {1, 275}, {13, 575}, {14, 600}, {20, 600}, {99, 600}};
    for (const auto& k : cases) EXPECT_EQ(measure_drain_range(k.level), k.range) << k.level;
}

TEST_F(DrainTest, StripsAreMeasuredFromTheShipInTheZonesFrame) {
    // 200 from the ship in the zone's frame; 4800 from the ship's world position.
    Platform& near = add_strip(Vec2{200, 0});
    Platform& far = add_strip(Vec2{5000, 0});  // near the ship's world position, far in the zone
    update_platforms_near_player(zone.get());
    EXPECT_EQ(near.charge, 1);
    EXPECT_EQ(far.charge, 0);
    EXPECT_EQ(lighting_off_guard, 0) << "lighting back on";
    EXPECT_EQ(render_job_counter, first_frame_job) << "one job opened";
    // Recorded: lighting off, line stipple on and off around each of the three beams as they
    // are appended, the job's lines 10 above the zone when it closes, lighting on.
    ASSERT_EQ(queue_length.load(), 9u);
    EXPECT_EQ(render_queue[0].op, disable_cap);
    EXPECT_EQ(render_queue[0].param, 0x0B50);  // GL_LIGHTING
    for (int beam = 0; beam < 3; ++beam) {
        EXPECT_EQ(render_queue[1 + 2 * beam].op, enable_cap) << beam;
        EXPECT_EQ(render_queue[1 + 2 * beam].param, 0x0B24) << beam;  // GL_LINE_STIPPLE
        EXPECT_EQ(render_queue[2 + 2 * beam].op, disable_cap) << beam;
        EXPECT_EQ(render_queue[2 + 2 * beam].param, 0x0B24) << beam;
    }
    ASSERT_EQ(render_queue[7].op, inline_array_op) << "the job drawn at its place in the queue";
    const RenderOp& job = array_op_list[render_queue[7].param];
    EXPECT_EQ(job.op, job_lines);
    EXPECT_EQ(job.param, first_frame_job);
    EXPECT_FLOAT_EQ(job.matrix[14], 10.0f);
    EXPECT_EQ(render_queue[8].op, enable_cap);
    EXPECT_EQ(render_queue[8].param, 0x0B50);
    EXPECT_EQ(matrix_stack_depth, 0);
}

// Mended: with the frame's jobs used up the drain goes on without its beams, where it ended the
// process: the strip drains and the beams take their draws as with a job, but no job is
// recorded, no point appended, and the lighting and matrix come back as they were.
TEST_F(DrainTest, WithTheFramesJobsUsedUpTheBeamsAreDroppedAndTheDrainGoesOn) {
    Platform& p = add_strip(Vec2{200, 0});
    const uint8_t was_live = random_stream.use_live_rand.load();
    set_live_rand(true);
    uint32_t draws[2];
    for (int used_up : {0, 1}) {
        p.charge = 0;
        reset_render_pass();
        reset_render_jobs();
        if (used_up) render_job_counter = render_job_slots - 1;
        crt_srand(4242);
        update_platforms_near_player(zone.get());
        draws[used_up] = crt_rand_state;
        EXPECT_EQ(p.charge, 1) << used_up;
        EXPECT_EQ(array_op_count, used_up ? 0u : 1u) << used_up;
        EXPECT_EQ(line_buffer_index, used_up ? 0 : 3 * 2 * 3 * wavy_line_pass_points) << used_up;
        EXPECT_EQ(render_job_counter, used_up ? render_job_slots - 1 : first_frame_job) << used_up;
        EXPECT_EQ(lighting_off_guard, 0) << used_up;
        EXPECT_EQ(matrix_stack_depth, 0) << used_up;
    }
    EXPECT_NE(draws[0], 4242u) << "the beams' stipple patterns are drawn";
    EXPECT_EQ(draws[1], draws[0]);
    set_live_rand(was_live != 0);
}

TEST_F(DrainTest, AtMostSixStripsDrainPerCallAndBurstsDoNotCount) {
    Platform* strips[8];
    for (int i = 0; i < 8; ++i) strips[i] = &add_strip(Vec2{float(-100 + 20 * i), 100});
    strips[0]->charge = 151;  // past the threshold: bursts
    update_platforms_near_player(zone.get());
    EXPECT_EQ(strips[0]->cleared, 1);
    EXPECT_EQ(strips[0]->collision_off, 1);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(strips[i]->charge, 1) << i;
    EXPECT_EQ(strips[7]->charge, 0);
    EXPECT_EQ(world.infections_destroyed, 0) << "a drained strip is cleared, not an infection";
}

TEST_F(DrainTest, AStripBurstsOnTheFirstCallAboveItsThresholdAndKillsCraftAround) {
    Platform& p = add_strip(Vec2{0, 0});
    Craft& inside = add_craft(2, Vec2{0, 209});   // within radius + 200
    Craft& outside = add_craft(2, Vec2{0, 211});
    int calls = 0;
    while (!p.cleared && calls < 200) {
        update_platforms_near_player(zone.get());
        ++calls;
    }
    EXPECT_EQ(calls, 152) << "151 drained calls, the burst on the next";
    EXPECT_EQ(p.charge, 151);
    EXPECT_EQ(inside.dead, 1);
    EXPECT_EQ(inside.death_style, craft_death_ring);
    EXPECT_EQ(outside.dead, 0);
    update_platforms_near_player(zone.get());
    EXPECT_EQ(p.charge, 151) << "a cleared strip is left alone";
}

TEST_F(DrainTest, NoDrainWhileAirborneHighOrInAReRolledZone) {
    Platform& p = add_strip(Vec2{0, 0});
    PlayerShip& s = world.ship;
    struct Case {
        const char* what;
        float height, ground;
        uint8_t airborne, rerolled;
        int32_t charge;
    } cases[] = {
        {"low", 20.0f, 0.0f, 0, 0, 1},          {"high", 20.5f, 0.0f, 0, 0, 0},
        {"high over ground", 80.0f, 1.0f, 0, 0, 1}, {"airborne", 0.0f, 0.0f, 1, 0, 0},
        {"re-rolled", 0.0f, 0.0f, 0, 1, 0},
    };
    for (const auto& k : cases) {
        p.charge = 0;
        s.pose.ship_height = k.height;
        s.support.ground_height = k.ground;
        s.pose.airborne = k.airborne;
        zone->rerolled = k.rerolled;
        const uint32_t queued = queue_length.load();
        update_platforms_near_player(zone.get());
        EXPECT_EQ(p.charge, k.charge) << k.what;
        if (!k.charge) { EXPECT_EQ(queue_length.load(), queued) << k.what << ": nothing recorded"; }
    }
    zone->rerolled = 0;
}

TEST_F(DrainTest, RangeAtLevelTwentyReaches600) {
    Platform& p = add_strip(Vec2{600, 0});
    update_platforms_near_player(zone.get());
    EXPECT_EQ(p.charge, 0);
    level = 20;
    update_platforms_near_player(zone.get());
    EXPECT_EQ(p.charge, 1);
}

// The scene worker's craft pass drains the zone that holds the ship, after its craft, and
// takes the zone's frame back afterwards.
TEST_F(DrainTest, TheSceneWorkersCraftPassDrainsOnlyTheShipsZoneInItsFrame) {
    Platform& near = add_strip(Vec2{200, 0});
    ZoneState saved_states[zone_count];
    std::copy(world.zone_states, world.zone_states + zone_count, saved_states);
    const WorkerHooks saved_hooks = worker_hooks;
    for (ZoneState& z : world.zone_states) z.active = 0;
    world.zone_states[0].active = world.zone_states[0].shown = 1;
    set_worker_pass_hooks();
    for (uint8_t holds : {0, 1}) {
        world.zone_states[0].holds_player = holds;
        reset_render_pass();
        reset_render_jobs();
        load_identity_current_matrix();
        worker_hooks.scene_pass_2_craft();
        EXPECT_EQ(near.charge, holds) << int(holds);
    }
    // The beams' job after the zone's craft (their shader state popped).
    uint32_t craft_end = 0;
    while (craft_end < queue_length.load() && render_queue[craft_end].op != pop_to_base_shader) ++craft_end;
    int32_t beam_jobs = 0;
    for (uint32_t k = craft_end; k < queue_length.load(); ++k) beam_jobs += render_queue[k].op == inline_array_op;
    EXPECT_EQ(beam_jobs, 1);
    EXPECT_EQ(world.draw_origin[0], 0.0f) << "the frame is taken back";
    worker_hooks = saved_hooks;
    std::copy(saved_states, saved_states + zone_count, world.zone_states);
}

}  // namespace
