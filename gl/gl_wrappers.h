// GL wrappers and the software matrix stack. With deferred_draw_mode clear a wrapper calls
// GL; with it set it records a RenderOp or changes the software state (current_color,
// current_matrix) that every recorded op carries. Matrix operations are never recorded.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

// ---- The GL-owning thread -----------------------------------------------------------
// Only the thread that owns the GL context calls GL. Code that may run on the scene worker
// (the GL branches of the wrappers, immediate ops) does nothing on any other thread.
// The owner is the thread that ran the static initialisers (the process's main thread)
// until bind_gl_thread names another.
void bind_gl_thread();
bool gl_calls_allowed();
// True while ops are recorded rather than drawn (deferred_draw_mode set).
bool recording_draws();
// True when a wrapper calls GL now: not recording, on the GL-owning thread.
bool drawing_at_once();

// ---- Software state -------------------------------------------------------------------
constexpr int matrix_stack_capacity = 128;

extern float current_color[4];   // RGBA; all 0 at start
extern float current_normal[3];  // the last normal sent to GL by the level build and the lights
extern float current_matrix[16];  // column-major modelview while recording
extern float matrix_stack[matrix_stack_capacity][16];
extern int32_t matrix_stack_depth;
extern int32_t lighting_off_guard;  // 1 while lighting is off through the guard

// ---- Wrappers ---------------------------------------------------------------------------
void set_gl_color(float r, float g, float b);
void set_gl_grey(float g);  // set_gl_color(g, g, g)
// glLineWidth when drawing at once; a recording leaves the width alone.
void set_gl_line_width(float width);
// Sets all four components: glColor4f at once, current_color while recording.
void set_gl_color4(float r, float g, float b, float a);
void enable_gl_cap(uint32_t capability);
void disable_gl_cap(uint32_t capability);
void enable_depth_write();
void disable_depth_write();
void set_color_mask(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// glMatrixMode(GL_MODELVIEW) at once; a modelview_mode op while recording.
void select_modelview_matrix();
// While recording, a push beyond 128 or a pop of an empty stack ends the process.
void push_matrix();
void pop_matrix();
void translate_matrix(float x, float y, float z);
void translate_matrix_vec3(Vec3 v);
void rotate_matrix(float angle_degrees, float x, float y, float z);
void scale_matrix(float x, float y, float z);
void scale_matrix_vec3(Vec3 v);
// Recording only: current_matrix = current_matrix x m.
void multiply_current_matrix(const float m[16]);
// Main thread, as a recorded pass begins: current_matrix and current_color from GL's modelview
// matrix and current colour, so that the recording starts from the state that drawing at once
// would find, not from what the last recording left.
void load_software_state_from_gl();
// Writes the identity into current_matrix (the recorded equivalent of glLoadIdentity).
void load_identity_current_matrix();
// glLoadIdentity at once; the identity into current_matrix while recording.
void load_identity_matrix();
// Exit 3412 when lighting is already off through the guard.
void disable_lighting_guarded();
// Exit 3413 when lighting was not switched off through the guard.
void enable_lighting_guarded();
// Draws a list (the callers pass the shape library's unit disc) at a position with a per-axis
// scale.
void draw_list_at_point(int32_t list_id, Vec3 position, Vec3 scale);

// ---- Matrix helpers (column-major, as GL forms them) ------------------------------------
// out = q x m, as glMultMatrixf forms it. out may alias q or m.
void multiply_matrix(const float q[16], const float m[16], float out[16]);
void make_translation_matrix(float x, float y, float z, float out[16]);
void make_scale_matrix(float x, float y, float z, float out[16]);
// Rotation by degrees about an axis that is not normalised (as the recording branch does).
void make_rotation_matrix(float angle_degrees, float x, float y, float z, float out[16]);
