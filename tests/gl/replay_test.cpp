// Record and replay under a real GL context: scenes drawn at once and recorded from a second
// thread while the main thread replays give the same pixels; the ops that exist only in a
// pass draw what the same GL calls made directly draw.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <cmath>
#include <functional>
#include <vector>

#include "gl/gl_setup.h"
#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/meshes.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "gl/stencil_pass.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "layer_state_support.h"
#include "support/gl_fixture.h"

namespace {

using Pixels = std::vector<uint8_t>;

constexpr int W = 64, H = 64;

// The list names are shared by every test here. Zero means not built yet, and
// make_shared_gl_objects uses that as its once-only guard.
GLuint triangle_list = 0, square_list = 0;
GLuint checker_texture = 0;

// Key function passed to the seeded quad emitters, tracing key 5 as 5 * 7919 = 39595, 39595 %
// 32768 = 6827. Results lie between -32767 and 32767, and a negative key gives a negative result
// because % keeps the dividend's sign. key * 7919 must fit in int32_t, so |key| must stay below
// about 271,000.
int32_t replay_seeded_for_test(int32_t key) { return (key * 7919) % 32768; }

// Builds the triangle list, the textured square list and the checker texture. The early return on
// a nonzero triangle_list makes later SetUps reuse the stored names instead of generating new
// ones.
void make_shared_gl_objects() {
    if (triangle_list) return;
    triangle_list = glGenLists(1);
    // GL_COMPILE records the calls without drawing them, so building the lists leaves the
    // framebuffer untouched.
    glNewList(triangle_list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    glVertex3f(-0.5f, -0.5f, 0.0f);
    glVertex3f(0.5f, -0.4f, 0.0f);
    glVertex3f(0.0f, 0.6f, 0.0f);
    glEnd();
    glEndList();
    square_list = glGenLists(1);
    glNewList(square_list, GL_COMPILE);
    // The square spans ±0.25 on x and y, and its texture coordinates cover the whole texture once,
    // 0 to 1 on each axis.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-0.25f, -0.25f, 0.0f);
    glTexCoord2f(1, 0);
    glVertex3f(0.25f, -0.25f, 0.0f);
    glTexCoord2f(1, 1);
    glVertex3f(0.25f, 0.25f, 0.0f);
    glTexCoord2f(0, 1);
    glVertex3f(-0.25f, 0.25f, 0.0f);
    glEnd();
    glEndList();

    // 8 x 8: colours by position, alpha 0 in one corner cell block (for the alpha test).
    uint8_t texels[8 * 8 * 4];
    // For texel x=3, y=2 this gives r 96, g 64, b 255 (3+2 is odd) and alpha 255 (x is not below
    // 3). Texel (1,1) gets alpha 0.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* t = texels + 4 * (y * 8 + x);
            // x and y reach at most 7, so 32 * 7 = 224 and the casts never wrap.
            t[0] = static_cast<uint8_t>(32 * x);
            t[1] = static_cast<uint8_t>(32 * y);
            t[2] = static_cast<uint8_t>(((x + y) & 1) ? 255 : 64);
            t[3] = (x < 3 && y < 5) ? 0 : 255;
        }
    // make_nearest_texture receives 8 x 8 RGBA texels, 4 bytes each, row by row from y = 0.
    checker_texture = gltest::make_nearest_texture(8, 8, texels);
}

// Every test here starts from the same GL state. After the base setup, the fixture builds the
// shared objects, loads a fixed projection and sets a slightly turned modelview.
class GlReplay : public GlLayerContextTest<gltest::GlTest> {
protected:
    void SetUp() override {
        GlLayerContextTest::SetUp();
        // A fatal failure in the base SetUp stops here, before any GL call is made.
        if (HasFatalFailure()) return;
        make_shared_gl_objects();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // This ortho maps x and y in [-1, 1] straight onto the frame and keeps z in [-2, 2]. It
        // also gives z_ndc = -0.5 * z, so z 0.5 is nearer than z -0.5.
        glOrtho(-1.0, 1.0, -1.0, 1.0, -2.0, 2.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The 10-degree turn about z is part of the modelview that run_recorded_pass snapshots and
        // restores. Tests that need axis-aligned geometry call glLoadIdentity first.
        glRotatef(10.0f, 0.0f, 0.0f, 1.0f);
        // With GL_ALPHA_TEST on, only fragments with alpha above 0.1 pass, so the checker's
        // alpha-0 corner block is cut out.
        glAlphaFunc(GL_GREATER, 0.1f);
    }

    // Copies the W x H RGBA block at the origin, 4 bytes per pixel, in rows of W pixels starting
    // at the bottom row.
    Pixels frame() { return gltest::read_pixels_rgba(0, 0, W, H); }
    // Depth and stencil are cleared as well, so depth-tested scenes and the stencil comparisons
    // start from the clear values.
    void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); }
};

// The pass protocol of the game frame: the recording starts from GL's matrix and colour, the
// worker records `scene` while this thread replays, then the modelview matrix is restored.
void run_recorded_pass(const std::function<void()>& scene) {
    // The modelview is saved before the pass, so whatever the replayed ops leave in GL's matrix is
    // undone for the test's next draw.
    float saved[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, saved);
    // This has to come before recording, because the worker starts from this snapshot. That is why
    // a pass draws in GL's current colour (see APassStartsFromGlsColourNotFromTheLastRecordings).
    load_software_state_from_gl();
    // The tests read pixels straight after run_recorded_pass, relying on this call returning only
    // after the replay has drawn.
    record_while_replaying(scene);
    // The modelview stack is selected before loading because the replayed ops may leave another
    // matrix mode current.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(saved);
}

// Counts pixels with any nonzero RGB byte and ignores alpha, so a frame of black pixels gives 0
// whatever their alpha.
size_t lit_pixels(const Pixels& p) {
    size_t n = 0;
    for (size_t i = 0; i < p.size(); i += 4)
        if (p[i] | p[i + 1] | p[i + 2]) ++n;
    return n;
}

