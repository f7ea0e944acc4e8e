// Effect DSP for the sound device: parameter checks, coefficient set-up and processing.
#include "platform/sound_effects.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QUELB_HAVE_MXCSR 1
#endif

namespace plat {

namespace {

constexpr double two_pi = 6.283185307179586;

// Small vectors: two doubles (left and right) and four floats (four reverb lines).
typedef double v2d __attribute__((vector_size(16)));
typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

bool in_range(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

int32_t ms_to_frames(float ms) { return int32_t(std::lround(double(ms) * SOUND_RATE / 1000.0)); }

float db_to_gain(double db) { return float(std::pow(10.0, db / 20.0)); }

// ---- Parametric EQ: a peaking biquad, bandwidth in semitones -------------------------------
// y = b0 x + b1 x1 + b2 x2 - a2 y2 - a1 y1, both channels at once, in double.

struct EqLanes {
    v2d b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

EqLanes load_eq(const EqState* s) {
    EqLanes q;
    q.b0 = v2d{s->b0, s->b0};
    q.b1 = v2d{s->b1, s->b1};
    q.b2 = v2d{s->b2, s->b2};
    q.a1 = v2d{s->a1, s->a1};
    q.a2 = v2d{s->a2, s->a2};
    q.x1 = v2d{s->x1[0], s->x1[1]};
    q.x2 = v2d{s->x2[0], s->x2[1]};
    q.y1 = v2d{s->y1[0], s->y1[1]};
    q.y2 = v2d{s->y2[0], s->y2[1]};
    return q;
}

void store_eq(EqState* s, const EqLanes& q) {
    for (int c = 0; c < 2; ++c) {
        s->x1[c] = q.x1[c];
        s->x2[c] = q.x2[c];
        // Keep tiny tails from turning into denormals in double state.
        s->y1[c] = std::fabs(q.y1[c]) < 1e-30 ? 0.0 : q.y1[c];
        s->y2[c] = std::fabs(q.y2[c]) < 1e-30 ? 0.0 : q.y2[c];
    }
}

inline v2d eq_step(EqLanes& q, v2d in) {
    const v2d partial = q.b0 * in + q.b1 * q.x1 + q.b2 * q.x2 - q.a2 * q.y2;
    const v2d y = partial - q.a1 * q.y1;
    q.x2 = q.x1;
    q.x1 = in;
    q.y2 = q.y1;
    q.y1 = y;
    return y;
}

inline v2d load_frame(const float* x) { return v2d{double(x[0]), double(x[1])}; }

// Both lanes rounded to single precision. Written with the conversion instructions: GCC 12's
// vectoriser folds a double-float-double round trip of plain code into nothing.
inline v2d round_to_float(v2d v) {
#if defined(__SSE2__)
    return v2d(_mm_cvtps_pd(_mm_cvtpd_ps(__m128d(v))));
#else
    volatile float l = float(v[0]), r = float(v[1]);
    return v2d{double(l), double(r)};
#endif
}

inline void store_frame(float* x, v2d y) {
    x[0] = float(y[0]);
    x[1] = float(y[1]);
}

// A 0 dB filter whose output has caught up with its input passes the sound unchanged.
bool eq_passes_through(const EqState* s) {
    if (!s->neutral) return false;
    constexpr double settled = 1e-10;
    for (int c = 0; c < 2; ++c)
        if (std::fabs(s->x1[c] - s->y1[c]) > settled || std::fabs(s->x2[c] - s->y2[c]) > settled) return false;
    return true;
}

void pass_eq_through(EqState* s, const float* x, int frames) {
    for (int c = 0; c < 2; ++c) {
        const double last = x[2 * (frames - 1) + c];
        const double before = frames >= 2 ? double(x[2 * (frames - 2) + c]) : s->x1[c];
        s->x1[c] = s->y1[c] = last;
        s->x2[c] = s->y2[c] = before;
    }
}

void process_eq(EqState* s, float* x, int frames) {
    if (eq_passes_through(s)) {
        pass_eq_through(s, x, frames);
        return;
    }
    EqLanes q = load_eq(s);
    for (int i = 0; i < frames; ++i) store_frame(x + 2 * i, eq_step(q, load_frame(x + 2 * i)));
    store_eq(s, q);
}

// Two filters in a row in one pass; the same arithmetic as one after the other.
void process_eq_pair(EqState* first, EqState* second, float* x, int frames) {
    if (eq_passes_through(first) || eq_passes_through(second)) {
        process_eq(first, x, frames);
        process_eq(second, x, frames);
        return;
    }
    EqLanes p = load_eq(first), q = load_eq(second);
    for (int i = 0; i < frames; ++i) {
        const v2d mid = eq_step(p, load_frame(x + 2 * i));
        store_frame(x + 2 * i, eq_step(q, round_to_float(mid)));
    }
    store_eq(first, p);
    store_eq(second, q);
}

// ---- Echo: a delay line per side, feedback, optional swap of the sides on each repeat ------

void process_echo(EchoState* s, float* x, int frames) {
    float* left = s->line[0].data();
    float* right = s->line[1].data();
    const int32_t cap = ECHO_LINE_FRAMES;
    int32_t w = s->write;
    int32_t rl = w - s->delay_frames[0], rr = w - s->delay_frames[1];
    if (rl < 0) rl += cap;
    if (rr < 0) rr += cap;
    const float wet = s->wet, dry = s->dry, fb = s->feedback;
    const bool swap = s->params.pan_delay != 0;
    for (int i = 0; i < frames;) {
        // A stretch in which none of the three positions wraps.
        const int run = std::min({frames - i, cap - w, cap - rl, cap - rr});
        float* lw = left + w;
        float* rw = right + w;
        const float* lr = left + rl;
        const float* rrd = right + rr;
        float* xi = x + 2 * i;
        for (int j = 0; j < run; ++j) {
            const float dl = lr[j], dr = rrd[j];
            const float il = xi[2 * j], ir = xi[2 * j + 1];
            lw[j] = il + fb * (swap ? dr : dl);
            rw[j] = ir + fb * (swap ? dl : dr);
            xi[2 * j] = dry * il + wet * dl;
            xi[2 * j + 1] = dry * ir + wet * dr;
        }
        i += run;
        w += run;
        rl += run;
        rr += run;
        if (w == cap) w = 0;
        if (rl == cap) rl = 0;
        if (rr == cap) rr = 0;
    }
    s->write = w;
}

// ---- Compressor: peak detector on both sides, a gain curve above the threshold, predelay ----

// a > b ? x : y without a branch (the envelope's choice is a coin toss on real sound).
inline float pick_if_greater(float a, float b, float x, float y) {
    const v4f va = {a}, vb = {b}, vx = {x}, vy = {y};
    return (va > vb ? vx : vy)[0];
}

constexpr int compressor_block = 256;

// log2 and exp2 by short series, to about 1e-7.
inline v4f log2_approx(v4f x) {
    v4i bits;
    std::memcpy(&bits, &x, sizeof bits);
    const v4i exponent = ((bits >> 23) & 0xFF) - 127;
    const v4i mantissa_bits = (bits & 0x7FFFFF) | 0x3F800000;
    v4f m;
    std::memcpy(&m, &mantissa_bits, sizeof m);  // 1 <= m < 2
    const v4i high = m > 1.41421356f;            // -1 where m is halved
    m = high ? m * 0.5f : m;                     // sqrt 0.5 <= m <= sqrt 2
    const v4f s = (m - 1.0f) / (m + 1.0f);
    const v4f s2 = s * s;
    const v4f series = 1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f + s2 * (1.0f / 9.0f))));
    const v4f e = __builtin_convertvector(exponent - high, v4f);
    return e + s * series * float(2.0 / 0.6931471805599453);
}

inline v4f exp2_approx(v4f y) {
    y = y < -126.0f ? v4f{} - 126.0f : y;
    y = y > 126.0f ? v4f{} + 126.0f : y;
    const v4i n = __builtin_convertvector(y + (y < 0.0f ? v4f{} - 0.5f : v4f{} + 0.5f), v4i);  // nearest
    const v4f f = y - __builtin_convertvector(n, v4f);  // -0.5 .. 0.5
    const v4f z = f * 0.6931471805599453f;
    const v4f p =
        1.0f + z * (1.0f + z * (0.5f + z * (1.0f / 6.0f + z * (1.0f / 24.0f + z * (1.0f / 120.0f +
                                                                                   z * (1.0f / 720.0f + z * (1.0f / 5040.0f)))))));
    const v4i scale_bits = (n + 127) << 23;
    v4f scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    return p * scale;
}

// gain[i] = makeup x (env / threshold) ^ -slope above the threshold, else makeup.
void compressor_gains(const CompressorState* s, const float* env, float* gain, int frames) {
    const float inv_threshold = 1.0f / s->threshold;
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        v4f e;
        std::memcpy(&e, env + i, sizeof e);
        const v4i over = e > s->threshold;
        v4f g = v4f{} + s->makeup;
        if (over[0] | over[1] | over[2] | over[3])
            g = over ? s->makeup * exp2_approx(-s->slope * log2_approx(e * inv_threshold)) : g;
        std::memcpy(gain + i, &g, sizeof g);
    }
    if (i < frames) {
        float tail_env[4] = {}, tail_gain[4];
        std::memcpy(tail_env, env + i, sizeof(float) * size_t(frames - i));
        compressor_gains(s, tail_env, tail_gain, 4);
        std::memcpy(gain + i, tail_gain, sizeof(float) * size_t(frames - i));
    }
}

