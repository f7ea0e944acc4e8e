// The camera: eye and target of every type for fixed ship poses, the chase smoothing, the view
// hold of the high chase, the landscape clearance, and the matrix that reaches GL.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>

#include "gl/gl_wrappers.h"
#include "gl/view_state.h"
#include "hud/camera.h"
#include "math/rect.h"
#include "support/gl_fixture.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr float tol = 1e-3f;

void expect_vec3(Vec3 v, float x, float y, float z, float t = tol) {
    EXPECT_NEAR(v.x, x, t);
    EXPECT_NEAR(v.y, y, t);
    EXPECT_NEAR(v.z, z, t);
}

// A World with the ship at (1000, 2000), height 300, heading (0.6, 0.8), over no landscape;
// eye and target at the origin (a level's first call); the camera's kept values restored after.
class CameraTest : public ::testing::Test {
protected:
    std::unique_ptr<World> w = std::make_unique<World>();
    GameMode saved_mode = game_mode;
    uint32_t saved_frame = frame_counter;
    Vec3 saved[4] = {eye_position, look_at_point, last_view_eye, last_view_target};

    void SetUp() override {
        PlayerShip& s = w->ship;
        s.pose.ship_position.x = 1000.0f;
        s.pose.ship_position.y = 2000.0f;
        s.pose.ship_height = 300.0f;
        s.pose.ship_heading = Vec2{0.6f, 0.8f};
        s.pose.ship_zone = 0;
        game_mode = GameMode::goal;
        frame_counter = 0;
        eye_position = look_at_point = last_view_eye = last_view_target = Vec3{};
    }
    void TearDown() override {
        game_mode = saved_mode;
        frame_counter = saved_frame;
        eye_position = saved[0];
        look_at_point = saved[1];
        last_view_eye = saved[2];
        last_view_target = saved[3];
    }
    CameraView view(int32_t type, float zoom) {
        w->camera_type = static_cast<CameraType>(type);
        return compute_camera_view(w.get(), zoom);
    }
};

TEST_F(CameraTest, EveryTypePlacesEyeAndTargetForAFixedPose) {
    struct Case {
        int16_t mode;
        int32_t type;
        float zoom;
        Vec3 eye, target;      // kept
        Vec3 view_eye, up;     // loaded
    };
    const Vec3 ship{1000.0f, 2000.0f, 300.0f};
    const Case cases[] = {
        // Chases from a level's first call: placed at the desired eye at once.
        {0, 4, 0.5f, {550.0f, 1400.0f, 2050.0f}, ship, {550.0f, 1400.0f, 2050.0f}, {0, 0, 1}},
        {0, 4, 0.1f, {703.0f, 1604.0f, 1455.0f}, ship, {703.0f, 1604.0f, 1455.0f}, {0, 0, 1}},  // zoom 0.33
        {1, 4, 0.8f, {595.0f, 1460.0f, 1750.0f}, ship, {595.0f, 1460.0f, 1750.0f}, {0, 0, 1}},  // 0.45, capped
        {0, 5, 0.5f, {250.0f, 1000.0f, 800.0f}, ship, {250.0f, 1000.0f, 800.0f}, {0, 0, 1}},
        {1, 5, 0.9f, {-200.0f, 400.0f, 1100.0f}, ship, {-200.0f, 400.0f, 1100.0f}, {0, 0, 1}},  // zoom 0.8
        {0, 6, 0.5f, {250.0f, 1000.0f, 400.0f}, ship, {250.0f, 1000.0f, 400.0f}, {0, 0, 1}},
        {0, 6, 0.1f, {775.0f, 1700.0f, 330.0f}, ship, {775.0f, 1700.0f, 330.0f}, {0, 0, 1}},    // zoom 0.15
        {0, 6, 1.5f, {-500.0f, 0.0f, 500.0f}, ship, {-500.0f, 0.0f, 500.0f}, {0, 0, 1}},        // zoom 1.0
        // Fly-over and top view: the zoom as given.
        {0, 8, 0.5f, {1000.0f, 2000.0f, 301.0f}, ship, {999.7f, 1999.6f, 301.0f}, {1, 0, 0}},
        {0, 8, 2.0f, {1000.0f, 2000.0f, 301.0f}, ship, {998.8f, 1998.4f, 301.0f}, {1, 0, 0}},
        {1, 10, 0.5f, {1000.0f, 2000.0f, 1800.0f}, ship, {1000.0f, 2000.0f, 1800.0f}, {-1, 0, 0}},
        {0, 10, 0.2f, {1000.0f, 2000.0f, 1650.0f}, ship, {1000.0f, 2000.0f, 1650.0f}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.type << " zoom " << c.zoom);
        game_mode = static_cast<GameMode>(c.mode);
        eye_position = look_at_point = Vec3{};
        const CameraView v = view(c.type, c.zoom);
        expect_vec3(eye_position, c.eye.x, c.eye.y, c.eye.z);
        expect_vec3(look_at_point, c.target.x, c.target.y, c.target.z);
        ASSERT_EQ(v.kind, camera_view_look_at);
        expect_vec3(v.eye, c.view_eye.x, c.view_eye.y, c.view_eye.z);
        expect_vec3(v.target, ship.x, ship.y, ship.z);
        expect_vec3(v.up, c.up.x, c.up.y, c.up.z);
    }
}

