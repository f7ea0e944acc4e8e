// The render-op executor, the replay of the RenderQueue and the per-frame reset.
#include "gl/render_replay.h"

#include <GL/gl.h>

#include <cstring>
#include <thread>

#include "gl/gl_ext.h"
#include "gl/gl_setup.h"
#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/meshes.h"
#include "gl/quad_list.h"
#include "gl/shader_state.h"
#include "gl/stencil_pass.h"
#include "platform/platform.h"

// Callbacks set from outside; each use checks its pointer first, so an unset hook does nothing
// and, for read_eye_position, the eye stays at the origin.
ReplayHooks replay_hooks;

namespace {

// Set by set_scene_done_event. While it is null, replay_render_queue ends as soon as it has caught
// up with the queue.
plat::Event* scene_done = nullptr;
// How long the replay spins for the recorder before it sleeps.
constexpr double idle_spin_seconds = 0.0002;

// Mirrors GL_TEXTURE_2D into the shader's tex_enable uniform, only when the ARB entry point is
// loaded and uniform_set_takes_effect allows it.
void set_tex_enable(int32_t value) {
    if (ext::glUniform1iARB && uniform_set_takes_effect()) ext::glUniform1iARB(tex_enable_location, value);
}

const GLfloat plane_s_default[4] = {0.5f, 0.0f, 0.5f, 1.0f};
const GLfloat plane_t_default[4] = {0.0f, 0.5f, 0.5f, 1.0f};
const GLfloat plane_diagonal[4] = {0.333f, 0.333f, 0.333f, 1.0f};

void object_linear_planes(const GLfloat* s_plane, const GLfloat* t_plane) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s_plane);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t_plane);
}

// The colour, alpha test (by the record) and texture of a QuadCommand;
// end_textured_command takes the texture and the alpha test off again.
void begin_textured_command(const QuadCommand& q, bool at_once) {
    glColor4f(q.color[0], q.color[1], q.color[2], q.alpha);
    // At once the cap goes through enable_gl_cap; during replay glEnable is called directly.
    if (q.alpha_test) {
        if (at_once)
            enable_gl_cap(GL_ALPHA_TEST);
        else
            glEnable(GL_ALPHA_TEST);
    }
    gl_texture_on();
    glBindTexture(GL_TEXTURE_2D, q.texture);
}

