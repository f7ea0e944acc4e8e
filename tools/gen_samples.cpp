// Sample generator: synthesises the 33 instruments (INS_n.wav) and the 19 sound effects
// (SFX_n.wav) of the music machine. Every sample is 16-bit stereo PCM at 44,100 Hz with an
// 18-byte fmt chunk, so the frames start at byte 46, where the engine reads them.
//
// Plain notes play a sample as recorded, so pitched parts use "keyboards": one note per
// fixed-length segment, chosen by the note's fine offset (k x 44,100 samples for 0.5 s
// segments, k x 88,200 for 1 s). Oscillator notes take their pitch from the note table and
// read the "sources" below: spectra, envelopes and fixed 16-bit values near the start.
//
//  #  name              kind                 root / layout
//  1  kick              drum                 ~55 Hz
//  2  snare             drum
//  3  closed hat        drum
//  4  open hat          drum
//  5  clap              drum
//  6  low tom           drum                 ~95 Hz
//  7  high tom          drum                 ~150 Hz
//  8  rimshot           percussion
//  9  shaker            percussion
// 10  crash             cymbal
// 11  boom              sub kick             A1
// 12  conga             percussion           ~210 Hz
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
// 28  bank source       oscillator source    bank types 8-12, 29-34, 40-43
// 29  chooser source    oscillator source    chooser types 27, 28, 44-47
// 30  riser             effect
// 31  downlifter        effect
// 32  impact            effect
// 33  wind              atmosphere
//
// Everything is deterministic: noise comes from a seeded generator of this file, and the
// arithmetic is plain double precision.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int k_rate = 44100;
constexpr double k_pi = 3.14159265358979323846;
constexpr double k_two_pi = 2.0 * k_pi;
constexpr int k_header_bytes = 46;
constexpr int k_silent_tail = 256;  // frames of silence that close every sample
constexpr int k_preroll = 640;      // quiet frames that carry the values of formula sources

// ---- Noise ----------------------------------------------------------------------------

// Synthesis noise (xorshift32), seeded per sound so each sample stands alone.
struct Noise {
    uint32_t state;
};

Noise make_noise(uint32_t seed) { return Noise{(seed * 2654435761u + 0x9E3779B9u) | 1u}; }

double next_noise(Noise& n) {
    uint32_t x = n.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    n.state = x;
    return double(x) / 2147483648.0 - 1.0;
}

// ---- Buffers --------------------------------------------------------------------------

struct Stereo {
    std::vector<double> left, right;
};

Stereo make_stereo(int frames) {
    Stereo s;
    s.left.assign(size_t(frames), 0.0);
    s.right.assign(size_t(frames), 0.0);
    return s;
}

int frame_count(const Stereo& s) { return int(s.left.size()); }

int seconds_to_frames(double seconds) { return int(seconds * k_rate + 0.5); }

// ---- Building blocks ------------------------------------------------------------------

double clampd(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Band-limited step correction for the oscillators below.
double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Osc {
    double phase = 0.0;  // cycles, 0..1
};

// Advances and returns a band-limited saw in [-1, 1].
double saw_step(Osc& o, double hz) {
    o.phase -= std::floor(o.phase);
    double dt = hz / k_rate;
    double v = 2.0 * o.phase - 1.0 - poly_blep(o.phase, dt);
    o.phase += dt;
    o.phase -= std::floor(o.phase);
    return v;
}

// Band-limited pulse with duty cycle `width`.
double pulse_step(Osc& o, double hz, double width) {
    o.phase -= std::floor(o.phase);
    double dt = hz / k_rate;
    double v = o.phase < width ? 1.0 : -1.0;
    v += poly_blep(o.phase, dt);
    double t2 = o.phase - width + 1.0;
    t2 -= std::floor(t2);
    v -= poly_blep(t2, dt);
    o.phase += dt;
    o.phase -= std::floor(o.phase);
    return v;
}

double sine_step(Osc& o, double hz) {
    double v = std::sin(k_two_pi * o.phase);
    o.phase += hz / k_rate;
    o.phase -= std::floor(o.phase);
    return v;
}

// Topology-preserving state-variable filter.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
    double low = 0.0, band = 0.0, high = 0.0;
};

void svf_step(Svf& f, double x, double cutoff_hz, double q) {
    double fc = clampd(cutoff_hz, 10.0, k_rate * 0.45);
    double g = std::tan(k_pi * fc / k_rate);
    double k = 1.0 / std::max(q, 0.05);
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = x - f.ic2;
    double v1 = a1 * f.ic1 + a2 * v3;
    double v2 = f.ic2 + a2 * f.ic1 + a3 * v3;
    f.ic1 = 2.0 * v1 - f.ic1;
    f.ic2 = 2.0 * v2 - f.ic2;
    f.low = v2;
    f.band = v1;
    f.high = x - k * v1 - v2;
}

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

// Exponential decay with time constant tau (seconds).
double decay(double t, double tau) { return std::exp(-t / tau); }

// Linear attack then hold.
double attack(double t, double seconds) { return t >= seconds ? 1.0 : t / seconds; }

// Exponential glide from `from` to `to` with time constant tau.
double glide(double t, double from, double to, double tau) { return to + (from - to) * std::exp(-t / tau); }

double soft_clip(double x) { return std::tanh(x); }

// Small stereo room: four combs and two allpasses per side, mixed in at `wet`.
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
                store = y * (1.0 - damping) + store * damping;
                line[size_t(pos)] = x[i] * 0.25 + store * size;
                out[i] += y;
                if (++pos == len) pos = 0;
            }
        }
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
        for (size_t i = 0; i < x.size(); ++i) x[i] += out[i] * wet;
    }
}

