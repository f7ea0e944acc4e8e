// The shader sources, the three programs built from them and the family programs.
#include "gl/shader_programs.h"

#include <cstdio>

#include "gl/gl_setup.h"
#include "gl/shader_state.h"
#include "platform/platform.h"

namespace {

// Looks up `name` in `program` and ends the process at `missing` when GL reports -1, that is, when
// the name is not an active uniform of that program.
GLint require_location(GLhandleARB program, const char* name, plat::ExitPlace missing) {
    const GLint location = ext::glGetUniformLocationARB(program, name);
    if (location == -1) plat::fatal_exit(missing);
    return location;
}

// A sampler of the program in use, pointed at its texture unit.
GLint bind_sampler(GLhandleARB program, const char* name, plat::ExitPlace missing, int unit) {
    const GLint location = require_location(program, name, missing);
    // glUniform1iARB writes to the program in use, so the caller must make `program` current
    // first, as build_shader_programs does before each group of samplers.
    ext::glUniform1iARB(location, unit);
    return location;
}

// Every uniform the set-up looks up, with the exit place of a location it shares or changes.
struct UniformName {
    const char* name;
    // Points at the global where build_shader_programs stores the location it looked up in the
    // fragment-only or vertex-only program; the checks compare other programs against that stored
    // value.
    const int32_t* location;
    plat::ExitPlace moved;
};

// Order matters: check_shared_locations compares each entry only with the entries above it, so
// when two names share a location the process ends at the later one's place (tn1 sharing tn0's
// location exits at uniform_tn1_moved).
const UniformName looked_up_uniforms[] = {
    {"tn0", &fragment_sampler_locations[0], plat::ExitPlace::uniform_tn0_moved},
    {"tnrt", &fragment_sampler_locations[1], plat::ExitPlace::uniform_tnrt_moved},
    {"tn1", &fragment_sampler_locations[2], plat::ExitPlace::uniform_tn1_moved},
    {"tn2", &fragment_sampler_locations[3], plat::ExitPlace::uniform_tn2_moved},
    {"vtnrt", &vertex_sampler_locations[1], plat::ExitPlace::uniform_vtnrt_moved},
    {"vtn0", &vertex_sampler_locations[0], plat::ExitPlace::uniform_vtn0_moved},
    {"vtn1", &vertex_sampler_locations[2], plat::ExitPlace::uniform_vtn1_moved},
    {"vtn2", &vertex_sampler_locations[3], plat::ExitPlace::uniform_vtn2_moved},
    {"texEnable", &tex_enable_location, plat::ExitPlace::uniform_tex_enable_moved},
    {"greyEnable", &grey_enable_location, plat::ExitPlace::uniform_grey_enable_moved},
    {"darkEnable", &dark_enable_location, plat::ExitPlace::uniform_dark_enable_moved},
    {"l_f0", &l_f0_location, plat::ExitPlace::uniform_l_f0_moved},
    {"l_f1", &l_f1_location, plat::ExitPlace::uniform_l_f1_moved},
    {"prog", &prog_location, plat::ExitPlace::uniform_prog_moved},
    {"vprog", &vprog_location, plat::ExitPlace::uniform_vprog_moved},
    {"glep0", &glep_locations[0], plat::ExitPlace::uniform_glep0_moved},
    {"glep1", &glep_locations[1], plat::ExitPlace::uniform_glep1_moved},
    {"glep2", &glep_locations[2], plat::ExitPlace::uniform_glep2_moved},
    {"glep3", &glep_locations[3], plat::ExitPlace::uniform_glep3_moved},
};
// 19 entries: eight samplers, three switches, l_f0, l_f1, prog, vprog and four glep.
constexpr int looked_up_uniform_count = sizeof(looked_up_uniforms) / sizeof(looked_up_uniforms[0]);

// The fragment samplers by texture unit.
const char* const fragment_sampler_names[4] = {"tn0", "tnrt", "tn1", "tn2"};

// Uniform values are compiled into display lists and set with whichever program is current,
// so a name must have one location wherever it exists, the combined program must have every
// name, and no two names may share a location. A program that breaks this ends the process
// at the place of the uniform concerned.
void check_shared_locations(GLhandleARB combined, GLhandleARB fragment_only, GLhandleARB vertex_only) {
    for (int i = 0; i < looked_up_uniform_count; ++i) {
        const UniformName& u = looked_up_uniforms[i];
        const GLint expected = *u.location;
        // A skipped -1 also leaves the name out of the duplicate test, so two absent optional
        // switches never collide.
        if (expected == -1) continue;  // greyEnable or darkEnable may be absent
        for (int j = 0; j < i; ++j)
            if (*looked_up_uniforms[j].location == expected) plat::fatal_exit(u.moved);
        // A name missing from the combined program reads -1 here, which differs from any stored
        // location, so this line also enforces that the combined program has every name.
        if (ext::glGetUniformLocationARB(combined, u.name) != expected) plat::fatal_exit(u.moved);
        const GLint in_fragment = ext::glGetUniformLocationARB(fragment_only, u.name);
        const GLint in_vertex = ext::glGetUniformLocationARB(vertex_only, u.name);
        // In the single-stage programs a name may be absent (vtn0 is -1 in the fragment-only
        // program), but where present it must match.
        if ((in_fragment != -1 && in_fragment != expected) || (in_vertex != -1 && in_vertex != expected))
            plat::fatal_exit(u.moved);
    }
}

// Ten families give eleven slots: slot 0 for a value in no family, then slot i for
// treatment_families[i - 1].
static_assert(family_program_count == treatment_family_count + 1, "a program for no treatment and one a family");

// The fragment source with "#define FAMILY n" after its first line (the version line).
GLhandleARB compile_family_shader(const ShaderSources& sources, int32_t family) {
    const char* text = sources.fragment ? sources.fragment : "";
    const GLint length = sources.fragment ? sources.fragment_length : 0;
    GLint first_line = 0;
    while (first_line < length && text[first_line] != '\n') ++first_line;
    if (first_line < length) ++first_line;
    char define[40];
    // snprintf returns the length without the terminator, and GL gets explicit lengths, so no
    // terminator is passed; 40 bytes hold the prefix, any int and the newline.
    const int define_length = std::snprintf(define, sizeof define, "#define FAMILY %d\n", family);
    const GLcharARB* parts[3] = {text, define, text + first_line};
    const GLint lengths[3] = {first_line, define_length, length - first_line};
    const GLhandleARB shader = ext::glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    // GL joins the three parts in order: version line, define, rest of the source.
    ext::glShaderSourceARB(shader, 3, parts, lengths);
    ext::glCompileShaderARB(shader);
    return shader;
}

// Links the fragment-only program of each family, points its samplers at the units of the
// generic program and checks that every uniform it keeps sits where the generic one has it.
// Uniforms start at 0 as in the generic program; the shader state carries the switches over
// when it changes programs.
void build_family_programs(const ShaderSources& sources) {
    for (int slot = 0; slot < family_program_count; ++slot) {
        // Slot 0 compiles with FAMILY 0; slot 3, for example, uses treatment_families[2].first =
        // 100.
        const int32_t family = slot == 0 ? 0 : treatment_families[slot - 1].first;
        const GLhandleARB shader = compile_family_shader(sources, family);
        const GLhandleARB program = ext::glCreateProgramObjectARB();
        // Only the fragment shader is attached, making a fragment-only program like
        // program_table[1].
        ext::glAttachObjectARB(program, shader);
        ext::glLinkProgramARB(program);
        GLint linked = 0;
        ext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        if (!linked) plat::fatal_exit(plat::ExitPlace::uniform_tex_enable_missing);
        // Made current so that the sampler sets at the end of this loop reach this program.
        ext::glUseProgramObjectARB(program);
        for (int i = 0; i < looked_up_uniform_count; ++i) {
            const UniformName& u = looked_up_uniforms[i];
            const GLint location = ext::glGetUniformLocationARB(program, u.name);
            // A family may drop a uniform (most drop l_f0 and l_f1). Where the generic program
            // lacks greyEnable (stored -1), a family that has it at any location exits here.
            if (location != -1 && location != *u.location) plat::fatal_exit(u.moved);
        }
        if (ext::glGetUniformLocationARB(program, "texEnable") == -1)
            plat::fatal_exit(plat::ExitPlace::uniform_tex_enable_missing);
        for (int unit = 0; unit < 4; ++unit)
            if (ext::glGetUniformLocationARB(program, fragment_sampler_names[unit]) != -1)
                ext::glUniform1iARB(fragment_sampler_locations[unit], unit);
        family_programs[slot] = program;
    }
}

}  // namespace