void process_compressor(CompressorState* s, float* x, int frames) {
    float env_buf[compressor_block], gain[compressor_block];
    const float attack = s->attack_coef, attack_in = 1.0f - attack;
    const float release = s->release_coef, release_in = 1.0f - release;
    int32_t w = s->write;
    float env = s->envelope;
    for (int done = 0; done < frames; done += compressor_block) {
        const int n = std::min(compressor_block, frames - done);
        float* xb = x + 2 * done;
        for (int i = 0; i < n; ++i) {
            const float l = std::fabs(xb[2 * i]), r = std::fabs(xb[2 * i + 1]);
            const float level = l > r ? l : r;
            const float rising = attack * env + attack_in * level;
            const float falling = release * env + release_in * level;
            env = pick_if_greater(level, env, rising, falling);
            if (env < 1e-20f) env = 0.0f;
            env_buf[i] = env;
        }
        compressor_gains(s, env_buf, gain, n);
        for (int i = 0; i < n; ++i) {
            s->line[w][0] = xb[2 * i];
            s->line[w][1] = xb[2 * i + 1];
            int32_t r = w - s->delay_frames;
            if (r < 0) r += COMPRESSOR_LOOKAHEAD_FRAMES;
            xb[2 * i] = s->line[r][0] * gain[i];
            xb[2 * i + 1] = s->line[r][1] * gain[i];
            if (++w == COMPRESSOR_LOOKAHEAD_FRAMES) w = 0;
        }
    }
    s->write = w;
    s->envelope = env;
}

