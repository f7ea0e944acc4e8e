// Stencil masks by code and the backdrop, read back from a real GL context.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/stencil_pass.h"
#include "gl/view_state.h"
#include "layer_state_support.h"
#include "support/gl_fixture.h"

namespace {

// Masks are read as a 64 x 64 block from the window's lower-left corner, one byte per pixel, so
// index y * mask_w + x is pixel (x, y) with row 0 at the bottom; the same size becomes the
// viewport in SetUp.
constexpr int mask_w = 64, mask_h = 64;
using Mask = std::vector<uint8_t>;

Mask read_stencil() {
    Mask m(mask_w * mask_h);
    // Rows are packed with no padding, so the 64-byte rows fill the vector end to end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, mask_w, mask_h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, m.data());
    return m;
}

// Depth is read back as floats only to show that a pass leaves the depth buffer as it found it.
std::vector<float> read_depth() {
    std::vector<float> d(mask_w * mask_h);
    glReadPixels(0, 0, mask_w, mask_h, GL_DEPTH_COMPONENT, GL_FLOAT, d.data());
    return d;
}

size_t count_set(const Mask& m) {
    size_t n = 0;
    for (uint8_t v : m) n += v != 0;
    return n;
}

// The next code's quarter turn of a square mask: out(x, y) = in(mask_w - 1 - y, x).
Mask turned(const Mask& in) {
    // Out(0, 0) reads row 0, column 63 of the input, so the input's lower-right pixel lands at the
    // lower left.
    Mask out(mask_w * mask_h);
    for (int y = 0; y < mask_h; ++y)
        for (int x = 0; x < mask_w; ++x) out[y * mask_w + x] = in[x * mask_w + (mask_w - 1 - y)];
    return out;
}

// The unit square in the z = 0 plane, anticlockwise from (-1, -1), handed to every pass as p0..p3.
const Vec3 corner0{-1, -1, 0}, corner1{1, -1, 0}, corner2{1, 1, 0}, corner3{-1, 1, 0};

class GlStencil : public GlLayerContextTest<gltest::GlTest> {
protected:
    void SetUp() override {
        GlLayerContextTest::SetUp();
        // If the base fixture failed to set up a context, the GL calls below are skipped.
        if (HasFatalFailure()) return;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 1.0, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        viewport_width = mask_w;  // the window's size, as the shell keeps it
        viewport_height = mask_h;
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        // The colour and depth buffers start at values no pass would write, so any stray write
        // shows in the before and after comparisons. The clear values then return to black and 1.0
        // for the tests' own glClear calls.
        glClearDepth(0.5);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glClearDepth(1.0);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    void TearDown() override {
        // The stencil function and write mask go back to their defaults, since a pass leaves the
        // function at GL_EQUAL with reference 1.
        glStencilMask(0xFF);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        if (texture) glDeleteTextures(1, &texture);
        GlLayerContextTest::TearDown();
    }
    // 8 x 8, opaque only in an L-shaped corner region, so every turn of it differs.
    static bool opaque(int x, int y) { return (x < 2 && y < 6) || (y < 2 && x < 4); }
    // The texels are white, and alpha alone carries the L shape. With nearest filtering over the
    // 64-pixel window, each texel covers an 8 x 8 block of pixels.
    void make_texture() {
        uint8_t texels[8 * 8 * 4];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* t = texels + 4 * (y * 8 + x);
                t[0] = t[1] = t[2] = 255;
                t[3] = opaque(x, y) ? 255 : 0;
            }
        texture = gltest::make_nearest_texture(8, 8, texels);
    }
    // Zero means no texture was made, so TearDown deletes nothing.
    GLuint texture = 0;
};

TEST_F(GlStencil, StippleMaskLetsOnePixelInFourThrough) {
    const auto colour_before = gltest::read_pixels_rgba(0, 0, mask_w, mask_h);
    const auto depth_before = read_depth();
    run_stencil_pass(0, 0, corner0, corner1, corner2, corner3);
    const Mask m = read_stencil();
    // The whole window, top row included: odd rows, every other column.
    for (int y = 0; y < mask_h; ++y)
        for (int x = 0; x < mask_w; ++x) ASSERT_EQ(m[y * mask_w + x], (y % 2 == 1 && x % 2 == 0) ? 1 : 0) << x << "," << y;
    // 64 x 64 / 4 = 1024 pixels are set.
    EXPECT_EQ(count_set(m), static_cast<size_t>(mask_w * mask_h / 4));
    EXPECT_EQ(gltest::read_pixels_rgba(0, 0, mask_w, mask_h), colour_before);
    EXPECT_EQ(read_depth(), depth_before);

    // The pass leaves the stencil function set to pass where the stencil equals 1 and keep its
    // value, with the stencil test itself left off.
    GLint func = 0, ref = 0, pass = 0;
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &pass);
    EXPECT_EQ(func, GL_EQUAL);
    EXPECT_EQ(ref, 1);
    EXPECT_EQ(pass, GL_KEEP);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));

    // Codes 5..99 are the same mask.
    glClear(GL_STENCIL_BUFFER_BIT);
    run_stencil_pass(57, 0, corner0, corner1, corner2, corner3);
    EXPECT_EQ(read_stencil(), m);
}

