// The 33 instruments of the music machine.
//
// Plain notes play a sample as recorded, so pitched parts use "keyboards": one note per
// fixed-length segment, chosen by the note's fine offset (k x 44,100 samples for 0.5 s
// segments, k x 88,200 for 1 s). Oscillator notes take their pitch from the note table and
// read the "sources" below: spectra, envelopes and fixed 16-bit values near the start.
//
//  #  name              kind                 root / layout
//  1  kick              drum                 A (55 Hz)
//  2  snare             drum
//  3  closed hat        drum
//  4  open hat          drum
//  5  clap              drum
//  6  snare B           drum (second kit)    body on G (196 Hz)
//  7  tom               drum                 D (146.8 Hz)
//  8  rimshot           percussion
//  9  shaker            percussion
// 10  crash             cymbal
// 11  kick B            drum (second kit)    G (49 Hz)
// 12  conga             percussion           A (220 Hz)
// 13  fm bass           keyboard 0.5 s       24 notes from note 19 (E2, 82.4 Hz)
// 14  acid bass         keyboard 0.5 s       24 notes from note 19 (E2)
// 15  pluck             keyboard 0.5 s       24 notes from note 39 (C4)
// 16  e-piano           keyboard 0.5 s       24 notes from note 39 (C4)
// 17  marimba           keyboard 0.5 s       24 notes from note 39 (C4)
// 18  saw lead          keyboard 1.0 s       24 notes from note 39 (C4)
// 19  square lead       keyboard 1.0 s       24 notes from note 39 (C4)
// 20  chord stab        keyboard 0.5 s       minor triads on notes 27..38, then major triads
// 21  pad source        oscillator source    spectrum types 1, 2, 4, 5
// 22  pluck source      oscillator source    spectrum types 2, 3
// 23  bass source       oscillator source    spectrum types 2, 3
// 24  lead source       oscillator source    spectrum types 2, 3, 5
// 25  arp source        oscillator source    re-pitch types 6, 7 (minor pentatonic steps)
// 26  formula source A  oscillator source    formula types 13-26, 35-39, 48-52 (mellow)
// 27  formula source B  oscillator source    formula types (bright)
// 28  bank source       oscillator source    bank types 8-12, 29-34, 40-43 (table 27)
// 29  chooser source    oscillator source    chooser types 27, 28, 44-47
// 30  riser             effect
// 31  closed hat B      drum (second kit)
// 32  open hat B        drum (second kit)
// 33  cowbell           percussion (second kit) D and A
//
// The sounds played as recorded (1-20, 30-33) carry the inverse of the tracks' fixed tilt
// and measure -18 LUFS through it (the loudest 400 ms; keyboards per note). Kicks,
// percussion and leads (1, 7, 8, 11, 12, 18, 19, 33) are made for even tracks; snares, claps
// and basses (2, 5, 6, 13, 14) for odd ones (see k_echo_skew).
#include <algorithm>
#include <cmath>

#include "tools/samples/dsp.h"
#include "tools/samples/recipes.h"
#include "tools/samples/source_values.h"

