// ShaderState and the shader stack.
#include "gl/shader_state.h"

#include "gl/cached_lists.h"
#include "gl/gl_ext.h"
#include "gl/gl_setup.h"
#include "gl/gl_wrappers.h"
#include "gl/shader_programs.h"
#include "platform/platform.h"

ShaderState shader_state_list[shader_state_capacity];
ShaderState shader_state_stack[shader_stack_capacity];
int32_t shader_stack_depth = 0;
CurrentShaderState current_shader_state;

namespace {

struct ShaderStateInit {
    ShaderStateInit() { reset_shader_state(); }
} shader_state_init;

// The fragment-only program made current last, generic or of a family. Its switches
// (texEnable, greyEnable, darkEnable), which display lists also set in whichever program is
// current, are read back from it and given to the next one, so that the switches hold across
// the fragment-only programs as in one program. l_f0 and l_f1 are set only here: their values
// are kept, since most family programs lack them.
GLhandleARB fragment_holder = 0;
float held_l_f0 = 0.0f;
float held_l_f1 = 0.0f;

GLhandleARB bound_program() { return ext::glGetHandleARB ? ext::glGetHandleARB(GL_PROGRAM_OBJECT_ARB) : 0; }

void set_uniform_i(int32_t location, int32_t value) {
    if (ext::glUniform1iARB && uniform_set_takes_effect()) ext::glUniform1iARB(location, value);
}

void set_uniform_f(int32_t location, float value) {
    if (ext::glUniform1fARB && uniform_set_takes_effect()) ext::glUniform1fARB(location, value);
}

bool is_fragment_only(GLhandleARB program) {
    if (program == 0) return false;
    if (program == program_table[1]) return true;
    for (GLhandleARB p : family_programs)
        if (p == program) return true;
    return false;
}

// The fragment-only program for `prog`: its family's, or the generic one while a display
// list is being compiled (the list replays the switch in a state not known now) or before
// the family programs exist.
GLhandleARB fragment_program_for(int32_t prog) {
    const GLhandleARB family = family_programs[treatment_program_slot(prog)];
    return list_compile_guard || family == 0 ? program_table[1] : family;
}

// Makes `program` current; a fragment-only one takes the switches of the one before it.
void bind_program(GLhandleARB program) {
    if (!ext::glUseProgramObjectARB) return;
    const GLhandleARB bound = bound_program();
    ext::glUseProgramObjectARB(program);
    if (list_compile_guard || !is_fragment_only(program)) return;
    const GLhandleARB from = is_fragment_only(bound) ? bound : fragment_holder;
    if (from != 0 && from != program && ext::glGetUniformivARB) {
        for (int32_t location : {tex_enable_location, grey_enable_location, dark_enable_location}) {
            if (location < 0) continue;
            GLint value = 0;
            ext::glGetUniformivARB(from, location, &value);
            set_uniform_i(location, value);
        }
        set_uniform_f(l_f0_location, held_l_f0);
        set_uniform_f(l_f1_location, held_l_f1);
    }
    fragment_holder = program;
}

void use_program(int32_t mode, int32_t prog) {
    bind_program(mode == 1 ? fragment_program_for(prog) : program_table[mode]);
}

// With a fragment-only program current, makes the one for `prog` current in its place.
void select_fragment_program(int32_t prog) {
    const GLhandleARB bound = bound_program();
    if (!is_fragment_only(bound)) return;
    const GLhandleARB wanted = fragment_program_for(prog);
    if (wanted != bound) bind_program(wanted);
}

// l_f0 and l_f1; kept for the next fragment-only program when one is current.
void set_light_values(float l_f0, float l_f1) {
    set_uniform_f(l_f0_location, l_f0);
    set_uniform_f(l_f1_location, l_f1);
    if (!is_fragment_only(bound_program())) return;
    held_l_f0 = l_f0;
    held_l_f1 = l_f1;
}

void set_fragment_uniforms(const ShaderState& s) {
    set_uniform_i(prog_location, s.prog_value);
    set_light_values(s.l_f0, s.l_f1);
}

}  // namespace

bool uniform_set_takes_effect() { return list_compile_guard || bound_program() != 0; }

void reset_shader_state() { current_shader_state = CurrentShaderState{}; }

