// The particle emitters: how many particles of which kinds each spawns, the draws it takes,
// and the geometry and colours of its particles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "hud/particle_emitters.h"
#include "hud/particle_passes.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "particle_test_support.h"

namespace {

using namespace particletest;

// Speed in the ground plane only, leaving out z, which some emitters vary separately.
float planar_speed(const Particle& p) { return std::sqrt(p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1]); }

class ParticleEmitterTest : public ParticleTest {};

// Each row gives one emitter's count of effect particles and their kind, its random draws and its
// ambient (kind 31) particles. Kind 0 skips the kind check for the bursts' mixed kinds, and draws
// 0 hands the count to the ribbon rule below. Per particle this is one draw for the ring (158),
// one plus one spare for the dense ring, and three for the fast, sparse and spiral rings and the
// dual ring. The orbit and craft take two, grey objects 16 and red-or-blue objects 11, and the
// bursts 32 or 35 per wave of three.
TEST_F(ParticleEmitterTest, EveryEmitterSpawnsItsCountOfItsKindWithItsDraws) {
    WorldZone zone(4);
    zone->header.origin[0] = 100.0f;
    Craft craft{};
    craft.zone = zone.zone.get();
    craft.position = Vec2{5.0f, 6.0f};
    craft.height = 7.0f;
    craft.radius = 12.0f;
    const float at2[2] = {10.0f, 20.0f};
    const float at3[3] = {10.0f, 20.0f, 30.0f};
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    struct Row {
        const char* name;
        std::function<void()> emit;
        int32_t effect_count;
        int16_t kind;           // of every effect particle
        uint32_t draws;         // 0: checked by the row's own rule below
        int32_t ambient_count;  // kind 31
    };
    const Row rows[] = {
        {"ring", [&] { emit_particle_ring(at2, 30.0f, 4); }, 158, 3, 158, 0},
        {"fast", [&] { emit_particle_ring_fast(at2, 10.0f, 30.0f, grey, 4, 1); }, 210, 1, 630, 0},
        {"sparse", [&] { emit_particle_ring_sparse(at2, 10.0f, 30.0f, grey, 4); }, 63, 1, 189, 0},
        {"wide", [&] { emit_particle_ring_wide(at2, 10.0f, 30.0f, grey, 4); }, 105, 15, 0, 0},
        {"dense", [&] { emit_particle_ring_dense(at2, 10.0f, 30, 4); }, 210, 1, 211, 0},
        {"spiral", [&] { emit_particle_spiral(at3, down, 25.0f, 60.0f, 5.0f, 5.0f, 4, true); }, 500, 1, 1500, 0},
        {"objects grey", [&] { emit_object_particles(at3, 100, 200.0f, 1, 4); }, 100, 10, 1600, 0},
        {"objects red or blue", [&] { emit_object_particles(at3, 300, 500.0f, 0, 4); }, 300, 10, 3300, 0},
        {"dual ring", [&] { emit_dual_ring_particles(at3); }, 8, 14, 24, 8},
        {"orbit", [&] { emit_orbit_particles(3, 40, at2, 0.0f, 4); }, 68, 3, 136, 0},
        {"craft", [&] { emit_craft_particle(&craft); }, 1, 8, 2, 0},
        {"sparks", [&] { spawn_particle_burst(&model_library, at3, 50.0f, 4, BurstMode::sparks, 4); }, 12, 0, 4 * 32, 0},
        {"objects burst", [&] { spawn_particle_burst(&model_library, at3, 50.0f, 4, BurstMode::objects, 4); }, 12, 0, 4 * 35, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset_particle_pools();
        TableDraws draws;
        row.emit();
        const std::vector<Particle> effect = live_particles(effect_particles);
        ASSERT_EQ(int32_t(effect.size()), row.effect_count);
        EXPECT_EQ(int32_t(live_slots(ambient_particles).size()), row.ambient_count);
        for (const Particle& p : effect) {
            if (row.kind != 0) { EXPECT_EQ(p.kind, static_cast<ParticleKind>(row.kind)); }
            // Every seed lies in 1..32767.
            EXPECT_GE(p.seed, 1);
            EXPECT_LE(p.seed, 32767);
            EXPECT_EQ(p.group, -1);
            // Every emitter here tags its particles with zone 4, the one passed or the craft's,
            // except the dual ring, whose effect particles keep zone −1.
            EXPECT_EQ(p.zone, row.ambient_count ? -1 : 4);
        }
        if (row.draws != 0) {
            EXPECT_EQ(draws.taken(), row.draws);
        } else {  // a ribbon takes two draws more
            int32_t ribbons = 0;
            for (const Particle& p : effect) ribbons += p.scale[0] == 15.0f;
            // The wide ring's 105 particles take three draws each, 315 in all, plus two more per
            // ribbon (scale 15), so the draw count tells how many ribbons were made.
            EXPECT_EQ(draws.taken(), 315u + 2u * uint32_t(ribbons));
            EXPECT_GT(ribbons, 5);
            EXPECT_LT(ribbons, 40);
        }
    }
}

// At radius 0 all 210 particles start at the centre at height 12, so each takes four draws for its
// own direction besides its usual three, 210 × 7 draws in all. The planar speed stays 30 and
// nothing rises.
TEST_F(ParticleEmitterTest, FastRingOfRadiusZeroSendsEachFromTheCentreItsOwnWay) {
    TableDraws draws;
    const float at[2] = {-3.0f, 8.0f};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    emit_particle_ring_fast(at, 0.0f, 12.0f, white, -1, 0);
    EXPECT_EQ(draws.taken(), 210u * 3u + 210u * 4u);  // each direction drawn
    std::set<std::pair<float, float>> directions;
    for (const Particle& p : live_particles(effect_particles)) {
        EXPECT_EQ(p.position[0], -3.0f);
        EXPECT_EQ(p.position[1], 8.0f);
        EXPECT_EQ(p.position[2], 12.0f);
        EXPECT_NEAR(planar_speed(p), 30.0f, 1e-3);
        EXPECT_EQ(p.velocity[2], 0.0f);
        EXPECT_EQ(p.follows_landscape, 0);
        directions.insert({p.velocity[0], p.velocity[1]});
    }
    // More than 200 distinct directions out of 210 shows the directions are not shared.
    EXPECT_GT(directions.size(), 200u);
}

// Each particle's colour is the colour darkened by every brightness draw so far, or the grey of
// its own draw when its grey draw is below 0.33.
TEST_F(ParticleEmitterTest, InwardRingDarkensItsColourParticleByParticle) {
    // Each particle takes three draws in order, brightness, seed and grey, so particle i reads
    // table entries 3i + 1, 3i + 2 and 3i + 3.
    TableDraws draws;
    const float at[2] = {0.0f, 0.0f};
    const float colour[3] = {1.0f, 0.5f, 0.25f};
    emit_particle_ring_sparse(at, 99.0f, 5.0f, colour, -1);
    const std::vector<Particle> ring = live_particles(effect_particles);
    ASSERT_EQ(ring.size(), 63u);
    float k[3] = {colour[0], colour[1], colour[2]};
    int32_t greys = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const float h = 0.5f + 0.5f * unit_from_draw(random_stream.random_table[3 * i + 1]);
        // The brightness h = 0.5 + 0.5u multiplies into the running colour, so each non-grey
        // particle is at least as dark as the one before.
        for (float& c : k) c *= h;
        const bool grey = unit_from_draw(random_stream.random_table[3 * i + 3]) < 0.33f;
        greys += grey;
        // A draw of 0 still gives seed 1.
        EXPECT_EQ(ring[i].seed, std::max(1, random_stream.random_table[3 * i + 2]));
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(ring[i].colour[c], grey ? h : k[c]) << i;
        // Radius 10, inward at 30, angle 0 along +y.
        const float a = float(i) * 0.1f;
        EXPECT_NEAR(ring[i].position[0], 10.0f * std::sin(a), 2e-3);
        EXPECT_NEAR(ring[i].position[1], 10.0f * std::cos(a), 2e-3);
        EXPECT_NEAR(ring[i].velocity[0], -30.0f * std::sin(a), 1e-2);
        EXPECT_EQ(ring[i].follows_landscape, 1);
        EXPECT_EQ(ring[i].spawns_child, 1);
        EXPECT_FLOAT_EQ(ring[i].child_turn, 0.2f);
        EXPECT_FLOAT_EQ(ring[i].decay, 0.03f);
    }
    EXPECT_GT(greys, 5);
    EXPECT_LT(greys, 40);
}

