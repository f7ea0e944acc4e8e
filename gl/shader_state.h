// ShaderState and the shader stack: the recording thread pushes and pops shader states,
// each recorded as an apply_shader op that the main thread applies during the replay.
#pragma once

#include <cstdint>

#include "gl/render_queue.h"

// Shader modes: 0 fixed function, 1 fragment-only, 2 fragment and vertex, 3 vertex-only.
struct ShaderState {
    int32_t prog_value;
    int32_t vprog_value;  // push_shader_state always stores 0
    int32_t mode;
    uint8_t push_flag;    // 1 recorded by a push, 0 by a pop
    float l_f0;
    float l_f1;
};

constexpr int shader_stack_capacity = 16;  // at most 15 in use

// The shader context of the main thread and the base values the level build sets.
struct CurrentShaderState {
    int32_t base_prog_value;     // `prog` of the frame's base program
    int32_t effects_prog_value;  // pushed by the scene worker around the blended effects
    int32_t current_shader_mode;  // mode of the program in use on the main thread
    int32_t base_shader_mode;     // 1 in every level, 0 before the first
};

extern ShaderState shader_state_list[shader_state_capacity];
extern ShaderState shader_state_stack[shader_stack_capacity];
extern int32_t shader_stack_depth;
extern CurrentShaderState current_shader_state;

// Recording thread. Exits 115567 with 15 states pushed; 9823 with the queue full; 333 when
// used outside a pass.
void push_shader_state(int32_t prog, int32_t mode, float l_f0, float l_f1);
// Exits 115567 with an empty stack; 333 outside a pass.
void pop_shader_state();

// Main thread. Exit 3451234 for a mode outside 0..3.
void apply_shader_state(const ShaderState& state);
// Main thread: the replay of pop_to_base_shader (exits 80820264..80820268, 3451234).
void return_to_base_shader();
// Main thread: makes the base program current (begin_render_frame step 3).
void apply_base_shader_program();
// Main thread: sets "prog" in the program in use; a fragment-only one is first replaced by
// the program built for the value's family.
void set_prog_value(int32_t prog);
// Main thread: true when a uniform set now takes effect: a program is current, or a display
// list is being compiled (the list keeps the call for the program current when it runs).
// With fixed function a set only raises a GL error.
bool uniform_set_takes_effect();
// Main thread: sets the eye uniforms ("glep0".."glep2" = eye, "glep3" = 0) in each program
// that has the vertex shader, while that program is current; the program in use stays.
void set_eye_uniforms(const float eye[3]);
// Clears every field of current_shader_state.
void reset_shader_state();