// ---- Scenes that draw the same at once and recorded ------------------------------------

void scene_lists() {
    // Each scene is run once drawing at once and once under recording. It sets the colour itself
    // so both runs start from the same colour.
    set_gl_color4(1.0f, 1.0f, 1.0f, 1.0f);
    // With depth testing on, the draw order and the z values matter. The blue square, moved by the
    // nested scale and translate, must pass or fail the test the same way in both runs.
    enable_gl_cap(GL_DEPTH_TEST);
    push_matrix();
    translate_matrix(-0.3f, 0.2f, 0.0f);
    scale_matrix(0.9f, 0.7f, 1.0f);
    set_gl_color(1.0f, 0.2f, 0.1f);
    call_display_list(triangle_list);
    push_matrix();
    // The negative x scale mirrors the square. The z scale and the 0.3 shift move it off z = 0, so
    // the depth test compares real values.
    scale_matrix(-1.0f, 1.3f, 0.5f);
    translate_matrix(0.4f, 0.1f, 0.3f);
    set_gl_color(0.2f, 0.3f, 0.9f);
    call_display_list(square_list);
    pop_matrix();
    pop_matrix();
    // With depth writes off, the green square is still tested but leaves the depth buffer
    // unchanged. Later draws over it therefore compare against the older depths.
    disable_depth_write();
    push_matrix();
    translate_matrix(0.3f, -0.3f, 0.5f);
    set_gl_color(0.1f, 0.8f, 0.3f);
    call_display_list(square_list);
    pop_matrix();
    enable_depth_write();
    set_gl_color(0.9f, 0.9f, 0.2f);
    draw_list_at_point(static_cast<int32_t>(square_list), Vec3{-0.5f, -0.6f, 0.2f}, Vec3{0.5f, 1.5f, 1.0f});
    disable_gl_cap(GL_DEPTH_TEST);
    disable_lighting_guarded();
    set_gl_color(0.5f, 0.5f, 0.5f);
    call_display_list(square_list);
    enable_lighting_guarded();
    push_matrix();
    translate_matrix(0.6f, 0.6f, 0.0f);
    call_display_list(triangle_list);  // lit with the default light model: dark
    pop_matrix();
    disable_gl_cap(GL_LIGHTING);
    // The mask (1,0,1,1) writes red, blue and alpha only. The 0.7 grey square therefore adds red
    // and blue while green keeps what was below.
    set_color_mask(1, 0, 1, 1);
    set_gl_color(0.7f, 0.7f, 0.7f);
    push_matrix();
    translate_matrix(-0.6f, 0.6f, 0.0f);
    call_display_list(square_list);
    pop_matrix();
    // Restoring the mask matters because GL keeps it after the scene, and glClear honours the
    // colour mask.
    set_color_mask(1, 1, 1, 1);
}

