// The player overlay in its states while recording, and the lazer sparks and hurt rings it
// calls: the lists it draws, the particles it spawns, its random draws and the ship fields it
// writes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "hud/heading_emblem.h"
#include "hud/hud_overlays.h"
#include "hud/lazer_sparks.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "hud_test_support.h"
#include "overlay_test_support.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

using overlaytest::calls_of;
using overlaytest::count_cap_ops;

// These ids are put into the global list tables in SetUp so that recorded call_list ops can be
// matched to the disc, large disc and ring drawn.
constexpr int32_t player_disc_id = 11, player_large_disc_id = 12, player_ring_id = 13;
// Each range id is its base plus the index into its table, for example chain_base + 16 for curve
// chain 16.
constexpr int32_t ribbon_base = 7000, mirrored_base = 5000, chain_base = 6000, ripple_base = 8000, arc_base = 8100;

// Counts call_list ops whose list id lies in [first, first + count), adding each match as 1.
int32_t count_calls(const std::vector<RenderOp>& ops, int32_t first, int32_t count = 1) {
    int32_t n = 0;
    for (const RenderOp& op : ops) n += op.op == call_list && op.value >= first && op.value < first + count;
    return n;
}

// Copies the live particles of the effect pool in slot order.
std::vector<Particle> live_effect_particles() {
    std::vector<Particle> out;
    for (int32_t i = 0; i < particle_pool_capacity; ++i)
        if (particle_alive(effect_particles.particles[i])) out.push_back(effect_particles.particles[i]);
    return out;
}

class PlayerOverlay : public GlRecordingTest {
protected:
    // One heap zone is shared across the suite and replaced in each SetUp; TearDownTestSuite frees
    // the last one.
    static Zone* zone;

    static void SetUpTestSuite() { zone = new Zone(); }
    static void TearDownTestSuite() {
        delete zone;
        zone = nullptr;
    }

    void SetUp() override {
        GlRecordingTest::SetUp();
        disc_list[0] = player_disc_id;
        disc_list_large[0] = player_large_disc_id;
        circle_outline_list[0] = player_ring_id;
        // The ribbon table is three-dimensional and is indexed here through a pointer to its first
        // element, so the ribbon constants are offsets into the flattened array.
        int32_t* ribbons = &model_library.ribbon_chain_list_ids[0][0][0];
        ribbons[ship_body_ribbon] = ribbon_base + ship_body_ribbon;
        ribbons[ship_keel_ribbon] = ribbon_base + ship_keel_ribbon;
        for (int32_t v = 0; v < library_group_objects; ++v) model_library.mirrored_object_lists[1][0][v] = mirrored_base + v;
        // Twenty entries each, so that frame_counter % 20 selects a ripple and an arc list for the
        // flame.
        for (int32_t k = 0; k < 20; ++k) {
            model_library.curve_chain_lists_a[k][1] = chain_base + k;
            ripple_ribbon_lists[k] = ripple_base + k;
            ripple_arc_lists[k] = arc_base + k;
        }
        reset_particle_pools();
        // Must stay nonzero, or the emblem ring would be due in every draw.
        emblem_ring_counter = 1;  // the wind emblems' ring is not due
        frame_counter = 100;
        animation_phase[0] = 0.1f;
        animation_phase[1] = 0.3f;
        // A fresh zone per test keeps fields written by one test from reaching the next.
        delete zone;
        zone = new Zone();  // 29 MB: never a temporary on the stack
        // These numbers feed the expectations below: base 100 plus deck 50 plus 2 gives the disc
        // height 152, and the ship at (1000, 2000) minus the origin (500, 700) is the zone-local
        // (500, 1300).
        zone->header.base_height = 100.0f;
        zone->header.origin[0] = 500.0f;
        zone->header.origin[1] = 700.0f;
        zone->maze.settings.deck_height = 50.0f;
        world.zone_slots[0] = zone;
        world.ship_outside_zones = 0;
        world.camera_hold = 0;
        PlayerShip& s = world.ship;
        s = PlayerShip{};
        s.pose.ship_position.x = 1000.0f;
        s.pose.ship_position.y = 2000.0f;
        s.pose.ship_height = 200.0f;
        // Heading north with radius 20; the puff velocity of 20 along y follows from these.
        s.pose.ship_heading = Vec2{0.0f, 1.0f};
        s.pose.ship_radius = 20.0f;
        s.pose.ship_zone = 0;
        s.weapons.lazer_range = s.weapons.free_lazer_length = 1000.0f;
        s.weapons.suck_radius = s.weapons.blow_radius = 500.0f;
        s.support.over_floor = 1;  // no wobble unless a case clears it
        // Every trail point sits on the ship, so by default the trail draws no rings.
        for (ShipTrailPoint& t : s.pose.trail) t = ShipTrailPoint{1000.0f, 2000.0f, {0.0f, 0.0f, 0.0f}};
    }
    void TearDown() override {
        // Only the slot is cleared; the zone object lives until the next SetUp or the suite's
        // teardown.
        world.zone_slots[0] = nullptr;
        world.ship = PlayerShip{};
        world.ship_outside_zones = 0;
        world.camera_hold = 0;
        disc_list[0] = disc_list_large[0] = circle_outline_list[0] = 0;
        reset_particle_pools();
        frame_counter = 0;
        GlRecordingTest::TearDown();
    }
    // Each draw starts a fresh pass and checks that the overlay left the matrix stack and lighting
    // guard balanced before returning the ops recorded.
    std::vector<RenderOp> draw() {
        reset_render_pass();
        draw_player_overlay(world.ship);
        EXPECT_EQ(matrix_stack_depth, 0);
        EXPECT_EQ(lighting_off_guard, 0);
        return hudtest::recorded_ops();
    }
};

