// Baking the point impostors of the library objects.
#include "models/turtle/point_impostors.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gl/gl_ext.h"
#include "gl/gl_wrappers.h"
#include "gl/readback_target.h"
#include "gl/render_queue.h"
#include "gl/view_state.h"
#include "math/float_convert.h"
#include "models/library_objects.h"
#include "models/shapes/shape_library.h"
#include "platform/platform.h"

int16_t (*impostor_key_reader)(int vk) = plat::get_async_key_state;

namespace {

constexpr int32_t k_objects = library_groups * library_group_objects;
// The tables hold seconds for 500 calls of a full list and 100 calls of a level list. The
// blocks timed are a hundredth of that, in the same 5 : 1 ratio, scaled up to the tables'
// units: the comparison is the same, at a hundredth of the drawing. Which list a level keeps
// depends on the machine's speed whatever the block size, and changes what is drawn, never a
// random draw; the full blocks would draw every object 1,200 times, each block waiting for
// the renderer to finish.
constexpr int32_t k_full_list_calls = 5;
constexpr int32_t k_level_list_calls = 1;
constexpr float k_timing_scale = 100.0f;
constexpr double k_ortho_depth = 15000.0;

float readback_pixels[impostor_size * impostor_size * 4];
bool readback_locked = false;

void load_centred_ortho(int32_t w, int32_t h) {
    glLoadIdentity();
    glOrtho(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0, 0.0, k_ortho_depth);
}

}  // namespace

// Seconds for `calls` calls of a list, the block bracketed by glFinish, scaled to the
// tables' units; the counter values and the frequency go through float32.
float time_impostor_list_calls(int32_t list_id, int32_t calls) {
    glFinish();
    const int64_t t0 = plat::perf_counter();
    for (int32_t n = 0; n < calls; ++n) call_display_list(list_id);
    glFinish();
    const int64_t t1 = plat::perf_counter();
    return (float(t1) - float(t0)) / float(plat::perf_frequency()) * k_timing_scale;
}

float (*impostor_list_timer)(int32_t list_id, int32_t calls) = time_impostor_list_calls;