// Feedback echo (ping-pong when `cross` is set), mixed in at `wet`.
void add_echo(Stereo& s, double seconds, double feedback, double wet, bool cross) {
    size_t d = size_t(seconds_to_frames(seconds));
    size_t n = s.left.size();
    std::vector<double> el(n, 0.0), er(n, 0.0);
    for (size_t i = d; i < n; ++i) {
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

// Fades the last `seconds` of the sounding part to zero (before the silent tail).
void fade_out_end(Stereo& s, double seconds) {
    int n = std::min(seconds_to_frames(seconds), frame_count(s));
    int start = frame_count(s) - n;
    for (int i = 0; i < n; ++i) {
        double g = 0.5 + 0.5 * std::cos(k_pi * (i + 1) / n);
        s.left[size_t(start + i)] *= g;
        s.right[size_t(start + i)] *= g;
    }
}

void scale_to_peak(Stereo& s, double peak) {
    double m = 0.0;
    for (size_t i = 0; i < s.left.size(); ++i) m = std::max(m, std::max(std::fabs(s.left[i]), std::fabs(s.right[i])));
    if (m <= 0.0) return;
    double g = peak / m;
    for (size_t i = 0; i < s.left.size(); ++i) {
        s.left[i] *= g;
        s.right[i] *= g;
    }
}

// ---- Tuning ---------------------------------------------------------------------------

// The note table's base octave, untruncated (index 0 = A0); keyboards follow it so that
// plain and oscillator notes agree.
const double k_note_base[12] = {27.5, 29.14, 30.87, 32.7, 34.65, 36.71, 38.89, 41.2, 43.65, 46.25, 49.0, 51.5};

double note_hz(int note) { return k_note_base[note % 12] * double(1 << (note / 12)); }

// One oscillator cycle in a 128-frame block: the rate the spectrum builders see as bin 1.
constexpr double k_block_hz = double(k_rate) / 128.0;

// ---- Fixed values for the oscillators ----------------------------------------------------

// A wanted remainder of a 16-bit value: |v| rem m = r (absolute) or v rem m = r (signed,
// C++ remainder, so a negative r needs a negative v).
struct ValueRule {
    int byte_offset;
    int modulus;
    int remainder;
    bool absolute;
    int priority;  // smallest first; lower priorities are dropped when no value meets them all
};

struct RuleSet {
    std::vector<ValueRule> rules;
};

void add_rule(RuleSet& set, int byte_offset, int modulus, int remainder, bool absolute, int priority) {
    set.rules.push_back(ValueRule{byte_offset, modulus, remainder, absolute, priority});
}

bool meets(int v, const ValueRule& r) {
    if (r.absolute) return std::abs(v) % r.modulus == r.remainder;
    return v % r.modulus == r.remainder;
}

// The value nearest `natural` (within `radius`) that meets the rules; rules of the lowest
// priority are dropped until one exists. Returns false when even the first priority fails.
bool pick_value(int natural, std::vector<ValueRule> rules, int radius, int* out) {
    std::stable_sort(rules.begin(), rules.end(),
                     [](const ValueRule& a, const ValueRule& b) { return a.priority < b.priority; });
    while (!rules.empty()) {
        for (int d = 0; d <= radius; ++d) {
            for (int sgn = 0; sgn < 2; ++sgn) {
                int v = sgn == 0 ? natural + d : natural - d;
                if (v < -32767 || v > 32767) continue;
                bool ok = true;
                for (const ValueRule& r : rules) ok = ok && meets(v, r);
                if (ok) {
                    *out = v;
                    return true;
                }
            }
        }
        int worst = rules.back().priority;
        while (!rules.empty() && rules.back().priority == worst) rules.pop_back();
    }
    return false;
}

// Writes the rule values into the 16-bit frames (byte offsets count from the first frame).
void apply_rules(std::vector<int16_t>& data, const RuleSet& set, int radius) {
    std::vector<int> offsets;
    for (const ValueRule& r : set.rules) offsets.push_back(r.byte_offset);
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    for (int off : offsets) {
        std::vector<ValueRule> here;
        for (const ValueRule& r : set.rules)
            if (r.byte_offset == off) here.push_back(r);
        size_t index = size_t(off / 2);
        int v = 0;
        if (index < data.size() && pick_value(data[index], here, radius, &v)) data[index] = int16_t(v);
    }
}

// Byte offsets read by the oscillators (frame f, left = 4f, right = 4f + 2).
constexpr int k_at_table1 = 128;   // T1, and the first ratio parameter
constexpr int k_at_table2 = 256;   // T2, and the first re-pitch of the spectrum arpeggios
constexpr int k_at_ratio2 = 258;   // second ratio parameter, a scratch table
constexpr int k_at_ratio3 = 512;   // third ratio parameter, bank re-pitch tables start here
constexpr int k_at_param1 = 514;   // standard first parameter, chooser start
constexpr int k_at_param2 = 1024;  // standard second parameter
constexpr int k_at_rot1 = 1026;    // first rotation parameter of the warped rotation
constexpr int k_at_param3 = 2050;  // standard third parameter

// What an oscillator source asks of the values above.
struct SourceValues {
    int table1, table2;                    // bank tables
    int param1, param2, param3;            // remainders mod 13, 15, 17 (signed when exact)
    int ratio1, ratio2, ratio3;            // |S(128)|, |S(258)|, |S(512)| rem 16
    int rot1;                              // S(1026) rem 13
    int scratch_table;                     // |S(258)| rem 128
    int table_at_param2;                   // |S(1024)| rem 128
    int step_tables[8];                    // |L(128 + 4k)| and |R(128 + 4k)| rem 128
    int bank_steps[12];                    // semitone steps of the bank arpeggios, frame 17k / 13k
    const int* pitch_steps;                // semitones at S(256 n), n = 1.. (rem 24)
    int pitch_step_count;
    const int* choices;                    // chooser values at R(96 + k), rem 7
    int choice_count;
    bool exact;                            // signed parameters and every rule (quiet pre-roll)
    bool keep_dc;                          // the offset is part of the sound
};

// Minor pentatonic arpeggio over two octaves; rem 12 stays in the scale.
const int k_arp_steps[16] = {0, 7, 12, 15, 19, 15, 12, 7, 3, 10, 12, 22, 19, 15, 12, 7};
// Chooser values: builders at the note, its octaves and its twelfth; never the 5x step.
const int k_choice_steps[16] = {0, 3, 1, 6, 0, 4, 2, 3, 1, 0, 6, 3, 2, 4, 0, 1};

RuleSet source_rules(const SourceValues& v) {
    RuleSet s;
    int lo = v.exact ? 0 : 1;  // the spectrum sources take their values where they fall
    add_rule(s, k_at_table1, 128, v.table1, true, 0);
    add_rule(s, k_at_table1, 16, v.ratio1, true, 1);
    add_rule(s, k_at_table2, 128, v.table2, true, 1);
    add_rule(s, k_at_ratio2, 16, v.ratio2, true, lo);
    add_rule(s, k_at_ratio2, 128, v.scratch_table, true, 2);
    add_rule(s, k_at_ratio3, 16, v.ratio3, true, lo);
    add_rule(s, k_at_param1, 13, v.exact ? v.param1 : std::abs(v.param1), !v.exact, 0);
    add_rule(s, k_at_param2, 15, v.exact ? v.param2 : std::abs(v.param2), !v.exact, 0);
    add_rule(s, k_at_param3, 17, v.exact ? v.param3 : std::abs(v.param3), !v.exact, 0);
    if (v.exact) add_rule(s, k_at_param2, 128, v.table_at_param2, true, 1);
    add_rule(s, k_at_rot1, 13, v.exact ? v.rot1 : std::abs(v.rot1), !v.exact, lo);
    if (v.exact) {
        // Tables of the bank arpeggios: L(128 + 4k) and R(128 + 4k).
        for (int k = 0; k < 8; ++k) {
            add_rule(s, (128 + 4 * k) * 4, 128, v.step_tables[k], true, k == 0 ? 1 : 0);
            add_rule(s, (128 + 4 * k) * 4 + 2, 128, v.step_tables[(k + 3) % 8], true, 1);
        }
        // Re-pitch steps of the bank types: left samples of frames 17k and 13k.
        for (int k = 1; k < 8; ++k) add_rule(s, 17 * k * 4, 36, v.bank_steps[k], true, 0);
        for (int k = 1; k < 4; ++k) add_rule(s, 13 * k * 4, 36, v.bank_steps[8 + k], true, 0);
        add_rule(s, 0, 36, 0, true, 0);
    }
    for (int n = 0; n < v.pitch_step_count; ++n)
        add_rule(s, 256 * (n + 1), 24, v.pitch_steps[n], true, -1);
    for (int k = 0; k < v.choice_count; ++k) add_rule(s, (96 + k) * 4 + 2, 7, v.choices[k], true, 0);
    return s;
}

// ---- Writing --------------------------------------------------------------------------

struct Sample {
    std::string name;
    std::vector<int16_t> data;  // interleaved left, right
};

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put_tag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

std::vector<uint8_t> wave_bytes(const std::vector<int16_t>& data) {
    uint32_t data_bytes = uint32_t(data.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(k_header_bytes + data_bytes);
    put_tag(b, "RIFF");
    put32(b, 38 + data_bytes);
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put32(b, 18);
    put16(b, 1);       // PCM
    put16(b, 2);       // stereo
    put32(b, k_rate);  // frames per second
    put32(b, k_rate * 4);
    put16(b, 4);   // bytes per frame
    put16(b, 16);  // bits per sample
    put16(b, 0);   // no extension
    put_tag(b, "data");
    put32(b, data_bytes);
    for (int16_t s : data) put16(b, uint16_t(s));
    return b;
}

// One-pole high-pass near 10 Hz.
void remove_dc_span(double* x, size_t count) {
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

// Converts to 16 bits after scaling to `peak`, then appends the silent tail.
std::vector<int16_t> to_pcm(Stereo s, double peak, bool keep_dc) {
    if (!keep_dc) remove_dc(s);
    scale_to_peak(s, peak);
    std::vector<int16_t> out;
    out.reserve(s.left.size() * 2 + k_silent_tail * 2);
    for (size_t i = 0; i < s.left.size(); ++i) {
        out.push_back(int16_t(std::lround(clampd(s.left[i], -1.0, 1.0) * 32767.0)));
        out.push_back(int16_t(std::lround(clampd(s.right[i], -1.0, 1.0) * 32767.0)));
    }
    out.insert(out.end(), size_t(k_silent_tail * 2), int16_t(0));
    return out;
}

// ---- Drums ----------------------------------------------------------------------------

// Six detuned square waves: the metal of hats and cymbals.
double metal_step(Osc* osc, double scale) {
    static const double hz[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    double v = 0.0;
    for (int i = 0; i < 6; ++i) v += pulse_step(osc[i], hz[i] * scale, 0.5);
    return v / 6.0;
}

Stereo make_kick() {
    Stereo s = make_stereo(seconds_to_frames(0.45));
    Noise n = make_noise(1);
    Osc body;
    Svf click;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double hz = glide(t, 180.0, 52.0, 0.032);
        double v = sine_step(body, hz) * decay(t, 0.26) * attack(t, 0.0008);
        v += svf_high(click, next_noise(n), 3000.0, 0.7) * decay(t, 0.003) * 0.5;
        v = soft_clip(1.8 * v);
        s.left[size_t(i)] = s.right[size_t(i)] = v;
    }
    fade_out_end(s, 0.05);
    return s;
}

Stereo make_snare() {
    Stereo s = make_stereo(seconds_to_frames(0.35));
    Noise n = make_noise(2);
    Osc a, b;
    Svf hl, hr, body;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double tone = 0.6 * sine_step(a, glide(t, 240.0, 185.0, 0.02)) * decay(t, 0.06) +
                      0.35 * sine_step(b, 330.0) * decay(t, 0.04);
        double common = next_noise(n);
        double wl = svf_high(hl, common * 0.8 + next_noise(n) * 0.2, 1400.0, 0.7);
        double wr = svf_high(hr, common * 0.8 + next_noise(n) * 0.2, 1400.0, 0.7);
        double body_noise = svf_band(body, common, 4000.0, 0.8) * 0.3;
        double env = decay(t, 0.13) * attack(t, 0.001);
        s.left[size_t(i)] = soft_clip(1.4 * (0.6 * tone + (0.8 * wl + body_noise) * env));
        s.right[size_t(i)] = soft_clip(1.4 * (0.6 * tone + (0.8 * wr + body_noise) * env));
    }
    fade_out_end(s, 0.05);
    return s;
}

Stereo make_hat(double seconds, double tau, uint32_t seed, double tone) {
    Stereo s = make_stereo(seconds_to_frames(seconds));
    Noise n = make_noise(seed);
    Osc metal[6];
    Svf bl, br, hl, hr;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double m = metal_step(metal, tone);
        double common = next_noise(n);
        double env = decay(t, tau) * attack(t, 0.0005);
        double xl = m * 0.7 + (0.7 * common + 0.3 * next_noise(n)) * 0.5;
        double xr = m * 0.7 + (0.7 * common + 0.3 * next_noise(n)) * 0.5;
        double yl = svf_high(hl, svf_band(bl, xl, 10000.0, 0.8), 7000.0, 0.7);
        double yr = svf_high(hr, svf_band(br, xr, 10500.0, 0.8), 7000.0, 0.7);
        s.left[size_t(i)] = yl * env;
        s.right[size_t(i)] = yr * env;
    }
    fade_out_end(s, std::min(0.03, seconds * 0.3));
    return s;
}

Stereo make_clap() {
    Stereo s = make_stereo(seconds_to_frames(0.35));
    Noise n = make_noise(5);
    Svf bl, br;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double env = 0.0;
        for (int k = 0; k < 4; ++k) {
            double tk = t - 0.0105 * k;
            if (tk >= 0.0) env = std::max(env, (k == 3 ? 1.0 : 0.85) * decay(tk, k == 3 ? 0.11 : 0.006));
        }
        double c = next_noise(n);
        double xl = c * 0.75 + next_noise(n) * 0.25;
        double xr = c * 0.75 + next_noise(n) * 0.25;
        s.left[size_t(i)] = svf_band(bl, xl, 1150.0, 1.4) * env;
        s.right[size_t(i)] = svf_band(br, xr, 1250.0, 1.4) * env;
    }
    fade_out_end(s, 0.05);
    return s;
}

Stereo make_tom(double hz, double seconds, uint32_t seed) {
    Stereo s = make_stereo(seconds_to_frames(seconds));
    Noise n = make_noise(seed);
    Osc body, over;
    Svf hit;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double f = glide(t, hz * 1.6, hz, 0.05);
        double v = sine_step(body, f) * decay(t, 0.24) + 0.15 * sine_step(over, f * 1.5) * decay(t, 0.08);
        v += svf_band(hit, next_noise(n), 2500.0, 0.9) * decay(t, 0.01) * 0.3;
        v = soft_clip(1.3 * v * attack(t, 0.0008));
        s.left[size_t(i)] = s.right[size_t(i)] = v;
    }
    fade_out_end(s, 0.06);
    return s;
}