Zone* PlayerOverlay::zone = nullptr;

// Outside the zones the tilt is flat, the four-frame history is untouched and no wake is drawn
// even though the ship is off the floor.
TEST_F(PlayerOverlay, OutsideTheZonesTheTiltIsFlatAndTheHistoryKept) {
    PlayerShip& s = world.ship;
    world.ship_outside_zones = 1;
    s.support.over_floor = 0;
    for (int32_t k = 0; k < 4; ++k) s.pose.tilt_angle_history[k] = 0.7f;
    s.weapons.lazer_active = 1;
    const auto ops = draw();
    EXPECT_FLOAT_EQ(s.pose.tilt_axis[2], 1.0f);
    EXPECT_FLOAT_EQ(s.pose.tilt_angle, 0.0f);
    for (int32_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(s.pose.tilt_angle_history[k], 0.7f);
    EXPECT_EQ(count_calls(ops, mirrored_base, library_group_objects), 0);  // no wake
    // The lazer's puff is in world coordinates with no zone.
    const auto puff = live_effect_particles();
    ASSERT_EQ(puff.size(), 20u);
    for (const Particle& p : puff) {
        EXPECT_EQ(p.zone, -1);
        EXPECT_NEAR(p.position[0], 1000.0f, 10.0f);
        EXPECT_NEAR(p.position[1], 2000.0f, 10.0f);
        EXPECT_EQ(p.kind, ParticleKind::point);
    }
    // The lazer frame counter advances from 0 to 1 on each draw.
    EXPECT_EQ(s.weapons.lazer_frame, 1);
}

// In zone 0 the puff is placed relative to the zone origin: 1000 - 500 = 500 and 2000 - 700 =
// 1300.
TEST_F(PlayerOverlay, InAZoneTheLazerPuffIsZoneLocal) {
    PlayerShip& s = world.ship;
    s.weapons.lazer_active = 1;
    draw();
    const auto puff = live_effect_particles();
    ASSERT_EQ(puff.size(), 20u);
    for (const Particle& p : puff) {
        EXPECT_EQ(p.zone, 0);
        EXPECT_NEAR(p.position[0], 500.0f, 10.0f);
        EXPECT_NEAR(p.position[1], 1300.0f, 10.0f);
        EXPECT_FLOAT_EQ(p.velocity[1], 20.0f);  // along the heading at the ship radius
    }
}

// A wake of 10 mirrored lists and 5 chains appears only when the ship is off the floor, not riding
// and inside the zones.
TEST_F(PlayerOverlay, WakeOnlyWhenTheShipWobbles) {
    struct Case {
        uint8_t over_floor, riding, outside;
        int32_t wake_lists, wake_chains;
    };
    const Case cases[] = {{0, 0, 0, 10, 5}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}};
    for (const Case& c : cases) {
        world.ship.support.over_floor = c.over_floor;
        world.ship.pose.riding = c.riding;
        world.ship_outside_zones = c.outside;
        world.ship.pose.ground_factor = 0.5f;
        const auto ops = draw();
        EXPECT_EQ(count_calls(ops, mirrored_base, library_group_objects), c.wake_lists)
            << int(c.over_floor) << int(c.riding) << int(c.outside);
        // The nose draws chain 16 twice; the odd wake layers draw their chains.
        EXPECT_EQ(count_calls(ops, chain_base, 20) - 2, c.wake_chains);
    }
}

