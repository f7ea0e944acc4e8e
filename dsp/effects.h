// The DSP behind a sound buffer's effect chain: parametric EQ (peaking biquad), echo,
// compressor, chorus and reverb (a feedback delay network). Samples are floats with full
// scale 1.0, interleaved left and right, at SOUND_RATE. The sound device runs the chains;
// game code reaches the effects only through it.
//
// Each effect works a block at a time: the per-frame work is kept to multiplies and adds
// (oscillators by rotation, levels by short polynomials, the reverb's eight lines side by
// side), so a whole chain costs a few dozen cycles a frame.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp/effect_params.h"

namespace dsp {

struct EqState {
    ParamEqParams params;
    double b0, b1, b2, a1, a2;    // normalised by a0
    double x1[2], x2[2], y1[2], y2[2];
    bool neutral;                 // 0 dB: passes the sound once the state has settled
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
    float threshold;              // linear level where compression starts
    float slope, makeup;
};

constexpr int CHORUS_LINE_FRAMES = 2048;  // 2 x 20 ms plus room; each line holds it twice over
struct ChorusState {
    ChorusParams params;
    std::vector<float> line[2];
    int32_t write;
    double lfo_phase;             // cycles, 0..1
    double lfo_step;
    double phase_offset;          // right channel against left, cycles
    double step_cos, step_sin;    // the sweep's turn per frame
    float wet, dry, feedback;
    float centre_frames, sweep_frames;
};

// The reverb's absorption: per pass through line k the sound is scaled by
// direct[k] + shelf[k] x lowpass, a low-pass of fixed crossover, so that frequencies below
// the crossover lose 60 dB in the reverb time and the highest in the reverb time times the
// high-frequency ratio.
constexpr int REVERB_LINES = 8;
constexpr float REVERB_CROSSOVER_HZ = 4000.0f;
struct ReverbState {
    ReverbParams params;
    std::vector<float> line[REVERB_LINES];
    int32_t length[REVERB_LINES];
    int32_t cursor[REVERB_LINES];
    alignas(16) float direct[REVERB_LINES];   // high-frequency gain per pass
    alignas(16) float shelf[REVERB_LINES];    // low-frequency gain per pass minus direct
    alignas(16) float lowpass[REVERB_LINES];  // low-pass output of each line
    alignas(16) float last[REVERB_LINES];     // previous line output (the low-pass input)
    float lowpass_pole, lowpass_gain;         // y = gain (x + x1) + pole y1
    std::vector<float> diffuser[2];
    int32_t diffuser_length[2];
    int32_t diffuser_cursor[2];
    float in_gain, wet_gain;
};

// One effect: its kind and the state of that kind (the others stay unused).
struct Effect {
    SoundEffectKind kind;
    EqState eq;
    EchoState echo;
    CompressorState compressor;
    ChorusState chorus;
    ReverbState reverb;
};

// Fixed sizes of the delay networks, shared with the tests' reference forms.
constexpr int32_t ECHO_LINE_FRAMES = 2000 * SOUND_RATE / 1000 + 2;
constexpr int32_t REVERB_LINE_LENGTHS[REVERB_LINES] = {1009, 1123, 1249, 1361, 1483, 1601, 1733, 1867};
constexpr int32_t REVERB_DIFFUSER_LENGTHS[2] = {142, 379};
constexpr float REVERB_DIFFUSER_COEF = 0.6f;
constexpr float REVERB_INPUT_SCALE = 0.35f;
constexpr float REVERB_OUTPUT_SCALE = 0.35f;

// Builds an effect of `kind` at its defaults with silent state (allocates its lines).
void init_effect(Effect* effect, SoundEffectKind kind);
// Clears the running state (delay lines, filters, envelopes), keeping the parameters.
void clear_effect(Effect* effect);
// Applies new parameters already checked for range; keeps the running state.
void apply_param_eq(EqState* s, const ParamEqParams& p);
void apply_echo(EchoState* s, const EchoParams& p);
void apply_compressor(CompressorState* s, const CompressorParams& p);
void apply_chorus(ChorusState* s, const ChorusParams& p);
void apply_reverb(ReverbState* s, const ReverbParams& p);
// Processes `frames` interleaved stereo frames in place.
void process_effect(Effect* effect, float* samples, int frames);
// Runs a chain of `count` effects in order over the frames; neighbouring equalisers share
// one pass. With `kind_ns` (SOUND_EFFECT_KINDS entries, by kind) the time of each kind is added.
void process_effect_chain(Effect* const* effects, int count, float* samples, int frames, int64_t* kind_ns);
// Several chains of the same kinds in the same order, each over its own frames, effect by
// effect: the compressors of four chains share one pass, with each one's own arithmetic.
void process_effect_chains(Effect* const* const* chains, int chain_count, int count, float* const* samples,
                           int frames, int64_t* kind_ns);

}  // namespace dsp
