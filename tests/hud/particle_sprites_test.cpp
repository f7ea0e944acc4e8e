// The batch kinds: the landscape mote's sprite, echo, satellites and point, its fading over
// cleared ground, and the creature mote's square.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/particle_drawing.h"
#include "hud/particle_passes.h"
#include "models/model_library.h"
#include "particle_test_support.h"
#include "world/landscape.h"

namespace {

using namespace particletest;

// Fixture for the sprite tests: goal mode, the eye at the origin and empty quad and point batches,
// with the previous mode and eye put back afterwards so later suites see these globals unchanged.
class ParticleSpriteTest : public ParticleTest {
protected:
    // The base SetUp runs first so the pools are emptied and the generator seeded before this
    // fixture changes the mode and eye.
    void SetUp() override {
        ParticleTest::SetUp();
        // The old values are saved before they are overwritten; TearDown restores them from these
        // fields.
        saved_mode = game_mode;
        saved_eye = eye_position;
        game_mode = GameMode::goal;
        eye_position = Vec3{};
        // Drawing appends to the batches, and the tests read quad 0 and point 0, so both counts
        // must start at zero.
        ambient_particles.quad_count = 0;
        ambient_particles.point_count = 0;
    }
    // Restores in reverse order of SetUp, with the base TearDown last.
    void TearDown() override {
        game_mode = saved_mode;
        eye_position = saved_eye;
        ambient_particles.quad_count = 0;
        ambient_particles.point_count = 0;
        ParticleTest::TearDown();
    }
    // Draws a mote (kind 30) with the seed at (x, y, z) and returns its slot.
    static int32_t draw_mote(int32_t seed, Vec3 at = Vec3{}, int32_t zone = -1, int16_t kind = 30) {
        // A life of 0.5 and white colour are what the worked numbers below assume: alpha 0.05 x
        // 0.5 and untinted channels of 254.
        Particle p = make_particle(kind);
        p.seed = seed;
        p.life = 0.5f;
        p.colour[0] = p.colour[1] = p.colour[2] = 1.0f;
        p.position[0] = at.x;
        p.position[1] = at.y;
        p.position[2] = at.z;
        // spawn_at_next reads the slot from the free list before spawning, so the returned slot is
        // the one the mote occupies.
        const int32_t slot = spawn_at_next(&ambient_particles, p, zone);
        draw_particle(&ambient_particles, slot);
        return slot;
    }
    // Centre of batch quad q and its height.
    static Vec3 quad_centre(int32_t q) {
        // Each quad holds 12 floats, four corners of x, y, z, so quad q starts at float 12 q (quad
        // 1 at float 12).
        const float* v = ambient_particles.quad_vertices + 12 * q;
        // x and y are the mean of the four corners; z is the first corner's z alone, so tests can
        // compare it exactly.
        return Vec3{(v[0] + v[3] + v[6] + v[9]) / 4.0f, (v[1] + v[4] + v[7] + v[10]) / 4.0f, v[2]};
    }
    GameMode saved_mode = GameMode::goal;
    Vec3 saved_eye;
};

// The first seed from `from` whose seeded-table value lies below (or at or above) one half.
int32_t seed_with_table_half(bool low, int32_t from, int32_t step = 1) {
    // The loop has no bound and tries from, from + step, and so on until the table value falls on
    // the asked-for side of one half. With step 2 from an odd start only odd seeds are tried, for
    // example 5, 7, 9.
    for (int32_t s = from;; s += step)
        if ((unit_from_draw(seeded_value(s)) < 0.5f) == low) return s;
}

// Only point counts differ. The u and distance rule traced: seed 4 gives u = 4 / 32767, about
// 0.00012, above 0.0002 x 0 at the eye but below 0.0002 x 4000 = 0.8, so no point; seed 30001
// gives u of about 0.916, above 0.8, so it keeps its point.
TEST_F(ParticleSpriteTest, MoteAddsItsPointUnlessItsSeedIsAMultipleOfThreeOrItIsFar) {
    struct Case {
        int32_t seed;
        float x;
        int32_t points;
    };
    const Case cases[] = {
        {3, 0.0f, 0},       // seed mod 3 is 0
        {4, 0.0f, 1},
        {4, 6000.0f, 0},    // beyond 5,000 from the eye
        {4, 4000.0f, 0},    // u below 0.0002 x distance
        {30001, 4000.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seed << " " << c.x);
        // Both counts are cleared per case so each case's expectations count only its own mote.
        ambient_particles.quad_count = ambient_particles.point_count = 0;
        draw_mote(c.seed, Vec3{c.x, 0.0f, 0.0f});
        EXPECT_EQ(ambient_particles.quad_count, 1);
        EXPECT_EQ(ambient_particles.point_count, c.points);
    }
}

// In infection mode a seed whose table value is below one half draws neither quad nor point; one
// at or above one half draws its sprite.
TEST_F(ParticleSpriteTest, InTheInfectionModeAboutHalfTheMotesAreHidden) {
    game_mode = GameMode::infection;
    const int32_t hidden = seed_with_table_half(true, 5, 2);   // odd: no echo
    const int32_t shown = seed_with_table_half(false, 5, 2);
    draw_mote(hidden);
    EXPECT_EQ(ambient_particles.quad_count, 0);
    EXPECT_EQ(ambient_particles.point_count, 0);
    draw_mote(shown);
    EXPECT_EQ(ambient_particles.quad_count, 1);
}

// Worked numbers: u = 9001 / 32767, about 0.2747, so the half-size is about 30 + 24.72 = 54.72 and
// the angle about 3.1415 + 0.2747 = 3.416 radians.
TEST_F(ParticleSpriteTest, MoteAtRestSitsAtItsParticleAndTurnsWithLife) {
    draw_mote(9001, Vec3{120.0f, -40.0f, 33.0f});
    ASSERT_EQ(ambient_particles.quad_count, 1);
    const Vec3 c = quad_centre(0);
    EXPECT_NEAR(c.x, 120.0f, 1e-3);
    EXPECT_NEAR(c.y, -40.0f, 1e-3);
    // Height is compared exactly since quad_centre takes it from one corner rather than averaging.
    EXPECT_EQ(c.z, 33.0f);
    // Corner c0 of a square of half-size 30 + 90 u, turned by 6.283 life + u.
    const float u = 9001.0f / 32767.0f, h = 30.0f + 90.0f * u, a = 6.283f * 0.5f + u;
    // v[0] and v[1] are the x and y of quad 0's first corner.
    const float* v = ambient_particles.quad_vertices;
    EXPECT_NEAR(v[0], 120.0f + (-h * std::cos(a) - h * std::sin(a)), 1e-2);
    EXPECT_NEAR(v[1], -40.0f + (-h * std::sin(a) + h * std::cos(a)), 1e-2);
    // Alpha 0.05 x life; the point at the mote with alpha 254.
    EXPECT_EQ(ambient_particles.quad_colours[3], uint8_t(0.025f * 254.5f));
    // The point is placed at the mote, so its x matches the quad's centre.
    EXPECT_EQ(ambient_particles.point_vertices[0], c.x);
}

TEST_F(ParticleSpriteTest, MoteBelowAFifthKeepsItsColourAndOthersAreTintedByTheWarp) {
    struct Case {
        int32_t seed;
        bool tinted;
    };
    for (const Case& c : {Case{1000, false}, Case{20000, true}}) {
        ambient_particles.quad_count = 0;
        const Vec3 at{300.0f, 200.0f, 10.0f};
        draw_mote(c.seed, at);
        Vec3 d = at, w;
        warp_direction(&w, 0, &d, static_cast<float>(0.85 * 0.5));
        const uint8_t* k = ambient_particles.quad_colours;
        if (!c.tinted) {
            // White 1.0 times 254.5 truncates to 254.
            EXPECT_EQ(k[0], 254);
            EXPECT_EQ(k[2], 254);
        } else {
            // The channels come out reversed: red from the warp's z, blue from its x, each as an
            // absolute value.
            EXPECT_EQ(k[0], uint8_t(std::fabs(w.z) * 254.5f));
            EXPECT_EQ(k[1], uint8_t(std::fabs(w.y) * 254.5f));
            EXPECT_EQ(k[2], uint8_t(std::fabs(w.x) * 254.5f));
        }
    }
}

// In mode 0 the mote draws its sprite and two satellites (three quads); in mode 1 an echo quad
// comes between them (four quads).
TEST_F(ParticleSpriteTest, MoteWithSatellitesAddsTwoDimQuadsAfterItsEcho) {
    struct Case {
        int16_t mode;
        int32_t quads;
    };
    for (const Case& c : {Case{0, 3}, Case{1, 4}}) {
        SCOPED_TRACE(c.mode);
        game_mode = static_cast<GameMode>(c.mode);
        // The zone is installed in slot 1 for this iteration only and the old slot comes back at
        // the end of the loop body.
        WorldZone zone(1);
        // The shown flag is not reset by WorldZone, so it is cleared by hand at the end of each
        // iteration.
        world.zone_states[1].shown = 1;
        ambient_particles.quad_count = ambient_particles.point_count = 0;
        Particle p = make_particle(30);
        p.seed = seed_with_table_half(false, 20000, 2);  // even, shown in either mode
        p.list = 808;
        p.life = 0.5f;
        p.colour[0] = p.colour[1] = p.colour[2] = 1.0f;
        p.position[2] = 5.0f;
        draw_particle(&ambient_particles, spawn_at_next(&ambient_particles, p, 1));
        ASSERT_EQ(ambient_particles.quad_count, c.quads);
        const uint8_t main_red = ambient_particles.quad_colours[0];
        int32_t q = 1;
        if (c.mode == 1) {  // the echo over creature (seed mod 100), 450 and more higher
            EXPECT_NEAR(quad_centre(1).z, 5.0f + 450.0f + seeded_unit_value(&model_library, 50, 0), 1e-3);
            // The echo stands 200 further along y than the main sprite.
            EXPECT_NEAR(quad_centre(1).y - quad_centre(0).y, 200.0f, 1e-2);
            q = 2;
        }
        // The satellites keep the particle's height and half of the main red: main_red / 254.5
        // recovers the channel, for example 254 gives 254 / 254.5 x 0.5 x 254.5 = 127. Each quad
        // has 16 colour bytes, four RGBA corners.
        for (int32_t s = q; s < q + 2; ++s) {
            EXPECT_EQ(quad_centre(s).z, 5.0f);
            EXPECT_EQ(ambient_particles.quad_colours[16 * s], uint8_t(main_red / 254.5f * 0.5f * 254.5f));
        }
        // The satellites stand opposite each other about the main sprite.
        const Vec3 m = quad_centre(0), a = quad_centre(q), b = quad_centre(q + 1);
        EXPECT_NEAR(a.x + b.x, 2.0f * m.x, 0.05);
        EXPECT_NEAR(a.y + b.y, 2.0f * m.y, 0.05);
        world.zone_states[1].shown = 0;
    }
}

// The zone origin is moved between spawning and drawing. A move of 0.0005 counts as still; a move
// of 5 makes the mote take one table draw and divide its life.
TEST_F(ParticleSpriteTest, MoteOfAZoneThatMovedFadesAndLosesMostOfItsLife) {
    game_mode = GameMode::infection;
    WorldZone zone(3);
    world.zone_states[3].shown = 1;
    const int32_t seed = seed_with_table_half(false, 1001, 2);
    struct Case {
        float move;
        bool fades;
    };
    for (const Case& c : {Case{0.0f, false}, Case{0.0005f, false}, Case{5.0f, true}}) {
        SCOPED_TRACE(c.move);
        // The pool is reset per case so each case spawns into a fresh free list.
        reset_particle_pool(&ambient_particles);
        ambient_particles.quad_count = 0;
        zone->header.origin[0] = 100.0f;
        Particle p = make_particle(30);
        p.seed = seed;
        p.life = 0.5f;
        p.colour[0] = p.colour[1] = p.colour[2] = 1.0f;
        const int32_t slot = spawn_at_next(&ambient_particles, p, 3);
        zone->header.origin[0] = 100.0f + c.move;
        // TableDraws is built after spawning, so its cursor counts only the draws taken while
        // drawing.
        TableDraws draws;
        draw_particle(&ambient_particles, slot);
        const float life = ambient_particles.particles[slot].life;
        EXPECT_EQ(draws.taken(), c.fades ? 1u : 0u);
        if (c.fades) {
            // The cursor starts at 0 and the first draw reads table entry 1. r lies in [0, 10), so
            // the new life is 0.5 / (r + 5), between about 0.033 and 0.1.
            const float r = unit_from_draw(random_stream.random_table[1]) * 10.0f;
            EXPECT_FLOAT_EQ(life, 0.5f / (r + 5.0f));
            EXPECT_LT(life, 0.1f);
        } else {
            EXPECT_EQ(life, 0.5f);
        }
        // The alpha still reflects life 0.5, so the shortened life only takes effect from the next
        // draw.
        EXPECT_EQ(ambient_particles.quad_colours[3], uint8_t(0.025f * 254.5f));  // alpha of the old life
    }
    world.zone_states[3].shown = 0;
}

// give_even_landscape(200) raises the ground 150 above the base, so base -100 puts it at 50 and
// base 0 at 150. A landscape-following mote at height 0 is drawn over the first and not over the
// second.
TEST_F(ParticleSpriteTest, MoteOverHighGroundIsNotDrawn) {
    WorldZone zone(7);
    zone.give_even_landscape(200.0f);  // 150 above the base
    for (float base : {-100.0f, 0.0f}) {
        zone->header.base_height = base;  // ground 50, then 150
        ambient_particles.quad_count = 0;
        Particle p = make_particle(30);
        p.seed = 4;
        p.follows_landscape = 1;
        draw_particle(&ambient_particles, spawn_at_next(&ambient_particles, p, 7));
        EXPECT_EQ(ambient_particles.quad_count, base < 0.0f ? 1 : 0);
    }
}

// Kind 31 clamps its height into [-5000, -25]: -9000 is raised to -5000, 300 is lowered to -25 and
// -700 is kept. It adds no point.
TEST_F(ParticleSpriteTest, CreatureMoteHangsBetweenMinus5000AndMinus25) {
    struct Case {
        float z, drawn;
    };
    for (const Case& c : {Case{-9000.0f, -5000.0f}, Case{300.0f, -25.0f}, Case{-700.0f, -700.0f}}) {
        ambient_particles.quad_count = 0;
        Particle p = make_particle(31);
        p.life = 0.5f;
        p.colour[1] = 1.0f;
        p.position[0] = 40.0f;
        p.position[2] = c.z;
        draw_particle(&ambient_particles, spawn_at_next(&ambient_particles, p, -1));
        ASSERT_EQ(ambient_particles.quad_count, 1);
        EXPECT_EQ(ambient_particles.point_count, 0);
        const Vec3 m = quad_centre(0);
        EXPECT_EQ(m.z, c.drawn);
        EXPECT_NEAR(m.x, 40.0f, 1e-4);
        // Equal x for corners 0 and 1 means the first edge is vertical, so the square is not
        // turned.
        EXPECT_NEAR(ambient_particles.quad_vertices[3] - ambient_particles.quad_vertices[0], 0.0f, 1e-4);  // unturned
        // The first edge is 60 long, a half-size of 30.
        EXPECT_NEAR(ambient_particles.quad_vertices[1] - ambient_particles.quad_vertices[4], 60.0f, 1e-4);
        const uint8_t* k = ambient_particles.quad_colours;
        EXPECT_EQ(k[0], 0);
        EXPECT_EQ(k[1], 254);
        // With life 0.5, sin(1.5658) is about 1, so alpha is about 0.1 x 254.5 = 25.45, which
        // truncates to 25.
        EXPECT_EQ(k[3], uint8_t(0.1 * std::fabs(std::sin(3.1315f * 0.5f)) * 254.5f));
    }
}

}  // namespace
