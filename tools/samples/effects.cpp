// The 19 sound effects of the game.
#include <algorithm>
#include <cmath>

#include "tools/samples/dsp.h"
#include "tools/samples/recipes.h"

namespace samplegen {

namespace {

// Lazer: a fast falling square-FM zap with a short echo.
Stereo make_sfx_lazer() {
    Noise n = make_noise(101);
    Osc a, b, m;
    Svf h;
    Stereo s = render(0.32, [&](double t, int) -> Frame {
        double f = glide(t, 2400.0, 240.0, 0.055);
        double mod = sine_step(m, f * 0.5) * 0.3;
        double v = 0.5 * pulse_step(a, f * (1.0 + mod * 0.2), 0.3) + 0.4 * saw_step(b, f * 1.005);
        v += svf_high(h, next_noise(n), 6000.0, 0.7) * 0.15 * decay(t, 0.03);
        double env = attack(t, 0.001) * decay(t, 0.085);
        return {v * env, v * env * 0.92};
    });
    add_echo(s, 0.055, 0.35, 0.5, true);
    fade_out_end(s, 0.03);
    return s;
}

// Bridge hit: a metallic clank with a crunch.
Stereo make_sfx_bridge_hit() {
    Noise n = make_noise(102);
    static const double hz[5] = {220.0, 563.0, 914.0, 1377.0, 2011.0};
    static const double tau[5] = {0.28, 0.16, 0.11, 0.07, 0.05};
    Osc o[5];
    Svf crunch;
    Stereo s = render(0.55, [&](double t, int) -> Frame {
        double v = 0.0;
        for (int k = 0; k < 5; ++k) v += sine_step(o[k], hz[k]) * decay(t, tau[k]) * (1.0 - 0.12 * k);
        v += svf_band(crunch, next_noise(n), 1500.0, 0.8) * decay(t, 0.03) * 1.2;
        v = soft_clip(1.3 * v * attack(t, 0.0005));
        return {v, v * 0.9};
    });
    add_room(s, 0.2, 0.7, 0.4);
    fade_out_end(s, 0.05);
    return s;
}

// Lift: a hum rising two octaves with a tremolo.
Stereo make_sfx_lift() {
    Osc a, b;
    Svf f;
    Stereo s = render(1.1, [&](double t, int) -> Frame {
        double hz = 110.0 * std::pow(2.0, 2.0 * std::min(t, 0.9) / 0.9);
        double v = svf_low(f, saw_step(a, hz), hz * 4.0, 1.5) * 0.6 + 0.4 * sine_step(b, hz * 2.0);
        double trem = 0.75 + 0.25 * std::sin(k_two_pi * 12.0 * t);
        double env = attack(t, 0.03) * (t > 0.85 ? decay(t - 0.85, 0.07) : 1.0);
        return {v * trem * env, v * (1.5 - trem) * env};
    });
    add_room(s, 0.25, 0.75, 0.3);
    fade_out_end(s, 0.05);
    return s;
}

// Suck and blow: a swelling whoosh that sweeps up and back, panning across.
Stereo make_sfx_wind() {
    double total = 0.42;
    Noise n = make_noise(104);
    Svf bl, br;
    return render(total, [&](double t, int) -> Frame {
        double x = t / total;
        double center = 500.0 + 2000.0 * std::sin(k_pi * x);
        double env = std::sin(k_pi * x);
        double pan = 0.5 + 0.4 * std::sin(k_two_pi * x);
        double c = next_noise(n);
        double l = svf_band(bl, c * 0.8 + next_noise(n) * 0.2, center, 2.5) * env * (1.0 - pan) * 2.0;
        double r = svf_band(br, c * 0.8 + next_noise(n) * 0.2, center * 1.1, 2.5) * env * pan * 2.0;
        return {l, r};
    });
}

// A noisy explosion: sub drop, falling low-pass noise, crackle, room.
Stereo make_explosion(double seconds, uint32_t seed, double sub_from, double sub_to, double noise_tau,
                      double crackle) {
    Noise n = make_noise(seed);
    Osc sub;
    Svf ll, lr;
    double crack_l = 0.0, crack_r = 0.0;
    Stereo s = render(seconds, [&](double t, int) -> Frame {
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
        return {soft_clip(1.5 * (boom + yl + crackle * crack_l)), soft_clip(1.5 * (boom + yr + crackle * crack_r))};
    });
    add_room(s, 0.3, 0.82, 0.35);
    fade_out_end(s, seconds * 0.15);
    return s;
}

// Teleport: an FM sweep up with a shimmering arpeggio.
Stereo make_sfx_teleport() {
    Osc c, m, arp_l, arp_r;
    static const int steps[6] = {0, 7, 12, 19, 24, 31};
    Stereo s = render(0.9, [&](double t, int) -> Frame {
        double x = t / 0.9;
        double hz = 400.0 * std::pow(4.0, std::min(1.0, x * 1.4));
        double depth = 3.0 * (1.0 - x);
        double v = phase_modulated_step(c, hz, depth * sine_step(m, hz * 1.5));
        int step = std::min(5, int(t / 0.06));
        double ah = 880.0 * std::pow(2.0, steps[step] / 12.0);
        double a = 0.35 * decay(t - step * 0.06, 0.05);
        double env = attack(t, 0.01) * decay(t, 0.35);
        double l = (0.6 * v * env + a * sine_step(arp_l, ah));
        double r = (0.6 * v * env + a * sine_step(arp_r, ah * 1.003));
        return {l, r};
    });
    add_room(s, 0.35, 0.8, 0.25);
    fade_out_end(s, 0.1);
    return s;
}

// Chime partials used by the jingles: the note and its two octaves, so that a jingle on the
// pitch classes every song key shares stays in every key.
double bell_value(double t, double hz, double tau) {
    if (t < 0.0) return 0.0;
    double v = std::sin(k_two_pi * hz * t) + 0.4 * std::sin(k_two_pi * hz * 2.0 * t) * std::exp(-t / (tau * 0.4)) +
               0.2 * std::sin(k_two_pi * hz * 4.0 * t) * std::exp(-t / (tau * 0.15));
    return v * std::exp(-t / tau) * std::min(1.0, t / 0.001);
}

// Infection cleared: a falling crunch under a rising arpeggio (D, G, A, D).
Stereo make_sfx_cleared() {
    Noise n = make_noise(106);
    Svf b;
    static const double notes[4] = {587.3, 784.0, 880.0, 1174.7};
    Stereo s = render(0.95, [&](double t, int) -> Frame {
        double center = 3000.0 * std::pow(0.1, t / 0.5);
        double crunch = svf_band(b, next_noise(n), std::max(center, 200.0), 1.2) * decay(t, 0.15);
        double ch = 0.0;
        for (int k = 0; k < 4; ++k) ch += bell_value(t - 0.07 * k, notes[k], 0.3);
        return {crunch * 0.8 + ch * 0.3, crunch * 0.7 + ch * 0.33};
    });
    add_room(s, 0.3, 0.8, 0.3);
    fade_out_end(s, 0.1);
    return s;
}

// A run of soft chime notes (pickups, unlock), each mixed in from its start.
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

// Bomb pickup: a low clunk and a two-step beep; each beep swells in and dies away on its
// own, so neither its start nor the step between them clicks.
Stereo make_sfx_bomb_pickup() {
    Osc thud, low, high;
    Svf soft;
    Stereo s = render(0.5, [&](double t, int) -> Frame {
        double v = soft_clip(1.5 * sine_step(thud, glide(t, 130.0, 80.0, 0.04)) * decay(t, 0.08));
        double first = t >= 0.03 ? attack(t - 0.03, 0.003) * decay(t - 0.03, 0.05) : 0.0;
        double second = t >= 0.1 ? attack(t - 0.1, 0.003) * decay(t - 0.1, 0.07) : 0.0;
        double beeps = pulse_step(low, 440.0, 0.5) * first + pulse_step(high, 880.0, 0.5) * second;
        v += 0.35 * svf_low(soft, beeps, 3000.0, 0.7);
        return {v, v};
    });
    add_room(s, 0.2, 0.7, 0.3);
    fade_out_end(s, 0.05);
    return s;
}

// Burst pad: a springy upward sweep with a burst of noise.
Stereo make_sfx_burst() {
    Noise n = make_noise(109);
    Osc o;
    Svf b;
    Stereo s = render(0.7, [&](double t, int) -> Frame {
        double hz = 150.0 * std::pow(6.0, std::min(1.0, t / 0.25)) * (1.0 + 0.06 * std::sin(k_two_pi * 18.0 * t));
        double v = sine_step(o, hz) * decay(t, 0.22) * attack(t, 0.002);
        v += svf_band(b, next_noise(n), 2000.0, 1.0) * decay(t, 0.05);
        return {v, v * 0.9};
    });
    add_room(s, 0.25, 0.75, 0.3);
    fade_out_end(s, 0.06);
    return s;
}

// Player hurt: a harsh, falling, crushed buzz.
Stereo make_sfx_hurt() {
    Noise n = make_noise(110);
    Osc a, b;
    Stereo s = render(0.35, [&](double t, int) -> Frame {
        double f = 110.0 * std::pow(0.7, t / 0.3);
        double v = saw_step(a, f) + saw_step(b, f * 1.06) + 0.3 * next_noise(n);
        v = std::floor(soft_clip(3.0 * v) * 6.0) / 6.0;  // coarse steps
        double env = attack(t, 0.002) * decay(t, 0.12);
        return {v * env, v * env * 0.9};
    });
    fade_out_end(s, 0.04);
    return s;
}

// Kill 2: a crushed crunch with a falling square.
Stereo make_sfx_crunch_kill() {
    Noise n = make_noise(113);
    Osc sq;
    double held = 0.0;
    Stereo s = render(0.8, [&](double t, int i) -> Frame {
        if (i % 6 == 0) held = next_noise(n);
        double v = held * decay(t, 0.15) + 0.5 * pulse_step(sq, glide(t, 800.0, 90.0, 0.12), 0.5) * decay(t, 0.2);
        v = soft_clip(1.4 * v * attack(t, 0.001));
        return {v, v * 0.85};
    });
    add_room(s, 0.25, 0.78, 0.35);
    fade_out_end(s, 0.1);
    return s;
}

// Kill 3: a ring-modulated chirp down into a burst.
Stereo make_sfx_zap_kill() {
    Noise n = make_noise(114);
    Osc a, r;
    Svf f;
    Stereo s = render(0.9, [&](double t, int) -> Frame {
        double hz = glide(t, 1600.0, 120.0, 0.1);
        double v = sine_step(a, hz) * sine_step(r, hz * 1.41) * decay(t, 0.25);
        v += svf_low(f, next_noise(n), glide(t, 5000.0, 300.0, 0.15), 0.8) * decay(t, 0.22) * 0.8;
        v = soft_clip(1.3 * v * attack(t, 0.001));
        return {v * 0.9, v};
    });
    add_room(s, 0.3, 0.8, 0.3);
    fade_out_end(s, 0.1);
    return s;
}

// Emitter shot: a falling "pew" over a punch of low body and a burst of noise.
Stereo make_sfx_shot() {
    Noise n = make_noise(116);
    Osc o, body, sub;
    Svf crack;
    Stereo s = render(0.24, [&](double t, int) -> Frame {
        double pew = sine_step(o, glide(t, 1500.0, 350.0, 0.03)) * decay(t, 0.05);
        double punch = (sine_step(body, glide(t, 260.0, 110.0, 0.025)) + 0.5 * sine_step(sub, glide(t, 130.0, 55.0, 0.03))) *
                       decay(t, 0.06);
        double burst = svf_band(crack, next_noise(n), 2500.0, 0.7) * decay(t, 0.018);
        double v = soft_clip(1.4 * (0.8 * pew + 0.9 * punch + 0.6 * burst)) * attack(t, 0.001);
        return {v, v};
    });
    fade_out_end(s, 0.03);
    return s;
}

// Part cleared: a crackling electric zap with a high tink.
Stereo make_sfx_part_cleared() {
    Noise n = make_noise(117);
    Osc buzz, tink;
    Svf b;
    Stereo s = render(0.5, [&](double t, int) -> Frame {
        double z = pulse_step(buzz, 60.0, 0.5) * next_noise(n);
        double v = svf_band(b, z, glide(t, 4000.0, 800.0, 0.1), 1.5) * decay(t, 0.12) * 1.5;
        v += 0.4 * sine_step(tink, 2500.0) * decay(t, 0.05);
        v = soft_clip(1.2 * v * attack(t, 0.001));
        return {v, v * 0.9};
    });
    add_room(s, 0.2, 0.72, 0.3);
    fade_out_end(s, 0.05);
    return s;
}

// Weapon switch and scramble: a stuttering glitch that steps its pitch.
Stereo make_sfx_glitch() {
    Noise n = make_noise(119);
    Osc o;
    static const double steps[8] = {300.0, 450.0, 225.0, 600.0, 300.0, 800.0, 400.0, 1200.0};
    Stereo s = render(0.45, [&](double t, int) -> Frame {
        int slice = int(t / 0.03);
        double in_slice = t - slice * 0.03;
        double v = pulse_step(o, steps[slice % 8], 0.4) * 0.6 + 0.2 * next_noise(n);
        double gate = in_slice < 0.022 ? 1.0 : 0.0;
        double env = decay(t, 0.2) * std::min(1.0, in_slice / 0.001);
        return {v * gate * env * (slice % 2 == 0 ? 1.0 : 0.6), v * gate * env * (slice % 2 == 0 ? 0.6 : 1.0)};
    });
    fade_out_end(s, 0.03);
    return s;
}

// ---- Levels ----------------------------------------------------------------------------

// Effects play outside the tracks, over songs levelled to -16 LUFS, at a volume step (each
// step under 10 takes 10 dB off). An effect's loudest 400 ms at its step is set this far over
// the music. Where its peaks would pass the ceiling, a look-ahead limiter holds them while the
// drive rises by up to 6 dB; a sound that needs more is driven into a soft clipper, which
// makes it denser (by up to 30 dB).
constexpr double k_music_lufs = -16.0;
constexpr double k_over_music = 4.5;
constexpr double k_effect_peak = 0.97;
constexpr double k_limiter_seconds = 0.003;
constexpr double k_limiter_db = 6.0;
constexpr double k_clipper_db = 30.0;

double effect_loudness(const Stereo& s) { return loudest_block_lufs(s, 0, frame_count(s)); }

Stereo limited(const Stereo& s, double gain_db) {
    Stereo out = s;
    scale(out, std::pow(10.0, gain_db / 20.0));
    limit_peaks(out, k_effect_peak, k_limiter_seconds);
    return out;
}

Stereo clipped(const Stereo& s, double gain_db) {
    const double g = std::pow(10.0, gain_db / 20.0) / k_effect_peak;
    Stereo out = s;
    for (std::vector<double>* x : {&out.left, &out.right})
        for (double& v : *x) v = k_effect_peak * std::tanh(g * v);
    return out;
}

// The least drive in [lo, hi] dB at which make(s, drive) reaches `target`, or hi.
template <typename Make>
Stereo least_drive(const Stereo& s, double lo, double hi, double target, Make make) {
    if (effect_loudness(make(s, hi)) >= target)
        for (int k = 0; k < 16; ++k) {
            double mid = 0.5 * (lo + hi);
            (effect_loudness(make(s, mid)) < target ? lo : hi) = mid;
        }
    return make(s, hi);
}

Sample level_effect(const std::string& name, Stereo s, int step) {
    remove_dc(s);
    const double target = k_music_lufs + k_over_music + 10.0 * (10 - step);
    const double gain_db = target - effect_loudness(s);
    if (std::pow(10.0, gain_db / 20.0) * peak_of(s) <= k_effect_peak)
        s = limited(s, gain_db);
    else if (effect_loudness(limited(s, gain_db + k_limiter_db)) >= target)
        s = least_drive(s, gain_db, gain_db + k_limiter_db, target, limited);
    else
        s = least_drive(s, gain_db, gain_db + k_clipper_db, target, clipped);
    return Sample{name, to_pcm(s)};
}

}  // namespace

void build_effects(std::vector<Sample>* out) {
    // The jingles stay on D, G and A, the pitch classes every song key shares.
    static const double health_notes[3] = {587.3, 784.0, 880.0};
    static const double health_starts[3] = {0.0, 0.07, 0.14};
    static const double upgrade_notes[4] = {1174.7, 1568.0, 1760.0, 2349.3};
    static const double upgrade_starts[4] = {0.0, 0.055, 0.11, 0.165};
    static const double unlock_notes[2] = {587.3, 880.0};
    static const double unlock_starts[2] = {0.0, 0.12};
    // Volume steps the game plays them at: the hurt, the small explosion, two kills and the
    // part cleared at 9, the rest at 10.
    out->push_back(level_effect("SFX_1", make_sfx_lazer(), 10));
    out->push_back(level_effect("SFX_2", make_sfx_bridge_hit(), 10));
    out->push_back(level_effect("SFX_3", make_sfx_lift(), 10));
    out->push_back(level_effect("SFX_4", make_sfx_wind(), 10));
    out->push_back(level_effect("SFX_5", make_explosion(1.0, 105, 70.0, 28.0, 0.22, 1.0), 10));
    out->push_back(level_effect("SFX_6", make_sfx_teleport(), 10));
    out->push_back(level_effect("SFX_7", make_sfx_cleared(), 10));
    out->push_back(level_effect("SFX_8", make_chimes(health_notes, health_starts, 3, 0.65, 0.25, false), 10));
    out->push_back(level_effect("SFX_9", make_sfx_bomb_pickup(), 10));
    out->push_back(level_effect("SFX_10", make_sfx_burst(), 10));
    out->push_back(level_effect("SFX_11", make_sfx_hurt(), 9));
    out->push_back(level_effect("SFX_12", make_chimes(upgrade_notes, upgrade_starts, 4, 0.7, 0.12, true), 10));
    out->push_back(level_effect("SFX_13", make_explosion(0.7, 112, 180.0, 50.0, 0.17, 0.5), 9));
    out->push_back(level_effect("SFX_14", make_sfx_crunch_kill(), 9));
    out->push_back(level_effect("SFX_15", make_sfx_zap_kill(), 9));
    out->push_back(level_effect("SFX_16", make_sfx_shot(), 10));
    out->push_back(level_effect("SFX_17", make_sfx_part_cleared(), 9));
    out->push_back(level_effect("SFX_18", make_chimes(unlock_notes, unlock_starts, 2, 0.75, 0.3, false), 10));
    out->push_back(level_effect("SFX_19", make_sfx_glitch(), 10));
}

}  // namespace samplegen