// Only ten slots are free, so the ring's first ten particles fill them and the rest are dropped.
// All 630 draws are still taken, so the table cursor moves on as if the whole ring fit. The ten
// stand at angles 0.03 i, the fast ring's step (210 × 0.03 = 6.3).
TEST_F(ParticleEmitterTest, APoolWithTenFreeSlotsTakesTheFirstTenOfARingAndTheDrawsGoOn) {
    Particle filler = make_particle(0);
    for (int32_t i = 0; i < particle_pool_capacity - 10; ++i) spawn_particle(&effect_particles, &filler, -1);
    TableDraws draws;
    const float at[2] = {0.0f, 0.0f};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    emit_particle_ring_fast(at, 100.0f, 0.0f, white, -1, 1);
    EXPECT_EQ(draws.taken(), 630u);
    EXPECT_EQ(effect_particles.live_count, particle_pool_capacity);
    for (int32_t i = 0; i < 10; ++i) {
        const Particle& p = effect_particles.particles[particle_pool_capacity - 10 + i];
        EXPECT_EQ(p.kind, ParticleKind::point);
        EXPECT_NEAR(p.position[0], 100.0f * std::sin(float(i) * 0.03f), 1e-2) << i;
    }
}

// A seed below a fifth of 32767 makes a white ribbon at scale 15, raised 0 to 5 above height 40.
// Any other particle is scale 10 at height 40, with its colour darkened below the given red of
// 0.2. All move at planar speed 10 and rise at 0 to 10.
TEST_F(ParticleEmitterTest, WideRingMakesAWhiteRibbonExactlyWhenTheSeedIsBelowAFifth) {
    TableDraws draws;
    const float at[2] = {0.0f, 0.0f};
    const float colour[3] = {0.2f, 0.4f, 0.6f};
    emit_particle_ring_wide(at, 0.0f, 40.0f, colour, -1);
    int32_t ribbons = 0;
    for (const Particle& p : live_particles(effect_particles)) {
        const bool ribbon = float(p.seed) / 32767.0f < 0.2f;
        ribbons += ribbon;
        EXPECT_EQ(p.scale[0], ribbon ? 15.0f : 10.0f);
        EXPECT_EQ(p.scale[2], 1.0f);
        if (ribbon) {
            EXPECT_EQ(p.colour[0], 1.0f);
            EXPECT_EQ(p.colour[2], 1.0f);
            EXPECT_GE(p.position[2], 40.0f);
            EXPECT_LE(p.position[2], 45.0f);
        } else {
            EXPECT_LT(p.colour[0], 0.2f);
            EXPECT_EQ(p.position[2], 40.0f);
        }
        EXPECT_NEAR(planar_speed(p), 10.0f, 1e-3);
        EXPECT_GE(p.velocity[2], 0.0f);
        EXPECT_LE(p.velocity[2], 10.0f);
        EXPECT_EQ(p.spawns_child, 0);
        EXPECT_EQ(p.follows_landscape, 1);
    }
    EXPECT_GT(ribbons, 0);
    // The list field counts the particles 1, 2, 3, ...
    EXPECT_EQ(effect_particles.particles[0].list, 1);
    EXPECT_EQ(effect_particles.particles[104].list, 105);
}

