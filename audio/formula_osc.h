// Formula oscillators: cycle builders that fill a wave cycle from three instrument values,
// and per-frame oscillators that give one value per frame.
#pragma once

#include <cstdint>

#include "audio/wave_cycle.h"

// Cycle builders: (cycle, p = frames since the note started, x = growth (only the remainder
// and nested-cosine-growth builders use it), q1, q2, q3 = instrument values).
// Each fills the points and finishes the cycle under its variant number.
void build_ratio_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_ratio_drop_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_sine_cosine_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_sine_product_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_scaled_sine_product_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2,
                                     int32_t q3);
void build_rotation_root_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_rotation_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_rotation_walk_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_modular_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_modular_root_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_slow_modular_root_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2,
                                   int32_t q3);
void build_remainder_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_nested_cosine_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_nested_cosine_growth_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2,
                                      int32_t q3);
void build_slow_pulse_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_drifting_pulse_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);
void build_pulse_cycle(WaveCycle* cycle, int32_t p, float x, int32_t q1, int32_t q2, int32_t q3);

using CycleBuilder = void (*)(WaveCycle*, int32_t, float, int32_t, int32_t, int32_t);

// Per-frame oscillators: (p, note frequency in Hz, q1, q2, q3) -> value in [-1, 1], faded in
// over the first 250 frames.
float compute_triple_sine_value(int32_t p, float hz, int32_t q1, int32_t q2, int32_t q3);
float compute_quint_sine_value(int32_t p, float hz, int32_t q1, int32_t q2, int32_t q3);
float compute_octave_stack_value(int32_t p, float hz, int32_t q1, int32_t q2, int32_t q3);
float compute_feedback_sine_value(int32_t p, float hz, int32_t q1, int32_t q2, int32_t q3);
float compute_feedback_product_value(int32_t p, float hz, int32_t q1, int32_t q2, int32_t q3);
// The octave stack at positions p .. p + count - 1 into `out`, each as the one-frame form.
void compute_octave_stack_values(int32_t p, int count, float hz, int32_t q1, int32_t q2, int32_t q3, float* out);
// The per-frame oscillator of sound type 48 to 52 at positions p .. p + count - 1.
void compute_formula_values(int32_t sound_type, int32_t p, int count, float hz, int32_t q1, int32_t q2, int32_t q3,
                            float* out);