// frame_counter 6 picks history slot 6 % 4 = 2, which this frame overwrites with a flat tilt. The
// mean angle is (3 x 0.4 + 0) / 4 = 0.3, and the mean axis x is 3 / 4 = 0.75 and z is 1 / 4 =
// 0.25.
TEST_F(PlayerOverlay, TiltIsTheAverageOfFourFrames) {
    PlayerShip& s = world.ship;
    for (int32_t k = 0; k < 4; ++k) {
        s.pose.tilt_axis_history[k][0] = 1.0f;
        s.pose.tilt_axis_history[k][1] = s.pose.tilt_axis_history[k][2] = 0.0f;
        s.pose.tilt_angle_history[k] = 0.4f;
    }
    frame_counter = 6;  // slot 2
    draw();
    EXPECT_FLOAT_EQ(s.pose.tilt_angle_history[2], 0.0f);
    EXPECT_FLOAT_EQ(s.pose.tilt_axis_history[2][2], 1.0f);
    EXPECT_FLOAT_EQ(s.pose.tilt_angle, 0.3f);
    EXPECT_FLOAT_EQ(s.pose.tilt_axis[0], 0.75f);
    EXPECT_FLOAT_EQ(s.pose.tilt_axis[2], 0.25f);
}

// Without a held camera the stencil test is enabled and disabled once each. The disc sits 2 above
// the deck top when the ship is above it (100 + 50 + 2 = 152) and 2 above the base at height 120
// (102). With no deck or landscape no disc is drawn, yet the stencil is still toggled.
TEST_F(PlayerOverlay, ShadowDiscByWhereTheShipStands) {
    struct Case {
        uint8_t camera_hold, on_deck;
        float height;
        int32_t stencil_ops, discs;
        float disc_z;
    };
    const Case cases[] = {
        {1, 1, 200.0f, 0, 0, 0.0f},    // held camera: no disc, stencil untouched
        {0, 1, 200.0f, 2, 1, 152.0f},  // above the deck
        {0, 1, 120.0f, 2, 1, 102.0f},  // below the deck top, above the base
        {0, 0, 200.0f, 2, 0, 0.0f},    // no deck, no landscape
    };
    for (const Case& c : cases) {
        world.camera_hold = c.camera_hold;
        world.ship.support.on_bridge_or_hub = c.on_deck;
        world.ship.pose.ship_height = c.height;
        overlaytest::OverlayTableDraws draws;
        // The disc's red is expected to equal the first table draw, which is read before drawing.
        const float g = unit_from_draw(random_stream.random_table[1]);
        const auto ops = draw();
        EXPECT_EQ(count_cap_ops(ops, enable_cap, GL_STENCIL_TEST) + count_cap_ops(ops, disable_cap, GL_STENCIL_TEST),
                  c.stencil_ops);
        const auto discs = calls_of(ops, player_disc_id);
        ASSERT_EQ(int32_t(discs.size()), c.discs);
        if (c.discs == 0) continue;
        EXPECT_FLOAT_EQ(discs[0].matrix[14], c.disc_z);
        EXPECT_FLOAT_EQ(discs[0].matrix[0], 25.0f);
        EXPECT_FLOAT_EQ(discs[0].color[0], g);
    }
}

