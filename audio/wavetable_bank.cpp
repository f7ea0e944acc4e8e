// Wavetable bank generation.
#include "audio/wavetable_bank.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/audio_hooks.h"
#include "platform/platform.h"

float* wavetable_bank = nullptr;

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

// A value is a sum over the partials of sin(A + t) - f cos(t - B), with A = 6.283 v and
// B = 12.566 v of the row and partial, f and t = 6.283 f of the column, each argument summed
// in single precision. Both terms separate into sines and cosines of the row's A and B and
// of the column's t; the rounding of each single-precision sum, which the whole-argument
// functions would see, is put back as a first-order term.

// The row's factors, per partial.
struct RowFactors {
    float a[MAX_PARTIALS], sin_a[MAX_PARTIALS], cos_a[MAX_PARTIALS];
    float b[MAX_PARTIALS], sin_b[MAX_PARTIALS], cos_b[MAX_PARTIALS];
};

RowFactors row_factors(const TableShape& s, int k) {
    RowFactors r;
    const float u = static_cast<float>(k) / 128.0f;
    for (int l = 0; l < s.partials; ++l) {
        const float v = s.ratio[l] * u;
        r.a[l] = 6.283f * v;
        r.b[l] = 12.566f * v;
        r.sin_a[l] = static_cast<float>(std::sin(static_cast<double>(r.a[l])));
        r.cos_a[l] = static_cast<float>(std::cos(static_cast<double>(r.a[l])));
        r.sin_b[l] = static_cast<float>(std::sin(static_cast<double>(r.b[l])));
        r.cos_b[l] = static_cast<float>(std::cos(static_cast<double>(r.b[l])));
    }
    return r;
}

// The column's factors: f, t and the sine and cosine of t.
struct ColumnFactors {
    float f, t, sin_t, cos_t;
};

ColumnFactors column_factors(const TableShape& s, int j) {
    ColumnFactors c;
    c.f = column_weight(s, j);
    c.t = 6.283f * c.f;
    c.sin_t = static_cast<float>(std::sin(static_cast<double>(c.t)));
    c.cos_t = static_cast<float>(std::cos(static_cast<double>(c.t)));
    return c;
}

// The rounding error of x + y = sum in single precision: x + y = sum + error exactly.
template <class V>
inline V sum_error(V x, V y, V sum) {
    const V y_part = sum - x;
    const V x_part = sum - y_part;
    return (x - x_part) + (y - y_part);
}

// One value, or four neighbouring columns at once (V a vector of four floats).
template <class V>
inline V table_value(const TableShape& s, const RowFactors& r, V f, V t, V sin_t, V cos_t) {
    V sum = t - t;
    for (int l = 0; l < s.partials; ++l) {
        // sin of the float sum A + t: sin(A + t) less the sum's rounding times cos(A + t).
        const V d = r.a[l] + t;
        const V e = sum_error(V{} + r.a[l], t, d);
        const V sin_at = r.sin_a[l] * cos_t + r.cos_a[l] * sin_t;
        const V cos_at = r.cos_a[l] * cos_t - r.sin_a[l] * sin_t;
        const V first = sin_at - e * cos_at;
        // cos of the float difference t - B, likewise.
        const V d2 = t - r.b[l];
        const V e2 = sum_error(t, V{} - r.b[l], d2);
        const V cos_tb = cos_t * r.cos_b[l] + sin_t * r.sin_b[l];
        const V sin_tb = sin_t * r.cos_b[l] - cos_t * r.sin_b[l];
        const V second = cos_tb + e2 * sin_tb;
        sum += first - f * second;
    }
    V value = sum / static_cast<float>(3 * s.partials);
    value = value < -1.0f ? V{} - 1.0f : value;
    value = value > 1.0f ? V{} + 1.0f : value;
    return value;
}

typedef float v4f __attribute__((vector_size(16)));

// The column factors of one table, side by side, four columns to a vector.
struct TableColumns {
    TableShape shape;
    alignas(16) float f[WAVETABLE_COLUMNS], t[WAVETABLE_COLUMNS], sin_t[WAVETABLE_COLUMNS],
        cos_t[WAVETABLE_COLUMNS];
};

void set_table_columns(TableColumns* c, int table) {
    c->shape = shape_of_table(table);
    for (int j = 0; j < WAVETABLE_COLUMNS; ++j) {
        const ColumnFactors factors = column_factors(c->shape, j);
        c->f[j] = factors.f;
        c->t[j] = factors.t;
        c->sin_t[j] = factors.sin_t;
        c->cos_t[j] = factors.cos_t;
    }
}

void fill_table_row(float* bank, int table, const TableColumns& c, int k) {
    const RowFactors r = row_factors(c.shape, k);
    float* row = bank + size_t(table) * WAVETABLE_TABLE_FLOATS + size_t(k) * WAVETABLE_COLUMNS;
    for (int j = 0; j < WAVETABLE_COLUMNS; j += 4) {
        v4f fv, tv, sv, cv;
        std::memcpy(&fv, c.f + j, sizeof fv);
        std::memcpy(&tv, c.t + j, sizeof tv);
        std::memcpy(&sv, c.sin_t + j, sizeof sv);
        std::memcpy(&cv, c.cos_t + j, sizeof cv);
        const v4f value = table_value<v4f>(c.shape, r, fv, tv, sv, cv);
        std::memcpy(row + j, &value, sizeof value);
    }
}

}  // namespace

float compute_wavetable_value(int table, int row, int column) {
    const TableShape s = shape_of_table(table);
    const RowFactors r = row_factors(s, row);
    const ColumnFactors c = column_factors(s, column);
    return table_value<float>(s, r, c.f, c.t, c.sin_t, c.cos_t);
}

void fill_wavetables(float* bank, int first, int count) {
    if (count <= 0) return;
    std::vector<TableColumns> columns(static_cast<size_t>(count));
    // One parallel loop over the tables' columns, one over all their rows: a thread held up
    // elsewhere leaves its share to the others, and the threads meet twice for the lot.
#pragma omp parallel
    {
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < count; ++i) set_table_columns(&columns[size_t(i)], first + i);
#pragma omp for schedule(dynamic, 2)
        for (int item = 0; item < count * WAVETABLE_ROWS; ++item) {
            const int i = item / WAVETABLE_ROWS;
            fill_table_row(bank, first + i, columns[size_t(i)], item % WAVETABLE_ROWS);
        }
    }
}

void fill_wavetable(float* bank, int table) { fill_wavetables(bank, table, 1); }

void generate_wavetables() {
    float* bank = static_cast<float*>(std::calloc(WAVETABLE_BANK_FLOATS, sizeof(float)));
    if (bank == nullptr) plat::fatal_exit(plat::ExitPlace::wavetable_bank_not_allocated);
    wavetable_bank = bank;
    plat::lock_memory(bank, WAVETABLE_BANK_BYTES);
    for (int i = 0; i < WAVETABLE_COUNT; i += WAVETABLE_FILL_GROUP) {
        for (int t = i; t < i + WAVETABLE_FILL_GROUP; ++t)
            if (audio_hooks.wavetable_progress) audio_hooks.wavetable_progress(t);
        fill_wavetables(bank, i, WAVETABLE_FILL_GROUP);
    }
}
