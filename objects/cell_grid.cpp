/*
 * Builds and draws the code panel. fill_cell_grid clears a 10 × 10 table of values, writes the
 * three bars into row 2, then the red, green and blue heads and the code squares into rows 4, 6
 * and 8. draw_cell_grid fills such a table on the stack and draws each cell through set_cell_look,
 * which sets the colour for the value and calls the matching display list, all with lighting off.
 */
#include "objects/cell_grid.h"

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "models/shapes/shape_library.h"

namespace {

constexpr int32_t cell_plain = 0;
constexpr int32_t cell_code = 1;
constexpr int32_t code_rows[3] = {4, 6, 8};
// A code value c lands in column code_columns[c - 1]: 1 in column 4, 2 in column 6, 3 in column 8.
constexpr int32_t code_columns[3] = {4, 6, 8};  // values 1, 2, 3

// Row heads: red, green and blue nested squares in column 1 of the code rows.
constexpr int32_t head_values[3] = {2, 3, 4};
// The three bars of row 2: two cells each, their colour channels keyed by these factors.
struct BarRow {
    int32_t value;
    int32_t first_column;
    uint32_t factors[3];
};
constexpr BarRow bar_rows[3] = {
    {10, 1, {923, 346, 763}},
    {11, 4, {808, 374, 237}},
    {12, 7, {303, 784, 236}},
};
constexpr int32_t bar_row = 2;

// A seeded colour channel: ((seed x m) mod 2^32) mod 10, times 0.1.
float seeded_channel(uint32_t seed, uint32_t m) { return static_cast<float>((seed * m) % 10u) * 0.1f; }

void set_cell_look(int32_t value, uint32_t seed) {
    switch (value) {
        case cell_plain:
            set_gl_color(0.0f, 0.0f, 0.0f);
            call_display_list(grid_list_tiny[0]);
            return;
        case cell_code:
            set_gl_color(1.0f, 1.0f, 1.0f);
            call_display_list(small_square_list[0]);
            return;
        case 2: set_gl_color(1.0f, 0.0f, 0.0f); break;
        case 3: set_gl_color(0.0f, 1.0f, 0.0f); break;
        case 4: set_gl_color(0.0f, 0.0f, 1.0f); break;
        default: {
            const BarRow& bar = bar_rows[value - bar_rows[0].value];
            // Example: seed 7 with factor 923 gives 6461 mod 10 = 1, a channel of 0.1.
            set_gl_color(seeded_channel(seed, bar.factors[0]), seeded_channel(seed, bar.factors[1]),
                         seeded_channel(seed, bar.factors[2]));
            break;
        }
    }
    call_display_list(nested_squares_list[0]);
}

}  // namespace

void fill_cell_grid(int32_t code1, int32_t code2, int32_t code3, int32_t cells[cell_grid_side][cell_grid_side]) {
    for (int32_t r = 0; r < cell_grid_side; ++r)
        for (int32_t c = 0; c < cell_grid_side; ++c) cells[r][c] = cell_plain;
    // The bars fill columns 1–2, 4–5 and 7–8 of row 2. The heads and codes are written after them,
    // in other rows.
    for (const BarRow& bar : bar_rows) cells[bar_row][bar.first_column] = cells[bar_row][bar.first_column + 1] = bar.value;
    const int32_t codes[3] = {code1, code2, code3};
    for (int32_t i = 0; i < 3; ++i) {
        cells[code_rows[i]][1] = head_values[i];
        if (codes[i] >= 1 && codes[i] <= 3) cells[code_rows[i]][code_columns[codes[i] - 1]] = cell_code;
    }
}

void draw_cell_grid(uint32_t seed, int32_t code1, int32_t code2, int32_t code3) {
    disable_lighting_guarded();
    int32_t cells[cell_grid_side][cell_grid_side];
    fill_cell_grid(code1, code2, code3, cells);
    for (int32_t r = 0; r < cell_grid_side; ++r) {
        for (int32_t c = 0; c < cell_grid_side; ++c) {
            push_matrix();
            // Rows move along x and columns along y in steps of 0.1, so cell (5, 5) sits at the
            // current origin.
            translate_matrix(static_cast<float>(r - 5) * 0.1f, static_cast<float>(c - 5) * 0.1f, 0.0f);
            set_cell_look(cells[r][c], seed);
            pop_matrix();
        }
    }
    enable_lighting_guarded();
}
