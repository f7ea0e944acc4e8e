// GL set-up: entry points, shader programs, index tables, particle texture coordinates and
// memory locks.
#include "gl/gl_setup.h"

#include "gl/line_buffer.h"
#include "gl/shader_programs.h"
#include "platform/platform.h"

// Sets up the GL state used before the first frame. It loads the GL entry points, loads the shader
// sources and passes them to build_shader_programs, and leaves the program handles at 0 and the
// uniform locations at -1 until then. It fills seven strided index tables so that the replay can
// draw every 2^t-th point of the line buffer, and fills the per-quad particle texture coordinates.
// init_gl_setup runs these steps in order, then locks the particle coordinates, both line-buffer
// arrays and each index table in memory.
GLhandleARB program_table[shader_mode_count] = {0, 0, 0, 0};
GLhandleARB family_programs[family_program_count] = {};

int32_t tex_enable_location = -1;
int32_t grey_enable_location = -1;
int32_t dark_enable_location = -1;
int32_t prog_location = -1;
int32_t l_f0_location = -1;
int32_t l_f1_location = -1;
int32_t vprog_location = -1;
int32_t glep_locations[4] = {-1, -1, -1, -1};
int32_t fragment_sampler_locations[4] = {-1, -1, -1, -1};
int32_t vertex_sampler_locations[4] = {-1, -1, -1, -1};

namespace {
// Sizes come from lod_index_table_length: table 1 holds 4,194,304 entries, halving each step down
// to 65,536 for table 7.
uint32_t lod_table_1[lod_index_table_length(1)];
uint32_t lod_table_2[lod_index_table_length(2)];
uint32_t lod_table_3[lod_index_table_length(3)];
uint32_t lod_table_4[lod_index_table_length(4)];
uint32_t lod_table_5[lod_index_table_length(5)];
uint32_t lod_table_6[lod_index_table_length(6)];
uint32_t lod_table_7[lod_index_table_length(7)];
}  // namespace

// Slot 0 is null so that a LOD type indexes the array directly; the fill and lock loops start at 1
// for that reason.
uint32_t* const lod_index_tables[lod_type_count + 1] = {
    nullptr, lod_table_1, lod_table_2, lod_table_3, lod_table_4, lod_table_5, lod_table_6, lod_table_7};

float particle_texcoords[particle_texcoord_floats];

void fill_lod_index_tables() {
    for (int t = 1; t <= lod_type_count; ++t) {
        uint32_t* table = lod_index_tables[t];
        const int32_t length = lod_index_table_length(t);
        // Entries are point indices relative to the vertex pointer. For t = 3 the table has
        // 1,048,576 entries, 0, 8, 16, … up to 1,048,575 << 3 = 8,388,600, which stays below the
        // 8,388,608-point range.
        for (int32_t k = 0; k < length; ++k) table[k] = static_cast<uint32_t>(k) << t;
    }
}

void fill_particle_texcoords() {
    // One quad as (u, v) pairs. Every quad gets the same 8 floats, so quad q starts at float q *
    // 8.
    static const float corners[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    for (int32_t q = 0; q < particle_quad_capacity; ++q)
        for (int i = 0; i < 8; ++i) particle_texcoords[q * 8 + i] = corners[i];
}

void init_gl_setup() {
    load_gl_entry_points_or_exit();

    ShaderSources sources;
    load_shader_sources(&sources);
    build_shader_programs(sources);

    fill_lod_index_tables();

    // The whole array is locked before it is filled.
    plat::lock_memory(particle_texcoords, sizeof(particle_texcoords));
    fill_particle_texcoords();

    plat::lock_memory(line_buffer.positions, sizeof(line_buffer.positions));
    plat::lock_memory(line_buffer.colors, sizeof(line_buffer.colors));
    for (int t = 1; t <= lod_type_count; ++t)
        plat::lock_memory(lod_index_tables[t], sizeof(uint32_t) * static_cast<size_t>(lod_index_table_length(t)));
}