Stereo make_rimshot() {
    Stereo s = make_stereo(seconds_to_frames(0.08));
    Noise n = make_noise(8);
    Osc a, b;
    Svf h;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double v = 0.7 * sine_step(a, 1700.0) * decay(t, 0.012) + 0.6 * sine_step(b, 480.0) * decay(t, 0.02);
        v += svf_high(h, next_noise(n), 3000.0, 0.7) * decay(t, 0.004);
        v = soft_clip(1.5 * v);
        s.left[size_t(i)] = s.right[size_t(i)] = v;
    }
    fade_out_end(s, 0.01);
    return s;
}

Stereo make_shaker() {
    Stereo s = make_stereo(seconds_to_frames(0.14));
    Noise n = make_noise(9);
    Svf hl, hr;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double env = t < 0.025 ? (t / 0.025) * (t / 0.025) : decay(t - 0.025, 0.035);
        double c = next_noise(n);
        s.left[size_t(i)] = svf_high(hl, c * 0.6 + next_noise(n) * 0.4, 6000.0, 0.8) * env;
        s.right[size_t(i)] = svf_high(hr, c * 0.6 + next_noise(n) * 0.4, 6500.0, 0.8) * env;
    }
    fade_out_end(s, 0.02);
    return s;
}

Stereo make_crash() {
    Stereo s = make_stereo(seconds_to_frames(1.8));
    Noise n = make_noise(10);
    Osc ml[6], mr[6];
    Svf hl, hr, ll, lr;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double env = decay(t, 0.5) * attack(t, 0.001) * (1.0 + 0.6 * decay(t, 0.03));
        double xl = metal_step(ml, 2.3) * 0.6 + next_noise(n) * 0.6;
        double xr = metal_step(mr, 2.37) * 0.6 + next_noise(n) * 0.6;
        double cutoff = glide(t, 14000.0, 8000.0, 0.4);
        s.left[size_t(i)] = svf_low(ll, svf_high(hl, xl, 4000.0, 0.7), cutoff, 0.7) * env;
        s.right[size_t(i)] = svf_low(lr, svf_high(hr, xr, 4000.0, 0.7), cutoff, 0.7) * env;
    }
    fade_out_end(s, 0.3);
    return s;
}