// First matching range wins: prog 101 falls in family index 2 and gives slot 3; prog 13, 0 or any
// negative value gives 0.
int32_t treatment_program_slot(int32_t prog) {
    for (int i = 0; i < treatment_family_count; ++i)
        if (prog >= treatment_families[i].first && prog <= treatment_families[i].last) return i + 1;
    return 0;
}

size_t copy_vertex_source(const unsigned char* text, size_t size, char* out) {
    size_t n = 0;
    // For "abc@def" with size 7 the loop copies "abc", writes the terminator at out[3] and returns
    // 3; size 0 writes only the terminator.
    while (n < size && text[n] != '@') {
        out[n] = static_cast<char>(text[n]);
        ++n;
    }
    out[n] = '\0';
    return n;
}

void load_shader_sources(ShaderSources* out) {
    plat::ResourceBytes fragment;
    if (plat::find_resource("QUEFX", "TBIN", &fragment) && fragment.data) {
        // The fragment text points straight into the resource bytes without a copy or terminator,
        // which is why it is handed to GL by length.
        out->fragment = reinterpret_cast<const char*>(fragment.data);
        out->fragment_length = static_cast<int32_t>(fragment.size);
    } else {
        out->fragment = "";
        out->fragment_length = 0;
    }
    plat::ResourceBytes vertex;
    if (plat::find_resource("GEOMSHD", "TBIN", &vertex) && vertex.data) {
        // Made once and held for the life of the process.
        static char* const copy = [&vertex] {
            // One byte more than the resource for the terminator that copy_vertex_source writes;
            // the static is built only on the first call that finds the resource, and later calls
            // reuse that copy.
            char* text = new char[vertex.size + 1];
            copy_vertex_source(vertex.data, vertex.size, text);
            return text;
        }();
        out->vertex = copy;
    } else {
        out->vertex = "";
    }
}