// ---- Chorus: a delay swept by a sine or triangle, right side offset in phase ----------------

// Linear read `delay` frames (at least 1) behind the write position.
inline float read_delayed(const float* line, int32_t write, float delay) {
    const int32_t whole = int32_t(delay);
    const float part = delay - float(whole);
    int32_t i1 = write - whole;  // the later of the two frames
    if (i1 < 0) i1 += CHORUS_LINE_FRAMES;
    const int32_t i0 = i1 == 0 ? CHORUS_LINE_FRAMES - 1 : i1 - 1;
    return line[i1] + (line[i0] - line[i1]) * part;
}

inline double triangle_wave(double phase) {
    phase -= std::floor(phase);
    return 4.0 * std::fabs(phase - 0.5) - 1.0;
}

void process_chorus(ChorusState* s, float* x, int frames) {
    float* lines[2] = {s->line[0].data(), s->line[1].data()};
    int32_t w = s->write;
    double phase = s->lfo_phase;
    const bool sine = s->params.waveform != CHORUS_WAVE_TRIANGLE;
    const bool same_sweep = s->phase_offset == 0.0;
    // The sine sweep turns a (cos, sin) pair by the step each frame, set exactly per block.
    double c = std::cos(two_pi * phase), sn = std::sin(two_pi * phase);
    const double rc = s->step_cos, rs = s->step_sin, oc = s->offset_cos, os = s->offset_sin;
    const float centre = s->centre_frames, sweep = s->sweep_frames;
    const float wet = s->wet, dry = s->dry, fb = s->feedback;
    for (int i = 0; i < frames; ++i) {
        double wave[2];
        if (sine) {
            wave[0] = sn;
            wave[1] = same_sweep ? sn : sn * oc + c * os;
            const double nc = c * rc - sn * rs;
            sn = sn * rc + c * rs;
            c = nc;
        } else {
            wave[0] = triangle_wave(phase);
            wave[1] = same_sweep ? wave[0] : triangle_wave(phase + s->phase_offset);
        }
        float delay = centre + sweep * float(wave[0]);
        for (int ch = 0; ch < 2; ++ch) {
            if (ch == 1 && !same_sweep) delay = centre + sweep * float(wave[1]);
            if (delay < 1.0f) delay = 1.0f;
            const float delayed = read_delayed(lines[ch], w, delay);
            const float in = x[2 * i + ch];
            lines[ch][w] = in + fb * delayed;
            x[2 * i + ch] = dry * in + wet * delayed;
        }
        if (++w == CHORUS_LINE_FRAMES) w = 0;
        phase += s->lfo_step;
        if (phase >= 1.0) phase -= 1.0;
    }
    s->write = w;
    s->lfo_phase = phase;
}

