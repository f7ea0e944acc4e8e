// The sample generator's DSP blocks.
#include "tools/samples/dsp.h"

#include <algorithm>
#include <cmath>

namespace samplegen {

namespace {

// Band-limited step correction for the oscillators.
double poly_blep(double t, double dt) {
    // For the first sample after a wrap, t/dt lies in [0, 1) and the correction runs from -1 up to
    // 0, smoothing the jump on that side: with dt 0.01 and t 0.005, t/dt is 0.5 and the result is
    // -0.25.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // This is the mirror case for the last sample before a wrap: (t - 1)/dt lies in (-1, 0] and
    // (t' + 1) squared rises from 0 to 1.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The note table's base octave.
const double k_note_base[12] = {27.5, 29.14, 30.87, 32.7, 34.65, 36.71, 38.89, 41.2, 43.65, 46.25, 49.0, 51.5};

}  // namespace

// OR-ing in 1 makes the state odd, so it is never zero; an xorshift state of zero would stay zero
// forever.
Noise make_noise(uint32_t seed) { return Noise{(seed * 2654435761u + 0x9E3779B9u) | 1u}; }

double next_noise(Noise& n) {
    uint32_t x = n.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    n.state = x;
    // Since x is never zero, x / 2^31 lies in (0, 2), so the result stays inside [-1, 1).
    return double(x) / 2147483648.0 - 1.0;
}

Stereo make_stereo(int frames) {
    Stereo s;
    s.left.assign(size_t(frames), 0.0);
    s.right.assign(size_t(frames), 0.0);
    return s;
}

int frame_count(const Stereo& s) { return int(s.left.size()); }

// Rounds half up for positive lengths, so 0.4 s gives 17640 frames and 0.1 s gives 4410.
int seconds_to_frames(double seconds) { return int(seconds * k_rate + 0.5); }

// A NaN input fails both tests and comes back unchanged.
double clampd(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

double saw_step(Osc& o, double hz) {
    // Wrapping first keeps poly_blep's window tests valid even when a caller has set the phase
    // outside [0, 1).
    o.phase -= std::floor(o.phase);
    double dt = hz / k_rate;
    double v = 2.0 * o.phase - 1.0 - poly_blep(o.phase, dt);
    o.phase += dt;
    o.phase -= std::floor(o.phase);
    return v;
}

double pulse_step(Osc& o, double hz, double width) {
    o.phase -= std::floor(o.phase);
    double dt = hz / k_rate;
    double v = o.phase < width ? 1.0 : -1.0;
    v += poly_blep(o.phase, dt);
    // The falling edge sits at `width`, so the second correction is measured from there, shifted
    // by one cycle and wrapped: with width 0.3 and phase 0.35, t2 is 0.05, just after that edge.
    double t2 = o.phase - width + 1.0;
    t2 -= std::floor(t2);
    v -= poly_blep(t2, dt);
    o.phase += dt;
    o.phase -= std::floor(o.phase);
    return v;
}

// A sine has no jumps, so it gets no poly_blep correction.
double sine_step(Osc& o, double hz) {
    double v = std::sin(k_two_pi * o.phase);
    o.phase += hz / k_rate;
    o.phase -= std::floor(o.phase);
    return v;
}

double phase_modulated_step(Osc& o, double hz, double bend) {
    double v = std::sin(k_two_pi * o.phase + bend);
    o.phase += hz / k_rate;
    o.phase -= std::floor(o.phase);
    return v;
}

void svf_step(Svf& f, double x, double cutoff_hz, double q) {
    // The cutoff is kept between 10 Hz and 19845 Hz, because tan(pi * fc / rate) grows without
    // bound as fc nears half the rate.
    double fc = clampd(cutoff_hz, 10.0, k_rate * 0.45);
    double g = std::tan(k_pi * fc / k_rate);
    // The q floor of 0.05 caps the damping k at 20.
    double k = 1.0 / std::max(q, 0.05);
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    // This is a trapezoidal solve of the two integrators; ic1 and ic2 carry state between calls,
    // so each Svf must be stepped once per sample and fed one signal.
    double v3 = x - f.ic2;
    double v1 = a1 * f.ic1 + a2 * v3;
    double v2 = f.ic2 + a2 * f.ic1 + a3 * v3;
    f.ic1 = 2.0 * v1 - f.ic1;
    f.ic2 = 2.0 * v2 - f.ic2;
    f.low = v2;
    f.band = v1;
    f.high = x - k * v1 - v2;
}

// Each of these helpers advances the filter, so calling two of them on the same Svf in one sample
// steps it twice.
double svf_low(Svf& f, double x, double hz, double q) {
    svf_step(f, x, hz, q);
    return f.low;
}
double svf_band(Svf& f, double x, double hz, double q) {
    svf_step(f, x, hz, q);
    return f.band;
}
double svf_high(Svf& f, double x, double hz, double q) {
    svf_step(f, x, hz, q);
    return f.high;
}

// Low plus high equals x - k * band, which is the input with the band removed.
double svf_notch(Svf& f, double x, double hz, double q) {
    svf_step(f, x, hz, q);
    return f.low + f.high;
}

// At t equal to tau the envelope is 1/e, about 0.37.
double decay(double t, double tau) { return std::exp(-t / tau); }

double attack(double t, double seconds) { return t >= seconds ? 1.0 : t / seconds; }

// At t = 0 this returns `from`, and each further tau closes about 63% of the remaining gap.
double glide(double t, double from, double to, double tau) { return to + (from - to) * std::exp(-t / tau); }

// The slope is zero where the curve lands: at half of `seconds` it has covered 75% of the way, to
// + (from - to) * 0.25.
double settle(double t, double from, double to, double seconds) {
    if (t >= seconds) return to;
    double x = 1.0 - t / seconds;
    return to + (from - to) * x * x;
}

double soft_clip(double x) { return std::tanh(x); }

void add_room(Stereo& s, double wet, double size, double damping) {
    static const int comb_len[2][4] = {{1116, 1188, 1277, 1356}, {1139, 1211, 1300, 1379}};
    static const int pass_len[2][2] = {{556, 441}, {579, 464}};
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<double>& x = ch == 0 ? s.left : s.right;
        std::vector<double> out(x.size(), 0.0);
        for (int c = 0; c < 4; ++c) {
            int len = comb_len[ch][c];
            std::vector<double> line(size_t(len), 0.0);
            double store = 0.0;
            int pos = 0;
            for (size_t i = 0; i < x.size(); ++i) {
                double y = line[size_t(pos)];
                // `store` is a one-pole low pass inside the feedback loop, so a higher damping
                // darkens each repeat; at damping 0 the delayed sample passes straight through.
                store = y * (1.0 - damping) + store * damping;
                // Input enters each of the four parallel combs at a quarter, and `size` is the
                // feedback gain that sets how long the tail lasts.
                line[size_t(pos)] = x[i] * 0.25 + store * size;
                out[i] += y;
                if (++pos == len) pos = 0;
            }
        }
        // Two allpasses run in series with gain 0.5; they smear the comb output without colouring
        // its level.
        for (int a = 0; a < 2; ++a) {
            int len = pass_len[ch][a];
            std::vector<double> line(size_t(len), 0.0);
            int pos = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                double b = line[size_t(pos)];
                double y = -out[i] + b;
                line[size_t(pos)] = out[i] + b * 0.5;
                out[i] = y;
                if (++pos == len) pos = 0;
            }
        }
        // `out` is only as long as the input, so any tail past the buffer's end is cut off.
        for (size_t i = 0; i < x.size(); ++i) x[i] += out[i] * wet;
    }
}

void add_echo(Stereo& s, double seconds, double feedback, double wet, bool cross) {
    size_t d = size_t(seconds_to_frames(seconds));
    size_t n = s.left.size();
    std::vector<double> el(n, 0.0), er(n, 0.0);
    // Frames before the delay d get no echo. Each repeat is the delayed dry signal plus `feedback`
    // times the echo from d frames earlier: a 0.055 s delay is 2426 frames.
    for (size_t i = d; i < n; ++i) {
        // With `cross` set, each side is fed by the other side's signal and echo, so the repeats
        // alternate between left and right.
        const std::vector<double>& src_l = cross ? s.right : s.left;
        const std::vector<double>& src_r = cross ? s.left : s.right;
        const std::vector<double>& back_l = cross ? er : el;
        const std::vector<double>& back_r = cross ? el : er;
        el[i] = src_l[i - d] + feedback * back_l[i - d];
        er[i] = src_r[i - d] + feedback * back_r[i - d];
    }
    for (size_t i = 0; i < n; ++i) {
        s.left[i] += el[i] * wet;
        s.right[i] += er[i] * wet;
    }
}

void fade_out_end(Stereo& s, double seconds) {
    // The fade is capped at the buffer length, and it applies to the last n frames of the buffer.
    int n = std::min(seconds_to_frames(seconds), frame_count(s));
    int start = frame_count(s) - n;
    for (int i = 0; i < n; ++i) {
        // This is a raised cosine: the gain for i = n - 1 is exactly 0, and the first frame keeps
        // almost all its level.
        double g = 0.5 + 0.5 * std::cos(k_pi * (i + 1) / n);
        s.left[size_t(start + i)] *= g;
        s.right[size_t(start + i)] *= g;
    }
}

void scale_to_peak(Stereo& s, double peak) {
    double m = peak_of(s);
    // A silent buffer is left as it is, which avoids a division by zero.
    if (m > 0.0) scale(s, peak / m);
}

void remove_dc_span(double* x, size_t count) {
    // The pole is about 0.99858 at 44.1 kHz. A constant input decays to zero, while the first
    // sample passes unchanged because the state starts at zero.
    const double pole = 1.0 - k_two_pi * 10.0 / k_rate;
    double prev_in = 0.0, prev_out = 0.0;
    for (size_t i = 0; i < count; ++i) {
        double y = x[i] - prev_in + pole * prev_out;
        prev_in = x[i];
        prev_out = y;
        x[i] = y;
    }
}

void remove_dc(Stereo& s) {
    remove_dc_span(s.left.data(), s.left.size());
    remove_dc_span(s.right.data(), s.right.size());
}

// The coefficients are already divided by a0, and the filter keeps its history in x1, x2, y1 and
// y2, so each Biquad must filter only one signal.
double Biquad::run(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

namespace {

// Every coefficient is normalised by a0, which lets run() leave out the a0 term.
Biquad biquad(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad q;
    q.b0 = b0 / a0;
    q.b1 = b1 / a0;
    q.b2 = b2 / a0;
    q.a1 = a1 / a0;
    q.a2 = a2 / a0;
    return q;
}

// The loudness weighting: a +4 dB shelf over about 1.7 kHz, then a high pass near 38 Hz.
void k_weight(std::vector<double>& x) {
    const double shelf_hz = 1681.974450955533, shelf_db = 3.999843853973347, shelf_q = 0.7071752369554196;
    const double pass_hz = 38.13547087602444, pass_q = 0.5003270373238773;
    double k = std::tan(k_pi * shelf_hz / k_rate), vh = std::pow(10.0, shelf_db / 20.0);
    double vb = std::pow(vh, 0.4996667741545416);
    // This is a bilinear-transformed high shelf, with vh as the linear gain of the shelf.
    Biquad shelf = biquad(vh + vb * k / shelf_q + k * k, 2.0 * (k * k - vh), vh - vb * k / shelf_q + k * k,
                          1.0 + k / shelf_q + k * k, 2.0 * (k * k - 1.0), 1.0 - k / shelf_q + k * k);
    k = std::tan(k_pi * pass_hz / k_rate);
    // The numerator 1, -2, 1 makes this section a second-order high pass.
    Biquad pass = biquad(1.0, -2.0, 1.0, 1.0 + k / pass_q + k * k, 2.0 * (k * k - 1.0), 1.0 - k / pass_q + k * k);
    for (double& v : x) v = pass.run(shelf.run(v));
}

}  // namespace

Biquad peaking_eq(double center_hz, double semitones, double gain_db) {
    double a = std::pow(10.0, gain_db / 40.0);
    double w0 = k_two_pi * center_hz / k_rate;
    double sw = std::sin(w0), cw = std::cos(w0);
    // The bandwidth in octaves is semitones / 12, so the tilt's 36 semitones span three octaves.
    double alpha = sw * std::sinh(std::log(2.0) / 2.0 * (semitones / 12.0) * w0 / sw);
    // Here a is the square root of the linear gain. Negating gain_db turns a into 1/a, which swaps
    // the numerator and the denominator, so the result is the exact inverse filter.
    return biquad(1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a);
}

void apply_track_tilt(Stereo& s, double amount, double stretch) {
    // Each channel gets fresh sections, so the filter history of the left channel never reaches
    // the right.
    for (std::vector<double>* x : {&s.left, &s.right}) {
        Biquad low = peaking_eq(80.0 * stretch, 36.0, -9.0 * amount);
        Biquad high = peaking_eq(2500.0 * stretch, 36.0, 9.0 * amount);
        for (double& v : *x) v = high.run(low.run(v));
    }
}

double loudest_block_lufs(const Stereo& s, int from, int to) {
    std::vector<double> l(s.left.begin() + from, s.left.begin() + to);
    std::vector<double> r(s.right.begin() + from, s.right.begin() + to);
    k_weight(l);
    k_weight(r);
    // The span is weighted with filters that start from zero, as if silence came before it.
    const int block = seconds_to_frames(0.4), hop = seconds_to_frames(0.1), n = to - from;
    double top = 0.0;
    // The `start == 0` test forces at least one block, even for a span shorter than 400 ms.
    for (int start = 0; start == 0 || start + block <= n; start += hop) {
        double sum = 0.0;
        for (int i = start; i < std::min(n, start + block); ++i) sum += l[size_t(i)] * l[size_t(i)] + r[size_t(i)] * r[size_t(i)];
        // Dividing by the full block length means a short span is averaged over a whole block: a
        // steady 0.2 s signal reads about 3 dB below its 0.4 s value.
        top = std::max(top, sum / block);
    }
    // The -0.691 offset converts mean square power to LUFS; an all-zero span gives -200.
    return top > 0.0 ? -0.691 + 10.0 * std::log10(top) : -200.0;
}

double segments_lufs(const Stereo& s, int segment, int count) {
    double sum = 0.0;
    // Each segment's level is averaged as power: -10 and -20 LUFS give powers of 0.1 and 0.01, a
    // mean of 0.055, which is about -12.6 LUFS. The segments must fit inside the buffer.
    for (int k = 0; k < count; ++k) sum += std::pow(10.0, loudest_block_lufs(s, k * segment, (k + 1) * segment) / 10.0);
    return 10.0 * std::log10(sum / count);
}

double peak_of(const Stereo& s) {
    double m = 0.0;
    for (size_t i = 0; i < s.left.size(); ++i) m = std::max(m, std::max(std::fabs(s.left[i]), std::fabs(s.right[i])));
    return m;
}

void limit_peaks(Stereo& s, double ceiling, double seconds) {
    const int n = frame_count(s), w = std::max(1, seconds_to_frames(seconds));
    std::vector<double> need(static_cast<size_t>(n)), lowest(static_cast<size_t>(n));
    // `need` is the gain each frame requires: with a 0.97 ceiling, a frame peaking at 1.94 needs
    // 0.5.
    for (int i = 0; i < n; ++i) {
        double m = std::max(std::fabs(s.left[size_t(i)]), std::fabs(s.right[size_t(i)]));
        need[size_t(i)] = m > ceiling ? ceiling / m : 1.0;
    }
    // The lowest need within w frames either side (a queue of rising minima), then its mean
    // over the same span: the mean at i only takes values that already meet frame i's need.
    std::vector<int> queue;
    size_t head = 0;
    // `next` admits frames up to i + w. The queue keeps rising needs from head onward, so
    // queue[head] always holds the window's minimum.
    for (int i = 0, next = 0; i < n; ++i) {
        for (; next <= std::min(n - 1, i + w); ++next) {
            while (queue.size() > head && need[size_t(queue.back())] >= need[size_t(next)]) queue.pop_back();
            queue.push_back(next);
        }
        while (queue[head] < i - w) ++head;
        lowest[size_t(i)] = need[size_t(queue[head])];
    }
    // Prefix sums make each window's sum cost constant time.
    std::vector<double> sums(size_t(n) + 1, 0.0);
    for (int i = 0; i < n; ++i) sums[size_t(i) + 1] = sums[size_t(i)] + lowest[size_t(i)];
    for (int i = 0; i < n; ++i) {
        int lo = i - w, hi = i + w;
        double sum = sums[size_t(std::min(n, hi + 1))] - sums[size_t(std::max(0, lo))];
        // Past either end the edge values stand in (they cover frames w either side too).
        sum += std::max(0, -lo) * lowest.front() + std::max(0, hi + 1 - n) * lowest.back();
        // With 0.003 s, w is 132 frames, so each gain change is spread over 265 frames.
        double g = sum / (2 * w + 1);
        s.left[size_t(i)] *= g;
        s.right[size_t(i)] *= g;
    }
}

void scale(Stereo& s, double gain) {
    for (size_t i = 0; i < s.left.size(); ++i) {
        s.left[i] *= gain;
        s.right[i] *= gain;
    }
}

// The table gives the lowest octave, and each further 12 notes doubles the frequency: note 12 is
// 27.5 × 2 = 55 Hz.
double note_hz(int note) { return k_note_base[note % 12] * double(1 << (note / 12)); }

}  // namespace samplegen