TEST_F(GlStencil, FreeMaskCoversWhatIsDrawnBetweenItsCodes) {
    // Depth is cleared to 1.0 with the depth test on, so the triangle at z = -5 passes and reaches
    // the stencil.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    const auto colour_before = gltest::read_pixels_rgba(0, 0, mask_w, mask_h);
    auto triangle = [] {
        glBegin(GL_TRIANGLES);
        glVertex3f(-2.0f, -2.0f, -5.0f);
        glVertex3f(2.5f, -1.0f, -5.0f);
        glVertex3f(0.0f, 2.0f, -5.0f);
        glEnd();
    };
    // Code 100 opens the mask and code 101 closes it. Only what is drawn in between marks the
    // stencil, and the colour buffer stays as it was.
    run_stencil_pass(100, 0, corner0, corner1, corner2, corner3);
    triangle();
    run_stencil_pass(101, 0, corner0, corner1, corner2, corner3);
    const Mask m = read_stencil();
    EXPECT_EQ(gltest::read_pixels_rgba(0, 0, mask_w, mask_h), colour_before);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));

    // The same triangle drawn into the colour buffer covers the same pixels.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    triangle();
    const auto drawn = gltest::read_pixels_rgba(0, 0, mask_w, mask_h);
    size_t set = 0;
    for (int i = 0; i < mask_w * mask_h; ++i) {
        ASSERT_EQ(m[i] != 0, drawn[4 * i] == 255) << i;
        set += m[i] != 0;
    }
    // More than 100 pixels must be set, so an empty mask and an empty drawing cannot match
    // trivially.
    EXPECT_GT(set, 100u);
}

TEST_F(GlStencil, TexturedCodesTurnTheMaskByQuarterTurns) {
    make_texture();
    // An identity projection, with the modelview already identity from SetUp, maps the corners
    // exactly onto the 64 x 64 viewport.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glAlphaFunc(GL_GREATER, 0.5f);
    Mask masks[4];
    // The stencil is cleared before each code, so each mask holds only its own pass. After every
    // pass, alpha test and 2D texturing are found off.
    for (int code = 1; code <= 4; ++code) {
        glClear(GL_STENCIL_BUFFER_BIT);
        run_stencil_pass(code, texture, corner0, corner1, corner2, corner3);
        masks[code - 1] = read_stencil();
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
    // Code 1 lays the texture straight over p0..p3: texel (x / 8, y / 8) under pixel (x, y).
    for (int y = 0; y < mask_h; ++y)
        for (int x = 0; x < mask_w; ++x)
            ASSERT_EQ(masks[0][y * mask_w + x], opaque(x * 8 / mask_w, y * 8 / mask_h) ? 1 : 0) << x << "," << y;
    // Each further code turns it a quarter turn on: p0 takes the texture corner p1 had.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(masks[c + 1], turned(masks[c])) << "code " << c + 2;
}

// The stencil is pre-filled with 5 and the test is on. Neither code 103 nor code -4 changes a
// pixel or the test's state.
TEST_F(GlStencil, Code103ChangesNothing) {
    glClearStencil(5);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    glEnable(GL_STENCIL_TEST);
    run_stencil_pass(103, 0, corner0, corner1, corner2, corner3);
    run_stencil_pass(-4, 0, corner0, corner1, corner2, corner3);
    EXPECT_EQ(read_stencil(), Mask(mask_w * mask_h, 5));
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    glDisable(GL_STENCIL_TEST);
}

TEST_F(GlStencil, Code102TurnsTheStencilTestOff) {
    glEnable(GL_STENCIL_TEST);
    run_stencil_pass(102, 0, corner0, corner1, corner2, corner3);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    // The buffer was cleared in SetUp, yet it now holds the stipple's count of one pixel in four.
    EXPECT_EQ(count_set(read_stencil()), static_cast<size_t>(mask_w * mask_h / 4));
}

TEST_F(GlStencil, BackdropShadesTheHalvesAndKeepsAnIdentityView) {
    // Filling both arrays with junk shows that the backdrop rewrites them.
    for (double& m : view_modelview_matrix) m = 7.0;
    for (int32_t& v : view_viewport) v = 0;
    glTranslatef(3.0f, 2.0f, 1.0f);
    draw_backdrop_gradient(Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{0, 0, 0});
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 array, so the kept matrix is the
    // identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(view_modelview_matrix[i], (i % 5 == 0) ? 1.0 : 0.0) << i;
    EXPECT_EQ(view_viewport[2], mask_w);
    EXPECT_EQ(view_viewport[3], mask_h);
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(after[12], 3.0f);  // the matrix was pushed and popped

    // The readings come from row 62, row 32, row 30 and row 0: red near the top, almost none at
    // the middle, blue just below the middle, almost none at the bottom, and no green at any of
    // them.
    const gltest::Rgba8 top = gltest::read_pixel(mask_w / 2, mask_h - 2);
    const gltest::Rgba8 upper_middle = gltest::read_pixel(mask_w / 2, mask_h / 2);
    const gltest::Rgba8 lower_middle = gltest::read_pixel(mask_w / 2, mask_h / 2 - 2);
    const gltest::Rgba8 bottom = gltest::read_pixel(mask_w / 2, 0);
    EXPECT_GT(top.r, 240);
    EXPECT_LT(upper_middle.r, 20);
    EXPECT_GT(lower_middle.b, 230);
    EXPECT_LT(bottom.b, 20);
    EXPECT_EQ(top.g + upper_middle.g + lower_middle.g + bottom.g, 0);
}

}  // namespace