// A counter already at 10 ends its effect this frame. Suck at 9 is raised to 10 and stays active
// for this frame, then is switched off on the next draw.
TEST_F(PlayerOverlay, EffectsStopWhenTheirCounterReachesTen) {
    PlayerShip& s = world.ship;
    s.weapons.lazer_active = 1;
    s.weapons.lazer_frame = 10;
    s.weapons.lazer_hit = 1;
    s.weapons.suck_active = 1;
    s.weapons.suck_frame = 9;
    s.weapons.blow_active = 1;
    s.weapons.blow_frame = 10;
    draw();
    EXPECT_EQ(s.weapons.lazer_active, 0);
    EXPECT_EQ(s.weapons.lazer_hit, 0);
    EXPECT_EQ(s.weapons.lazer_frame, 10);
    EXPECT_EQ(effect_particles.live_count, 0);
    EXPECT_EQ(s.weapons.suck_active, 1);  // its tenth frame
    EXPECT_EQ(s.weapons.suck_frame, 10);
    EXPECT_EQ(s.weapons.blow_active, 0);
    draw();
    EXPECT_EQ(s.weapons.suck_active, 0);
}

// Cases: unpowered gives 20 particles; powered with its end 100 frames ahead gives 160 and stays
// powered; powered at its end frame is switched off and gives 20; a hit at 5, inside half the
// radius of 10, gives none, while one at 11 gives 20.
TEST_F(PlayerOverlay, LazerPuffsByReachAndMultiLazer) {
    struct Case {
        uint8_t powered;
        uint32_t end_offset;
        uint8_t hit;
        float hit_distance;
        int32_t particles;
        uint8_t powered_after;
    };
    const Case cases[] = {
        {0, 0, 0, 0.0f, 20, 0},    {1, 100, 0, 0.0f, 160, 1}, {1, 0, 0, 0.0f, 20, 0},
        {0, 0, 1, 5.0f, 0, 0},  // a hit inside half the ship radius: nothing
        {0, 0, 1, 11.0f, 20, 0},
    };
    for (const Case& c : cases) {
        reset_particle_pools();
        PlayerShip& s = world.ship;
        s.weapons.lazer_active = 1;
        s.weapons.lazer_frame = 0;
        s.gauges.powered = c.powered;
        s.gauges.powered_end_frame = frame_counter + c.end_offset;
        s.weapons.lazer_hit = c.hit;
        s.weapons.hit_distance = c.hit_distance;
        for (float& l : s.weapons.spread_lengths) l = 300.0f;
        s.weapons.free_lazer_length = 700.0f;
        draw();
        EXPECT_EQ(effect_particles.live_count, c.particles) << int(c.powered) << " " << c.hit_distance;
        EXPECT_EQ(s.gauges.powered, c.powered_after);
        EXPECT_EQ(s.weapons.lazer_frame, 1);
        // The free lazer length is set back to the lazer range after each draw.
        EXPECT_FLOAT_EQ(s.weapons.free_lazer_length, s.weapons.lazer_range);
    }
}

