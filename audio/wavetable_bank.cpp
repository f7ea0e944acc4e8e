// Wavetable bank generation.
#include "audio/wavetable_bank.h"

#include <cmath>
#include <cstdlib>

#include "platform/platform.h"

float* wavetable_bank = nullptr;
void (*wavetable_progress_hook)(int table) = nullptr;

namespace {

constexpr int MAX_PARTIALS = 43;

// What a table shares across its columns: the partial count and each partial's sweep ratio.
struct TableShape {
    int c;
    int partials;
    float ratio[MAX_PARTIALS];  // q / 8 + 1
};

TableShape shape_of_table(int i) {
    TableShape s{};
    const int c = i % 5;
    const int d = i % 7;
    const int g = c + d;
    s.c = c;
    s.partials = d * (g % 8) + 1;
    for (int l = 0; l < s.partials; ++l) {
        const int q = ((((3 * g + l * g) % 64 + (l * l) % 7 + l % 3) % 64) * i) % 64;
        s.ratio[l] = static_cast<float>(q) / 8.0f + 1.0f;
    }
    return s;
}

inline float column_weight(const TableShape& s, int j) {
    return static_cast<float>(j) / 1024.0f * static_cast<float>(s.c + 1);
}

inline float table_value(const TableShape& s, int k, float f, float t) {
    const float u = static_cast<float>(k) / 128.0f;
    float sum = 0.0f;
    for (int l = 0; l < s.partials; ++l) {
        const float v = s.ratio[l] * u;
        sum += std::sin(6.283f * v + t) - f * std::cos(t - 12.566f * v);
    }
    float value = sum / static_cast<float>(3 * s.partials);
    if (value < -1.0f) value = -1.0f;
    if (value > 1.0f) value = 1.0f;
    return value;
}

}  // namespace

float compute_wavetable_value(int table, int row, int column) {
    const TableShape s = shape_of_table(table);
    const float f = column_weight(s, column);
    return table_value(s, row, f, 6.283f * f);
}

void fill_wavetable(float* bank, int table) {
    const TableShape s = shape_of_table(table);
    float* out = bank + size_t(table) * WAVETABLE_TABLE_FLOATS;
#pragma omp parallel for schedule(static)
    for (int j = 0; j < WAVETABLE_COLUMNS; ++j) {
        const float f = column_weight(s, j);
        const float t = 6.283f * f;
        for (int k = 0; k < WAVETABLE_ROWS; ++k) out[size_t(k) * WAVETABLE_COLUMNS + j] = table_value(s, k, f, t);
    }
}

void generate_wavetables() {
    float* bank = static_cast<float*>(std::calloc(WAVETABLE_BANK_FLOATS, sizeof(float)));
    if (bank == nullptr) plat::fatal_exit(WAVETABLE_ALLOC_FAILED_EXIT);
    wavetable_bank = bank;
    plat::lock_memory(bank, WAVETABLE_BANK_BYTES);
    for (int i = 0; i < WAVETABLE_COUNT; ++i) {
        if (wavetable_progress_hook) wavetable_progress_hook(i);
        fill_wavetable(bank, i);
    }
}