TEST_F(CameraTest, TurningViewLooksStraightDownAndTurnsADegreeAFrame) {
    for (uint32_t frame : {0u, 5u, 365u, 725u, 359u}) {
        frame_counter = frame;
        const CameraView v = view(7, 2.5f);
        EXPECT_EQ(v.kind, camera_view_turning);
        EXPECT_FLOAT_EQ(v.turn_degrees, float(frame % 360));
        expect_vec3(v.translation, -1000.0f, -2000.0f, -302.5f);
        expect_vec3(eye_position, 1000.0f, 2000.0f, 302.5f);
        expect_vec3(look_at_point, 1000.0f, 2000.0f, 300.0f);
    }
}

TEST_F(CameraTest, UnknownTypeLoadsNothingAndKeepsTheValues) {
    eye_position = Vec3{1, 2, 3};
    look_at_point = Vec3{4, 5, 6};
    EXPECT_EQ(view(0, 0.5f).kind, camera_view_identity);
    EXPECT_EQ(view(9, 0.5f).kind, camera_view_identity);
    expect_vec3(eye_position, 1, 2, 3);
    expect_vec3(look_at_point, 4, 5, 6);
}

TEST_F(CameraTest, ChaseFollowsWithAGainBetweenPointTwoAndPointFourFive) {
    // W = (0, 0, 2): the eye's way has a component of 1.224 along it (gain 0.2974); the target's
    // 132.97, capped at 3.1415 (gain 0.45).
    eye_position = Vec3{0.0f, 0.0f, 2.0f};
    look_at_point = Vec3{};
    view(5, 0.5f);
    expect_vec3(eye_position, 74.35792f, 297.43168f, 239.35048f);
    expect_vec3(look_at_point, 221.16388f, 442.32775f, 66.34916f);
    // W pointing away from both ways: gain 0.2 for each.
    eye_position = Vec3{0.0f, 0.0f, -100.0f};
    look_at_point = Vec3{0.0f, 0.0f, 0.0f};
    view(5, 0.5f);
    expect_vec3(eye_position, 50.0f, 200.0f, 80.0f);
    expect_vec3(look_at_point, 200.0f, 400.0f, 60.0f);
}

TEST_F(CameraTest, CallingTwiceAdvancesTheSmoothingTwice) {
    eye_position = Vec3{0.0f, 0.0f, -100.0f};
    look_at_point = Vec3{};
    view(6, 0.5f);
    const Vec3 once = eye_position;
    view(6, 0.5f);
    EXPECT_GT(eye_position.x, once.x);
    EXPECT_LT(eye_position.x, 250.0f);
}