void scene_quads() {
    // crt_srand gets the same seed each time the scene runs, so emitters drawing from that stream
    // see the same values in the direct and the recorded run.
    crt_srand(31337);
    set_gl_color4(1.0f, 1.0f, 1.0f, 1.0f);
    const Vec3 white{1.0f, 1.0f, 1.0f};
    const Vec3 tint{0.9f, 0.6f, 0.3f};
    // The emitters fill 0.5-wide cells of the lower half row by row. The upper half gets the
    // stack, two rect commands, a list at (0.75, 0.25) and a list at (-0.75, 0.75), all turned by
    // the fixture's rotation.
    emit_quad(checker_texture, Vec3{-1.0f, -1.0f, 0}, Vec3{-1.0f, -0.5f, 0}, Vec3{-0.5f, -0.5f, 0},
              Vec3{-0.5f, -1.0f, 0}, white, 1.0f);
    emit_quad_oriented(2, checker_texture, Vec3{-0.5f, -1.0f, 0}, Vec3{-0.5f, -0.5f, 0},
                       Vec3{0.0f, -0.5f, 0}, Vec3{0.0f, -1.0f, 0}, tint, 1.0f);
    emit_quad_tiled(1, checker_texture, Vec3{0.0f, -1.0f, 0}, Vec3{0.0f, -0.5f, 0},
                    Vec3{0.5f, -0.5f, 0}, Vec3{0.5f, -1.0f, 0}, white, Vec2{2.0f, 3.0f});
    emit_quad_window(checker_texture, Vec3{0.5f, -1.0f, 0}, Vec3{0.5f, -0.5f, 0},
                     Vec3{1.0f, -0.5f, 0}, Vec3{1.0f, -1.0f, 0}, 0.5f, tint, 0.25f, 0.5f);
    emit_quad_window_oriented(3, checker_texture, Vec3{-1.0f, -0.5f, 0}, Vec3{-1.0f, 0.0f, 0},
                              Vec3{-0.5f, 0.0f, 0}, Vec3{-0.5f, -0.5f, 0}, 0.5f, white, 0.5f, 0.0f);
    emit_quad_random_window(checker_texture, Vec3{-0.5f, -0.5f, 0}, Vec3{-0.5f, 0.0f, 0},
                            Vec3{0.0f, 0.0f, 0}, Vec3{0.0f, -0.5f, 0}, 0.5f, tint);
    emit_quad_jittered(checker_texture, Vec3{0.0f, -0.5f, 0}, Vec3{0.0f, 0.0f, 0},
                       Vec3{0.5f, 0.0f, 0}, Vec3{0.5f, -0.5f, 0}, white);
    emit_quad_seeded_window(replay_seeded_for_test, checker_texture, Vec3{0.5f, -0.5f, 0},
                            Vec3{0.5f, 0.0f, 0}, Vec3{1.0f, 0.0f, 0}, Vec3{1.0f, -0.5f, 0}, 0.5f,
                            12, tint, 1.0f);
    // The depth test is on just for the stack emitter and is switched off again before the rect
    // commands.
    enable_gl_cap(GL_DEPTH_TEST);
    emit_quad_stack(replay_seeded_for_test, checker_texture, Vec3{-1.0f, 0.0f, 0}, Vec3{-1.0f, 0.5f, 0},
                    Vec3{-0.5f, 0.5f, 0}, Vec3{-0.5f, 0.0f, 0}, 0.5f, 5, white, 3, 0.1f, -0.5f);
    disable_gl_cap(GL_DEPTH_TEST);
    // One RectRecord is reused: each make_rect fills it before the command built from it is
    // appended.
    RectRecord r;
    make_rect(&r, -0.5f, 0.0f, 0.0f, 0.5f);
    append_quad_command(r, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{1, 1, 1}, 0.0f,
                        checker_texture, 1.0f, 1);
    make_rect(&r, 0.0f, 0.0f, 0.5f, 0.5f);
    append_quad_command_rotated(r, Vec3{1, 1, 0}, Vec3{0, 1, 1}, Vec3{1, 0, 1},
                                Vec3{0.5f, 0.5f, 0.5f}, 0.0f, checker_texture, 2.0f, 0, 3);

    // A display list drawn textured through a QuadCommand.
    QuadCommand& q = quad_list[quad_record_index];
    q.color[0] = 0.8f;
    q.color[1] = 1.0f;
    q.color[2] = 0.6f;
    q.alpha = 1.0f;
    q.alpha_test = 1;
    q.texture = checker_texture;
    push_matrix();
    translate_matrix(0.75f, 0.25f, 0.0f);
    // For this op the command pointer goes in the second argument and the list name in the fourth.
    // The texture ops below take the texture name in the fifth.
    record_render_op(draw_textured_list, &q, 0, static_cast<int32_t>(square_list), 0, nullptr, 0);
    pop_matrix();

    // Soft alpha around a textured list, texture switched by ops.
    record_render_op(begin_soft_alpha, nullptr, 0, 0, 0, nullptr, 0);
    // The alpha test uses the fixture's GREATER 0.1 function, so the alpha-0 corner cells are cut
    // out of this square.
    enable_gl_cap(GL_ALPHA_TEST);
    record_render_op(bind_texture, nullptr, 0, 0, static_cast<int32_t>(checker_texture), nullptr, 0);
    record_render_op(texture_on, nullptr, 0, 0, 0, nullptr, 0);
    set_gl_color(1.0f, 1.0f, 1.0f);
    push_matrix();
    translate_matrix(-0.75f, 0.75f, 0.0f);
    call_display_list(square_list);
    pop_matrix();
    // Texture and alpha test are switched off in the same order the direct run uses, leaving GL in
    // the same state after this square.
    record_render_op(texture_off, nullptr, 0, 0, 0, nullptr, 0);
    disable_gl_cap(GL_ALPHA_TEST);
    record_render_op(end_soft_alpha, nullptr, 0, 0, 0, nullptr, 0);
    // These ops are recorded after the scene's last draw, so in either mode they can change GL
    // state but not this scene's pixels.
    record_render_op(end_texgen, nullptr, 0, 0, 0, nullptr, 0);
    record_render_op(modelview_mode, nullptr, 0, 0, 0, nullptr, 0);
    record_render_op(flush, nullptr, 0, 0, 0, nullptr, 0);
    record_render_op(pass_marker, nullptr, 0, 0, 0, nullptr, 0);
}

// Rotation: glRotatef uses pi and normalises the axis while the recording branch does
// neither (see the wrapper tests), so the scenes drawn in both modes turn nothing.

// Many small ops, so the replay runs while the worker is still recording.
void scene_many() {
    set_gl_color4(1.0f, 1.0f, 1.0f, 1.0f);
    // 6000 iterations of several ops each give a long queue. The sin and cos of the index spread
    // the shapes within about 0.8 of the centre.
    for (int i = 0; i < 6000; ++i) {
        push_matrix();
        const float a = static_cast<float>(i) * 0.37f;
        translate_matrix(0.8f * std::sin(a), 0.8f * std::cos(a * 1.3f), 0.0f);
        // The width runs from 0.05 to 0.09 by i % 5. The height flips between 0.05 and -0.04 by
        // bit 1 of i, so half the shapes are mirrored.
        scale_matrix(0.05f + 0.01f * static_cast<float>(i % 5), (i & 2) ? 0.05f : -0.04f, 1.0f);
        // Colours come from i mod 7, 11 and 13, so neighbouring shapes differ. For example, i = 20
        // gives (6/7, 9/11, 7/13).
        set_gl_color(static_cast<float>(i % 7) / 7.0f, static_cast<float>(i % 11) / 11.0f,
                     static_cast<float>(i % 13) / 13.0f);
        // Odd i draws the triangle, even i the square.
        call_display_list((i & 1) ? triangle_list : square_list);
        pop_matrix();
    }
}

// Each case pairs a scene function, which the test runs twice, with the name that becomes the test
// name's suffix.
struct SceneCase {
    const char* name;
    void (*scene)();
};

class GlReplayScenes : public GlReplay, public ::testing::WithParamInterface<SceneCase> {};

// Draws the scene at once, checks that it lit enough pixels and balanced its pushes, then redraws
// it through a recorded pass and requires identical bytes.
TEST_P(GlReplayScenes, RecordedAndReplayedMatchesDrawnAtOnce) {
    const SceneCase& c = GetParam();
    clear();
    c.scene();
    const Pixels at_once = frame();
    // ASSERT stops the test here, because comparing two blank frames would pass trivially.
    ASSERT_GT(lit_pixels(at_once), 200u) << "the scene should draw something";
    // A depth of 0 after the direct draw shows that the scene's push_matrix and pop_matrix calls
    // pair up.
    EXPECT_EQ(matrix_stack_depth, 0);

    clear();
    run_recorded_pass(c.scene);
    const Pixels replayed = frame();
    // A nonzero queue length shows that the scene was recorded. A replay_position equal to it
    // shows that the whole queue was replayed.
    EXPECT_GT(queue_length.load(), 0u);
    EXPECT_EQ(replay_position, queue_length.load());
    size_t differing = 0;
    // The count runs over all four channels byte by byte, so any difference in colour or alpha
    // fails.
    for (size_t i = 0; i < at_once.size(); ++i) differing += at_once[i] != replayed[i];
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlReplayScenes,
                         ::testing::Values(SceneCase{"lists", scene_lists},
                                           SceneCase{"quads", scene_quads},
                                           SceneCase{"many", scene_many}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                             return info.param.name;
                         });

