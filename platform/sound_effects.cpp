// Effect DSP for the sound device: parameter checks, coefficient set-up and processing.
#include "platform/sound_effects.h"

#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QUELB_HAVE_MXCSR 1
#endif

namespace plat {

namespace {

constexpr double two_pi = 6.283185307179586;

bool in_range(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

int32_t ms_to_frames(float ms) { return int32_t(std::lround(double(ms) * SOUND_RATE / 1000.0)); }

float db_to_gain(double db) { return float(std::pow(10.0, db / 20.0)); }

// ---- Parametric EQ: a peaking biquad, bandwidth in semitones -------------------------------

void process_eq(EqState* s, float* x, int frames) {
    const double b0 = s->b0, b1 = s->b1, b2 = s->b2, a1 = s->a1, a2 = s->a2;
    for (int c = 0; c < 2; ++c) {
        double x1 = s->x1[c], x2 = s->x2[c], y1 = s->y1[c], y2 = s->y2[c];
        for (int i = 0; i < frames; ++i) {
            double in = x[2 * i + c];
            double out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            x[2 * i + c] = float(out);
        }
        // Keep tiny tails from turning into denormals in double state.
        if (std::fabs(y1) < 1e-30) y1 = 0.0;
        if (std::fabs(y2) < 1e-30) y2 = 0.0;
        s->x1[c] = x1;
        s->x2[c] = x2;
        s->y1[c] = y1;
        s->y2[c] = y2;
    }
}

// ---- Echo: a delay line per side, feedback, optional swap of the sides on each repeat ------

constexpr int32_t echo_line_frames = 2000 * SOUND_RATE / 1000 + 2;

void process_echo(EchoState* s, float* x, int frames) {
    float* left = s->line[0].data();
    float* right = s->line[1].data();
    const int32_t cap = echo_line_frames;
    int32_t w = s->write;
    const bool swap = s->params.pan_delay != 0;
    for (int i = 0; i < frames; ++i) {
        int32_t rl = w - s->delay_frames[0];
        int32_t rr = w - s->delay_frames[1];
        if (rl < 0) rl += cap;
        if (rr < 0) rr += cap;
        float dl = left[rl], dr = right[rr];
        float il = x[2 * i], ir = x[2 * i + 1];
        if (swap) {
            left[w] = il + s->feedback * dr;
            right[w] = ir + s->feedback * dl;
        } else {
            left[w] = il + s->feedback * dl;
            right[w] = ir + s->feedback * dr;
        }
        x[2 * i] = s->dry * il + s->wet * dl;
        x[2 * i + 1] = s->dry * ir + s->wet * dr;
        if (++w == cap) w = 0;
    }
    s->write = w;
}

// ---- Compressor: peak detector on both sides, gain computed in dB, look-ahead predelay -----

void process_compressor(CompressorState* s, float* x, int frames) {
    int32_t w = s->write;
    float env = s->envelope;
    for (int i = 0; i < frames; ++i) {
        float il = x[2 * i], ir = x[2 * i + 1];
        float level = std::fmax(std::fabs(il), std::fabs(ir));
        float coef = level > env ? s->attack_coef : s->release_coef;
        env = coef * env + (1.0f - coef) * level;
        if (env < 1e-20f) env = 0.0f;
        float gain = s->makeup;
        if (env > 0.0f) {
            float level_db = 20.0f * std::log10(env);
            float over = level_db - s->threshold_db;
            if (over > 0.0f) gain = s->makeup * std::pow(10.0f, -over * s->slope / 20.0f);
        }
        s->line[w][0] = il;
        s->line[w][1] = ir;
        int32_t r = w - s->delay_frames;
        if (r < 0) r += COMPRESSOR_LOOKAHEAD_FRAMES;
        x[2 * i] = s->line[r][0] * gain;
        x[2 * i + 1] = s->line[r][1] * gain;
        if (++w == COMPRESSOR_LOOKAHEAD_FRAMES) w = 0;
    }
    s->write = w;
    s->envelope = env;
}

// ---- Chorus: a delay swept by a sine or triangle, right side offset in phase ----------------

constexpr int32_t chorus_line_frames = 2048;  // 2 x 20 ms plus room

double chorus_wave(const ChorusState* s, double phase) {
    phase -= std::floor(phase);
    if (s->params.waveform == CHORUS_WAVE_TRIANGLE) return 4.0 * std::fabs(phase - 0.5) - 1.0;
    return std::sin(two_pi * phase);
}

float read_fractional(const float* line, int32_t write, float delay) {
    float pos = float(write) - delay;
    while (pos < 0.0f) pos += float(chorus_line_frames);
    int32_t i0 = int32_t(pos);
    float frac = pos - float(i0);
    if (i0 >= chorus_line_frames) i0 -= chorus_line_frames;
    int32_t i1 = i0 + 1 == chorus_line_frames ? 0 : i0 + 1;
    return line[i0] + (line[i1] - line[i0]) * frac;
}

void process_chorus(ChorusState* s, float* x, int frames) {
    float* lines[2] = {s->line[0].data(), s->line[1].data()};
    int32_t w = s->write;
    double phase = s->lfo_phase;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            double wave = chorus_wave(s, phase + (c ? s->phase_offset : 0.0));
            float delay = s->centre_frames + s->sweep_frames * float(wave);
            if (delay < 1.0f) delay = 1.0f;
            float delayed = read_fractional(lines[c], w, delay);
            float in = x[2 * i + c];
            lines[c][w] = in + s->feedback * delayed;
            x[2 * i + c] = s->dry * in + s->wet * delayed;
        }
        if (++w == chorus_line_frames) w = 0;
        phase += s->lfo_step;
        if (phase >= 1.0) phase -= 1.0;
    }
    s->write = w;
    s->lfo_phase = phase;
}

// ---- Reverb: two diffusing all-passes into an eight-line feedback delay network ------------

constexpr int32_t reverb_lengths[REVERB_LINES] = {1009, 1123, 1249, 1361, 1483, 1601, 1733, 1867};
constexpr int32_t diffuser_lengths[2] = {142, 379};
constexpr float diffuser_coef = 0.6f;
constexpr float reverb_input_scale = 0.35f;
constexpr float reverb_output_scale = 0.35f;

void process_reverb(ReverbState* s, float* x, int frames) {
    for (int i = 0; i < frames; ++i) {
        float il = x[2 * i] * s->in_gain, ir = x[2 * i + 1] * s->in_gain;
        float mono = 0.5f * (il + ir);
        for (int d = 0; d < 2; ++d) {
            float* line = s->diffuser[d].data();
            int32_t c = s->diffuser_cursor[d];
            float held = line[c];
            float y = -diffuser_coef * mono + held;
            line[c] = mono + diffuser_coef * y;
            if (++c == s->diffuser_length[d]) c = 0;
            s->diffuser_cursor[d] = c;
            mono = y;
        }
        float out[REVERB_LINES];
        float sum = 0.0f;
        for (int k = 0; k < REVERB_LINES; ++k) {
            float o = s->line[k][s->cursor[k]];
            s->lowpass[k] = (1.0f - s->damp[k]) * o + s->damp[k] * s->lowpass[k];
            if (std::fabs(s->lowpass[k]) < 1e-20f) s->lowpass[k] = 0.0f;
            out[k] = o;
            sum += s->lowpass[k] * s->gain[k];
        }
        // Householder feedback: lossless, every line feeds every other.
        float h = sum * (2.0f / REVERB_LINES);
        float wet_l = 0.0f, wet_r = 0.0f;
        for (int k = 0; k < REVERB_LINES; ++k) {
            float fed = s->lowpass[k] * s->gain[k] - h;
            float in = (k & 1) ? -mono : mono;
            s->line[k][s->cursor[k]] = fed + in * reverb_input_scale;
            if (++s->cursor[k] == s->length[k]) s->cursor[k] = 0;
            // Two orthogonal sign patterns: the sides share no line in phase.
            wet_l += (k & 2) ? -out[k] : out[k];
            wet_r += (k & 1) ? -out[k] : out[k];
        }
        x[2 * i] = il + s->wet_gain * wet_l * reverb_output_scale;
        x[2 * i + 1] = ir + s->wet_gain * wet_r * reverb_output_scale;
    }
}

}  // namespace