void build_shader_programs(const ShaderSources& sources) {
    const GLhandleARB p1 = ext::glCreateProgramObjectARB();
    const GLhandleARB p2 = ext::glCreateProgramObjectARB();
    const GLhandleARB p3 = ext::glCreateProgramObjectARB();

    const GLhandleARB fragment = ext::glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    const GLcharARB* fragment_text = sources.fragment ? sources.fragment : "";
    const GLint fragment_length = sources.fragment ? sources.fragment_length : 0;
    ext::glShaderSourceARB(fragment, 1, &fragment_text, &fragment_length);
    ext::glCompileShaderARB(fragment);

    const GLhandleARB vertex = ext::glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    const GLcharARB* vertex_text = sources.vertex ? sources.vertex : "";
    // A null length array makes GL read the source up to its terminator, which the vertex copy
    // supplies.
    ext::glShaderSourceARB(vertex, 1, &vertex_text, nullptr);
    ext::glCompileShaderARB(vertex);

    // The same shader objects are attached to several programs: p1 has both stages, p2 only the
    // fragment, p3 only the vertex.
    ext::glAttachObjectARB(p1, fragment);
    ext::glAttachObjectARB(p1, vertex);
    ext::glAttachObjectARB(p3, vertex);
    ext::glAttachObjectARB(p2, fragment);
    ext::glLinkProgramARB(p1);
    ext::glLinkProgramARB(p2);
    ext::glLinkProgramARB(p3);

    // Indexed by shader mode: 0 fixed function (handle 0), 1 fragment-only, 2 fragment and vertex,
    // 3 vertex-only.
    program_table[0] = 0;
    program_table[1] = p2;
    program_table[2] = p1;
    program_table[3] = p3;

    // Samplers of the fragment-only program.
    ext::glUseProgramObjectARB(p2);
    // Each location is stored in the global the uniform table points at, so the later checks and
    // family builds compare against these values.
    fragment_sampler_locations[0] = bind_sampler(p2, "tn0", plat::ExitPlace::uniform_tn0_missing, texture_unit_active);
    fragment_sampler_locations[1] = bind_sampler(p2, "tnrt", plat::ExitPlace::uniform_tnrt_missing,
                                                 texture_unit_realtime);
    fragment_sampler_locations[2] = bind_sampler(p2, "tn1", plat::ExitPlace::uniform_tn1_missing, texture_unit_second);
    fragment_sampler_locations[3] = bind_sampler(p2, "tn2", plat::ExitPlace::uniform_tn2_missing, texture_unit_third);

    // Samplers of the vertex-only program.
    ext::glUseProgramObjectARB(p3);
    // The vertex samplers use the same index order as the fragment ones: 0 active, 1 realtime, 2
    // second, 3 third unit.
    vertex_sampler_locations[1] = bind_sampler(p3, "vtnrt", plat::ExitPlace::uniform_vtnrt_missing,
                                               texture_unit_realtime);
    vertex_sampler_locations[0] = bind_sampler(p3, "vtn0", plat::ExitPlace::uniform_vtn0_missing, texture_unit_active);
    vertex_sampler_locations[2] = bind_sampler(p3, "vtn1", plat::ExitPlace::uniform_vtn1_missing, texture_unit_second);
    vertex_sampler_locations[3] = bind_sampler(p3, "vtn2", plat::ExitPlace::uniform_vtn2_missing, texture_unit_third);

    // The fragment switches; only texEnable is required.
    ext::glUseProgramObjectARB(p2);
    tex_enable_location = require_location(p2, "texEnable", plat::ExitPlace::uniform_tex_enable_missing);
    grey_enable_location = ext::glGetUniformLocationARB(p2, "greyEnable");
    dark_enable_location = ext::glGetUniformLocationARB(p2, "darkEnable");
    ext::glUniform1iARB(tex_enable_location, 0);
    // greyEnable and darkEnable may be -1 here; GL silently ignores a uniform set at location -1.
    ext::glUniform1iARB(grey_enable_location, 0);
    ext::glUniform1iARB(dark_enable_location, 0);

    l_f0_location = require_location(p2, "l_f0", plat::ExitPlace::uniform_l_f0_missing);
    l_f1_location = require_location(p2, "l_f1", plat::ExitPlace::uniform_l_f1_missing);

    // Clears current_shader_state, so current_shader_mode reads 0 (fixed function), which agrees
    // with the program left current at the end.
    reset_shader_state();

    prog_location = require_location(p2, "prog", plat::ExitPlace::uniform_prog_missing);
    ext::glUniform1iARB(prog_location, 0);

    ext::glUseProgramObjectARB(p3);
    vprog_location = require_location(p3, "vprog", plat::ExitPlace::uniform_vprog_missing);
    ext::glUniform1iARB(vprog_location, 0);
    glep_locations[0] = require_location(p3, "glep0", plat::ExitPlace::uniform_glep0_missing);
    glep_locations[1] = require_location(p3, "glep1", plat::ExitPlace::uniform_glep1_missing);
    glep_locations[2] = require_location(p3, "glep2", plat::ExitPlace::uniform_glep2_missing);
    glep_locations[3] = require_location(p3, "glep3", plat::ExitPlace::uniform_glep3_missing);

    // Runs only after every location has been stored, since it reads them through the table's
    // pointers.
    check_shared_locations(p1, p2, p3);
    // Must follow the check, because each family program is compared against, and its samplers set
    // at, the same stored locations.
    build_family_programs(sources);

    ext::glUseProgramObjectARB(p2);
    // Leaves fixed function current.
    ext::glUseProgramObjectARB(0);
}