TEST_F(CameraTest, HighChaseHoldsItsViewUntilEyeOrTargetDriftsMoreThanOne) {
    // The eye sits at its desired point; the target is half a unit off the ship and moves 0.225.
    const Vec3 eye{550.0f, 1400.0f, 2050.0f};
    const Vec3 target{1000.5f, 2000.0f, 300.0f};
    eye_position = eye;
    look_at_point = target;
    last_view_eye = eye;
    last_view_target = target;
    CameraView v = view(4, 0.5f);
    expect_vec3(look_at_point, 1000.275f, 2000.0f, 300.0f);
    expect_vec3(v.target, 1000.5f, 2000.0f, 300.0f);
    expect_vec3(v.eye, eye.x, eye.y, eye.z);
    expect_vec3(last_view_target, 1000.5f, 2000.0f, 300.0f);
    // A kept target more than 1.0 away: the view jumps to the new values.
    eye_position = eye;
    look_at_point = target;
    last_view_target = Vec3{1002.0f, 2000.0f, 300.0f};
    v = view(4, 0.5f);
    expect_vec3(v.target, 1000.275f, 2000.0f, 300.0f);
    expect_vec3(last_view_target, 1000.275f, 2000.0f, 300.0f);
    expect_vec3(last_view_eye, eye.x, eye.y, eye.z);
    // The low chase holds nothing.
    eye_position = eye;
    look_at_point = target;
    last_view_target = target;
    v = view(5, 0.5f);
    expect_vec3(v.target, look_at_point.x, look_at_point.y, look_at_point.z);
    expect_vec3(last_view_target, target.x, target.y, target.z);
}

TEST_F(CameraTest, InfectionHighChaseCapsANewlyLoadedEyeAt1750) {
    game_mode = GameMode::infection;
    eye_position = Vec3{595.0f, 1460.0f, 1900.0f};
    look_at_point = Vec3{1000.0f, 2000.0f, 300.0f};
    last_view_eye = Vec3{};
    view(4, 0.8f);
    EXPECT_FLOAT_EQ(eye_position.z, 1750.0f);
    EXPECT_FLOAT_EQ(last_view_eye.z, 1750.0f);
    // Under the floor: raised to 0.
    w->ship.pose.ship_height = -3000.0f;
    eye_position = Vec3{0.0f, 0.0f, -2000.0f};
    look_at_point = Vec3{0.0f, 0.0f, -3000.0f};
    view(4, 0.8f);
    EXPECT_FLOAT_EQ(eye_position.z, 0.0f);
}

// The ship's zone with a relief landscape over a 6250 arena at origin (200, 500): ground of
// height 0.25 everywhere (50 above the zone floor at scale 400) and 0.5 (150) in the cells
// under the desired eyes of the low and high chase.
class CameraClearanceTest : public CameraTest {
protected:
    // One zone and landscape for the suite: a landscape is 17 MB, a zone 29 MB.
    static Zone* zone;
    static Landscape* land;

    static void SetUpTestSuite() {
        zone = new Zone();
        land = allocate_landscape();
        for (int32_t k = 0; k < landscape_cell_count; ++k) {
            land->cells[k].flags = cell_ground;
            land->heights[k] = 0.25f;
        }
        make_square_around(&zone->header.arena_rect, Vec2{}, 3125.0f);
        raise_cell(Vec2{250.0f - 200.0f, 1000.0f - 500.0f});
        raise_cell(Vec2{550.0f - 200.0f, 1400.0f - 500.0f});
    }
    static void TearDownTestSuite() {
        delete_landscape(land);
        delete zone;
        land = nullptr;
        zone = nullptr;
    }
    static void raise_cell(Vec2 p) {
        const RectRecord& r = zone->header.arena_rect;
        land->heights[landscape_index(lookup_landscape_column(r, p.x), lookup_landscape_row(r, p.y))] = 0.5f;
    }

    void SetUp() override {
        CameraTest::SetUp();
        ASSERT_NE(land, nullptr);
        ZoneHeader& h = zone->header;
        h.origin[0] = 200.0f;
        h.origin[1] = 500.0f;
        h.has_landscape = 1;
        h.landscape_variant = 1;
        land->height_scale = 400.0f;
        zone->landscape = land;
        w->zone_slots[0] = zone;
    }
    void TearDown() override {
        w->zone_slots[0] = nullptr;
        zone->landscape = nullptr;
        CameraTest::TearDown();
    }
};
Zone* CameraClearanceTest::zone = nullptr;
Landscape* CameraClearanceTest::land = nullptr;

