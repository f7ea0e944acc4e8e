// An offscreen framebuffer of fixed size with an alpha channel, for read-backs that feed
// generated data: what they read never depends on the window's size or what covers it.
#pragma once

#include <cstdint>

struct ReadbackTarget {
    uint32_t framebuffer = 0;
    uint32_t colour = 0;         // RGBA8 renderbuffer
    uint32_t depth_stencil = 0;  // depth 24 / stencil 8 renderbuffer
    int32_t width = 0, height = 0;
};

// Main thread with the context current. False when framebuffer objects are missing or the
// target is incomplete (nothing is left allocated then).
bool create_readback_target(ReadbackTarget* target, int32_t width, int32_t height);
// Draws and reads go to the target; the viewport covers all of it.
void bind_readback_target(const ReadbackTarget& target);
// Draws and reads go to the window again (the viewport is the caller's to restore).
void unbind_readback_target();
void destroy_readback_target(ReadbackTarget* target);