// A list that sets no colour takes GL's current one at once; a recorded pass must draw it in the
// same colour, not in the colour that the previous recording left behind.
TEST_F(GlReplay, APassStartsFromGlsColourNotFromTheLastRecordings) {
    // The first pass leaves red as the recording's last colour, which the next line confirms. The
    // second pass must not draw in that colour.
    run_recorded_pass([] {
        set_gl_color4(1.0f, 0.0f, 0.0f, 1.0f);
        call_display_list(static_cast<int32_t>(triangle_list));
    });
    EXPECT_EQ(current_color[0], 1.0f);
    clear();
    // Green is set through GL directly rather than the wrapper, so only GL's state holds it.
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    call_display_list(static_cast<int32_t>(triangle_list));
    glFinish();
    const Pixels at_once = frame();
    clear();
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    // This scene sets no colour, so the triangle's colour can come only from the snapshot taken at
    // the start of the pass.
    run_recorded_pass([] { call_display_list(static_cast<int32_t>(triangle_list)); });
    glFinish();
    const Pixels replayed = frame();
    // read_pixel reads GL's framebuffer. The centre (0,0) lies inside the triangle (-0.5,-0.5),
    // (0.5,-0.4), (0,0.6) even after the 10-degree turn.
    const gltest::Rgba8 centre = gltest::read_pixel(W / 2, H / 2);
    EXPECT_EQ(centre.r, 0);
    EXPECT_EQ(centre.g, 255);
    // The threshold is W * H / 8 = 512 lit pixels.
    EXPECT_GT(lit_pixels(replayed), size_t(W * H / 8));
    EXPECT_TRUE(at_once == replayed);
}

TEST_F(GlReplay, RecordedMatricesMatchGl) {
    // Translate then scale: the same matrix as GL's, bit for bit.
    glMatrixMode(GL_MODELVIEW);
    float gl_matrix[16];
    // The software matrix is seeded from GL's modelview, including the fixture's turn, so both
    // sides start from the same matrix.
    glGetFloatv(GL_MODELVIEW_MATRIX, current_matrix);
    glTranslatef(0.3f, -0.7f, 1.1f);
    glScalef(0.9f, 1.7f, -0.3f);
    glGetFloatv(GL_MODELVIEW_MATRIX, gl_matrix);
    // With deferred_draw_mode set, the test expects the wrappers to apply the translate and scale
    // to current_matrix. It then compares the result with GL's using exact float equality.
    deferred_draw_mode = 1;
    translate_matrix(0.3f, -0.7f, 1.1f);
    scale_matrix(0.9f, 1.7f, -0.3f);
    deferred_draw_mode = 0;
    // The streamed index names the element that differs.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(gl_matrix[i], current_matrix[i]) << i;

    // A recorded rotation draws as its matrix multiplied in by GL.
    glLoadIdentity();
    clear();
    float r[16];
    // The axis (0.2, 0.3, 1.0) is not unit length. The reference multiplies make_rotation_matrix's
    // result in through GL, not glRotatef, so both sides build the same matrix (see the note above
    // scene_many).
    make_rotation_matrix(37.0f, 0.2f, 0.3f, 1.0f, r);
    glPushMatrix();
    glMultMatrixf(r);
    glColor4f(1, 1, 1, 1);
    glCallList(triangle_list);
    glPopMatrix();
    const Pixels reference = frame();
    clear();
    run_recorded_pass([] {
        set_gl_color4(1, 1, 1, 1);
        rotate_matrix(37.0f, 0.2f, 0.3f, 1.0f);
        call_display_list(triangle_list);
    });
    EXPECT_EQ(frame(), reference);
}

// ---- Ops that exist only in a pass, against the same GL calls made directly ------------

void draw_backdrop_square() {
    // An alpha of 0.8 gives the blend factors a destination colour that is neither all 0 nor all
    // 1.
    glColor4f(0.2f, 0.6f, 0.4f, 0.8f);
    glCallList(square_list);
}