Stereo make_boom() {
    Stereo s = make_stereo(seconds_to_frames(1.3));
    Osc body;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double f = glide(t, 110.0, 55.0, 0.03);
        double v = sine_step(body, f) * decay(t, 0.55) * attack(t, 0.001);
        v = soft_clip(1.6 * v);
        s.left[size_t(i)] = s.right[size_t(i)] = v;
    }
    fade_out_end(s, 0.25);
    return s;
}

Stereo make_conga() {
    Stereo s = make_stereo(seconds_to_frames(0.3));
    Noise n = make_noise(12);
    Osc body;
    Svf slap;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double v = sine_step(body, glide(t, 245.0, 210.0, 0.01)) * decay(t, 0.1);
        v += svf_band(slap, next_noise(n), 2000.0, 1.2) * decay(t, 0.008) * 0.6;
        v = soft_clip(1.2 * v * attack(t, 0.0005));
        s.left[size_t(i)] = v * 0.9;
        s.right[size_t(i)] = v;
    }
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

Stereo make_keyboard(int first_note, int count, double segment_seconds, double release_seconds,
                     NoteRenderer render) {
    int seg = seconds_to_frames(segment_seconds);
    Stereo s = make_stereo(seg * count);
    for (int k = 0; k < count; ++k) {
        double* l = s.left.data() + size_t(k) * size_t(seg);
        double* r = s.right.data() + size_t(k) * size_t(seg);
        render(l, r, seg, note_hz(first_note + k), k);
        remove_dc_span(l, size_t(seg));
        remove_dc_span(r, size_t(seg));
        apply_segment_gate(l, r, seg, release_seconds);
    }
    return s;
}

void render_fm_bass(double* l, double* r, int frames, double hz, int index) {
    Osc car, mod, sub;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / k_rate;
        double depth = 2.4 * decay(t, 0.11) + 0.7;
        double m = sine_step(mod, hz);
        double c = std::sin(k_two_pi * car.phase + depth * m);
        car.phase += hz / k_rate;
        car.phase -= std::floor(car.phase);
        double v = 0.75 * c + 0.35 * sine_step(sub, hz);
        double env = attack(t, 0.003) * (0.72 + 0.28 * decay(t, 0.18));
        l[i] = r[i] = soft_clip(1.2 * v) * env;
    }
}

void render_acid_bass(double* l, double* r, int frames, double hz, int index) {
    Osc o;
    Svf f;
    double accent = index % 3 == 0 ? 1.0 : 0.7;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / k_rate;
        double cutoff = hz * 2.0 + 2600.0 * accent * decay(t, 0.09);
        double v = svf_low(f, saw_step(o, hz), cutoff, 3.2);
        double env = attack(t, 0.002) * (0.8 + 0.2 * decay(t, 0.2));
        l[i] = r[i] = soft_clip(1.6 * v) * env;
    }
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
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / k_rate;
        double depth = 1.6 * decay(t, 0.22) + 0.25;
        double m = sine_step(mod, hz);
        double c = std::sin(k_two_pi * car.phase + depth * m);
        car.phase += hz / k_rate;
        car.phase -= std::floor(car.phase);
        double bell = hz * 14.0 < 18000.0 ? 0.18 * sine_step(tine, hz * 14.0) * decay(t, 0.02) : 0.0;
        double env = attack(t, 0.002) * decay(t, 0.9);
        double trem = 0.12 * std::sin(k_two_pi * 4.5 * t);
        l[i] = (c + bell) * env * (1.0 + trem);
        r[i] = (c + bell) * env * (1.0 - trem);
    }
}

void render_marimba(double* l, double* r, int frames, double hz, int index) {
    Noise n = make_noise(uint32_t(1700 + index));
    Osc a, b, c;
    Svf click;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / k_rate;
        double v = sine_step(a, hz) * decay(t, 0.32);
        v += 0.35 * sine_step(b, hz * 3.93) * decay(t, 0.06);
        if (hz * 9.9 < 18000.0) v += 0.12 * sine_step(c, hz * 9.9) * decay(t, 0.015);
        v += svf_band(click, next_noise(n), 3000.0, 1.0) * decay(t, 0.002) * 0.3;
        v *= attack(t, 0.0007);
        l[i] = v;
        r[i] = v;
    }
}

void render_saw_lead(double* l, double* r, int frames, double hz, int index) {
    static const double cents[5] = {-13.0, -6.0, 0.0, 6.0, 13.0};
    Osc o[5];
    for (int k = 0; k < 5; ++k) o[k].phase = 0.13 * k;
    Svf fl, fr;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / k_rate;
        double vib = 1.0 + (t > 0.25 ? 0.0035 * std::sin(k_two_pi * 5.5 * (t - 0.25)) * std::min(1.0, (t - 0.25) * 4.0) : 0.0);
        double v[5];
        for (int k = 0; k < 5; ++k) v[k] = saw_step(o[k], hz * vib * std::pow(2.0, cents[k] / 1200.0));
        double xl = v[0] * 0.8 + v[1] + v[2] * 0.9 + v[3] * 0.5;
        double xr = v[1] * 0.5 + v[2] * 0.9 + v[3] + v[4] * 0.8;
        double cutoff = hz * 5.0 + 2200.0 * decay(t, 0.3) + 800.0;
        double env = attack(t, 0.006) * (0.8 + 0.2 * decay(t, 0.25));
        l[i] = svf_low(fl, xl, cutoff, 0.9) * env;
        r[i] = svf_low(fr, xr, cutoff, 0.9) * env;
    }
}

void render_square_lead(double* l, double* r, int frames, double hz, int index) {
    Osc a, b;
    Svf fl, fr;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / k_rate;
        double vib = 1.0 + (t > 0.2 ? 0.004 * std::sin(k_two_pi * 5.0 * (t - 0.2)) * std::min(1.0, (t - 0.2) * 5.0) : 0.0);
        // The two sides drift in width and tuning, never in opposite phase.
        double pa = pulse_step(a, hz * vib * 0.9977, 0.5 + 0.15 * std::sin(k_two_pi * 0.8 * t));
        double pb = pulse_step(b, hz * vib * 1.0023, 0.5 + 0.15 * std::sin(k_two_pi * 0.8 * t + 1.2));
        double xl = 0.7 * pa + 0.3 * pb;
        double xr = 0.3 * pa + 0.7 * pb;
        double cutoff = 3800.0 + 1500.0 * decay(t, 0.08);
        double env = attack(t, 0.01) * (0.85 + 0.15 * decay(t, 0.2));
        l[i] = svf_low(fl, xl, cutoff, 1.2) * env;
        r[i] = svf_low(fr, xr, cutoff, 1.2) * env;
    }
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
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / k_rate;
        double sl = 0.0, sr = 0.0;
        for (int k = 0; k < 4; ++k) {
            sl += saw_step(ol[k], notes[k] * 0.9954);
            sr += saw_step(orr[k], notes[k] * 1.0046);
        }
        double xl = 0.7 * sl + 0.3 * sr;
        double xr = 0.3 * sl + 0.7 * sr;
        double cutoff = 350.0 + 3600.0 * decay(t, 0.12);
        double env = attack(t, 0.002) * decay(t, 0.35);
        l[i] = svf_low(fl, xl, cutoff, 1.4) * env;
        r[i] = svf_low(fr, xr, cutoff, 1.4) * env;
    }
}

// ---- Oscillator sources ------------------------------------------------------------------

