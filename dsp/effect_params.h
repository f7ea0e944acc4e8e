// The effects' kinds and parameter blocks, with the documented ranges and defaults of the
// standard effects, and the rate every effect runs at. The sound device takes these blocks
// and hands them on; a block with any value out of range (or NaN) is refused as a whole.
#pragma once

#include <cstdint>

namespace dsp {

constexpr int SOUND_RATE = 44100;  // frames per second of every sound and effect

enum class SoundEffectKind : int32_t { ParamEq = 0, Echo, Compressor, Chorus, Reverb };
constexpr int SOUND_EFFECT_KINDS = 5;

struct ParamEqParams {
    float center = 8000.0f;    // Hz, 80..16000
    float bandwidth = 12.0f;   // semitones, 1..36
    float gain = 0.0f;         // dB, -15..15
};
struct EchoParams {
    float wet_dry_mix = 50.0f;   // percent wet, 0..100
    float feedback = 50.0f;      // percent, 0..100
    float left_delay = 500.0f;   // ms, 1..2000
    float right_delay = 500.0f;  // ms, 1..2000
    int32_t pan_delay = 0;       // 0 or 1: swap the channels on each repeat
};
constexpr float COMPRESSOR_RELEASE_MIN = 50.0f;  // ms
constexpr float REVERB_IN_GAIN_MIN = -96.0f;     // dB
struct CompressorParams {
    float gain = 0.0f;         // dB after compression, -60..60
    float attack = 10.0f;      // ms, 0.01..500
    float release = 200.0f;    // ms, COMPRESSOR_RELEASE_MIN..3000
    float threshold = -20.0f;  // dB, -60..0
    float ratio = 3.0f;        // 1..100
    float predelay = 4.0f;     // ms, 0..4
};
constexpr int32_t CHORUS_WAVE_TRIANGLE = 0;
constexpr int32_t CHORUS_WAVE_SIN = 1;
struct ChorusParams {
    float wet_dry_mix = 50.0f;  // percent wet, 0..100
    float depth = 10.0f;        // percent of the delay swept, 0..100
    float feedback = 25.0f;     // percent, -99..99
    float frequency = 1.1f;     // Hz of the sweep, 0..10
    int32_t waveform = CHORUS_WAVE_SIN;  // 0 triangle, 1 sine
    float delay = 16.0f;        // ms, 0..20
    int32_t phase = 3;          // right against left: 0 -180, 1 -90, 2 0, 3 90, 4 180 degrees
};
// The input gain scales the whole output, dry and reverberated; the mix sets the level of
// the reverberation added to it.
struct ReverbParams {
    float in_gain = 0.0f;                // dB, REVERB_IN_GAIN_MIN..0
    float reverb_mix = 0.0f;             // dB of the reverb in the output, -96..0
    float reverb_time = 1000.0f;         // ms to fall by 60 dB, 0.001..3000
    float high_freq_rt_ratio = 0.001f;   // high-frequency time / reverb time, 0.001..0.999
};

bool param_eq_params_valid(const ParamEqParams& p);
bool echo_params_valid(const EchoParams& p);
bool compressor_params_valid(const CompressorParams& p);
bool chorus_params_valid(const ChorusParams& p);
bool reverb_params_valid(const ReverbParams& p);

}  // namespace dsp
