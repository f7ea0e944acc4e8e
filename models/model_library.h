// The one record of the procedural model library and its seeded value table.
#pragma once

#include <cstdint>

#include "math/rect.h"

// 10 x 1000 values of crt_rand after crt_srand(1); key a reads (a mod 10) x 1000 + (a mod 1000).
struct SeededTable {
    int32_t values[10 * 1000];
};

inline int32_t seeded_entry(const SeededTable& table, uint32_t key) {
    return table.values[(key % 10u) * 1000u + key % 1000u];
}

constexpr int k_turtle_program_capacity = 500;
constexpr int k_snapshot_ring_size = 10;
constexpr int k_snapshot_bytes = 100 * 100 * 3;
constexpr int k_texture_pixels_bytes = 1024 * 1024 * 4;
constexpr int k_large_texture_pixels_bytes = 4096 * 4096 * 4;

// One step of a turtle program: what the constructor initialises of it.
struct TurtleProgramStep {
    int32_t opcode;
    int32_t next_step;
    float argument, length, angle;
    float colour[3];
    uint8_t reserved[32];
};
static_assert(sizeof(TurtleProgramStep) == 64, "turtle steps are 64 bytes");

struct ModelLibrary {
    int32_t turtle_opcode_count;
    SeededTable seeded_table;
    int32_t texture_ids[80], small_texture_ids[80];
    int32_t sprite_texture_128, ring_sprite_texture_128, field_texture_4096, detail_texture_4096,
        sprite_texture_32, ring_sprite_texture_32;
    int32_t texture_count;
    int32_t turtle_segment_count;
    int32_t turtle_program_length;
    int32_t turtle_call_counter;
    const unsigned char* bturtles_data;
    int32_t curve_chain_lists_a[4][20], curve_chain_lists_b[4][48];
    unsigned char* texture_pixels;
    unsigned char* large_texture_pixels;
    float trail_path_points[10000][3];
    TurtleProgramStep turtle_program[k_turtle_program_capacity];
    int32_t object_list_ids[8][150];
    int32_t impostor_list_ids[7][1200];
    float impostor_times[7][1200];
    float full_list_times[1200];
    RectRecord object_bounds[1200];
    int32_t sample_point_counts[100];
    RectRecord sample_bounds[100];
    int32_t sample_count;
    unsigned char* snapshot_ring[k_snapshot_ring_size];
    int32_t branching_list_ids[2][5][30];
    int32_t lift_list_ids[20][8];
    int32_t spiral_cluster_list_ids[8][8], ring_list_ids[20][8];
    int32_t piece_list_ids[7][8][8], ribbon_chain_list_ids[8][8][20], swarm_list_ids[8][8][50];
    int32_t object_trail_lists[5][40];
    RectRecord object_trail_bounds[200];
    int32_t mirrored_object_lists[2][8][150];
    int32_t object_stack_lists[8][7][8], lattice_walk_lists[8][7][20];
    // GL names of the two animated level textures (deleted at exit when nonzero).
    uint32_t level_texture_names[2];
};

extern ModelLibrary model_library;

// Builds the record (no GL calls): clears the tables, seeds the value table, allocates the
// pixel buffers and the snapshot ring. Exits 83746 / 87324 when an allocation fails.
ModelLibrary* construct_model_library(ModelLibrary* library, int capacity);
// The exit handler: frees the buffers and deletes nonzero level-texture names.
void destroy_model_library(ModelLibrary* library);

// Entry for `a` scaled to 0..1, with a repeatable sign when `is_signed`.
float seeded_unit_value(const ModelLibrary* library, uint32_t a, uint8_t is_signed);
// Feeds each looked-up value back in as the next key: b - c + 1 lookups in all.
int32_t walk_seeded_chain(const ModelLibrary* library, int32_t a, uint32_t b, uint32_t c);
