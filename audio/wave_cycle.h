// The 128-point wave cycle every oscillator voice plays, and the operations that fill,
// finish and read it.
#pragma once

#include <cstdint>

#include "math/float_convert.h"

constexpr int WAVE_POINTS = 128;
constexpr int SPECTRUM_BINS = 65;
constexpr int SPECTRUM_HISTORY_SLOTS = 8;

// Variant numbers under which each filler finishes its cycle (the cross-fade starts when
// the variant changes).
constexpr int32_t VARIANT_BANK_COLUMN = 14;
constexpr int32_t VARIANT_WARPED_BANK_COLUMN = 15;
constexpr int32_t VARIANT_BANK_COLUMN_PRODUCT = 16;
constexpr int32_t VARIANT_SPECTRUM = 1000;

struct WaveCycle {
    float points[WAVE_POINTS];
    float stored[WAVE_POINTS];    // last finished cycle that was not a scratch build
    float previous[WAVE_POINTS];  // where a cross-fade starts from
    float slopes[WAVE_POINTS];    // Hermite tangents
    float spectrum_re[SPECTRUM_BINS];
    float spectrum_im[SPECTRUM_BINS];
    float average_re[SPECTRUM_BINS];
    float average_im[SPECTRUM_BINS];
    float history_re[SPECTRUM_HISTORY_SLOTS][SPECTRUM_BINS];
    float history_im[SPECTRUM_HISTORY_SLOTS][SPECTRUM_BINS];
    uint32_t history_count;
    int32_t last_variant;  // -1: none
    uint8_t scratch_build;
    uint8_t crossfade;
    uint8_t crossfade_curve;
    float fade;       // 0 all previous .. 1 all new
    float fade_step;  // added per finished cycle
};

// Shapes (optionally), clamps, cross-fades, stores and computes the tangents of `points`.
void finish_wave_cycle(WaveCycle* cycle, bool shape, int32_t variant);
// floor of a phase in cycles: the library's floor (but +0 for -0) in a few instructions.
inline float floor_of_phase(float x) {
    if (!(x > -8388608.0f && x < 8388608.0f)) return x;  // whole already, or not a number
    const float t = static_cast<float>(static_cast<int32_t>(x));
    return t > x ? t - 1.0f : t;
}

// Hermite read at a phase in cycles (only the fractional part counts). Every frame of an
// oscillator reads once: written here to be inlined.
inline float read_wave_cycle(const WaveCycle* cycle, float phase) {
    const float x = phase - floor_of_phase(phase);
    int32_t e = truncate_to_int32(x * 128.0f);
    e = e < 0 ? 0 : (e > 127 ? 127 : e);
    const int32_t f = (e + 1) % WAVE_POINTS;
    const float t = (x - static_cast<float>(e) / 128.0f) * 128.0f;
    const double td = t;
    const double h00 = 2.0 * td * td * td - 3.0 * td * td + 1.0;
    const double h10 = td * td * td - 2.0 * td * td + td;
    const double h01 = -2.0 * td * td * td + 3.0 * td * td;
    const float h11 = t * t * t - t * t;
    const double r = h00 * cycle->points[e] + h10 * cycle->slopes[e] + h01 * cycle->points[f] +
                     static_cast<double>(h11 * cycle->slopes[f]);
    return static_cast<float>(r);
}
// `frames`: 128 stereo 16-bit frames (left, right). history_length 1..8.
void rebuild_cycle_from_spectrum(WaveCycle* cycle, const int16_t* frames, int history_length);
// Runs the fixed 65-tap filter over 128 frames into `points` (no finish).
void build_cycle_from_sample(WaveCycle* cycle, const int16_t* frames);
// Loads from the wavetable bank; tables clamp to 0..127, columns to 0..1023.
void load_bank_column(WaveCycle* cycle, int32_t table, int32_t column);
void load_warped_bank_column(WaveCycle* cycle, int32_t table, int32_t column, float factor);
void load_bank_column_product(WaveCycle* cycle, int32_t table1, int32_t column1, int32_t table2,
                              int32_t column2);
