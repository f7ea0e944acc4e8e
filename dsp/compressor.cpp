// Effect DSP: the compressor.
#include "dsp/effect_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp::detail {

// ---- Compressor: peak detector on both sides, a gain curve above the threshold, predelay ----

namespace {

// a > b ? x : y without a branch (the envelope's choice is a coin toss on real sound).
inline float pick_if_greater(float a, float b, float x, float y) {
    const v4f va = {a}, vb = {b}, vx = {x}, vy = {y};
    return (va > vb ? vx : vy)[0];
}

constexpr int compressor_block = 256;

// log2 and exp2 by short series, to about 1e-7, of J vectors side by side: each step is
// taken for all of them before the next, so that their chains overlap. V is a vector of
// floats, I the ints of its lanes; every width the same arithmetic lane by lane.
template <class V, class I, int J>
[[gnu::always_inline]] inline void log2_approx_n(V* x) {
    V m[J], e[J];
    I high[J];
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) {
        I bits;
        std::memcpy(&bits, &x[j], sizeof bits);
        const I exponent = ((bits >> 23) & 0xFF) - 127;
        const I mantissa_bits = (bits & 0x7FFFFF) | 0x3F800000;
        std::memcpy(&m[j], &mantissa_bits, sizeof m[j]);  // 1 <= m < 2
        high[j] = m[j] > 1.41421356f;                     // -1 where m is halved
        m[j] = high[j] ? m[j] * 0.5f : m[j];              // sqrt 0.5 <= m <= sqrt 2
        e[j] = __builtin_convertvector(exponent - high[j], V);
    }
    V s[J], s2[J], series[J];
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) {
        s[j] = (m[j] - 1.0f) / (m[j] + 1.0f);
        s2[j] = s[j] * s[j];
        series[j] = 1.0f / 7.0f + s2[j] * (1.0f / 9.0f);
    }
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) series[j] = 1.0f / 5.0f + s2[j] * series[j];
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) series[j] = 1.0f / 3.0f + s2[j] * series[j];
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) x[j] = e[j] + s[j] * (1.0f + s2[j] * series[j]) * float(2.0 / 0.6931471805599453);
}

template <class V, class I, int J>
[[gnu::always_inline]] inline void exp2_approx_n(V* y) {
    V z[J], p[J], scale[J];
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) {
        V v = y[j] < -126.0f ? V{} - 126.0f : y[j];
        v = v > 126.0f ? V{} + 126.0f : v;
        const I n = __builtin_convertvector(v + (v < 0.0f ? V{} - 0.5f : V{} + 0.5f), I);  // nearest
        z[j] = (v - __builtin_convertvector(n, V)) * 0.6931471805599453f;  // from -0.5 .. 0.5
        const I scale_bits = (n + 127) << 23;
        std::memcpy(&scale[j], &scale_bits, sizeof scale[j]);
        p[j] = 1.0f / 720.0f + z[j] * (1.0f / 5040.0f);
    }
    constexpr float coefficients[6] = {1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f};
    for (float c : coefficients) {
#pragma GCC unroll 4
        for (int j = 0; j < J; ++j) p[j] = c + z[j] * p[j];
    }
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) y[j] = p[j] * scale[j];
}

template <int J>
inline void log2_approx(v4f* x) {
    log2_approx_n<v4f, v4i, J>(x);
}
template <int J>
inline void exp2_approx(v4f* y) {
    exp2_approx_n<v4f, v4i, J>(y);
}

#if defined(__x86_64__)
// compressor_gains a vector of V (eight or sixteen lanes) a step, the same gains; returns
// the frames done.
template <class V, class I>
[[gnu::always_inline]] inline int compressor_gains_wide(const CompressorState* s, const float* env, float* gain,
                                                        int frames) {
    constexpr int lanes = int(sizeof(V) / sizeof(float));
    const float inv_threshold = 1.0f / s->threshold;
    int i = 0;
    for (; i + lanes <= frames; i += lanes) {
        V e;
        std::memcpy(&e, env + i, sizeof e);
        const I over = e > s->threshold;
        V g = e * inv_threshold;
        if (any_lane(over)) {
            log2_approx_n<V, I, 1>(&g);
            g = -s->slope * g;
            exp2_approx_n<V, I, 1>(&g);
        }
        const V out = over ? s->makeup * g : V{} + s->makeup;
        std::memcpy(gain + i, &out, sizeof out);
    }
    return i;
}

