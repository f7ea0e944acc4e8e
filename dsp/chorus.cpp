// Effect DSP: the chorus.
#include "dsp/effect_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp::detail {

// ---- Chorus: a delay swept by a sine or triangle, right side offset in phase ----------------

namespace {

inline double triangle_wave(double phase) {
    phase -= std::floor(phase);
    return 4.0 * std::fabs(phase - 0.5) - 1.0;
}

// Where a delay of `delay` frames (at least 1) reads: between the frames `whole` and
// `whole` + 1 behind the write position. Each line holds its frames twice over (written at
// w and w + CHORUS_LINE_FRAMES), so a read back from the upper copy never wraps.
struct DelayTap {
    int32_t later;
    float part;
};

inline DelayTap delay_tap(int32_t w, float delay) {
    if (delay < 1.0f) delay = 1.0f;
    const int32_t whole = int32_t(delay);
    return {w + CHORUS_LINE_FRAMES - whole, delay - float(whole)};
}

// One side: reads its line at the tap, feeds back into it and mixes.
inline float chorus_side(float* line, int32_t w, const DelayTap& t, float in, float wet, float dry, float fb) {
    const float later = line[t.later];
    const float delayed = later + (line[t.later - 1] - later) * t.part;
    const float fed = in + fb * delayed;
    line[w] = fed;
    line[w + CHORUS_LINE_FRAMES] = fed;
    return dry * in + wet * delayed;
}

constexpr int chorus_block = 256;

// The shared sweep's delays for `n` frames (a multiple of four, rounded up) from a
// (cos, sin) pair set exactly: four pairs side by side, each turned four steps at a time.
#if defined(__x86_64__)
// The turning of chorus_delays with the four pairs in one vector.
__attribute__((target("avx2"))) void turn_chorus_delays_avx2(const double* seed_c, const double* seed_s, double r4c,
                                                             double r4s, float centre_frames, float sweep_frames,
                                                             float* delay, int n) {
    v4d c, sn;
    std::memcpy(&c, seed_c, sizeof c);
    std::memcpy(&sn, seed_s, sizeof sn);
    const v4f centre = v4f{} + centre_frames, sweep = v4f{} + sweep_frames;
    for (int j = 0; j < n; j += 4) {
        store4(delay + j, centre + sweep * __builtin_convertvector(sn, v4f));
        const v4d next = c * r4c - sn * r4s;
        sn = sn * r4c + c * r4s;
        c = next;
    }
}
#endif

void chorus_delays(const ChorusState* s, double c, double sn, float* delay, int n) {
    const double rc = s->step_cos, rs = s->step_sin;
    const double c2 = rc * rc - rs * rs, s2 = 2.0 * rc * rs;
    const double r4c = c2 * c2 - s2 * s2, r4s = 2.0 * c2 * s2;
    double seed_c[4], seed_s[4];
    for (int k = 0; k < 4; ++k) {
        seed_c[k] = c;
        seed_s[k] = sn;
        const double nc = c * rc - sn * rs;
        sn = sn * rc + c * rs;
        c = nc;
    }
#if defined(__x86_64__)
    if (vector_level() >= 1) {
        turn_chorus_delays_avx2(seed_c, seed_s, r4c, r4s, s->centre_frames, s->sweep_frames, delay, n);
        return;
    }
#endif
    v2d c01 = {seed_c[0], seed_c[1]}, s01 = {seed_s[0], seed_s[1]};
    v2d c23 = {seed_c[2], seed_c[3]}, s23 = {seed_s[2], seed_s[3]};
    const v4f centre = v4f{} + s->centre_frames, sweep = v4f{} + s->sweep_frames;
    for (int j = 0; j < n; j += 4) {
        const v4f sines = {float(s01[0]), float(s01[1]), float(s23[0]), float(s23[1])};
        store4(delay + j, centre + sweep * sines);
        const v2d n01 = c01 * r4c - s01 * r4s, n23 = c23 * r4c - s23 * r4s;
        s01 = s01 * r4c + c01 * r4s;
        s23 = s23 * r4c + c23 * r4s;
        c01 = n01;
        c23 = n23;
    }
}

// Four frames of one side whose taps lie at least four frames back: the two frames around
// each tap, read as runs where the four share the whole part of their delay.
inline v4f chorus_taps(const float* line, int32_t at, v4i whole, v4f part) {
    v4f later, earlier;
    if (whole[0] == whole[1] && whole[0] == whole[2] && whole[0] == whole[3]) {
        later = load4(line + at - whole[0]);
        earlier = load4(line + at - whole[0] - 1);
    } else {
        for (int k = 0; k < 4; ++k) {
            later[k] = line[at + k - whole[k]];
            earlier[k] = line[at + k - whole[k] - 1];
        }
    }
    return later + (earlier - later) * part;
}

#if defined(__x86_64__)
// The four-frame steps of process_chorus eight frames at once, from the start of a run in
// which the line does not wrap, while all eight taps lie at least eight frames back; the
// same arithmetic frame by frame. Returns the frames done.
__attribute__((target("avx2"))) int chorus_eights_avx2(float* left, float* right, int32_t w, const float* delays,
                                                       float* x, int run, float wet, float dry, float fb) {
    int j = 0;
    for (; j + 8 <= run; j += 8) {
        v8f delay;
        std::memcpy(&delay, delays + j, sizeof delay);
        if (any_lane(v8i(delay < 8.0f))) break;
        const v8i whole = __builtin_convertvector(delay, v8i);
        const v8f part = delay - __builtin_convertvector(whole, v8f);
        const int32_t at = w + j + CHORUS_LINE_FRAMES;
        float* xi = x + 2 * j;
        v8f a, b;
        std::memcpy(&a, xi, sizeof a);
        std::memcpy(&b, xi + 8, sizeof b);
        const v8f in[2] = {__builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14),
                           __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15)};
        const bool same = !any_lane(v8i(whole != whole[0]));
        v8f out[2];
        for (int ch = 0; ch < 2; ++ch) {
            float* line = ch ? right : left;
            v8f later, earlier;
            if (same) {
                std::memcpy(&later, line + at - whole[0], sizeof later);
                std::memcpy(&earlier, line + at - whole[0] - 1, sizeof earlier);
            } else {
                for (int k = 0; k < 8; ++k) {
                    later[k] = line[at + k - whole[k]];
                    earlier[k] = line[at + k - whole[k] - 1];
                }
            }
            const v8f delayed = later + (earlier - later) * part;
            const v8f fed = in[ch] + fb * delayed;
            std::memcpy(line + w + j, &fed, sizeof fed);
            std::memcpy(line + at, &fed, sizeof fed);
            out[ch] = dry * in[ch] + wet * delayed;
        }
        const v8f low = __builtin_shufflevector(out[0], out[1], 0, 8, 1, 9, 2, 10, 3, 11);
        const v8f high = __builtin_shufflevector(out[0], out[1], 4, 12, 5, 13, 6, 14, 7, 15);
        std::memcpy(xi, &low, sizeof low);
        std::memcpy(xi + 8, &high, sizeof high);
    }
    return j;
}
#endif

