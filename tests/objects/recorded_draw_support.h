// Shared by the object drawer tests: the GL layer put back to its start, recording a drawer
// into the RenderQueue, counting its draws, and drawing a scene at once and by record and
// replay for the pixel comparisons.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "models/object_library.h"
#include "models/shapes/curve_table.h"
#include "models/shapes/shape_library.h"
#include "platform/platform.h"
#include "gl/layer_state_support.h"
#include "support/gl_fixture.h"
#include "support/png_writer.h"

namespace rdtest {

inline void reset_layer() { reset_gl_layer_state(); }

// Records `draw` from an identity matrix and returns the ops it recorded.
inline std::vector<RenderOp> record_ops(const std::function<void()>& draw) {
    reset_layer();
    deferred_draw_mode = 1;
    draw();
    deferred_draw_mode = 0;
    return std::vector<RenderOp>(render_queue, render_queue + queue_length.load());
}

inline int32_t count_ops(const std::vector<RenderOp>& ops, uint8_t op, int32_t value = -1) {
    int32_t n = 0;
    for (const RenderOp& e : ops) n += e.op == op && (value == -1 || e.value == value);
    return n;
}

// The list ids of the call_list ops, in order.
inline std::vector<int32_t> called_lists(const std::vector<RenderOp>& ops) {
    std::vector<int32_t> ids;
    for (const RenderOp& e : ops)
        if (e.op == call_list) ids.push_back(e.value);
    return ids;
}

// Live draws that `op` takes from a fixed seed.
inline int64_t count_draws(const std::function<void()>& op, uint32_t seed = 4242) {
    set_live_rand(true);
    crt_srand(seed);
    op();
    uint32_t s = seed;
    for (int64_t n = 0; n < 50000000; ++n) {
        if (s == crt_rand_state) return n;
        s = s * 214013u + 2531011u;
    }
    return -1;
}

using Pixels = std::vector<uint8_t>;

// The same scene at once and recorded on a second thread while this one replays, from the
// same random state, on a target of its own: the two pictures. `view` sets the matrices.
struct TwoPictures {
    Pixels at_once, replayed;
};
inline TwoPictures draw_both_ways(int width, int height, const std::function<void()>& view,
                                  const std::function<void()>& scene, uint32_t seed = 99) {
    TwoPictures out;
    GLint framebuffer = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gltest::OffscreenTarget sheet;
    if (!gltest::create_offscreen_target(&sheet, width, height)) return out;
    gltest::bind_offscreen_target(sheet);
    auto clear = [] {
        gltest::reset_gl_state();
        glClearColor(0.3f, 0.35f, 0.4f, 1.0f);
        glClearStencil(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glStencilFunc(GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    };
    reset_layer();
    bind_gl_thread();
    clear();
    view();
    set_live_rand(true);
    crt_srand(seed);
    scene();
    glFinish();
    out.at_once = gltest::read_pixels_rgba(0, 0, width, height);

    reset_layer();
    clear();
    view();
    float saved[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, saved);
    std::memcpy(current_matrix, saved, sizeof saved);
    record_while_replaying([&] {
        set_live_rand(true);
        crt_srand(seed);
        scene();
    });
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(saved);
    glFinish();
    out.replayed = gltest::read_pixels_rgba(0, 0, width, height);
    reset_layer();
    // The stencil test as GL starts, for the tests that run after.
    glClearStencil(0);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gltest::destroy_offscreen_target(&sheet);
    ext::glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return out;
}

// Pixels whose colour differs between the two pictures.
inline int32_t differing_pixels(const Pixels& a, const Pixels& b) {
    int32_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

// Pixels of either picture whose colour appears nowhere within one pixel of the same place in
// the other: lines rasterised from matrices formed a little differently may move by a pixel,
// a missing or wrongly coloured part may not.
inline int32_t differing_beyond_a_pixel(const Pixels& a, const Pixels& b, int width, int height) {
    auto same = [&](const Pixels& p, int x, int y, const uint8_t* rgb) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= width || v >= height) continue;
                const uint8_t* q = &p[static_cast<size_t>(4 * (v * width + u))];
                if (q[0] == rgb[0] && q[1] == rgb[1] && q[2] == rgb[2]) return true;
            }
        return false;
    };
    int32_t n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(4 * (y * width + x));
            n += !same(b, x, y, &a[i]) || !same(a, x, y, &b[i]);
        }
    return n;
}

// Pixels that differ from the first pixel (the clear colour in a corner).
inline int32_t drawn_pixels(const Pixels& p) {
    int32_t n = 0;
    for (size_t i = 0; i + 3 < p.size(); i += 4) n += p[i] != p[0] || p[i + 1] != p[1] || p[i + 2] != p[2];
    return n;
}

inline bool write_picture(const std::string& name, int width, int height, const Pixels& p) {
    return pngout::write_gl_rgba_png(std::string(QUELB_BUILD_DIR) + "/" + name, width, height, p);
}

}  // namespace rdtest

namespace rdtest {

// The start-up display lists, built once per program from a fixed seed.
inline void ensure_shape_lists() {
    static bool built = false;
    if (built) return;
    set_live_rand(true);
    crt_srand(123456);
    build_shape_lists();
    built = true;
}

// Stand-in library objects (a coloured cross each, at every impostor level) and, built on them,
// the composite lists the object drawers call: swarms, spiral clusters, rings, branching
// shapes, object trails, and the curve table. Once per program.
inline void ensure_stand_in_composites() {
    static bool built = false;
    if (built) return;
    ensure_shape_lists();
    for (int32_t k = 0; k < library_groups * library_group_objects; ++k) {
        make_rect(&model_library.object_bounds[k], -30.0f, -30.0f, 30.0f, 30.0f);
        int32_t& id = model_library.object_list_ids[k / library_group_objects][k % library_group_objects];
        const float g = 0.3f + 0.1f * float(k / library_group_objects);
        compile_shape_list(&id, [&] {
            glColor3f(g, 0.8f, 1.0f - g);
            glBegin(GL_LINES);
            glVertex3f(-30, 0, 0), glVertex3f(30, 0, 0), glVertex3f(0, -30, 0), glVertex3f(0, 30, 0);
            glEnd();
        });
        for (int32_t j = 0; j < 7; ++j) model_library.impostor_list_ids[j][k] = id;
    }
    set_live_rand(true);
    crt_srand(4711);
    build_swarm_lists(&model_library);
    build_spiral_cluster_lists(&model_library);
    build_ring_lists(&model_library);
    build_branching_lists(&model_library);
    build_object_trail_lists(&model_library);
    build_curve_table(&model_library);
    built = true;
}

// A perspective view from eye to centre (z up) over a target of width x height.
inline void look_at(int width, int height, float ex, float ey, float ez, float cx, float cy, float cz) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, double(width) / double(height), 10.0, 20000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(ex, ey, ez, cx, cy, cz, 0.0, 0.0, 1.0);
}

}  // namespace rdtest