__attribute__((target("avx2"))) int compressor_gains_avx2(const CompressorState* s, const float* env, float* gain,
                                                          int frames) {
    return compressor_gains_wide<v8f, v8i>(s, env, gain, frames);
}

__attribute__((target("avx2,avx512f,avx512vl"))) int compressor_gains_avx512(const CompressorState* s,
                                                                            const float* env, float* gain,
                                                                            int frames) {
    return compressor_gains_wide<v16f, v16i>(s, env, gain, frames);
}
#endif

// gain[i] = makeup x (env / threshold) ^ -slope above the threshold, else makeup; sixteen
// frames a step.
void compressor_gains(const CompressorState* s, const float* env, float* gain, int frames) {
    const float inv_threshold = 1.0f / s->threshold;
    int i = 0;
#if defined(__x86_64__)
    if (vector_level() == 2)
        i = compressor_gains_avx512(s, env, gain, frames);
    else if (vector_level() == 1)
        i = compressor_gains_avx2(s, env, gain, frames);
#endif
    for (; i + 16 <= frames; i += 16) {
        v4f e[4], g[4];
        v4i over[4];
        bool any = false;
        for (int j = 0; j < 4; ++j) {
            e[j] = load4(env + i + 4 * j);
            over[j] = e[j] > s->threshold;
            any |= (over[j][0] | over[j][1] | over[j][2] | over[j][3]) != 0;
            g[j] = e[j] * inv_threshold;
        }
        if (any) {
            log2_approx<4>(g);
            for (int j = 0; j < 4; ++j) g[j] = -s->slope * g[j];
            exp2_approx<4>(g);
        }
        for (int j = 0; j < 4; ++j) store4(gain + i + 4 * j, over[j] ? s->makeup * g[j] : v4f{} + s->makeup);
    }
    for (; i < frames; i += 4) {
        float tail_env[4] = {};
        std::memcpy(tail_env, env + i, sizeof(float) * size_t(std::min(4, frames - i)));
        v4f e = load4(tail_env);
        const v4i over = e > s->threshold;
        v4f g = e * inv_threshold;
        log2_approx<1>(&g);
        g = -s->slope * g;
        exp2_approx<1>(&g);
        g = over ? s->makeup * g : v4f{} + s->makeup;
        std::memcpy(gain + i, &g, sizeof(float) * size_t(std::min(4, frames - i)));
    }
}