// The first point's angle is 6.283 × step / period, or 0 when the period is 0. It stands 14 from
// the centre at that angle, at height −5500, moving at 150 along the tangent. Particles come in
// pairs at one position, with the second velocity turned back by twice the angle, so at angle 0
// both match. Each is a cross with every channel in 0.5..1.
TEST_F(ParticleEmitterTest, OrbitStreamTurnsWithTheStepAndSetsADarkGrey) {
    struct Case {
        int32_t step, period;
        float first_x;  // of the first point, from the centre
    };
    // Step 0: angle 0, the first point 14 along +y. Step = period: 6.283 rad, a hair short of a
    // full turn. A period of 0 starts at angle 0.
    const Case cases[] = {{0, 50, 0.0f}, {50, 50, 14.0f * std::sin(6.2831853f - 6.283f)}, {7, 0, 0.0f}};
    const float centre[2] = {300.0f, -200.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        reset_particle_pools();
        // Deferred draw mode is on only around the emit, after which current_color is found at a
        // 0.2 grey.
        deferred_draw_mode = 1;
        current_color[0] = current_color[1] = current_color[2] = 1.0f;
        emit_orbit_particles(c.step, c.period, centre, 0.0f, -1);
        deferred_draw_mode = 0;
        EXPECT_EQ(current_color[0], 0.2f);
        EXPECT_EQ(current_color[2], 0.2f);
        const std::vector<Particle> stream = live_particles(effect_particles);
        ASSERT_EQ(stream.size(), 68u);
        const Particle& a = stream[0];
        const Particle& b = stream[1];
        EXPECT_NEAR(a.position[0] - centre[0], c.first_x, 1e-3);
        EXPECT_NEAR(a.position[1] - centre[1], 14.0f, 1e-3);
        EXPECT_EQ(a.position[2], -5500.0f);
        EXPECT_NEAR(planar_speed(a), 150.0f, 1e-2);
        EXPECT_NEAR(a.velocity[0], -150.0f, 0.1);  // a tangent
        EXPECT_EQ(a.position[0], b.position[0]);
        // The pair's second velocity turned back by twice the angle: the same at angle 0.
        EXPECT_NEAR(b.velocity[0], a.velocity[0], c.first_x == 0.0f ? 1e-3 : 0.2);
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(a.colour[k], 0.5f);
            EXPECT_LE(a.colour[k], 1.0f);
        }
        EXPECT_EQ(a.kind, ParticleKind::cross);
        EXPECT_EQ(a.spawns_child, 0);
    }
}