// The last block's sweep, kept for the next chorus whose sweep stands at the same place with
// the same settings (the tracks' choruses move in step): the delays are a function of these.
struct SweepMemo {
    bool valid;
    double phase, step, step_cos, step_sin;
    float centre, sweep;
    int done, n;
    float delays[chorus_block + 4];
};
thread_local SweepMemo sweep_memo;

// The shared sine sweep's delays for the `n` frames from frame `done` of the block.
void sweep_delays(const ChorusState* s, int done, int n, float* delays) {
    SweepMemo& m = sweep_memo;
    const size_t bytes = sizeof(float) * size_t((n + 3) & ~3);  // what chorus_delays writes
    if (m.valid && m.phase == s->lfo_phase && m.step == s->lfo_step && m.done == done && m.n == n &&
        m.step_cos == s->step_cos && m.step_sin == s->step_sin && m.centre == s->centre_frames &&
        m.sweep == s->sweep_frames) {
        std::memcpy(delays, m.delays, bytes);
        return;
    }
    const double start = two_pi * (s->lfo_phase + s->lfo_step * done);
    chorus_delays(s, std::cos(start), std::sin(start), delays, n);
    m = {true, s->lfo_phase, s->lfo_step, s->step_cos, s->step_sin, s->centre_frames, s->sweep_frames, done, n, {}};
    std::memcpy(m.delays, delays, bytes);
}

}  // namespace

