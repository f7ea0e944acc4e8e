// Screen-anchored list drawing while recording: where the recorded list call lands in the
// window, its scale, turn and colour, and the caller's matrix afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "hud/screen_lists.h"
#include "hud_test_support.h"
#include "models/shapes/shape_library.h"

namespace {

// Gives every test a 640 x 480 kept view and a caller matrix that is not the identity (a rotation
// followed by a translation), so a drawer that reads or leaves behind that matrix shows up in the
// checks.
class ScreenTextLists : public GlRecordingTest {
protected:
    void SetUp() override {
        GlRecordingTest::SetUp();
        hudtest::set_kept_view(640, 480);
        rotate_matrix(35.0f, 1.0f, 0.0f, 0.0f);  // a camera matrix the drawers must ignore
        translate_matrix(5.0f, -9.0f, 100.0f);
        // The snapshot is taken after both transforms, so the later comparison covers the whole
        // composed caller matrix.
        std::memcpy(caller_matrix, current_matrix, sizeof caller_matrix);
    }
    void TearDown() override {
        // The arrow test writes 41 into triangle_list[0]; this puts back the value captured when
        // the fixture was built.
        triangle_list[0] = saved_triangle_list;
        GlRecordingTest::TearDown();
    }
    void expect_caller_matrix_back() {
        // A bytewise compare, so any drift left by the drawer's own transforms fails here, not
        // just a wrong matrix.
        EXPECT_EQ(0, std::memcmp(current_matrix, caller_matrix, sizeof caller_matrix));
        // Depth zero means every push the drawer made was popped again.
        EXPECT_EQ(matrix_stack_depth, 0);
    }
    float caller_matrix[16];
    // A default member initialiser runs when the fixture is constructed, before SetUp, so it
    // captures the value the library holds before any test touches it.
    int32_t saved_triangle_list = triangle_list[0];
};

TEST_F(ScreenTextLists, ListLandsOnTheWindowPointAtDepth500) {
    struct Case {
        float fx, fy;
    };
    for (const Case c : {Case{0.5f, 0.5f}, Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{0.93f, 0.9f}}) {
        // Clears the recording between cases, so the size check below sees only this case's two
        // ops.
        reset_render_pass();
        draw_list_at_screen_point(77, c.fx, c.fy);
        const auto ops = hudtest::recorded_ops();
        ASSERT_EQ(ops.size(), 2u);
        EXPECT_EQ(ops[0].op, modelview_mode);
        EXPECT_EQ(ops[1].op, call_list);
        EXPECT_EQ(ops[1].value, 77);
        const hudtest::WindowPoint p = hudtest::window_point_of(ops[1]);
        EXPECT_NEAR(p.x, 640.0 * c.fx, 0.01);
        // Fractions count down from the top, so window y is 479 - 480 * fy; the centre 0.5 gives
        // 239, the same point the next test expects.
        EXPECT_NEAR(p.y, 479.0 - 480.0 * c.fy, 0.01);
        // A translation z of -500 puts the list 500 units in front of the eye, whatever the camera
        // matrix holds.
        EXPECT_NEAR(ops[1].matrix[14], -500.0f, 0.01f);
        // Unscaled, unturned.
        EXPECT_FLOAT_EQ(ops[1].matrix[0], 1.0f);
        EXPECT_FLOAT_EQ(ops[1].matrix[5], 1.0f);
        EXPECT_FLOAT_EQ(ops[1].matrix[1], 0.0f);
        expect_caller_matrix_back();
    }
}

TEST_F(ScreenTextLists, ListOnScreenIsScaledAndColoured) {
    // The arguments are the scales (15, 15, 1), list 12, the screen fraction (0.5, 0.5) and the
    // colour (0, 0.4, 0), matched one for one by the checks below.
    draw_list_on_screen(15.0f, 15.0f, 1.0f, 12, 0.5f, 0.5f, 0.0f, 0.4f, 0.0f);
    const auto calls = hudtest::recorded_list_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, 12);
    EXPECT_FLOAT_EQ(calls[0].matrix[0], 15.0f);
    EXPECT_FLOAT_EQ(calls[0].matrix[5], 15.0f);
    EXPECT_FLOAT_EQ(calls[0].matrix[10], 1.0f);  // the depth extent is kept
    EXPECT_FLOAT_EQ(calls[0].color[0], 0.0f);
    EXPECT_FLOAT_EQ(calls[0].color[1], 0.4f);
    EXPECT_FLOAT_EQ(calls[0].color[2], 0.0f);
    const hudtest::WindowPoint p = hudtest::window_point_of(calls[0]);
    // 0.5 * 640 = 320 and 479 - 0.5 * 480 = 239.
    EXPECT_NEAR(p.x, 320.0, 0.01);
    EXPECT_NEAR(p.y, 239.0, 0.01);
    expect_caller_matrix_back();
}

TEST_F(ScreenTextLists, RotatedArrowIsTheTriangleListTurnedCounterClockwise) {
    // Gives the triangle list a recognisable number so its call can be picked out; TearDown
    // restores it.
    triangle_list[0] = 41;
    draw_rotated_list_on_screen(90.0f, 2.5f, 15.0f, 1.0f, 0.93f, 0.9f, 1.0f, 1.0f, 1.0f);
    const auto calls = hudtest::recorded_list_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, 41);
    // The list's x axis now points up the screen and its y axis to the left, each scaled.
    EXPECT_NEAR(calls[0].matrix[0], 0.0f, 1e-3f);
    // A 90-degree turn makes column 0 (cos, sin) * 2.5 = (0, 2.5) and column 1 (-sin, cos) * 15 =
    // (-15, 0) in the column-major matrix.
    EXPECT_NEAR(calls[0].matrix[1], 2.5f, 1e-3f);
    EXPECT_NEAR(calls[0].matrix[4], -15.0f, 1e-3f);
    EXPECT_NEAR(calls[0].matrix[5], 0.0f, 1e-2f);
    const hudtest::WindowPoint p = hudtest::window_point_of(calls[0]);
    EXPECT_NEAR(p.x, 640.0 * 0.93, 0.01);
    expect_caller_matrix_back();
}

TEST_F(ScreenTextLists, AnchorIgnoresTheCameraButFollowsTheProjection) {
    draw_list_at_screen_point(5, 0.25f, 0.25f);
    const float x_wide = hudtest::recorded_list_calls()[0].matrix[12];
    // A narrower field of view puts the same window point nearer the view axis.
    reset_render_pass();
    // Doubling the two focal terms narrows the field of view, so reaching the same window fraction
    // needs half the eye-space x offset.
    view_projection_matrix[0] *= 2.0;
    view_projection_matrix[5] *= 2.0;
    draw_list_at_screen_point(5, 0.25f, 0.25f);
    const float x_narrow = hudtest::recorded_list_calls()[0].matrix[12];
    EXPECT_NEAR(x_narrow, x_wide * 0.5f, 1e-2f);
}

}  // namespace
