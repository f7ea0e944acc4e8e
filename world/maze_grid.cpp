/*
 * Builds a zone's maze grid, a coarse grid of cells over the arena sized by the square roots of
 * its width and height, capped at maze_grid_side. build_maze_grid stamps random blobs, makes a
 * border band of blob cells that thins inward, and scatters marks. It then, in parallel, sets each
 * cell's centre and diagonal, opens cells where test_hub_fits fails and opens or buries cells by
 * ground height. All draws come before the parallel loop, which takes none of its own and writes
 * only its own cell. find_maze_grid_cell maps an arena point back to its cell.
 */
#include "world/maze_grid.h"
#include "math/rect.h"

#include <algorithm>
#include <cmath>

#include "math/float_convert.h"
#include "math/random_stream.h"
#include "world/maze_layout.h"
#include "world/landscape_queries.h"
#include "world/zone.h"

namespace {

constexpr int32_t band_depth = 8;

// Cells are stored by column with a stride of maze_grid_side, even when the width is smaller.
MazeGridCell& cell_at(MazeGrid& g, int32_t x, int32_t y) { return g.cells[x * maze_grid_side + y]; }

// A blob cell kills craft and has no floor.
void make_blob_cell(MazeGridCell* c) {
    c->state = maze_cell_blob;
    c->kills_craft = 1;
    c->no_floor = 1;
}

// One edge sweep: a draw per cell, a blob when the unit value is below p.
template <class Visit>
void sweep_edge(MazeGrid& g, int32_t x_from, int32_t x_to, int32_t y_from, int32_t y_to, Visit probability) {
    for (int32_t x = x_from; x < x_to; ++x)
        for (int32_t y = y_from; y < y_to; ++y) {
            const double u = static_cast<double>(take_random_unit());
            if (u < probability(x, y)) make_blob_cell(&cell_at(g, x, y));
        }
}

}  // namespace

void init_maze_grid_cell(MazeGridCell* c) {
    *c = MazeGridCell{};
    for (float& v : c->colour) v = take_random_unit();
    c->seed = std::clamp(take_random_int(), 1, 32767);
}

// Size 0 stamps nothing and spends no draws. Otherwise 4a cells in a 2a square around a random
// centre are opened, then 2a cells in an a square become blobs, clamped to the grid. Example: a=3
// opens 12 cells at offsets -3..2 and makes 6 blobs at offsets -1..1.
void stamp_maze_grid_blob(Zone* z, int32_t a) {
    if (a == 0) return;
    MazeGrid& g = z->maze_grid;
    const int32_t cx = take_random_int() % g.width;
    const int32_t cy = take_random_int() % g.height;
    const auto clamp_x = [&](int32_t x) { return std::clamp(x, 0, g.width - 1); };
    const auto clamp_y = [&](int32_t y) { return std::clamp(y, 0, g.height - 1); };
    for (int32_t k = 0; k < 4 * a; ++k) {
        const int32_t dx = take_random_int() % (2 * a);
        const int32_t dy = take_random_int() % (2 * a);
        cell_at(g, clamp_x(cx + dx - a), clamp_y(cy + dy - a)).state = maze_cell_open;
    }
    for (int32_t k = 0; k < 2 * a; ++k) {
        const int32_t dx = take_random_int() % a;
        const int32_t dy = take_random_int() % a;
        make_blob_cell(&cell_at(g, clamp_x(cx + dx - a / 2), clamp_y(cy + dy - a / 2)));
    }
}

// Grids under 8 cells in either direction get no border. Band cells are opened, one draw each,
// with 1 in 16 made plain. Four sweeps then take one draw per cell and make blobs less likely
// inward: the bottom row y=0 gets 0.8, falling to 0.1 at y=7, and likewise at the top and sides.
// Corner cells are swept twice.
void add_maze_grid_border(Zone* z) {
    MazeGrid& g = z->maze_grid;
    const int32_t w = g.width, h = g.height;
    if (w < band_depth || h < band_depth) return;
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            if (!(x < band_depth || x > w - band_depth || y < band_depth || y > h - band_depth)) continue;
            MazeGridCell& c = cell_at(g, x, y);
            c.state = maze_cell_open;
            if (take_random_int() % 16 == 0) c.state = maze_cell_plain;
        }
    sweep_edge(g, 0, w, 0, band_depth, [](int32_t, int32_t y) { return (8 - y) * 0.1; });
    sweep_edge(g, 0, w, h - band_depth, h, [&](int32_t, int32_t y) { return (y - (h - band_depth) + 1) * 0.1; });
    sweep_edge(g, 0, band_depth, 0, h, [](int32_t x, int32_t) { return (8 - x) * 0.1; });
    sweep_edge(g, w - band_depth, w, 0, h, [&](int32_t x, int32_t) { return (x - (w - band_depth) + 1) * 0.1; });
}