// ---- Parameter checks --------------------------------------------------------------------------

bool param_eq_params_valid(const ParamEqParams& p) {
    return in_range(p.center, 80.0f, 16000.0f) && in_range(p.bandwidth, 1.0f, 36.0f) &&
           in_range(p.gain, -15.0f, 15.0f);
}

bool echo_params_valid(const EchoParams& p) {
    return in_range(p.wet_dry_mix, 0.0f, 100.0f) && in_range(p.feedback, 0.0f, 100.0f) &&
           in_range(p.left_delay, 1.0f, 2000.0f) && in_range(p.right_delay, 1.0f, 2000.0f) &&
           (p.pan_delay == 0 || p.pan_delay == 1);
}

bool compressor_params_valid(const CompressorParams& p) {
    return in_range(p.gain, -60.0f, 60.0f) && in_range(p.attack, 0.01f, 500.0f) &&
           in_range(p.release, 50.0f, 3000.0f) && in_range(p.threshold, -60.0f, 0.0f) &&
           in_range(p.ratio, 1.0f, 100.0f) && in_range(p.predelay, 0.0f, 4.0f);
}

bool chorus_params_valid(const ChorusParams& p) {
    return in_range(p.wet_dry_mix, 0.0f, 100.0f) && in_range(p.depth, 0.0f, 100.0f) &&
           in_range(p.feedback, -99.0f, 99.0f) && in_range(p.frequency, 0.0f, 10.0f) &&
           (p.waveform == CHORUS_WAVE_TRIANGLE || p.waveform == CHORUS_WAVE_SIN) &&
           in_range(p.delay, 0.0f, 20.0f) && p.phase >= 0 && p.phase <= 4;
}