// ---- Reverb: two diffusing all-passes into an eight-line feedback delay network ------------

constexpr int reverb_block = 256;

// Input gain on both sides (the dry sound too) and the diffused mono sum for the network.
void diffuse_reverb_input(ReverbState* s, float* x, float* mono_out, int frames) {
    const float g = s->in_gain;
    float* d0 = s->diffuser[0].data();
    float* d1 = s->diffuser[1].data();
    int32_t c0 = s->diffuser_cursor[0], c1 = s->diffuser_cursor[1];
    const int32_t n0 = s->diffuser_length[0], n1 = s->diffuser_length[1];
    for (int i = 0; i < frames; ++i) {
        const float il = x[2 * i] * g, ir = x[2 * i + 1] * g;
        x[2 * i] = il;
        x[2 * i + 1] = ir;
        float mono = 0.5f * (il + ir);
        float y = -REVERB_DIFFUSER_COEF * mono + d0[c0];
        d0[c0] = mono + REVERB_DIFFUSER_COEF * y;
        if (++c0 == n0) c0 = 0;
        mono = y;
        y = -REVERB_DIFFUSER_COEF * mono + d1[c1];
        d1[c1] = mono + REVERB_DIFFUSER_COEF * y;
        if (++c1 == n1) c1 = 0;
        mono_out[i] = y;
    }
    s->diffuser_cursor[0] = c0;
    s->diffuser_cursor[1] = c1;
}

inline v4f load4(const float* p) {
    v4f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, v4f v) { std::memcpy(p, &v, sizeof v); }
inline float lane_sum(v4f v) { return (v[0] + v[1]) + (v[2] + v[3]); }

// The network over `frames` frames during which no line's cursor wraps: lines 0..3 and 4..7
// side by side. Adds the reverberation to the (already scaled) frames.
void run_reverb_network(ReverbState* s, const float* mono, float* x, int frames) {
    float* p[REVERB_LINES];
    for (int k = 0; k < REVERB_LINES; ++k) p[k] = s->line[k].data() + s->cursor[k];
    const v4f direct0 = load4(s->direct), direct1 = load4(s->direct + 4);
    const v4f shelf0 = load4(s->shelf), shelf1 = load4(s->shelf + 4);
    v4f lp0 = load4(s->lowpass), lp1 = load4(s->lowpass + 4);
    v4f last0 = load4(s->last), last1 = load4(s->last + 4);
    const float pole = s->lowpass_pole, lg = s->lowpass_gain;
    const float out_gain = s->wet_gain * REVERB_OUTPUT_SCALE;
    // Sign patterns: the sides share no line in phase; odd lines take the input inverted.
    const v4f left_signs = {1.0f, 1.0f, -1.0f, -1.0f};
    const v4f right_signs = {1.0f, -1.0f, 1.0f, -1.0f};
    for (int i = 0; i < frames; ++i) {
        const v4f o0 = {p[0][i], p[1][i], p[2][i], p[3][i]};
        const v4f o1 = {p[4][i], p[5][i], p[6][i], p[7][i]};
        lp0 = lg * (o0 + last0) + pole * lp0;
        lp1 = lg * (o1 + last1) + pole * lp1;
        last0 = o0;
        last1 = o1;
        const v4f fed0 = direct0 * o0 + shelf0 * lp0;
        const v4f fed1 = direct1 * o1 + shelf1 * lp1;
        // Householder feedback: lossless, every line feeds every other.
        const float h = lane_sum(fed0 + fed1) * (2.0f / REVERB_LINES);
        const float in = mono[i] * REVERB_INPUT_SCALE;
        const v4f add = right_signs * in - h;
        const v4f w0 = fed0 + add, w1 = fed1 + add;
        p[0][i] = w0[0];
        p[1][i] = w0[1];
        p[2][i] = w0[2];
        p[3][i] = w0[3];
        p[4][i] = w1[0];
        p[5][i] = w1[1];
        p[6][i] = w1[2];
        p[7][i] = w1[3];
        const float wet_l = lane_sum((o0 + o1) * left_signs);
        const float wet_r = lane_sum((o0 + o1) * right_signs);
        x[2 * i] += out_gain * wet_l;
        x[2 * i + 1] += out_gain * wet_r;
    }
    for (int k = 0; k < 4; ++k) {
        s->lowpass[k] = std::fabs(lp0[k]) < 1e-20f ? 0.0f : lp0[k];
        s->lowpass[k + 4] = std::fabs(lp1[k]) < 1e-20f ? 0.0f : lp1[k];
        s->last[k] = last0[k];
        s->last[k + 4] = last1[k];
    }
    for (int k = 0; k < REVERB_LINES; ++k) {
        s->cursor[k] += frames;
        if (s->cursor[k] == s->length[k]) s->cursor[k] = 0;
    }
}

