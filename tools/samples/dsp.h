// The sample generator's DSP blocks: noise, stereo buffers, band-limited oscillators, a
// state-variable filter, envelopes, a room, an echo and the render loop the recipes share.
// Everything is plain double precision and deterministic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace samplegen {

constexpr int k_rate = 44100;
constexpr double k_pi = 3.14159265358979323846;
constexpr double k_two_pi = 2.0 * k_pi;

// ---- Noise ----------------------------------------------------------------------------

// Synthesis noise (xorshift32), seeded per sound so each sample stands alone.
struct Noise {
    uint32_t state;
};

Noise make_noise(uint32_t seed);
// The next value in [-1, 1).
double next_noise(Noise& n);

// ---- Buffers --------------------------------------------------------------------------

struct Stereo {
    std::vector<double> left, right;
};

Stereo make_stereo(int frames);
int frame_count(const Stereo& s);
int seconds_to_frames(double seconds);

// ---- The render loop ------------------------------------------------------------------

struct Frame {
    double left, right;
};

// Fills frames [0, frames) of two spans with frame(t, i), t = i / k_rate seconds.
template <typename FrameFn>
void render_span(double* left, double* right, int frames, FrameFn frame) {
    for (int i = 0; i < frames; ++i) {
        const Frame f = frame(double(i) / k_rate, i);
        left[i] = f.left;
        right[i] = f.right;
    }
}

// A buffer of `seconds` whose frames come from frame(t, i), in frame order.
template <typename FrameFn>
Stereo render(double seconds, FrameFn frame) {
    Stereo s = make_stereo(seconds_to_frames(seconds));
    render_span(s.left.data(), s.right.data(), frame_count(s), frame);
    return s;
}

// ---- Oscillators ----------------------------------------------------------------------

double clampd(double x, double lo, double hi);

struct Osc {
    double phase = 0.0;  // cycles, 0..1
};

// Advances and returns a band-limited saw in [-1, 1].
double saw_step(Osc& o, double hz);
// Band-limited pulse with duty cycle `width`.
double pulse_step(Osc& o, double hz, double width);
double sine_step(Osc& o, double hz);
// A sine of the phase bent by `bend` radians, then the phase advanced (phase modulation).
double phase_modulated_step(Osc& o, double hz, double bend);

// ---- Filter ---------------------------------------------------------------------------

// Topology-preserving state-variable filter.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
    double low = 0.0, band = 0.0, high = 0.0;
};

void svf_step(Svf& f, double x, double cutoff_hz, double q);
double svf_low(Svf& f, double x, double hz, double q);
double svf_band(Svf& f, double x, double hz, double q);
double svf_high(Svf& f, double x, double hz, double q);
double svf_notch(Svf& f, double x, double hz, double q);

// ---- Envelopes and shapes ---------------------------------------------------------------

// Exponential decay with time constant tau (seconds).
double decay(double t, double tau);
// Linear attack then hold.
double attack(double t, double seconds);
// Exponential glide from `from` to `to` with time constant tau.
double glide(double t, double from, double to, double tau);
// A glide from `from` that lands on `to` at `seconds` (a quadratic with a level landing) and
// stays: a tuned drum's pitch, which holds its note from then on.
double settle(double t, double from, double to, double seconds);
double soft_clip(double x);

// ---- Whole-buffer processing ------------------------------------------------------------

// Small stereo room: four combs and two allpasses per side, mixed in at `wet`.
void add_room(Stereo& s, double wet, double size, double damping);
// Feedback echo (ping-pong when `cross` is set), mixed in at `wet`.
void add_echo(Stereo& s, double seconds, double feedback, double wet, bool cross);
// Fades the last `seconds` of the sounding part to zero (before the silent tail).
void fade_out_end(Stereo& s, double seconds);
void scale_to_peak(Stereo& s, double peak);
// One-pole high-pass near 10 Hz.
void remove_dc_span(double* x, size_t count);
void remove_dc(Stereo& s);

// ---- The engine's track tilt and loudness ----------------------------------------------

// A biquad section (direct form I).
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double run(double x);
};

// The engine's peaking EQ: gain in dB, bandwidth in semitones.
Biquad peaking_eq(double center_hz, double semitones, double gain_db);
// Every track ends in a fixed tilt: -9 dB at 80 Hz and +9 dB at 2,500 Hz, 36 semitones
// wide. `amount` 1 applies it; -1 applies its exact inverse (the same sections with the
// gains negated), which samples played on tracks carry so that the tracks sound level.
// `stretch` moves both centres (a source heard `stretch` times lower is shaped here).
void apply_track_tilt(Stereo& s, double amount, double stretch = 1.0);
// K-weighted loudness (LUFS) of the loudest 400 ms block of frames [from, to), blocks every
// 100 ms; a shorter span counts as one block. -200 for silence.
double loudest_block_lufs(const Stereo& s, int from, int to);
// The power mean of loudest_block_lufs over `count` segments of `segment` frames.
double segments_lufs(const Stereo& s, int segment, int count);
double peak_of(const Stereo& s);
// A look-ahead limiter: a smooth gain that keeps every frame within `ceiling`, reaching each
// reduction over `seconds` before and after it.
void limit_peaks(Stereo& s, double ceiling, double seconds);
void scale(Stereo& s, double gain);

// ---- Tuning ---------------------------------------------------------------------------

// The frequency of note `note` on the note table's scale, untruncated (index 0 = A0);
// keyboards follow it so that plain and oscillator notes agree.
double note_hz(int note);

// One oscillator cycle in a 128-frame block: the rate the spectrum builders see as bin 1.
constexpr double k_block_hz = double(k_rate) / 128.0;

}  // namespace samplegen
