// GL wrappers while recording: the software matrix stack, the colour, the lighting guard and
// the ops they record.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "layer_state_support.h"

namespace {

using GlWrappers = GlRecordingTest;

// The angle uses 0.017452778 per degree, so 90 degrees gives about 1.57075 and a cosine of about
// 4.63e-5 rather than zero.
TEST_F(GlWrappers, RotateUsesTheShortPiAndKeepsTheAxisUnnormalised) {
    rotate_matrix(90.0f, 0.0f, 0.0f, 1.0f);
    // theta = 90 x 0.017452778 = 1.57075..., not pi / 2.
    EXPECT_FLOAT_EQ(current_matrix[0], std::cos(90.0f * 0.017452778f));
    EXPECT_NEAR(current_matrix[0], 0.0000463f, 0.0000005f);
    EXPECT_FLOAT_EQ(current_matrix[1], std::sin(90.0f * 0.017452778f));
    // The matrix is column-major: element 1 is sin and element 4 is -sin for a turn about z.
    EXPECT_FLOAT_EQ(current_matrix[4], -current_matrix[1]);

    // Reset first, so the second turn is not composed onto the first.
    load_identity_current_matrix();
    rotate_matrix(30.0f, 0.0f, 0.0f, 2.0f);
    const float s = std::sin(30.0f * 0.017452778f);
    // With the axis (0, 0, 2) left unnormalised, the sine terms double.
    EXPECT_FLOAT_EQ(current_matrix[1], 2.0f * s);
    EXPECT_FLOAT_EQ(current_matrix[4], -2.0f * s);
}

TEST_F(GlWrappers, ProductFollowsGlMultMatrixOrder) {
    // current = T(1, 2, 3) x S(2, 3, 4): scale first, then translate.
    translate_matrix(1.0f, 2.0f, 3.0f);
    scale_matrix(2.0f, 3.0f, 4.0f);
    // Column-major, with the translation in elements 12 to 14 and untouched by the scale.
    const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    EXPECT_EQ(0, std::memcmp(current_matrix, expected, sizeof expected));

    float m[16];
    make_translation_matrix(5.0f, 0.0f, 0.0f, m);
    // The new matrix multiplies on the right, so its translation passes through the x scale of 2
    // already in current.
    multiply_current_matrix(m);
    EXPECT_EQ(current_matrix[12], 11.0f);  // 1 + 2 x 5
}

// The comparison is bitwise: pop must restore the exact saved floats, not nearly equal ones.
TEST_F(GlWrappers, PushPopRestoresTheMatrixBitForBit) {
    rotate_matrix(33.3f, 0.3f, 0.5f, 0.7f);
    float saved[16];
    std::memcpy(saved, current_matrix, sizeof saved);
    push_matrix();
    translate_matrix(0.1f, 0.2f, 0.3f);
    rotate_matrix(-71.0f, 1.0f, 0.0f, 0.0f);
    pop_matrix();
    EXPECT_EQ(0, std::memcmp(saved, current_matrix, sizeof saved));
    EXPECT_EQ(matrix_stack_depth, 0);
}

TEST_F(GlWrappers, MatrixStackIsBounded) {
    // Filling the stack to capacity makes the next push exit with code 12801.
    for (int i = 0; i < matrix_stack_capacity; ++i) push_matrix();
    EXPECT_FATAL_EXIT(push_matrix(), 12801, "recorded matrix stack overflow");
    // The depth is forced to zero, so the pop meets an empty stack and exits with 12802.
    matrix_stack_depth = 0;
    EXPECT_FATAL_EXIT(pop_matrix(), 12802, "recorded matrix stack underflow");
}

// set_gl_color changes only red, green and blue. set_gl_color4 also sets alpha. Neither records an
// op.
TEST_F(GlWrappers, SetColourKeepsAlphaAndRecordsNothing) {
    current_color[3] = 0.75f;
    set_gl_color(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(current_color[0], 0.1f);
    EXPECT_EQ(current_color[2], 0.3f);
    EXPECT_EQ(current_color[3], 0.75f);
    set_gl_color4(0.4f, 0.5f, 0.6f, 0.7f);
    EXPECT_EQ(current_color[3], 0.7f);
    EXPECT_EQ(queue_length.load(), 0u);
}

// Each wrapper records one op, in call order. The parameter is checked only for the cap ops, the
// colour-mask flags sit in extra, and the list number sits in value.
TEST_F(GlWrappers, StateWrappersRecordTheirOps) {
    enable_gl_cap(GL_BLEND);
    disable_gl_cap(GL_FOG);
    enable_depth_write();
    disable_depth_write();
    set_color_mask(1, 0, 1, 0);
    call_display_list(42);
    const struct {
        uint8_t op;
        int32_t param;
    } expected[] = {{enable_cap, GL_BLEND}, {disable_cap, GL_FOG}, {depth_write_on, 0},
                    {depth_write_off, 0},   {color_mask, 0},       {call_list, 0}};
    ASSERT_EQ(queue_length.load(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(render_queue[i].op, expected[i].op);
        if (expected[i].op == enable_cap || expected[i].op == disable_cap) {
            EXPECT_EQ(render_queue[i].param, expected[i].param);
        }
    }
    const uint8_t flags[4] = {1, 0, 1, 0};
    EXPECT_EQ(0, std::memcmp(render_queue[4].extra, flags, 4));
    EXPECT_EQ(render_queue[5].value, 42);
}

// Enabling before any disable exits with 3413. Disable sets the guard to 1, a second disable exits
// with 3412, and enable sets it back to 0. Only the two successful calls are recorded.
TEST_F(GlWrappers, LightingGuard) {
    EXPECT_FATAL_EXIT(enable_lighting_guarded(), 3413, "lighting turned on without being turned off");
    disable_lighting_guarded();
    EXPECT_EQ(lighting_off_guard, 1);
    EXPECT_FATAL_EXIT(disable_lighting_guarded(), 3412, "lighting turned off twice");
    enable_lighting_guarded();
    EXPECT_EQ(lighting_off_guard, 0);
    ASSERT_EQ(queue_length.load(), 2u);
    EXPECT_EQ(render_queue[0].op, disable_cap);
    EXPECT_EQ(render_queue[0].param, GL_LIGHTING);
    EXPECT_EQ(render_queue[1].op, enable_cap);
    EXPECT_EQ(render_queue[1].param, GL_LIGHTING);
}

// The recorded matrix is current x T(1, 2, 3) x S(2): element 12 is 10 + 1 = 11, and element 0 is
// the scale 2. Current and the stack depth stay unchanged.
TEST_F(GlWrappers, ListAtPointCarriesItsOwnMatrixAndLeavesTheStack) {
    translate_matrix(10.0f, 0.0f, 0.0f);
    draw_list_at_point(77, Vec3{1.0f, 2.0f, 3.0f}, Vec3{2.0f, 2.0f, 2.0f});
    ASSERT_EQ(queue_length.load(), 1u);
    const RenderOp& e = render_queue[0];
    EXPECT_EQ(e.op, call_list);
    EXPECT_EQ(e.value, 77);
    EXPECT_EQ(e.matrix[0], 2.0f);
    EXPECT_EQ(e.matrix[12], 11.0f);
    EXPECT_EQ(e.matrix[14], 3.0f);
    EXPECT_EQ(current_matrix[12], 10.0f);
    EXPECT_EQ(matrix_stack_depth, 0);
}

TEST(GlThread, OnlyTheOwningThreadMayCallGl) {
    EXPECT_TRUE(gl_calls_allowed());  // the main thread owns it from the start
    bool on_other = true;
    std::thread([&] { on_other = gl_calls_allowed(); }).join();
    EXPECT_FALSE(on_other);

    bool bound_other = false;
    std::thread([&] {
        // Binding on another thread moves ownership there, so the main thread loses it until it
        // binds again.
        bind_gl_thread();
        bound_other = gl_calls_allowed();
    }).join();
    EXPECT_TRUE(bound_other);
    EXPECT_FALSE(gl_calls_allowed());
    bind_gl_thread();
    EXPECT_TRUE(gl_calls_allowed());
}

}  // namespace
