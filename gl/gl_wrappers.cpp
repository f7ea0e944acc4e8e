// GL wrappers and the software matrix stack.
#include "gl/gl_wrappers.h"

#include <GL/gl.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "gl/render_queue.h"
#include "platform/platform.h"

// Routes GL state calls one of two ways. While deferred_draw_mode is set, a call either records a
// render op or updates the software colour and column-major modelview kept here. Otherwise it
// calls GL, but only on the thread stored as the GL owner, and does nothing on any other thread.
// While recording, matrix calls build a matrix with the helpers and post-multiply current_matrix
// as glMultMatrixf would, and push and pop copy whole matrices to and from matrix_stack. The
// lighting guard allows only strictly alternating off/on pairs.
float current_color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
float current_normal[3] = {0.0f, 0.0f, 1.0f};
float current_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float matrix_stack[matrix_stack_capacity][16] = {};
// Number of saved matrices; it is also the index of the next free slot in matrix_stack.
int32_t matrix_stack_depth = 0;
int32_t lighting_off_guard = 0;

namespace {

// Set by this file's static initialiser, which runs on the process's main thread.
std::atomic<std::thread::id> gl_owner_thread{std::this_thread::get_id()};

}  // namespace

// After this call, gl_calls_allowed is true only on the calling thread.
void bind_gl_thread() { gl_owner_thread.store(std::this_thread::get_id(), std::memory_order_relaxed); }

