// The code panel: a 10 x 10 panel of cells that shows three code values (1..3) as white
// squares in three rows, under a frame of coloured bars keyed by the caller's seed.
#pragma once

#include <cstdint>

constexpr int32_t cell_grid_side = 10;

// The cell values of one panel: 0 plain, 1 a code square, 2..4 the row heads, 10..12 the bars.
// A code value outside 1..3 leaves its row unmarked.
void fill_cell_grid(int32_t code1, int32_t code2, int32_t code3, int32_t cells[cell_grid_side][cell_grid_side]);

// Draws the panel at the current matrix, cell (row r, column c) at ((r - 5) 0.1, (c - 5) 0.1),
// with lighting off through the guard (exit 3412 when it is already off through the guard).
// Works at once and recorded alike.
void draw_cell_grid(uint32_t seed, int32_t code1, int32_t code2, int32_t code3);
