// GL test support: window, context, offscreen targets and read-backs, on the platform alone.
#include "tests/support/gl_fixture.h"

#include "platform/platform.h"

namespace gltest {

namespace {

// One window and one context serve every test in the process. The two flags remember success and
// failure, so a failed set-up is not retried for each test.
plat::WindowHandle test_window = nullptr;
bool context_made = false;
bool context_failed = false;

// The few entry points the support code needs, looked up here so that it does not depend
// on the game's GL code.
struct SupportEntryPoints {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture_2d;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage;
    PFNGLUSEPROGRAMOBJECTARBPROC use_program;
    PFNGLACTIVETEXTUREARBPROC active_texture;
};
SupportEntryPoints support{};

// Casts the platform's untyped address to the slot's function pointer type.
template <typename T>
void look_up(T* slot, const char* name) {
    *slot = reinterpret_cast<T>(plat::gl_proc_address(name));
}

// Run once, right after the context is made, so the addresses are looked up against that context.
void load_support_entry_points() {
    look_up(&support.gen_framebuffers, "glGenFramebuffers");
    look_up(&support.delete_framebuffers, "glDeleteFramebuffers");
    look_up(&support.bind_framebuffer, "glBindFramebuffer");
    look_up(&support.framebuffer_texture_2d, "glFramebufferTexture2D");
    look_up(&support.framebuffer_renderbuffer, "glFramebufferRenderbuffer");
    look_up(&support.check_framebuffer_status, "glCheckFramebufferStatus");
    look_up(&support.gen_renderbuffers, "glGenRenderbuffers");
    look_up(&support.delete_renderbuffers, "glDeleteRenderbuffers");
    look_up(&support.bind_renderbuffer, "glBindRenderbuffer");
    look_up(&support.renderbuffer_storage, "glRenderbufferStorage");
    look_up(&support.use_program, "glUseProgramObjectARB");
    look_up(&support.active_texture, "glActiveTextureARB");
}

// Only the ten framebuffer and renderbuffer entries are needed here. use_program and
// active_texture are checked where reset_gl_state uses them.
bool has_framebuffers() {
    return support.gen_framebuffers && support.delete_framebuffers && support.bind_framebuffer &&
           support.framebuffer_texture_2d && support.framebuffer_renderbuffer && support.check_framebuffer_status &&
           support.gen_renderbuffers && support.delete_renderbuffers && support.bind_renderbuffer &&
           support.renderbuffer_storage;
}

}  // namespace

plat::WindowHandle gl_test_window() { return test_window; }

bool ensure_gl_context() {
    // After success, the platform is asked again on each call rather than trusting the flag.
    if (context_made) return plat::has_gl_context();
    if (context_failed) return false;
    test_window = plat::create_window("quelb test", false);
    if (!test_window || !plat::create_gl_context(test_window)) {
        context_failed = true;
        return false;
    }
    context_made = true;
    load_support_entry_points();
    return true;
}

// Pack alignment 1 stores rows without padding, which the buffer size width × height × 4 relies
// on. Rows come back in GL's order, from the bottom up.
std::vector<uint8_t> read_pixels_rgba(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Reads a single pixel through read_pixels_rgba.
Rgba8 read_pixel(int x, int y) {
    const std::vector<uint8_t> p = read_pixels_rgba(x, y, 1, 1);
    return Rgba8{p[0], p[1], p[2], p[3]};
}

GLuint make_nearest_texture(int width, int height, const void* rgba) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Without mipmaps, a minification filter that uses them would leave the texture incomplete;
    // NEAREST makes level 0 alone enough.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A null rgba pointer allocates the storage without filling it, as create_offscreen_target
    // does for its colour texture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

bool create_offscreen_target(OffscreenTarget* target, int width, int height) {
    *target = OffscreenTarget{};
    if (!has_framebuffers()) return false;
    target->width = width;
    target->height = height;
    target->colour_texture = make_nearest_texture(width, height, nullptr);
    support.gen_renderbuffers(1, &target->depth_stencil);
    support.bind_renderbuffer(GL_RENDERBUFFER, target->depth_stencil);
    // A single renderbuffer of 24 depth bits and 8 stencil bits, attached below to both the depth
    // and the stencil points.
    support.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    support.bind_renderbuffer(GL_RENDERBUFFER, 0);
    support.gen_framebuffers(1, &target->framebuffer);
    support.bind_framebuffer(GL_FRAMEBUFFER, target->framebuffer);
    support.framebuffer_texture_2d(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->colour_texture, 0);
    support.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     target->depth_stencil);
    const bool complete = support.check_framebuffer_status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The default framebuffer is bound again whatever the outcome; a caller makes the target
    // current with bind_offscreen_target.
    support.bind_framebuffer(GL_FRAMEBUFFER, 0);
    // An incomplete target is torn down here, so a false result leaves nothing for the caller to
    // delete.
    if (!complete) destroy_offscreen_target(target);
    return complete;
}

void bind_offscreen_target(const OffscreenTarget& target) {
    support.bind_framebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // Sets the viewport to the target's size; restoring the window's viewport is left to the
    // caller.
    glViewport(0, 0, target.width, target.height);
}

void destroy_offscreen_target(OffscreenTarget* target) {
    if (!has_framebuffers()) return;
    // Unbinds before deleting. Names of 0 are skipped, and the struct is cleared so a second call
    // does nothing.
    support.bind_framebuffer(GL_FRAMEBUFFER, 0);
    if (target->framebuffer) support.delete_framebuffers(1, &target->framebuffer);
    if (target->depth_stencil) support.delete_renderbuffers(1, &target->depth_stencil);
    if (target->colour_texture) glDeleteTextures(1, &target->colour_texture);
    *target = OffscreenTarget{};
}

void reset_gl_state() {
    // Program 0 returns to fixed function.
    if (support.use_program) support.use_program(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (support.active_texture) {
        // Units are walked from 3 down to 0 so that unit 0 is the active unit afterwards. Without
        // the multitexture entry, only the current unit is cleared.
        for (int unit = 3; unit >= 0; --unit) {
            support.active_texture(GL_TEXTURE0_ARB + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
        }
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    // Every capability in this list is switched off and the client arrays are disabled, so a test
    // starts from GL's plain state whatever the last one left.
    const GLenum off[] = {GL_LIGHTING, GL_DEPTH_TEST, GL_BLEND, GL_STENCIL_TEST, GL_ALPHA_TEST,
                          GL_FOG, GL_CULL_FACE, GL_COLOR_MATERIAL, GL_SCISSOR_TEST};
    for (GLenum cap : off) glDisable(cap);
    const GLenum arrays[] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY};
    for (GLenum a : arrays) glDisableClientState(a);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace gltest
