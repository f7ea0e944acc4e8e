// The three shader programs on the real driver: linking, uniform locations shared between
// programs, start-up values, and the exits of a missing entry point or uniform.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "gl/gl_setup.h"
#include "gl/line_buffer.h"
#include "gl/shader_programs.h"
#include "gl/shader_state.h"
#include "platform/platform.h"
#include "support/fatal_exit_line.h"
#include "tests/support/gl_fixture.h"

namespace {

// Programs built afresh for each test: other tests of this program change their uniforms and
// the shader state, and these check the values of a start-up.
class GlSetupPrograms : public gltest::GlProgramTest {
protected:
    void SetUp() override {
        GlProgramTest::SetUp();
        if (HasFatalFailure()) return;
        ShaderSources sources;
        load_shader_sources(&sources);
        build_shader_programs(sources);
    }
};
using GlSetupExits = gltest::GlTest;

struct NamedUniform {
    const char* name;
    const int32_t* location;
    bool fragment;  // in the fragment shader, else in the vertex shader
};

const NamedUniform all_uniforms[] = {
    {"texEnable", &tex_enable_location, true},   {"greyEnable", &grey_enable_location, true},
    {"darkEnable", &dark_enable_location, true}, {"prog", &prog_location, true},
    {"l_f0", &l_f0_location, true},              {"l_f1", &l_f1_location, true},
    {"tn0", &fragment_sampler_locations[0], true}, {"tnrt", &fragment_sampler_locations[1], true},
    {"tn1", &fragment_sampler_locations[2], true}, {"tn2", &fragment_sampler_locations[3], true},
    {"vprog", &vprog_location, false},           {"glep0", &glep_locations[0], false},
    {"glep1", &glep_locations[1], false},        {"glep2", &glep_locations[2], false},
    {"glep3", &glep_locations[3], false},        {"vtn0", &vertex_sampler_locations[0], false},
    {"vtnrt", &vertex_sampler_locations[1], false}, {"vtn1", &vertex_sampler_locations[2], false},
    {"vtn2", &vertex_sampler_locations[3], false},
};

std::string info_log(GLhandleARB object) {
    char log[4096] = {0};
    ext::glGetInfoLogARB(object, sizeof(log), nullptr, log);
    return log;
}

GLint uniform_int(GLhandleARB program, const char* name) {
    GLint value = -12345;
    ext::glGetUniformivARB(program, ext::glGetUniformLocationARB(program, name), &value);
    return value;
}

TEST_F(GlSetupPrograms, ProgramsLinkAndSitInTheTableByMode) {
    EXPECT_EQ(program_table[0], 0u);
    for (int mode = 1; mode < shader_mode_count; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_NE(program_table[mode], 0u);
        GLint linked = 0;
        ext::glGetObjectParameterivARB(program_table[mode], GL_OBJECT_LINK_STATUS_ARB, &linked);
        EXPECT_EQ(linked, 1) << info_log(program_table[mode]);
    }
    EXPECT_NE(program_table[1], program_table[2]);
    EXPECT_NE(program_table[2], program_table[3]);
    EXPECT_NE(program_table[1], program_table[3]);
    // The fragment-only program has one shader, the combined two, the vertex-only one.
    const GLenum counts[][2] = {{1, 1}, {2, 2}, {3, 1}};
    for (const auto& c : counts) {
        GLint attached = 0;
        ext::glGetObjectParameterivARB(program_table[c[0]], GL_OBJECT_ATTACHED_OBJECTS_ARB, &attached);
        EXPECT_EQ(attached, static_cast<GLint>(c[1])) << "mode " << c[0];
    }
    // Fixed function is current afterwards.
    EXPECT_EQ(ext::glGetHandleARB(GL_PROGRAM_OBJECT_ARB), 0u);
}

TEST_F(GlSetupPrograms, EveryUniformIsFoundWithOneLocationInEachProgramThatHasIt) {
    const GLhandleARB fragment_only = program_table[1];
    const GLhandleARB combined = program_table[2];
    const GLhandleARB vertex_only = program_table[3];
    for (const NamedUniform& u : all_uniforms) {
        SCOPED_TRACE(u.name);
        EXPECT_GE(*u.location, 0);
        EXPECT_EQ(ext::glGetUniformLocationARB(combined, u.name), *u.location);
        EXPECT_EQ(ext::glGetUniformLocationARB(fragment_only, u.name), u.fragment ? *u.location : -1);
        EXPECT_EQ(ext::glGetUniformLocationARB(vertex_only, u.name), u.fragment ? -1 : *u.location);
        for (const NamedUniform& other : all_uniforms) {
            if (&other != &u) {
                EXPECT_NE(*other.location, *u.location) << other.name;
            }
        }
    }
    // No uniform beyond these is active, so no other name can sit on one of the locations.
    const GLhandleARB programs[] = {fragment_only, combined, vertex_only};
    for (GLhandleARB p : programs) {
        GLint active = 0;
        ext::glGetObjectParameterivARB(p, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &active);
        for (GLint i = 0; i < active; ++i) {
            char name[64] = {0};
            GLint size = 0;
            GLenum type = 0;
            ext::glGetActiveUniformARB(p, i, sizeof(name), nullptr, &size, &type, name);
            if (std::strncmp(name, "gl_", 3) == 0) continue;  // the fixed-function matrices
            bool known = false;
            for (const NamedUniform& u : all_uniforms) known = known || std::strcmp(u.name, name) == 0;
            EXPECT_TRUE(known) << name;
        }
    }
}

TEST_F(GlSetupPrograms, StartUpValuesAreSetInTheProgramsNamed) {
    const GLhandleARB fragment_only = program_table[1];
    const GLhandleARB combined = program_table[2];
    const GLhandleARB vertex_only = program_table[3];
    const char* fragment_samplers[] = {"tn0", "tnrt", "tn1", "tn2"};
    const char* vertex_samplers[] = {"vtn0", "vtnrt", "vtn1", "vtn2"};
    for (int unit = 0; unit < 4; ++unit) {
        EXPECT_EQ(uniform_int(fragment_only, fragment_samplers[unit]), unit);
        EXPECT_EQ(uniform_int(vertex_only, vertex_samplers[unit]), unit);
        // The combined program's samplers keep the default unit.
        EXPECT_EQ(uniform_int(combined, fragment_samplers[unit]), 0);
        EXPECT_EQ(uniform_int(combined, vertex_samplers[unit]), 0);
    }
    for (const char* name : {"texEnable", "greyEnable", "darkEnable", "prog"})
        EXPECT_EQ(uniform_int(fragment_only, name), 0) << name;
    EXPECT_EQ(uniform_int(vertex_only, "vprog"), 0);
    EXPECT_EQ(current_shader_state.current_shader_mode, 0);
    EXPECT_EQ(current_shader_state.base_shader_mode, 0);
}

// The family programs link, keep texEnable, keep every other uniform they have at its shared
// location, point their samplers at the generic program's units and start with the switches
// off. The program of no treatment lacks "prog" and reads no unit but 0.
TEST_F(GlSetupPrograms, FamilyProgramsLinkWithTheSharedLocations) {
    const char* samplers[] = {"tn0", "tnrt", "tn1", "tn2"};
    for (int slot = 0; slot < family_program_count; ++slot) {
        SCOPED_TRACE(slot);
        const GLhandleARB p = family_programs[slot];
        ASSERT_NE(p, 0u);
        GLint linked = 0, attached = 0;
        ext::glGetObjectParameterivARB(p, GL_OBJECT_LINK_STATUS_ARB, &linked);
        ext::glGetObjectParameterivARB(p, GL_OBJECT_ATTACHED_OBJECTS_ARB, &attached);
        EXPECT_EQ(linked, 1) << info_log(p);
        EXPECT_EQ(attached, 1);
        for (const NamedUniform& u : all_uniforms) {
            const GLint location = ext::glGetUniformLocationARB(p, u.name);
            // A vertex uniform is absent; a fragment one is absent or at its shared location.
            EXPECT_TRUE(location == -1 || (u.fragment && location == *u.location)) << u.name << " at " << location;
        }
        EXPECT_EQ(ext::glGetUniformLocationARB(p, "texEnable"), tex_enable_location);
        EXPECT_EQ(ext::glGetUniformLocationARB(p, "prog") == -1, slot == 0);
        for (int unit = 0; unit < 4; ++unit) {
            if (ext::glGetUniformLocationARB(p, samplers[unit]) != -1) {
                EXPECT_EQ(uniform_int(p, samplers[unit]), unit) << samplers[unit];
            }
        }
        for (const char* name : {"texEnable", "greyEnable", "darkEnable"}) EXPECT_EQ(uniform_int(p, name), 0) << name;
    }
    for (int unit = 1; unit < 4; ++unit)
        EXPECT_EQ(ext::glGetUniformLocationARB(family_programs[0], samplers[unit]), -1) << samplers[unit];
}

// Locked memory of this process in kB, from /proc.
long locked_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmLck:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Whether this process may lock `mb` megabytes more: within its soft lock limit, which the
// locks keep to, and tried on a buffer of its own. The lock must show in /proc: sanitizer
// runtimes answer mlock with success and lock nothing.
bool may_lock_megabytes(size_t mb) {
    rlimit limit{};
    if (getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return false;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < (mb << 20)) return false;
    std::vector<char> probe(mb << 20);
    const long before = locked_kb();
    if (mlock(probe.data(), probe.size()) != 0) return false;
    const bool seen = locked_kb() - before >= static_cast<long>(mb) * 1024;
    munlock(probe.data(), probe.size());
    return seen;
}

TEST_F(GlSetupExits, WholeSetUpLeavesFixedFunctionTablesFilledAndBuffersLocked) {
    // In a child of its own: the set-up builds a second set of programs and locks 240 MB.
    EXPECT_EXIT(
        {
            const bool can_lock = may_lock_megabytes(300);
            init_gl_setup();
            const bool fixed = ext::glGetHandleARB(GL_PROGRAM_OBJECT_ARB) == 0;
            const bool tables = lod_index_tables[3][1000] == 8000u && particle_texcoords[8 * 199999 + 4] == 1.0f;
            // Locks are best effort: only where this process may lock that much can they be seen.
            long expected_kb = static_cast<long>(sizeof(particle_texcoords) + sizeof(line_buffer)) / 1024;
            for (int t = 1; t <= lod_type_count; ++t) expected_kb += lod_index_table_length(t) * 4L / 1024;
            const bool locked = !can_lock || locked_kb() >= expected_kb;
            std::fprintf(stderr, "set up: fixed %d tables %d locked %d\n", fixed, tables, locked);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "set up: fixed 1 tables 1 locked 1");
}

// ---- Entry points ----------------------------------------------------------------------

const char* dropped_entry_point = nullptr;

void* lookup_without_dropped(const char* name) {
    if (dropped_entry_point && std::strcmp(name, dropped_entry_point) == 0) return nullptr;
    return plat::gl_proc_address(name);
}

TEST_F(GlSetupExits, EntryPointsWithoutBufferObjectsStillPass) {
    for (int n = 1; n <= gl_setup_entry_point_count; ++n) {
        SCOPED_TRACE(n);
        dropped_entry_point = gl_setup_entry_point_name(n);
        ASSERT_NE(dropped_entry_point, nullptr);
        EXPECT_EQ(load_gl_entry_points(lookup_without_dropped), n <= 4 ? 0 : 1);
    }
    dropped_entry_point = nullptr;
    EXPECT_EQ(load_gl_entry_points(nullptr), 0);
    EXPECT_STREQ(gl_setup_entry_point_name(1), "glBindBufferARB");
    EXPECT_STREQ(gl_setup_entry_point_name(22), "glProgramParameteriEXT");
    EXPECT_EQ(gl_setup_entry_point_name(23), nullptr);
}

TEST_F(GlSetupExits, EntryPointMissingEndsWith101010) {
    for (const char* name : {"glProgramParameteriEXT", "glDeleteObjectARB", "glActiveTextureARB"}) {
        dropped_entry_point = name;
        EXPECT_FATAL_EXIT(load_gl_entry_points_or_exit(lookup_without_dropped), 101010, "GL entry point missing")
            << name;
    }
    dropped_entry_point = nullptr;
}

// ---- Missing uniforms ------------------------------------------------------------------

struct ShaderTexts {
    std::string fragment;
    std::string vertex;
};

ShaderTexts game_shader_texts() {
    ShaderSources s;
    load_shader_sources(&s);
    return ShaderTexts{std::string(s.fragment, static_cast<size_t>(s.fragment_length)), std::string(s.vertex)};
}

std::string rename_identifier(const std::string& text, const char* name) {
    return std::regex_replace(text, std::regex(std::string("\\b") + name + "\\b"), std::string(name) + "_gone");
}

void build_from(const ShaderTexts& texts) {
    const ShaderSources s{texts.fragment.data(), static_cast<int32_t>(texts.fragment.size()), texts.vertex.c_str()};
    build_shader_programs(s);
}

struct MissingUniformCase {
    const char* name;
    bool fragment;
    int exit_code;
};

TEST_F(GlSetupExits, MissingUniformEndsWithTheCodeOfItsPlace) {
    ASSERT_EQ(load_gl_entry_points(nullptr), 0);
    const MissingUniformCase cases[] = {
        {"tn0", true, 343466},       {"tnrt", true, 343467},     {"tn1", true, 343468},
        {"tn2", true, 343469},       {"vtn0", false, 3434662},   {"vtnrt", false, 3434672},
        {"vtn1", false, 3434682},    {"vtn2", false, 3434692},   {"texEnable", true, 666123},
        {"l_f0", true, 345992},      {"l_f1", true, 345993},     {"prog", true, 837466},
        {"vprog", false, 8374662},   {"glep0", false, 245151},   {"glep1", false, 245152},
        {"glep2", false, 245153},    {"glep3", false, 245154},
    };
    const ShaderTexts game = game_shader_texts();
    // Each row is a program started again that compiles every shader: under a sanitizer every
    // fourth row runs, fragment and vertex uniforms both.
#ifdef QUELB_SANITIZED
    constexpr size_t row_step = 4;
#else
    constexpr size_t row_step = 1;
#endif
    for (size_t row = 0; row < std::size(cases); row += row_step) {
        const MissingUniformCase& c = cases[row];
        ShaderTexts texts = game;
        std::string& text = c.fragment ? texts.fragment : texts.vertex;
        text = rename_identifier(text, c.name);
        EXPECT_FATAL_EXIT(build_from(texts), c.exit_code, std::string("uniform ") + c.name + " missing") << c.name;
    }
}

TEST_F(GlSetupExits, MissingGreyOrDarkSwitchIsNotFatal) {
    ASSERT_EQ(load_gl_entry_points(nullptr), 0);
    ShaderTexts texts = game_shader_texts();
    texts.fragment = rename_identifier(rename_identifier(texts.fragment, "greyEnable"), "darkEnable");
    EXPECT_EXIT(
        {
            build_from(texts);
            std::fprintf(stderr, "built grey=%d dark=%d\n", grey_enable_location, dark_enable_location);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "built grey=-1 dark=-1");
}

TEST_F(GlSetupExits, CombinedProgramThatCannotLinkEndsStartUp) {
    // greyEnable moved onto vprog's location: the fragment-only and vertex-only programs link,
    // the combined one cannot, so it lacks the first uniform checked ("tn0").
    ASSERT_EQ(load_gl_entry_points(nullptr), 0);
    ShaderTexts texts = game_shader_texts();
    const std::string from = "layout(location = 1) uniform int greyEnable;";
    const size_t at = texts.fragment.find(from);
    ASSERT_NE(at, std::string::npos);
    texts.fragment.replace(at, from.size(), "layout(location = 10) uniform int greyEnable;");
    EXPECT_FATAL_EXIT(build_from(texts), 343466, "uniform tn0 shares or changes its location");
}

TEST_F(GlSetupExits, FamilyProgramThatCannotCompileEndsStartUp) {
    // The generic program builds; every family program stops at the error.
    ASSERT_EQ(load_gl_entry_points(nullptr), 0);
    ShaderTexts texts = game_shader_texts();
    const size_t line_end = texts.fragment.find('\n');
    ASSERT_NE(line_end, std::string::npos);
    texts.fragment.insert(line_end + 1, "#ifdef FAMILY\n#error no family\n#endif\n");
    EXPECT_FATAL_EXIT(build_from(texts), 666123, "uniform texEnable missing");
}

TEST_F(GlSetupExits, EmptySourcesEndAtTheFirstSampler) {
    ASSERT_EQ(load_gl_entry_points(nullptr), 0);
    EXPECT_FATAL_EXIT(build_from(ShaderTexts{"", ""}), 343466, "uniform tn0 missing");
}

}  // namespace