namespace samplegen {

namespace {

constexpr int k_preroll = 640;  // quiet frames that carry the values of formula sources

// ---- Drums ----------------------------------------------------------------------------

// Six detuned square waves: the metal of hats and cymbals.
double metal_step(Osc* osc, double scale) {
    static const double hz[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    double v = 0.0;
    for (int i = 0; i < 6; ++i) v += pulse_step(osc[i], hz[i] * scale, 0.5);
    return v / 6.0;
}

// The engine fades every note in over its first 256 frames: kicks start after a short lead
// of silence, so that their attack arrives nearly whole.
constexpr double k_kick_lead = 160.0 / k_rate;

// Each track's echo delays one channel 132 frames (3 ms) more than the other: the right on
// even tracks, the left on odd ones. Sounds with a low body carry the opposite skew so that
// they leave their track centred (and keep their level in mono); they are made for tracks of
// one parity: kicks, percussion and leads for even tracks, snares, claps and basses for odd ones.
constexpr int k_echo_skew = 132;
enum class Track { any, even, odd };

// Delays one channel of frames [0, frames) by k_echo_skew frames (what falls off the end is dropped).
void skew_channel(double* x, int frames) {
    for (int i = frames - 1; i >= 0; --i) x[i] = i >= k_echo_skew ? x[i - k_echo_skew] : 0.0;
}

// A one-shot's skew for its tracks: one more channel's worth of frames at the end.
void skew_for(Stereo& s, Track track) {
    if (track == Track::any) return;
    s.left.resize(s.left.size() + k_echo_skew, 0.0);
    s.right.resize(s.right.size() + k_echo_skew, 0.0);
    skew_channel(track == Track::even ? s.left.data() : s.right.data(), frame_count(s));
}

// A kick: a sine gliding down to `to_hz`, a beater click and a thump of low noise.
struct KickShape {
    double from_hz, to_hz, glide_seconds;
    double body_tau, seconds;
    double click, thump, drive;
    uint32_t seed;
};

Stereo make_kick(const KickShape& k) {
    Noise n = make_noise(k.seed);
    Osc body;
    Svf click, thump;
    Stereo s = render(k.seconds + k_kick_lead, [&](double t_all, int) -> Frame {
        if (t_all < k_kick_lead) return {0.0, 0.0};
        double t = t_all - k_kick_lead;
        double hz = settle(t, k.from_hz, k.to_hz, k.glide_seconds);
        double noise = next_noise(n);
        double v = sine_step(body, hz) * decay(t, k.body_tau) * attack(t, 0.0006);
        v += svf_band(click, noise, 3200.0, 0.9) * decay(t, 0.006) * k.click;
        v += svf_low(thump, noise, 400.0, 0.7) * decay(t, 0.03) * k.thump;
        v = soft_clip(k.drive * v) / soft_clip(k.drive);
        return {v, v};
    });
    fade_out_end(s, 0.06);
    return s;
}

Stereo make_snare() {
    Noise n = make_noise(2);
    Osc a, b;
    Svf hl, hr, body;
    Stereo s = render(0.35, [&](double t, int) -> Frame {
        double tone = 0.6 * sine_step(a, settle(t, 240.0, 196.0, 0.04)) * decay(t, 0.06) +
                      0.35 * sine_step(b, 293.7) * decay(t, 0.04);
        double common = next_noise(n);
        double wl = svf_high(hl, common * 0.8 + next_noise(n) * 0.2, 1400.0, 0.7);
        double wr = svf_high(hr, common * 0.8 + next_noise(n) * 0.2, 1400.0, 0.7);
        double body_noise = svf_band(body, common, 4000.0, 0.8) * 0.3;
        double env = decay(t, 0.13) * attack(t, 0.001);
        return {soft_clip(1.4 * (0.6 * tone + (0.8 * wl + body_noise) * env)),
                soft_clip(1.4 * (0.6 * tone + (0.8 * wr + body_noise) * env))};
    });
    fade_out_end(s, 0.05);
    return s;
}

Stereo make_hat(double seconds, double tau, uint32_t seed, double tone) {
    Noise n = make_noise(seed);
    Osc metal[6];
    Svf bl, br, hl, hr, hl2, hr2;
    Stereo s = render(seconds, [&](double t, int) -> Frame {
        double m = metal_step(metal, tone);
        double common = next_noise(n);
        double env = decay(t, tau) * attack(t, 0.0005);
        double xl = m * 0.7 + (0.7 * common + 0.3 * next_noise(n)) * 0.5;
        double xr = m * 0.7 + (0.7 * common + 0.3 * next_noise(n)) * 0.5;
        // Two high passes keep the metal's low partials (off every key) out.
        double yl = svf_high(hl2, svf_high(hl, svf_band(bl, xl, 10000.0, 0.8), 7000.0, 0.7), 6000.0, 0.7);
        double yr = svf_high(hr2, svf_high(hr, svf_band(br, xr, 10500.0, 0.8), 7000.0, 0.7), 6000.0, 0.7);
        return {yl * env, yr * env};
    });
    fade_out_end(s, std::min(0.03, seconds * 0.3));
    return s;
}

Stereo make_clap() {
    Noise n = make_noise(5);
    Svf bl, br;
    Stereo s = render(0.35, [&](double t, int) -> Frame {
        double env = 0.0;
        for (int k = 0; k < 4; ++k) {
            double tk = t - 0.0105 * k;
            if (tk >= 0.0) env = std::max(env, (k == 3 ? 1.0 : 0.85) * decay(tk, k == 3 ? 0.11 : 0.006));
        }
        double c = next_noise(n);
        double xl = c * 0.75 + next_noise(n) * 0.25;
        double xr = c * 0.75 + next_noise(n) * 0.25;
        double l = svf_band(bl, xl, 1174.7, 1.4) * env;  // its ring on D
        double r = svf_band(br, xr, 1174.7, 1.4) * env;
        return {l, r};
    });
    fade_out_end(s, 0.05);
    return s;
}

Stereo make_tom(double hz, double seconds, uint32_t seed) {
    Noise n = make_noise(seed);
    Osc body, over;
    Svf hit;
    Stereo s = render(seconds, [&](double t, int) -> Frame {
        double f = settle(t, hz * 1.4, hz, 0.05);
        double v = sine_step(body, f) * decay(t, 0.24) + 0.15 * sine_step(over, f * 1.5) * decay(t, 0.08);
        v += svf_band(hit, next_noise(n), 2500.0, 0.9) * decay(t, 0.01) * 0.3;
        v = soft_clip(1.3 * v * attack(t, 0.0008));
        return {v, v};
    });
    fade_out_end(s, 0.06);
    return s;
}

Stereo make_rimshot() {
    Noise n = make_noise(8);
    Osc a, b;
    Svf h;
    Stereo s = render(0.08, [&](double t, int) -> Frame {
        double v = 0.7 * sine_step(a, 1760.0) * decay(t, 0.012) + 0.6 * sine_step(b, 440.0) * decay(t, 0.02);
        v += svf_high(h, next_noise(n), 3000.0, 0.7) * decay(t, 0.004);
        v = soft_clip(1.5 * v);
        return {v, v};
    });
    fade_out_end(s, 0.01);
    return s;
}

Stereo make_shaker() {
    Noise n = make_noise(9);
    Svf hl, hr;
    Stereo s = render(0.14, [&](double t, int) -> Frame {
        double env = t < 0.025 ? (t / 0.025) * (t / 0.025) : decay(t - 0.025, 0.035);
        double c = next_noise(n);
        double l = svf_high(hl, c * 0.6 + next_noise(n) * 0.4, 6000.0, 0.8) * env;
        double r = svf_high(hr, c * 0.6 + next_noise(n) * 0.4, 6500.0, 0.8) * env;
        return {l, r};
    });
    fade_out_end(s, 0.02);
    return s;
}

Stereo make_crash() {
    Noise n = make_noise(10);
    Osc ml[6], mr[6];
    Svf hl, hr, hl2, hr2, ll, lr;
    Stereo s = render(1.8, [&](double t, int) -> Frame {
        double env = decay(t, 0.5) * attack(t, 0.001) * (1.0 + 0.6 * decay(t, 0.03));
        double xl = metal_step(ml, 2.3) * 0.6 + next_noise(n) * 0.6;
        double xr = metal_step(mr, 2.37) * 0.6 + next_noise(n) * 0.6;
        double cutoff = glide(t, 14000.0, 8000.0, 0.4);
        // Two high passes keep the metal's partials under 4 kHz (off every key) out.
        double l = svf_low(ll, svf_high(hl2, svf_high(hl, xl, 4000.0, 0.7), 4500.0, 0.7), cutoff, 0.7) * env;
        double r = svf_low(lr, svf_high(hr2, svf_high(hr, xr, 4000.0, 0.7), 4500.0, 0.7), cutoff, 0.7) * env;
        return {l, r};
    });
    fade_out_end(s, 0.3);
    return s;
}

Stereo make_conga() {
    Noise n = make_noise(12);
    Osc body;
    Svf slap;
    Stereo s = render(0.3, [&](double t, int) -> Frame {
        double v = sine_step(body, settle(t, 257.0, 220.0, 0.02)) * decay(t, 0.1);
        v += svf_band(slap, next_noise(n), 2000.0, 1.2) * decay(t, 0.008) * 0.6;
        v = soft_clip(1.2 * v * attack(t, 0.0005));
        return {v * 0.9, v};
    });
    fade_out_end(s, 0.04);
    return s;
}

// ---- The second kit: drier and brighter, its tones on G, D and A -----------------------

Stereo make_snare_b() {
    Noise n = make_noise(206);
    Osc a, b;
    Svf ll, lr, hl, hr;
    Stereo s = render(0.3, [&](double t, int) -> Frame {
        double tone = 0.55 * sine_step(a, settle(t, 230.0, 196.0, 0.025)) * decay(t, 0.045) +
                      0.3 * sine_step(b, 587.3) * decay(t, 0.02);
        double common = next_noise(n);
        double env = decay(t, 0.075) * attack(t, 0.0008);
        double xl = common * 0.7 + next_noise(n) * 0.3, xr = common * 0.7 + next_noise(n) * 0.3;
        double wl = svf_low(ll, svf_high(hl, xl, 700.0, 0.7), 9000.0, 0.9);
        double wr = svf_low(lr, svf_high(hr, xr, 760.0, 0.7), 9000.0, 0.9);
        return {soft_clip(1.6 * (tone + 0.9 * wl * env)), soft_clip(1.6 * (tone + 0.9 * wr * env))};
    });
    add_room(s, 0.12, 0.6, 0.5);
    fade_out_end(s, 0.05);
    return s;
}

// Hats of noise ring-modulated by two high sines: glassier than the square-wave metal.
Stereo make_hat_b(double seconds, double tau, uint32_t seed) {
    Noise n = make_noise(seed);
    Osc ra, rb;
    Svf hl, hr, pl, pr;
    Stereo s = render(seconds, [&](double t, int) -> Frame {
        double ring = sine_step(ra, 7040.0) * sine_step(rb, 9397.3);  // their difference on D
        double common = next_noise(n);
        double env = decay(t, tau) * attack(t, 0.0004);
        double xl = ring * 0.5 + common * 0.6 + next_noise(n) * 0.4;
        double xr = ring * 0.5 + common * 0.6 + next_noise(n) * 0.4;
        double yl = svf_high(hl, svf_band(pl, xl, 12000.0, 0.6), 8500.0, 0.7);
        double yr = svf_high(hr, svf_band(pr, xr, 12500.0, 0.6), 8500.0, 0.7);
        return {yl * env, yr * env};
    });
    fade_out_end(s, std::min(0.03, seconds * 0.3));
    return s;
}

// A cowbell of two band-passed squares a fifth apart (D and A).
Stereo make_cowbell() {
    Osc a, b;
    Svf bl, br;
    Stereo s = render(0.3, [&](double t, int) -> Frame {
        double x = 0.6 * pulse_step(a, 587.3, 0.5) + 0.5 * pulse_step(b, 880.0, 0.5);
        double env = attack(t, 0.0005) * (0.65 * decay(t, 0.02) + 0.35 * decay(t, 0.12));
        double l = svf_band(bl, x, 900.0, 1.5) * env;
        double r = svf_band(br, x, 900.0, 1.5) * env;
        return {l, r * 0.95};
    });
    fade_out_end(s, 0.04);
    return s;
}

// ---- Keyboards ------------------------------------------------------------------------

// Renders one note of a keyboard: fills frames [0, frames) of the left and right spans.
typedef void (*NoteRenderer)(double* left, double* right, int frames, double hz, int index);

// Gate applied to a segment: full, then a short release that reaches zero `guard` frames
// before the segment ends.
void apply_segment_gate(double* left, double* right, int frames, double release_seconds) {
    const int guard = 512;
    int stop = frames - guard;
    int rel = seconds_to_frames(release_seconds);
    for (int i = 0; i < frames; ++i) {
        double g = 1.0;
        if (i >= stop) {
            g = 0.0;
        } else if (i >= stop - rel) {
            double x = double(stop - i) / rel;
            g = 0.5 - 0.5 * std::cos(k_pi * x);
        }
        left[i] *= g;
        right[i] *= g;
    }
}

// Keyboards that carry the mix's presence (leads, arps, stabs) keep `lift_kept` of the
// track's tilt (in dB), the others none.
Stereo make_keyboard(int first_note, int count, double segment_seconds, double release_seconds,
                     NoteRenderer render_note, Track track = Track::any, double lift_kept = 0.0) {
    int seg = seconds_to_frames(segment_seconds);
    Stereo s = make_stereo(seg * count);
    for (int k = 0; k < count; ++k) {
        double* l = s.left.data() + size_t(k) * size_t(seg);
        double* r = s.right.data() + size_t(k) * size_t(seg);
        render_note(l, r, seg, note_hz(first_note + k), k);
        remove_dc_span(l, size_t(seg));
        remove_dc_span(r, size_t(seg));
        Stereo note{std::vector<double>(l, l + seg), std::vector<double>(r, r + seg)};
        apply_track_tilt(note, lift_kept - 1.0);
        std::copy(note.left.begin(), note.left.end(), l);
        std::copy(note.right.begin(), note.right.end(), r);
        if (track != Track::any) skew_channel(track == Track::even ? l : r, seg);
        apply_segment_gate(l, r, seg, release_seconds);
    }
    return s;
}

void render_fm_bass(double* l, double* r, int frames, double hz, int index) {
    Osc car, mod, sub;
    render_span(l, r, frames, [&](double t, int) -> Frame {
        double depth = 2.4 * decay(t, 0.11) + 0.7;
        double m = sine_step(mod, hz);
        double c = phase_modulated_step(car, hz, depth * m);
        double v = 0.75 * c + 0.35 * sine_step(sub, hz);
        double env = attack(t, 0.003) * (0.72 + 0.28 * decay(t, 0.18));
        double out = soft_clip(1.2 * v) * env;
        return {out, out};
    });
}

void render_acid_bass(double* l, double* r, int frames, double hz, int index) {
    Osc o;
    Svf f;
    double accent = index % 3 == 0 ? 1.0 : 0.7;
    render_span(l, r, frames, [&](double t, int) -> Frame {
        double cutoff = hz * 2.0 + 2600.0 * accent * decay(t, 0.09);
        double v = svf_low(f, saw_step(o, hz), cutoff, 3.2);
        double env = attack(t, 0.002) * (0.8 + 0.2 * decay(t, 0.2));
        double out = soft_clip(1.6 * v) * env;
        return {out, out};
    });
}

void render_pluck(double* l, double* r, int frames, double hz, int index) {
    // Plucked string: a fractional delay loop with an averaging damper, one per side.
    for (int ch = 0; ch < 2; ++ch) {
        double* out = ch == 0 ? l : r;
        Noise n = make_noise(uint32_t(1500 + index * 2 + ch));
        double f = hz * (ch == 0 ? 0.9994 : 1.0006);
        double delay = double(k_rate) / f - 0.5;
        int len = 4096;
        std::vector<double> line(size_t(len), 0.0);
        double loss = std::exp(-1.0 / (f * 0.45));
        Svf soft;
        int burst = int(delay) + 1;
        int w = 0;
        for (int i = 0; i < frames; ++i) {
            double exc = 0.0;
            if (i < burst) exc = svf_low(soft, next_noise(n), 5000.0, 0.7);
            double pos = double(w) - delay;
            while (pos < 0.0) pos += len;
            int i0 = int(pos);
            double fr = pos - i0;
            double a = line[size_t(i0 % len)], b = line[size_t((i0 + 1) % len)];
            double c = line[size_t((i0 + len - 1) % len)];
            double d = a + (b - a) * fr;
            double d2 = c + (a - c) * fr;
            double y = exc + loss * 0.5 * (d + d2);
            line[size_t(w)] = y;
            if (++w == len) w = 0;
            out[i] = y;
        }
    }
}

void render_epiano(double* l, double* r, int frames, double hz, int index) {
    Osc car, mod, tine;
    render_span(l, r, frames, [&](double t, int) -> Frame {
        double depth = 1.6 * decay(t, 0.22) + 0.25;
        double m = sine_step(mod, hz);
        double c = phase_modulated_step(car, hz, depth * m);
        double bell = hz * 14.0 < 18000.0 ? 0.18 * sine_step(tine, hz * 14.0) * decay(t, 0.02) : 0.0;
        double env = attack(t, 0.002) * decay(t, 0.9);
        double trem = 0.12 * std::sin(k_two_pi * 4.5 * t);
        return {(c + bell) * env * (1.0 + trem), (c + bell) * env * (1.0 - trem)};
    });
}

void render_marimba(double* l, double* r, int frames, double hz, int index) {
    Noise n = make_noise(uint32_t(1700 + index));
    Osc a, b, c;
    Svf click;
    render_span(l, r, frames, [&](double t, int) -> Frame {
        double v = sine_step(a, hz) * decay(t, 0.32);
        v += 0.35 * sine_step(b, hz * 3.93) * decay(t, 0.06);
        if (hz * 9.9 < 18000.0) v += 0.12 * sine_step(c, hz * 9.9) * decay(t, 0.015);
        v += svf_band(click, next_noise(n), 3000.0, 1.0) * decay(t, 0.002) * 0.3;
        v *= attack(t, 0.0007);
        return {v, v};
    });
}

void render_saw_lead(double* l, double* r, int frames, double hz, int index) {
    static const double cents[5] = {-13.0, -6.0, 0.0, 6.0, 13.0};
    Osc o[5];
    for (int k = 0; k < 5; ++k) o[k].phase = 0.13 * k;
    Svf fl, fr;
    render_span(l, r, frames, [&](double t, int) -> Frame {
        double vib = 1.0 + (t > 0.25 ? 0.0035 * std::sin(k_two_pi * 5.5 * (t - 0.25)) * std::min(1.0, (t - 0.25) * 4.0) : 0.0);
        double v[5];
        for (int k = 0; k < 5; ++k) v[k] = saw_step(o[k], hz * vib * std::pow(2.0, cents[k] / 1200.0));
        double xl = v[0] * 0.8 + v[1] + v[2] * 0.9 + v[3] * 0.5;
        double xr = v[1] * 0.5 + v[2] * 0.9 + v[3] + v[4] * 0.8;
        double cutoff = hz * 5.0 + 2200.0 * decay(t, 0.3) + 800.0;
        double env = attack(t, 0.006) * (0.8 + 0.2 * decay(t, 0.25));
        double left = svf_low(fl, xl, cutoff, 0.9) * env;
        double right = svf_low(fr, xr, cutoff, 0.9) * env;
        return {left, right};
    });
}

void render_square_lead(double* l, double* r, int frames, double hz, int index) {
    Osc a, b;
    Svf fl, fr;
    render_span(l, r, frames, [&](double t, int) -> Frame {
        double vib = 1.0 + (t > 0.2 ? 0.004 * std::sin(k_two_pi * 5.0 * (t - 0.2)) * std::min(1.0, (t - 0.2) * 5.0) : 0.0);
        // The two sides drift in width and tuning, never in opposite phase.
        double pa = pulse_step(a, hz * vib * 0.9977, 0.3 + 0.1 * std::sin(k_two_pi * 0.8 * t));
        double pb = pulse_step(b, hz * vib * 1.0023, 0.3 + 0.1 * std::sin(k_two_pi * 0.8 * t + 1.2));
        double xl = 0.7 * pa + 0.3 * pb;
        double xr = 0.3 * pa + 0.7 * pb;
        double cutoff = 3800.0 + 1500.0 * decay(t, 0.08);
        double env = attack(t, 0.01) * (0.85 + 0.15 * decay(t, 0.2));
        double left = svf_low(fl, xl, cutoff, 1.2) * env;
        double right = svf_low(fr, xr, cutoff, 1.2) * env;
        return {left, right};
    });
}

void render_chord_stab(double* l, double* r, int frames, double hz, int index) {
    // index 0..11: minor triads; 12..23: major triads, on the same twelve roots.
    int third = index < 12 ? 3 : 4;
    double root = note_hz(27 + index % 12);
    double notes[4] = {root, root * std::pow(2.0, third / 12.0), root * std::pow(2.0, 7.0 / 12.0), root * 2.0};
    Osc ol[4], orr[4];
    for (int k = 0; k < 4; ++k) {
        ol[k].phase = 0.21 * k;
        orr[k].phase = 0.57 * k;
    }
    Svf fl, fr;
    render_span(l, r, frames, [&](double t, int) -> Frame {
        double sl = 0.0, sr = 0.0;
        for (int k = 0; k < 4; ++k) {
            sl += saw_step(ol[k], notes[k] * 0.9954);
            sr += saw_step(orr[k], notes[k] * 1.0046);
        }
        double xl = 0.7 * sl + 0.3 * sr;
        double xr = 0.3 * sl + 0.7 * sr;
        double cutoff = 350.0 + 3600.0 * decay(t, 0.12);
        double env = attack(t, 0.002) * decay(t, 0.35);
        double left = svf_low(fl, xl, cutoff, 1.4) * env;
        double right = svf_low(fr, xr, cutoff, 1.4) * env;
        return {left, right};
    });
}

// ---- Oscillator sources ------------------------------------------------------------------

// The spectrum oscillators shape each 128-frame block by one sine period, which moves every
// bin up or down by one harmonic. The block's first harmonic would become an offset of the
// cycle that wanders with the phase each cycle starts at (a drift under 20 Hz, in opposite
// phase on the two channels), so the sources carry none: a notch takes it out. A steady
// offset becomes a pure fundamental, so each source rides on one (kept, not filtered out),
// following its envelope.
void remove_first_harmonic(Stereo& s) {
    for (std::vector<double>* x : {&s.left, &s.right}) {
        Svf a, b;
        for (double& v : *x) v = svf_notch(b, svf_notch(a, v, k_block_hz, 2.0), k_block_hz, 2.0);
    }
}

Stereo make_pad_source() {
    static const double cents[7] = {-17.0, -10.0, -4.0, 0.0, 4.0, 10.0, 17.0};
    Osc ol[7], orr[7];
    for (int k = 0; k < 7; ++k) {
        ol[k].phase = 0.11 * k;
        orr[k].phase = 0.37 * k;
    }
    Svf fl, fr;
    Stereo s = render(4.0, [&](double t, int) -> Frame {
        double xl = 0.0, xr = 0.0;
        for (int k = 0; k < 7; ++k) {
            xl += saw_step(ol[k], k_block_hz * std::pow(2.0, cents[k] / 1200.0));
            xr += saw_step(orr[k], k_block_hz * std::pow(2.0, -cents[k] / 1200.0));
        }
        double cutoff = 2200.0 + 900.0 * std::sin(k_two_pi * 0.2 * t);
        double env = std::min(1.0, t / 1.1);
        env = env * env * (3.0 - 2.0 * env);
        double l = (svf_low(fl, xl, cutoff, 0.8) + 2.5) * env;
        double r = (svf_low(fr, xr, cutoff, 0.8) + 2.5) * env;
        return {l, r};
    });
    fade_out_end(s, 0.5);
    return s;
}

Stereo make_pluck_source() {
    Osc a, b;
    Svf fl;
    Stereo s = render(1.5, [&](double t, int) -> Frame {
        double x = saw_step(a, k_block_hz) + 0.3 * pulse_step(b, k_block_hz, 0.5);
        double cutoff = 300.0 + 7000.0 * decay(t, 0.14);
        double v = (svf_low(fl, x, cutoff, 1.1) + 0.6) * decay(t, 0.38) * attack(t, 0.001);
        return {v, v};
    });
    fade_out_end(s, 0.1);
    return s;
}

Stereo make_bass_source() {
    Osc a;
    Svf f;
    Stereo s = render(2.0, [&](double t, int) -> Frame {
        double cutoff = 900.0 + 1800.0 * decay(t, 0.08);
        double v = 0.7 + 0.45 * svf_low(f, saw_step(a, k_block_hz), cutoff, 1.2);
        v *= attack(t, 0.005) * (0.6 + 0.4 * decay(t, 0.3));
        return {v, v};
    });
    fade_out_end(s, 0.2);
    return s;
}

Stereo make_lead_source(double seconds, uint32_t seed) {
    Osc a, b;
    Svf f;
    Stereo s = render(seconds, [&](double t, int) -> Frame {
        double x = saw_step(a, k_block_hz) * 0.7 + pulse_step(b, k_block_hz, 0.5 + 0.2 * std::sin(k_two_pi * 0.35 * t)) * 0.5;
        double cutoff = 3500.0 + 2000.0 * std::sin(k_two_pi * 0.25 * t + seed);
        double v = (svf_low(f, x, cutoff, 1.0) + 0.6) * attack(t, 0.01) * (0.85 + 0.15 * decay(t, 0.2));
        return {v, v};
    });
    fade_out_end(s, 0.3);
    return s;
}

// Formula, bank and chooser sources: a quiet pre-roll that carries their values, then a
// soft body (a sine pad, a triangle pad or a square swell) so a plain note is still usable.
Stereo make_preroll_source(int kind) {
    Osc a, b;
    Svf f;
    Stereo s = render(4.0, [&](double, int i) -> Frame {
        if (i < k_preroll) return {0.0, 0.0};
        double t = double(i - k_preroll) / k_rate;
        double v = 0.0;
        if (kind == 0) {
            v = sine_step(a, 220.0) + 0.25 * sine_step(b, 440.0);
            v *= std::min(1.0, t / 0.4);
        } else if (kind == 1) {
            double p = a.phase;
            v = 4.0 * std::fabs(p - 0.5) - 1.0;
            a.phase += 220.0 / k_rate;
            a.phase -= std::floor(a.phase);
            v *= std::min(1.0, t / 0.2);
        } else {
            // Square swell with a steady magnitude, read by the envelope followers.
            double p = a.phase;
            v = p < 0.5 ? 1.0 : -1.0;
            a.phase += 55.0 / k_rate;
            a.phase -= std::floor(a.phase);
            v = svf_low(f, v, 9000.0, 0.7);
            double e = std::min(1.0, t / 0.5);
            v *= e * e * (3.0 - 2.0 * e);
        }
        return {v, v};
    });
    fade_out_end(s, 0.3);
    return s;
}

// ---- Atmospheres and effects for the songs ----------------------------------------------

Stereo make_riser() {
    Noise n = make_noise(30);
    Osc tone;
    Svf bl, br;
    double total = 2.0;
    Stereo s = render(total, [&](double t, int) -> Frame {
        double x = t / total;
        double center = 300.0 * std::pow(8000.0 / 300.0, x);
        double env = x * x;
        double c = next_noise(n);
        double tn = saw_step(tone, 110.0 * std::pow(8.0, x)) * 0.15;
        double l = (svf_band(bl, c * 0.7 + next_noise(n) * 0.3, center, 2.0) + tn) * env;
        double r = (svf_band(br, c * 0.7 + next_noise(n) * 0.3, center * 1.05, 2.0) + tn) * env;
        return {l, r};
    });
    fade_out_end(s, 0.02);
    return s;
}

// A source's sample with its fixed values written in.
Sample finish_source(const std::string& name, const Stereo& s, double peak, const SourceValues& v) {
    Sample out = finish(name, s, peak, v.keep_dc);
    apply_source_values(out.data, v);
    return out;
}

// A spectrum source: its 128-frame cycle's harmonics become the note's, so it carries the
// inverse tilt as a note near `typical_hz` meets it on its track (none for 0: the bass
// source's fundamental comes from its offset, which the tilt does not reach), and no first
// harmonic.
Sample finish_spectrum_source(const std::string& name, Stereo s, double typical_hz, double peak, const SourceValues& v) {
    if (typical_hz > 0.0) apply_track_tilt(s, -1.0, k_block_hz / typical_hz);
    remove_first_harmonic(s);
    fade_out_end(s, 0.01);
    return finish_source(name, s, peak, v);
}

// ---- Levels ----------------------------------------------------------------------------

// Sounds played as recorded on a track are levelled by their loudness through the track's
// tilt (keyboards: the power mean of their notes), so that a role's volume follows from its
// loudness. None is allowed past this peak.
constexpr double k_track_lufs = -18.0;
constexpr double k_peak_limit = 0.97;

double heard_loudness(const Stereo& shaped, int segment, int count) {
    Stereo heard = shaped;
    apply_track_tilt(heard, 1.0);
    return segment > 0 ? segments_lufs(heard, segment, count) : loudest_block_lufs(heard, 0, frame_count(heard));
}

// `shaped` carries the inverse tilt already; scaled to `lufs` within the peak limit.
Sample level_track_sound(const std::string& name, Stereo shaped, double lufs, int segment = 0, int count = 0) {
    remove_dc(shaped);
    double gain = std::pow(10.0, (lufs - heard_loudness(shaped, segment, count)) / 20.0);
    gain = std::min(gain, k_peak_limit / peak_of(shaped));
    scale(shaped, gain);
    return Sample{name, to_pcm(shaped)};
}

// A one-shot for a track: skewed, shaped with the inverse tilt (its ring closed by a short
// fade), then levelled.
Sample track_drum(const std::string& name, Stereo s, Track track = Track::any, double lufs = k_track_lufs) {
    skew_for(s, track);
    apply_track_tilt(s, -1.0);
    fade_out_end(s, 0.01);
    return level_track_sound(name, s, lufs);
}

Sample track_keys(const std::string& name, const Stereo& s, double segment_seconds, double lufs = k_track_lufs) {
    return level_track_sound(name, s, lufs, seconds_to_frames(segment_seconds), 24);
}

}  // namespace

void build_instruments(std::vector<Sample>* out) {
    // Leads, arps and stabs keep some of the tracks' presence lift (as far as leaves their
    // peaks clear of a whisper): they carry the mixes' 2-6 kHz.
    const double saw_presence = 0.6, square_presence = 0.35, pluck_presence = 0.5, epiano_presence = 0.3,
                 stab_presence = 0.5;
    const double melodic = 0.5;
    // Kick A: tight, on A (55 Hz); kick B: longer and rounder, on G (49 Hz).
    const KickShape kick_a{170.0, 55.0, 0.045, 0.13, 0.34, 0.5, 0.25, 1.5, 1};
    const KickShape kick_b{125.0, 49.0, 0.06, 0.22, 0.55, 0.3, 0.5, 2.2, 11};
    out->push_back(track_drum("INS_1", make_kick(kick_a), Track::even));
    out->push_back(track_drum("INS_2", make_snare(), Track::odd));
    out->push_back(track_drum("INS_3", make_hat(0.08, 0.022, 3, 1.0)));
    out->push_back(track_drum("INS_4", make_hat(0.45, 0.16, 4, 1.0)));
    out->push_back(track_drum("INS_5", make_clap(), Track::odd));
    out->push_back(track_drum("INS_6", make_snare_b(), Track::odd));
    out->push_back(track_drum("INS_7", make_tom(146.83, 0.45, 7), Track::even));
    out->push_back(track_drum("INS_8", make_rimshot(), Track::even));
    out->push_back(track_drum("INS_9", make_shaker()));
    out->push_back(track_drum("INS_10", make_crash()));
    out->push_back(track_drum("INS_11", make_kick(kick_b), Track::even));
    out->push_back(track_drum("INS_12", make_conga(), Track::even));
    out->push_back(track_keys("INS_13", make_keyboard(19, 24, 0.5, 0.05, render_fm_bass, Track::odd), 0.5));
    out->push_back(track_keys("INS_14", make_keyboard(19, 24, 0.5, 0.05, render_acid_bass, Track::odd), 0.5));
    out->push_back(track_keys("INS_15", make_keyboard(39, 24, 0.5, 0.06, render_pluck, Track::any, pluck_presence), 0.5));
    out->push_back(track_keys("INS_16", make_keyboard(39, 24, 0.5, 0.06, render_epiano, Track::any, epiano_presence), 0.5));
    out->push_back(track_keys("INS_17", make_keyboard(39, 24, 0.5, 0.05, render_marimba), 0.5));
    out->push_back(track_keys("INS_18", make_keyboard(39, 24, 1.0, 0.08, render_saw_lead, Track::even, saw_presence), 1.0));
    out->push_back(track_keys("INS_19", make_keyboard(39, 24, 1.0, 0.08, render_square_lead, Track::even, square_presence), 1.0));
    out->push_back(track_keys("INS_20", make_keyboard(27, 24, 0.5, 0.06, render_chord_stab, Track::any, stab_presence), 0.5));

    // The spectrum sources keep their offsets (their fundamentals).
    SourceValues spectral = default_source_values();
    spectral.keep_dc = true;
    out->push_back(finish_spectrum_source("INS_21", make_pad_source(), 220.0, melodic, spectral));
    out->push_back(finish_spectrum_source("INS_22", make_pluck_source(), 330.0, melodic, spectral));
    out->push_back(finish_spectrum_source("INS_23", make_bass_source(), 0.0, melodic, spectral));
    out->push_back(finish_spectrum_source("INS_24", make_lead_source(3.0, 24), 392.0, melodic, spectral));

    std::vector<int> arp = repeated(k_arp_steps, 16, 127);
    SourceValues arp_values = spectral;
    arp_values.pitch_steps = arp.data();
    arp_values.pitch_step_count = int(arp.size());
    out->push_back(finish_spectrum_source("INS_25", make_lead_source(4.0, 25), 262.0, melodic, arp_values));

    SourceValues mellow = default_source_values();
    mellow.exact = true;
    out->push_back(finish_source("INS_26", make_preroll_source(0), melodic, mellow));

    SourceValues bright = default_source_values();
    bright.exact = true;
    bright.param1 = -7;
    bright.param2 = 11;
    bright.param3 = -13;
    bright.ratio1 = 24 % 16;
    bright.ratio2 = 3;
    bright.ratio3 = 11;
    bright.rot1 = -5;
    bright.table1 = 24;
    bright.table2 = 40;
    bright.step_tables[0] = 27;  // 27 rem 16 = 11, the third ratio parameter
    out->push_back(finish_source("INS_27", make_preroll_source(1), melodic, bright));

    // The bank types shape each column by one sine period, moving every partial one
    // harmonic up and down. Table 27's one partial at twice the cycle becomes the note and
    // its twelfth, and with every right sample odd the column stays at 0 (the later
    // columns add a cosine partial that would bring in a major third). Table 48's odd
    // partials put a major third and a tritone over a weak fundamental.
    SourceValues bank = default_source_values();
    bank.exact = true;
    bank.table1 = 27;
    bank.table2 = 80;
    bank.ratio1 = 27 % 16;
    bank.odd_right = true;
    out->push_back(finish_source("INS_28", make_preroll_source(2), 0.9, bank));

    std::vector<int> choices = repeated(k_choice_steps, 16, 160);
    SourceValues chooser = default_source_values();
    chooser.exact = true;
    chooser.choices = choices.data();
    chooser.choice_count = int(choices.size());
    out->push_back(finish_source("INS_29", make_preroll_source(0), melodic, chooser));

    out->push_back(track_drum("INS_30", make_riser()));
    out->push_back(track_drum("INS_31", make_hat_b(0.1, 0.024, 31)));
    out->push_back(track_drum("INS_32", make_hat_b(0.5, 0.2, 32)));
    out->push_back(track_drum("INS_33", make_cowbell(), Track::even));
}

}  // namespace samplegen
