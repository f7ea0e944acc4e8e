// The shader stack while recording: stored states, the ops it records and its limits.
#include <gtest/gtest.h>

#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "layer_state_support.h"

namespace {

using GlShaderState = GlRecordingTest;

// A push of prog 0 in mode 1 is stored as mode 0 (fixed function). Prog 0 in mode 2 keeps its
// mode.
TEST_F(GlShaderState, ProgramZeroInModeOneIsFixedFunction) {
    push_shader_state(0, 1, 0.5f, 0.25f);
    push_shader_state(0, 2, 0.0f, 0.0f);
    EXPECT_EQ(shader_state_list[0].mode, 0);
    EXPECT_EQ(shader_state_list[1].mode, 2);
    EXPECT_EQ(shader_state_stack[0].mode, 0);
}

// Two pushes and two pops record four ops and store three states. The first pop re-applies A as a
// fresh state; the last pop records pop_to_base_shader and stores none.
TEST_F(GlShaderState, PushPushPopPopRecordsABThenAThenBase) {
    push_shader_state(7, 1, 0.5f, 0.25f);
    push_shader_state(300, 2, 1.5f, 2.5f);
    pop_shader_state();
    pop_shader_state();
    EXPECT_EQ(shader_stack_depth, 0);
    // queue_length is atomic, so it is read with load().
    ASSERT_EQ(queue_length.load(), 4u);
    EXPECT_EQ(render_queue[0].op, apply_shader);
    EXPECT_EQ(render_queue[1].op, apply_shader);
    EXPECT_EQ(render_queue[2].op, apply_shader);
    EXPECT_EQ(render_queue[3].op, pop_to_base_shader);
    EXPECT_EQ(shader_record_index, 3u);

    const ShaderState& a = shader_state_list[0];
    const ShaderState& b = shader_state_list[1];
    const ShaderState& again = shader_state_list[2];
    EXPECT_EQ(a.prog_value, 7);
    // push_shader_state takes no vertex selector, so vprog stays 0.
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
    // The copy of A stored for the pop is marked as not pushed.
    EXPECT_EQ(again.push_flag, 0);
}

// The stack holds 15 states. The 16th push exits with 115567, the same code as a pop of an empty
// stack.
TEST_F(GlShaderState, FifteenPushesFitTheSixteenthExits) {
    for (int i = 0; i < 15; ++i) push_shader_state(i + 1, 1, 0.0f, 0.0f);
    EXPECT_EQ(shader_stack_depth, 15);
    EXPECT_FATAL_EXIT(push_shader_state(99, 1, 0.0f, 0.0f), 115567, "shader state stack full");
}

TEST_F(GlShaderState, PopOfAnEmptyStackExits) {
    EXPECT_FATAL_EXIT(pop_shader_state(), 115567, "shader state popped from an empty stack");
}

// With deferred_draw_mode at 0 the op is not recorded but drawn at once, which exits with 333.
TEST_F(GlShaderState, OutsideAPassThePushedOpEndsTheProcess) {
    deferred_draw_mode = 0;
    EXPECT_FATAL_EXIT(push_shader_state(5, 1, 0.0f, 0.0f), 333, "replay-only op drawn at once");
    // The depth is set by hand so the pop gets past the empty-stack exit and reaches the op.
    shader_stack_depth = 1;
    EXPECT_FATAL_EXIT(pop_shader_state(), 333, "replay-only op drawn at once");
}

// Frame start checks the stack depth (555212) before the base mode range (3451234). The depth goes
// back to 0 so the second check can be reached.
TEST_F(GlShaderState, FrameStartWithAStateStillPushedExits) {
    deferred_draw_mode = 0;
    shader_stack_depth = 1;
    EXPECT_FATAL_EXIT(begin_render_frame(), 555212, "shader state stack not empty at frame start");
    shader_stack_depth = 0;
    current_shader_state.base_shader_mode = 4;
    EXPECT_FATAL_EXIT(begin_render_frame(), 3451234, "base shader mode outside 0 to 3");
    // Resets so that later tests do not start from base mode 4.
    reset_shader_state();
}

TEST_F(GlShaderState, ResetClearsTheContext) {
    // Nonzero values in every brace, so each field's return to 0 shows.
    current_shader_state = CurrentShaderState{3, 4, 2, 1};
    reset_shader_state();
    EXPECT_EQ(current_shader_state.base_prog_value, 0);
    EXPECT_EQ(current_shader_state.effects_prog_value, 0);
    EXPECT_EQ(current_shader_state.current_shader_mode, 0);
    EXPECT_EQ(current_shader_state.base_shader_mode, 0);
}

// The table gives the exit expected from return_to_base_shader for each pair of base and current
// mode. Base 2 or 3 with current 1 exits with 80820264. Base equal to current exits with a code of
// its own per mode. Base 9 fails the range check.
TEST_F(GlShaderState, BadModesEndTheProcess) {
    deferred_draw_mode = 0;
    ShaderState s{};
    s.mode = 4;
    EXPECT_FATAL_EXIT(apply_shader_state(s), 3451234, "shader mode outside 0 to 3");
    const struct {
        int32_t base, current, code;
        const char* text;
    } cases[] = {{0, 0, 80820266, "return to base shader mode 0"},
                 {2, 1, 80820264, "return to a base shader program not in use"},
                 {2, 2, 80820268, "return to base shader mode 2"},
                 {3, 1, 80820264, "return to a base shader program not in use"},
                 {3, 3, 80820267, "return to base shader mode 3"},
                 {9, 1, 3451234, "base shader mode outside 0 to 3"}};
    for (const auto& c : cases) {
        // The trace key joins both modes: base 2 with current 1 shows as 21.
        SCOPED_TRACE(c.base * 10 + c.current);
        current_shader_state.base_shader_mode = c.base;
        current_shader_state.current_shader_mode = c.current;
        EXPECT_FATAL_EXIT(return_to_base_shader(), c.code, c.text);
    }
    // -1 is outside 0 to 3 as well, and apply_base_shader_program checks it too.
    current_shader_state.base_shader_mode = -1;
    EXPECT_FATAL_EXIT(apply_base_shader_program(), 3451234, "base shader mode outside 0 to 3");
    reset_shader_state();
}

}  // namespace