Stereo make_pad_source() {
    Stereo s = make_stereo(seconds_to_frames(4.0));
    static const double cents[7] = {-17.0, -10.0, -4.0, 0.0, 4.0, 10.0, 17.0};
    Osc ol[7], orr[7];
    for (int k = 0; k < 7; ++k) {
        ol[k].phase = 0.11 * k;
        orr[k].phase = 0.37 * k;
    }
    Svf fl, fr;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double xl = 0.0, xr = 0.0;
        for (int k = 0; k < 7; ++k) {
            xl += saw_step(ol[k], k_block_hz * std::pow(2.0, cents[k] / 1200.0));
            xr += saw_step(orr[k], k_block_hz * std::pow(2.0, -cents[k] / 1200.0));
        }
        double cutoff = 2200.0 + 900.0 * std::sin(k_two_pi * 0.2 * t);
        double env = std::min(1.0, t / 1.1);
        env = env * env * (3.0 - 2.0 * env);
        s.left[size_t(i)] = svf_low(fl, xl, cutoff, 0.8) * env;
        s.right[size_t(i)] = svf_low(fr, xr, cutoff, 0.8) * env;
    }
    fade_out_end(s, 0.5);
    return s;
}

Stereo make_pluck_source() {
    Stereo s = make_stereo(seconds_to_frames(1.5));
    Osc a, b;
    Svf fl;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double x = saw_step(a, k_block_hz) + 0.3 * pulse_step(b, k_block_hz, 0.5);
        double cutoff = 300.0 + 7000.0 * decay(t, 0.14);
        double v = svf_low(fl, x, cutoff, 1.1) * decay(t, 0.38) * attack(t, 0.001);
        s.left[size_t(i)] = s.right[size_t(i)] = v;
    }
    fade_out_end(s, 0.1);
    return s;
}

// The spectrum oscillators shape each 128-frame block by one sine period, which moves every
// bin up or down by one harmonic: a steady offset becomes a pure fundamental, so the bass
// source rides on one (it is kept, not filtered out) under a filtered saw.
Stereo make_bass_source() {
    Stereo s = make_stereo(seconds_to_frames(2.0));
    Osc a;
    Svf f;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double cutoff = 900.0 + 1800.0 * decay(t, 0.08);
        double v = 0.7 + 0.45 * svf_low(f, saw_step(a, k_block_hz), cutoff, 1.2);
        v *= attack(t, 0.005) * (0.6 + 0.4 * decay(t, 0.3));
        s.left[size_t(i)] = s.right[size_t(i)] = v;
    }
    fade_out_end(s, 0.2);
    return s;
}

Stereo make_lead_source(double seconds, uint32_t seed) {
    Stereo s = make_stereo(seconds_to_frames(seconds));
    Osc a, b;
    Svf f;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double x = saw_step(a, k_block_hz) * 0.7 + pulse_step(b, k_block_hz, 0.5 + 0.2 * std::sin(k_two_pi * 0.35 * t)) * 0.5;
        double cutoff = 3500.0 + 2000.0 * std::sin(k_two_pi * 0.25 * t + seed);
        double v = svf_low(f, x, cutoff, 1.0) * attack(t, 0.01) * (0.85 + 0.15 * decay(t, 0.2));
        s.left[size_t(i)] = s.right[size_t(i)] = v;
    }
    fade_out_end(s, 0.3);
    return s;
}

// Formula, bank and chooser sources: a quiet pre-roll that carries their values, then a
// soft body (a sine pad, a triangle pad or a square swell) so a plain note is still usable.
Stereo make_preroll_source(int kind) {
    Stereo s = make_stereo(seconds_to_frames(4.0));
    Osc a, b;
    Svf f;
    for (int i = k_preroll; i < frame_count(s); ++i) {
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
        s.left[size_t(i)] = s.right[size_t(i)] = v;
    }
    fade_out_end(s, 0.3);
    return s;
}

// ---- Atmospheres and effects for the songs ----------------------------------------------

Stereo make_riser() {
    Stereo s = make_stereo(seconds_to_frames(2.0));
    Noise n = make_noise(30);
    Osc tone;
    Svf bl, br;
    double total = 2.0;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double x = t / total;
        double center = 300.0 * std::pow(8000.0 / 300.0, x);
        double env = x * x;
        double c = next_noise(n);
        double tn = saw_step(tone, 110.0 * std::pow(8.0, x)) * 0.15;
        s.left[size_t(i)] = (svf_band(bl, c * 0.7 + next_noise(n) * 0.3, center, 2.0) + tn) * env;
        s.right[size_t(i)] = (svf_band(br, c * 0.7 + next_noise(n) * 0.3, center * 1.05, 2.0) + tn) * env;
    }
    fade_out_end(s, 0.02);
    return s;
}

Stereo make_downlifter() {
    Stereo s = make_stereo(seconds_to_frames(2.0));
    Noise n = make_noise(31);
    Osc tone;
    Svf bl, br;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double x = t / 2.0;
        double center = 8000.0 * std::pow(200.0 / 8000.0, x);
        double env = attack(t, 0.01) * (1.0 - x) * (1.0 - x);
        double c = next_noise(n);
        double tn = sine_step(tone, 800.0 * std::pow(60.0 / 800.0, x)) * 0.3;
        s.left[size_t(i)] = (svf_band(bl, c * 0.7 + next_noise(n) * 0.3, center, 1.6) + tn) * env;
        s.right[size_t(i)] = (svf_band(br, c * 0.7 + next_noise(n) * 0.3, center * 0.95, 1.6) + tn) * env;
    }
    add_room(s, 0.3, 0.8, 0.3);
    fade_out_end(s, 0.2);
    return s;
}

Stereo make_impact() {
    Stereo s = make_stereo(seconds_to_frames(2.0));
    Noise n = make_noise(32);
    Osc sub;
    Svf ll, lr;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double boom = sine_step(sub, glide(t, 65.0, 35.0, 0.25)) * decay(t, 0.7) * attack(t, 0.001);
        double cutoff = glide(t, 8000.0, 400.0, 0.2);
        double env = decay(t, 0.45);
        double c = next_noise(n);
        double yl = svf_low(ll, c * 0.8 + next_noise(n) * 0.2, cutoff, 0.8) * env;
        double yr = svf_low(lr, c * 0.8 + next_noise(n) * 0.2, cutoff, 0.8) * env;
        s.left[size_t(i)] = soft_clip(1.4 * (boom + 0.6 * yl));
        s.right[size_t(i)] = soft_clip(1.4 * (boom + 0.6 * yr));
    }
    add_room(s, 0.25, 0.84, 0.3);
    fade_out_end(s, 0.3);
    return s;
}

Stereo make_wind() {
    Stereo s = make_stereo(seconds_to_frames(4.0));
    Noise n = make_noise(33);
    Svf al, ar, bl, br;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double ca = 700.0 + 450.0 * std::sin(k_two_pi * 0.13 * t);
        double cb = 1300.0 + 600.0 * std::sin(k_two_pi * 0.21 * t + 1.3);
        double env = std::sin(k_pi * t / 4.0);
        double c = next_noise(n);
        double xl = c * 0.5 + next_noise(n) * 0.5;
        double xr = c * 0.5 + next_noise(n) * 0.5;
        s.left[size_t(i)] = (svf_band(al, xl, ca, 3.0) + 0.6 * svf_band(bl, xl, cb, 4.0)) * env;
        s.right[size_t(i)] = (svf_band(ar, xr, ca * 1.07, 3.0) + 0.6 * svf_band(br, xr, cb * 0.93, 4.0)) * env;
    }
    return s;
}

// ---- Sound effects ----------------------------------------------------------------------

