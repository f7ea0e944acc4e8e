// The landscape of a zone: a 1024 x 1024 field of cells over the arena with a raw height and
// flags per cell, the islands of connected ground, the per-tile ground meshes, the decoration
// lists and a ring of the cells that play has marked.
//
// Cell (i, j): i counts along x from the rectangle's min x, j along y from its min y; per-cell
// arrays are i-major (index i * 1024 + j). Tiles are 8 x 8 blocks of 128 x 128 cells, tile
// index ti * 8 + tj with ti = i / 128, tj = j / 128.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "math/vector_math.h"

struct Zone;

constexpr int32_t landscape_side = 1024;
constexpr int32_t landscape_cell_count = landscape_side * landscape_side;
constexpr int32_t landscape_tile_side = 128;
constexpr int32_t landscape_tile_row = 8;
constexpr int32_t landscape_tile_count = 64;
constexpr int32_t landscape_lod_count = 8;
constexpr int32_t marked_ring_capacity = 5000;
constexpr int32_t island_slot_capacity = 256;
constexpr int32_t island_accept_limit = 250;
constexpr int32_t overflow_cell_capacity = 1500;
constexpr int32_t tile_vertex_capacity = 4 * landscape_tile_side * landscape_tile_side;  // 65,536
constexpr int32_t flood_stack_capacity = 1048576;
constexpr int32_t island_list_cell_limit = 49152;  // larger islands get no lists and no texture

// Bits of LandscapeCell::flags.
enum LandscapeCellFlag : uint8_t {
    cell_ground = 0x01,
    cell_flattened = 0x02,
    cell_shore = 0x04,
    cell_outline_overflow = 0x08,
    cell_masked = 0x10,
    cell_blocked = 0x20,
    cell_marked = 0x40,
};
// Bit of LandscapeCell::detail_flags: a shore sculpture or ground-marker blobs stand here.
constexpr uint8_t cell_detail_piece = 0x01;

struct LandscapeCell {
    uint8_t flags;
    uint8_t detail_flags;
};

struct MarkedCell {
    uint16_t i, j;
    uint8_t used;
};

struct CellIndex {
    int32_t i, j;
};

struct LandscapeIsland {
    int32_t min_cell[2];
    int32_t max_cell[2];
    RectRecord rect;
    RectRecord texture_rect;
    uint8_t textured;
    uint8_t decorated;
    int16_t spare[2];
    uint32_t texture;
    int32_t platform_index;
    uint32_t lists[landscape_lod_count];
    uint32_t lists_b[landscape_lod_count];
    float centre[3];
    float radius;
    float platform_size;
    float decoration_size;
    int32_t seed;
    int32_t size_class;
    // ship landing
    float top_height = 0.0f;     // top of the island's floor platform, set when it is placed
    float second_height = 0.0f;  // the raised height: no build step gives one
    uint8_t raised = 0;          // the second height counts: never set
    // craft support
    uint8_t solid = 0;    // carries craft even without a top
    uint8_t dropped = 0;  // a re-rolled zone's craft do not stand on it
    // zone dressing
    uint8_t cleared = 0;  // drawn no more by the infection dressing
    uint8_t dark = 0;     // drawn under its own program, scaled in z by z_scale
    float z_scale = 1.0f;
};

struct Landscape {
    LandscapeCell cells[landscape_cell_count];
    MarkedCell marked_cell_ring[marked_ring_capacity];
    uint32_t marked_cursor;
    uint8_t relief;
    float height_offset;  // -50
    float height_scale;
    RectRecord rect;
    int32_t island_cell_counts[island_slot_capacity];
    float heights[landscape_cell_count];
    int16_t island_ids[landscape_cell_count];  // 0 none, -1 filling, -2 rejected, k island k
    Vec2 shore_directions[landscape_cell_count];
    LandscapeIsland islands[island_slot_capacity];
    uint32_t island_textures[island_slot_capacity];
    int32_t island_texture_count;
    int16_t island_count;  // slot 0 counts but is never filled
    int32_t colour_pattern;
    // Level 0 only; levels 1..7 stay null and 0.
    int16_t* tile_vertices[landscape_lod_count][landscape_tile_count];
    int8_t* tile_normals[landscape_lod_count][landscape_tile_count];
    uint8_t* tile_colours[landscape_lod_count][landscape_tile_count];
    uint32_t* tile_line_indices[landscape_lod_count][landscape_tile_count];
    int32_t tile_line_index_counts[landscape_lod_count][landscape_tile_count];
    uint32_t tile_lists[landscape_lod_count][landscape_tile_count];
    uint32_t tile_lists_b[2][landscape_tile_count];
    uint32_t tile_lists_c[2][landscape_tile_count];
    uint32_t tile_lists_d[2][landscape_tile_count];
    uint8_t landscape_tile_visible[landscape_tile_count];
    // The shore cells of each tile: tile_cell_counts[t] entries from tile_cells[t]. Every
    // candidate is held (one block sized by the count of the build).
    CellIndex* tile_cells[landscape_tile_count];
    CellIndex overflow_cells[overflow_cell_capacity];
    int32_t tile_cell_counts[landscape_tile_count];
    int32_t overflow_cell_count;
    Zone* zone;
    CellIndex* tile_cell_block;  // owns what tile_cells point into
    int32_t mesh_base;           // first of the 64 mesh records, -1 = none
};