// Particle i of 500 sits at v = i / 500, length × v along the axis, on radius a × (1 + v), and
// turns five times over the run. The radial direction starts on the perpendicular: (1, 0, 0) for
// an axis along z, otherwise (a.y, −a.x, 0).
TEST_F(ParticleEmitterTest, SpiralWindsRoundItsAxisFromTheBaseRadiusToTwice) {
    struct Case {
        float axis[3];
        float perpendicular[3];  // where the first particle stands from the start
    };
    const Case cases[] = {
        {{0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}},   // along z: the fallback
        {{1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},   // (a.y, -a.x, 0)
    };
    const float start[3] = {50.0f, 60.0f, 70.0f};
    for (const Case& c : cases) {
        reset_particle_pools();
        TableDraws draws;
        emit_particle_spiral(start, c.axis, 20.0f, 100.0f, 5.0f, 5.0f, -1, false);
        const std::vector<Particle> jet = live_particles(effect_particles);
        ASSERT_EQ(jet.size(), 500u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(jet[0].position[k], start[k] + 20.0f * c.perpendicular[k], 1e-3) << k;
            // Step 100: v = 0.2, a full turn, radius 1.2 a, 20 along the axis.
            EXPECT_NEAR(jet[100].position[k], start[k] + 24.0f * c.perpendicular[k] + 20.0f * c.axis[k], 0.05) << k;
        }
        // The last one: radius about 2 a, at the length's end.
        float d2 = 0.0f;
        // Particle 499 has v = 0.998, so it is 99.8 along the axis at radius 1.998 × 20 from it.
        for (int k = 0; k < 3; ++k) {
            const float along = start[k] + 99.8f * c.axis[k];
            d2 += (jet[499].position[k] - along) * (jet[499].position[k] - along);
        }
        EXPECT_NEAR(std::sqrt(d2), 20.0f * 1.998f, 0.05);
        EXPECT_EQ(jet[0].colour[0], jet[0].colour[1]);
        EXPECT_EQ(jet[0].follows_landscape, 1);
        EXPECT_FLOAT_EQ(jet[0].decay, 0.05f);
    }
}

// The count gives the number of particles; 0 or below gives none and takes no draw. Each particle
// starts within radius 400 of the centre and moves toward it at up to 50, at scale 20. With flag 0
// each is either red with no blue to blend toward, or has no red and blends toward blue.
TEST_F(ParticleEmitterTest, ObjectCloudFallsThroughItsCentre) {
    const float centre[3] = {100.0f, 200.0f, 300.0f};
    struct Case {
        int32_t flag;
        int32_t count;
    };
    for (const Case c : {Case{1, 40}, Case{0, 40}, Case{0, 0}, Case{1, -3}}) {
        SCOPED_TRACE(testing::Message() << c.flag << " " << c.count);
        reset_particle_pools();
        TableDraws draws;
        emit_object_particles(centre, c.count, 400.0f, c.flag, -1);
        const std::vector<Particle> cloud = live_particles(effect_particles);
        ASSERT_EQ(int32_t(cloud.size()), std::max(c.count, 0));
        if (c.count <= 0) { EXPECT_EQ(draws.taken(), 0u); }
        for (const Particle& p : cloud) {
            float out = 0.0f, along = 0.0f, speed = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const float d = p.position[k] - centre[k];
                out += d * d;
                along += d * p.velocity[k];
                speed += p.velocity[k] * p.velocity[k];
            }
            EXPECT_LE(std::sqrt(out), 400.01f);
            EXPECT_LE(along, 1e-3f);  // towards the centre
            EXPECT_LE(std::sqrt(speed), 50.01f);
            EXPECT_EQ(p.scale[0], 20.0f);
            EXPECT_EQ(p.random_turn, 0);
            EXPECT_EQ(p.spawns_child, 0);
            if (c.flag == 0) {
                const bool red = p.colour[0] == 1.0f;
                EXPECT_EQ(p.blend_colour[2], red ? 0.0f : 1.0f);
                EXPECT_EQ(p.colour[1] + p.colour[2] + p.blend_colour[0] + p.blend_colour[1], 0.0f);
            }
        }
    }
}

