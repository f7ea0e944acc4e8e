// What draw_particle records for each kind: LineBuffer points, list calls under their matrix and
// colour, sprite quads, the spoke fan; the landscape clearance and the zone offset; the kinds
// that draw nothing.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "gl/layer_state_support.h"
#include "gl/line_buffer.h"
#include "gl/quad_list.h"
#include "hud/particle_drawing.h"
#include "hud_test_support.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "particle_test_support.h"
#include "world/landscape.h"

namespace {

using namespace particletest;

// These list ids go into the first slots of the cross and circle tables, so recorded calls can be
// matched by value.
constexpr int32_t cross_id = 501;
constexpr int32_t circle_id = 502;

// Recording, with both pools empty and known list ids and textures.
class ParticleDrawTest : public ParticleRecordingTest {
protected:
    // Each shared id is saved before a known one is written over it (cross 501, circle 502, sprite
    // texture 601, small textures 700 + i), so TearDown can put back exactly what the program had.
    void SetUp() override {
        ParticleRecordingTest::SetUp();
        saved_cross = cross_list_5[0];
        saved_circle = circle_outline_list[0];
        cross_list_5[0] = cross_id;
        circle_outline_list[0] = circle_id;
        saved_sprite = model_library.sprite_texture_32;
        model_library.sprite_texture_32 = 601;
        for (int i = 0; i < 80; ++i) {
            saved_small[i] = model_library.small_texture_ids[i];
            model_library.small_texture_ids[i] = 700 + i;
        }
    }
    // The same fields are restored before the base TearDown runs, so later tests see the program's
    // own ids.
    void TearDown() override {
        cross_list_5[0] = saved_cross;
        circle_outline_list[0] = saved_circle;
        model_library.sprite_texture_32 = saved_sprite;
        for (int i = 0; i < 80; ++i) model_library.small_texture_ids[i] = saved_small[i];
        ParticleRecordingTest::TearDown();
    }
    // Spawns p into the effect pool and draws it; returns its slot.
    static int32_t draw_one(Particle p, int32_t zone = -1) {
        // The slot is returned so a test can read the stored particle after the draw and check it
        // is as spawned.
        const int32_t slot = spawn_at_next(&effect_particles, p, zone);
        draw_particle(&effect_particles, slot);
        return slot;
    }
    int32_t saved_cross = 0, saved_circle = 0, saved_sprite = 0, saved_small[80] = {};
};



// Length of a recorded matrix's first column: the x scale of what it draws.
float x_scale(const RenderOp& op) {
    // For a rotation times a uniform scale, the first column's length is the scale alone, whatever
    // the turn.
    return std::sqrt(op.matrix[0] * op.matrix[0] + op.matrix[1] * op.matrix[1] + op.matrix[2] * op.matrix[2]);
}

// Kind 1 dims its colour by life, and kind 2 by the tent, which the cases show as the smaller of
// life and 1 − life: 0.8 gives 0.2 and 0.3 gives 0.3. Each writes three floats to line_buffer,
// counts one job point and queues no render op.
TEST_F(ParticleDrawTest, PointKindsAppendOnePointDimmedByLifeOrByTheTent) {
    struct Case {
        int16_t kind;
        float life;
        float factor;  // of the colour
    };
    const Case cases[] = {{1, 0.5f, 0.5f}, {1, 1.0f, 1.0f}, {2, 0.8f, 0.2f}, {2, 0.3f, 0.3f}, {2, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.life);
        reset_render_jobs();
        open_render_job();
        draw_one(coloured_particle(c.kind, c.life, Vec3{1.0f, 0.5f, 0.0f}, Vec3{1.0f, 2.0f, 3.0f}));
        ASSERT_EQ(line_buffer_index, 3);
        EXPECT_EQ(job_point_count, 1);
        EXPECT_EQ(line_buffer.positions[0], 1.0f);
        EXPECT_EQ(line_buffer.positions[2], 3.0f);
        EXPECT_NEAR(line_buffer.colors[0], c.factor, 1e-6);
        EXPECT_NEAR(line_buffer.colors[1], 0.5f * c.factor, 1e-6);
        EXPECT_EQ(line_buffer.colors[2], 0.0f);
        EXPECT_EQ(queue_length.load(), 0u);
    }
}

// The cross turns by life times a full turn. Life 0.25 puts cos 0, sin 1 in the matrix, 0.5 gives
// −1, 0, and 1.0 comes back to 1, 0. The translation is the position, and the colour is scaled by
// life, so (0.2, 0.4, 1) at life 0.25 gives red 0.05 and blue 0.25.
TEST_F(ParticleDrawTest, CrossTurnsWithLifeAtItsPosition) {
    struct Case {
        float life;
        float cos_turn, sin_turn;
    };
    for (const Case& c : {Case{0.25f, 0.0f, 1.0f}, Case{0.5f, -1.0f, 0.0f}, Case{1.0f, 1.0f, 0.0f}}) {
        reset_render_pass();
        draw_one(coloured_particle(3, c.life, Vec3{0.2f, 0.4f, 1.0f}, Vec3{10.0f, 20.0f, 30.0f}));
        const std::vector<RenderOp> ops = hudtest::recorded_ops();
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].op, call_list);
        EXPECT_EQ(ops[0].value, cross_id);
        EXPECT_NEAR(ops[0].matrix[0], c.cos_turn, 5e-4);  // degrees as the game converts them
        EXPECT_NEAR(ops[0].matrix[1], c.sin_turn, 5e-4);  // degrees as the game converts them
        EXPECT_EQ(ops[0].matrix[12], 10.0f);
        EXPECT_EQ(ops[0].matrix[14], 30.0f);
        EXPECT_NEAR(ops[0].color[2], c.life, 1e-6);
        EXPECT_NEAR(ops[0].color[0], 0.2f * c.life, 1e-6);
        // The draw pushes and pops its own matrix, leaving the stack depth as it found it.
        EXPECT_EQ(matrix_stack_depth, 0);
    }
}