namespace {

struct BakeBuffers {
    float* positions;
    float* colours;
};

// Draws object k into the bound target under the ortho of the square and reads it back.
void draw_and_read_object(const ModelLibrary* lib, int32_t k, const ImpostorFit& fit) {
    glClearColor(0.0f, 0.5f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_gl_color4(0.0f, 0.0f, 0.0f, 1.0f);
    push_matrix();
    scale_matrix(fit.sx, fit.sy, 1.0f);
    translate_matrix(fit.tx, fit.ty, 0.0f);
    call_display_list(lib->object_list_ids[k / library_group_objects][k % library_group_objects]);
    pop_matrix();
    set_gl_color4(0.0f, 0.0f, 0.0f, 0.0f);
    glReadPixels(0, 0, impostor_size, impostor_size, GL_RGBA, GL_FLOAT, readback_pixels);
}

// Level j keeps points 0, j + 1, 2(j + 1) ...; uncoloured groups emit no colour.
void compile_impostor_levels(ModelLibrary* lib, int32_t k, int32_t n, const BakeBuffers& buffers) {
    const int32_t group = k / library_group_objects;
    const bool coloured = group != 3 && group != 6;
    for (int32_t j = 0; j < impostor_levels; ++j) {
        open_shape_list(&lib->impostor_list_ids[j][k]);
        glBegin(GL_POINTS);
        for (int32_t p = 0; p < n; p += j + 1) {
            if (coloured) {
                const float* c = buffers.colours + 3 * p;
                glColor3ub(unit_to_byte(c[0]), unit_to_byte(c[1]), unit_to_byte(c[2]));
            }
            // z 0 and w 1 without storing z: the lists hold millions of points.
            glVertex2f(buffers.positions[2 * p], buffers.positions[2 * p + 1]);
        }
        glEnd();
        close_shape_list();
    }
}

// Every block ends in a glFinish that waits for the renderer's threads, the bake's main
// cost: the blocks are the only draws between the read-backs (a list's first call costs no
// more than the next on Mesa, so the point lists are timed from their first call).
// The levels are timed in order until one draws no slower than the full list. The choice
// takes each level's running minimum, so every later level keeps its point list whatever it
// would measure: those take that minimum untimed, and the choice is the one of timing them all.
void time_object_lists(ModelLibrary* lib, int32_t k) {
    const float full = impostor_list_timer(
        lib->object_list_ids[k / library_group_objects][k % library_group_objects], k_full_list_calls);
    lib->full_list_times[k] = full;
    float fastest = 0.0f;
    for (int32_t j = 0; j < impostor_levels; ++j) {
        if (j == 0 || full < fastest) {
            const float t = impostor_list_timer(lib->impostor_list_ids[j][k], k_level_list_calls);
            if (j == 0 || t < fastest) fastest = t;
            lib->impostor_times[j][k] = t;
        } else {
            lib->impostor_times[j][k] = fastest;
        }
    }
}

// Between objects: one window message taken off the queue; when wait_screen_interval_ms have
// passed since the end of the last redraw, the last read-back at the window's centre, the wait text and the
// logo, presented.
void show_wait_screen(const ReadbackTarget& target, int32_t w, int32_t h, uint32_t* last_ms) {
    plat::WindowMessage message;
    plat::peek_message(&message, true);
    // Throttled to 50 ms: a presented frame per object (1,050 of them) would cost the bake
    // more than drawing the objects. F10 is read after every object's read-back all the same.
    const uint32_t now = plat::time_ms();
    if (*last_ms != 0 && now - *last_ms < impostor_wait_screen_interval_ms) return;
    unbind_readback_target();
    glViewport(view_viewport[0], view_viewport[1], view_viewport[2], view_viewport[3]);
    load_centred_ortho(w, h);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int32_t x = w / 2 - impostor_size / 2, y = h / 2 - impostor_size / 2;
    ext::glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    ext::glBlitFramebuffer(0, 0, impostor_size, impostor_size, x, y, x + impostor_size, y + impostor_size,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ext::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    set_gl_color(1.0f, 1.0f, 0.0f);
    if (model_hooks.draw_wait_text) model_hooks.draw_wait_text();
    set_gl_color(0.0f, 0.0f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    if (model_hooks.present_frame) model_hooks.present_frame();
    // The interval counts from the end of this redraw, whatever the redraw cost.
    const uint32_t end = plat::time_ms();
    *last_ms = end == 0 ? 1 : end;
}

ReadbackTarget& bake_target() {
    static ReadbackTarget target;
    if (target.framebuffer == 0 && !create_readback_target(&target, impostor_size, impostor_size))
        plat::fatal_exit(plat::ExitPlace::impostor_target_not_made);
    return target;
}

}  // namespace

ImpostorFit fit_impostor(const RectRecord& bounds) {
    const float x0 = std::min(bounds.c0.x, bounds.c2.x), x1 = std::max(bounds.c0.x, bounds.c2.x);
    const float y0 = std::min(bounds.c0.y, bounds.c1.y), y1 = std::max(bounds.c0.y, bounds.c1.y);
    const float width = std::fabs(x1 - x0), height = std::fabs(y1 - y0);
    return ImpostorFit{impostor_span / width, impostor_span / height, -x0 - width / 2.0f, height / 2.0f - y1};
}

int32_t scan_impostor_points(const float* rgba, const ImpostorFit& fit, float* positions, float* colours) {
    const float ix = 1.0f / fit.sx, iy = 1.0f / fit.sy;
    int32_t n = 0;
    for (int32_t r = 0; r < impostor_size; ++r) {
        for (int32_t c = 0; c < impostor_size; ++c) {
            const float* px = rgba + 4 * (r * impostor_size + c);
            if (!(std::fabs(px[3]) >= 1e-8f)) continue;
            positions[2 * n] = float(c - 63) * ix - fit.tx;
            positions[2 * n + 1] = float(r - 63) * iy - fit.ty;
            colours[3 * n] = px[0];
            colours[3 * n + 1] = px[1];
            colours[3 * n + 2] = px[2];
            ++n;
        }
    }
    return n;
}

void choose_impostor_lists(ModelLibrary* lib) {
    for (int32_t k = 0; k < k_objects; ++k)
        for (int32_t m = 0; m < impostor_levels - 1; ++m)
            if (lib->impostor_times[m][k] < lib->impostor_times[m + 1][k])
                lib->impostor_times[m + 1][k] = lib->impostor_times[m][k];
    for (int32_t j = 0; j < impostor_levels; ++j) {
        for (int32_t k = 0; k < k_objects; ++k) {
            if (!(lib->full_list_times[k] < lib->impostor_times[j][k])) continue;
            const int32_t replaced = lib->impostor_list_ids[j][k];
            lib->impostor_list_ids[j][k] = lib->object_list_ids[k / library_group_objects][k % library_group_objects];
            lib->impostor_times[j][k] = lib->full_list_times[k];
            glDeleteLists(GLuint(replaced), 1);
        }
    }
}

void bake_point_impostors(ModelLibrary* lib, bool timed) {
    if (!readback_locked) {
        plat::lock_memory(readback_pixels, sizeof readback_pixels);
        readback_locked = true;
    }
    glMatrixMode(GL_PROJECTION);
    glGetIntegerv(GL_VIEWPORT, view_viewport);
    const int32_t w = view_viewport[2] < 10 ? 640 : view_viewport[2];
    const int32_t h = view_viewport[3] < 10 ? 480 : view_viewport[3];
    viewport_width = w;
    viewport_height = h;
    BakeBuffers buffers{static_cast<float*>(std::calloc(impostor_point_capacity * 2, sizeof(float))), nullptr};
    if (!buffers.positions) plat::fatal_exit(plat::ExitPlace::impostor_positions_not_allocated);
    buffers.colours = static_cast<float*>(std::calloc(impostor_point_capacity * 3, sizeof(float)));
    if (!buffers.colours) plat::fatal_exit(plat::ExitPlace::impostor_colours_not_allocated);
    const ReadbackTarget& target = bake_target();
    std::memset(lib->impostor_times, 0, sizeof lib->impostor_times);
    std::memset(lib->full_list_times, 0, sizeof lib->full_list_times);
    // The objects are drawn under the identity modelview whatever the caller left.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    uint32_t wait_screen_ms = 0;
    for (int32_t k = 0; k < k_objects; ++k) {
        const ImpostorFit fit = fit_impostor(lib->object_bounds[k]);
        bind_readback_target(target);
        load_centred_ortho(impostor_size, impostor_size);
        draw_and_read_object(lib, k, fit);
        if (impostor_key_reader(plat::vk::fkey(10)) & 0x8001) plat::quit_process();
        const int32_t n = scan_impostor_points(readback_pixels, fit, buffers.positions, buffers.colours);
        compile_impostor_levels(lib, k, n, buffers);
        if (timed) time_object_lists(lib, k);
        show_wait_screen(target, w, h, &wait_screen_ms);
    }

    std::free(buffers.positions);
    std::free(buffers.colours);
    unbind_readback_target();
    glViewport(view_viewport[0], view_viewport[1], view_viewport[2], view_viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glGetIntegerv(GL_VIEWPORT, view_viewport);
    choose_impostor_lists(lib);
}
