// The effects in their straightforward form: frame by frame, with the library's sine and
// power, sums in line order. The block forms must stay close to these. They work
// on the state the effect's apply functions set up.
#pragma once

#include <cmath>

#include "dsp/effects.h"

namespace effect_reference {

using namespace dsp;

inline void eq(EqState* s, float* x, int frames) {
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double in = x[2 * i + c];
            const double partial = s->b0 * in + s->b1 * s->x1[c] + s->b2 * s->x2[c] - s->a2 * s->y2[c];
            const double y = partial - s->a1 * s->y1[c];
            s->x2[c] = s->x1[c];
            s->x1[c] = in;
            s->y2[c] = s->y1[c];
            s->y1[c] = y;
            x[2 * i + c] = float(y);
        }
    }
}

// Each frame reads both delayed samples before it writes the current slot. Adding cap keeps the
// index non-negative while a delay is at most cap; for example, write 3 and delay 441 read slot
// cap − 438.
inline void echo(EchoState* s, float* x, int frames) {
    const int32_t cap = ECHO_LINE_FRAMES;
    for (int i = 0; i < frames; ++i) {
        const float dl = s->line[0][(s->write - s->delay_frames[0] + cap) % cap];
        const float dr = s->line[1][(s->write - s->delay_frames[1] + cap) % cap];
        const float il = x[2 * i], ir = x[2 * i + 1];
        // With pan_delay set, each line's feedback takes the other side's delayed sample, so
        // repeats alternate sides. The output still mixes each side's own delayed sample.
        const bool swap = s->params.pan_delay != 0;
        s->line[0][s->write] = il + s->feedback * (swap ? dr : dl);
        s->line[1][s->write] = ir + s->feedback * (swap ? dl : dr);
        x[2 * i] = s->dry * il + s->wet * dl;
        x[2 * i + 1] = s->dry * ir + s->wet * dr;
        s->write = (s->write + 1) % cap;
    }
}

// The envelope follows the louder channel's absolute value with a one-pole filter: attack_coef
// while the level rises, release_coef while it falls. It is flushed to zero below 1e-20.
inline void compressor(CompressorState* s, float* x, int frames) {
    for (int i = 0; i < frames; ++i) {
        const float il = x[2 * i], ir = x[2 * i + 1];
        const float level = std::fmax(std::fabs(il), std::fabs(ir));
        const float coef = level > s->envelope ? s->attack_coef : s->release_coef;
        s->envelope = coef * s->envelope + (1.0f - coef) * level;
        if (s->envelope < 1e-20f) s->envelope = 0.0f;
        float gain = s->makeup;
        // Above the threshold, gain is makeup·(envelope/threshold)^−slope. With a ratio of 10 and
        // a slope of 0.75, that is makeup·10^−0.75, about 0.178·makeup.
        if (s->envelope > s->threshold)
            gain = s->makeup * float(std::pow(double(s->envelope) / s->threshold, -double(s->slope)));
        s->line[s->write][0] = il;
        s->line[s->write][1] = ir;
        // The gain from the current frame is applied to the frame delay_frames back. Because the
        // write comes first, a delay of 0 reads the current frame.
        const int32_t r = (s->write - s->delay_frames + COMPRESSOR_LOOKAHEAD_FRAMES) % COMPRESSOR_LOOKAHEAD_FRAMES;
        x[2 * i] = s->line[r][0] * gain;
        x[2 * i + 1] = s->line[r][1] * gain;
        s->write = (s->write + 1) % COMPRESSOR_LOOKAHEAD_FRAMES;
    }
}