// With list 3 and list2 40 the object comes from impostor row 1 at 3 * 150 + 40. Three circles
// follow at 20, 10 and 5 times life, and each takes one draw for a grey put into red and blue.
TEST_F(ParticleDrawTest, ObjectPuffDrawsItsObjectAndThreeGreyRingsOfHalvingSize) {
    Particle p = coloured_particle(8, 0.5f, Vec3{1.0f, 1.0f, 1.0f});
    p.list = 3;
    p.list2 = 40;
    p.scale[0] = p.scale[1] = 30.0f;
    TableDraws draws;
    draw_one(p);
    EXPECT_EQ(draws.taken(), 3u);
    const std::vector<RenderOp> ops = hudtest::recorded_ops();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].value, model_library.impostor_list_ids[1][3 * 150 + 40]);
    const float sizes[3] = {10.0f, 5.0f, 2.5f};  // 20, 10 and 5 times life
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ops[i + 1].value, circle_id);
        EXPECT_NEAR(x_scale(ops[i + 1]), sizes[i], 1e-4);
        // The i-th draw is read back from table entry i + 1.
        const float g = unit_from_draw(random_stream.random_table[i + 1]);
        EXPECT_FLOAT_EQ(ops[i + 1].color[0], g);
        EXPECT_FLOAT_EQ(ops[i + 1].color[2], g);
    }
    EXPECT_EQ(matrix_stack_depth, 0);
}