bool reverb_params_valid(const ReverbParams& p) {
    return in_range(p.in_gain, -96.0f, 0.0f) && in_range(p.reverb_mix, -96.0f, 0.0f) &&
           in_range(p.reverb_time, 0.001f, 3000.0f) && in_range(p.high_freq_rt_ratio, 0.001f, 0.999f);
}

// ---- Coefficients --------------------------------------------------------------------------------

void apply_param_eq(EqState* s, const ParamEqParams& p) {
    s->params = p;
    double a = std::pow(10.0, double(p.gain) / 40.0);
    double w0 = two_pi * double(p.center) / SOUND_RATE;
    double octaves = double(p.bandwidth) / 12.0;
    double sw = std::sin(w0), cw = std::cos(w0);
    double alpha = sw * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / sw);
    double a0 = 1.0 + alpha / a;
    s->b0 = (1.0 + alpha * a) / a0;
    s->b1 = (-2.0 * cw) / a0;
    s->b2 = (1.0 - alpha * a) / a0;
    s->a1 = (-2.0 * cw) / a0;
    s->a2 = (1.0 - alpha / a) / a0;
}

void apply_echo(EchoState* s, const EchoParams& p) {
    s->params = p;
    s->delay_frames[0] = ms_to_frames(p.left_delay);
    s->delay_frames[1] = ms_to_frames(p.right_delay);
    s->wet = p.wet_dry_mix / 100.0f;
    s->dry = 1.0f - s->wet;
    s->feedback = p.feedback / 100.0f;
}

void apply_compressor(CompressorState* s, const CompressorParams& p) {
    s->params = p;
    s->attack_coef = float(std::exp(-1.0 / (double(p.attack) * SOUND_RATE / 1000.0)));
    s->release_coef = float(std::exp(-1.0 / (double(p.release) * SOUND_RATE / 1000.0)));
    s->threshold_db = p.threshold;
    s->slope = 1.0f - 1.0f / p.ratio;
    s->makeup = db_to_gain(p.gain);
    s->delay_frames = ms_to_frames(p.predelay);
}

void apply_chorus(ChorusState* s, const ChorusParams& p) {
    s->params = p;
    s->wet = p.wet_dry_mix / 100.0f;
    s->dry = 1.0f - s->wet;
    s->feedback = p.feedback / 100.0f;
    s->centre_frames = float(double(p.delay) * SOUND_RATE / 1000.0);
    s->sweep_frames = s->centre_frames * p.depth / 100.0f;
    s->lfo_step = double(p.frequency) / SOUND_RATE;
    s->phase_offset = (p.phase - 2) * 0.25;
}

