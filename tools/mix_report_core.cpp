/*
 * Turns offline renders of the engine's decks into mix figures. The measures work on float Stereo
 * buffers: loudness from K-weighted 400 ms blocks with absolute and relative gates, sample peak,
 * band shares and tonal pitch classes from Hann-windowed FFTs, correlation below 250 Hz, and
 * loudness lost on folding to mono. measure gathers these into Figures. Rendering opens decks for
 * a song with a first turn run unmixed, optionally strips notes or mutes tracks, converts 16-bit
 * output to floats and closes the decks. measure_song adds per-role loudness from stripped
 * renders, and song_misses checks the result against fixed targets.
 */
#include "tools/mix_report_core.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>

#include "audio/offline_decks.h"
#include "tools/gen_songs.h"

namespace mixreport {

// The band edges here match the edges array in band_shares, which puts everything under 20 Hz, DC
// included, into the first band.
const char* const band_names[BAND_COUNT] = {"<20", "20-60", "60-250", "250-2k", "2k-6k", ">6k"};
// ln(f2 / f1) / ln(1000) over 20 Hz to 20 kHz.
const double pink_shares[BAND_COUNT] = {0.0, 0.159, 0.207, 0.301, 0.159, 0.174};
// Index 0 is A because tonal_chroma counts semitones up from 27.5 Hz, so 440 Hz lands on 0 and
// 261.6 Hz on 3 (C).
const char* const pitch_class_names[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};

// Kills, the hurt and the lazer at step 9; everything else at full volume.
const int effect_steps[EFFECTS] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 9, 10, 9, 9, 9, 10, 9, 10, 10};