void build_maze_grid(Zone* z) {
    MazeGrid& g = z->maze_grid;
    const RectRecord& a = z->header.arena_rect;
    const float span_x = rect_width(a), span_y = rect_height(a);
    g.width = std::clamp(truncate_to_int32(std::sqrt(span_x)), 0, maze_grid_side);
    g.height = std::clamp(truncate_to_int32(std::sqrt(span_y)), 0, maze_grid_side);
    // An arena under one unit wide or high has no cells to pick.
    if (g.width < 1 || g.height < 1) return;
    // Twenty stamps with sizes from take_random_int() % 4.
    for (int32_t b = 0; b < 20; ++b) stamp_maze_grid_blob(z, take_random_int() % 4);
    add_maze_grid_border(z);
    // 300 cells become mark a and 10 each mark b and c. Later marks overwrite earlier ones, and
    // the parallel loop may overwrite them again.
    const int32_t marks[3][2] = {{300, maze_cell_mark_a}, {10, maze_cell_mark_b}, {10, maze_cell_mark_c}};
    for (const auto& m : marks)
        for (int32_t k = 0; k < m[0]; ++k) {
            const int32_t x = take_random_int() % g.width;
            const int32_t y = take_random_int() % g.height;
            cell_at(g, x, y).state = m[1];
        }
    const float cw = span_x / static_cast<float>(g.width), ch = span_y / static_cast<float>(g.height);
    const float half_width = z->maze.settings.bridge_half_width;
    const Landscape* land = z->header.has_landscape ? z->landscape : nullptr;
    const float ground_scale = land ? std::clamp(land->height_scale, 0.0f, 1000.0f) : 0.0f;
#pragma omp parallel for schedule(static)
    for (int32_t x = 0; x < g.width; ++x)
        for (int32_t y = 0; y < g.height; ++y) {
            MazeGridCell& c = cell_at(g, x, y);
            c.diagonal = std::sqrt(cw * cw + ch * ch);
            c.under_maze = 0;
            // x starts at c0.x and y at c3.y, the arena's low y as find_maze_grid_cell's bounds
            // test treats it.
            c.centre = Vec2{a.c0.x + static_cast<float>(x) * cw + cw / 2.0f, a.c3.y + static_cast<float>(y) * ch + ch / 2.0f};
            if (!test_hub_fits(z->maze, c.centre, c.diagonal, 1.0f, half_width)) {
                c.state = maze_cell_open;
                c.no_floor = 0;
                c.under_maze = 1;
            }
            if (land == nullptr) continue;
            int32_t i, j;
            get_landscape_cell_coords(*land, c.centre, &i, &j);
            const int32_t index = landscape_index(i, j);
            if (!(land->cells[index].flags & cell_ground)) continue;
            // Example: height_scale 100 and height 0.6 give 60, a rise of 10 over 50, so the cell
            // opens. Height 0.9 gives 40 and buries it. A rise of exactly 0 or 25 leaves the cell
            // as it was.
            float rise = ground_scale * land->heights[index];
            if (!(rise >= 50.0f)) continue;
            rise -= 50.0f;
            if (rise > 0.0f && rise < 25.0f) {
                c.state = maze_cell_open;
                c.no_floor = 0;
                c.under_maze = 0;
            } else if (rise > 25.0f) {
                c.state = maze_cell_buried;
                c.no_floor = 1;
                c.under_maze = 0;
            }
        }
}

// Edges count as inside; a point on the right or top edge is clamped into the last cell. Example:
// width 400 with 20 columns gives cw 20, so x=400 maps to 20, clamped to 19.
bool find_maze_grid_cell(const Zone& z, Vec2 p, int32_t* x, int32_t* y) {
    const RectRecord& a = z.header.arena_rect;
    const MazeGrid& g = z.maze_grid;
    if (!(a.c0.x <= p.x && p.x <= a.c2.x && a.c3.y <= p.y && p.y <= a.c0.y) || g.width < 1 || g.height < 1) return false;
    const float cw = rect_width(a) / static_cast<float>(g.width);
    const float ch = rect_height(a) / static_cast<float>(g.height);
    *x = std::clamp(truncate_to_int32((p.x - a.c0.x) / cw), 0, g.width - 1);
    *y = std::clamp(truncate_to_int32((p.y - a.c3.y) / ch), 0, g.height - 1);
    return true;
}
