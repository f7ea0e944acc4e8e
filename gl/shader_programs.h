// The two shader sources ("QUEFX" fragment, "GEOMSHD" vertex) and the three programs built
// from them.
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

// Compiles both shaders, links the three programs, fills program_table, sets the samplers,
// looks up and initialises the uniforms and resets the shader context; leaves fixed function
// current. Ends the process at the uniform's exit place when it is missing, or when a
// uniform does not have the same location in every program that has it.
void build_shader_programs(const ShaderSources& sources);
