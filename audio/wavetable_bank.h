// The wavetable bank: 128 tables of 1,024 morphing 128-point cycles, generated once on the
// first frame and read by the bank oscillators of the voices.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int WAVETABLE_COUNT = 128;
constexpr int WAVETABLE_ROWS = 128;      // points of a cycle
constexpr int WAVETABLE_COLUMNS = 1024;  // morph positions
constexpr size_t WAVETABLE_TABLE_FLOATS = size_t(WAVETABLE_ROWS) * WAVETABLE_COLUMNS;
constexpr size_t WAVETABLE_BANK_FLOATS = size_t(WAVETABLE_COUNT) * WAVETABLE_TABLE_FLOATS;
constexpr size_t WAVETABLE_BANK_BYTES = WAVETABLE_BANK_FLOATS * sizeof(float);

// [table][row][column]; null until generate_wavetables, then fixed for the life of the process.
extern float* wavetable_bank;

inline size_t wavetable_index(int32_t table, int32_t row, int32_t column) {
    return size_t(table) * WAVETABLE_TABLE_FLOATS + size_t(row) * WAVETABLE_COLUMNS + size_t(column);
}

// Allocates, locks and fills the bank, running audio_hooks.wavetable_progress before each
// table is filled (main thread, GL context current). Ends the process with 87345 when the memory cannot be had.
void generate_wavetables();
// Fills table `table` of a bank block (its rows and columns in parallel; the result does
// not depend on the thread count).
void fill_wavetable(float* bank, int table);
// Fills `count` tables from `first` in one parallel loop over all their rows.
void fill_wavetables(float* bank, int first, int count);
// Tables filled together by generate_wavetables, after the splash frames of the group (one
// parallel loop a group: a thread held up elsewhere stalls one meeting, not 32).
constexpr int WAVETABLE_FILL_GROUP = 32;
// One entry of the bank computed alone (the same arithmetic as fill_wavetable).
float compute_wavetable_value(int table, int row, int column);