#if defined(__x86_64__)
// A run of compressor_delay eight frames at once; returns the frames done.
__attribute__((target("avx2,avx512f,avx512vl"))) int delay_run_avx512(float* __restrict to, float* __restrict in_line,
                                                                      const float* __restrict out_line,
                                                                      const float* g, int run) {
    int j = 0;
    for (; j + 8 <= run; j += 8) {
        v16f in, out;
        v8f gains;
        std::memcpy(&in, to + 2 * j, sizeof in);
        std::memcpy(&out, out_line + 2 * j, sizeof out);
        std::memcpy(&gains, g + j, sizeof gains);
        out *= __builtin_shufflevector(gains, gains, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
        std::memcpy(to + 2 * j, &out, sizeof out);
        std::memcpy(in_line + 2 * j, &in, sizeof in);
    }
    return j;
}
#endif

int delay_run_wide(float* __restrict to, float* __restrict in_line, const float* __restrict out_line, const float* g,
                   int run) {
#if defined(__x86_64__)
    if (vector_level() == 2) return delay_run_avx512(to, in_line, out_line, g, run);
#endif
    return 0;
}

// The predelay and the gains: each frame goes into the line at the write position and
// leaves it `delay_frames` later, scaled. Worked in runs in which neither position wraps
// and the run writes none of the places it reads. Returns the new write position.
int32_t compressor_delay(CompressorState* s, int32_t w, float* x, const float* gain, int frames) {
    constexpr int32_t cap = COMPRESSOR_LOOKAHEAD_FRAMES;
    const int32_t d = s->delay_frames;
    float* line = reinterpret_cast<float*>(&s->line);  // the whole line, not its first row
    if (d == 0) {
        for (int i = 0; i < frames;) {
            const int run = std::min(frames - i, cap - w);
            std::memcpy(line + 2 * w, x + 2 * i, sizeof(float) * 2 * size_t(run));
            for (int j = 0; j < run; ++j) {
                x[2 * (i + j)] *= gain[i + j];
                x[2 * (i + j) + 1] *= gain[i + j];
            }
            i += run;
            w += run;
            if (w == cap) w = 0;
        }
        return w;
    }
    int32_t r = w - d;
    if (r < 0) r += cap;
    for (int i = 0; i < frames;) {
        const int run = std::min({frames - i, cap - w, cap - r, d, cap - d});
        float* __restrict to = x + 2 * i;
        float* __restrict in_line = line + 2 * w;
        const float* __restrict out_line = line + 2 * r;
        const float* g = gain + i;
        int j = delay_run_wide(to, in_line, out_line, g, run);
        for (; j + 2 <= run; j += 2) {  // two frames at once
            const v4f in = load4(to + 2 * j);
            store4(to + 2 * j, load4(out_line + 2 * j) * v4f{g[j], g[j], g[j + 1], g[j + 1]});
            store4(in_line + 2 * j, in);
        }
        for (; j < run; ++j) {
            const float l = to[2 * j], rt = to[2 * j + 1];
            to[2 * j] = out_line[2 * j] * g[j];
            to[2 * j + 1] = out_line[2 * j + 1] * g[j];
            in_line[2 * j] = l;
            in_line[2 * j + 1] = rt;
        }
        i += run;
        w += run;
        r += run;
        if (w == cap) w = 0;
        if (r == cap) r = 0;
    }
    return w;
}

// Twice the envelope's flush level: an envelope and levels at least this keep it above.
constexpr float compressor_flush_free = 2e-20f;

// level[i] = max(|left|, |right|) of frame i; returns the lowest.
#if defined(__x86_64__)
// The first frames of compressor_levels eight at once; returns the frames done and lowers
// `lowest` to their lowest level.
__attribute__((target("avx2,avx512f,avx512vl"))) int levels_avx512(const float* x, float* level, int frames,
                                                                   float* lowest) {
    v8f low = v8f{} + *lowest;
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        v16f a;
        std::memcpy(&a, x + 2 * i, sizeof a);
        v8f l = __builtin_shufflevector(a, a, 0, 2, 4, 6, 8, 10, 12, 14);
        v8f r = __builtin_shufflevector(a, a, 1, 3, 5, 7, 9, 11, 13, 15);
        l = l < 0.0f ? -l : l;
        r = r < 0.0f ? -r : r;
        const v8f m = l > r ? l : r;
        std::memcpy(level + i, &m, sizeof m);
        low = m < low ? m : low;
    }
    for (int k = 0; k < 8; ++k) *lowest = std::min(*lowest, low[k]);
    return i;
}
#endif

float compressor_levels(const float* x, float* level, int frames) {
    v4f lowest = v4f{} + 1e30f;
    int i = 0;
#if defined(__x86_64__)
    if (vector_level() == 2) {
        float low = 1e30f;
        i = levels_avx512(x, level, frames, &low);
        lowest = v4f{} + low;
    }
#endif
    for (; i + 4 <= frames; i += 4) {
        const v4f a = load4(x + 2 * i), b = load4(x + 2 * i + 4);
        v4f l = __builtin_shufflevector(a, b, 0, 2, 4, 6), r = __builtin_shufflevector(a, b, 1, 3, 5, 7);
        l = l < 0.0f ? -l : l;
        r = r < 0.0f ? -r : r;
        const v4f m = l > r ? l : r;
        store4(level + i, m);
        lowest = m < lowest ? m : lowest;
    }
    float quietest = std::min(std::min(lowest[0], lowest[1]), std::min(lowest[2], lowest[3]));
    for (; i < frames; ++i) {
        const float l = std::fabs(x[2 * i]), r = std::fabs(x[2 * i + 1]);
        level[i] = l > r ? l : r;
        quietest = std::min(quietest, level[i]);
    }
    return quietest;
}

}  // namespace