// Trail points lie k x spacing along x from a ship at the origin. The counts show the gap is
// measured from the last point given a ring, not from its neighbour: spacing 1 still yields a ring
// every fifth point, and spacing 4.9 one every second point.
TEST_F(PlayerOverlay, TrailRingsSkipPointsCloserThanFive) {
    struct Case {
        float spacing;
        int32_t rings;
    };
    for (const Case c : {Case{0.0f, 0}, Case{10.0f, 249}, Case{1.0f, 49}, Case{4.9f, 124}}) {
        PlayerShip& s = world.ship;
        s.pose.ship_position.x = 0.0f;
        s.pose.ship_position.y = 0.0f;
        s.pose.trail_cursor = 0;
        for (int32_t k = 0; k < ship_trail_length; ++k) s.pose.trail[k] = ShipTrailPoint{float(k) * c.spacing, 0.0f, {}};
        const auto rings = calls_of(draw(), player_ring_id);
        ASSERT_EQ(int32_t(rings.size()), 2 + c.rings) << c.spacing;  // two outline rings first
        EXPECT_FLOAT_EQ(rings[0].matrix[0], 22.0f);
        for (size_t i = 2; i < rings.size(); ++i) {
            EXPECT_FLOAT_EQ(rings[i].matrix[14], 8.0f);
            EXPECT_GE(rings[i].matrix[0], 2.5f);
            EXPECT_LE(rings[i].matrix[0], 5.0f);
        }
        // The draw stores the ship's position in the trail at the cursor and advances it from 0 to
        // 1.
        EXPECT_EQ(s.pose.trail_cursor, 1);
        EXPECT_FLOAT_EQ(s.pose.trail[0].x, 0.0f);
    }
}

// Only frame 0 spawns the 50-particle burst, at height 202, 2 above the ship. Once the frame
// reaches the length of 10 the counter stops advancing, and the active flag stays set.
TEST_F(PlayerOverlay, HurtRingsBurstOnTheirFirstFrameOnly) {
    PlayerShip& s = world.ship;
    s.gauges.fan_effect_active = 1;
    s.gauges.fan_effect_kind = 1;
    s.gauges.fan_effect_frame = 0;
    s.gauges.fan_effect_length = 10;
    draw();
    EXPECT_EQ(s.gauges.fan_effect_frame, 1);
    const auto burst = live_effect_particles();
    ASSERT_EQ(burst.size(), 50u);
    for (const Particle& p : burst) {
        EXPECT_EQ(p.zone, -1);
        EXPECT_FLOAT_EQ(p.colour[0], 0.0f);
        EXPECT_GE(p.colour[2], 0.5f);
        EXPECT_FLOAT_EQ(p.position[2], 202.0f);
        EXPECT_FLOAT_EQ(p.decay, 0.08f);
    }
    draw();
    EXPECT_EQ(s.gauges.fan_effect_frame, 2);
    EXPECT_EQ(effect_particles.live_count, 50);
    s.gauges.fan_effect_frame = 10;
    draw();
    EXPECT_EQ(s.gauges.fan_effect_frame, 10);
    EXPECT_EQ(s.gauges.fan_effect_active, 1);  // the flag stays; the next hurt resets the counter
}

