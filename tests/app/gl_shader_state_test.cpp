// The shader stack while recording: stored states, the ops it records and its limits.
#include <gtest/gtest.h>

#include "app/gl/shader_state.h"
#include "gl_layer_state.h"

namespace {

class GlShaderState : public GlLayerTest {
protected:
    void SetUp() override {
        GlLayerTest::SetUp();
        deferred_draw_mode = 1;
    }
};

// Program 0 pushed with mode 1 is stored as mode 0, both in the recorded list and on the stack,
// while program 0 with mode 2 keeps its mode.
TEST_F(GlShaderState, ProgramZeroInModeOneIsFixedFunction) {
    push_shader_state(0, 1, 0.5f, 0.25f);
    push_shader_state(0, 2, 0.0f, 0.0f);
    EXPECT_EQ(shader_state_list[0].mode, 0);
    EXPECT_EQ(shader_state_list[1].mode, 2);
    EXPECT_EQ(shader_state_stack[0].mode, 0);
}

// Two pushes and two pops record four ops. Each push applies its own state. The first pop applies
// the state below it again, stored as a third list entry with push_flag 0. The last pop leaves
// depth 0 and records a return to the base shader instead of a stored state.
TEST_F(GlShaderState, PushPushPopPopRecordsABThenAThenBase) {
    push_shader_state(7, 1, 0.5f, 0.25f);
    push_shader_state(300, 2, 1.5f, 2.5f);
    pop_shader_state();
    pop_shader_state();
    EXPECT_EQ(shader_stack_depth, 0);
    ASSERT_EQ(queue_length.load(), 4u);
    EXPECT_EQ(render_queue[0].op, apply_shader);
    EXPECT_EQ(render_queue[1].op, apply_shader);
    EXPECT_EQ(render_queue[2].op, apply_shader);
    EXPECT_EQ(render_queue[3].op, pop_to_base_shader);
    // Three stored states: A, B and the re-applied A. The pop to base adds none.
    EXPECT_EQ(shader_record_index, 3u);

    const ShaderState& a = shader_state_list[0];
    const ShaderState& b = shader_state_list[1];
    const ShaderState& again = shader_state_list[2];
    EXPECT_EQ(a.prog_value, 7);
    EXPECT_EQ(a.vprog_value, 0);
    EXPECT_EQ(a.mode, 1);
    EXPECT_EQ(a.push_flag, 1);
    EXPECT_EQ(a.l_f0, 0.5f);
    EXPECT_EQ(a.l_f1, 0.25f);
    EXPECT_EQ(b.prog_value, 300);
    EXPECT_EQ(b.mode, 2);
    EXPECT_EQ(again.prog_value, 7);
    EXPECT_EQ(again.mode, 1);
    EXPECT_EQ(again.l_f0, 0.5f);
    EXPECT_EQ(again.push_flag, 0);
}

// The stack holds 15 states. The 16th push ends the process with 115567, the same code as the pop
// of an empty stack below.
TEST_F(GlShaderState, FifteenPushesFitTheSixteenthExits) {
    for (int i = 0; i < 15; ++i) push_shader_state(i + 1, 1, 0.0f, 0.0f);
    EXPECT_EQ(shader_stack_depth, 15);
    EXPECT_FATAL_EXIT(push_shader_state(99, 1, 0.0f, 0.0f), 115567);
}

TEST_F(GlShaderState, PopOfAnEmptyStackExits) {
    EXPECT_FATAL_EXIT(pop_shader_state(), 115567);
}

// With deferred drawing off, recording is refused with code 333. Depth is set to 1 so that the pop
// is not the empty-stack case.
TEST_F(GlShaderState, OutsideAPassThePushedOpEndsTheProcess) {
    deferred_draw_mode = 0;
    EXPECT_FATAL_EXIT(push_shader_state(5, 1, 0.0f, 0.0f), 333);
    shader_stack_depth = 1;
    EXPECT_FATAL_EXIT(pop_shader_state(), 333);
}

// The reset zeroes all four fields of the current context: both programs and both modes.
TEST_F(GlShaderState, ResetClearsTheContext) {
    current_shader_state = CurrentShaderState{3, 4, 2, 1};
    reset_shader_state();
    EXPECT_EQ(current_shader_state.base_prog_value, 0);
    EXPECT_EQ(current_shader_state.effects_prog_value, 0);
    EXPECT_EQ(current_shader_state.current_shader_mode, 0);
    EXPECT_EQ(current_shader_state.base_shader_mode, 0);
}

// Mode 4 passed to apply exits with 3451234. For return_to_base_shader, the exit code depends on
// the base and current mode pair. For example, base 2 with current 1 and base 3 with current 1
// both give 80820264, and an unknown base of 9 gives 3451234.
TEST_F(GlShaderState, BadModesEndTheProcess) {
    deferred_draw_mode = 0;
    ShaderState s{};
    s.mode = 4;
    EXPECT_FATAL_EXIT(apply_shader_state(s), 3451234);
    const struct {
        int32_t base, current, code;
    } cases[] = {{0, 0, 80820266}, {2, 1, 80820264}, {2, 2, 80820268},
                 {3, 1, 80820264}, {3, 3, 80820267}, {9, 1, 3451234}};
    for (const auto& c : cases) {
        // The trace label packs the pair as two digits; base 3 with current 1 reads 31.
        SCOPED_TRACE(c.base * 10 + c.current);
        current_shader_state.base_shader_mode = c.base;
        current_shader_state.current_shader_mode = c.current;
        EXPECT_FATAL_EXIT(return_to_base_shader(), c.code);
    }
    current_shader_state.base_shader_mode = -1;
    EXPECT_FATAL_EXIT(apply_base_shader_program(), 3451234);
    // Clears the -1 base mode set just above.
    reset_shader_state();
}

}  // namespace