void process_reverb(ReverbState* s, float* x, int frames) {
    float mono[reverb_block];
    for (int done = 0; done < frames; done += reverb_block) {
        const int n = std::min(reverb_block, frames - done);
        float* xb = x + 2 * done;
        diffuse_reverb_input(s, xb, mono, n);
        for (int i = 0; i < n;) {
            int run = n - i;
            for (int k = 0; k < REVERB_LINES; ++k) run = std::min(run, s->length[k] - s->cursor[k]);
            run_reverb_network(s, mono + i, xb + 2 * i, run);
            i += run;
        }
    }
}

void process_one(SoundEffect* e, float* samples, int frames) {
    switch (e->kind) {
    case SoundEffectKind::ParamEq: process_eq(&e->eq, samples, frames); break;
    case SoundEffectKind::Echo: process_echo(&e->echo, samples, frames); break;
    case SoundEffectKind::Compressor: process_compressor(&e->compressor, samples, frames); break;
    case SoundEffectKind::Chorus: process_chorus(&e->chorus, samples, frames); break;
    case SoundEffectKind::Reverb: process_reverb(&e->reverb, samples, frames); break;
    }
}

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

bool reverb_params_valid(const ReverbParams& p) {
    return in_range(p.in_gain, REVERB_IN_GAIN_MIN, 0.0f) && in_range(p.reverb_mix, -96.0f, 0.0f) &&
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
    s->neutral = p.gain == 0.0f;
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
    s->threshold = db_to_gain(p.threshold);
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
    s->step_cos = std::cos(two_pi * s->lfo_step);
    s->step_sin = std::sin(two_pi * s->lfo_step);
    s->offset_cos = std::cos(two_pi * s->phase_offset);
    s->offset_sin = std::sin(two_pi * s->phase_offset);
    if (p.phase == 2) {  // exactly the left sweep
        s->offset_cos = 1.0;
        s->offset_sin = 0.0;
    }
}

void apply_reverb(ReverbState* s, const ReverbParams& p) {
    s->params = p;
    s->in_gain = db_to_gain(p.in_gain);
    s->wet_gain = db_to_gain(p.reverb_mix);
    const double t60_frames = double(p.reverb_time) * SOUND_RATE / 1000.0;
    const double hf_frames = t60_frames * double(p.high_freq_rt_ratio);
    for (int k = 0; k < REVERB_LINES; ++k) {
        // Each pass through line k takes off length / time of the 60 dB: at low frequencies
        // in the reverb time, at the highest in the high-frequency time.
        const double low = std::pow(10.0, -3.0 * s->length[k] / t60_frames);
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
            e->reverb.last[k] = 0.0f;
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
        for (auto& line : e->echo.line) line.assign(ECHO_LINE_FRAMES, 0.0f);
        apply_echo(&e->echo, EchoParams{});
        break;
    case SoundEffectKind::Compressor:
        apply_compressor(&e->compressor, CompressorParams{});
        break;
    case SoundEffectKind::Chorus:
        for (auto& line : e->chorus.line) line.assign(CHORUS_LINE_FRAMES, 0.0f);
        apply_chorus(&e->chorus, ChorusParams{});
        break;
    case SoundEffectKind::Reverb:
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
    clear_sound_effect(e);
}

void process_sound_effect(SoundEffect* e, float* samples, int frames) {
    if (frames > 0) process_one(e, samples, frames);
}

void process_sound_effect_chain(SoundEffect* const* effects, int count, float* samples, int frames,
                                int64_t* kind_ns) {
    if (frames <= 0) return;
    for (int i = 0; i < count; ++i) {
        SoundEffect* e = effects[i];
        const int64_t start = kind_ns ? now_ns() : 0;
        const bool pair = e->kind == SoundEffectKind::ParamEq && i + 1 < count &&
                          effects[i + 1]->kind == SoundEffectKind::ParamEq;
        if (pair) {
            process_eq_pair(&e->eq, &effects[i + 1]->eq, samples, frames);
            ++i;
        } else {
            process_one(e, samples, frames);
        }
        if (kind_ns) kind_ns[int(e->kind)] += now_ns() - start;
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
