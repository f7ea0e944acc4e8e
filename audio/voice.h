// One sounding note of a track: a faded stretch of an instrument sample that an oscillator
// may replace or modulate. Voices live by value inside the tracks of a deck and are touched
// only by the audio thread.
#pragma once

#include <cstdint>

#include "audio/wave_cycle.h"

constexpr int VOICE_RING_SLOTS = 32;
constexpr int32_t SOUND_TYPE_PLAIN = 0;
constexpr int32_t SOUND_TYPE_SAMPLE_BLOCKS = 808;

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
    int32_t sound_type;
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