void push_shader_state(int32_t prog, int32_t mode, float l_f0, float l_f1) {
    if (shader_stack_depth >= shader_stack_capacity - 1) plat::fatal_exit(plat::ExitPlace::shader_stack_full);
    if (prog == 0 && mode == 1) mode = 0;
    ShaderState& s = shader_state_list[shader_record_index];
    s.prog_value = prog;
    s.vprog_value = 0;
    s.mode = mode;
    s.push_flag = 1;
    s.l_f0 = l_f0;
    s.l_f1 = l_f1;
    const ShaderState pushed = s;
    record_render_op(apply_shader, nullptr, 0, 0, 0, nullptr, 0);
    shader_state_stack[shader_stack_depth] = pushed;
    ++shader_stack_depth;
}

void pop_shader_state() {
    if (shader_stack_depth <= 0) plat::fatal_exit(plat::ExitPlace::shader_stack_empty);
    if (shader_stack_depth == 1) {
        record_render_op(pop_to_base_shader, nullptr, 0, 0, 0, nullptr, 0);
        shader_stack_depth = 0;
        return;
    }
    ShaderState& s = shader_state_list[shader_record_index];
    s = shader_state_stack[shader_stack_depth - 2];
    s.push_flag = 0;
    record_render_op(apply_shader, nullptr, 0, 0, 0, nullptr, 0);
    --shader_stack_depth;
}

void apply_shader_state(const ShaderState& s) {
    const int32_t m = s.mode;
    if (m < 0 || m > 3) plat::fatal_exit(plat::ExitPlace::shader_mode_out_of_range);
    if (m != current_shader_state.current_shader_mode) {
        use_program(m, s.prog_value);
        switch (m) {
            case 1:
                set_fragment_uniforms(s);
                break;
            case 2:
                set_uniform_i(prog_location, s.prog_value);
                set_uniform_i(vprog_location, s.vprog_value);
                set_uniform_f(l_f0_location, s.l_f0);
                set_uniform_f(l_f1_location, s.l_f1);
                break;
            case 3:
                set_uniform_i(vprog_location, s.vprog_value);
                break;
            default:
                break;
        }
        current_shader_state.current_shader_mode = m;
        return;
    }
    if (m == 1) {
        select_fragment_program(s.prog_value);
        set_fragment_uniforms(s);
    } else if (m == 2) {
        set_uniform_i(prog_location, s.prog_value);
        set_uniform_f(l_f0_location, s.l_f0);
        set_uniform_f(l_f1_location, s.l_f1);
    } else if (m == 3)
        set_uniform_i(vprog_location, s.vprog_value);
}

void return_to_base_shader() {
    const int32_t b = current_shader_state.base_shader_mode;
    const int32_t current = current_shader_state.current_shader_mode;
    switch (b) {
        case 1:
            if (current != 1) {
                use_program(1, current_shader_state.base_prog_value);
                current_shader_state.current_shader_mode = 1;
            } else {
                select_fragment_program(current_shader_state.base_prog_value);
            }
            set_uniform_i(prog_location, current_shader_state.base_prog_value);
            set_light_values(0.0f, 0.0f);
            return;
        case 0:
            plat::fatal_exit(plat::ExitPlace::base_shader_mode_0);
        case 2:
            plat::fatal_exit(current != 2 ? plat::ExitPlace::base_shader_program_not_current
                                           : plat::ExitPlace::base_shader_mode_2);
        case 3:
            plat::fatal_exit(current != 3 ? plat::ExitPlace::base_shader_program_not_current
                                           : plat::ExitPlace::base_shader_mode_3);
        default:
            plat::fatal_exit(plat::ExitPlace::base_shader_mode_out_of_range);
    }
}

void apply_base_shader_program() {
    const int32_t b = current_shader_state.base_shader_mode;
    if (b < 0 || b > 3) plat::fatal_exit(plat::ExitPlace::base_shader_mode_out_of_range);
    if (b == 0) {
        if (ext::glUseProgramObjectARB) ext::glUseProgramObjectARB(0);
    } else {
        use_program(b, current_shader_state.base_prog_value);
        set_uniform_i(prog_location, current_shader_state.base_prog_value);
    }
    current_shader_state.current_shader_mode = b;
}

void set_eye_uniforms(const float eye[3]) {
    if (!ext::glUseProgramObjectARB) return;
    const GLhandleARB bound = bound_program();
    for (int mode : {2, 3}) {  // the programs with the vertex shader
        if (program_table[mode] == 0) continue;
        ext::glUseProgramObjectARB(program_table[mode]);
        for (int i = 0; i < 3; ++i) set_uniform_f(glep_locations[i], eye[i]);
        set_uniform_f(glep_locations[3], 0.0f);
    }
    ext::glUseProgramObjectARB(bound);
}

void set_prog_value(int32_t prog) {
    select_fragment_program(prog);
    set_uniform_i(prog_location, prog);
}