// Lazer: a fast falling square-FM zap with a short echo.
Stereo make_sfx_lazer() {
    Stereo s = make_stereo(seconds_to_frames(0.32));
    Noise n = make_noise(101);
    Osc a, b, m;
    Svf h;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double f = glide(t, 2400.0, 240.0, 0.055);
        double mod = sine_step(m, f * 0.5) * 0.3;
        double v = 0.5 * pulse_step(a, f * (1.0 + mod * 0.2), 0.3) + 0.4 * saw_step(b, f * 1.005);
        v += svf_high(h, next_noise(n), 6000.0, 0.7) * 0.15 * decay(t, 0.03);
        double env = attack(t, 0.001) * decay(t, 0.085);
        s.left[size_t(i)] = v * env;
        s.right[size_t(i)] = v * env * 0.92;
    }
    add_echo(s, 0.055, 0.35, 0.5, true);
    fade_out_end(s, 0.03);
    return s;
}

// Bridge hit: a metallic clank with a crunch.
Stereo make_sfx_bridge_hit() {
    Stereo s = make_stereo(seconds_to_frames(0.55));
    Noise n = make_noise(102);
    static const double hz[5] = {220.0, 563.0, 914.0, 1377.0, 2011.0};
    static const double tau[5] = {0.28, 0.16, 0.11, 0.07, 0.05};
    Osc o[5];
    Svf crunch;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double v = 0.0;
        for (int k = 0; k < 5; ++k) v += sine_step(o[k], hz[k]) * decay(t, tau[k]) * (1.0 - 0.12 * k);
        v += svf_band(crunch, next_noise(n), 1500.0, 0.8) * decay(t, 0.03) * 1.2;
        v = soft_clip(1.3 * v * attack(t, 0.0005));
        s.left[size_t(i)] = v;
        s.right[size_t(i)] = v * 0.9;
    }
    add_room(s, 0.2, 0.7, 0.4);
    fade_out_end(s, 0.05);
    return s;
}

// Lift: a hum rising two octaves with a tremolo.
Stereo make_sfx_lift() {
    Stereo s = make_stereo(seconds_to_frames(1.1));
    Osc a, b;
    Svf f;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double hz = 110.0 * std::pow(2.0, 2.0 * std::min(t, 0.9) / 0.9);
        double v = svf_low(f, saw_step(a, hz), hz * 4.0, 1.5) * 0.6 + 0.4 * sine_step(b, hz * 2.0);
        double trem = 0.75 + 0.25 * std::sin(k_two_pi * 12.0 * t);
        double env = attack(t, 0.03) * (t > 0.85 ? decay(t - 0.85, 0.07) : 1.0);
        s.left[size_t(i)] = v * trem * env;
        s.right[size_t(i)] = v * (1.5 - trem) * env;
    }
    add_room(s, 0.25, 0.75, 0.3);
    fade_out_end(s, 0.05);
    return s;
}

// Suck and blow: a swelling whoosh that sweeps up and back, panning across.
Stereo make_sfx_wind() {
    double total = 0.42;
    Stereo s = make_stereo(seconds_to_frames(total));
    Noise n = make_noise(104);
    Svf bl, br;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double x = t / total;
        double center = 500.0 + 2000.0 * std::sin(k_pi * x);
        double env = std::sin(k_pi * x);
        double pan = 0.5 + 0.4 * std::sin(k_two_pi * x);
        double c = next_noise(n);
        s.left[size_t(i)] = svf_band(bl, c * 0.8 + next_noise(n) * 0.2, center, 2.5) * env * (1.0 - pan) * 2.0;
        s.right[size_t(i)] = svf_band(br, c * 0.8 + next_noise(n) * 0.2, center * 1.1, 2.5) * env * pan * 2.0;
    }
    return s;
}

// A noisy explosion: sub drop, falling low-pass noise, crackle, room.
Stereo make_explosion(double seconds, uint32_t seed, double sub_from, double sub_to, double noise_tau,
                      double crackle) {
    Stereo s = make_stereo(seconds_to_frames(seconds));
    Noise n = make_noise(seed);
    Osc sub;
    Svf ll, lr;
    double crack_l = 0.0, crack_r = 0.0;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double boom = sine_step(sub, glide(t, sub_from, sub_to, 0.12)) * decay(t, noise_tau * 1.4);
        double cutoff = glide(t, 6000.0, 180.0, noise_tau * 0.6);
        double env = decay(t, noise_tau) * attack(t, 0.002);
        double c = next_noise(n);
        double yl = svf_low(ll, c * 0.8 + next_noise(n) * 0.2, cutoff, 0.9) * env;
        double yr = svf_low(lr, c * 0.8 + next_noise(n) * 0.2, cutoff, 0.9) * env;
        // Sparse crackle.
        if (next_noise(n) > 0.995 - 0.004 * crackle) crack_l = next_noise(n) * decay(t, noise_tau * 1.5);
        if (next_noise(n) > 0.995 - 0.004 * crackle) crack_r = next_noise(n) * decay(t, noise_tau * 1.5);
        crack_l *= 0.9;
        crack_r *= 0.9;
        s.left[size_t(i)] = soft_clip(1.5 * (boom + yl + crackle * crack_l));
        s.right[size_t(i)] = soft_clip(1.5 * (boom + yr + crackle * crack_r));
    }
    add_room(s, 0.3, 0.82, 0.35);
    fade_out_end(s, seconds * 0.15);
    return s;
}

// Teleport: an FM sweep up with a shimmering arpeggio.
Stereo make_sfx_teleport() {
    Stereo s = make_stereo(seconds_to_frames(0.9));
    Osc c, m, arp_l, arp_r;
    static const int steps[6] = {0, 7, 12, 19, 24, 31};
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double x = t / 0.9;
        double hz = 400.0 * std::pow(4.0, std::min(1.0, x * 1.4));
        double depth = 3.0 * (1.0 - x);
        double v = std::sin(k_two_pi * c.phase + depth * sine_step(m, hz * 1.5));
        c.phase += hz / k_rate;
        c.phase -= std::floor(c.phase);
        int step = std::min(5, int(t / 0.06));
        double ah = 880.0 * std::pow(2.0, steps[step] / 12.0);
        double a = 0.35 * decay(t - step * 0.06, 0.05);
        double env = attack(t, 0.01) * decay(t, 0.35);
        s.left[size_t(i)] = (0.6 * v * env + a * sine_step(arp_l, ah));
        s.right[size_t(i)] = (0.6 * v * env + a * sine_step(arp_r, ah * 1.003));
    }
    add_room(s, 0.35, 0.8, 0.25);
    fade_out_end(s, 0.1);
    return s;
}

// Bell partial bank used by the chimes.
double bell_value(double t, double hz, double tau) {
    if (t < 0.0) return 0.0;
    double v = std::sin(k_two_pi * hz * t) + 0.4 * std::sin(k_two_pi * hz * 2.76 * t) * std::exp(-t / (tau * 0.4)) +
               0.2 * std::sin(k_two_pi * hz * 5.4 * t) * std::exp(-t / (tau * 0.15));
    return v * std::exp(-t / tau) * std::min(1.0, t / 0.001);
}

// Infection cleared: a falling crunch under a rising major arpeggio.
Stereo make_sfx_cleared() {
    Stereo s = make_stereo(seconds_to_frames(0.95));
    Noise n = make_noise(106);
    Svf b;
    static const double notes[4] = {659.3, 830.6, 987.8, 1318.5};
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double center = 3000.0 * std::pow(0.1, t / 0.5);
        double crunch = svf_band(b, next_noise(n), std::max(center, 200.0), 1.2) * decay(t, 0.15);
        double ch = 0.0;
        for (int k = 0; k < 4; ++k) ch += bell_value(t - 0.07 * k, notes[k], 0.3);
        s.left[size_t(i)] = crunch * 0.8 + ch * 0.3;
        s.right[size_t(i)] = crunch * 0.7 + ch * 0.33;
    }
    add_room(s, 0.3, 0.8, 0.3);
    fade_out_end(s, 0.1);
    return s;
}

