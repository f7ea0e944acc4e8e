// The landscape's raw heights: three closed-form formulas chosen by the zone seed, with four
// phases from a level code. Single and double precision exactly as each step needs.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "models/model_library.h"
#include "models/progress_codes.h"
#include "world/landscape.h"
#include "world/level_codes.h"

namespace {

constexpr float cell_step = 1.0f / 1024.0f;  // 2^-10
constexpr float t_step = 1.0f / 1048576.0f;  // 2^-20
constexpr float u_step = 1.0f / 524288.0f;   // 2^-19
// 3.33 times the double of 6.283f.
constexpr double wide_turn = 20.922389974594118;

// Formulas 0 and 1 read heights(isqrt n, isqrt m): a row reads 32 cells of one of rows 0..31.
constexpr int32_t sequential_rows = 32;

float clamp_unit(float v) {
    if (!(v >= 0.0f)) return 0.0f;  // negative or not a number
    return v > 1.0f ? 1.0f : v;
}

int32_t isqrt_cell(int32_t n) { return static_cast<int32_t>(std::sqrt(static_cast<float>(n))); }

// Each component: |v|, then sqrt(v) above 0.5, else 1 - sqrt(v); clamped.
Vec3 fold_direction(Vec3 r) {
    const float len = std::sqrt((r.z * r.z + r.y * r.y) + r.x * r.x);
    if (static_cast<double>(len) >= 1e-5) {
        const float inv = 1.0f / len;
        r.x *= inv;
        r.y *= inv;
        r.z *= inv;
    } else {
        r = Vec3{1.0f, 0.0f, 0.0f};
    }
    for (float* v : {&r.x, &r.y, &r.z}) {
        float a = std::fabs(*v);
        a = a > 0.5f ? std::sqrt(a) : 1.0f - std::sqrt(a);
        *v = clamp_unit(a);
    }
    return r;
}

// The terms of the folded warp that depend on the column alone, worked out once per column.
struct WarpColumn {
    float sb;         // sin(m 2^-10 3.1315)
    float sin_sb;     // sin(sb)
    float sin_sb_pb;  // sin(sb + pb)
    float cos_sb_pc;  // cos(sb + pc)
};

// Formula 1 uses phases (p2, p0, p1), formula 2 (p0, p1, p2).
std::vector<WarpColumn> warp_columns(const float p[4], int first_phase) {
    const float pb = p[(first_phase + 1) % 3], pc = p[(first_phase + 2) % 3];
    std::vector<WarpColumn> columns(landscape_side);
    for (int32_t m = 0; m < landscape_side; ++m) {
        WarpColumn& c = columns[m];
        c.sb = std::sin((static_cast<float>(m) * cell_step) * 3.1315f);
        c.sin_sb = std::sin(c.sb);
        c.sin_sb_pb = std::sin(c.sb + pb);
        c.cos_sb_pc = std::cos(c.sb + pc);
    }
    return columns;
}

// The folded warp of formulas 1 and 2; pa is the first of the formula's phases.
Vec3 warped_fold(float sa, const WarpColumn& c, float v, int32_t n, float pa) {
    const float x = std::cos(c.sin_sb + sa + pa) + c.sin_sb_pb;
    const float y = c.cos_sb_pc + v;
    const float z = std::sin(x) + std::cos(y);
    Vec3 d{x, y, z};
    Vec3 out;
    warp_direction(&out, n % 2, &d, sa + c.sb);
    return fold_direction(out);
}

struct RowState {
    float t, u;
};

// The running values at the start of every row, summed cell by cell as the scan does.
std::vector<RowState> running_row_starts() {
    std::vector<RowState> rows(landscape_side);
    float t = 0.0f, u = 1.0f;
    for (int32_t n = 0; n < landscape_side; ++n) {
        rows[n] = RowState{t, u};
        for (int32_t m = 0; m < landscape_side; ++m) {
            t += t_step;
            u += u_step;
        }
    }
    return rows;
}

void formula0_row(Landscape* l, int32_t n, RowState s, const float p[4]) {
    float* h = l->heights;
    const float big_h = (static_cast<float>(n) * cell_step) * 6.283f;
    const int32_t a = isqrt_cell(n);
    // As in formula 1: the earlier heights' terms once per isqrt(m), but for rows 0 and 1.
    const auto earlier_term = [h, a](int32_t q) { return 3.0f * std::sin(39.47609f * h[landscape_index(a, q)]); };
    const bool own_row = a == n;
    float earlier_terms[sequential_rows];
    if (!own_row)
        for (int32_t q = 0; q < sequential_rows; ++q) earlier_terms[q] = earlier_term(q);
    for (int32_t m = 0; m < landscape_side; ++m) {
        const float t = s.t;
        const float e = 1.0f - s.u;
        const double k = std::sin(std::sin(static_cast<double>(static_cast<float>(m) * cell_step) *
                                           static_cast<double>(e) * static_cast<double>(6.283f)) +
                                  static_cast<double>(t + p[0]));
        const double lv = std::sin(static_cast<double>(big_h) + static_cast<double>(t * 0.5f) + static_cast<double>(p[1]));
        const float mm = static_cast<float>(std::fabs(k + lv) * 0.5);
        const double g = std::sin(std::sin(static_cast<double>(std::sqrt(static_cast<float>(m) * mm) * cell_step) *
                                               static_cast<double>(e) * wide_turn +
                                           static_cast<double>(p[2])) +
                                  static_cast<double>(t + p[1]));
        const float term = own_row ? earlier_term(isqrt_cell(m)) : earlier_terms[isqrt_cell(m)];
        const double ev = std::sin(static_cast<double>(term) +
                                   static_cast<double>(std::sqrt(static_cast<float>(n) * mm) * cell_step * 207.339f) +
                                   static_cast<double>(t * 0.5f) + static_cast<double>(p[3]));
        float v = static_cast<float>(std::fabs(g + ev) * 0.3333333333333333);
        if (!(v >= 0.0f)) v = 0.0f;
        if (v > 1.0f) v = 1.0f;
        h[landscape_index(n, m)] = v;
        s.t += t_step;
        s.u += u_step;
    }
}

void formula1_row(Landscape* l, int32_t n, RowState s, const float p[4], const WarpColumn* columns) {
    float* h = l->heights;
    const float nf = static_cast<float>(n) * cell_step;
    const float big_a = nf * 3.1315f;
    const float hn = nf * 6.283f;
    const float sa = std::sin(big_a);
    const float v = std::sin(std::cos(sa) + sa + p[3]);
    const int32_t a = isqrt_cell(n);
    // The earlier heights a row reads, one per isqrt(m); rows 0 and 1 read their own cells as
    // they are written.
    const bool own_row = a == n;
    float earlier_sin[sequential_rows];
    if (!own_row)
        for (int32_t q = 0; q < sequential_rows; ++q) earlier_sin[q] = std::sin(h[landscape_index(a, q)] * 6.283f);
    for (int32_t m = 0; m < landscape_side; ++m) {
        const float t = s.t;
        const float e = 1.0f - s.u;
        const float mf = static_cast<float>(m) * cell_step;
        const float sv = own_row ? std::sin(h[landscape_index(a, isqrt_cell(m))] * 6.283f) : earlier_sin[isqrt_cell(m)];
        const double k1 = std::sin(static_cast<double>(2.0f * sv) + static_cast<double>(t * 0.5f) +
                                   static_cast<double>(hn) + static_cast<double>(p[3]));
        const double k2 = std::sin(std::sin(static_cast<double>(e) * static_cast<double>(mf) * static_cast<double>(6.283f) +
                                            static_cast<double>(p[1])) +
                                   static_cast<double>(t + p[0]));
        const float mm = clamp_unit(static_cast<float>(std::fabs(k1 + k2) * 0.25));
        s.t += t_step;
        s.u += u_step;
        const Vec3 r = warped_fold(sa, columns[m], v, n, p[2]);
        const float w = (r.z + r.y + r.x) * 0.33333334f;
        h[landscape_index(n, m)] = static_cast<float>(static_cast<double>(w) * 0.33 + static_cast<double>(mm) * 0.66);
    }
}

void formula2_row(Landscape* l, int32_t n, const float p[4], const WarpColumn* columns) {
    const float sa = std::sin((static_cast<float>(n) * cell_step) * 3.1315f);
    const float v = std::sin(std::cos(sa) + sa + p[3]);
    for (int32_t m = 0; m < landscape_side; ++m) {
        const Vec3 r = warped_fold(sa, columns[m], v, n, p[0]);
        l->heights[landscape_index(n, m)] = (r.z + r.y + r.x) * 0.33333334f;
    }
}

}  // namespace

