// The maze grid: a floor of up to 128 x 128 square cells over a zone's arena, with blob holes
// that kill craft, a border band, scattered marks, and the cells on the maze or under ground.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Zone;

constexpr int32_t maze_grid_side = 128;
constexpr int32_t maze_grid_cell_capacity = maze_grid_side * maze_grid_side;

enum MazeGridState : int32_t {
    maze_cell_plain = 0,
    maze_cell_open = 1,
    maze_cell_blob = 2,
    maze_cell_mark_a = 3,
    maze_cell_mark_b = 4,
    maze_cell_mark_c = 5,
    maze_cell_buried = 808,
};

struct MazeGridCell {
    uint8_t no_floor = 0;
    int32_t state = 0;
    int32_t seed = 0;
    int32_t kills_craft = 0;
    int32_t anim_counter = 0;
    int32_t anim_limit = 30;
    float colour[3] = {0.0f, 0.0f, 0.0f};
    uint8_t under_maze = 0;
    Vec2 centre{};
    float diagonal = 0.0f;
};

// Cell (x, y) at x x 128 + y.
struct MazeGrid {
    int32_t width;
    int32_t height;
    MazeGridCell cells[maze_grid_cell_capacity];
};

// The constructor's values of one cell: colour (three draws), then the seed (one draw).
void init_maze_grid_cell(MazeGridCell* cell);

void build_maze_grid(Zone* zone);
// One blob of size a (0..3).
void stamp_maze_grid_blob(Zone* zone, int32_t a);
// The border band and the edge blobs (grids of at least 8 x 8 only).
void add_maze_grid_border(Zone* zone);
// The cell of a point inside the arena; false outside it.
bool find_maze_grid_cell(const Zone& zone, Vec2 point, int32_t* x, int32_t* y);
