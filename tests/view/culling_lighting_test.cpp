/*
 * Checks frustum plane extraction, sphere and distance tests, level-of-detail selection and mesh
 * culling against the shared world, and then lighting presets that are applied directly, recorded
 * into the render queue, or refused with a fatal exit. The Culling fixture builds the planes from
 * identity matrices, so the frustum is the cube from -1 to 1. It also clears culling_off,
 * draw_origin and eye_position, and the points each test passes are shifted by draw_origin. The
 * Lighting fixture puts back the frame preset after each test. Tests that change other globals,
 * such as look_at_point, deferred_draw_mode or the ship's frame flag, reset them before they end.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/meshes.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "view/culling.h"
#include "view/lighting.h"
#include "support/fatal_exit_line.h"
#include "support/gl_fixture.h"
#include "world/world.h"

namespace {

// Used as both the projection and the modelview matrix.
const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class Culling : public ::testing::Test {
protected:
    void SetUp() override {
        compute_frustum_planes(identity, identity, frustum_planes);
        world.culling_off = 0;
        for (float& c : world.draw_origin) c = 0.0f;
        eye_position = Vec3{};
    }
    // The resets are repeated so that a test that stops early does not leave culling off or an
    // offset origin behind.
    void TearDown() override {
        world.culling_off = 0;
        for (float& c : world.draw_origin) c = 0.0f;
    }
};

TEST_F(Culling, IdentityMatricesGiveTheUnitCubeInPlaneOrder) {
    // right x < 1, left x > -1, bottom y > -1, top y < 1, far z < 1, near z > -1
    const float expected[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
    // A plane (a, b, c, d) holds a point when ax + by + cz + d is positive. The right plane (-1,
    // 0, 0, 1) gives 1 - x.
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(frustum_planes[k][i], expected[k][i]) << k << "," << i;
}

TEST_F(Culling, PerspectivePlanesAreUnitAndHoldTheViewAxis) {
    float p[16], m[16];
    // glGetFloatv and gluPerspective need a current GL context.
    gltest::ensure_gl_context();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.0, 1.0, 1000.0);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    compute_frustum_planes(p, m, frustum_planes);
    // The planes are normalised, so a plane value is a distance and can be compared directly with
    // a radius.
    for (const float* plane : frustum_planes)
        EXPECT_NEAR(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2], 1.0f, 1e-5f);
    // The near plane is at 1 and the far plane at 1000 along -z. So -500 is inside, +500 is behind
    // the eye, and -1100 is past the far plane.
    float ahead[3] = {0, 0, -500}, behind[3] = {0, 0, 500}, beyond[3] = {0, 0, -1100};
    EXPECT_TRUE(test_sphere_in_frustum(&world, ahead, 1.0f));
    EXPECT_FALSE(test_sphere_in_frustum(&world, behind, 1.0f));
    EXPECT_FALSE(test_sphere_in_frustum(&world, beyond, 1.0f));
    float wide[3] = {0, 0, -1100};
    // A radius of 200 at -1100 reaches to -900, which is inside the far plane.
    EXPECT_TRUE(test_sphere_in_frustum(&world, wide, 200.0f)) << "a large sphere reaches back inside";
}

TEST_F(Culling, SphereTouchingAPlaneFromOutsideIsOutside) {
    float touching[3] = {2.0f, 0.0f, 0.0f};  // s = 1 - 2 = -1 for the right plane
    EXPECT_FALSE(test_sphere_in_frustum(&world, touching, 1.0f));
    float overlapping[3] = {2.0f, 0.0f, 0.0f};
    // Any radius larger than the distance of 1 overlaps the plane.
    EXPECT_TRUE(test_sphere_in_frustum(&world, overlapping, 1.0001f));
}

TEST_F(Culling, CullingOffShowsEverything) {
    // With culling off, even a point far outside with radius 0 counts as visible, whatever
    // draw_origin holds.
    world.culling_off = 1;
    world.draw_origin[0] = 100.0f;
    const float far_away[3] = {1e6f, 0.0f, 0.0f};
    EXPECT_TRUE(test_sphere_in_frustum(&world, far_away, 0.0f));
}

// Each test shifts its zone-local point by draw_origin and leaves the caller's point as it was,
// so asking twice gives the same answer.
TEST_F(Culling, EveryTestShiftsByDrawOriginOnceAndLeavesThePoint) {
    world.draw_origin[1] = 10.0f;
    float p[3] = {0.0f, 0.0f, 0.0f};
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(get_eye_distance(&world, p), 10.0f) << pass;
        EXPECT_FALSE(test_beyond_eye_distance(&world, p, 10.0f)) << "exactly at the limit, pass " << pass;
        EXPECT_TRUE(test_beyond_eye_distance(&world, p, 9.0f)) << pass;
        // A distance of 10 in steps of 1 would give level 10, but with a count of 8 it is clamped
        // to 7.
        EXPECT_EQ(compute_distance_lod(&world, 8, 0.0f, 1.0f, p), 7) << pass;
        // The unit cube holds (0, 0.5, 0) with a radius over 0.5 and not (0, 10, 0) with 8.
        EXPECT_FALSE(test_sphere_in_frustum(&world, p, 8.0f)) << pass;
        world.draw_origin[1] = 0.5f;
        EXPECT_TRUE(test_sphere_in_frustum(&world, p, 0.6f)) << pass;
        world.draw_origin[1] = 10.0f;
        EXPECT_EQ(p[0], 0.0f);
        EXPECT_EQ(p[1], 0.0f);
        EXPECT_EQ(p[2], 0.0f);
    }
}

TEST_F(Culling, DistanceLodStaysInRangeAndLeavesThePoint) {
    // The level is the distance past the sphere's surface divided by the step, clamped to
    // 0..count-1; the eye is at the origin. A NaN distance gives level 0.
    const struct { float x, radius, step; int32_t count, lod; } cases[] = {
        {50.0f, 100.0f, 10.0f, 8, 0},   // eye inside the sphere
        {150.0f, 100.0f, 10.0f, 8, 5},  // 50 beyond the surface
        {1e9f, 0.0f, 10.0f, 8, 7},      // clamped to count - 1
        {30.0f, 0.0f, 10.0f, 1, 0},
        {NAN, 0.0f, 10.0f, 8, 0},       // undefined distance
    };
    for (const auto& c : cases) {
        const float p[3] = {c.x, 0.0f, 0.0f};
        EXPECT_EQ(compute_distance_lod(&world, c.count, c.radius, c.step, p), c.lod) << c.x;
        if (!std::isnan(c.x)) {
            EXPECT_EQ(p[0], c.x);
        }
    }
}

// The table is reset first so the records used here start from their defaults.
TEST_F(Culling, MeshRecordsCulledOnlyWhenTheyTakePart) {
    reset_mesh_table();
    MeshRecord& tested = mesh_table[0];
    MeshRecord& untested = mesh_table[1];
    tested.zone_index = untested.zone_index = -1;
    tested.cull_test = 1;
    untested.cull_test = 0;
    untested.culled = 0;
    tested.centre[0] = untested.centre[0] = 50.0f;
    tested.centre[1] = tested.centre[2] = untested.centre[1] = untested.centre[2] = 0.0f;
    tested.radius = untested.radius = 1.0f;
    // A centre at x 50 lies well outside the unit cube, so only the record that takes part is
    // marked culled; the other keeps 0.
    cull_mesh_records(&world);
    EXPECT_EQ(tested.culled, 1);
    EXPECT_EQ(untested.culled, 0);
    world.draw_origin[0] = -50.0f;  // the record's own centre plus draw_origin
    cull_mesh_records(&world);
    EXPECT_EQ(tested.culled, 0);
    // Leaves the shared record out of culling again.
    tested.cull_test = 0;
}

// Puts back the frame preset that reset_lighting sets, as it was before the test.
class Lighting : public gltest::GlTest {
protected:
    // Captured when the fixture is built, before the test body runs.
    const int32_t saved_preset = current_light_preset;
    void TearDown() override {
        current_light_preset = saved_preset;
        GlTest::TearDown();
    }
};

void light_vector(GLenum light, GLenum what, float out[4]) { glGetLightfv(light, what, out); }

// The Lighting fixture restores the preset after each of its tests, so this also holds after those
// tests run.
TEST(LightingBeforeAnyLevel, FramePresetIsUnset) { EXPECT_EQ(current_light_preset, -1); }

TEST_F(Lighting, BridgeDamagePresetDoublesLightOnesGreenUnclamped) {
    init_lighting();
    reset_lighting();
    // reset_lighting selects preset 11.
    EXPECT_EQ(current_light_preset, 11);
    float centre[3] = {0, 0, 0};
    const float second[3] = {10, 0, 0}, colour[3] = {0.8f, 0.8f, 0.8f};
    apply_lighting_preset(&world, 4, centre, second, 1.0f, 0, colour, 1);
    float s[4];
    light_vector(GL_LIGHT1, GL_SPECULAR, s);
    // The colour's green of 0.8 is doubled to 1.6 and is not clamped to 1.
    EXPECT_FLOAT_EQ(s[0], 1.0f);
    EXPECT_FLOAT_EQ(s[1], 1.6f);
    EXPECT_FLOAT_EQ(s[2], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
}

TEST_F(Lighting, FramePresetMovesTheCentreAboveTheShip) {
    world.ship.pose.in_zone_frame = 0;
    world.ship.pose.ship_position.x = 12.0f;
    world.ship.pose.ship_position.y = -4.0f;
    world.ship.pose.ship_height = 100.0f;
    look_at_point.z = -1.0f;
    float centre[3] = {7, 7, 7};
    const float zero[3] = {0, 0, 0};
    // Preset 11 overwrites the caller's centre; x and y are taken from the ship's position.
    apply_lighting_preset(&world, 11, centre, zero, 1.0f, 0, zero, 1);
    EXPECT_EQ(centre[0], 12.0f);
    EXPECT_EQ(centre[1], -4.0f);
    EXPECT_FLOAT_EQ(centre[2], 433.3f);
    EXPECT_FLOAT_EQ(current_normal[2], -1.0f) << "the normal along the view";
    for (GLenum l : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) EXPECT_TRUE(glIsEnabled(l));
    look_at_point.z = 0.0f;
}

// Preset 11 with the ship in its zone's frame ends the program with code 1212 and this message.
TEST_F(Lighting, FramePresetInZoneFrameExits) {
    world.ship.pose.in_zone_frame = 1;
    float centre[3] = {0, 0, 0};
    const float zero[3] = {0, 0, 0};
    EXPECT_FATAL_EXIT(apply_lighting_preset(&world, 11, centre, zero, 1.0f, 0, zero, 1), 1212,
                      "frame light set with the ship in its zone's frame");
    world.ship.pose.in_zone_frame = 0;
}

TEST_F(Lighting, RecordedPresetBecomesALightSetupAndAnOp) {
    reset_render_pass();
    // With deferred drawing on, the call records a LightSetup and queues one apply_lighting op
    // instead of changing the GL state.
    deferred_draw_mode = 1;
    float centre[3] = {1, 2, 3};
    const float second[3] = {4, 5, 6}, colour[3] = {0.1f, 0.2f, 0.3f};
    apply_lighting_preset(&world, 5, centre, second, 40.0f, -70000, colour, 0);
    deferred_draw_mode = 0;
    ASSERT_EQ(queue_length.load(), 1u);
    EXPECT_EQ(render_queue[0].op, apply_lighting);
    EXPECT_EQ(light_record_index, 1u);
    const LightSetup& op = light_setup_list[0];
    EXPECT_EQ(op.preset_type, 5);
    EXPECT_EQ(op.phase_seed, -70000) << "kept unreduced";
    EXPECT_EQ(op.radius, 40.0f);
    EXPECT_EQ(op.centre[2], 3.0f);
    EXPECT_EQ(op.second_point[0], 4.0f);
    EXPECT_EQ(op.color[2], 0.3f);
    reset_render_pass();
}

TEST_F(Lighting, RecordedMazePresetReplayedAndPoppedLeavesTheLightsAsBefore) {
    init_lighting();
    glDisable(GL_LIGHTING);
    float centre[3] = {0, 0, 0};
    const float second[3] = {0, 0, 0}, colour[3] = {1, 1, 1};
    // The preset's light changes happen inside a pushed lighting attribute group, so popping it
    // restores lighting and light 0 to how they were before the call.
    glPushAttrib(GL_LIGHTING_BIT);
    apply_lighting_preset(&world, 5, centre, second, 10.0f, 3, colour, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    glPopAttrib();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

}  // namespace
