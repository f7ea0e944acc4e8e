/*
 * Builds, binds and tears down an offscreen framebuffer with one RGBA8 colour renderbuffer and one
 * combined depth/stencil renderbuffer of the requested size. create_readback_target attaches both
 * renderbuffers and checks completeness, and destroys everything again when the check fails. bind
 * and unbind switch GL_FRAMEBUFFER between the target and the window, and destroy deletes the GL
 * names and zeroes the record.
 */
#include "gl/readback_target.h"

#include <GL/gl.h>

#include "gl/gl_ext.h"

bool create_readback_target(ReadbackTarget* target, int32_t width, int32_t height) {
    *target = ReadbackTarget{};
    if (!gl_has_framebuffer_objects()) return false;
    GLuint names[2] = {0, 0};
    ext::glGenFramebuffers(1, &target->framebuffer);
    ext::glGenRenderbuffers(2, names);
    target->colour = names[0];
    target->depth_stencil = names[1];
    target->width = width;
    target->height = height;
    ext::glBindRenderbuffer(GL_RENDERBUFFER, target->colour);
    ext::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    ext::glBindRenderbuffer(GL_RENDERBUFFER, target->depth_stencil);
    ext::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    ext::glBindRenderbuffer(GL_RENDERBUFFER, 0);
    ext::glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target->colour);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   target->depth_stencil);
    // The framebuffer is unbound before the result is acted on, so a failed target is never left
    // bound.
    const bool complete = ext::glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) destroy_readback_target(target);
    return complete;
}

void bind_readback_target(const ReadbackTarget& target) {
    ext::glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
}

void unbind_readback_target() { ext::glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void destroy_readback_target(ReadbackTarget* target) {
    // Without framebuffer objects no ext entry point is called; the record is only zeroed.
    if (!gl_has_framebuffer_objects()) {
        *target = ReadbackTarget{};
        return;
    }
    if (target->framebuffer) ext::glDeleteFramebuffers(1, &target->framebuffer);
    // GL ignores zero names in glDeleteRenderbuffers, so a record with unset renderbuffers can be
    // passed here as well.
    const GLuint names[2] = {target->colour, target->depth_stencil};
    ext::glDeleteRenderbuffers(2, names);
    *target = ReadbackTarget{};
}
