// The two shader sources ("QUEFX" fragment, "GEOMSHD" vertex), the three programs built
// from them and the fragment-only programs built for one family of treatments each.
#pragma once

#include <cstddef>
#include <cstdint>

struct ShaderSources {
    const char* fragment;     // not terminated: handed to GL by length
    int32_t fragment_length;
    const char* vertex;       // zero-terminated
};

// Copies `text` into `out` (size + 1 bytes) up to but not including its first '@', or all of
// it when it has none, and terminates the copy. Returns the length copied.
size_t copy_vertex_source(const unsigned char* text, size_t size, char* out);

// Takes the sources from the embedded resources. The vertex copy is made once and held for
// the life of the process. A missing resource reads as empty text (its program then lacks
// its uniforms, and the set-up ends the process).
void load_shader_sources(ShaderSources* out);

// The families of "prog" values that the fragment program treats alike, each by its first
// and last value; a value in none of them has no treatment.
struct TreatmentFamily {
    int32_t first;
    int32_t last;
};
constexpr TreatmentFamily treatment_families[] = {
    {1, 12},    {50, 55},   {100, 102}, {200, 202}, {300, 302},
    {310, 312}, {400, 402}, {500, 503}, {600, 601}, {700, 702},
};
constexpr int treatment_family_count = sizeof treatment_families / sizeof treatment_families[0];

// The slot in family_programs of the program built for `prog`: 1 + its family's index, or
// 0 (no treatment) for a value in no family.
int32_t treatment_program_slot(int32_t prog);

// Compiles both shaders, links the three programs, fills program_table, sets the samplers,
// looks up and initialises the uniforms and resets the shader context; then builds
// family_programs. Leaves fixed function current. Ends the process at the uniform's exit
// place when it is missing, or when a uniform does not have the same location in every
// program that has it; at texEnable's when a family's program does not link.
void build_shader_programs(const ShaderSources& sources);