void end_textured_command(const QuadCommand& q, bool at_once) {
    gl_texture_off();
    if (q.alpha_test) {
        if (at_once)
            disable_gl_cap(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
    }
}

// The textured quad of a QuadCommand.
void draw_quad_command(const QuadCommand& q, bool at_once) {
    begin_textured_command(q, at_once);
    glBegin(GL_QUADS);
    static const int order[4] = {0, 2, 1, 3};
    for (int c : order) {
        // With corner colours, c0 takes q.color and c1..c3 take corner_colors[0..2], so the second
        // vertex sent (c2) uses corner_colors[1]. Every vertex gets q.alpha.
        if (q.use_corner_colors) {
            const float* rgb = c == 0 ? q.color : q.corner_colors[c - 1];
            glColor4f(rgb[0], rgb[1], rgb[2], q.alpha);
        }
        glTexCoord2f(q.texcoords[c][0], q.texcoords[c][1]);
        glVertex3f(q.corners[c][0], q.corners[c][1], q.corners[c][2]);
    }
    glEnd();
    end_textured_command(q, at_once);
}

void draw_textured_list_command(const QuadCommand& q, int32_t list_id, bool at_once) {
    begin_textured_command(q, at_once);
    glCallList(static_cast<GLuint>(list_id));
    end_textured_command(q, at_once);
}

// Mode 1 adds the source scaled by GL_SRC_ALPHA_SATURATE to the destination, mode 2 multiplies the
// destination by the source colour, and mode 3 adds source times destination to the destination. 0
// and any other value fall back to ordinary alpha blending.
void apply_blend_mode(int32_t mode) {
    switch (mode) {
        case 1: glBlendFunc(GL_SRC_ALPHA_SATURATE, GL_ONE); break;
        case 2: glBlendFunc(GL_ZERO, GL_SRC_COLOR); break;
        case 3: glBlendFunc(GL_DST_COLOR, GL_ONE); break;
        default: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    }
}

void read_point(const uint8_t* bytes, Vec3* out) {
    float v[3];
    // Three floats are taken from the byte block by memcpy instead of through a cast pointer.
    std::memcpy(v, bytes, sizeof v);
    *out = Vec3{v[0], v[1], v[2]};
}

// Ops whose at-once and replayed forms are the same.
bool execute_common(int16_t op) {
    // Both executors try this first; true means the op is fully handled.
    switch (op) {
        case flush: glFlush(); return true;
        case begin_soft_alpha:
            // Soft alpha lets nearly transparent texels pass and stops depth writes;
            // end_soft_alpha restores the 0.1 threshold and depth writes.
            glAlphaFunc(GL_GREATER, 0.0001f);
            glDepthMask(GL_FALSE);
            return true;
        case end_soft_alpha:
            glAlphaFunc(GL_GREATER, 0.1f);
            glDepthMask(GL_TRUE);
            return true;
        case end_blend_texgen:
            glDisable(GL_BLEND);
            gl_texture_off();
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            return true;
        case depth_write_on: glDepthMask(GL_TRUE); return true;
        case depth_write_off: glDepthMask(GL_FALSE); return true;
        case texture_on: gl_texture_on(); return true;
        case texture_off: gl_texture_off(); return true;
        case modelview_mode: glMatrixMode(GL_MODELVIEW); return true;
        default: return false;
    }
}

void execute_at_once(int16_t op, const QuadCommand* quad) {
    // These ops may only be replayed. Executed outside a pass they end the program, and blend_func
    // and stencil_pass report their own exit places.
    switch (op) {
        case apply_lighting:
        case pop_attrib:
        case apply_shader:
        case begin_texgen:
        case begin_blend_texgen:
        case color_mask:
        case draw_meshes_lit:
        case draw_meshes_lines:
        case draw_meshes_indexed:
        case draw_meshes_points:
        case draw_ambient_batches:
        case pop_to_base_shader:
            plat::fatal_exit(plat::ExitPlace::recorded_op_drawn_at_once);
        case blend_func:
            plat::fatal_exit(plat::ExitPlace::blend_func_drawn_at_once);
        case stencil_pass:
            plat::fatal_exit(plat::ExitPlace::stencil_pass_drawn_at_once);
        default:
            break;
    }
    // Direct GL only on the thread that owns the context.
    if (!gl_calls_allowed()) return;
    if (execute_common(op)) return;
    // The entry that record_render_op filled just before this call, one past the published queue.
    const RenderOp& scratch = render_queue[queue_length.load(std::memory_order_relaxed)];
    switch (op) {
        case draw_quad:
            // A null quad skips the draw.
            if (quad) draw_quad_command(*quad, true);
            break;
        case draw_textured_list:
            if (quad) draw_textured_list_command(*quad, scratch.value, true);
            break;
        case end_texgen:
            // Unlike the replayed form, this leaves GL_ALPHA_TEST as it is.
            gl_texture_off();
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            break;
        default:
            break;
    }
}

// Runs while replay_position and the side-table replay indexes point at the entry being replayed.
// replay_entry advances an index only after this returns, so quad_list[quad_replay_index] is the
// record written with this op.
void execute_replayed(int16_t op) {
    if (execute_common(op)) return;
    const RenderOp& e = render_queue[replay_position];
    switch (op) {
        case draw_quad:
            draw_quad_command(quad_list[quad_replay_index], false);
            break;
        case draw_textured_list:
            draw_textured_list_command(quad_list[quad_replay_index], e.value, false);
            break;
        case apply_lighting:
            // GL_LIGHTING_BIT is pushed whether or not the lighting hook is set.
            glPushAttrib(GL_LIGHTING_BIT);
            if (replay_hooks.execute_lighting_preset) replay_hooks.execute_lighting_preset(light_setup_list[light_replay_index]);
            break;
        case pop_attrib: glPopAttrib(); break;
        case bind_texture: glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(e.param)); break;
        case apply_shader: apply_shader_state(shader_state_list[shader_replay_index]); break;
        case enable_cap: glEnable(static_cast<GLenum>(e.param)); break;
        case disable_cap: glDisable(static_cast<GLenum>(e.param)); break;
        case begin_texgen:
            glEnable(GL_ALPHA_TEST);
            gl_texture_on();
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(e.param));
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            // Value 0 takes the default planes and value 1 the diagonal for both s and t. Any
            // other value keeps the planes set last.
            if (e.value == 0)
                object_linear_planes(plane_s_default, plane_t_default);
            else if (e.value == 1)
                object_linear_planes(plane_diagonal, plane_diagonal);
            break;
        case end_texgen:
            gl_texture_off();
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_ALPHA_TEST);
            break;
        case begin_blend_texgen:
            glEnable(GL_BLEND);
            gl_texture_on();
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(e.param));
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            object_linear_planes(plane_s_default, plane_t_default);
            break;
        // The first four bytes of the extra block are the red, green, blue and alpha write flags.
        case color_mask: glColorMask(e.extra[0], e.extra[1], e.extra[2], e.extra[3]); break;
        case blend_func: apply_blend_mode(e.param); break;
        case stencil_pass: {
            Vec3 p[4];
            // The extra block holds four packed Vec3 corners of 12 bytes each, bytes 0..47.
            for (int i = 0; i < 4; ++i) read_point(e.extra + 12 * i, &p[i]);
            run_stencil_pass(e.param, static_cast<uint32_t>(e.value), p[0], p[1], p[2], p[3]);
            break;
        }
        case draw_meshes_lit: draw_meshes_with_key(e.param, 1); break;
        case draw_meshes_lines: draw_meshes_with_key(e.param, 2); break;
        case draw_meshes_indexed: draw_meshes_with_key(e.param, 3); break;
        case draw_meshes_points: draw_meshes_with_key(e.param, 0); break;
        case draw_ambient_batches:
            if (replay_hooks.draw_ambient_batches) replay_hooks.draw_ambient_batches();
            break;
        case pop_to_base_shader: return_to_base_shader(); break;
        default: break;
    }
}

