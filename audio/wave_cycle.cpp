// Wave cycle finishing, Hermite reads and the sample, spectrum and bank fillers.
#include "audio/wave_cycle.h"

#include <cmath>
#include <cstring>

#include "math/float_convert.h"
#include "audio/wavetable_bank.h"

namespace {

constexpr float BIN_STEP = 0.049087387f;  // 2 pi / 128 in single precision

// cos and sin of k x i x BIN_STEP for every product k x i of a bin (0..64) and a point (0..127).
struct BinTrig {
    // The largest product needed is 64 x 127 = 8128, so 8129 entries cover bins 0 to 64 over
    // points 0 to 127.
    static constexpr int COUNT = 64 * 127 + 1;
    float cos_of[COUNT];
    float sin_of[COUNT];
};

const BinTrig& bin_trig() {
    static const BinTrig table = [] {
        BinTrig t{};
        for (int p = 0; p < BinTrig::COUNT; ++p) {
            const float a = static_cast<float>(p) * BIN_STEP;
            t.cos_of[p] = std::cos(a);
            t.sin_of[p] = std::sin(a);
        }
        return t;
    }();
    return table;
}

typedef float v4f __attribute__((vector_size(16)));

inline v4f load4(const float* p) {
    v4f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr int BIN_LANES = 72;  // the 65 bins and seven more that stay zero
constexpr int BIN_RUN = 24;    // bins summed together
constexpr int POINT_RUN = 32;  // points summed together

// The same cosines and sines laid out by point (all bins of one point) and by bin (all
// points of one bin), so that neighbouring bins or points are read side by side.
struct BinRows {
    // Lanes 65 to 71 of each point row are never written and stay zero from the value
    // initialisation, so four-wide reads up to lane 71 stay inside the row.
    alignas(16) float cos_by_point[WAVE_POINTS][BIN_LANES];
    alignas(16) float sin_by_point[WAVE_POINTS][BIN_LANES];
    alignas(16) float cos_by_bin[SPECTRUM_BINS][WAVE_POINTS];
    alignas(16) float sin_by_bin[SPECTRUM_BINS][WAVE_POINTS];
};

const BinTrig& bin_trig();

const BinRows& bin_rows() {
    static const BinRows* rows = [] {
        static BinRows r{};
        const BinTrig& trig = bin_trig();
        for (int j = 0; j < WAVE_POINTS; ++j)
            for (int k = 0; k < SPECTRUM_BINS; ++k) {
                // k x j stays within 0..8128 only while bins stay at most 65 and points at most
                // 128.
                r.cos_by_point[j][k] = trig.cos_of[k * j];
                r.sin_by_point[j][k] = trig.sin_of[k * j];
                r.cos_by_bin[k][j] = trig.cos_of[k * j];
                r.sin_by_bin[k][j] = trig.sin_of[k * j];
            }
        return &r;
    }();
    return *rows;
}

// The 65 taps of the sample-block filter: a kernel turned by a quarter cycle and windowed.
struct BlockFilter {
    float taps[WAVE_POINTS];
};

const BlockFilter& block_filter() {
    static const BlockFilter filter = [] {
        const BinTrig& trig = bin_trig();
        float kernel[WAVE_POINTS];
        for (int i = 0; i < WAVE_POINTS; ++i) {
            float sum = 0.0f;
            for (int k = 0; k < SPECTRUM_BINS; ++k) {
                // The weight grows with the bin as k / 4225: bin 0 adds nothing and bin 64 adds
                // about 0.0151 of its term.
                const float w = static_cast<float>(k) * (1.0f / 65.0f) * (1.0f / 65.0f);
                sum += w * (trig.cos_of[k * i] - trig.sin_of[k * i]);
            }
            kernel[i] = sum;
        }
        BlockFilter f{};
        // Rotates the kernel by 32 of the 128 slots: kernel[0] lands in taps[32] and kernel[96] in
        // taps[0].
        for (int i = 0; i < WAVE_POINTS; ++i) f.taps[(i + 32) % WAVE_POINTS] = kernel[i];
        // A Hamming window over taps 0 to 63 only, from 0.08 at tap 0 up to 1.0 at tap 32; tap 64
        // onwards keeps its unwindowed value.
        for (int i = 0; i < 64; ++i)
            f.taps[i] *= 0.54f - 0.46f * std::cos(static_cast<float>(i) * 6.2831855f / 64.0f);
        return f;
    }();
    return filter;
}

inline int32_t clamp_int(int32_t x, int32_t lo, int32_t hi) { return x < lo ? lo : (x > hi ? hi : x); }

inline float bank_value(int32_t table, int32_t row, int32_t column) {
    // With no bank loaded every read is 0, so bank cycles come out silent.
    if (wavetable_bank == nullptr) return 0.0f;
    return wavetable_bank[wavetable_index(table, row, column)];
}

// sin(i x 0.049085937) for the 128 points: one sine period, the shaping of a cycle.
const float* shaping_curve() {
    static const struct Curve {
        float sine[WAVE_POINTS];
        Curve() {
            // The step is just under 2 pi / 128, so point 32 is near 1 and point 96 near -1, and
            // shaping flips the sign of the second half of a cycle.
            for (int i = 0; i < WAVE_POINTS; ++i) sine[i] = std::sin(static_cast<float>(i) * 0.049085937f);
        }
    } curve;
    return curve.sine;
}

}  // namespace

// Of this file's fillers, every one except build_cycle_from_sample ends here, so that stored,
// slopes and fade follow the new points.
void finish_wave_cycle(WaveCycle* cycle, bool shape, int32_t variant) {
    float* points = cycle->points;
    if (shape) {
        const float* sine = shaping_curve();
        for (int i = 0; i < WAVE_POINTS; ++i) points[i] *= sine[i];
    }
    // A new variant after a real build starts a crossfade from the last stored cycle, clamped to
    // -1..1, with fade back at 0; a scratch build never starts one.
    if (variant != cycle->last_variant && cycle->last_variant != -1 && !cycle->scratch_build) {
        for (int i = 0; i < WAVE_POINTS; ++i) {
            const float s = cycle->stored[i];
            cycle->previous[i] = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        }
        cycle->last_variant = variant;
        cycle->fade = 0.0f;
    } else if (cycle->last_variant == -1) {
        cycle->fade = 1.0f;
        cycle->last_variant = variant;
    }
    const float fade = cycle->fade;
    const float f4 = cycle->crossfade_curve ? fade * fade * fade * fade : 0.0f;
    for (int i = 0; i < WAVE_POINTS; ++i) {
        float p = points[i];
        if (!(p >= -1.0f)) p = -1.0f;  // also a value that is not a number
        else if (p > 1.0f) p = 1.0f;
        const float prev = cycle->previous[i];
        // Traced: fade 0 gives prev, fade 1 gives p, and fade 0.5 gives 0.03125 p + 0.46875 prev,
        // so the new cycle stays faint until fade nears 1.
        if (cycle->crossfade && cycle->crossfade_curve)
            p = fade * (f4 * p - (1.0f - f4) * prev) + (1.0f - f4) * prev;
        else if (cycle->crossfade)
            p = prev + (p - prev) * fade;
        points[i] = p;
        // A scratch build leaves stored untouched, so the next crossfade still starts from the
        // last real cycle.
        if (!cycle->scratch_build) cycle->stored[i] = p;
        if (i > 0) cycle->slopes[i] = (points[i] - points[i - 1]) / 128.0f;
    }
    // Point 0 has no point before it, so it takes the slope of the last segment rather than one
    // wrapping from point 127.
    cycle->slopes[0] = cycle->slopes[127];
    // The fade advances after use, so the first cycle after a change is all previous; with
    // fade_step 0.25 the fifth call is all new.
    cycle->fade = std::fmin(cycle->fade + cycle->fade_step, 1.0f);
    // Forces the next call into the first-build branch, so whatever variant comes next plays
    // without a crossfade.
    if (cycle->scratch_build) cycle->last_variant = -1;
}


// Reads 128 stereo frames, takes their spectrum, optionally averages it over recent spectra, then
// sums it back into points before finishing the cycle.
void rebuild_cycle_from_spectrum(WaveCycle* cycle, const int16_t* frames, int history_length) {
    float mono[WAVE_POINTS];
    for (int j = 0; j < WAVE_POINTS; ++j) {
        // Integer halving truncates toward zero; m x 8193 stays inside int32 for any pair, and
        // 32767 maps to about 1.00009.
        const int32_t m = (static_cast<int32_t>(frames[2 * j]) + frames[2 * j + 1]) / 2;
        mono[j] = static_cast<float>(m * 8193) / 268435456.0f;
    }
    float* re = cycle->spectrum_re;
    float* im = cycle->spectrum_im;
    // Bins side by side, each summed over the frames in order as one bin alone would be.
    const BinRows& rows = bin_rows();
    // Three runs of 24 lanes cover lanes 0 to 71, each v4f holding four neighbouring bins.
    for (int first = 0; first < BIN_LANES; first += BIN_RUN) {
        v4f sr[BIN_RUN / 4] = {}, si[BIN_RUN / 4] = {};
        for (int j = 0; j < WAVE_POINTS; ++j) {
            const float m = mono[j];
            const float* c = rows.cos_by_point[j] + first;
            const float* sn = rows.sin_by_point[j] + first;
#pragma GCC unroll 8
            for (int q = 0; q < BIN_RUN / 4; ++q) {
                sr[q] += load4(c + 4 * q) * m;
                si[q] -= load4(sn + 4 * q) * m;
            }
        }
        for (int q = 0; q < BIN_RUN / 4; ++q)
            for (int l = 0; l < 4; ++l) {
                const int k = first + 4 * q + l;
                if (k >= SPECTRUM_BINS) break;
                // re is the cosine sum over 64; negating si gives im as the sine sum over 64.
                re[k] = sr[q][l] / 64.0f;
                im[k] = -si[q][l] / 64.0f;
            }
    }
    // Halving bins 0 and 64 lets the inverse sum below return the mono frames, up to rounding,
    // when no averaging happens.
    re[0] /= 2.0f;
    re[64] /= 2.0f;

    // A length of 0 or 1 skips averaging; longer ones are capped at the slot count.
    if (history_length > SPECTRUM_HISTORY_SLOTS) history_length = SPECTRUM_HISTORY_SLOTS;
    const float* use_re = re;
    const float* use_im = im;
    if (history_length > 1) {
        const uint32_t n = static_cast<uint32_t>(history_length);
        // With length 4 and count 6 the newest spectrum overwrites slot 2, and the average then
        // takes all four slots.
        const uint32_t slot = cycle->history_count % n;
        std::memcpy(cycle->history_re[slot], re, sizeof cycle->history_re[slot]);
        std::memcpy(cycle->history_im[slot], im, sizeof cycle->history_im[slot]);
        const float scale = 1.0f / static_cast<float>(history_length);
        for (int k = 0; k < SPECTRUM_BINS; ++k) {
            float sr = 0.0f, si = 0.0f;
            for (uint32_t s = 0; s < n; ++s) {
                sr += cycle->history_re[s][k];
                si += cycle->history_im[s][k];
            }
            cycle->average_re[k] = sr * scale;
            cycle->average_im[k] = si * scale;
        }
        use_re = cycle->average_re;
        use_im = cycle->average_im;
    }
    // The count rises on every call, averaged or not, so the ring position carries on across
    // changes of history_length.
    cycle->history_count++;

    // Points side by side, each summed over the bins in order.
    for (int first = 0; first < WAVE_POINTS; first += POINT_RUN) {
        v4f sum[POINT_RUN / 4] = {};
        for (int k = 0; k < SPECTRUM_BINS; ++k) {
            const float r = use_re[k], m = use_im[k];
            const float* c = rows.cos_by_bin[k] + first;
            const float* sn = rows.sin_by_bin[k] + first;
#pragma GCC unroll 8
            for (int q = 0; q < POINT_RUN / 4; ++q) sum[q] += load4(c + 4 * q) * r + load4(sn + 4 * q) * m;
        }
        // sum holds exactly 32 floats, so this copy relies on WAVE_POINTS being a multiple of 32.
        std::memcpy(cycle->points + first, sum, sizeof sum);
    }
    finish_wave_cycle(cycle, true, VARIANT_SPECTRUM);
}

// Only the points change here; slopes, stored and fade stay as they were until finish_wave_cycle
// runs.
void build_cycle_from_sample(WaveCycle* cycle, const int16_t* frames) {
    const float* taps = block_filter().taps;
    // Only the first 128 outputs of the filter are kept; the later sums never reach them.
    float acc[WAVE_POINTS] = {};
    for (int j = 0; j < WAVE_POINTS; ++j) {
        // Left plus right over 65536, so full scale on both channels gives about 1.0.
        const float m = static_cast<float>(static_cast<int32_t>(frames[2 * j]) + frames[2 * j + 1]) *
                        (1.0f / 65536.0f);
        // Point t sums taps[n] times mono frame t - n for n up to 64 and at most t, so point 0
        // sees only frame 0.
        for (int n = 0; n < SPECTRUM_BINS && j + n < WAVE_POINTS; ++n) acc[j + n] += m * taps[n];
    }
    std::memcpy(cycle->points, acc, sizeof acc);
}

void load_bank_column(WaveCycle* cycle, int32_t table, int32_t column) {
    // Out-of-range tables and columns read the nearest edge of the bank.
    table = clamp_int(table, 0, WAVETABLE_COUNT - 1);
    column = clamp_int(column, 0, WAVETABLE_COLUMNS - 1);
    for (int i = 0; i < WAVE_POINTS; ++i) cycle->points[i] = bank_value(table, i, column);
    finish_wave_cycle(cycle, true, VARIANT_BANK_COLUMN);
}

void load_warped_bank_column(WaveCycle* cycle, int32_t table, int32_t column, float factor) {
    table = clamp_int(table, 0, WAVETABLE_COUNT - 1);
    column = clamp_int(column, 0, WAVETABLE_COLUMNS - 1);
    // A negative factor reads the same rows as its positive value.
    factor = std::fabs(factor);
    for (int i = 0; i < WAVE_POINTS; ++i) {
        // Factor 0.5 maps point 100 to row 50; factor 2 maps point 70 to row 140, clamped, so
        // points 64 onwards all read row 127.
        const int32_t row = clamp_int(truncate_to_int32(static_cast<float>(i) * factor), 0, 127);
        cycle->points[i] = bank_value(table, row, column);
    }
    finish_wave_cycle(cycle, true, VARIANT_WARPED_BANK_COLUMN);
}

void load_bank_column_product(WaveCycle* cycle, int32_t table1, int32_t column1, int32_t table2,
                              int32_t column2) {
    table1 = clamp_int(table1, 0, WAVETABLE_COUNT - 1);
    table2 = clamp_int(table2, 0, WAVETABLE_COUNT - 1);
    column1 = clamp_int(column1, 0, WAVETABLE_COLUMNS - 1);
    column2 = clamp_int(column2, 0, WAVETABLE_COLUMNS - 1);
    for (int i = 0; i < WAVE_POINTS; ++i)
        cycle->points[i] = bank_value(table1, i, column1) * bank_value(table2, i, column2);
    finish_wave_cycle(cycle, true, VARIANT_BANK_COLUMN_PRODUCT);
}
