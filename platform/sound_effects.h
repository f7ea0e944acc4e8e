// The DSP behind a sound buffer's effect chain: parametric EQ (peaking biquad), echo,
// compressor, chorus and reverb (a feedback delay network). Samples are floats with full
// scale 1.0, interleaved left and right, at SOUND_RATE. Only the sound device and tests use
// this header.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/sound_device.h"

namespace plat {

struct EqState {
    ParamEqParams params;
    double b0, b1, b2, a1, a2;    // normalised by a0
    double x1[2], x2[2], y1[2], y2[2];
};

struct EchoState {
    EchoParams params;
    std::vector<float> line[2];   // one delay line per channel, 2 s each
    int32_t write;
    int32_t delay_frames[2];
    float wet, dry, feedback;
};

constexpr int COMPRESSOR_LOOKAHEAD_FRAMES = 256;  // covers the 4 ms predelay
struct CompressorState {
    CompressorParams params;
    float line[COMPRESSOR_LOOKAHEAD_FRAMES][2];
    int32_t write;
    int32_t delay_frames;
    float envelope;               // detected peak level, linear
    float attack_coef, release_coef;
    float threshold_db, slope, makeup;
};

struct ChorusState {
    ChorusParams params;
    std::vector<float> line[2];
    int32_t write;
    double lfo_phase;             // cycles, 0..1
    double lfo_step;
    double phase_offset;          // right channel against left, cycles
    float wet, dry, feedback;
    float centre_frames, sweep_frames;
};

constexpr int REVERB_LINES = 8;
struct ReverbState {
    ReverbParams params;
    std::vector<float> line[REVERB_LINES];
    int32_t length[REVERB_LINES];
    int32_t cursor[REVERB_LINES];
    float gain[REVERB_LINES];     // decay per pass at low frequencies
    float damp[REVERB_LINES];     // one-pole coefficient giving the high-frequency decay
    float lowpass[REVERB_LINES];  // filter state
    std::vector<float> diffuser[2];
    int32_t diffuser_length[2];
    int32_t diffuser_cursor[2];
    float in_gain, wet_gain;
};

struct SoundEffect {
    SoundEffectKind kind;
    std::mutex* guard;    // the owning device's lock, taken by parameter reads and writes
    EqState eq;
    EchoState echo;
    CompressorState compressor;
    ChorusState chorus;
    ReverbState reverb;
};

// Builds an effect of `kind` at its defaults with silent state (allocates its lines).
void init_sound_effect(SoundEffect* effect, SoundEffectKind kind);
// Clears the running state (delay lines, filters, envelopes), keeping the parameters.
void clear_sound_effect(SoundEffect* effect);
// Applies new parameters already checked for range; keeps the running state.
void apply_param_eq(EqState* s, const ParamEqParams& p);
void apply_echo(EchoState* s, const EchoParams& p);
void apply_compressor(CompressorState* s, const CompressorParams& p);
void apply_chorus(ChorusState* s, const ChorusParams& p);
void apply_reverb(ReverbState* s, const ReverbParams& p);
// Processes `frames` interleaved stereo frames in place.
void process_sound_effect(SoundEffect* effect, float* samples, int frames);

// Sets flush-to-zero and denormals-are-zero on the calling thread; returns the previous
// control word so that restore_denormal_mode can put it back.
uint32_t flush_denormals();
void restore_denormal_mode(uint32_t previous);

}  // namespace plat