void draw_inline_array_op(int32_t index) {
    // Out-of-range indexes draw nothing.
    if (index < 0 || index >= static_cast<int32_t>(array_op_capacity)) return;
    const RenderOp& a = array_op_list[index];
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Unlike the end-of-pass sweep, depth testing is turned off as well, and the op's own recorded
    // matrix is loaded.
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    glLoadMatrixf(a.matrix);
    draw_render_job(a.op, a.arg, a.param);
    glPopMatrix();
    // GL_ENABLE_BIT does not cover client array state, so both arrays are switched off by hand
    // before the pop restores lighting, fog and depth test.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glPopAttrib();
}

// Loads the colour and matrix recorded with the entry, so the op sees the state as it was when
// recorded; the push and pop leave the caller's matrix unchanged. Entries with side-table records
// advance their replay index after executing.
void replay_entry(const RenderOp& e) {
    glColor4f(e.color[0], e.color[1], e.color[2], e.color[3]);
    glPushMatrix();
    glLoadMatrixf(e.matrix);
    switch (e.op) {
        case call_list:
            glCallList(static_cast<GLuint>(e.value));
            break;
        case draw_quad:
        case draw_textured_list:
            // execute_render_op takes the replayed path only while deferred_draw_mode is set. With
            // it clear, the null quad makes these ops draw nothing.
            execute_render_op(e.op, nullptr, e.arg);
            ++quad_replay_index;
            break;
        case apply_lighting:
            execute_render_op(e.op, nullptr, e.arg);
            ++light_replay_index;
            break;
        case apply_shader:
            execute_render_op(e.op, nullptr, e.arg);
            ++shader_replay_index;
            break;
        case inline_array_op:
            draw_inline_array_op(e.param);
            break;
        default:
            execute_render_op(e.op, nullptr, e.arg);
            break;
    }
    glPopMatrix();
}