// One draw picks the object: table entry 1 modulo 150 indexes group 3 of impostor row 2, so each
// frame's draw can give a new object. The colour (1, 0, 0.5) is scaled by the tent at 0.8, which
// is 0.2.
TEST_F(ParticleDrawTest, FlickerObjectTakesANewObjectEveryFrame) {
    Particle p = coloured_particle(9, 0.8f, Vec3{1.0f, 0.0f, 0.5f});
    p.seed = 400;  // 40 degrees
    TableDraws draws;
    draw_one(p);
    EXPECT_EQ(draws.taken(), 1u);
    const std::vector<RenderOp> ops = hudtest::recorded_ops();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].value, model_library.impostor_list_ids[2][3 * 150 + random_stream.random_table[1] % 150]);
    EXPECT_NEAR(ops[0].color[0], 0.2f, 1e-6);  // the tent at 0.8
    EXPECT_NEAR(ops[0].color[2], 0.1f, 1e-6);
}

// Kind 10 draws at scale times life (4 at life 1, 2 at 0.5) and leaves the alpha already set. Kind
// 16 draws at scale times 1 − life (0 at birth, 3 at 0.25) with alpha 0.5. A nonzero list2 (808)
// changes neither the list called nor the result.
TEST_F(ParticleDrawTest, ListKindsShrinkOrGrowWithLifeInTheirMixedColour) {
    struct Case {
        int16_t kind;
        float life;
        int32_t list2;
        float scale;    // x scale of the call
        float colour0;  // red of the call; colour (1, 0, 0), blend (0, 0, 1)
        float alpha;    // -1: left as it was
    };
    const Case cases[] = {
        {10, 1.0f, 0, 4.0f, 0.0f, -1.0f},   // life x blend at life 1
        {10, 0.5f, 0, 2.0f, 0.25f, -1.0f},  // life x mix
        {16, 1.0f, 0, 0.0f, 1.0f, 0.5f},    // invisible at birth
        {16, 0.25f, 0, 3.0f, 0.25f, 0.5f},  // grows as it ages
        {16, 0.25f, 808, 3.0f, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.life << " " << c.list2);
        reset_render_pass();
        // Alpha is set before each draw so the cases can tell a kept alpha (0.9) from one the draw
        // writes.
        current_color[3] = 0.9f;
        Particle p = coloured_particle(c.kind, c.life, Vec3{1.0f, 0.0f, 0.0f});
        p.blend_colour[2] = 1.0f;
        p.scale[0] = p.scale[1] = p.scale[2] = 4.0f;
        p.list = 900;
        p.list2 = c.list2;
        draw_one(p);
        const std::vector<RenderOp> ops = hudtest::recorded_ops();
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].value, 900);
        EXPECT_NEAR(x_scale(ops[0]), c.scale, 1e-4);
        EXPECT_NEAR(ops[0].color[0], c.colour0, 1e-6);
        EXPECT_FLOAT_EQ(ops[0].color[3], c.alpha < 0.0f ? 0.9f : c.alpha);
    }
}

// With u = seed / 32767, the half size is 20 + 10u; seed 7000 gives 20 + 2.136 with
// sprite_texture_32. Below u 0.2 the texture is small texture 11 or 25 by the parity of the seeded
// table value, plus 2 × (seed mod 6). Seed 100 thus gives 11 + 8 or 25 + 8, that is 719 or 733.
TEST_F(ParticleDrawTest, SpriteQuadTakesItsSizeAndTextureFromTheSeed) {
    struct Case {
        int32_t seed;
        float half_size;
        uint32_t texture;
    };
    const int32_t low = 100;  // u below 0.2: an interference texture by the seeded table's parity
    const uint32_t low_texture = 700 + (seeded_value(low) % 2 == 0 ? 11 : 25) + 2 * (low % 6);
    const Case cases[] = {{7000, 20.0f + 10.0f * 7000.0f / 32767.0f, 601}, {low, 20.0f + 1000.0f / 32767.0f, low_texture}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        reset_render_pass();
        Particle p = coloured_particle(13, 0.25f, Vec3{1.0f, 0.0f, 0.0f}, Vec3{5.0f, 6.0f, 7.0f});
        p.blend_colour[1] = 1.0f;
        p.seed = c.seed;
        draw_one(p);
        const std::vector<RenderOp> ops = hudtest::recorded_ops();
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].op, draw_quad);
        EXPECT_EQ(ops[0].matrix[12], 5.0f);
        // Corner 0 is (−h, h), corner 1 lies at x h and corner 2 at y −h, while the texture
        // coordinates run from 0 to 1.
        const QuadCommand& q = quad_list[0];
        EXPECT_NEAR(q.corners[0][0], -c.half_size, 1e-4);
        EXPECT_NEAR(q.corners[0][1], c.half_size, 1e-4);
        EXPECT_NEAR(q.corners[1][0], c.half_size, 1e-4);
        EXPECT_NEAR(q.corners[2][1], -c.half_size, 1e-4);
        EXPECT_EQ(q.texcoords[1][0], 1.0f);
        EXPECT_EQ(q.texcoords[3][1], 1.0f);
        EXPECT_EQ(q.texture, c.texture);
        EXPECT_EQ(q.alpha_test, 1);
        EXPECT_FLOAT_EQ(q.alpha, 0.125f);  // half the tent
        EXPECT_FLOAT_EQ(q.color[0], 0.75f);  // mix at life 0.25, not dimmed
        EXPECT_FLOAT_EQ(q.color[1], 0.25f);
    }
}