void apply_reverb(ReverbState* s, const ReverbParams& p) {
    s->params = p;
    s->in_gain = db_to_gain(p.in_gain);
    s->wet_gain = db_to_gain(p.reverb_mix);
    double t60_frames = double(p.reverb_time) * SOUND_RATE / 1000.0;
    double hf_frames = t60_frames * double(p.high_freq_rt_ratio);
    for (int k = 0; k < REVERB_LINES; ++k) {
        // Each pass through line k must take off len / t60 of the 60 dB.
        double g0 = std::pow(10.0, -3.0 * s->length[k] / t60_frames);
        double gpi = std::pow(10.0, -3.0 * s->length[k] / hf_frames);
        double b = (g0 - gpi) / (g0 + gpi);
        if (!(b >= 0.0)) b = 0.0;  // also catches 0 / 0
        s->gain[k] = float(g0);
        s->damp[k] = float(b);
    }
}

// ---- Life of an effect -----------------------------------------------------------------------------

void clear_sound_effect(SoundEffect* e) {
    switch (e->kind) {
    case SoundEffectKind::ParamEq:
        for (int c = 0; c < 2; ++c) e->eq.x1[c] = e->eq.x2[c] = e->eq.y1[c] = e->eq.y2[c] = 0.0;
        break;
    case SoundEffectKind::Echo:
        for (auto& line : e->echo.line) std::fill(line.begin(), line.end(), 0.0f);
        e->echo.write = 0;
        break;
    case SoundEffectKind::Compressor:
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
        }
        for (int d = 0; d < 2; ++d) {
            std::fill(e->reverb.diffuser[d].begin(), e->reverb.diffuser[d].end(), 0.0f);
            e->reverb.diffuser_cursor[d] = 0;
        }
        break;
    }
}

void init_sound_effect(SoundEffect* e, SoundEffectKind kind) {
    e->kind = kind;
    switch (kind) {
    case SoundEffectKind::ParamEq:
        apply_param_eq(&e->eq, ParamEqParams{});
        break;
    case SoundEffectKind::Echo:
        for (auto& line : e->echo.line) line.assign(echo_line_frames, 0.0f);
        apply_echo(&e->echo, EchoParams{});
        break;
    case SoundEffectKind::Compressor:
        apply_compressor(&e->compressor, CompressorParams{});
        break;
    case SoundEffectKind::Chorus:
        for (auto& line : e->chorus.line) line.assign(chorus_line_frames, 0.0f);
        apply_chorus(&e->chorus, ChorusParams{});
        break;
    case SoundEffectKind::Reverb:
        for (int k = 0; k < REVERB_LINES; ++k) {
            e->reverb.length[k] = reverb_lengths[k];
            e->reverb.line[k].assign(reverb_lengths[k], 0.0f);
        }
        for (int d = 0; d < 2; ++d) {
            e->reverb.diffuser_length[d] = diffuser_lengths[d];
            e->reverb.diffuser[d].assign(diffuser_lengths[d], 0.0f);
        }
        apply_reverb(&e->reverb, ReverbParams{});
        break;
    }
    clear_sound_effect(e);
}

void process_sound_effect(SoundEffect* e, float* samples, int frames) {
    switch (e->kind) {
    case SoundEffectKind::ParamEq: process_eq(&e->eq, samples, frames); break;
    case SoundEffectKind::Echo: process_echo(&e->echo, samples, frames); break;
    case SoundEffectKind::Compressor: process_compressor(&e->compressor, samples, frames); break;
    case SoundEffectKind::Chorus: process_chorus(&e->chorus, samples, frames); break;
    case SoundEffectKind::Reverb: process_reverb(&e->reverb, samples, frames); break;
    }
}

// ---- Denormals -----------------------------------------------------------------------------------

uint32_t flush_denormals() {
#ifdef QUELB_HAVE_MXCSR
    uint32_t previous = _mm_getcsr();
    _mm_setcsr(previous | 0x8040u);  // flush to zero, denormals are zero
    return previous;
#else
    return 0;
#endif
}

void restore_denormal_mode(uint32_t previous) {
#ifdef QUELB_HAVE_MXCSR
    _mm_setcsr(previous);
#else
    (void)previous;
#endif
}

}  // namespace plat