// Every object of group 3 gets 20 × 10 bounds except object 0, which is left empty. Eight points
// at k × 0.785375 rad on radius 50, starting on +y, each get a creature_mote in the ambient pool
// at the given height and a creature_list in the effect pool 2 above it, both sharing one list.
// The list modulo 150 picks list2 from object_list_ids[3]; its bounds give scales 2 and 4, or 0
// when empty.
TEST_F(ParticleEmitterTest, DualRingPutsOneParticleInEachPoolAtEightPoints) {
    RectRecord saved[library_group_objects];
    RectRecord* bounds = model_library.object_bounds + 3 * library_group_objects;
    for (int32_t i = 0; i < library_group_objects; ++i) {
        saved[i] = bounds[i];
        make_rect(&bounds[i], 0.0f, 0.0f, 20.0f, 10.0f);
    }
    bounds[0] = RectRecord{};  // an empty object is shown at scale 0
    const float at[3] = {1000.0f, 2000.0f, -20.0f};
    emit_dual_ring_particles(at);
    const std::vector<Particle> rings = live_particles(ambient_particles);
    const std::vector<Particle> shapes = live_particles(effect_particles);
    ASSERT_EQ(rings.size(), 8u);
    ASSERT_EQ(shapes.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        const float c = float(k) * 0.785375f;
        EXPECT_NEAR(rings[k].position[0], 1000.0f - 50.0f * std::sin(c), 1e-2);
        EXPECT_NEAR(rings[k].position[1], 2000.0f + 50.0f * std::cos(c), 1e-2);
        EXPECT_EQ(rings[k].position[2], -20.0f);
        EXPECT_EQ(shapes[k].position[2], -18.0f);
        EXPECT_EQ(rings[k].kind, ParticleKind::creature_mote);
        EXPECT_EQ(shapes[k].kind, ParticleKind::creature_list);
        EXPECT_EQ(rings[k].list, shapes[k].list);
        EXPECT_EQ(rings[k].zone, -1);
        EXPECT_FLOAT_EQ(rings[k].decay, 0.01f);
        EXPECT_EQ(shapes[k].list2, model_library.object_list_ids[3][shapes[k].list % 150]);
        const bool empty = shapes[k].list % 150 == 0;
        EXPECT_EQ(shapes[k].scale[0], empty ? 0.0f : 2.0f);
        EXPECT_EQ(shapes[k].scale[1], empty ? 0.0f : 4.0f);
    }
    // The group's bounds are put back so the shared library is as it was.
    for (int32_t i = 0; i < library_group_objects; ++i) bounds[i] = saved[i];
}