// With the view hiding everything, the sprite records neither a render op nor a quad.
TEST_F(ParticleDrawTest, SpriteOutOfViewRecordsNothing) {
    view->hide_all();
    draw_one(coloured_particle(13, 0.5f, Vec3{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(queue_length.load(), 0u);
    EXPECT_EQ(quad_record_index, 0u);
}

// Each case pairs a life and a decay with the steps done so far (progress) and in all (total);
// life 0.01 with decay 0.05 leaves no step at all.
TEST_F(ParticleDrawTest, SpokeFanCountsTheStepsLeftAndHowFarItIs) {
    struct Case {
        float life, decay;
        int32_t progress, total;
    };
    const Case cases[] = {{0.5f, 0.05f, 5, 10}, {1.0f, 0.1f, 0, 10}, {0.25f, 0.01f, 18, 25}, {0.01f, 0.05f, 0, 0}};
    for (const Case& c : cases) {
        Particle p = coloured_particle(17, c.life, Vec3{1.0f, 1.0f, 1.0f});
        p.decay = c.decay;
        const SpokeFanSteps steps = count_spoke_fan_steps(p);
        EXPECT_EQ(steps.progress, c.progress) << c.life;
        EXPECT_EQ(steps.total, c.total) << c.life;
    }
    // No step left: no fan and no draw.
    Particle last = coloured_particle(17, 0.01f, Vec3{1.0f, 1.0f, 1.0f});
    last.decay = 0.05f;
    TableDraws draws;
    draw_one(last);
    EXPECT_EQ(draws.taken(), 0u);
    EXPECT_EQ(queue_length.load(), 0u);
}

// A decay below 0.001 stops the program with exit code 43526 instead of counting steps.
TEST_F(ParticleDrawTest, SpokeFanParticleWithATinyDecayEnds43526) {
    Particle p = coloured_particle(17, 0.5f, Vec3{1.0f, 1.0f, 1.0f});
    p.decay = 0.0009f;
    EXPECT_FATAL_EXIT(draw_one(p), 43526, "spoke-fan particle with a decay below 0.001");
}

// Kinds 0, 4, 11, 18, 29, 32 and an out-of-range 100 take no draw and record no render op, line
// point or quad. The stored life and position stay unchanged.
TEST_F(ParticleDrawTest, KindsWithoutADrawingDrawNothingAndChangeNothing) {
    for (int16_t kind : {int16_t(0), int16_t(4), int16_t(11), int16_t(18), int16_t(29), int16_t(32), int16_t(100)}) {
        SCOPED_TRACE(kind);
        Particle p = coloured_particle(kind, 0.5f, Vec3{1.0f, 1.0f, 1.0f}, Vec3{1.0f, 2.0f, 3.0f});
        TableDraws draws;
        const int32_t slot = draw_one(p);
        EXPECT_EQ(draws.taken(), 0u);
        EXPECT_EQ(queue_length.load(), 0u);
        EXPECT_EQ(line_buffer_index, 0);
        EXPECT_EQ(ambient_particles.quad_count, 0);
        EXPECT_EQ(effect_particles.particles[slot].life, 0.5f);
        EXPECT_EQ(effect_particles.particles[slot].position[1], 2.0f);
    }
}

// spawn_at_next copies the zone's origin into the particle at spawn. The draw adds that copy,
// (1000, −500), to the stored (1, 2), so moving the zone afterwards does not move the particle.
TEST_F(ParticleDrawTest, ParticleOfAZoneIsDrawnAtTheOriginItRecordedAtSpawn) {
    WorldZone zone(2);
    zone->header.origin[0] = 1000.0f;
    zone->header.origin[1] = -500.0f;
    const int32_t slot = spawn_at_next(&effect_particles, coloured_particle(3, 1.0f, Vec3{1, 1, 1}, Vec3{1.0f, 2.0f, 3.0f}), 2);
    zone->header.origin[0] = 7777.0f;  // moved since
    draw_particle(&effect_particles, slot);
    const std::vector<RenderOp> ops = hudtest::recorded_ops();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].matrix[12], 1001.0f);
    EXPECT_EQ(ops[0].matrix[13], -498.0f);
    EXPECT_EQ(effect_particles.particles[slot].position[0], 1.0f);  // stored position unchanged
}

// Ground of the landscape: every cell at raw height 1 x scale 100, less 50, on a base of 10. The
// ground counts only for a particle that follows it, over a zone built with a landscape of the
// relief variant that holds it.
TEST_F(ParticleDrawTest, ParticleFollowingTheLandscapeIsDrawnThreeAboveIt) {
    // Ground here is raw height 1 times scale 100, less 50, plus base 10, which is 60. The drawn z
    // is raised to at least ground + 3 only when the particle follows the landscape, the zone has
    // one, its variant is 1 and it holds the landscape: 61 draws at 63, 70 stays, and 2e7 comes
    // down to 1e7. If any of these fails, z is drawn as stored, even 2e7.
    WorldZone zone(5);
    Landscape* land = zone.give_even_landscape(100.0f);
    zone->header.base_height = 10.0f;
    struct Case {
        uint8_t follows, has_landscape, variant;
        bool holds_landscape;
        float z, drawn_z;
    };
    const Case cases[] = {
        {1, 1, 1, true, 61.0f, 63.0f},  {1, 1, 1, true, 70.0f, 70.0f},  {1, 1, 1, true, 2e7f, 1e7f},
        {0, 1, 1, true, 61.0f, 61.0f},  {1, 1, 0, true, 61.0f, 61.0f},  {1, 1, 0, true, 2e7f, 2e7f},
        {1, 0, 1, true, 61.0f, 61.0f},  {1, 1, 1, false, 61.0f, 61.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.follows) << int(c.has_landscape) << int(c.variant)
                                          << c.holds_landscape << " z " << c.z);
        zone->header.has_landscape = c.has_landscape;
        zone->header.landscape_variant = c.variant;
        zone->landscape = c.holds_landscape ? land : nullptr;
        reset_render_pass();
        Particle p = coloured_particle(3, 1.0f, Vec3{1, 1, 1}, Vec3{5.0f, 5.0f, c.z});
        p.follows_landscape = c.follows;
        const int32_t slot = spawn_at_next(&effect_particles, p, 5);
        draw_particle(&effect_particles, slot);
        EXPECT_EQ(hudtest::recorded_ops()[0].matrix[14], c.drawn_z);
        // The clearance moves only the drawn matrix; the stored z stays as spawned.
        EXPECT_EQ(effect_particles.particles[slot].position[2], c.z);
    }
    // The zone is left holding its landscape again after a case set it to null.
    zone->landscape = land;
}

}  // namespace