TEST_F(CameraClearanceTest, ChasesClearTheLandscapeUnderTheDesiredEye) {
    struct Case {
        int32_t type;
        uint8_t relief, zone_local, outside;
        float scale;
        float eye_z;
    };
    const Case cases[] = {
        {5, 1, 0, 0, 400.0f, 800.0f + 150.0f},   // the raised cell, zone-local
        {4, 1, 0, 0, 400.0f, 2050.0f + 75.0f},   // half the height
        {6, 1, 0, 0, 400.0f, 400.0f},            // no clearance
        {5, 0, 0, 0, 400.0f, 800.0f},            // flat landscape
        {5, 1, 1, 0, 400.0f, 800.0f + 50.0f},    // ship already zone-local: sampled at D
        {5, 1, 0, 1, 400.0f, 800.0f + 50.0f},    // ship over no zone: sampled at D
        {5, 1, 0, 0, 5000.0f, 800.0f + 450.0f},  // scale capped at 1000
        {5, 1, 0, 0, 100.0f, 800.0f},            // 50 at scale 100: not above the offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " relief " << int(c.relief) << " local "
                                        << int(c.zone_local) << " outside " << int(c.outside) << " scale " << c.scale);
        zone->header.landscape_variant = c.relief;
        w->ship.pose.in_zone_frame = c.zone_local;
        w->ship_outside_zones = c.outside;
        land->height_scale = c.scale;
        eye_position = look_at_point = Vec3{};
        view(c.type, 0.5f);
        EXPECT_NEAR(eye_position.z, c.eye_z, tol);
    }
}

TEST_F(CameraClearanceTest, NoLandscapeOrNoZoneAddsNothing) {
    zone->header.has_landscape = 0;
    view(5, 0.5f);
    EXPECT_FLOAT_EQ(eye_position.z, 800.0f);
    zone->header.has_landscape = 1;
    w->ship.pose.ship_zone = -1;
    eye_position = look_at_point = Vec3{};
    view(5, 0.5f);
    EXPECT_FLOAT_EQ(eye_position.z, 800.0f);
}

TEST_F(CameraClearanceTest, FollowAddsTheClearanceEveryCall) {
    // Already at the desired eye (no pull): each call lifts the eye by another 150.
    eye_position = Vec3{250.0f, 1000.0f, 800.0f};
    look_at_point = Vec3{1000.0f, 2000.0f, 300.0f};
    view(5, 0.5f);
    EXPECT_NEAR(eye_position.z, 950.0f, tol);
    // Pulled back by 0.2 of the 150 above the desired height, then lifted by 150.
    view(5, 0.5f);
    EXPECT_NEAR(eye_position.z, 950.0f - 0.2f * 150.0f + 150.0f, 0.01f);
}

class CameraGl : public gltest::GlTest {};

TEST_F(CameraGl, LoadsTheViewAndKeepsMatricesAndViewport) {
    auto w = std::make_unique<World>();
    w->ship.pose.ship_position.x = 1000.0f;
    w->ship.pose.ship_position.y = 2000.0f;
    w->ship.pose.ship_height = 300.0f;
    w->ship.pose.ship_heading = Vec2{0.6f, 0.8f};
    const GameMode saved_mode = game_mode;
    const uint32_t saved_frame = frame_counter;
    game_mode = GameMode::goal;
    glMatrixMode(GL_PROJECTION);
    gluPerspective(60.0, 1.0, 1.0, 40000.0);
    // Look-at: the matrix gluLookAt makes from the kept eye.
    w->camera_type = CameraType::low_chase;
    eye_position = look_at_point = Vec3{};
    viewport_width = viewport_height = 0;
    set_camera_view(w.get(), 0.5f);
    double expected[16];
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(250.0, 1000.0, 800.0, 1000.0, 2000.0, 300.0, 0.0, 0.0, 1.0);
    glGetDoublev(GL_MODELVIEW_MATRIX, expected);
    glPopMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(view_modelview_matrix[i], expected[i], 1e-4) << i;
    EXPECT_NE(view_projection_matrix[0], 1.0);
    EXPECT_EQ(viewport_width, target_width);
    EXPECT_EQ(viewport_height, target_height);
    EXPECT_EQ(view_viewport[2], target_width);
    // Turning: a turn of frame mod 360 about z, then the translation.
    w->camera_type = CameraType::turning_down;
    frame_counter = 450;
    set_camera_view(w.get(), 2.0f);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(-1000.0f, -2000.0f, -302.0f);
    glGetDoublev(GL_MODELVIEW_MATRIX, expected);
    glPopMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(view_modelview_matrix[i], expected[i], 1e-3) << i;
    game_mode = saved_mode;
    frame_counter = saved_frame;
    eye_position = look_at_point = Vec3{};
}

}  // namespace