// The puff is an object_puff tagged with the craft's zone and a copy of that zone's origin. It
// sits at the craft's position and height, is sized by its radius, has list 3, is black and decays
// by 0.05.
TEST_F(ParticleEmitterTest, CraftPuffStandsWhereTheCraftWasInItsZone) {
    WorldZone zone(6);
    zone->header.origin[1] = -400.0f;
    Craft craft{};
    craft.zone = zone.zone.get();
    craft.position = Vec2{11.0f, 12.0f};
    craft.height = 13.0f;
    craft.radius = 9.0f;
    emit_craft_particle(&craft);
    const Particle& p = effect_particles.particles[0];
    EXPECT_EQ(p.kind, ParticleKind::object_puff);
    EXPECT_EQ(p.zone, 6);
    EXPECT_EQ(p.zone_origin[1], -400.0f);
    EXPECT_EQ(p.position[0], 11.0f);
    EXPECT_EQ(p.position[2], 13.0f);
    EXPECT_EQ(p.scale[0], 9.0f);
    EXPECT_EQ(p.scale[2], 1.0f);
    EXPECT_EQ(p.list, 3);
    EXPECT_EQ(p.colour[0] + p.colour[1] + p.colour[2], 0.0f);
    EXPECT_FLOAT_EQ(p.decay, 0.05f);
}

// A 10 x 10 floor over (0, 0)..(1000, 1000); the ship hops to a free cell within 200.
class FloorCellTest : public ParticleEmitterTest {
protected:
    // Zone 2 covers (0, 0)..(1000, 1000) with a 10 × 10 maze grid, so each cell is 100 wide. The
    // ship's height 25 and radius 20 come back as the puff's height and size, and the ship is
    // saved because the emitter moves it.
    void SetUp() override {
        ParticleEmitterTest::SetUp();
        zone = std::make_unique<WorldZone>(2);
        make_rect(&(*zone)->header.arena_rect, 0.0f, 0.0f, 1000.0f, 1000.0f);
        (*zone)->maze_grid.width = 10;
        (*zone)->maze_grid.height = 10;
        saved_ship = world.ship;
        world.ship.pose.ship_height = 25.0f;
        world.ship.pose.ship_radius = 20.0f;
    }
    void TearDown() override {
        world.ship = saved_ship;
        zone.reset();
        ParticleEmitterTest::TearDown();
    }
    void put_ship(float x, float y) {
        world.ship.pose.ship_position.x = x;
        world.ship.pose.ship_position.y = y;
    }
    std::unique_ptr<WorldZone> zone;
    PlayerShip saved_ship;
};