TEST_F(GlReplay, BlendModesMatchDirectBlendFunc) {
    // These are the blend factor pairs the direct draws use for modes 0 to 3. The blend_func op
    // with the same number must pick the same pair.
    const GLenum direct[4][2] = {{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                 {GL_SRC_ALPHA_SATURATE, GL_ONE},
                                 {GL_ZERO, GL_SRC_COLOR},
                                 {GL_DST_COLOR, GL_ONE}};
    // Mode 7 lies outside 0..3, and its reference uses row 0, so the test expects the op to fall
    // back to the first pair.
    for (int mode : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(mode);
        const int m = mode <= 3 ? mode : 0;
        clear();
        glPushMatrix();
        // Scaled 3 times, the backdrop square spans ±0.75 and lies under the whole triangle.
        glScalef(3.0f, 3.0f, 1.0f);
        draw_backdrop_square();
        glPopMatrix();
        glEnable(GL_BLEND);
        glBlendFunc(direct[m][0], direct[m][1]);
        glColor4f(0.9f, 0.3f, 0.5f, 0.4f);
        glCallList(triangle_list);
        glDisable(GL_BLEND);
        const Pixels reference = frame();

        clear();
        glPushMatrix();
        glScalef(3.0f, 3.0f, 1.0f);
        draw_backdrop_square();
        glPopMatrix();
        // The mode is captured by value for the scene lambda and travels in the op's fifth
        // argument.
        run_recorded_pass([mode] {
            enable_gl_cap(GL_BLEND);
            record_render_op(blend_func, nullptr, 0, 0, mode, nullptr, 0);
            set_gl_color4(0.9f, 0.3f, 0.5f, 0.4f);
            call_display_list(triangle_list);
            disable_gl_cap(GL_BLEND);
        });
        EXPECT_EQ(frame(), reference);
    }
}

// Variant 0 uses the s0/t0 planes with the alpha test, variant 1 uses plane d for both
// coordinates, and variant 2 uses s0/t0 with blending.
TEST_F(GlReplay, TexgenOpsMatchDirectTexgen) {
    const GLfloat s0[4] = {0.5f, 0.0f, 0.5f, 1.0f}, t0[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    const GLfloat d[4] = {0.333f, 0.333f, 0.333f, 1.0f};
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        clear();
        glPushMatrix();
        glScalef(3.0f, 3.0f, 1.0f);
        if (variant < 2) {
            glEnable(GL_ALPHA_TEST);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, checker_texture);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        // Object-linear generation computes s as the plane dotted with the vertex. For the corner
        // (-0.25, -0.25, 0, 1) with s0, s = -0.125 + 1 = 0.875.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, variant == 1 ? d : s0);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, variant == 1 ? d : t0);
        glColor4f(1, 1, 1, 1);
        glCallList(square_list);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glPopMatrix();
        const Pixels reference = frame();
        // This guards against a blank reference, which would make the pixel comparison
        // meaningless.
        ASSERT_GT(lit_pixels(reference), 100u);

        // Different planes and mode beforehand, so the ops must set them.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        const GLfloat other[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        glTexGenfv(GL_S, GL_OBJECT_PLANE, other);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, other);
        clear();
        run_recorded_pass([variant] {
            push_matrix();
            scale_matrix(3.0f, 3.0f, 1.0f);
            // For begin_texgen the variant goes in the fourth argument and the texture in the
            // fifth. Variant 2 uses the blend pair of ops instead.
            if (variant < 2)
                record_render_op(begin_texgen, nullptr, 0, variant, static_cast<int32_t>(checker_texture),
                                 nullptr, 0);
            else
                record_render_op(begin_blend_texgen, nullptr, 0, 0,
                                 static_cast<int32_t>(checker_texture), nullptr, 0);
            set_gl_color4(1, 1, 1, 1);
            call_display_list(square_list);
            record_render_op(variant < 2 ? end_texgen : end_blend_texgen, nullptr, 0, 0, 0, nullptr, 0);
            pop_matrix();
        });
        EXPECT_EQ(frame(), reference);
        GLboolean alpha_test = GL_TRUE;
        glGetBooleanv(GL_ALPHA_TEST, &alpha_test);
        // The alpha test was off in GL before the pass, so this checks that the end op leaves it
        // off.
        EXPECT_FALSE(alpha_test);
    }
}

// Records begin_texgen with variant 2 and no end op. The test expects GL's eye-linear mode and
// plane to survive while S generation is switched on.
TEST_F(GlReplay, TexgenWithAnOtherPlaneSetKeepsModeAndPlanes) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    const GLfloat other[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    glTexGenfv(GL_S, GL_OBJECT_PLANE, other);
    run_recorded_pass([] {
        record_render_op(begin_texgen, nullptr, 0, 2, static_cast<int32_t>(checker_texture), nullptr, 0);
    });
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    GLfloat plane[4];
    glGetTexGenfv(GL_S, GL_OBJECT_PLANE, plane);
    EXPECT_EQ(mode, GL_EYE_LINEAR);
    // Only the plane's last element is checked. The value 4.0 can come only from other.
    EXPECT_EQ(plane[3], 4.0f);
    GLboolean on = GL_FALSE;
    glGetBooleanv(GL_TEXTURE_GEN_S, &on);
    EXPECT_TRUE(on);
    // No end_texgen was recorded, so generation is switched off here by hand.
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

TEST_F(GlReplay, ColourMaskAndPopAttribOps) {
    clear();
    glColorMask(0, 1, 0, 1);
    glColor4f(1, 1, 1, 1);
    glCallList(square_list);
    glColorMask(1, 1, 1, 1);
    const Pixels reference = frame();

    clear();
    run_recorded_pass([] {
        // The extra bytes carry the mask 0, 1, 0, 1, the same values the direct glColorMask above
        // used.
        uint8_t flags[render_op_extra_size] = {0, 1, 0, 1};
        record_render_op(color_mask, nullptr, 0, 0, 0, flags, 1);
        set_gl_color4(1, 1, 1, 1);
        call_display_list(square_list);
        // The mask is reset inside the scene, so in replay order the reset follows the square.
        set_color_mask(1, 1, 1, 1);
    });
    EXPECT_EQ(frame(), reference);
}

// The hook writes here so the test can check which LightSetup reached it.
LightSetup seen_light;

// This hook stands in for the lighting preset. It records its argument, enables lighting and sets
// the global ambient from the setup's colour, so a setup with only red set gives an ambient with
// green and blue at 0.
void red_light(const LightSetup& s) {
    seen_light = s;
    glEnable(GL_LIGHTING);
    const GLfloat ambient[4] = {s.color[0], s.color[1], s.color[2], 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

TEST_F(GlReplay, LightingIsPushedAroundThePresetAndPoppedByItsOp) {
    // Hooks are global, so this one is cleared right after the pass.
    replay_hooks.execute_lighting_preset = red_light;
    run_recorded_pass([] {
        // The setup is written into the slot at light_record_index. After the replay,
        // light_replay_index is expected to be 1.
        LightSetup& s = light_setup_list[light_record_index];
        // Value-initialising clears whatever an earlier use left in the slot. Only red, radius and
        // preset type are then set.
        s = LightSetup{};
        s.color[0] = 1.0f;
        s.radius = 12.5f;
        s.preset_type = 3;
        record_render_op(apply_lighting, nullptr, 0, 0, 0, nullptr, 0);
        set_gl_color4(1, 1, 1, 1);
        call_display_list(square_list);
        record_render_op(pop_attrib, nullptr, 0, 0, 0, nullptr, 0);
    });
    replay_hooks.execute_lighting_preset = nullptr;
    EXPECT_EQ(seen_light.radius, 12.5f);
    EXPECT_EQ(seen_light.preset_type, 3);
    EXPECT_EQ(light_replay_index, 1u);
    GLboolean lighting = GL_TRUE;
    glGetBooleanv(GL_LIGHTING, &lighting);
    EXPECT_FALSE(lighting);  // restored by pop_attrib
    // Lit with a red ambient light: the square is red only.
    const gltest::Rgba8 centre = gltest::read_pixel(W / 2, H / 2);
    EXPECT_GT(centre.r, 0);
    EXPECT_EQ(centre.g, 0);
}

TEST_F(GlReplay, CornerColoursGiveEachCornerItsColour) {
    glLoadIdentity();
    clear();
    run_recorded_pass([] {
        QuadCommand& q = quad_list[quad_record_index];
        // The corners are given in the order bottom-left, top-right, bottom-right, top-left. With
        // an identity modelview and the ±1 ortho, the quad fills the frame.
        const float c[4][3] = {{-1, -1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}};
        std::memcpy(q.corners, c, sizeof c);
        for (auto& t : q.texcoords) t[0] = t[1] = 0.9f;  // a white, opaque texel
        q.color[0] = 1.0f;
        q.color[1] = q.color[2] = 0.0f;
        // Going by the expected colours, q.color is corner 0's colour and the rows of k give
        // corners 1, 2 and 3: green, blue and white.
        const float k[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
        std::memcpy(q.corner_colors, k, sizeof k);
        q.use_corner_colors = 1;
        q.alpha_test = 0;
        q.alpha = 1.0f;
        q.texture = 0;  // untextured: the vertex colours show
        record_render_op(draw_quad, &q, 0, 0, 0, nullptr, 0);
    });
    // Corner pixels are sampled where one vertex colour dominates the interpolation, hence the
    // loose 200 and 40 bounds.
    const gltest::Rgba8 bottom_left = gltest::read_pixel(0, 0);      // c0: red
    const gltest::Rgba8 top_right = gltest::read_pixel(W - 1, H - 1);  // c1: green
    const gltest::Rgba8 bottom_right = gltest::read_pixel(W - 1, 0);   // c2: blue
    EXPECT_GT(bottom_left.r, 200);
    EXPECT_LT(bottom_left.g, 40);
    EXPECT_GT(top_right.g, 200);
    EXPECT_LT(top_right.r, 40);
    EXPECT_GT(bottom_right.b, 200);
}

TEST_F(GlReplay, RecordedStencilPassMatchesTheDirectCall) {
    // With identity modelview and projection, the Vec3 corners are clip coordinates for both the
    // direct call and the recorded pass.
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    const Vec3 p[4] = {{-0.8f, -0.6f, 0}, {0.7f, -0.9f, 0}, {0.9f, 0.8f, 0}, {-0.5f, 0.6f, 0}};
    // Stencil values are read as GL_UNSIGNED_BYTE, one byte per pixel.
    std::vector<uint8_t> direct(W * H), replayed(W * H);
    glClear(GL_STENCIL_BUFFER_BIT);
    run_stencil_pass(3, checker_texture, p[0], p[1], p[2], p[3]);
    glReadPixels(0, 0, W, H, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, direct.data());
    glClear(GL_STENCIL_BUFFER_BIT);
    run_recorded_pass([&] {
        uint8_t extra[render_op_extra_size] = {};
        std::memcpy(extra, p, sizeof p);
        // The argument order differs from run_stencil_pass: the texture goes fourth and the 3
        // fifth. The corners travel in the extra bytes, so sizeof p must fit in
        // render_op_extra_size.
        record_render_op(stencil_pass, nullptr, 0, static_cast<int32_t>(checker_texture), 3, extra, 1);
    });
    glReadPixels(0, 0, W, H, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, replayed.data());
    size_t set = 0;
    // This sums stencil values rather than counting pixels. It only shows that the direct call
    // wrote something.
    for (uint8_t v : direct) set += v;
    EXPECT_GT(set, 100u);
    EXPECT_EQ(replayed, direct);
}

int ambient_draws = 0;
void count_ambient_draw() { ++ambient_draws; }

TEST_F(GlReplay, AmbientBatchesAreDrawnByTheirOwner) {
    // The hook is set just before the pass and cleared right after, so only these two ops reach
    // count_ambient_draw.
    replay_hooks.draw_ambient_batches = count_ambient_draw;
    run_recorded_pass([] {
        record_render_op(draw_ambient_batches, nullptr, 0, 0, 0, nullptr, 0);
        record_render_op(draw_ambient_batches, nullptr, 0, 0, 0, nullptr, 0);
    });
    replay_hooks.draw_ambient_batches = nullptr;
    EXPECT_EQ(ambient_draws, 2);
}

// ---- Array ops ---------------------------------------------------------------------------

// A square in front (z = 0.5) covers the centre; a job of points behind it (z = -0.5).
void occluder_and_job(int32_t value, uint8_t op, uint8_t lod, const Vec3* points, int n) {
    // The depth test is on so that a job drawn with depth testing is hidden by the square in
    // front. The square's z of 0.5 maps to ndc -0.25 and the points' z of -0.5 to 0.25.
    enable_gl_cap(GL_DEPTH_TEST);
    set_gl_color4(0.0f, 0.0f, 1.0f, 1.0f);
    push_matrix();
    translate_matrix(0.0f, 0.0f, 0.5f);
    // Scaled 4 times, the ±0.25 square covers the whole ±1 view.
    scale_matrix(4.0f, 4.0f, 1.0f);
    call_display_list(square_list);
    pop_matrix();
    open_render_job();
    // The point colour (1,1,0) is yellow, so red above 200 marks the point and blue marks the
    // square.
    for (int i = 0; i < n; ++i) append_line_buffer_point(points[i].x, points[i].y, points[i].z, 1.0f, 1.0f, 0.0f);
    close_render_job(op, value, lod);
}

// With value 1 the point is expected over the square. With value 0 it is expected to be
// depth-tested and hidden. In both cases array_op_list[0] ends marked array_op_drawn.
TEST_F(GlReplay, InlineJobsDrawWithoutDepthTestPendingOnesWithIt) {
    glLoadIdentity();
    const Vec3 points[1] = {{0.0f, 0.0f, -0.5f}};
    reset_render_jobs();
    clear();
    run_recorded_pass([&] { occluder_and_job(1, job_points, 0, points, 1); });
    const gltest::Rgba8 inline_px = gltest::read_pixel(W / 2, H / 2);
    EXPECT_GT(inline_px.r, 200);  // yellow point over the blue square
    EXPECT_EQ(array_op_list[0].value, array_op_drawn);

    reset_render_jobs();
    clear();
    run_recorded_pass([&] { occluder_and_job(0, job_points, 0, points, 1); });
    const gltest::Rgba8 pending_px = gltest::read_pixel(W / 2, H / 2);
    EXPECT_EQ(pending_px.r, 0);  // hidden behind the square
    EXPECT_GT(pending_px.b, 200);
    EXPECT_EQ(array_op_list[0].value, array_op_drawn);
}

// Five points on separate pixels of the bottom row-ish line.
std::vector<int> lit_of_five(int lod, uint8_t op) {
    Vec3 points[5];
    // Point 2, for example, sits at x = -0.9 + 0.8 + 0.01 = -0.09. The five points lie at -0.89,
    // -0.49, -0.09, 0.31 and 0.71.
    for (int i = 0; i < 5; ++i) points[i] = Vec3{-0.9f + 0.4f * static_cast<float>(i) + 0.01f, 0.0f, 0.0f};
    reset_render_jobs();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    run_recorded_pass([&] {
        open_render_job();
        for (const Vec3& p : points) append_line_buffer_point(p.x, p.y, p.z, 1.0f, 1.0f, 1.0f);
        close_render_job(op, 0, static_cast<uint8_t>(lod));
    });
    std::vector<int> lit;
    for (int i = 0; i < 5; ++i) {
        // This maps clip x to a column, so x = -0.89 gives 0.11 * 0.5 * 64 = 3.52, which truncates
        // to column 3.
        const int x = static_cast<int>((points[i].x + 1.0f) * 0.5f * W);
        bool any = false;
        // A 3 x 3 block around each column tolerates rounding. The points are 0.4 apart, about
        // 12.8 pixels, so the blocks never overlap.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const gltest::Rgba8 p = gltest::read_pixel(x + dx, H / 2 + dy);
                any = any || p.r > 0;
            }
        if (any) lit.push_back(i);
    }
    return lit;
}

// The LOD index tables are filled before any LOD job draws. Level 1 keeps points 0 and 2, and
// level 2 keeps only point 0.
TEST_F(GlReplay, LevelOfDetailThinsAJob) {
    fill_lod_index_tables();
    glLoadIdentity();
    EXPECT_EQ(lit_of_five(0, job_lod_points), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(lit_of_five(1, job_lod_points), (std::vector<int>{0, 2}));
    EXPECT_EQ(lit_of_five(2, job_lod_points), (std::vector<int>{0}));
    EXPECT_EQ(lit_of_five(9, job_lod_points), (std::vector<int>{}));  // as type 7: 5 >> 7 = 0
    EXPECT_EQ(lit_of_five(0, job_points), (std::vector<int>{0, 1, 2, 3, 4}));
}

// Four vertices make two segments with GL_LINES and three with GL_LINE_STRIP. Each job op must
// match its direct glDrawArrays byte for byte.
TEST_F(GlReplay, LineJobsMatchDirectArrays) {
    glLoadIdentity();
    const float pos[12] = {-0.8f, -0.8f, 0, 0.8f, -0.5f, 0, 0.3f, 0.9f, 0, -0.6f, 0.4f, 0};
    const float col[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0};
    for (uint8_t op : {job_lines, job_line_strip}) {
        SCOPED_TRACE(op);
        clear();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, pos);
        glColorPointer(3, GL_FLOAT, 0, col);
        glDrawArrays(op == job_lines ? GL_LINES : GL_LINE_STRIP, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        const Pixels reference = frame();
        ASSERT_GT(lit_pixels(reference), 40u);

        reset_render_jobs();
        clear();
        run_recorded_pass([&] {
            open_render_job();
            for (int i = 0; i < 4; ++i)
                append_line_buffer_point(pos[3 * i], pos[3 * i + 1], pos[3 * i + 2], col[3 * i],
                                         col[3 * i + 1], col[3 * i + 2]);
            // The value 1 is the one the depth test case expects to draw inline.
            close_render_job(op, 1, 0);
        });
        EXPECT_EQ(frame(), reference);
    }
}

TEST_F(GlReplay, LineBufferPointsDrawNothingOutsideAPass) {
    glLoadIdentity();
    clear();
    reset_render_jobs();
    open_render_job();
    append_line_buffer_point(0, 0, 0, 1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glPointSize(9.0f);
    // deferred_draw_mode is 0 here, so this call is outside a pass. The 9-pixel point size would
    // make any drawn point show.
    draw_line_buffer_points(0, 0, 1);
    EXPECT_EQ(lit_pixels(frame()), 0u);
    // In a pass, a negative type draws nothing either.
    deferred_draw_mode = 1;
    draw_line_buffer_points(-1, 0, 1);
    deferred_draw_mode = 0;
    glPointSize(1.0f);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    EXPECT_EQ(lit_pixels(frame()), 0u);
}

// An empty scene records nothing, yet the pass must still return, leaving both counters at 0.
TEST_F(GlReplay, EmptyPassReturnsOnTheDoneEvent) {
    run_recorded_pass([] {});
    EXPECT_EQ(queue_length.load(), 0u);
    EXPECT_EQ(replay_position, 0u);
}

// ---- Meshes --------------------------------------------------------------------------------

int16_t mesh_positions[2][4 * 3];
// Both meshes share these arrays: every vertex is orange (255, 128, 0, 255) with its normal along
// +z.
uint8_t mesh_colours[4 * 4];
int8_t mesh_normals[4 * 3];
uint32_t mesh_indices[4] = {0, 2, 1, 3};

// Writes a rectangle from x0 to x1 and y -10 to 10 into the slot's positions and points the record
// at this file's arrays. Only entry 0 of each per-record array is set.
void make_mesh(int slot, int32_t key, int16_t x0, int16_t x1) {
    const int16_t p[12] = {x0, -10, 0, x1, -10, 0, x1, 10, 0, x0, 10, 0};
    std::memcpy(mesh_positions[slot], p, sizeof p);
    for (int v = 0; v < 4; ++v) {
        mesh_colours[4 * v + 0] = 255;
        mesh_colours[4 * v + 1] = 128;
        mesh_colours[4 * v + 2] = 0;
        mesh_colours[4 * v + 3] = 255;
        // Only z of each normal is written. x and y stay 0 from the static zero-initialisation.
        mesh_normals[3 * v + 2] = 127;
    }
    MeshRecord& m = mesh_table[slot];
    m.in_use = 1;
    m.key = key;
    m.client_arrays = 1;
    m.has_colors = m.has_normals = 1;
    // The record is given pointers to these file-scope arrays, so they outlive every draw.
    m.positions[0] = mesh_positions[slot];
    m.colors[0] = mesh_colours;
    m.normals[0] = mesh_normals;
    m.indices[0] = mesh_indices;
    m.vertex_counts[0] = 4;
    m.index_counts[0] = 4;
}

// The ±32 ortho over 64 pixels maps one unit to one pixel. The two records share key 5: the left
// one spans x -30..-2, the right one 2..30.
class GlMeshes : public GlReplay {
protected:
    void SetUp() override {
        GlReplay::SetUp();
        if (HasFatalFailure()) return;
        reset_mesh_table();
        // Loading the identity removes the fixture's 10-degree turn, so the rectangles stay
        // axis-aligned.
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-32.0, 32.0, -32.0, 32.0, -2.0, 2.0);
        glMatrixMode(GL_MODELVIEW);
        make_mesh(0, 5, -30, -2);
        make_mesh(1, 5, 2, 30);
        mesh_count = 2;
    }
    // The table is reset before the base teardown, so no record keeps pointing at this file's
    // arrays.
    void TearDown() override {
        reset_mesh_table();
        GlReplay::TearDown();
    }
    // Sets cyan, records one op with the key in the fifth argument and returns the replayed frame.
    Pixels draw_key(uint8_t op, int32_t key) {
        clear();
        run_recorded_pass([op, key] {
            set_gl_color4(0.0f, 1.0f, 1.0f, 1.0f);
            record_render_op(op, nullptr, 0, 0, key, nullptr, 0);
        });
        return frame();
    }
    // Column 16 lies in the left rectangle (pixels 2 to 30), column 48 in the right one (34 to
    // 62), and row 32 is the vertical centre.
    static gltest::Rgba8 left(const Pixels& p) { return at(p, 16, 32); }
    static gltest::Rgba8 right(const Pixels& p) { return at(p, 48, 32); }
    // Indexes the copied frame: rows of W pixels from the bottom, 4 bytes each.
    static gltest::Rgba8 at(const Pixels& p, int x, int y) {
        const uint8_t* q = p.data() + 4 * (y * W + x);
        return gltest::Rgba8{q[0], q[1], q[2], q[3]};
    }
};

// A record with culled 1 and cull_test 0 still draws. Setting cull_test hides it, and key 6
// matches no record.
TEST_F(GlMeshes, LitModeDrawsEveryUnculledRecordOfTheKey) {
    mesh_table[1].culled = 1;
    mesh_table[1].cull_test = 0;  // culled but not tested: drawn
    const Pixels p = draw_key(draw_meshes_lit, 5);
    // Lit mode is expected to show the mesh's orange rather than the op's cyan.
    EXPECT_EQ(left(p).r, 255);
    EXPECT_EQ(left(p).g, 128);
    EXPECT_EQ(right(p).r, 255);

    mesh_table[1].cull_test = 1;  // now culled
    const Pixels q = draw_key(draw_meshes_lit, 5);
    EXPECT_EQ(left(q).r, 255);
    EXPECT_EQ(right(q).r, 0);

    EXPECT_EQ(lit_pixels(draw_key(draw_meshes_lit, 6)), 0u);  // another key
}

// Cyan has red 0, so any pixel with green lit must have red 0. The mesh colour would give red 255.
TEST_F(GlMeshes, PointAndLineModesUseTheOpColour) {
    const Pixels lines = draw_key(draw_meshes_lines, 5);
    ASSERT_GT(lit_pixels(lines), 0u);
    for (size_t i = 0; i < lines.size(); i += 4)
        if (lines[i + 1]) {
            EXPECT_EQ(lines[i], 0) << "lines take the op's cyan";
        }
    EXPECT_GT(lit_pixels(draw_key(draw_meshes_indexed, 5)), 0u);
    EXPECT_GT(lit_pixels(draw_key(draw_meshes_points, 5)), 0u);
}

TEST_F(GlMeshes, ModeFourDrawsNothingAndAnEmptyTableNothing) {
    clear();
    glEnableClientState(GL_VERTEX_ARRAY);
    // Calls the draw function directly with mode 4, outside a pass, with the vertex array enabled
    // by hand.
    draw_meshes_with_key(5, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    EXPECT_EQ(lit_pixels(frame()), 0u);
    reset_mesh_table();
    // reset_mesh_table is expected to set zone_index to -1 in the reset slots.
    EXPECT_EQ(mesh_table[0].zone_index, -1);
    EXPECT_EQ(lit_pixels(draw_key(draw_meshes_lit, 5)), 0u);
}

}  // namespace