inline int32_t landscape_index(int32_t i, int32_t j) { return i * landscape_side + j; }
inline int32_t landscape_tile_of(int32_t i, int32_t j) {
    return (i / landscape_tile_side) * landscape_tile_row + j / landscape_tile_side;
}

// ---- Record ------------------------------------------------------------------------------------

// A zero-filled record (no GL), or null when it cannot be had.
Landscape* allocate_landscape();
// Frees the record and its buffers; GL objects go through free_landscape_gl first.
void delete_landscape(Landscape* landscape);

// 256 draws (one seed per island slot). Allocates the level-0 tile buffers (exit 6622).
Landscape* reset_landscape(Landscape* landscape, bool relief, Zone* zone);
// Puts a cell (clamped by the caller) into the ring, evicting the oldest mark.
void mark_landscape_cell(Landscape* landscape, int32_t i, int32_t j);
// Marks the ground cells connected to (i, j) with -1; returns their number. Border cells are
// counted but do not spread. `stack` holds flood_stack_capacity entries (exit 234 when full).
int32_t flood_fill_landscape(Landscape* landscape, int32_t i, int32_t j, uint16_t (*stack)[2], int32_t min_cell[2],
                             int32_t max_cell[2]);

// ---- Build steps -------------------------------------------------------------------------------

// The four phases of the height formulas for a zone seed at the current level.
void compute_landscape_phases(int32_t seed, int32_t level_number, float phases[4]);
// Raw heights from formula seed mod 3 (no draws). Heights start at 0.
void make_landscape_heights(Landscape* landscape, int32_t seed, int32_t level_number);

// Levels the ground under the maze and platforms, clears it at random clearings and lines,
// cuts holes round charge platforms, smooths it and marks the shore.
void flatten_landscape_under_maze(Zone* zone);

// The tile meshes. Returns the number of quads; draws 4 per quad.
struct LandscapeMeshStyle {
    int32_t shading_style;  // 0..2
    bool double_lighting;
    float scale;        // height scale clamped to 0..1000
    float base_height;  // the zone's
    int32_t zone_index;
    int32_t mesh_base;  // first mesh record, -1 without relief
};
int64_t build_landscape_meshes(Landscape* landscape, const LandscapeMeshStyle& style);

// Flood-fills the islands (numbered in scan order, at most 250) and returns the counter k.
int32_t find_landscape_islands(Landscape* landscape, uint16_t (*stack)[2], int32_t reject_limit);
// Clears negative island marks of every tile cell and collects the tiles' shore cells.
void collect_tile_shore_cells(Landscape* landscape);

// Textured (at most 60, below the first size limit) or decorated islands, in island order.
void choose_island_kinds(Landscape* landscape);
// The kinds, then the two island lists per level of detail.
void build_island_lists(Zone* zone);
// Shore sculptures, tile lists (clusters, shore cells, beacons) and ground markers.
void build_tile_lists(Zone* zone);

// The whole build; the record is left in zone->landscape.
void build_landscape(Zone* zone, bool flat);
// Its steps without GL: record, heights, flattening, meshes, islands and shore cells.
void build_landscape_ground(Zone* zone, bool flat);
// Called after each step of build_landscape with the step's name: a benchmark's clock, set by
// no one in the program.
extern void (*landscape_step_probe)(const char* step);