// A run of soft chime notes (pickups, unlock).
Stereo make_chimes(const double* notes, const double* starts, int count, double seconds, double tau, bool square) {
    Stereo s = make_stereo(seconds_to_frames(seconds));
    for (int k = 0; k < count; ++k) {
        Osc o;
        int from = seconds_to_frames(starts[k]);
        for (int i = from; i < frame_count(s); ++i) {
            double t = double(i - from) / k_rate;
            double v = square ? pulse_step(o, notes[k], 0.25) * 0.5 : bell_value(t, notes[k], tau);
            if (square) v *= decay(t, tau) * attack(t, 0.002);
            s.left[size_t(i)] += v * (k % 2 == 0 ? 1.0 : 0.8);
            s.right[size_t(i)] += v * (k % 2 == 0 ? 0.8 : 1.0);
        }
    }
    add_room(s, 0.3, 0.78, 0.3);
    fade_out_end(s, 0.08);
    return s;
}

// Bomb pickup: a low clunk and a two-step beep.
Stereo make_sfx_bomb_pickup() {
    Stereo s = make_stereo(seconds_to_frames(0.5));
    Osc thud, beep;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double v = soft_clip(1.5 * sine_step(thud, glide(t, 130.0, 80.0, 0.04)) * decay(t, 0.08));
        double bh = t < 0.1 ? 440.0 : 880.0;
        double bt = t < 0.1 ? t : t - 0.1;
        v += 0.35 * pulse_step(beep, bh, 0.5) * decay(bt, 0.07) * (t > 0.03 ? 1.0 : 0.0);
        s.left[size_t(i)] = v;
        s.right[size_t(i)] = v;
    }
    add_room(s, 0.2, 0.7, 0.3);
    fade_out_end(s, 0.05);
    return s;
}

// Burst pad: a springy upward sweep with a burst of noise.
Stereo make_sfx_burst() {
    Stereo s = make_stereo(seconds_to_frames(0.7));
    Noise n = make_noise(109);
    Osc o;
    Svf b;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double hz = 150.0 * std::pow(6.0, std::min(1.0, t / 0.25)) * (1.0 + 0.06 * std::sin(k_two_pi * 18.0 * t));
        double v = sine_step(o, hz) * decay(t, 0.22) * attack(t, 0.002);
        v += svf_band(b, next_noise(n), 2000.0, 1.0) * decay(t, 0.05);
        s.left[size_t(i)] = v;
        s.right[size_t(i)] = v * 0.9;
    }
    add_room(s, 0.25, 0.75, 0.3);
    fade_out_end(s, 0.06);
    return s;
}

// Player hurt: a harsh, falling, crushed buzz.
Stereo make_sfx_hurt() {
    Stereo s = make_stereo(seconds_to_frames(0.35));
    Noise n = make_noise(110);
    Osc a, b;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double f = 110.0 * std::pow(0.7, t / 0.3);
        double v = saw_step(a, f) + saw_step(b, f * 1.06) + 0.3 * next_noise(n);
        v = std::floor(soft_clip(3.0 * v) * 6.0) / 6.0;  // coarse steps
        double env = attack(t, 0.002) * decay(t, 0.12);
        s.left[size_t(i)] = v * env;
        s.right[size_t(i)] = v * env * 0.9;
    }
    fade_out_end(s, 0.04);
    return s;
}

// Kill 2: a crushed crunch with a falling square.
Stereo make_sfx_crunch_kill() {
    Stereo s = make_stereo(seconds_to_frames(0.8));
    Noise n = make_noise(113);
    Osc sq;
    double held = 0.0;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        if (i % 6 == 0) held = next_noise(n);
        double v = held * decay(t, 0.15) + 0.5 * pulse_step(sq, glide(t, 800.0, 90.0, 0.12), 0.5) * decay(t, 0.2);
        v = soft_clip(1.4 * v * attack(t, 0.001));
        s.left[size_t(i)] = v;
        s.right[size_t(i)] = v * 0.85;
    }
    add_room(s, 0.25, 0.78, 0.35);
    fade_out_end(s, 0.1);
    return s;
}

// Kill 3: a ring-modulated chirp down into a burst.
Stereo make_sfx_zap_kill() {
    Stereo s = make_stereo(seconds_to_frames(0.9));
    Noise n = make_noise(114);
    Osc a, r;
    Svf f;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double hz = glide(t, 1600.0, 120.0, 0.1);
        double v = sine_step(a, hz) * sine_step(r, hz * 1.41) * decay(t, 0.25);
        v += svf_low(f, next_noise(n), glide(t, 5000.0, 300.0, 0.15), 0.8) * decay(t, 0.22) * 0.8;
        v = soft_clip(1.3 * v * attack(t, 0.001));
        s.left[size_t(i)] = v * 0.9;
        s.right[size_t(i)] = v;
    }
    add_room(s, 0.3, 0.8, 0.3);
    fade_out_end(s, 0.1);
    return s;
}

// Emitter shot: a short falling "pew".
Stereo make_sfx_shot() {
    Stereo s = make_stereo(seconds_to_frames(0.15));
    Noise n = make_noise(116);
    Osc o;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double v = sine_step(o, glide(t, 1500.0, 350.0, 0.03)) + 0.1 * next_noise(n) * decay(t, 0.01);
        v *= attack(t, 0.001) * decay(t, 0.045);
        s.left[size_t(i)] = v;
        s.right[size_t(i)] = v;
    }
    fade_out_end(s, 0.02);
    return s;
}

// Part cleared: a crackling electric zap with a high tink.
Stereo make_sfx_part_cleared() {
    Stereo s = make_stereo(seconds_to_frames(0.5));
    Noise n = make_noise(117);
    Osc buzz, tink;
    Svf b;
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        double z = pulse_step(buzz, 60.0, 0.5) * next_noise(n);
        double v = svf_band(b, z, glide(t, 4000.0, 800.0, 0.1), 1.5) * decay(t, 0.12) * 1.5;
        v += 0.4 * sine_step(tink, 2500.0) * decay(t, 0.05);
        v = soft_clip(1.2 * v * attack(t, 0.001));
        s.left[size_t(i)] = v;
        s.right[size_t(i)] = v * 0.9;
    }
    add_room(s, 0.2, 0.72, 0.3);
    fade_out_end(s, 0.05);
    return s;
}

// Weapon switch and scramble: a stuttering glitch that steps its pitch.
Stereo make_sfx_glitch() {
    Stereo s = make_stereo(seconds_to_frames(0.45));
    Noise n = make_noise(119);
    Osc o;
    static const double steps[8] = {300.0, 450.0, 225.0, 600.0, 300.0, 800.0, 400.0, 1200.0};
    for (int i = 0; i < frame_count(s); ++i) {
        double t = double(i) / k_rate;
        int slice = int(t / 0.03);
        double in_slice = t - slice * 0.03;
        double v = pulse_step(o, steps[slice % 8], 0.4) * 0.6 + 0.2 * next_noise(n);
        double gate = in_slice < 0.022 ? 1.0 : 0.0;
        double env = decay(t, 0.2) * std::min(1.0, in_slice / 0.001);
        s.left[size_t(i)] = v * gate * env * (slice % 2 == 0 ? 1.0 : 0.6);
        s.right[size_t(i)] = v * gate * env * (slice % 2 == 0 ? 0.6 : 1.0);
    }
    fade_out_end(s, 0.03);
    return s;
}

// ---- The sets ---------------------------------------------------------------------------