// A try takes four draws: x magnitude as a fraction of 200, x sign, y magnitude, y sign. 16384
// gives about 100 and 20000 negates it; 8192 gives 50 and 0 keeps it. The first try lands, then a
// seed and list2 are drawn, six draws in all, and the puff stays where the ship was.
TEST_F(FloorCellTest, ShipHopsToTheFirstFreeCandidateAndLeavesAPuff) {
    put_ship(500.0f, 500.0f);
    {
        // x: 0.5 x 200 negated, y: 0.25 x 200; then the seed and list2.
        FixedDraws draws({16384, 20000, 8192, 0, 77, 1234});
        emit_floor_cell_particle(zone->zone.get(), 50);
        EXPECT_EQ(get_random_cursor(), 6u);
    }
    // 16384 / 32767 × 200 is 100.003, hence the tolerance.
    EXPECT_NEAR(world.ship.pose.ship_position.x, 500.0f - 100.0f, 1e-2);
    EXPECT_NEAR(world.ship.pose.ship_position.y, 500.0f + 50.0f, 1e-2);
    const Particle& p = effect_particles.particles[0];
    EXPECT_EQ(p.kind, ParticleKind::object_puff);
    EXPECT_EQ(p.zone, 2);
    EXPECT_EQ(p.seed, 77);
    EXPECT_EQ(p.list2, 1234);
    EXPECT_EQ(p.position[0], 500.0f);
    EXPECT_EQ(p.position[2], 25.0f);
    EXPECT_EQ(p.scale[0], 20.0f);
}