// Runs a per-channel delay swept by one LFO, with the right channel's phase shifted by
// phase_offset and wrapped into [0, 1) with floor. The triangle wave is 1 at phase 0 and −1 at
// 0.5.
inline void chorus(ChorusState* s, float* x, int frames) {
    constexpr double two_pi = 6.283185307179586;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            double phase = s->lfo_phase + (c ? s->phase_offset : 0.0);
            phase -= std::floor(phase);
            const double wave = s->params.waveform == CHORUS_WAVE_TRIANGLE ? 4.0 * std::fabs(phase - 0.5) - 1.0
                                                                           : std::sin(two_pi * phase);
            float delay = s->centre_frames + s->sweep_frames * float(wave);
            // Keeping the delay at 1 or more makes `whole` at least 1, so neither tap reads the
            // slot this frame writes.
            if (delay < 1.0f) delay = 1.0f;
            // Linear between the frames `whole` and `whole` + 1 behind the write position.
            const int32_t whole = int32_t(delay);
            const float part = delay - float(whole);
            const float later = s->line[c][(s->write - whole + CHORUS_LINE_FRAMES) % CHORUS_LINE_FRAMES];
            const float earlier = s->line[c][(s->write - whole - 1 + CHORUS_LINE_FRAMES) % CHORUS_LINE_FRAMES];
            // For a delay of 2.25, whole is 2 and part is 0.25, giving a quarter of the way from
            // the tap 2 back toward the tap 3 back.
            const float delayed = later + (earlier - later) * part;
            const float in = x[2 * i + c];
            s->line[c][s->write] = in + s->feedback * delayed;
            x[2 * i + c] = s->dry * in + s->wet * delayed;
        }
        // The write position and LFO advance once per frame, after both channels. The single
        // subtraction wraps the phase only while lfo_step is below 1.
        s->write = (s->write + 1) % CHORUS_LINE_FRAMES;
        s->lfo_phase += s->lfo_step;
        if (s->lfo_phase >= 1.0) s->lfo_phase -= 1.0;
    }
}

inline void reverb(ReverbState* s, float* x, int frames) {
    for (int i = 0; i < frames; ++i) {
        const float il = x[2 * i] * s->in_gain, ir = x[2 * i + 1] * s->in_gain;
        // The scaled mono sum passes through two allpass diffusers in series, each with its own
        // cursor and length.
        float mono = 0.5f * (il + ir);
        for (int d = 0; d < 2; ++d) {
            float& held = s->diffuser[d][s->diffuser_cursor[d]];
            const float y = -REVERB_DIFFUSER_COEF * mono + held;
            held = mono + REVERB_DIFFUSER_COEF * y;
            s->diffuser_cursor[d] = (s->diffuser_cursor[d] + 1) % s->diffuser_length[d];
            mono = y;
        }
        float out[REVERB_LINES], fed[REVERB_LINES], sum = 0.0f;
        for (int k = 0; k < REVERB_LINES; ++k) {
            out[k] = s->line[k][s->cursor[k]];
            // Each line gets a one-pole low-pass over the average of its current and previous
            // output. fed blends the raw and low-passed outputs.
            s->lowpass[k] = s->lowpass_gain * (out[k] + s->last[k]) + s->lowpass_pole * s->lowpass[k];
            s->last[k] = out[k];
            fed[k] = s->direct[k] * out[k] + s->shelf[k] * s->lowpass[k];
            sum += fed[k];
        }
        // Subtracting the same h from every line mixes them by the reflection I − (2/N)·ones.
        const float h = sum * (2.0f / REVERB_LINES);
        float wet_l = 0.0f, wet_r = 0.0f;
        for (int k = 0; k < REVERB_LINES; ++k) {
            const float in = (k & 1) ? -mono : mono;
            s->line[k][s->cursor[k]] = fed[k] - h + in * REVERB_INPUT_SCALE;
            s->cursor[k] = (s->cursor[k] + 1) % s->length[k];
            // Bit 1 of k sets the line's sign for the left channel and bit 0 for the right. The
            // dry part already carries in_gain.
            wet_l += (k & 2) ? -out[k] : out[k];
            wet_r += (k & 1) ? -out[k] : out[k];
        }
        x[2 * i] = il + s->wet_gain * REVERB_OUTPUT_SCALE * wet_l;
        x[2 * i + 1] = ir + s->wet_gain * REVERB_OUTPUT_SCALE * wet_r;
    }
}

inline void process(Effect* e, float* x, int frames) {
    // A kind not listed leaves the samples unchanged.
    switch (e->kind) {
    case SoundEffectKind::ParamEq: eq(&e->eq, x, frames); break;
    case SoundEffectKind::Echo: echo(&e->echo, x, frames); break;
    case SoundEffectKind::Compressor: compressor(&e->compressor, x, frames); break;
    case SoundEffectKind::Chorus: chorus(&e->chorus, x, frames); break;
    case SoundEffectKind::Reverb: reverb(&e->reverb, x, frames); break;
    }
}

}  // namespace effect_reference