namespace {

constexpr double PI = 3.14159265358979323846;

// ---- Filters and transforms -----------------------------------------------------------------

struct Biquad {
    // The coefficients are already divided by a0. x1, x2 and y1, y2 hold the last two inputs and
    // outputs, so each instance filters exactly one channel in sample order.
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Direct form I: one call advances the filter by one sample and shifts the history.
    double run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    // Dividing by a0 lets run use the recurrence without a leading output coefficient.
    return Biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// The two stages of the K-weighting (a high shelf and a high pass), designed for the output
// rate from their analogue shapes.
Biquad k_shelf() {
    const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
    // k is the tangent prewarp of the bilinear transform, so the analogue corner f0 falls at the
    // same frequency at RATE; vh is the shelf gain as a linear amplitude.
    const double k = std::tan(PI * f0 / RATE), vh = std::pow(10.0, gain_db / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416), a0 = 1 + k / q + k * k;
    return normalised(vh + vb * k / q + k * k, 2 * (k * k - vh), vh - vb * k / q + k * k, a0, 2 * (k * k - 1),
                      1 - k / q + k * k);
}

Biquad k_high_pass() {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(PI * f0 / RATE);
    // Numerator 1, -2, 1 sums to zero, so the response at DC is zero: a second-order high pass.
    return normalised(1, -2, 1, 1 + k / q + k * k, 2 * (k * k - 1), 1 - k / q + k * k);
}

Biquad low_pass(double f0, double q) {
    const double w = 2 * PI * f0 / RATE, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    // Numerator and denominator both sum to 2(1 - c) at DC, so the gain there is exactly 1.
    return normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// K-weighted channel.
std::vector<double> k_weighted(const std::vector<float>& x) {
    Biquad shelf = k_shelf(), hp = k_high_pass();
    std::vector<double> y(x.size());
    // The shelf runs before the high pass, and both keep their state across the whole channel.
    for (size_t i = 0; i < x.size(); ++i) y[i] = hp.run(shelf.run(x[i]));
    return y;
}

// Mean squares of the K-weighted channels summed, per 400 ms block every 100 ms.
std::vector<double> block_powers(const Stereo& s) {
    const std::vector<double> l = k_weighted(s.left), r = k_weighted(s.right);
    // At 48 kHz a block would be 19200 frames and the hop 4800.
    const size_t block = size_t(RATE * 0.4), hop = size_t(RATE * 0.1), n = l.size();
    std::vector<double> powers;
    if (n == 0) return powers;
    // A channel shorter than one block still yields one block, and its sum is divided by the full
    // block length, so a 200 ms sound counts as averaged over 400 ms.
    const size_t last = n > block ? n - block : 0;
    for (size_t start = 0; start <= last; start += hop) {
        const size_t end = std::min(n, start + block);
        double sum = 0;
        for (size_t i = start; i < end; ++i) sum += l[i] * l[i] + r[i] * r[i];
        powers.push_back(sum / double(block));
    }
    return powers;
}

// The -0.691 offset is part of the loudness scale, so a block power of 1 reads -0.691 LUFS.
double lufs(double power) { return -0.691 + 10.0 * std::log10(power); }

// In-place radix-2 forward transform with no scaling, so the size must be a power of two; every
// caller passes 16384.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // j is kept as the bit reversal of i by adding one from the top bit, carrying downward.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Power spectra of Hann-windowed frames of `size` every `hop` frames (the last frame is
// zero-padded); calls each(bins) with size / 2 + 1 powers.
template <typename Each>
void for_each_spectrum(const std::vector<float>& x, size_t size, size_t hop, Each each) {
    std::vector<double> window(size);
    // Dividing by size, not size - 1, makes a periodic Hann window, whose copies overlap-add
    // evenly at half or quarter hops.
    for (size_t i = 0; i < size; ++i) window[i] = 0.5 - 0.5 * std::cos(2 * PI * double(i) / double(size));
    std::vector<std::complex<double>> buf(size);
    std::vector<double> power(size / 2 + 1);
    // An empty input gives no calls; an input shorter than size gives one zero-padded frame.
    for (size_t start = 0; start < x.size(); start += hop) {
        for (size_t i = 0; i < size; ++i)
            buf[i] = start + i < x.size() ? double(x[start + i]) * window[i] : 0.0;
        fft(buf);
        for (size_t k = 0; k <= size / 2; ++k) power[k] = std::norm(buf[k]);
        each(power);
        // Stops after the first frame that reaches the end, so no frame is made of padding alone.
        if (start + size >= x.size()) break;
    }
}

bool silent(const Stereo& s) {
    // Only exact zeros count; an empty signal is silent.
    for (size_t i = 0; i < s.frames(); ++i)
        if (s.left[i] != 0.0f || s.right[i] != 0.0f) return false;
    return true;
}

}  // namespace

// ---- Measures ----------------------------------------------------------------------------------

double integrated_loudness(const Stereo& s) {
    const std::vector<double> powers = block_powers(s);
    // The -70 LUFS absolute gate turned back into a block power.
    const double absolute = std::pow(10.0, (-70.0 + 0.691) / 10.0);
    double sum = 0;
    int count = 0;
    for (double p : powers)
        if (p > absolute) sum += p, ++count;
    // NaN when no block passes the absolute gate, which includes signals with no blocks.
    if (count == 0) return NAN;
    const double relative = sum / count * 0.1;  // 10 LU under
    sum = 0;
    count = 0;
    for (double p : powers)
        if (p > absolute && p > relative) sum += p, ++count;
    // count is at least 1 here, since the largest gated block is at least their mean, which lies
    // above a tenth of it.
    return lufs(sum / count);
}

double max_momentary_loudness(const Stereo& s) {
    const std::vector<double> powers = block_powers(s);
    double top = 0;
    for (double p : powers) top = std::max(top, p);
    // Zero power, as from silence or an empty signal, gives NaN instead of minus infinity.
    return top > 0 ? lufs(top) : NAN;
}

double sample_peak_db(const Stereo& s) {
    float peak = 0;
    for (size_t i = 0; i < s.frames(); ++i) peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
    // A full-scale sample of 1.0, or -1.0 from -32768, reads 0 dB.
    return peak > 0 ? 20.0 * std::log10(double(peak)) : NAN;
}

void band_shares(const Stereo& s, double out[BAND_COUNT]) {
    static const double edges[BAND_COUNT - 1] = {20, 60, 250, 2000, 6000};
    const size_t size = 16384;
    double energy[BAND_COUNT] = {};
    // Energy is summed over both channels and every frame before the shares are taken, so louder
    // passages weigh more.
    for (const std::vector<float>* channel : {&s.left, &s.right})
        for_each_spectrum(*channel, size, size / 2, [&](const std::vector<double>& p) {
            int band = 0;
            for (size_t k = 0; k < p.size(); ++k) {
                // Bins rise with k, so band only moves upward as f crosses each edge.
                const double f = double(k) * RATE / double(size);
                while (band < BAND_COUNT - 1 && f >= edges[band]) ++band;
                energy[band] += p[k];
            }
        });
    double total = 0;
    for (double e : energy) total += e;
    // An all-silent signal gives NaN shares instead of dividing by zero.
    for (int b = 0; b < BAND_COUNT; ++b) out[b] = total > 0 ? energy[b] / total : NAN;
}

double low_correlation(const Stereo& s) {
    // Two Butterworth sections: 24 dB per octave over 250 Hz.
    Biquad l1 = low_pass(250, 0.5411961), l2 = low_pass(250, 1.3065630);
    // Copied before any run, so the right channel starts from the same empty state as the left.
    Biquad r1 = l1, r2 = l2;
    double lr = 0, ll = 0, rr = 0;
    for (size_t i = 0; i < s.frames(); ++i) {
        const double l = l2.run(l1.run(s.left[i])), r = r2.run(r1.run(s.right[i]));
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    // A normalised cross product without mean removal, from -1 to 1: identical channels give 1,
    // inverted ones -1, and a channel silent under 250 Hz gives NaN.
    return ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : NAN;
}

double mono_loss(const Stereo& s) {
    Stereo mono;
    mono.left.resize(s.frames());
    // Folding averages the channels and the loop below copies the result into both, so identical
    // left and right give zero loss.
    for (size_t i = 0; i < s.frames(); ++i) mono.left[i] = 0.5f * (s.left[i] + s.right[i]);
    mono.right = mono.left;
    const double stereo = integrated_loudness(s);
    const double folded = integrated_loudness(mono);
    if (std::isnan(stereo)) return NAN;
    // Positive means the mono fold is quieter. Channels that cancel fully make the fold silent,
    // which reports infinite loss.
    return std::isnan(folded) ? INFINITY : stereo - folded;
}

double Chroma::total() const {
    double t = 0;
    for (double e : energy) t += e;
    return t;
}

Chroma tonal_chroma(const Stereo& s, double max_hz) {
    std::vector<float> mono(s.frames());
    for (size_t i = 0; i < s.frames(); ++i) mono[i] = 0.5f * (s.left[i] + s.right[i]);
    const size_t size = 16384;
    const double bin_hz = RATE / double(size);
    // low skips the bins under 40 Hz; high is capped at size / 2 - 3 so the k + 2 look-ahead stays
    // inside the size / 2 + 1 powers.
    const size_t low = size_t(40.0 / bin_hz), high = std::min(size / 2 - 3, size_t(max_hz / bin_hz));
    Chroma c;
    for_each_spectrum(mono, size, size / 4, [&](const std::vector<double>& p) {
        double top = 0;
        for (size_t k = low; k <= high; ++k) top = std::max(top, p[k]);
        if (top <= 0) return;
        for (size_t k = std::max<size_t>(low, 2); k <= high; ++k) {
            // A peak must beat both neighbours on each side; on the right, ties are allowed so
            // flat tops count once.
            if (!(p[k] > p[k - 1] && p[k] >= p[k + 1] && p[k] > p[k - 2] && p[k] >= p[k + 2])) continue;
            // Peaks more than 60 dB under the frame's strongest bin are dropped.
            if (p[k] < top * 1e-6) continue;
            // A peak stands 10 dB over the bins around it (not its own lobe).
            double around = 0;
            int count = 0;
            // The 24 bins on either side form the comparison, minus the 4 nearest on each side,
            // where the window's own main lobe lies.
            for (size_t j = k > 24 ? k - 24 : 0; j <= k + 24 && j < p.size(); ++j)
                if (j + 4 < k || j > k + 4) around += p[j], ++count;
            if (count == 0 || p[k] < 10.0 * around / count) continue;
            // Parabolic interpolation on log power gives the peak's fraction of a bin; the tiny
            // addend avoids log(0) at the neighbours, while p[k] itself is always positive here.
            const double a = std::log(p[k - 1] + 1e-300), b = std::log(p[k]), g = std::log(p[k + 1] + 1e-300);
            const double denom = a - 2 * b + g;
            const double offset = denom != 0 ? 0.5 * (a - g) / denom : 0.0;
            const double f = (double(k) + offset) * bin_hz;
            // Semitones from 27.5 Hz: 440 Hz gives 12 * log2(16) = 48, pitch class 0 (A).
            const int semis = int(std::lround(12.0 * std::log2(f / 27.5)));
            // The double modulo keeps the index within 0 to 11 for any sign; the three bins around
            // the peak add to its energy.
            c.energy[((semis % 12) + 12) % 12] += p[k - 1] + p[k] + p[k + 1];
        }
    });
    return c;
}

double in_key_share(const Chroma& c, uint16_t mask) {
    const double total = c.total();
    // NaN when no tonal peak was found.
    if (total <= 0) return NAN;
    double in = 0;
    for (int pc = 0; pc < 12; ++pc)
        if (mask & (1u << pc)) in += c.energy[pc];
    return in / total;
}

int strongest_outside(const Chroma& c, uint16_t mask) {
    int best = -1;
    for (int pc = 0; pc < 12; ++pc)
        if (!(mask & (1u << pc)) && c.energy[pc] > 0 && (best < 0 || c.energy[pc] > c.energy[best])) best = pc;
    return best;
}

Figures measure(const Stereo& s, uint16_t key_mask) {
    Figures f{};
    f.lufs = integrated_loudness(s);
    f.peak_db = sample_peak_db(s);
    band_shares(s, f.bands);
    f.correlation = low_correlation(s);
    // An all-zero signal gets NaN without running the two loudness passes.
    f.mono_loss = silent(s) ? NAN : mono_loss(s);
    const Chroma c = tonal_chroma(s);
    f.in_key = in_key_share(c, key_mask);
    f.outside = strongest_outside(c, key_mask);
    // total is positive here because the chosen class has energy.
    f.outside_share = f.outside >= 0 ? c.energy[f.outside] / c.total() : 0.0;
    return f;
}

// ---- Rendering ------------------------------------------------------------------------------------

namespace {

void ensure_audio_ready() {
    // Static, so the prepared bank is made on the first call and then held for the rest of the
    // program.
    static std::unique_ptr<float[]> bank;
    if (!bank) bank = prepare_offline_audio();
}

constexpr int EMPTY_SLOT = 12;

// Returns false without waiting on any event.
bool refuse_wait(void*, plat::Event* const*, int) { return false; }

// Fresh decks asked for `song` (12, an empty slot: silence), their first turn run without
// mixing, so that volumes set now hold from the first frame mixed.
void open_quiet_decks(OfflineDecks* d, int song, const std::function<bool(int, const NoteEvent&)>& keep = nullptr) {
    ensure_audio_ready();
    open_offline_decks(d, song);
    if (keep) {
        Deck* decks[2] = {d->a.get(), d->b.get()};
        // Events are stored track by track, PATTERN_STEPS per track, and deck k's tracks are
        // numbered from 8k, so event i of deck B belongs to track 8 + i / PATTERN_STEPS.
        auto clear = [&](Song& s, int k) {
            for (Pattern& p : s.patterns)
                for (int i = 0; i < DECK_TRACKS * PATTERN_STEPS; ++i)
                    if (p.events[i].on && !keep(8 * k + i / PATTERN_STEPS, p.events[i])) p.events[i].on = 0;
        };
        for (int k = 0; k < 2; ++k)
            for (int n = 0; n < DECK_SONG_SLOTS; ++n) {
                clear(decks[k]->songs[n], k);
                // The pristine copies are filtered too, so both hold the same kept notes.
                clear(decks[k]->pristine_songs[n], k);
            }
    }
    const AudioWaitAll saved = d->state.wait_all;
    // The wait hook is swapped only for this first turn and restored before any mixing.
    d->state.wait_all = refuse_wait;
    run_audio_turn(&d->state);
    d->state.wait_all = saved;
}

void close_decks(OfflineDecks* d) {
    // The decks are closed before their audio is released.
    close_offline_decks(d);
    release_deck_audio(d->a.get());
    release_deck_audio(d->b.get());
}

Stereo render(OfflineDecks* d, uint32_t frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    render_decks_offline(&d->state, d->device, frames, out.data());
    Stereo s;
    s.left.resize(frames);
    s.right.resize(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        // Dividing by 32768 maps 16-bit samples into [-1, 1): -32768 becomes exactly -1.0.
        s.left[i] = float(out[2 * i]) / 32768.0f;
        s.right[i] = float(out[2 * i + 1]) / 32768.0f;
    }
    return s;
}

// Every track buffer but `solo` to the minimum volume.
void solo_track(OfflineDecks* d, int solo) {
    Deck* decks[2] = {d->a.get(), d->b.get()};
    // Passing -1 as solo mutes every track; tracks without a buffer are skipped.
    for (int t = 0; t < TRACKS; ++t)
        if (t != solo && decks[t / 8]->track_buffers8[t % 8])
            plat::set_sound_volume(decks[t / 8]->track_buffers8[t % 8], plat::SOUND_VOLUME_MIN);
}

}  // namespace

Stereo render_song(int song, double seconds, int solo) {
    OfflineDecks d;
    open_quiet_decks(&d, song);
    if (solo >= 0) solo_track(&d, solo);
    Stereo s = render(&d, uint32_t(seconds * RATE));
    close_decks(&d);
    return s;
}

Stereo render_song_role(int song, double seconds, uint16_t tracks, uint16_t instrument_tracks, int instrument) {
    OfflineDecks d;
    open_quiet_decks(&d, song, [&](int track, const NoteEvent& e) {
        // A note is kept when its track is in tracks, or in instrument_tracks and played with
        // instrument: bit 0 of tracks keeps all of A0, while bit 9 of instrument_tracks with
        // instrument 3 keeps only instrument 3's notes on B1.
        return ((tracks >> track) & 1) || (((instrument_tracks >> track) & 1) && e.instrument == instrument);
    });
    Stereo s = render(&d, uint32_t(seconds * RATE));
    close_decks(&d);
    return s;
}

double song_seconds(int song) {
    OfflineDecks d;
    open_quiet_decks(&d, song);
    // A short render lets each deck settle on its current song before it is read.
    render(&d, 256);
    double seconds = 0;
    for (Deck* deck : {d.a.get(), d.b.get()}) {
        const int n = deck->current_song;
        if (n < 0) continue;
        const Song& s = deck->songs[n];
        // A deck left with an empty song (songs 1 to 5 have none for deck B) does not count.
        bool notes = false;
        for (int p = 0; p < s.length && !notes; ++p)
            for (const NoteEvent& e : s.patterns[p].events) notes = notes || e.on;
        if (!notes) continue;
        // Length in patterns times 16 steps at four steps per beat: 8 patterns at tempo 120 last 8
        // * 16 * 60 / 480 = 16 s. The longer deck wins, and 0 is returned when neither has notes.
        seconds = std::max(seconds, s.length * 16 * 60.0 / (s.tempo * 4.0));
    }
    close_decks(&d);
    return seconds;
}

const char* const role_names[ROLES] = {"kick", "snare", "bass", "hats", "lead", "pads"};

SongFigures measure_song(int song, double seconds) {
    SongFigures f{};
    f.mix = measure(render_song(song, seconds), songgen::song_key(song).pitch_classes);
    songgen::SongRole roles[songgen::k_measured_roles];
    songgen::song_roles(song, roles);
    static_assert(songgen::k_measured_roles == ROLES);
    for (int r = 0; r < ROLES; ++r) {
        const songgen::SongRole& role = roles[r];
        // A role with neither kind of track in this song gets NaN instead of a render.
        f.role_lufs[r] = role.tracks || role.instrument_tracks
                             ? integrated_loudness(render_song_role(song, seconds, role.tracks, role.instrument_tracks,
                                                                    role.instrument))
                             : NAN;
    }
    return f;
}

std::string song_misses(const SongFigures& f) {
    std::string m;
    auto miss = [&](bool bad, const char* what) {
        if (bad) m += std::string(m.empty() ? "" : ",") + what;
    };
    const Figures& x = f.mix;
    // Each test is written as not good, so a NaN figure always counts as a miss; bands must lie
    // within 10 points of the pink-noise share.
    for (int b = 1; b < BAND_COUNT; ++b) miss(!(std::fabs(x.bands[b] - pink_shares[b]) <= 0.10), band_names[b]);
    miss(!(x.bands[0] < 0.01), "<20");
    miss(!(x.in_key >= 0.85), "key");
    miss(!(std::fabs(x.lufs + 16.0) <= 2.0), "loudness");
    miss(!(x.peak_db < -1.0), "peak");
    miss(!(x.correlation > 0.8), "corr");
    miss(!(x.mono_loss <= 1.5), "mono");
    const double kick = f.role_lufs[0], snare = f.role_lufs[1], bass = f.role_lufs[2], hats = f.role_lufs[3],
                 lead = f.role_lufs[4], pads = f.role_lufs[5];
    const double low = std::min({kick, snare, bass}), high = std::max({kick, snare, bass});
    miss(!(high - low <= 2.0), "kick/snare/bass");
    const double base = (kick + snare + bass) / 3.0;
    // Hats must sit 6 to 8 LU under the mean of kick, snare and bass: a mean of -16 with hats at
    // -23 passes.
    miss(!(base - hats >= 6.0 && base - hats <= 8.0), "hats");
    // Lead must top the loudest of kick, snare and bass, and the hats; NaN pads pass, since NaN >=
    // lead is false.
    miss(!(lead > high && lead > hats && !(pads >= lead)), "lead");
    return m;
}

Stereo render_effect(int id, int step) {
    OfflineDecks d;
    open_quiet_decks(&d, EMPTY_SLOT);
    solo_track(&d, -1);  // the idle tracks' chains are not quite silent
    // Past the id's retrigger interval from the clock's start.
    render(&d, uint32_t((d.a->sfx_schedule.min_interval_ms[id] + 50) * RATE / 1000));
    play_sound_effect(d.a.get(), id, step, false, false, 0.0f, false);
    // The clip's bytes / 4 frames, plus 1024 frames of tail.
    Stereo s = render(&d, uint32_t(sfx_slot[id].bytes / 4) + 1024);
    close_decks(&d);
    return s;
}

}  // namespace mixreport