// The array ops still pending, but for those whose byte in `left_out` (when given) is set.
void draw_pending_array_ops(const uint8_t* left_out) {
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // The count is clamped to the table size.
    const uint32_t count = array_op_count < array_op_capacity ? array_op_count : array_op_capacity;
    for (uint32_t i = 0; i < count; ++i) {
        RenderOp& a = array_op_list[i];
        if (a.value == array_op_drawn || (left_out && left_out[i])) continue;
        glPushMatrix();
        glLoadMatrixf(a.matrix);
        draw_render_job(a.op, a.arg, a.param);
        glPopMatrix();
        // Marked drawn, so a later sweep over the same table skips it.
        a.value = array_op_drawn;
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glPopAttrib();
}

// The eye where the vertex programs measure their fade: they compare it with projected
// vertices, so it is given in the clip coordinates of the frame's view (GL's projection and
// modelview at frame start, the camera's). A world point there would make the fade follow
// where the camera stands in the world instead of how far a line is from it.
void eye_in_clip_space(const float eye[3], float out[3]) {
    float projection[16] = {}, modelview[16] = {}, view[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    multiply_matrix(projection, modelview, view);
    // Applies the x, y and z rows of projection × modelview with w taken as 1, with no division by
    // the clip w. With both matrices identity, an eye at (2, 3, 4) stays (2, 3, 4).
    for (int r = 0; r < 3; ++r) out[r] = view[r] * eye[0] + view[4 + r] * eye[1] + view[8 + r] * eye[2] + view[12 + r];
}

}  // namespace

void gl_texture_on() {
    // GL_TEXTURE_2D and the shader's texture flag are switched together here and in
    // gl_texture_off.
    glEnable(GL_TEXTURE_2D);
    set_tex_enable(1);
}

void gl_texture_off() {
    glDisable(GL_TEXTURE_2D);
    set_tex_enable(0);
}

void execute_render_op(int16_t op, const QuadCommand* quad, uint8_t arg) {
    // The choice rests on deferred_draw_mode alone. When set, the op is replayed from the current
    // queue entry and side-table indexes; when clear, it runs at once with the given quad.
    if (deferred_draw_mode)
        execute_replayed(op);
    else
        execute_at_once(op, quad);
}

void set_scene_done_event(plat::Event* done) { scene_done = done; }

void replay_render_queue() { replay_render_queue_until(scene_done); }

// Drains the queue while the recorder is still appending. Each round replays every entry published
// so far, and the loop ends only when the done event is signalled (or absent) and no new entry has
// arrived. The length is read again after the event check, so entries published just before the
// signal are still replayed.
void replay_render_queue_until(plat::Event* done) {
    int idle_polls = 0;
    int64_t idle_since = -1;  // the clock when the replay caught up with the recorder
    for (;;) {
        while (replay_position < queue_length.load(std::memory_order_acquire)) {
            replay_entry(render_queue[replay_position]);
            ++replay_position;
            idle_polls = 0;
            idle_since = -1;
        }
        // Without a done event there is nothing to wait for: the queue as it stands is the pass.
        if ((!done || plat::wait_event(done, 0)) &&
            queue_length.load(std::memory_order_acquire) == replay_position)
            break;
        // Busy poll, yielding now and then so a small machine keeps the recorder running; a
        // wait longer than idle_spin_seconds (the recorder waits on the simulation) sleeps on
        // the done event a millisecond at a time, leaving the processors to the renderer.
        if (++idle_polls < 256) continue;
        idle_polls = 0;
        const int64_t now = plat::perf_counter();
        if (idle_since < 0) idle_since = now;
        // At a perf_frequency of 10 MHz the spin limit is 0.0002 × 10,000,000 = 2,000 ticks of
        // idling.
        if (done && double(now - idle_since) > idle_spin_seconds * double(plat::perf_frequency()))
            plat::wait_event(done, 1);
        else
            std::this_thread::yield();
    }
    // Array ops never placed inline are drawn once the whole queue has been replayed.
    draw_pending_array_ops(nullptr);
}

// Replays a finished queue from its start and does not wait for the recorder: the length is read
// once. The replay indexes are reset so each side-table record lines up with its entry again.
void replay_recorded_queue(const uint8_t* entries_left_out, const uint8_t* array_ops_left_out,
                           ReplayObserver observer) {
    replay_position = quad_replay_index = light_replay_index = shader_replay_index = 0;
    const uint32_t length = queue_length.load(std::memory_order_acquire);
    for (; replay_position < length; ++replay_position) {
        const RenderOp& e = render_queue[replay_position];
        // An entry is left out when its own byte is set or, for an inline array op, when the byte
        // of the array op it names is set. The same array-op bytes also filter the closing sweep.
        const bool left_out = (entries_left_out && entries_left_out[replay_position]) ||
                              (e.op == inline_array_op && array_ops_left_out && e.param >= 0 &&
                               e.param < static_cast<int32_t>(array_op_capacity) && array_ops_left_out[e.param]);
        if (!left_out) {
            // The observer sees each replayed entry before (false) and after (true) it is drawn.
            if (observer) observer(replay_position, e, false);
            replay_entry(e);
            if (observer) observer(replay_position, e, true);
            continue;
        }
        // Its side-table record is passed over.
        if (e.op == draw_quad || e.op == draw_textured_list) ++quad_replay_index;
        if (e.op == apply_lighting) ++light_replay_index;
        if (e.op == apply_shader) ++shader_replay_index;
    }
    draw_pending_array_ops(array_ops_left_out);
}

void begin_render_frame() {
    // The eye defaults to the origin when no hook provides it. The check at the end exits when a
    // shader is still pushed at frame start.
    reset_render_jobs();
    array_op_count = 0;
    apply_base_shader_program();
    float eye[3] = {0.0f, 0.0f, 0.0f};
    if (replay_hooks.read_eye_position) replay_hooks.read_eye_position(eye);
    float clip_eye[3];
    eye_in_clip_space(eye, clip_eye);
    set_eye_uniforms(clip_eye);
    if (shader_stack_depth != 0) plat::fatal_exit(plat::ExitPlace::shader_stack_open_at_frame_start);
}

