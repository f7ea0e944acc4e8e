// The one record of the procedural model library and its seeded value table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/rect.h"
#include "models/model_hooks.h"
#include "models/textures/level_texture.h"

// 10 x 1000 values of crt_rand after crt_srand(1); key a reads (a mod 10) x 1000 + (a mod 1000).
struct SeededTable {
    int32_t values[10 * 1000];
};

inline int32_t seeded_entry(const SeededTable& table, uint32_t key) {
    return table.values[(key % 10u) * 1000u + key % 1000u];
}
// The entry of row a mod 10, column b mod 1000.
inline int32_t seeded_cell(const SeededTable& table, uint32_t row, uint32_t column) {
    return table.values[(row % 10u) * 1000u + column % 1000u];
}

constexpr int k_turtle_program_capacity = 500;
constexpr int k_snapshot_ring_size = 10;
constexpr int k_snapshot_bytes = 100 * 100 * 3;
constexpr int k_texture_pixels_bytes = 1024 * 1024 * 4;
constexpr int k_large_texture_pixels_bytes = 4096 * 4096 * 4;

// What a turtle step does. A step's opcode may hold any value: 13, 14, 22 and values
// outside 0..23 do nothing but still count as a step taken.
enum class TurtleOp : int32_t {
    stop = 0,            // the walk ends after this step
    move = 1,            // move by the length
    line = 2,            // move, recording a line
    back_line = 3,       // reverse, then as line
    back_move = 4,       // reverse, then move
    turn = 5,            // turn by the angle
    turn_left = 6,
    turn_right = 7,
    small_node = 8,      // a node of the small circle list
    circle_node = 9,     // a node of the circle list, when the run draws nodes
    nest = 10,           // a nested run from this step
    nest_left = 11,      // the same, turned left
    nest_right = 12,     // the same, turned right
    disc_node = 15,      // a node of the large disc list, when the run draws nodes
    no_op = 16,          // nothing: closes the selector-driven programs
    point = 17,          // a single point
    restart_left = 18,   // a nested run from the run's first step, turned left
    restart_right = 19,  // the same, turned right
    stipple_line = 20,   // as line, stippled
    nest_again = 21,     // as nest
    trim_budget = 23,    // lowers the run's budget by the call counter mod 3
};
// The opcodes the random step writer draws from (0..22): the library's turtle_opcode_count.
constexpr int32_t turtle_opcodes_drawn = 23;

// One step of a turtle program.
struct TurtleStep {
    int32_t opcode;     // a TurtleOp, or any other value
    int32_t argument;   // written by randomise_program_step, never read
    int32_t next_step;  // -1 ends the walk
    float length;       // a move's distance before the run's length scale
    float angle;        // a turn's angle in radians before the run's angle scale
    float colour[3];    // r, g, b before the run's colour scale
};

// What one executed turtle step recorded: a line, a stippled line, a node or a point.
struct TurtleSegment {
    float start[3];    // a line's start, or a node's or point's position
    float end[3];      // a line's end; 0 otherwise
    float colour[3];
    float corners[8];  // a node's square: (x0, y1), (x0, y0), (x1, y1), (x1, y0)
    int32_t list_id;   // a node's display list
    uint8_t line_flag, node_flag, stipple_flag, point_flag;  // exactly one is 1
};

constexpr int k_turtle_segment_capacity = 2500;

// One point of a sampled point shape.
struct SamplePoint {
    float x, y, r, g, b;
};
static_assert(sizeof(SamplePoint) == 20, "sample points are five floats");

constexpr int k_sample_slots = 100;
constexpr int k_sample_slot_points = 16384;

// One bent-curve piece: a cubic Hermite curve from the origin with its arc-length tables and
// four line-strip lists (levels of detail 0..3).
struct CurveSlot {
    float arc_params_3d[250];  // parameter where the 3D arc length first reached k / 250 of it
    float arc_params_2d[250];  // the same for the x-y projection
    Vec3 start_point, end_point, start_tangent, end_tangent;
    int32_t list_ids[4];
    float length_2d, length_3d;
};

constexpr int k_curve_slot_count = 8 * 8 * 48;

// The object library: seven groups of 150 turtle objects, in tables of eight group rows.
constexpr int32_t library_groups = 7;
constexpr int32_t library_group_objects = 150;
constexpr int32_t library_group_rows = 8;
constexpr int32_t library_object_slots = library_group_rows * library_group_objects;

// The numbered slots of texture_ids and small_texture_ids, by picture. The circle-packed
// interference textures come in six pairs from their first slot: the field at first + 2k,
// its speckled twin at first + 2k + 1.
enum TextureSlot : int32_t {
    atlas_slot = 0,            // sample shapes 0..63 in an 8 x 8 atlas
    thinned_shapes_slot = 1,   // scattered white shapes, thinned
    noise_lattice_slot = 2,    // noisy grey with transparent lattice lines
    white_dots_slot = 3,       // white dots on transparent black
    black_dots_slot = 4,       // black dots on white
    grid_specks_slot = 5,      // 8-pixel grid with black specks
    silhouette_slot = 6,       // black with shape silhouettes as holes
    random_cells_slot = 7,     // a random shape in each of 8 x 8 cells
    lattice_slot = 8,          // dot lattices of periods 2 to 65
    tiny_dots_slot = 9,        // 2 x 2 dots, half transparent
    frayed_shapes_slot = 10,   // small shapes with a frayed border
    interference_slot = 11,    // first of six pairs, 11..22
    corner_slot = 23,          // 2 x 2 corner of slot 22's picture
    white_slot = 24,           // 2 x 2 opaque white
    dense_interference_slot = 25,  // first of six denser pairs, 25..36
    wave_slot = 40,            // the wave texture, on texture unit 2
};
constexpr int32_t interference_pairs = 6;

