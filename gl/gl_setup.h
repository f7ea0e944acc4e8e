// GL set-up: the entry points, the three shader programs and their uniform locations, the
// level-of-detail index tables and the particle texture coordinates, made once at start-up
// on the main thread with the GL context current.
#pragma once

#include <cstdint>

#include "gl/gl_ext.h"

// ---- Shader programs ---------------------------------------------------------

// Program of each shader mode: [0] = 0 (fixed function), [1] fragment-only, [2] fragment and
// vertex, [3] vertex-only.
constexpr int shader_mode_count = 4;
extern GLhandleARB program_table[shader_mode_count];

// Fragment-only programs of the same source with one family of treatments compiled in
// (shader_programs.h): [0] none, [1 + i] treatment_families[i]. Drawing with the one for
// `prog` gives the pixels of program_table[1] at a fraction of the cost; 0 before the set-up.
constexpr int family_program_count = 11;
extern GLhandleARB family_programs[family_program_count];

// Uniform locations (-1 = absent), looked up once. The shader sources give every uniform one
// location in all three programs, so each is used with whichever program is current.
// Fragment program:
extern int32_t tex_enable_location;   // "texEnable": 1 multiplies by the texture of unit 0
extern int32_t grey_enable_location;  // "greyEnable": 1 greys the result
extern int32_t dark_enable_location;  // "darkEnable": 1 darkens the result
extern int32_t prog_location;         // "prog": fragment variant
extern int32_t l_f0_location;         // "l_f0"
extern int32_t l_f1_location;         // "l_f1"
// Vertex program:
extern int32_t vprog_location;        // "vprog": vertex variant
extern int32_t glep_locations[4];     // "glep0".."glep2": eye position; "glep3": 0
// Samplers, set once in their program: fragment-only "tn0", "tnrt", "tn1", "tn2";
// vertex-only "vtn0", "vtnrt", "vtn1", "vtn2". Index = the texture unit.
extern int32_t fragment_sampler_locations[4];
extern int32_t vertex_sampler_locations[4];

// Texture units of the samplers.
constexpr int texture_unit_active = 0;    // "tn0" / "vtn0"
constexpr int texture_unit_realtime = 1;  // "tnrt" / "vtnrt": image A of the level texture
constexpr int texture_unit_second = 2;    // "tn1" / "vtn1"
constexpr int texture_unit_third = 3;     // "tn2" / "vtn2"

// ---- Level-of-detail index tables --------------------------------------------

// Table t (1..7) holds k x 2^t for every k with a value below 8,388,608 (the LineBuffer's
// points): 8,388,608 >> t entries. [0] is null.
constexpr int lod_type_count = 7;
constexpr int32_t lod_index_point_range = 8388608;
constexpr int32_t lod_index_table_length(int t) { return lod_index_point_range >> t; }
extern uint32_t* const lod_index_tables[lod_type_count + 1];

// ---- Particle texture coordinates --------------------------------------------

// 200,000 quads, corners (0,0), (1,0), (1,1), (0,1): the texture-coordinate array of the
// particle batches.
constexpr int32_t particle_quad_capacity = 200000;
constexpr int32_t particle_texcoord_floats = particle_quad_capacity * 8;
extern float particle_texcoords[particle_texcoord_floats];

// ---- Set-up ------------------------------------------------------------------------

// Everything the GL command layer needs before the first frame: entry points, programs,
// uniforms, index tables, particle texture coordinates and memory locks, in that order.
// Main thread, GL context current; ends the process at a set-up exit place when the
// platform lacks something. The worker threads and events are started after it.
void init_gl_setup();

// The parts of init_gl_setup, for tests and tools.
void fill_lod_index_tables();
void fill_particle_texcoords();