// ---- Applying states on the main thread, with the game's programs ---------------------------

#include <GL/gl.h>

#include <array>

#include "gl/cached_lists.h"
#include "gl/gl_setup.h"
#include "gl/line_buffer.h"
#include "gl/shader_programs.h"
#include "gl/render_replay.h"
#include "support/gl_fixture.h"

namespace {

// Shader state is reset before and after each test, so modes and prog values do not leak between
// tests.
class GlShaderApply : public GlLayerContextTest<gltest::GlProgramTest> {
protected:
    void SetUp() override {
        GlLayerContextTest::SetUp();
        if (HasFatalFailure()) return;
        reset_shader_state();
    }
    void TearDown() override {
        reset_shader_state();
        GlLayerContextTest::TearDown();
    }
    // The handle of the program in use; 0 while fixed function is current.
    static GLhandleARB current_program() {
        return ext::glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
    }
    static int32_t uniform_i(int mode, int32_t location) {
        // -12345 is left in place if the read fails, so a failed read stands out from a real 0.
        GLint v = -12345;
        ext::glGetUniformivARB(program_table[mode], location, &v);
        return v;
    }
    static float uniform_f(int mode, int32_t location) {
        GLfloat v = -12345.0f;
        ext::glGetUniformfvARB(program_table[mode], location, &v);
        return v;
    }
    // The fragment-only program built for `prog`'s family, and uniforms read from any program.
    static GLhandleARB family_of(int32_t prog) { return family_programs[treatment_program_slot(prog)]; }
    // Like uniform_i, but for any program handle, such as a family program.
    static int32_t uniform_in(GLhandleARB program, int32_t location) {
        GLint v = -12345;
        ext::glGetUniformivARB(program, location, &v);
        return v;
    }
    static float uniform_f_in(GLhandleARB program, int32_t location) {
        GLfloat v = -12345.0f;
        ext::glGetUniformfvARB(program, location, &v);
        return v;
    }
};

// push_flag and any other fields stay zero from the value-initialised ShaderState.
ShaderState state(int32_t prog, int32_t vprog, int32_t mode, float f0, float f1) {
    ShaderState s{};
    s.prog_value = prog;
    s.vprog_value = vprog;
    s.mode = mode;
    s.l_f0 = f0;
    s.l_f1 = f1;
    return s;
}

TEST_F(GlShaderApply, ModeOneSelectsTheFragmentProgramAndItsUniforms) {
    // prog 500 picks its family's fragment-only program. prog, l_f0 and l_f1 are written into that
    // program.
    const GLhandleARB patterns = family_of(500);
    apply_shader_state(state(500, 0, 1, 0.5f, 0.25f));
    EXPECT_EQ(current_program(), patterns);
    EXPECT_EQ(current_shader_state.current_shader_mode, 1);
    EXPECT_EQ(uniform_in(patterns, prog_location), 500);
    EXPECT_EQ(uniform_f_in(patterns, l_f0_location), 0.5f);
    EXPECT_EQ(uniform_f_in(patterns, l_f1_location), 0.25f);

    // The same mode again selects no program while fixed function is current.
    ext::glUseProgramObjectARB(0);
    // current_shader_state already says mode 1, so this apply binds nothing, even though GL was
    // moved to fixed function behind its back.
    apply_shader_state(state(501, 0, 1, 0.0f, 0.0f));
    EXPECT_EQ(current_program(), 0u);
    // A value of the same family keeps the program; one of another family changes it.
    ext::glUseProgramObjectARB(patterns);
    // 502 is in 500's family (the same program), so only the uniforms change: prog 502 and l_f0
    // 0.75.
    apply_shader_state(state(502, 0, 1, 0.75f, 0.0f));
    EXPECT_EQ(current_program(), patterns);
    EXPECT_EQ(uniform_in(patterns, prog_location), 502);
    EXPECT_EQ(uniform_f_in(patterns, l_f0_location), 0.75f);
    // 12's family is another program, and the new program gets prog 12 as well.
    apply_shader_state(state(12, 0, 1, 0.0f, 0.0f));
    EXPECT_EQ(current_program(), family_of(12));
    EXPECT_NE(family_of(12), patterns);
    EXPECT_EQ(uniform_in(family_of(12), prog_location), 12);
    EXPECT_EQ(current_shader_state.current_shader_mode, 1);
}

// The switches that display lists set in whichever program is current, and l_f0 and l_f1,
// hold across the fragment-only programs as in one program.
TEST_F(GlShaderApply, SwitchesCarryOverBetweenFragmentPrograms) {
    apply_shader_state(state(5, 0, 1, 0.0f, 0.0f));
    // Set straight on the program in use, as a replayed list would.
    ext::glUniform1iARB(tex_enable_location, 1);  // as a list replayed now would
    ext::glUniform1iARB(dark_enable_location, 1);
    // Switching to 301's family carries texEnable and darkEnable over, while greyEnable stays at
    // its start-up 0.
    apply_shader_state(state(301, 0, 1, 0.0f, 0.0f));
    const GLhandleARB tints = family_of(301);
    EXPECT_EQ(current_program(), tints);
    EXPECT_EQ(uniform_in(tints, tex_enable_location), 1);
    EXPECT_EQ(uniform_in(tints, dark_enable_location), 1);
    EXPECT_EQ(uniform_in(tints, grey_enable_location), 0);

    ext::glUniform1iARB(tex_enable_location, 0);
    ext::glUniform1iARB(grey_enable_location, 1);
    // These l_f0 and l_f1 values are not read back here, because 503's state below brings its own
    // zeros.
    apply_shader_state(state(600, 0, 1, 0.25f, 0.5f));  // a family without l_f0 and l_f1
    // A trip through the vertex-only program does not lose the fragment switches.
    apply_shader_state(state(99, 4, 3, 0.0f, 0.0f));    // through the vertex-only program
    apply_shader_state(state(503, 0, 1, 0.0f, 0.0f));
    const GLhandleARB patterns = family_of(503);
    EXPECT_EQ(current_program(), patterns);
    EXPECT_EQ(uniform_in(patterns, tex_enable_location), 0);
    EXPECT_EQ(uniform_in(patterns, grey_enable_location), 1);
    EXPECT_EQ(uniform_in(patterns, dark_enable_location), 1);
    EXPECT_EQ(uniform_f_in(patterns, l_f0_location), 0.0f);

    // l_f0 and l_f1 set under a family that lacks them reach the next one that has them.
    apply_shader_state(state(600, 0, 1, 0.25f, 0.5f));
    // set_prog_value moves from 600's family to 500's. l_f0 and l_f1 set under 600 (0.25 and 0.5)
    // arrive there.
    set_prog_value(500);
    EXPECT_EQ(current_program(), patterns);
    EXPECT_EQ(uniform_in(patterns, prog_location), 500);
    EXPECT_EQ(uniform_f_in(patterns, l_f0_location), 0.25f);
    EXPECT_EQ(uniform_f_in(patterns, l_f1_location), 0.5f);
    // Setting uniforms a family lacks raises no GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// In mode 1, set_prog_value swaps family programs. In mode 2 it stays in the combined program and
// only writes prog there.
TEST_F(GlShaderApply, ProgValueChangesOnlyAFragmentOnlyProgram) {
    apply_shader_state(state(5, 0, 1, 0.0f, 0.0f));
    set_prog_value(50);
    EXPECT_EQ(current_program(), family_of(50));
    EXPECT_EQ(uniform_in(family_of(50), prog_location), 50);
    set_prog_value(5);
    EXPECT_EQ(current_program(), family_of(5));
    EXPECT_EQ(uniform_in(family_of(5), prog_location), 5);
    apply_shader_state(state(300, 0, 2, 0.0f, 0.0f));
    set_prog_value(50);
    EXPECT_EQ(current_program(), program_table[2]);
    EXPECT_EQ(uniform_i(2, prog_location), 50);
}

// A switch compiled into a display list is replayed in a state not known now: it names the
// generic program, as before there were family programs.
TEST_F(GlShaderApply, WhileAListIsCompiledTheGenericProgramIsChosen) {
    // While list_compile_guard is nonzero, every mode-1 state binds program_table[1] whatever its
    // family. Once cleared, the family program returns.
    list_compile_guard = 1;
    apply_shader_state(state(301, 0, 1, 0.0f, 0.0f));
    EXPECT_EQ(current_program(), program_table[1]);
    apply_shader_state(state(12, 0, 1, 0.0f, 0.0f));
    EXPECT_EQ(current_program(), program_table[1]);
    list_compile_guard = 0;
    apply_shader_state(state(12, 0, 1, 0.0f, 0.0f));
    EXPECT_EQ(current_program(), family_of(12));
}

TEST_F(GlShaderApply, ModeThreeSetsOnlyTheVertexSelector) {
    apply_shader_state(state(501, 0, 1, 0.5f, 0.5f));
    // Mode 3 writes only vprog in the vertex-only program, so the family program's prog and l_f0
    // keep the values set at 714.
    apply_shader_state(state(99, 6, 3, 0.9f, 0.9f));
    EXPECT_EQ(current_program(), program_table[3]);
    EXPECT_EQ(uniform_i(3, vprog_location), 6);
    EXPECT_EQ(uniform_in(family_of(501), prog_location), 501);
    EXPECT_EQ(uniform_f_in(family_of(501), l_f0_location), 0.5f);
    // Mode 0 binds program_table[0], which is handle 0, fixed function.
    apply_shader_state(state(0, 0, 0, 0.0f, 0.0f));
    EXPECT_EQ(current_program(), program_table[0]);
    EXPECT_EQ(current_shader_state.current_shader_mode, 0);
}

TEST_F(GlShaderApply, PushedStatesReplayThenTheBaseProgramReturns) {
    current_shader_state.base_shader_mode = 1;
    current_shader_state.base_prog_value = 501;
    // Frame start applies base mode 1 with prog 501, so 501's family program is current.
    begin_render_frame();
    const GLhandleARB base = family_of(501);
    EXPECT_EQ(current_program(), base);
    EXPECT_EQ(uniform_in(base, prog_location), 501);

    record_while_replaying([] {
        // prog 0 in mode 1 is stored as fixed function (see ProgramZeroInModeOneIsFixedFunction).
        push_shader_state(0, 1, 0.0f, 0.0f);  // fixed function
    });
    EXPECT_EQ(current_program(), 0u);
    EXPECT_EQ(current_shader_state.current_shader_mode, 0);
    record_while_replaying([] {
        pop_shader_state();
        // The pop returns to base; then B (mode 2) is pushed, and C is pushed and popped, leaving
        // B applied again.
        push_shader_state(300, 2, 1.5f, 2.5f);
        push_shader_state(55, 1, 0.5f, 0.25f);
        pop_shader_state();
    });
    // Back to the first push (mode 2) with its values.
    EXPECT_EQ(current_program(), program_table[2]);
    EXPECT_EQ(uniform_i(2, prog_location), 300);
    EXPECT_EQ(uniform_f(2, l_f1_location), 2.5f);
    EXPECT_EQ(shader_replay_index, 3u);
    record_while_replaying([] { pop_shader_state(); });
    // The last pop returns to the base program. l_f0 and l_f1 there are 0, not the 1.5 and 0.5 of
    // the popped states.
    EXPECT_EQ(current_program(), base);
    EXPECT_EQ(uniform_in(base, prog_location), 501);
    EXPECT_EQ(uniform_f_in(base, l_f0_location), 0.0f);
    EXPECT_EQ(uniform_f_in(base, l_f1_location), 0.0f);
    EXPECT_EQ(current_shader_state.current_shader_mode, 1);
}

float eye_for_test[3] = {1.5f, -2.0f, 30.0f};
// Stands in for replay_hooks.read_eye_position and hands out eye_for_test.
void read_test_eye(float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = eye_for_test[i];
}

TEST_F(GlShaderApply, FrameStartResetsJobsAndSetsTheEyeUniforms) {
    render_job_counter = 200;
    line_buffer_index = 300;
    array_op_count = 5;
    render_job_count[40] = 9;
    current_shader_state.base_shader_mode = 2;
    current_shader_state.base_prog_value = 3;
    replay_hooks.read_eye_position = read_test_eye;
    begin_render_frame();
    replay_hooks.read_eye_position = nullptr;
    // Frame start clears the job and buffer counters. render_job_counter starts again at 31, not
    // 0.
    EXPECT_EQ(render_job_counter, 31);
    EXPECT_EQ(line_buffer_index, 0);
    EXPECT_EQ(array_op_count, 0u);
    EXPECT_EQ(render_job_count[40], 0);
    EXPECT_EQ(current_program(), program_table[2]);
    EXPECT_EQ(uniform_i(2, prog_location), 3);
    // The eye from the hook lands in glep0 to glep2 of the combined program; glep3 is 0.
    EXPECT_EQ(uniform_f(2, glep_locations[0]), 1.5f);
    EXPECT_EQ(uniform_f(2, glep_locations[1]), -2.0f);
    EXPECT_EQ(uniform_f(2, glep_locations[2]), 30.0f);
    EXPECT_EQ(uniform_f(2, glep_locations[3]), 0.0f);
}

// Texture on and off set "texEnable" in the program in use; with fixed function in use a set
// would only raise a GL error, while a list being compiled keeps it for the program it runs under.
TEST_F(GlShaderApply, TextureSwitchActsInAProgramOrAListAndRaisesNoErrorWithout) {
    const GLuint list = glGenLists(1);
    ext::glUseProgramObjectARB(0);
    // Drains earlier errors so the checks below see only errors raised by these calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    // With fixed function in use, on and off set nothing and raise no error.
    gl_texture_on();
    gl_texture_off();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Compiled into the list, texture-on sets texEnable in whatever program calls the list. Here
    // that is program 1, with texEnable at 0 just before.
    open_guarded_list(list);
    gl_texture_on();
    close_guarded_list();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ext::glUseProgramObjectARB(program_table[1]);
    ext::glUniform1iARB(tex_enable_location, 0);
    glCallList(list);
    EXPECT_EQ(uniform_i(1, tex_enable_location), 1);
    gl_texture_off();
    EXPECT_EQ(uniform_i(1, tex_enable_location), 0);
    gl_texture_on();
    EXPECT_EQ(uniform_i(1, tex_enable_location), 1);
    gl_texture_off();
    ext::glUseProgramObjectARB(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteLists(list, 1);
}

// The frame starts from the fragment-only base program, as every level does; a line drawn
// later under the vertex program fades with its distance from the eye given at frame start,
// wherever in the world the camera stands.
TEST_F(GlShaderApply, VertexProgramFadesFromTheEyeGivenAtFrameStart) {
    // Unit 1 (vtnrt) white: k.r = 1; unit 2 (vtn1) clear: nothing taken off. A vertex colour
    // of 0.6 becomes 0.6 / 3 + 0.6 = 0.8, alpha 1, before the fade f.
    const uint8_t white[4] = {255, 255, 255, 255};
    // Unit 1 gets white and unit 2 gets clear, as the comment above the table needs for a colour
    // of 0.8.
    const uint8_t clear[4] = {0, 0, 0, 0};
    const GLuint textures[2] = {gltest::make_nearest_texture(1, 1, white), gltest::make_nearest_texture(1, 1, clear)};
    for (int unit = 1; unit <= 2; ++unit) {
        ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit - 1]);
    }
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    // Every case starts its frame from the base program of 501's family.
    current_shader_state.base_shader_mode = 1;
    current_shader_state.base_prog_value = 501;
    const struct {
        const char* what;
        bool perspective;   // a frustum with near 1 and far 40,000, else no projection
        float camera[3];    // the view at frame start looks from here down -z
        float eye[3];       // the eye the frame start reads
        float depth;        // the quad's distance in front of the camera
        float fade;         // f: 1 at the eye, 0 from 3000 on
    } cases[] = {
        {"at the eye", false, {0, 0, 0}, {0, 0, 0}, 0, 1.0f},
        {"1500 beside the eye", false, {0, 0, 0}, {1500, 0, 0}, 0, 0.5f},
        {"3000 above the eye", false, {0, 0, 0}, {0, 0, 3000}, 0, 0.0f},
        {"camera far from the origin, lines at the eye", false, {5000, -3000, 800}, {5000, -3000, 800}, 0, 1.0f},
        {"camera far from the origin, eye 1500 aside", false, {5000, -3000, 800}, {5000, -1500, 800}, 0, 0.5f},
        // The view's corners project to (+-w, +-w, w) with w = 1000: sqrt(3) x 1000 from the eye.
        {"perspective from far off, lines 1000 ahead", true, {5000, -3000, 800}, {5000, -3000, 800}, 1000, 0.42265f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (c.perspective) glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 40000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(-c.camera[0], -c.camera[1], -c.camera[2]);
        // begin_render_frame reads this eye through the hook; the camera only sets the modelview.
        for (int i = 0; i < 3; ++i) eye_for_test[i] = c.eye[i];
        replay_hooks.read_eye_position = read_test_eye;
        while (glGetError() != GL_NO_ERROR) {
        }
        begin_render_frame();
        replay_hooks.read_eye_position = nullptr;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(current_program(), family_of(501));
        EXPECT_EQ(current_shader_state.current_shader_mode, 1);
        // Both programs with the vertex shader hold the same eye.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(uniform_f(2, glep_locations[i]), uniform_f(3, glep_locations[i]));

        // Mode 3 with prog 0 still selects the vertex-only program; only mode 1 turns prog 0 into
        // fixed function.
        record_while_replaying([] { push_shader_state(0, 3, 0.0f, 0.0f); });
        EXPECT_EQ(current_program(), program_table[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        // With near 1 and sides at ±1, the frustum's half-width at a given depth equals that
        // depth, so a quad of half-size depth fills the view. Without projection, ±1 is the whole
        // clip square.
        const float half = c.perspective ? c.depth : 1.0f;  // the quad fills the view
        glColor4f(0.6f, 0.6f, 0.6f, 1.0f);
        glBegin(GL_QUADS);
        for (const auto& corner : {std::array{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
            glVertex3f(c.camera[0] + corner[0] * half, c.camera[1] + corner[1] * half, c.camera[2] - c.depth);
        glEnd();
        record_while_replaying([] { pop_shader_state(); });
        EXPECT_EQ(current_program(), family_of(501));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const gltest::Rgba8 p = gltest::read_pixel(32, 32);
        // The fade falls linearly: 1500 from the eye gives 1 - 1500/3000 = 0.5, so r ≈ 0.8 × 0.5 ×
        // 255 = 102. In the perspective case, 1 - 1732/3000 ≈ 0.42265.
        EXPECT_NEAR(p.r, 0.8f * c.fade * 255.0f, 2.0f);
        EXPECT_NEAR(p.b, 0.8f * c.fade * 255.0f, 2.0f);
        EXPECT_NEAR(p.a, c.fade * 255.0f, 2.0f);
    }
    glDeleteTextures(2, textures);
}


}  // namespace