struct ModelLibrary {
    int32_t turtle_opcode_count;
    SeededTable seeded_table;
    int32_t texture_ids[80], small_texture_ids[80];
    int32_t sprite_texture_128, ring_sprite_texture_128, field_texture_4096, detail_texture_4096,
        sprite_texture_32, ring_sprite_texture_32;
    int32_t texture_count;
    TurtleSegment turtle_segments[k_turtle_segment_capacity];
    int32_t turtle_segment_count;
    int32_t turtle_program_length;
    int32_t turtle_call_counter;
    const unsigned char* bturtles_data;
    size_t bturtles_size;  // bytes of the resource (0 without it)
    CurveSlot curve_slots[k_curve_slot_count];
    // [variant][level of detail]
    int32_t curve_chain_lists_a[20][4], curve_chain_lists_b[48][4];
    // The farthest vertex of any level of each chain of the first family from its start, in
    // the chain's units: what a drawer that culls a chain's call needs.
    float curve_chain_reach_a[20];
    unsigned char* texture_pixels;
    unsigned char* large_texture_pixels;
    float trail_path_points[10000][3];
    TurtleStep turtle_program[k_turtle_program_capacity];
    int32_t object_list_ids[library_group_rows][library_group_objects];
    int32_t impostor_list_ids[7][library_object_slots];
    float impostor_times[7][library_object_slots];
    float full_list_times[library_object_slots];
    RectRecord object_bounds[library_object_slots];
    SamplePoint sample_points[k_sample_slots][k_sample_slot_points];
    int32_t sample_point_counts[k_sample_slots];
    RectRecord sample_bounds[k_sample_slots];
    int32_t sample_count;
    unsigned char* snapshot_ring[k_snapshot_ring_size];
    int32_t branching_list_ids[2][5][30];
    int32_t lift_list_ids[20][8];
    // [style][group]; [level]; [level][shape] twice; [ring][variant]
    int32_t spiral_cluster_list_ids[8][8], bumpy_sphere_list_ids[8], shell_chain_list_ids[8][20],
        tile_column_list_ids[8][20], ring_list_ids[20][8];
    int32_t piece_list_ids[7][8][8], ribbon_chain_list_ids[8][8][20], swarm_list_ids[8][8][50];
    int32_t object_trail_lists[5][40];
    RectRecord object_trail_bounds[200];
    int32_t mirrored_object_lists[2][8][library_group_objects];
    int32_t object_stack_lists[8][7][8], lattice_walk_lists[8][7][20];
    // The two animated level textures and the frame's blended effects; their GL names are
    // deleted at exit when nonzero.
    LevelTexture level_texture;
};

extern ModelLibrary model_library;
// The GL names of a slot of the one library's texture_ids and small_texture_ids.
inline uint32_t slot_texture(int32_t slot) { return static_cast<uint32_t>(model_library.texture_ids[slot]); }
inline uint32_t small_slot_texture(int32_t slot) {
    return static_cast<uint32_t>(model_library.small_texture_ids[slot]);
}
// Start-up step: constructs the one library (crt_srand(1), then its table's draws) and
// releases it at exit. construct_program_records runs it after the World.
void construct_program_model_library();

// The SeededTable entry of a key in the one library: the lookup the quad emitters take.
inline int32_t seeded_value(int32_t key) {
    return seeded_entry(model_library.seeded_table, static_cast<uint32_t>(key));
}

// A library's SeededTable entry of a key, and its cell at row and column.
inline int32_t table_key(const ModelLibrary* lib, uint32_t key) { return seeded_entry(lib->seeded_table, key); }
inline int32_t table_cell(const ModelLibrary* lib, uint32_t row, uint32_t column) {
    return seeded_cell(lib->seeded_table, row, column);
}

// Builders call this between their lists: the loading screen through the shell's hook.
inline void show_model_progress(int32_t code) {
    if (model_hooks.show_progress) model_hooks.show_progress(code);
}

// Builds the record (no GL calls): clears the tables, seeds the value table, allocates the
// pixel buffers and the snapshot ring. Exits 83746 / 87324 when an allocation fails.
ModelLibrary* construct_model_library(ModelLibrary* library, int capacity);
// The exit handler: frees the buffers and deletes nonzero level-texture names.
void destroy_model_library(ModelLibrary* library);

// Entry for `a` scaled to 0..1, with a repeatable sign when `is_signed`.
float seeded_unit_value(const ModelLibrary* library, uint32_t a, uint8_t is_signed);
// Feeds each looked-up value back in as the next key: b - c + 1 lookups in all.
int32_t walk_seeded_chain(const ModelLibrary* library, int32_t a, uint32_t b, uint32_t c);