SourceValues default_source_values() {
    SourceValues v{};
    v.table1 = 48;  // harmonics 1, 3 and 5
    v.table2 = 16;
    v.param1 = 5;
    v.param2 = 4;
    v.param3 = 6;
    v.ratio1 = 48 % 16;
    v.ratio2 = 9;
    v.ratio3 = 4;
    v.rot1 = 3;
    v.scratch_table = 80;
    v.table_at_param2 = 80;
    // The first table shares its value with the third ratio parameter (4 = 36 rem 16).
    static const int tables[8] = {36, 16, 80, 36, 48, 27, 16, 8};
    static const int steps[12] = {0, 7, 12, 3, 15, 10, 19, 22, 0, 12, 7, 19};
    for (int k = 0; k < 8; ++k) v.step_tables[k] = tables[k];
    for (int k = 0; k < 12; ++k) v.bank_steps[k] = steps[k];
    v.pitch_steps = nullptr;
    v.pitch_step_count = 0;
    v.choices = nullptr;
    v.choice_count = 0;
    v.exact = false;
    v.keep_dc = false;
    return v;
}

std::vector<int> repeated(const int* pattern, int pattern_count, int count) {
    std::vector<int> out(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) out[size_t(i)] = pattern[i % pattern_count];
    return out;
}

Sample finish(const std::string& name, const Stereo& s, double peak, bool keep_dc = false) {
    Sample out;
    out.name = name;
    out.data = to_pcm(s, peak, keep_dc);
    return out;
}

Sample finish_source(const std::string& name, const Stereo& s, double peak, const SourceValues& v) {
    Sample out = finish(name, s, peak, v.keep_dc);
    apply_rules(out.data, source_rules(v), v.exact ? 4096 : 512);
    return out;
}

void build_instruments(std::vector<Sample>* out) {
    const double drum = 0.7, melodic = 0.5;
    out->push_back(finish("INS_1", make_kick(), drum));
    out->push_back(finish("INS_2", make_snare(), drum));
    out->push_back(finish("INS_3", make_hat(0.08, 0.022, 3, 1.0), drum * 0.8));
    out->push_back(finish("INS_4", make_hat(0.45, 0.16, 4, 1.0), drum * 0.8));
    out->push_back(finish("INS_5", make_clap(), drum));
    out->push_back(finish("INS_6", make_tom(95.0, 0.5, 6), drum));
    out->push_back(finish("INS_7", make_tom(150.0, 0.45, 7), drum));
    out->push_back(finish("INS_8", make_rimshot(), drum * 0.9));
    out->push_back(finish("INS_9", make_shaker(), drum * 0.7));
    out->push_back(finish("INS_10", make_crash(), drum * 0.8));
    out->push_back(finish("INS_11", make_boom(), drum));
    out->push_back(finish("INS_12", make_conga(), drum * 0.9));
    out->push_back(finish("INS_13", make_keyboard(19, 24, 0.5, 0.05, render_fm_bass), melodic));
    out->push_back(finish("INS_14", make_keyboard(19, 24, 0.5, 0.05, render_acid_bass), melodic));
    out->push_back(finish("INS_15", make_keyboard(39, 24, 0.5, 0.06, render_pluck), melodic));
    out->push_back(finish("INS_16", make_keyboard(39, 24, 0.5, 0.06, render_epiano), melodic));
    out->push_back(finish("INS_17", make_keyboard(39, 24, 0.5, 0.05, render_marimba), melodic));
    out->push_back(finish("INS_18", make_keyboard(39, 24, 1.0, 0.08, render_saw_lead), melodic));
    out->push_back(finish("INS_19", make_keyboard(39, 24, 1.0, 0.08, render_square_lead), melodic));
    out->push_back(finish("INS_20", make_keyboard(27, 24, 0.5, 0.06, render_chord_stab), melodic));

    SourceValues spectral = default_source_values();
    out->push_back(finish_source("INS_21", make_pad_source(), melodic, spectral));
    out->push_back(finish_source("INS_22", make_pluck_source(), melodic, spectral));
    SourceValues bass_values = spectral;
    bass_values.keep_dc = true;
    out->push_back(finish_source("INS_23", make_bass_source(), melodic, bass_values));
    out->push_back(finish_source("INS_24", make_lead_source(3.0, 24), melodic, spectral));

    std::vector<int> arp = repeated(k_arp_steps, 16, 127);
    SourceValues arp_values = default_source_values();
    arp_values.pitch_steps = arp.data();
    arp_values.pitch_step_count = int(arp.size());
    out->push_back(finish_source("INS_25", make_lead_source(4.0, 25), melodic, arp_values));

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

    SourceValues bank = default_source_values();
    bank.exact = true;
    bank.table1 = 48;
    bank.table2 = 80;
    bank.ratio1 = 48 % 16;
    out->push_back(finish_source("INS_28", make_preroll_source(2), 0.9, bank));

    std::vector<int> choices = repeated(k_choice_steps, 16, 160);
    SourceValues chooser = default_source_values();
    chooser.exact = true;
    chooser.choices = choices.data();
    chooser.choice_count = int(choices.size());
    out->push_back(finish_source("INS_29", make_preroll_source(0), melodic, chooser));

    out->push_back(finish("INS_30", make_riser(), melodic));
    out->push_back(finish("INS_31", make_downlifter(), melodic));
    out->push_back(finish("INS_32", make_impact(), drum));
    out->push_back(finish("INS_33", make_wind(), melodic));
}

void build_effects(std::vector<Sample>* out) {
    const double level = 0.75;
    static const double health_notes[3] = {523.3, 659.3, 784.0};
    static const double health_starts[3] = {0.0, 0.07, 0.14};
    static const double upgrade_notes[4] = {1046.5, 1318.5, 1568.0, 2093.0};
    static const double upgrade_starts[4] = {0.0, 0.055, 0.11, 0.165};
    static const double unlock_notes[2] = {659.3, 987.8};
    static const double unlock_starts[2] = {0.0, 0.12};
    out->push_back(finish("SFX_1", make_sfx_lazer(), level));
    out->push_back(finish("SFX_2", make_sfx_bridge_hit(), level));
    out->push_back(finish("SFX_3", make_sfx_lift(), level));
    out->push_back(finish("SFX_4", make_sfx_wind(), level * 0.9));
    out->push_back(finish("SFX_5", make_explosion(2.2, 105, 70.0, 28.0, 0.5, 1.0), level));
    out->push_back(finish("SFX_6", make_sfx_teleport(), level));
    out->push_back(finish("SFX_7", make_sfx_cleared(), level));
    out->push_back(finish("SFX_8", make_chimes(health_notes, health_starts, 3, 0.65, 0.25, false), level));
    out->push_back(finish("SFX_9", make_sfx_bomb_pickup(), level));
    out->push_back(finish("SFX_10", make_sfx_burst(), level));
    out->push_back(finish("SFX_11", make_sfx_hurt(), level));
    out->push_back(finish("SFX_12", make_chimes(upgrade_notes, upgrade_starts, 4, 0.7, 0.12, true), level));
    out->push_back(finish("SFX_13", make_explosion(0.7, 112, 180.0, 50.0, 0.17, 0.5), level));
    out->push_back(finish("SFX_14", make_sfx_crunch_kill(), level));
    out->push_back(finish("SFX_15", make_sfx_zap_kill(), level));
    out->push_back(finish("SFX_16", make_sfx_shot(), level * 0.8));
    out->push_back(finish("SFX_17", make_sfx_part_cleared(), level));
    out->push_back(finish("SFX_18", make_chimes(unlock_notes, unlock_starts, 2, 0.75, 0.3, false), level));
    out->push_back(finish("SFX_19", make_sfx_glitch(), level));
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_samples OUTPUT_DIR\n");
        return 2;
    }
    std::vector<Sample> samples;
    build_instruments(&samples);
    build_effects(&samples);
    std::string dir = argv[1];
    for (const Sample& s : samples) {
        std::string path = dir + "/" + s.name + ".wav";
        if (!write_file(path, wave_bytes(s.data))) {
            std::fprintf(stderr, "gen_samples: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