void process_compressor(CompressorState* s, float* x, int frames) {
    float env_buf[compressor_block], gain[compressor_block];
    const float attack = s->attack_coef, attack_in = 1.0f - attack;
    const float release = s->release_coef, release_in = 1.0f - release;
    int32_t w = s->write;
    float env = s->envelope;
    for (int done = 0; done < frames; done += compressor_block) {
        const int n = std::min(compressor_block, frames - done);
        float* xb = x + 2 * done;
        // Above the envelope the attack's step is the larger of the two when the release is
        // the slower, below it the smaller: the choice is a maximum (or a minimum), no branch.
        const bool slower_release = release >= attack;
        // The levels first; the lowest tells whether the envelope can fall to the flush.
        float quietest = compressor_levels(xb, env_buf, n);
        if (slower_release && env >= compressor_flush_free && quietest >= compressor_flush_free) {
            // The envelope stays between its start and the levels: no flush to zero.
            for (int i = 0; i < n; ++i) {
                const float level = env_buf[i];
                const float rising = attack * env + attack_in * level;
                const float falling = release * env + release_in * level;
                env = rising > falling ? rising : falling;
                env_buf[i] = env;
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const float level = env_buf[i];
                const float rising = attack * env + attack_in * level;
                const float falling = release * env + release_in * level;
                if (slower_release)
                    env = rising > falling ? rising : falling;
                else
                    env = pick_if_greater(level, env, rising, falling);
                if (env < 1e-20f) env = 0.0f;
                env_buf[i] = env;
            }
        }
        compressor_gains(s, env_buf, gain, n);
        w = compressor_delay(s, w, xb, gain, n);
    }
    s->write = w;
    s->envelope = env;
}

// G groups of four compressors over the same number of frames (at most a block), each
// group's envelopes side by side in the lanes of a vector and the groups' recursions stepped
// together: each lane the arithmetic of process_compressor. Where a lane could flush or its
// release is the faster, the groups of four run on their own (and there each alone).
template <int G>
void process_compressors_n(CompressorState* const* s, float* const* x, int frames) {
    constexpr int K = 4 * G;
    float levels[K][compressor_block];
    bool together = frames <= compressor_block;
    // The states first: they settle most groups before any level is taken.
    for (int k = 0; k < K && together; ++k)
        together = s[k]->release_coef >= s[k]->attack_coef && s[k]->envelope >= compressor_flush_free;
    for (int k = 0; k < K && together; ++k) together = compressor_levels(x[k], levels[k], frames) >= compressor_flush_free;
    if (!together) {
        if constexpr (G == 1) {
            for (int k = 0; k < 4; ++k) process_compressor(s[k], x[k], frames);
        } else {
            for (int g = 0; g < G; ++g) process_compressors_n<1>(s + 4 * g, x + 4 * g, frames);
        }
        return;
    }
    v4f attack[G], attack_in[G], release[G], release_in[G], env[G];
    for (int k = 0; k < K; ++k) {
        attack[k / 4][k % 4] = s[k]->attack_coef;
        attack_in[k / 4][k % 4] = 1.0f - s[k]->attack_coef;
        release[k / 4][k % 4] = s[k]->release_coef;
        release_in[k / 4][k % 4] = 1.0f - s[k]->release_coef;
        env[k / 4][k % 4] = s[k]->envelope;
    }
    auto step = [&](int g, v4f level) {
        const v4f rising = attack[g] * env[g] + attack_in[g] * level;
        const v4f falling = release[g] * env[g] + release_in[g] * level;
        env[g] = rising > falling ? rising : falling;
        return env[g];
    };
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        v4f f[G][4];
        for (int g = 0; g < G; ++g) {
            for (int k = 0; k < 4; ++k) f[g][k] = load4(levels[4 * g + k] + i);
            transpose4(f[g][0], f[g][1], f[g][2], f[g][3]);  // f[g][j]: frame i + j of each of the four
        }
        // The groups' recursions step side by side.
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
#pragma GCC unroll 4
            for (int g = 0; g < G; ++g) f[g][j] = step(g, f[g][j]);
        }
        for (int g = 0; g < G; ++g) {
            transpose4(f[g][0], f[g][1], f[g][2], f[g][3]);
            for (int k = 0; k < 4; ++k) store4(levels[4 * g + k] + i, f[g][k]);
        }
    }
    for (; i < frames; ++i) {
        for (int g = 0; g < G; ++g) {
            const v4f e = step(g, v4f{levels[4 * g][i], levels[4 * g + 1][i], levels[4 * g + 2][i], levels[4 * g + 3][i]});
            for (int k = 0; k < 4; ++k) levels[4 * g + k][i] = e[k];
        }
    }
    float gain[compressor_block];
    for (int k = 0; k < K; ++k) {
        s[k]->envelope = env[k / 4][k % 4];
        compressor_gains(s[k], levels[k], gain, frames);
        s[k]->write = compressor_delay(s[k], s[k]->write, x[k], gain, frames);
    }
}

template void process_compressors_n<1>(CompressorState* const* s, float* const* x, int frames);
template void process_compressors_n<4>(CompressorState* const* s, float* const* x, int frames);

}  // namespace dsp::detail
