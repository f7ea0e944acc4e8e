// The broad-phase wall grid of a zone: 16 x 16 cells over the arena, each listing the wall
// pieces (bridge edge lines, hub rims, walls, platform outlines) that touch it.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Zone;
struct MazeGraph;
struct OutlineSegment;

constexpr int32_t broadphase_side = 16;
constexpr int32_t broadphase_cells = broadphase_side * broadphase_side;
constexpr int32_t broadphase_cell_capacity = 1000;

enum BroadPhaseKind : int32_t {
    broadphase_line_a = 1,
    broadphase_line_b = 2,
    broadphase_hub = 3,
    broadphase_wall = 4,
    broadphase_platform = 5,
};

struct BroadPhaseEntry {
    int32_t kind;
    int32_t owner;    // bridge (kinds 1, 2), hub, wall or platform index
    int32_t segment;  // kinds 3..5
};

struct BroadPhaseCell {
    BroadPhaseEntry entries[broadphase_cell_capacity];
    int32_t count;       // 0..999: the 1000th piece and later are written into slot 999, uncounted
    int32_t kept_count;  // the count kept while the zone is re-rolled
};

// Cell (column c, row r) is element c x 16 + r; row 0 is the top (largest y).
struct BroadPhaseGrid {
    BroadPhaseCell cells[broadphase_cells];
};

// Fills the grid from the zone's maze, walls and platforms (appending to what it holds).
void build_broadphase_grid(Zone* zone);
// Appends the outline segments of platforms first..last.
void add_platforms_to_broadphase(Zone* zone, int32_t first, int32_t last);

// The segment of an entry.
const OutlineSegment& get_broadphase_piece(const Zone& zone, const BroadPhaseEntry& entry);
// A piece within `band` of the zone's base height (a platform's walls reach up their height).
bool test_broadphase_piece_in_reach(const Zone& zone, const BroadPhaseEntry& entry, float height, float band);
// The piece still blocks: its line live, its hub rim closed, its wall shut, its platform solid.
bool test_broadphase_piece_present(const Zone& zone, const BroadPhaseEntry& entry);

// The nearest blocking piece the straight move start -> start + delta crosses at this height.
// On a hit: displacement to the crossing, its kind and owner; otherwise the outputs stay.
bool sweep_path_broadphase(const Zone& zone, Vec2 start, Vec2 delta, float height, float band, Vec2* displacement,
                           int32_t* kind, int32_t* owner);
// The live bridge or hub under a point, first in scan order.
bool find_maze_element_at(const MazeGraph& graph, const Zone& zone, Vec2 point, bool* on_bridge,
                          int32_t* bridge_index, int32_t* hub_index);

// The column or row of a coordinate (truncated; not clamped).
int32_t compute_broadphase_column(const Zone& zone, float x);
int32_t compute_broadphase_row(const Zone& zone, float y);
// Whether segment a-b is entered in cell (c, r).
bool test_segment_in_broadphase_cell(const Zone& zone, int32_t c, int32_t r, Vec2 a, Vec2 b);