void compute_landscape_phases(int32_t seed, int32_t level_number, float phases[4]) {
    int32_t q = (seed + level_number) % 16;
    if (q < 0) q += 16;
    const LevelCode& code = level_code_table[q];
    for (int k = 0; k < 4; ++k) {
        const int32_t c = static_cast<unsigned char>(code.letters[k]) % 8;
        phases[k] = static_cast<float>(c) * 0.125f * 3.1315f;
    }
}

void make_landscape_heights(Landscape* l, int32_t seed, int32_t level_number) {
    float p[4];
    compute_landscape_phases(seed, level_number, p);
    int32_t formula = seed % 3;
    if (formula < 0) formula += 3;
    if (formula == 2) {
        for (int32_t n = 0; n < landscape_side; ++n) show_model_progress(progress_heights_warped);
        const std::vector<WarpColumn> columns = warp_columns(p, 0);
#pragma omp parallel for schedule(dynamic, 8)
        for (int32_t n = 0; n < landscape_side; ++n) formula2_row(l, n, p, columns.data());
        return;
    }
    const std::vector<RowState> rows = running_row_starts();
    const std::vector<WarpColumn> columns = formula == 1 ? warp_columns(p, 2) : std::vector<WarpColumn>{};
    const auto row = [&](int32_t n) {
        if (formula == 0)
            formula0_row(l, n, rows[n], p);
        else
            formula1_row(l, n, rows[n], p, columns.data());
    };
    const auto progress = [&](int32_t n) {
        if (formula == 1)
            show_model_progress(progress_heights_formula_one);
        else if (n % 3 == 0)
            show_model_progress(progress_heights);
    };
    for (int32_t n = 0; n < landscape_side; ++n) progress(n);
    // Row n reads row isqrt(n) only: rows 0 and 1 read themselves; after them each wave of
    // rows reads rows of the waves before it.
    row(0);
    row(1);
    for (const auto& [first, last] : {std::pair{2, 4}, std::pair{4, 16}, std::pair{16, 256}, std::pair{256, 1024}}) {
#pragma omp parallel for schedule(dynamic, 4)
        for (int32_t n = first; n < last; ++n) row(n);
    }
}