void process_chorus(ChorusState* s, float* x, int frames) {
    float* left = s->line[0].data();
    float* right = s->line[1].data();
    int32_t w = s->write;
    const float centre = s->centre_frames, sweep = s->sweep_frames;
    const float wet = s->wet, dry = s->dry, fb = s->feedback;
    if (s->params.waveform != CHORUS_WAVE_TRIANGLE && s->phase_offset == 0.0) {
        // One sine sweep for both sides, set exactly at the start of each block.
        float delays[chorus_block + 4];
        for (int done = 0; done < frames; done += chorus_block) {
            const int n = std::min(chorus_block, frames - done);
            sweep_delays(s, done, n, delays);
            float* xb = x + 2 * done;
            int i = 0;
            while (i < n) {
                // Four frames at once while their taps all lie at least four frames back (each
                // then reads only frames written before the four) and the line does not wrap.
                const int run = std::min(n - i, CHORUS_LINE_FRAMES - w) & ~3;
                int j = 0;
#if defined(__x86_64__)
                if (vector_level() >= 1)
                    j = chorus_eights_avx2(left, right, w, delays + i, xb + 2 * i, run, wet, dry, fb);
#endif
                for (; j < run; j += 4) {
                    const v4f delay = load4(delays + i + j);
                    const v4i far = delay >= 4.0f;
                    if (!(far[0] & far[1] & far[2] & far[3])) break;
                    const v4i whole = __builtin_convertvector(delay, v4i);
                    const v4f part = delay - __builtin_convertvector(whole, v4f);
                    const int32_t at = w + j + CHORUS_LINE_FRAMES;
                    float* xi = xb + 2 * (i + j);
                    const v4f a = load4(xi), b = load4(xi + 4);
                    const v4f in[2] = {__builtin_shufflevector(a, b, 0, 2, 4, 6),
                                       __builtin_shufflevector(a, b, 1, 3, 5, 7)};
                    v4f out[2];
                    for (int ch = 0; ch < 2; ++ch) {
                        float* line = ch ? right : left;
                        const v4f delayed = chorus_taps(line, at, whole, part);
                        const v4f fed = in[ch] + fb * delayed;
                        store4(line + w + j, fed);
                        store4(line + at, fed);
                        out[ch] = dry * in[ch] + wet * delayed;
                    }
                    store4(xi, __builtin_shufflevector(out[0], out[1], 0, 4, 1, 5));
                    store4(xi + 4, __builtin_shufflevector(out[0], out[1], 2, 6, 3, 7));
                }
                i += j;
                w += j;
                if (w == CHORUS_LINE_FRAMES) w = 0;
                if (j == run && i < n && run > 0) continue;
                // One frame at a time: near the line's end, at the block's tail or a short tap.
                const int single = std::min(n - i, j < run ? 4 : std::max(1, (n - i) & 3));
                for (int k = 0; k < single; ++k, ++i) {
                    const DelayTap t = delay_tap(w, delays[i]);
                    xb[2 * i] = chorus_side(left, w, t, xb[2 * i], wet, dry, fb);
                    xb[2 * i + 1] = chorus_side(right, w, t, xb[2 * i + 1], wet, dry, fb);
                    if (++w == CHORUS_LINE_FRAMES) w = 0;
                }
            }
        }
        s->write = w;
        s->lfo_phase += s->lfo_step * frames;
        s->lfo_phase -= std::floor(s->lfo_phase);
        return;
    }
    // Each side its own sweep.
    double phase = s->lfo_phase;
    for (int i = 0; i < frames; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            const double p = phase + (ch ? s->phase_offset : 0.0);
            const double wave = s->params.waveform == CHORUS_WAVE_TRIANGLE ? triangle_wave(p) : std::sin(two_pi * p);
            const DelayTap t = delay_tap(w, centre + sweep * float(wave));
            x[2 * i + ch] = chorus_side(ch ? right : left, w, t, x[2 * i + ch], wet, dry, fb);
        }
        if (++w == CHORUS_LINE_FRAMES) w = 0;
        phase += s->lfo_step;
        if (phase >= 1.0) phase -= 1.0;
    }
    s->write = w;
    s->lfo_phase = phase;
}

}  // namespace dsp::detail
