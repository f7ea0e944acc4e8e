// GL test support: one hidden window and GL context per test program, made through the
// platform, an offscreen target of fixed size, and pixel read-backs.
//
// The .cpp needs only the platform and GL (every test program links it, test_platform
// too); what needs the game's GL code is inline here and costs nothing where unused.
//
// Death tests in a program that holds a GL context must not fork the context: the fixtures
// set the death-test style to "threadsafe" (the child starts afresh and makes its own context
// in the fixture).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gl/gl_ext.h"
#include "gl/gl_setup.h"
#include "gl/shader_programs.h"
#include "platform/platform.h"

namespace gltest {

struct Rgba8 {
    uint8_t r, g, b, a;
};

// Makes the hidden window and its GL context on first use. True when a context is current
// on the calling thread.
bool ensure_gl_context();
// The hidden window (nullptr before ensure_gl_context made it).
plat::WindowHandle gl_test_window();

// Reads a rectangle of the current read framebuffer as RGBA8, bottom row first.
std::vector<uint8_t> read_pixels_rgba(int x, int y, int width, int height);
Rgba8 read_pixel(int x, int y);

// A width x height RGBA8 texture of `rgba` (bottom row first; nullptr leaves it undefined)
// with nearest filtering. Leaves no texture bound.
GLuint make_nearest_texture(int width, int height, const void* rgba);

// A framebuffer object with an RGBA8 colour texture and a depth 24 / stencil 8 buffer.
struct OffscreenTarget {
    GLuint framebuffer = 0;
    GLuint colour_texture = 0;
    GLuint depth_stencil = 0;
    int width = 0;
    int height = 0;
};
bool create_offscreen_target(OffscreenTarget* target, int width, int height);
// Binds the target for drawing and reading and sets the viewport to all of it.
void bind_offscreen_target(const OffscreenTarget& target);
// Unbinds (back to the window) and deletes.
void destroy_offscreen_target(OffscreenTarget* target);

// Plain GL state: fixed function, identity matrices, unit 0 active with no texture on any of
// units 0..3, no lighting, depth, blend, stencil, alpha test, fog, culling or client arrays,
// white current colour, black clear colour.
void reset_gl_state();

// ---- With the game's GL code ------------------------------------------------------------

// ensure_gl_context, then the game's entry points (the ext:: pointers of gl/gl_ext.h).
inline bool ensure_gl_entry_points() {
    static bool loaded = false;
    if (!ensure_gl_context()) return false;
    if (!loaded) loaded = load_gl_entry_points(nullptr) == 0;
    return loaded;
}

// ensure_gl_entry_points, then the game's shader programs (program_table and the uniform
// locations) and the level-of-detail and particle tables, once per program.
inline bool ensure_gl_programs() {
    static bool built = false;
    if (!ensure_gl_entry_points()) return false;
    if (!built) {
        ShaderSources sources;
        load_shader_sources(&sources);
        build_shader_programs(sources);
        fill_lod_index_tables();
        fill_particle_texcoords();
        built = true;
    }
    return true;
}

// Fixture: the context and the entry points, a 64 x 64 offscreen target bound with the
// viewport on it, plain state, cleared to black. Fails the test when no context can be made
// (no display).
class GlTest : public ::testing::Test {
protected:
    static constexpr int target_width = 64;
    static constexpr int target_height = 64;
    OffscreenTarget target;

    void SetUp() override {
        // GoogleTest restores its flags after every test, so this is set for each one.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_TRUE(ensure_gl_entry_points()) << "no GL context (is there a display? run under xvfb-run)";
        ASSERT_TRUE(create_offscreen_target(&target, target_width, target_height));
        bind_offscreen_target(target);
        reset_gl_state();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    void TearDown() override {
        reset_gl_state();
        destroy_offscreen_target(&target);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// GlTest with the game's shader programs built (ensure_gl_programs).
class GlProgramTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(ensure_gl_programs());
    }
};

}  // namespace gltest