bool gl_calls_allowed() {
    return gl_owner_thread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool recording_draws() { return deferred_draw_mode != 0; }

// Both conditions are needed: while recording, or off the owner thread, the wrappers that use this
// never call GL.
bool drawing_at_once() { return deferred_draw_mode == 0 && gl_calls_allowed(); }

// ---- Matrix helpers --------------------------------------------------------------------

void multiply_matrix(const float q[16], const float m[16], float out[16]) {
    // The result is built in the local r and copied out only at the end, so out may be q or m;
    // multiply_current_matrix passes current_matrix as both q and out.
    float r[16];
    for (int j = 0; j < 4; ++j) {
        for (int k = 0; k < 4; ++k) {
            // Column j of the result is q applied to column j of m, and element (row k, column j)
            // lands at 4j + k. With q the identity, r equals m.
            float sum = m[4 * j + 0] * q[0 + k];
            sum += m[4 * j + 1] * q[4 + k];
            sum += m[4 * j + 2] * q[8 + k];
            sum += m[4 * j + 3] * q[12 + k];
            r[4 * j + k] = sum;
        }
    }
    std::memcpy(out, r, sizeof r);
}

void make_translation_matrix(float x, float y, float z, float out[16]) {
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = out[5] = out[10] = out[15] = 1.0f;
    // Column-major: the translation sits in the fourth column, elements 12 to 14.
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

void make_scale_matrix(float x, float y, float z, float out[16]) {
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = x;
    out[5] = y;
    out[10] = z;
    out[15] = 1.0f;
}

void make_rotation_matrix(float angle_degrees, float x, float y, float z, float out[16]) {
    // 3.1415 / 180 in single precision, not pi / 180.
    const float theta = angle_degrees * 0.017452778f;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const float t = 1.0f - c;
    std::memset(out, 0, 16 * sizeof(float));
    // Axis-angle rotation stored column-major, so out[1] is row 1, column 0. Worked example: 90
    // degrees about (0, 0, 1) gives c ≈ 0 and s ≈ 1, so out[1] ≈ 1 and out[4] ≈ -1, mapping the x
    // axis onto y.
    out[0] = t * x * x + c;
    out[1] = t * x * y + s * z;
    out[2] = t * x * z - s * y;
    out[4] = t * x * y - s * z;
    out[5] = t * y * y + c;
    out[6] = t * y * z + s * x;
    out[8] = t * x * z + s * y;
    out[9] = t * y * z - s * x;
    out[10] = t * z * z + c;
    out[15] = 1.0f;
}

// ---- Wrappers --------------------------------------------------------------------------

void set_gl_grey(float g) { set_gl_color(g, g, g); }

void set_gl_line_width(float width) {
    if (drawing_at_once()) glLineWidth(width);
}

void set_gl_color(float r, float g, float b) {
    // current_color[3] is left alone, so alpha keeps whatever set_gl_color4 or
    // load_software_state_from_gl last wrote.
    if (recording_draws()) {
        current_color[0] = r;
        current_color[1] = g;
        current_color[2] = b;
    } else if (gl_calls_allowed()) {
        glColor3f(r, g, b);
    }
}

void set_gl_color4(float r, float g, float b, float a) {
    if (recording_draws()) {
        current_color[0] = r;
        current_color[1] = g;
        current_color[2] = b;
        current_color[3] = a;
    } else if (gl_calls_allowed()) {
        glColor4f(r, g, b, a);
    }
}

void enable_gl_cap(uint32_t capability) {
    // The capability goes into the op's int32 param; the replay receives it as that value.
    if (recording_draws())
        record_render_op(enable_cap, nullptr, 0, 0, static_cast<int32_t>(capability), nullptr, 0);
    else if (gl_calls_allowed())
        glEnable(capability);
}

void disable_gl_cap(uint32_t capability) {
    if (recording_draws())
        record_render_op(disable_cap, nullptr, 0, 0, static_cast<int32_t>(capability), nullptr, 0);
    else if (gl_calls_allowed())
        glDisable(capability);
}

void select_modelview_matrix() {
    if (recording_draws())
        record_render_op(modelview_mode, nullptr, 0, 0, 0, nullptr, 0);
    else if (gl_calls_allowed())
        glMatrixMode(GL_MODELVIEW);
}

void enable_depth_write() {
    if (recording_draws())
        record_render_op(depth_write_on, nullptr, 0, 0, 0, nullptr, 0);
    else if (gl_calls_allowed())
        glDepthMask(GL_TRUE);
}

void disable_depth_write() {
    if (recording_draws())
        record_render_op(depth_write_off, nullptr, 0, 0, 0, nullptr, 0);
    else if (gl_calls_allowed())
        glDepthMask(GL_FALSE);
}

void set_color_mask(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (recording_draws()) {
        // Only the first four bytes are set; the rest of the extra array is zero-initialised.
        uint8_t flags[render_op_extra_size] = {r, g, b, a};
        record_render_op(color_mask, nullptr, 0, 0, 0, flags, 1);
    } else if (gl_calls_allowed()) {
        glColorMask(r, g, b, a);
    }
}

void push_matrix() {
    if (recording_draws()) {
        // The check comes before the copy, so depth never passes 128; the 129th unpopped push ends
        // the process.
        if (matrix_stack_depth >= matrix_stack_capacity) plat::fatal_exit(plat::ExitPlace::matrix_stack_overflow);
        std::memcpy(matrix_stack[matrix_stack_depth], current_matrix, sizeof current_matrix);
        ++matrix_stack_depth;
    } else if (gl_calls_allowed()) {
        glPushMatrix();
    }
}

void pop_matrix() {
    if (recording_draws()) {
        // The pop decrements before copying, so it restores exactly the matrix that the matching
        // push saved.
        if (matrix_stack_depth <= 0) plat::fatal_exit(plat::ExitPlace::matrix_stack_underflow);
        --matrix_stack_depth;
        std::memcpy(current_matrix, matrix_stack[matrix_stack_depth], sizeof current_matrix);
    } else if (gl_calls_allowed()) {
        glPopMatrix();
    }
}

// Post-multiplication: the new transform acts on vertices before the ones already in
// current_matrix, as in glMultMatrixf.
void multiply_current_matrix(const float m[16]) { multiply_matrix(current_matrix, m, current_matrix); }

void load_software_state_from_gl() {
    glGetFloatv(GL_MODELVIEW_MATRIX, current_matrix);
    glGetFloatv(GL_CURRENT_COLOR, current_color);
}

void load_identity_current_matrix() {
    // A scale of 1 on each axis yields the identity.
    make_scale_matrix(1.0f, 1.0f, 1.0f, current_matrix);
}

void load_identity_matrix() {
    if (recording_draws())
        load_identity_current_matrix();
    else if (gl_calls_allowed())
        glLoadIdentity();
}

void translate_matrix(float x, float y, float z) {
    if (recording_draws()) {
        float t[16];
        make_translation_matrix(x, y, z, t);
        multiply_current_matrix(t);
    } else if (gl_calls_allowed()) {
        glTranslatef(x, y, z);
    }
}

void translate_matrix_vec3(Vec3 v) { translate_matrix(v.x, v.y, v.z); }

void rotate_matrix(float angle_degrees, float x, float y, float z) {
    if (recording_draws()) {
        float r[16];
        make_rotation_matrix(angle_degrees, x, y, z, r);
        multiply_current_matrix(r);
    } else if (gl_calls_allowed()) {
        glRotatef(angle_degrees, x, y, z);
    }
}

void scale_matrix(float x, float y, float z) {
    if (recording_draws()) {
        float s[16];
        make_scale_matrix(x, y, z, s);
        multiply_current_matrix(s);
    } else if (gl_calls_allowed()) {
        glScalef(x, y, z);
    }
}

void scale_matrix_vec3(Vec3 v) { scale_matrix(v.x, v.y, v.z); }

void disable_lighting_guarded() {
    // Example: off, on, off succeeds; a second off without an on between exits before GL or the
    // recording is touched.
    if (lighting_off_guard != 0) plat::fatal_exit(plat::ExitPlace::lighting_off_twice);
    lighting_off_guard = 1;
    disable_gl_cap(GL_LIGHTING);
}

void enable_lighting_guarded() {
    // Exits when no guarded disable precedes this call, including a second enable in a row.
    if (lighting_off_guard != 1) plat::fatal_exit(plat::ExitPlace::lighting_on_unpaired);
    lighting_off_guard = 0;
    enable_gl_cap(GL_LIGHTING);
}

void draw_list_at_point(int32_t list_id, Vec3 position, Vec3 scale) {
    // Translating and then scaling the matrix scales the list about its own origin and then moves
    // it to position, so the scale does not move the position. The pop restores the previous
    // matrix in both modes.
    push_matrix();
    translate_matrix_vec3(position);
    scale_matrix_vec3(scale);
    call_display_list(list_id);
    pop_matrix();
}