// A trigger cell (no floor) would throw the ship again: it is no landing either.
TEST_F(FloorCellTest, CandidatesOnTheBorderCountAndBlobsTriggersAndTheOutsideDoNot) {
    // Each try draws x = −200, y = 0. Fifty failed tries take 200 draws and leave the ship and
    // pool alone, while a landing takes 4 + 2 draws. From 1200 the ship reaches 1000, on the
    // arena's edge, which counts; from 5000 it stays outside; a blob cell or a cell without floor
    // is refused.
    struct Case {
        const char* name;
        float x, y;
        bool blobs, triggers;
        bool moves;
    };
    const Case cases[] = {
        {"far outside", 5000.0f, 5000.0f, false, false, false},
        {"every cell a blob", 500.0f, 500.0f, true, false, false},
        {"every cell a trigger", 500.0f, 500.0f, false, true, false},
        {"on the border", 1200.0f, 500.0f, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_particle_pools();
        for (int32_t i = 0; i < maze_grid_cell_capacity; ++i) {
            (*zone)->maze_grid.cells[i].state = c.blobs ? maze_cell_blob : maze_cell_plain;
            (*zone)->maze_grid.cells[i].no_floor = c.triggers ? 1 : 0;
        }
        put_ship(c.x, c.y);
        // Every try: x = -200 (full magnitude, negated), y = 0.
        std::vector<int32_t> values;
        for (int i = 0; i < 50; ++i) values.insert(values.end(), {32767, 32767, 0, 0});
        values.insert(values.end(), {5, 6});
        FixedDraws draws(values);
        emit_floor_cell_particle(zone->zone.get(), 50);
        EXPECT_EQ(get_random_cursor(), c.moves ? 6u : 200u);
        EXPECT_EQ(effect_particles.live_count, c.moves ? 1 : 0);
        EXPECT_EQ(world.ship.pose.ship_position.x, c.moves ? c.x - 200.0f : c.x);
    }
}

// Two waves of three each: a cross and two points, the third yellow (blue 0). Every particle moves
// at planar speed 25 without rising, decays 0.1, spawns no child and starts within 40 of the
// centre on each axis. The three of a wave share one life of 1..4.
TEST_F(ParticleEmitterTest, SparkBurstMakesWavesOfACrossAndTwoPointsTheLastYellow) {
    const float centre[3] = {10.0f, 20.0f, 30.0f};
    spawn_particle_burst(&model_library, centre, 40.0f, 2, BurstMode::sparks, -1);
    const std::vector<Particle> burst = live_particles(effect_particles);
    ASSERT_EQ(burst.size(), 6u);
    const int16_t kinds[6] = {3, 2, 2, 3, 2, 2};
    for (int i = 0; i < 6; ++i) {
        const Particle& p = burst[i];
        EXPECT_EQ(p.kind, static_cast<ParticleKind>(kinds[i]));
        const bool yellow = i % 3 == 2;
        EXPECT_EQ(p.colour[0], 1.0f);
        EXPECT_EQ(p.colour[2], yellow ? 0.0f : 1.0f);
        EXPECT_NEAR(planar_speed(p), 25.0f, 1e-3);
        EXPECT_EQ(p.velocity[2], 0.0f);
        EXPECT_FLOAT_EQ(p.decay, 0.1f);
        EXPECT_EQ(p.spawns_child, 0);
        EXPECT_EQ(p.life, burst[i - i % 3].life);  // one life per wave
        EXPECT_GE(p.life, 1.0f);
        EXPECT_LE(p.life, 4.0f);
        for (int k = 0; k < 3; ++k) EXPECT_LE(std::fabs(p.position[k] - centre[k]), 40.0f);
    }
}

// Spread 0 puts all three at the centre. The wave leads with a flicker and follows with two
// crosses, all at speed 5 and decaying 0.3. The flicker and the first cross share a red, and the
// last is yellow and alone set to spawn a child.
TEST_F(ParticleEmitterTest, ObjectBurstLeadsWithAFlickerAndOnlyItsYellowPointHasAChild) {
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    spawn_particle_burst(&model_library, centre, 0.0f, 1, BurstMode::objects, -1);
    const std::vector<Particle> burst = live_particles(effect_particles);
    ASSERT_EQ(burst.size(), 3u);
    const int16_t kinds[3] = {9, 3, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(burst[i].kind, static_cast<ParticleKind>(kinds[i]));
        EXPECT_EQ(burst[i].spawns_child, i == 2 ? 1 : 0);
        EXPECT_NEAR(planar_speed(burst[i]), 5.0f, 1e-4);
        EXPECT_FLOAT_EQ(burst[i].decay, 0.3f);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(burst[i].position[k], 0.0f);  // spread 0
    }
    EXPECT_EQ(burst[1].colour[0], burst[0].colour[0]);
    EXPECT_EQ(burst[2].colour[2], 0.0f);
    // Stepped until the yellow point's life reaches 0.5: it alone spawns a kind-3 child.
    for (int step = 0; step < 20 && effect_particles.live_count == 3; ++step)
        for (int32_t s = 0; s < 3; ++s) step_particle(&effect_particles.particles[s], s, 0);
    // The child, a cross, goes into slot 3. The parent's flag is cleared so it spawns once, and
    // its life is at most 0.2, one decay past 0.5.
    ASSERT_EQ(effect_particles.live_count, 4);
    EXPECT_EQ(effect_particles.particles[3].kind, ParticleKind::cross);
    EXPECT_EQ(effect_particles.particles[2].spawns_child, 0);
    EXPECT_LE(effect_particles.particles[2].life, 0.5f - 0.3f + 1e-6f);
}

// Modes 0, 4 and 5, or a wave count of 0 or below, add no particle and take no draw.
TEST_F(ParticleEmitterTest, BurstOfAnotherModeOrNoWavesAddsNothingAndTakesNoDraw) {
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        int32_t waves, mode;
    };
    for (const Case c : {Case{5, 0}, Case{5, 4}, Case{0, 3}, Case{-1, 5}}) {
        TableDraws draws;
        spawn_particle_burst(&model_library, centre, 10.0f, c.waves, static_cast<BurstMode>(c.mode), -1);
        EXPECT_EQ(draws.taken(), 0u);
        EXPECT_EQ(effect_particles.live_count, 0);
    }
}

// With one slot free, the burst's first particle, a cross, takes it and the rest are dropped, but
// all 32 draws of the wave are still taken.
TEST_F(ParticleEmitterTest, BurstIntoANearlyFullPoolStoresOnlyItsFirstParticle) {
    Particle filler = make_particle(0);
    for (int32_t i = 0; i < particle_pool_capacity - 1; ++i) spawn_particle(&effect_particles, &filler, -1);
    TableDraws draws;
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    spawn_particle_burst(&model_library, centre, 10.0f, 1, BurstMode::sparks, -1);
    EXPECT_EQ(draws.taken(), 32u);
    EXPECT_EQ(effect_particles.live_count, particle_pool_capacity);
    EXPECT_EQ(effect_particles.particles[particle_pool_capacity - 1].kind, ParticleKind::cross);
}

}  // namespace