// Heading east turns the body so its first matrix column is (0, 33): x maps onto +y with length
// 33. The body is drawn 2 below the ship height and black. The nose is drawn twice, mirrored in x,
// at radius 20 x 0.666 above the ship; the flame's ripple and arc lists for frame_counter % 20
// appear twice each only with turbo.
TEST_F(PlayerOverlay, BodyNoseAndFlame) {
    PlayerShip& s = world.ship;
    s.pose.ship_heading = Vec2{1.0f, 0.0f};
    for (uint8_t turbo : {0, 1}) {
        s.pose.turbo = turbo;
        const auto ops = draw();
        const auto body = calls_of(ops, ribbon_base + ship_body_ribbon);
        ASSERT_EQ(body.size(), 1u);
        ASSERT_EQ(calls_of(ops, ribbon_base + ship_keel_ribbon).size(), 1u);
        // Heading east: the body turns 90 degrees, its x axis along +y, 33 long; 2 below the ship.
        EXPECT_NEAR(body[0].matrix[0], 0.0f, 0.01f);
        EXPECT_NEAR(body[0].matrix[1], 33.0f, 0.01f);
        EXPECT_NEAR(body[0].matrix[10], 5.0f, 0.01f);
        EXPECT_FLOAT_EQ(body[0].matrix[14], 198.0f);
        EXPECT_FLOAT_EQ(body[0].color[0] + body[0].color[1] + body[0].color[2], 0.0f);
        const auto nose = calls_of(ops, chain_base + 16);
        ASSERT_EQ(nose.size(), 2u);
        EXPECT_NEAR(nose[1].matrix[0], -nose[0].matrix[0], 1e-4f);  // mirrored
        EXPECT_NEAR(nose[0].matrix[14], 20.0f * 0.666f + 200.0f, 1e-3f);
        const int32_t k = int32_t(frame_counter % 20);
        EXPECT_EQ(int32_t(calls_of(ops, ripple_base + k).size()), 2 * turbo);
        EXPECT_EQ(int32_t(calls_of(ops, arc_base + k).size()), 2 * turbo);
        EXPECT_EQ(int32_t(calls_of(ops, player_large_disc_id).size()), 9);  // the stack and the spiral's disc
    }
}

// The camera hold drops the shadow grey draw, giving 3; turbo adds three more, giving 7.
TEST_F(PlayerOverlay, RandomDrawsOfAQuietFrame) {
    // Shadow grey, three nose channels; three more for a turbo flame.
    struct Case {
        uint8_t camera_hold, turbo;
        uint32_t draws;
    };
    for (const Case c : {Case{0, 0, 4}, Case{1, 0, 3}, Case{0, 1, 7}}) {
        world.camera_hold = c.camera_hold;
        world.ship.pose.turbo = c.turbo;
        overlaytest::OverlayTableDraws draws;
        draw();
        EXPECT_EQ(get_random_cursor(), c.draws);
    }
}

// The vertex count depends on the radius: 20 gives 41 and 10 gives 21, 0 gives 1, and 1000 stops
// at 547. With radius 20 the last vertex, index 40, lies 20.5 from the axis.
TEST(OverlaySpiral, StopsAtTheShipRadiusOrTheAngleBound) {
    // Static so the capacity-sized buffer is not placed on the stack.
    static float v[overlay_spiral_capacity][3];
    struct Case {
        float radius;
        int32_t vertices;
    };
    for (const Case c : {Case{20.0f, 41}, Case{0.0f, 1}, Case{10.0f, 21}, Case{1000.0f, 547}}) {
        EXPECT_EQ(build_overlay_spiral(c.radius, v), c.vertices) << c.radius;
    }
    build_overlay_spiral(20.0f, v);
    EXPECT_FLOAT_EQ(v[0][0], 0.5f);
    EXPECT_FLOAT_EQ(v[0][2], 1.5f);
    EXPECT_NEAR(std::hypot(v[40][0], v[40][1]), 20.5f, 1e-4f);
}

class LazerSparks : public GlRecordingTest {
protected:
    void SetUp() override {
        GlRecordingTest::SetUp();
        reset_particle_pools();
    }
    void TearDown() override {
        reset_particle_pools();
        GlRecordingTest::TearDown();
    }
};

