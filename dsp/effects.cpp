// Effect DSP: parameter checks, coefficient set-up, the life of an effect and the chains'
// processing. Each effect's kernels are in a file of their own (equaliser_echo, compressor,
// chorus, reverb).
#include "dsp/effects.h"
#include "dsp/effect_kernels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace dsp {

using namespace detail;

namespace {

// Both bounds are inclusive, so the documented endpoints themselves pass.
bool in_range(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

// Rounds to the nearest frame: 500 ms gives 22050 frames and the 4 ms predelay gives 176.4, so
// 176.
int32_t ms_to_frames(float ms) { return int32_t(std::lround(double(ms) * SOUND_RATE / 1000.0)); }

// Converts decibels to an amplitude ratio: -20 dB gives 0.1 and 0 dB gives exactly 1.
float db_to_gain(double db) { return float(std::pow(10.0, db / 20.0)); }

// Picks the kernel from the kind and hands it only the matching state member. A kind outside the
// five cases does nothing.
void process_one(Effect* e, float* samples, int frames) {
    switch (e->kind) {
    case SoundEffectKind::ParamEq: process_eq(&e->eq, samples, frames); break;
    case SoundEffectKind::Echo: process_echo(&e->echo, samples, frames); break;
    case SoundEffectKind::Compressor: process_compressor(&e->compressor, samples, frames); break;
    case SoundEffectKind::Chorus: process_chorus(&e->chorus, samples, frames); break;
    case SoundEffectKind::Reverb: process_reverb(&e->reverb, samples, frames); break;
    }
}

// Uses the steady clock, so the differences taken for kind_ns never go backwards if the wall clock
// is changed.
int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- Parameter checks --------------------------------------------------------------------------

bool param_eq_params_valid(const ParamEqParams& p) {
    return in_range(p.center, 80.0f, 16000.0f) && in_range(p.bandwidth, 1.0f, 36.0f) &&
           in_range(p.gain, -15.0f, 15.0f);
}

// pan_delay is an integer, so it is checked against its two allowed values rather than as a range.
bool echo_params_valid(const EchoParams& p) {
    return in_range(p.wet_dry_mix, 0.0f, 100.0f) && in_range(p.feedback, 0.0f, 100.0f) &&
           in_range(p.left_delay, 1.0f, 2000.0f) && in_range(p.right_delay, 1.0f, 2000.0f) &&
           (p.pan_delay == 0 || p.pan_delay == 1);
}

bool compressor_params_valid(const CompressorParams& p) {
    return in_range(p.gain, -60.0f, 60.0f) && in_range(p.attack, 0.01f, 500.0f) &&
           in_range(p.release, COMPRESSOR_RELEASE_MIN, 3000.0f) && in_range(p.threshold, -60.0f, 0.0f) &&
           in_range(p.ratio, 1.0f, 100.0f) && in_range(p.predelay, 0.0f, 4.0f);
}

bool chorus_params_valid(const ChorusParams& p) {
    return in_range(p.wet_dry_mix, 0.0f, 100.0f) && in_range(p.depth, 0.0f, 100.0f) &&
           in_range(p.feedback, -99.0f, 99.0f) && in_range(p.frequency, 0.0f, 10.0f) &&
           (p.waveform == CHORUS_WAVE_TRIANGLE || p.waveform == CHORUS_WAVE_SIN) &&
           in_range(p.delay, 0.0f, 20.0f) && p.phase >= 0 && p.phase <= 4;
}

// The positive lower bounds on reverb_time and high_freq_rt_ratio keep the divisions in
// apply_reverb finite.
bool reverb_params_valid(const ReverbParams& p) {
    return in_range(p.in_gain, REVERB_IN_GAIN_MIN, 0.0f) && in_range(p.reverb_mix, -96.0f, 0.0f) &&
           in_range(p.reverb_time, 0.001f, 3000.0f) && in_range(p.high_freq_rt_ratio, 0.001f, 0.999f);
}

// ---- Coefficients --------------------------------------------------------------------------------

void apply_param_eq(EqState* s, const ParamEqParams& p) {
    s->params = p;
    // a is the square root of the linear peak gain: +6 dB gives about 1.413.
    double a = std::pow(10.0, double(p.gain) / 40.0);
    double w0 = two_pi * double(p.center) / SOUND_RATE;
    // Twelve semitones make one octave, so the default bandwidth of 12 is one octave.
    double octaves = double(p.bandwidth) / 12.0;
    double sw = std::sin(w0), cw = std::cos(w0);
    double alpha = sw * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / sw);
    // All five coefficients are divided by a0, so the filter's own a0 is 1.
    double a0 = 1.0 + alpha / a;
    s->b0 = (1.0 + alpha * a) / a0;
    s->b1 = (-2.0 * cw) / a0;
    s->b2 = (1.0 - alpha * a) / a0;
    s->a1 = (-2.0 * cw) / a0;
    s->a2 = (1.0 - alpha / a) / a0;
    // At exactly 0 dB, a is 1, so b0 is 1, b1 equals a1 and b2 equals a2, and the transfer
    // function is 1. Any other gain clears the flag.
    s->neutral = p.gain == 0.0f;
}

void apply_echo(EchoState* s, const EchoParams& p) {
    s->params = p;
    s->delay_frames[0] = ms_to_frames(p.left_delay);
    s->delay_frames[1] = ms_to_frames(p.right_delay);
    s->wet = p.wet_dry_mix / 100.0f;
    // Wet and dry always add up to 1: the default 50 % gives 0.5 each.
    s->dry = 1.0f - s->wet;
    s->feedback = p.feedback / 100.0f;
}

void apply_compressor(CompressorState* s, const CompressorParams& p) {
    s->params = p;
    // This is a one-pole smoothing coefficient with a time constant in frames: 10 ms is 441
    // frames, giving exp(-1/441), about 0.99773. The 0.01 ms floor still yields about 0.10.
    s->attack_coef = float(std::exp(-1.0 / (double(p.attack) * SOUND_RATE / 1000.0)));
    s->release_coef = float(std::exp(-1.0 / (double(p.release) * SOUND_RATE / 1000.0)));
    s->threshold = db_to_gain(p.threshold);
    // Ratio 3 gives 0.667 and ratio 1 gives 0, which means no reduction above the threshold.
    s->slope = 1.0f - 1.0f / p.ratio;
    s->makeup = db_to_gain(p.gain);
    // The largest predelay, 4 ms, is 176 frames, within the 256-frame lookahead line.
    s->delay_frames = ms_to_frames(p.predelay);
}

void apply_chorus(ChorusState* s, const ChorusParams& p) {
    s->params = p;
    s->wet = p.wet_dry_mix / 100.0f;
    s->dry = 1.0f - s->wet;
    s->feedback = p.feedback / 100.0f;
    // The default 16 ms centre is 705.6 frames; a 10 % depth sweeps 70.56 frames around it.
    s->centre_frames = float(double(p.delay) * SOUND_RATE / 1000.0);
    s->sweep_frames = s->centre_frames * p.depth / 100.0f;
    // The step is in cycles per frame: 1.1 Hz gives about 2.49e-5.
    s->lfo_step = double(p.frequency) / SOUND_RATE;
    // Maps phase 0..4 to -0.5, -0.25, 0, 0.25 and 0.5 cycles, so the default 3 puts the right
    // channel a quarter cycle ahead.
    s->phase_offset = (p.phase - 2) * 0.25;
    // The cosine and sine of one frame's turn let the sweep advance by rotation instead of calling
    // sin each frame.
    s->step_cos = std::cos(two_pi * s->lfo_step);
    s->step_sin = std::sin(two_pi * s->lfo_step);
}

void apply_reverb(ReverbState* s, const ReverbParams& p) {
    s->params = p;
    s->in_gain = db_to_gain(p.in_gain);
    s->wet_gain = db_to_gain(p.reverb_mix);
    // The default 1000 ms is 44100 frames.
    const double t60_frames = double(p.reverb_time) * SOUND_RATE / 1000.0;
    const double hf_frames = t60_frames * double(p.high_freq_rt_ratio);
    for (int k = 0; k < REVERB_LINES; ++k) {
        // Each pass through line k takes off length / time of the 60 dB: at low frequencies
        // in the reverb time, at the highest in the high-frequency time.
        const double low = std::pow(10.0, -3.0 * s->length[k] / t60_frames);
        // At the default ratio of 0.001, hf_frames is 44.1, and 10^(-68.6) rounds to 0 as a float.
        // So direct is 0 and shelf carries the whole 0.854.
        const double high = std::pow(10.0, -3.0 * s->length[k] / hf_frames);
        s->direct[k] = float(high);
        s->shelf[k] = float(low - high);
    }
    // One-pole low-pass by the bilinear transform: unit gain at 0 Hz, none at the top.
    const double k = std::tan(3.141592653589793 * REVERB_CROSSOVER_HZ / SOUND_RATE);
    s->lowpass_pole = float((1.0 - k) / (1.0 + k));
    s->lowpass_gain = float(k / (1.0 + k));
}

// ---- Life of an effect -----------------------------------------------------------------------------

void clear_effect(Effect* e) {
    // Zeroes the running state of the current kind only, keeping its parameters, coefficients and
    // line sizes.
    switch (e->kind) {
    case SoundEffectKind::ParamEq:
        for (int c = 0; c < 2; ++c) e->eq.x1[c] = e->eq.x2[c] = e->eq.y1[c] = e->eq.y2[c] = 0.0;
        break;
    case SoundEffectKind::Echo:
        for (auto& line : e->echo.line) std::fill(line.begin(), line.end(), 0.0f);
        e->echo.write = 0;
        break;
    case SoundEffectKind::Compressor:
        // The compressor's line is a fixed array, not a vector, so it is cleared in one memset.
        std::memset(e->compressor.line, 0, sizeof e->compressor.line);
        e->compressor.write = 0;
        e->compressor.envelope = 0.0f;
        break;
    case SoundEffectKind::Chorus:
        for (auto& line : e->chorus.line) std::fill(line.begin(), line.end(), 0.0f);
        e->chorus.write = 0;
        e->chorus.lfo_phase = 0.0;
        break;
    case SoundEffectKind::Reverb:
        for (int k = 0; k < REVERB_LINES; ++k) {
            std::fill(e->reverb.line[k].begin(), e->reverb.line[k].end(), 0.0f);
            e->reverb.cursor[k] = 0;
            e->reverb.lowpass[k] = 0.0f;
            e->reverb.last[k] = 0.0f;
        }
        for (int d = 0; d < 2; ++d) {
            std::fill(e->reverb.diffuser[d].begin(), e->reverb.diffuser[d].end(), 0.0f);
            e->reverb.diffuser_cursor[d] = 0;
        }
        break;
    }
}

// Only the state of the chosen kind is set up; the other members keep whatever they held.
void init_effect(Effect* e, SoundEffectKind kind) {
    e->kind = kind;
    switch (kind) {
    case SoundEffectKind::ParamEq:
        apply_param_eq(&e->eq, ParamEqParams{});
        break;
    case SoundEffectKind::Echo:
        for (auto& line : e->echo.line) line.assign(ECHO_LINE_FRAMES, 0.0f);
        apply_echo(&e->echo, EchoParams{});
        break;
    case SoundEffectKind::Compressor:
        apply_compressor(&e->compressor, CompressorParams{});
        break;
    case SoundEffectKind::Chorus:
        // The chorus line holds twice CHORUS_LINE_FRAMES, as its header comment describes.
        for (auto& line : e->chorus.line) line.assign(2 * CHORUS_LINE_FRAMES, 0.0f);
        apply_chorus(&e->chorus, ChorusParams{});
        break;
    case SoundEffectKind::Reverb:
        // The lengths must be stored before apply_reverb, because it reads s->length to compute
        // each line's gains.
        for (int k = 0; k < REVERB_LINES; ++k) {
            e->reverb.length[k] = REVERB_LINE_LENGTHS[k];
            e->reverb.line[k].assign(REVERB_LINE_LENGTHS[k], 0.0f);
        }
        for (int d = 0; d < 2; ++d) {
            e->reverb.diffuser_length[d] = REVERB_DIFFUSER_LENGTHS[d];
            e->reverb.diffuser[d].assign(REVERB_DIFFUSER_LENGTHS[d], 0.0f);
        }
        apply_reverb(&e->reverb, ReverbParams{});
        break;
    }
    // Clears what the allocations do not touch, such as the equaliser history, the write positions
    // and the cursors.
    clear_effect(e);
}

void process_effect(Effect* e, float* samples, int frames) {
    // Zero or negative frame counts return before any kernel runs.
    if (frames > 0) process_one(e, samples, frames);
}

namespace {

// Effect i of the chains from c on, in runs of 4 * Groups compressors stepped together;
// returns the first chain left.
template <int Groups>
int compress_in_groups(Effect* const* const* chains, int i, int chain_count, float* const* samples,
                       int frames, int c) {
    // Groups 4 takes 16 chains per call and Groups 1 takes 4. With 23 chains, the first call
    // covers 0..15, the second 16..19, and 20..22 are left for the caller's single loop.
    constexpr int n = 4 * Groups;
    for (; c + n <= chain_count; c += n) {
        CompressorState* states[n];
        float* x[n];
        for (int k = 0; k < n; ++k) {
            states[k] = &chains[c + k][i]->compressor;
            x[k] = samples[c + k];
        }
        process_compressors_n<Groups>(states, x, frames);
    }
    return c;
}

}  // namespace

// The kind, and whether two equalisers pair up, are read from chain 0 only, so every chain must
// hold the same kinds in the same order.
void process_effect_chains(Effect* const* const* chains, int chain_count, int count, float* const* samples,
                           int frames, int64_t* kind_ns) {
    if (frames <= 0) return;
    for (int i = 0; i < count; ++i) {
        const SoundEffectKind kind = chains[0][i]->kind;
        const int64_t start = kind_ns ? now_ns() : 0;
        const bool pair =
            kind == SoundEffectKind::ParamEq && i + 1 < count && chains[0][i + 1]->kind == SoundEffectKind::ParamEq;
        int c = 0;
#if defined(__x86_64__)
        // The four-at-once form needs vector_level() to be 2 and is compiled for AVX2 and AVX-512.
        // Level 1 allows only the two-at-once form.
        if (kind == SoundEffectKind::Reverb && vector_level() >= 1) {
            // Two at once where their lines stand at the same places; the others alone.
            for (; c + 2 <= chain_count; c += 2) {
                ReverbState* a = &chains[c][i]->reverb;
                ReverbState* b = &chains[c + 1][i]->reverb;
                if (vector_level() == 2 && c + 4 <= chain_count) {
                    ReverbState* four[4] = {a, b, &chains[c + 2][i]->reverb, &chains[c + 3][i]->reverb};
                    if (reverbs_in_step(a, b) && reverbs_in_step(a, four[2]) && reverbs_in_step(a, four[3])) {
                        float* const x[4] = {samples[c], samples[c + 1], samples[c + 2], samples[c + 3]};
                        process_reverbs4(four, x, frames);
                        // Together with the loop's own += 2, this moves past all four reverbs.
                        c += 2;
                        continue;
                    }
                }
                // With an odd chain count, the last reverb is left for the single loop below.
                if (reverbs_in_step(a, b)) {
                    process_reverbs2(a, b, samples[c], samples[c + 1], frames);
                } else {
                    process_reverb(a, samples[c], frames);
                    process_reverb(b, samples[c + 1], frames);
                }
            }
        }
#endif
        if (kind == SoundEffectKind::Compressor) {
            c = compress_in_groups<4>(chains, i, chain_count, samples, frames, c);
            c = compress_in_groups<1>(chains, i, chain_count, samples, frames, c);
        }
        for (; c < chain_count; ++c) {
            if (pair) {
#if defined(__x86_64__)
                // Chains side by side where none has a filter passing the sound through.
                const int width = eq_chains_at_once();
                int together = 0;
                EqState *first[8], *second[8];
                float* x[8];
                while (together < width && c + together < chain_count) {
                    first[together] = &chains[c + together][i]->eq;
                    second[together] = &chains[c + together][i + 1]->eq;
                    x[together] = samples[c + together];
                    // The loop stops before counting a chain whose filter passes the sound
                    // through. That chain is then handled at c + together, on a later pass of the
                    // for loop.
                    if (eq_passes_through(first[together]) || eq_passes_through(second[together])) break;
                    ++together;
                }
                // Fewer than two usable chains fall through to the one-chain pair form.
                if (together >= 2) {
                    // The call returns how many chains it processed, and one is taken off because
                    // the for loop adds one. A return of 4 moves c on by exactly 4.
                    c += process_eq_pairs_together(first, second, x, together, frames) - 1;
                    continue;
                }
#endif
                process_eq_pair(&chains[c][i]->eq, &chains[c][i + 1]->eq, samples[c], frames);
            } else {
                process_one(chains[c][i], samples[c], frames);
            }
        }
        // Both equalisers of the pair were run together, so effect i + 1 is skipped.
        if (pair) ++i;
        // A paired step's whole time, both equalisers included, is added under ParamEq.
        if (kind_ns) kind_ns[int(kind)] += now_ns() - start;
    }
}

void process_effect_chain(Effect* const* effects, int count, float* samples, int frames, int64_t* kind_ns) {
    // A single chain runs as a batch of one, using the arguments' addresses as one-element arrays.
    process_effect_chains(&effects, 1, count, &samples, frames, kind_ns);
}

}  // namespace dsp
