// Meshes: vertex-array records of the landscapes, drawn by key on the main thread during
// the replay of the mesh ops.
#pragma once

#include <cstdint>

constexpr int mesh_array_sets = 8;
constexpr int mesh_table_capacity = 4096;

struct MeshRecord {
    uint32_t position_buffer, color_buffer, normal_buffer;  // 0 for client-memory records
    int32_t zone_index;  // zone whose origin offsets the bounding sphere; -1 = none
    int32_t key;         // draw key: the zone's index for a landscape
    const uint8_t* colors[mesh_array_sets];     // 4 x uint8 RGBA per vertex
    const int16_t* positions[mesh_array_sets];  // 3 x int16 per vertex
    const int8_t* normals[mesh_array_sets];     // 3 x int8 per vertex
    uint32_t vertex_counts[mesh_array_sets];
    const uint32_t* indices[mesh_array_sets];   // line pairs
    uint32_t index_counts[mesh_array_sets];
    uint8_t in_use;
    uint8_t has_colors;
    uint8_t has_normals;
    uint8_t cull_test;
    uint8_t culled;
    uint8_t client_arrays;
    float centre[3];
    float radius;
    float extent[3];  // the landscape's width, height and 1
    uint8_t buffer_index;  // which array set is drawn
};

extern MeshRecord mesh_table[mesh_table_capacity];
extern int32_t mesh_count;

// Draw modes: 0 points, 1 lit quads (colour and normal arrays), 2 lines, 3 indexed lines.
// Main thread: draws every unculled record of the key below mesh_count, in table order.
void draw_meshes_with_key(int32_t key, int32_t mode);
// Draws one array set of a client-memory record.
void draw_mesh(uint32_t position_buffer, uint32_t color_buffer, uint32_t normal_buffer,
               uint32_t vertex_count, uint8_t has_colors, uint8_t has_normals,
               uint8_t client_arrays, const uint8_t* colors, const int16_t* positions,
               const int8_t* normals, int32_t mode, const uint32_t* indices,
               uint32_t index_count);
// Level build: empties every record (zone index and centre kept) and sets mesh_count to 0.
void reset_mesh_table();