// The beam returns its reach minus half the radius: 300 - 10 = 290, while a reach of 10 returns 0
// and draws nothing. Frame 1 spawns a 20-particle puff at 8 draws each plus 10 sparks at 8 draws
// each; later frames draw only the sparks; multi-lazer adds one colour draw per spark.
TEST_F(LazerSparks, BeamReturnsItsLengthAndDrawsByFrame) {
    struct Case {
        float reach;
        int32_t frame;
        uint8_t multi;
        float length;
        int32_t particles;
        uint32_t draws;
    };
    const Case cases[] = {
        {300.0f, 1, 0, 290.0f, 20, 20 * 8 + 10 * 8},  // puff and sparks
        {300.0f, 2, 0, 290.0f, 0, 10 * 8},
        {300.0f, 1, 1, 290.0f, 20, 20 * 8 + 10 * 9},  // a colour draw more per spark
        {10.0f, 1, 0, 0.0f, 0, 0},                    // half the radius: nothing
    };
    const float start[2] = {40.0f, -60.0f};
    for (const Case& c : cases) {
        reset_particle_pools();
        overlaytest::OverlayTableDraws draws;
        const float direction[2] = {0.0f, c.reach};
        EXPECT_NEAR(emit_beam_particles(start, direction, c.frame, 20.0f, c.multi, 77.0f, 3), c.length, 1e-3f);
        EXPECT_EQ(effect_particles.live_count, c.particles);
        EXPECT_EQ(get_random_cursor(), c.draws) << c.reach << " " << c.frame;
        for (const Particle& p : live_effect_particles()) {
            EXPECT_EQ(p.zone, 3);
            EXPECT_FLOAT_EQ(p.position[2], 77.0f);
            EXPECT_FLOAT_EQ(p.decay, 0.05f);
            EXPECT_EQ(p.follows_landscape, 1);
            EXPECT_GE(p.seed, 1);
        }
    }
}

// Every call takes 42 draws, and frame 1 also bursts 50 particles at 12 draws each. Velocity (3,
// 4) has length 5, so the vertical speed is bounded by 5 + 5 = 10, and positions stay within the
// radius 20 of x = 10.
TEST_F(LazerSparks, HurtRingsDrawCountsAndBurst) {
    const Vec2 position{10.0f, 20.0f}, velocity{3.0f, 4.0f};
    struct Case {
        int32_t frame;
        int32_t particles;
        uint32_t draws;
    };
    for (const Case c : {Case{1, 50, 42 + 50 * 12}, Case{2, 0, 42}, Case{10, 0, 42}}) {
        reset_particle_pools();
        overlaytest::OverlayTableDraws draws;
        draw_hurt_rings(c.frame, 10, 0.5f, position, velocity, 20.0f, 9.0f);
        EXPECT_EQ(effect_particles.live_count, c.particles);
        EXPECT_EQ(get_random_cursor(), c.draws);
        EXPECT_EQ(matrix_stack_depth, 0);
        for (const Particle& p : live_effect_particles()) {
            EXPECT_LE(std::fabs(p.velocity[2]), 10.0f);  // |v| + 5
            EXPECT_LE(std::fabs(p.position[0] - 10.0f), 20.0f);
        }
    }
}

// With the pool already full no particle is added, yet the hurt rings still take 42 + 600 draws
// and the frame-1 beam a further 20 x 8 + 10 x 8 = 240.
TEST_F(LazerSparks, FullPoolDropsTheParticlesButTakesTheDraws) {
    Particle filler{};
    filler.kind = ParticleKind::point;
    filler.life = 1.0f;
    for (int32_t i = 0; i < particle_pool_capacity; ++i) spawn_particle(&effect_particles, &filler, -1);
    ASSERT_EQ(effect_particles.live_count, particle_pool_capacity);
    overlaytest::OverlayTableDraws draws;
    const Vec2 position{0.0f, 0.0f}, velocity{0.0f, 0.0f};
    draw_hurt_rings(1, 10, 0.5f, position, velocity, 20.0f, 0.0f);
    EXPECT_EQ(get_random_cursor(), 42u + 50u * 12u);
    const float direction[2] = {0.0f, 300.0f};
    const float start[2] = {0.0f, 0.0f};
    emit_beam_particles(start, direction, 1, 20.0f, 0, 0.0f, -1);
    EXPECT_EQ(get_random_cursor(), 42u + 50u * 12u + 240u);
    EXPECT_EQ(effect_particles.live_count, particle_pool_capacity);
}

}  // namespace
