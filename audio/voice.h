// One sounding note of a track: a faded stretch of an instrument sample that an oscillator
// may replace or modulate. Voices live by value inside the tracks of a deck and are touched
// only by the audio thread.
#pragma once

#include <cstdint>

#include "audio/wave_cycle.h"

constexpr int VOICE_RING_SLOTS = 32;
// A note's sound type: what replaces or modulates its faded sample. Types 1 to 47 rebuild a
// wave cycle at cycle starts (from the sample's spectrum, the wavetable bank or a formula);
// 48 to 52 evaluate a formula every frame; any value not named here ring-modulates the
// sample. The names say what a type rebuilds from and when.
enum class SoundType : int32_t {
    plain = 0,
    spectrum_history_4 = 1,   // spectrum rebuilds every K + 1 cycles
    spectrum_history_2 = 2,
    spectrum_single = 3,
    spectrum_sixteenths = 4,  // spectrum rebuilds at note boundaries
    spectrum_eighths = 5,
    repitch_within_12 = 6,    // spectrum rebuilds and a new pitch at every eighth
    repitch_within_24 = 7,
    bank_walk = 8,            // bank columns
    bank_level = 9,
    bank_product = 10,
    bank_walk_envelope = 11,
    bank_envelope = 12,
    ratio = 13,               // formula cycles
    ratio_drop = 14,
    sine_cosine = 15,
    sine_product = 16,
    scaled_sine_product = 17,
    rotation_root = 18,
    rotation = 19,
    rotation_walk = 20,
    modular = 21,
    modular_smooth = 22,
    modular_root = 23,
    slow_modular_root = 24,
    remainder = 25,
    remainder_smooth = 26,
    chooser_a_sixteenths = 27,  // a builder chosen from the sample, re-picked
    chooser_a_eighths = 28,
    bank_repitch_a = 29,        // bank columns with a new pitch at short boundaries
    bank_repitch_b = 30,
    bank_repitch_c = 31,
    bank_repitch_d = 32,
    bank_repitch_e = 33,
    bank_repitch_f = 34,
    nested_cosine = 35,         // formula cycles
    nested_cosine_growth = 36,
    slow_pulse = 37,
    pulse = 38,
    drifting_pulse = 39,
    warped_rotation_walk = 40,  // warped bank columns
    warped_bank = 41,
    warped_bank_sine = 42,
    warped_rotation = 43,
    chooser_b_curve_eighths = 44,
    chooser_b_curve_quarters = 45,
    chooser_b_eighths = 46,
    chooser_b_quarters = 47,
    triple_sine = 48,           // per-frame formulas
    quint_sine = 49,
    octave_stack = 50,
    feedback_sine = 51,
    feedback_product = 52,
    sample_blocks = 808,        // the sample filtered block by block
};

struct StereoFrame16 {
    int16_t left;
    int16_t right;
};

struct Voice {
    int32_t length_frames;  // frames this note plays
    int32_t sample_bytes;   // byte length of the whole instrument sample
    int32_t position;       // frames produced so far
    int32_t phase_offset;   // added to position by the re-pitched types
    int32_t remaining;      // length_frames - position, rewritten every frame
    int32_t start_frame;    // first sample frame played
    float volume;
    int32_t tick_count;     // calls since the start (half-speed parity)
    int32_t note_hz;
    int32_t current_hz;
    int32_t note;
    int32_t sound_type;  // a SoundType, or any other value
    int32_t cycle_count;
    int32_t repick_count;
    int32_t track_index;    // 0..7; parity sets the oscillator polarity
    float last_phase;       // cycles
    uint8_t boundary_due;
    WaveCycle cycle;
    int16_t smoothing_ring[VOICE_RING_SLOTS][2];
    int32_t frames_per_16th;
    float envelope;
    uint8_t repeat_send;
    uint8_t feedback_send;
    const int16_t* samples;  // instrument frames (left, right), not owned
    StereoFrame16 output;
    StereoFrame16 previous_output;
    uint8_t done;
    uint8_t active;
    uint8_t half_speed;
};

// Loads a note. Does nothing when `samples` is null or `play_bytes` is 0.
void start_voice(Voice* voice, const int16_t* samples, int32_t play_bytes, float volume,
                 int32_t start_byte, uint8_t half_speed, int32_t note, int32_t sound_type,
                 int32_t bytes_per_32nd, int32_t track_index, int32_t sample_bytes,
                 uint8_t repeat_send, uint8_t feedback_send);
// Builds an idle voice (deck construction).
Voice* reset_voice(Voice* voice);
// The pending voice after a hand-over, or after a note started directly in the current one.
void return_voice_to_idle(Voice* voice);
// Produces one stereo frame into `output` and advances the voice.
void generate_voice_frame(Voice* voice);
// Frames as generate_voice_frame gives them, into `samples` (left, right), up to `frames`
// and as long as the voice is not done when a frame starts. Returns the frames made.
int generate_voice_frames(Voice* voice, int16_t* samples, int frames);
