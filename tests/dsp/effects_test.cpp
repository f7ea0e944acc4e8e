#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/effects.h"
#include "dsp/processor.h"
#include "effects_reference_support.h"

namespace {

using namespace dsp;

constexpr double two_pi = 6.283185307179586;

std::unique_ptr<Effect> make_effect(SoundEffectKind kind) {
    auto e = std::make_unique<Effect>();
    init_effect(e.get(), kind);
    return e;
}

std::vector<float> sine(double hz, double amplitude, int frames) {
    std::vector<float> x(2 * frames);
    for (int i = 0; i < frames; ++i) x[2 * i] = x[2 * i + 1] = float(amplitude * std::sin(two_pi * hz * i / SOUND_RATE));
    return x;
}

std::vector<float> impulse(int frames, float left = 1.0f, float right = 1.0f) {
    std::vector<float> x(2 * frames, 0.0f);
    x[0] = left;
    x[1] = right;
    return x;
}

// RMS of one channel over frames [from, to).
double rms(const std::vector<float>& x, int from, int to, int channel = 0) {
    double sum = 0.0;
    for (int i = from; i < to; ++i) sum += double(x[2 * i + channel]) * x[2 * i + channel];
    return std::sqrt(sum / (to - from));
}

double db(double ratio) { return 20.0 * std::log10(ratio); }

TEST(SoundEffectEq, GainAtTheCentreIsTheGainAskedFarAwayNone) {
    struct Case { float center, bandwidth, gain; double probe_hz, expect_db; };
    const Case cases[] = {
        {1000.0f, 12.0f, 6.0f, 1000.0, 6.0},   {1000.0f, 12.0f, -9.0f, 1000.0, -9.0},
        {80.0f, 36.0f, -15.0f, 80.0, -15.0},   {2500.0f, 36.0f, 9.0f, 2500.0, 9.0},
        {8000.0f, 1.0f, 15.0f, 200.0, 0.0},    {1000.0f, 12.0f, 0.0f, 1000.0, 0.0},
    };
    for (const Case& c : cases) {
        auto e = make_effect(SoundEffectKind::ParamEq);
        apply_param_eq(&e->eq, ParamEqParams{c.center, c.bandwidth, c.gain});
        std::vector<float> x = sine(c.probe_hz, 0.1, 44100);
        process_effect(e.get(), x.data(), 44100);
        double measured = db(rms(x, 22050, 44100) / (0.1 / std::sqrt(2.0)));
        EXPECT_NEAR(measured, c.expect_db, 0.1) << c.center << " Hz " << c.gain << " dB";
    }
}

TEST(SoundEffectEq, WiderBandReachesFurther) {
    // One octave above a 1 kHz centre: a 2-octave band still boosts, a 1-semitone one hardly.
    auto gain_at_2k = [](float bandwidth) {
        auto e = make_effect(SoundEffectKind::ParamEq);
        apply_param_eq(&e->eq, ParamEqParams{1000.0f, bandwidth, 12.0f});
        std::vector<float> x = sine(2000.0, 0.1, 22050);
        process_effect(e.get(), x.data(), 22050);
        return db(rms(x, 11025, 22050) / (0.1 / std::sqrt(2.0)));
    };
    EXPECT_GT(gain_at_2k(24.0f), 5.0);
    EXPECT_LT(gain_at_2k(1.0f), 0.5);
}

TEST(SoundEffectEcho, DelaysAndFeedback) {
    auto e = make_effect(SoundEffectKind::Echo);
    apply_echo(&e->echo, EchoParams{50.0f, 50.0f, 10.0f, 20.0f, 0});
    std::vector<float> x = impulse(4000);
    process_effect(e.get(), x.data(), 4000);
    // Dry half at 0; repeats at 441, 882, ... on the left, 882, 1764 on the right, each half
    // the one before.
    EXPECT_FLOAT_EQ(x[0], 0.5f);
    EXPECT_FLOAT_EQ(x[2 * 441], 0.5f);
    EXPECT_FLOAT_EQ(x[2 * 882], 0.25f);
    EXPECT_FLOAT_EQ(x[2 * 1323], 0.125f);
    EXPECT_FLOAT_EQ(x[2 * 882 + 1], 0.5f);
    EXPECT_FLOAT_EQ(x[2 * 1764 + 1], 0.25f);
    EXPECT_FLOAT_EQ(x[2 * 440], 0.0f);
    EXPECT_FLOAT_EQ(x[2 * 441 + 1], 0.0f);
}

TEST(SoundEffectEcho, PanDelaySwapsSidesOnEachRepeat) {
    auto e = make_effect(SoundEffectKind::Echo);
    apply_echo(&e->echo, EchoParams{100.0f, 50.0f, 10.0f, 10.0f, 1});
    std::vector<float> x = impulse(2000, 1.0f, 0.0f);
    process_effect(e.get(), x.data(), 2000);
    EXPECT_FLOAT_EQ(x[2 * 441], 1.0f);       // first repeat on the left
    EXPECT_FLOAT_EQ(x[2 * 882], 0.0f);
    EXPECT_FLOAT_EQ(x[2 * 882 + 1], 0.5f);   // second on the right
    EXPECT_FLOAT_EQ(x[2 * 1323], 0.25f);     // third back on the left
}

// Level in dB of a steady square wave of the given amplitude after the compressor.
double compressed_db(const CompressorParams& p, double amplitude) {
    auto e = make_effect(SoundEffectKind::Compressor);
    apply_compressor(&e->compressor, p);
    const int frames = 44100;
    std::vector<float> x(2 * frames);
    for (int i = 0; i < frames; ++i) x[2 * i] = x[2 * i + 1] = float((i / 50) % 2 ? amplitude : -amplitude);
    process_effect(e.get(), x.data(), frames);
    return db(rms(x, frames / 2, frames));
}

TEST(SoundEffectCompressor, ReducesGainAboveThresholdByTheRatio) {
    CompressorParams p;
    p.threshold = -20.0f;
    p.ratio = 4.0f;
    p.attack = 1.0f;
    p.release = 50.0f;
    // -6.02 dB in: 13.98 dB over the threshold leaves 3.5 dB over it.
    EXPECT_NEAR(compressed_db(p, 0.5), -20.0 + 13.98 / 4.0, 0.2);
    // Below the threshold nothing changes.
    EXPECT_NEAR(compressed_db(p, 0.05), db(0.05), 0.05);
    // Ratio 1 never compresses; the output gain is added after compression.
    p.ratio = 1.0f;
    EXPECT_NEAR(compressed_db(p, 0.5), db(0.5), 0.05);
    p.ratio = 4.0f;
    p.gain = 6.0f;
    EXPECT_NEAR(compressed_db(p, 0.5), -20.0 + 13.98 / 4.0 + 6.0, 0.2);
}

TEST(SoundEffectCompressor, PredelayDelaysTheSignal) {
    auto e = make_effect(SoundEffectKind::Compressor);
    CompressorParams p;
    p.predelay = 2.0f;  // 88 frames
    p.threshold = 0.0f;
    apply_compressor(&e->compressor, p);
    std::vector<float> x = impulse(200, 0.5f, 0.5f);
    process_effect(e.get(), x.data(), 200);
    EXPECT_FLOAT_EQ(x[0], 0.0f);
    EXPECT_FLOAT_EQ(x[2 * 88], 0.5f);
}

TEST(SoundEffectChorus, DryPassesAndWetIsTheSweptDelay) {
    auto e = make_effect(SoundEffectKind::Chorus);
    apply_chorus(&e->chorus, ChorusParams{0.0f, 50.0f, 0.0f, 5.0f, 1, 10.0f, 2});
    std::vector<float> x = sine(440.0, 0.5, 4000), ref = x;
    process_effect(e.get(), x.data(), 4000);
    EXPECT_EQ(x, ref);

    // Fully wet with no sweep: a plain 10 ms delay.
    e = make_effect(SoundEffectKind::Chorus);
    apply_chorus(&e->chorus, ChorusParams{100.0f, 0.0f, 0.0f, 0.0f, 1, 10.0f, 2});
    x = impulse(1000);
    process_effect(e.get(), x.data(), 1000);
    EXPECT_NEAR(x[2 * 441], 1.0f, 1e-3);
    EXPECT_NEAR(x[0], 0.0f, 1e-6);

    // A sweep moves the delay, so a sine comes out with a changing phase.
    e = make_effect(SoundEffectKind::Chorus);
    apply_chorus(&e->chorus, ChorusParams{100.0f, 100.0f, 0.0f, 10.0f, 0, 10.0f, 4});
    x = sine(1000.0, 0.5, 8820);
    process_effect(e.get(), x.data(), 8820);
    double diff = 0.0;
    for (int i = 1000; i < 8820; ++i) diff += std::fabs(x[2 * i] - x[2 * i + 1]);
    EXPECT_GT(diff / 7820, 0.05);  // left and right swept in opposite phase
}

// Time for the impulse response's energy to fall by 60 dB, from the slope of its backward
// integral between -5 and -25 dB.
double measured_reverb_time_ms(const ReverbParams& p) {
    auto e = make_effect(SoundEffectKind::Reverb);
    apply_reverb(&e->reverb, p);
    const int frames = 44100 * 3;
    std::vector<float> x = impulse(frames);
    process_effect(e.get(), x.data(), frames);
    std::vector<double> tail(frames + 1, 0.0);
    for (int i = frames - 1; i >= 0; --i) {
        double w = i == 0 ? 0.0 : double(x[2 * i]) * x[2 * i] + double(x[2 * i + 1]) * x[2 * i + 1];
        tail[i] = tail[i + 1] + w;
    }
    int at5 = -1, at25 = -1;
    for (int i = 1; i < frames; ++i) {
        double level = 10.0 * std::log10(tail[i] / tail[1]);
        if (at5 < 0 && level <= -5.0) at5 = i;
        if (at25 < 0 && level <= -25.0) at25 = i;
    }
    if (at5 < 0 || at25 < 0) return -1.0;
    return 3.0 * (at25 - at5) * 1000.0 / SOUND_RATE;
}

TEST(SoundEffectReverb, DecaysInTheReverbTime) {
    for (float t : {500.0f, 1000.0f, 1500.0f}) {
        ReverbParams p;
        p.reverb_time = t;
        p.high_freq_rt_ratio = 0.999f;
        double ms = measured_reverb_time_ms(p);
        EXPECT_NEAR(ms, t, t * 0.15) << t;
    }
    // A small high-frequency ratio shortens the highs' tail: the broadband time falls, but
    // the lows still ring.
    ReverbParams bright, dark;
    bright.reverb_time = dark.reverb_time = 1000.0f;
    bright.high_freq_rt_ratio = 0.999f;
    dark.high_freq_rt_ratio = 0.1f;
    double dark_ms = measured_reverb_time_ms(dark);
    EXPECT_LT(dark_ms, measured_reverb_time_ms(bright) - 100.0);
    EXPECT_GT(dark_ms, 500.0);
}

// Reverb time of the reverberation alone (the dry impulse taken out) in one band: below
// `hz` through four one-pole low-passes, or above it through four one-pole high-passes.
double measured_band_time_ms(const ReverbParams& p, double hz, bool high) {
    auto e = make_effect(SoundEffectKind::Reverb);
    apply_reverb(&e->reverb, p);
    const int frames = 44100 * 4;
    std::vector<float> x = impulse(frames);
    process_effect(e.get(), x.data(), frames);
    x[0] = x[1] = 0.0f;
    const double a = std::exp(-two_pi * hz / SOUND_RATE);
    std::vector<double> band(frames);
    for (int i = 0; i < frames; ++i) band[i] = x[2 * i];
    for (int stage = 0; stage < 4; ++stage) {
        double y = 0.0, previous = 0.0;
        for (int i = 0; i < frames; ++i) {
            const double in = band[i];
            y = high ? a * (y + in - previous) : (1.0 - a) * in + a * y;
            previous = in;
            band[i] = y;
        }
    }
    std::vector<double> tail(frames + 1, 0.0);
    for (int i = frames - 1; i >= 0; --i) tail[i] = tail[i + 1] + band[i] * band[i];
    int at5 = -1, at25 = -1;
    for (int i = 0; i < frames; ++i) {
        const double level = 10.0 * std::log10(tail[i] / tail[0]);
        if (at5 < 0 && level <= -5.0) at5 = i;
        if (at25 < 0 && level <= -25.0) at25 = i;
    }
    if (at5 < 0 || at25 < 0) return -1.0;
    return 3.0 * (at25 - at5) * 1000.0 / SOUND_RATE;
}

// The tracks' reverb (1,500 ms, high-frequency ratio 0.001) rings in its reverb time below
// the crossover, and so it does at every ratio; the highs die in a fraction of it.
TEST(SoundEffectReverb, LowBandDecaysInTheReverbTimeAtEveryRatio) {
    for (float ratio : {0.001f, 0.1f, 0.5f, 0.999f}) {
        const ReverbParams p{-2.0f, -30.0f, 1500.0f, ratio};
        EXPECT_NEAR(measured_band_time_ms(p, 200.0, false), 1500.0, 150.0) << ratio;
    }
    const ReverbParams game{-2.0f, -30.0f, 1500.0f, 0.001f};
    EXPECT_LT(measured_band_time_ms(game, 8000.0, true), 400.0);
    const ReverbParams half{-2.0f, -30.0f, 1500.0f, 0.5f};
    EXPECT_NEAR(measured_band_time_ms(half, 8000.0, true), 750.0, 150.0);
}

TEST(SoundEffectReverb, InputGainScalesEverythingAndMixSetsTheTail) {
    auto e = make_effect(SoundEffectKind::Reverb);
    apply_reverb(&e->reverb, ReverbParams{-6.0f, -96.0f, 1000.0f, 0.5f});
    std::vector<float> x = sine(300.0, 0.5, 4410), ref = x;
    process_effect(e.get(), x.data(), 4410);
    EXPECT_NEAR(rms(x, 0, 4410) / rms(ref, 0, 4410), 0.501, 0.01);

    auto loud = make_effect(SoundEffectKind::Reverb), quiet = make_effect(SoundEffectKind::Reverb);
    apply_reverb(&loud->reverb, ReverbParams{0.0f, 0.0f, 1000.0f, 0.5f});
    apply_reverb(&quiet->reverb, ReverbParams{0.0f, -20.0f, 1000.0f, 0.5f});
    std::vector<float> a = impulse(22050), b = impulse(22050);
    process_effect(loud.get(), a.data(), 22050);
    process_effect(quiet.get(), b.data(), 22050);
    EXPECT_GT(rms(a, 2000, 22050), 0.0);
    EXPECT_NEAR(rms(b, 2000, 22050) / rms(a, 2000, 22050), 0.1, 0.001);
}

// ---- The block forms against the straightforward forms -----------------------------------------

// Noise at half scale with a loud stretch, a quiet one and silence, the same for a seed.
std::vector<float> test_signal(int frames, uint32_t seed) {
    std::vector<float> x(2 * frames);
    uint32_t state = seed;
    for (int i = 0; i < frames; ++i) {
        const float level = i < frames / 4 ? 0.5f : i < frames / 2 ? 1.0f : i < 3 * frames / 4 ? 0.02f : 0.0f;
        for (int c = 0; c < 2; ++c) {
            state = state * 1664525u + 1013904223u;
            x[2 * i + c] = level * (float(state >> 8) / 8388608.0f - 1.0f);
        }
    }
    return x;
}

using EffectSetUp = std::function<void(Effect*)>;

struct FormCase {
    const char* name;
    SoundEffectKind kind;
    EffectSetUp set_up;
    EffectSetUp later;  // applied to both at a third of the signal (may be empty)
};

// Largest difference between the block form, fed in blocks of changing sizes, and the
// straightforward form over the same signal.
double largest_form_difference(const FormCase& c) {
    const int frames = 66150;
    auto fast = make_effect(c.kind), plain = make_effect(c.kind);
    c.set_up(fast.get());
    c.set_up(plain.get());
    std::vector<float> a = test_signal(frames, 7), b = a;
    const int sizes[] = {1, 7, 128, 256, 300, 1500, 2, 64};
    double largest = 0.0;
    for (int done = 0, k = 0; done < frames; ++k) {
        if (c.later && done >= frames / 3 && done - sizes[(k + 7) % 8] < frames / 3) {
            c.later(fast.get());
            c.later(plain.get());
        }
        const int n = std::min(sizes[k % 8], frames - done);
        process_effect(fast.get(), a.data() + 2 * done, n);
        effect_reference::process(plain.get(), b.data() + 2 * done, n);
        done += n;
    }
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, double(std::fabs(a[i] - b[i])));
    return largest;
}

TEST(SoundEffectForms, BlockFormsStayWithinATinyDistanceOfTheStraightforwardForms) {
    auto eq = [](ParamEqParams p) { return [p](Effect* e) { apply_param_eq(&e->eq, p); }; };
    auto echo = [](EchoParams p) { return [p](Effect* e) { apply_echo(&e->echo, p); }; };
    auto comp = [](CompressorParams p) { return [p](Effect* e) { apply_compressor(&e->compressor, p); }; };
    auto chorus = [](ChorusParams p) { return [p](Effect* e) { apply_chorus(&e->chorus, p); }; };
    auto reverb = [](ReverbParams p) { return [p](Effect* e) { apply_reverb(&e->reverb, p); }; };
    const FormCase cases[] = {
        {"eq low cut on", SoundEffectKind::ParamEq, eq({80, 36, -15}), {}},
        {"eq neutral", SoundEffectKind::ParamEq, eq({8000, 12, 0}), {}},
        {"eq on then neutral", SoundEffectKind::ParamEq, eq({770, 5, 13}), eq({8000, 12, 0})},
        {"eq neutral then on", SoundEffectKind::ParamEq, eq({16000, 36, 0}), eq({80, 36, 15})},
        {"eq presence", SoundEffectKind::ParamEq, eq({2500, 36, 9}), {}},
        {"echo of a track", SoundEffectKind::Echo, echo({100, 0, 1, 4, 0}), {}},
        {"echo with feedback", SoundEffectKind::Echo, echo({50, 50, 10, 20, 0}), echo({30, 90, 2000, 1, 0})},
        {"echo swapping sides", SoundEffectKind::Echo, echo({100, 50, 10, 10, 1}), {}},
        {"compressor of a track", SoundEffectKind::Compressor, comp({0, 5, 50, -20, 2.5f, 2}), comp({12, 5, 50, -20, 2.5f, 2})},
        {"compressor hard", SoundEffectKind::Compressor, comp({-6, 0.01f, 3000, -60, 100, 4}), {}},
        {"compressor gentle", SoundEffectKind::Compressor, comp({60, 500, 50, 0, 1, 0}), comp({3, 1, 50, -20, 4, 0})},
        {"chorus of a track", SoundEffectKind::Chorus, chorus({25, 10, 10, 2, 1, 2, 2}), {}},
        {"chorus sine offsets", SoundEffectKind::Chorus, chorus({50, 100, -99, 10, 1, 20, 3}), chorus({100, 50, 99, 0.5f, 1, 1, 0})},
        {"chorus sine short taps", SoundEffectKind::Chorus, chorus({100, 100, 50, 10, 1, 0.05f, 2}), chorus({60, 30, -50, 7, 1, 0.1f, 2})},
        {"chorus triangle", SoundEffectKind::Chorus, chorus({100, 100, 50, 10, 0, 20, 4}), chorus({100, 0, 0, 0, 0, 0, 1})},
        {"reverb of a track", SoundEffectKind::Reverb, reverb({-2, -30, 1500, 0.001f}), {}},
        {"reverb full and bright", SoundEffectKind::Reverb, reverb({0, 0, 3000, 0.999f}), reverb({-10, 0, 200, 0.5f})},
        {"reverb short", SoundEffectKind::Reverb, reverb({0, -3, 0.001f, 0.001f}), {}},
    };
    for (const FormCase& c : cases) {
        const double d = largest_form_difference(c);
        EXPECT_LT(d, 2e-6) << c.name;
    }
}

// Neighbouring equalisers run in one pass with the same arithmetic as one after the other.
TEST(SoundEffectForms, EqualiserPairInOnePassIsExact) {
    auto first = make_effect(SoundEffectKind::ParamEq), second = make_effect(SoundEffectKind::ParamEq);
    auto one = make_effect(SoundEffectKind::ParamEq), two = make_effect(SoundEffectKind::ParamEq);
    for (Effect* e : {first.get(), one.get()}) apply_param_eq(&e->eq, {80, 36, -9});
    for (Effect* e : {second.get(), two.get()}) apply_param_eq(&e->eq, {2500, 36, 9});
    std::vector<float> a = test_signal(20000, 3), b = a;
    Effect* const pair[] = {first.get(), second.get()};
    for (int done = 0; done < 20000; done += 250) process_effect_chain(pair, 2, a.data() + 2 * done, 250, nullptr);
    process_effect(one.get(), b.data(), 20000);
    process_effect(two.get(), b.data(), 20000);
    EXPECT_EQ(a, b);
}

// Chains run side by side (the compressors of four at a time in one pass) give each chain
// exactly what it gives alone, over blocks of changing sizes.
// Runs the chains of `together` side by side and those of `alone` one at a time over the
// same signals in blocks of uneven sizes (each chain `per_chain` effects in a row, chain c
// from effect per_chain * c): every chain must give exactly what it gives alone.
void expect_side_by_side_is_each_alone(const std::vector<std::unique_ptr<Effect>>& together,
                                       const std::vector<std::unique_ptr<Effect>>& alone, int per_chain,
                                       std::vector<std::vector<float>> a, const std::vector<int>& sizes) {
    const int chains = int(a.size()), frames = int(a[0].size() / 2);
    std::vector<std::vector<float>> b = a;
    std::vector<Effect*> group(together.size());
    for (size_t e = 0; e < together.size(); ++e) group[e] = together[e].get();
    std::vector<Effect* const*> lists(chains);
    std::vector<float*> x(chains);
    for (int done = 0, k = 0; done < frames; ++k) {
        const int n = std::min(sizes[k % sizes.size()], frames - done);
        for (int c = 0; c < chains; ++c) {
            lists[c] = &group[per_chain * c];
            x[c] = a[c].data() + 2 * done;
        }
        process_effect_chains(lists.data(), chains, per_chain, x.data(), n, nullptr);
        for (int c = 0; c < chains; ++c) {
            std::vector<Effect*> one(per_chain);
            for (int e = 0; e < per_chain; ++e) one[e] = alone[per_chain * c + e].get();
            process_effect_chain(one.data(), per_chain, b[c].data() + 2 * done, n, nullptr);
        }
        done += n;
    }
    for (int c = 0; c < chains; ++c) EXPECT_EQ(a[c], b[c]) << "chain " << c;
}

TEST(SoundEffectForms, ChainsSideBySideAreEachChainAlone) {
    const SoundEffectKind kinds[] = {SoundEffectKind::ParamEq, SoundEffectKind::Compressor, SoundEffectKind::Echo};
    // The first four share passes; the next four fall back (a release faster than the
    // attack, an envelope that falls to its flush); the last runs alone.
    constexpr int chains = 9, frames = 30000;
    const CompressorParams settings[chains] = {
        {0, 5, 50, -20, 2.5f, 2},   {12, 5, 50, -20, 2.5f, 2}, {-6, 0.01f, 3000, -60, 100, 4},
        {6, 20, 200, -30, 3, 1},    {3, 500, 50, -10, 4, 0},   {0, 5, 50, -20, 2.5f, 0},
        {0, 5, 50, -20, 2.5f, 2},   {0, 5, 50, -20, 2.5f, 2},  {60, 500, 50, 0, 1, 0}};
    std::vector<std::unique_ptr<Effect>> together, alone;
    std::vector<std::vector<float>> a;
    for (int c = 0; c < chains; ++c) {
        for (SoundEffectKind k : kinds) {
            together.push_back(make_effect(k));
            alone.push_back(make_effect(k));
        }
        for (auto* list : {&together, &alone}) {
            apply_param_eq(&(*list)[3 * c]->eq, {2500, 36, 9});
            apply_compressor(&(*list)[3 * c + 1]->compressor, settings[c]);
            apply_echo(&(*list)[3 * c + 2]->echo, {50, 30, 2, 5, 0});
        }
        std::vector<float> x = test_signal(frames, 11 + c);
        if (c == 5)  // silence after a third: the envelope falls to its flush
            std::fill(x.begin() + 2 * (frames / 3), x.end(), 0.0f);
        a.push_back(x);
    }
    expect_side_by_side_is_each_alone(together, alone, 3, a, {256, 1, 255, 2, 300, 128});
}

// Chains of two filters run side by side (2, 4 or 8 chains in one pass where the processor
// allows) give each chain exactly what it gives alone; a chain whose filter passes the sound
// through (0 dB, settled) breaks the group and runs alone.
TEST(SoundEffectForms, FilterPairsSideBySideAreEachChainAlone) {
    constexpr int chains = 15, frames = 12000;
    const ParamEqParams firsts[chains] = {{80, 36, -9},   {2500, 12, 9},  {1000, 1, 0},   {300, 6, -3},
                                          {8000, 24, 12}, {120, 2, 15},   {5000, 3, -15}, {700, 18, 4},
                                          {16000, 36, 7}, {440, 12, -6},  {90, 8, 2},     {3300, 5, -1},
                                          {150, 30, 11},  {9000, 2, -12}, {600, 20, 6}};
    std::vector<std::unique_ptr<Effect>> together, alone;
    std::vector<std::vector<float>> a;
    for (int c = 0; c < chains; ++c) {
        for (int e = 0; e < 2; ++e) {
            together.push_back(make_effect(SoundEffectKind::ParamEq));
            alone.push_back(make_effect(SoundEffectKind::ParamEq));
        }
        for (auto* list : {&together, &alone}) {
            apply_param_eq(&(*list)[2 * c]->eq, firsts[c]);
            apply_param_eq(&(*list)[2 * c + 1]->eq, {float(200 + 700 * c), float(1 + 3 * c), float(c % 5) - 2.0f});
        }
        a.push_back(test_signal(frames, 40 + c));
    }
    expect_side_by_side_is_each_alone(together, alone, 2, a, {256, 1, 255, 2, 300, 128, 7});
}

// Reverbs run two at a time where their lines stand at the same places give each chain
// exactly what it gives alone; a reverb a few frames ahead of its neighbour runs alone.
TEST(SoundEffectForms, ReverbsSideBySideAreEachChainAlone) {
    constexpr int chains = 5, frames = 9000;
    const ReverbParams settings[chains] = {{0, 0, 1500, 0.001f},
                                          {-3, -6, 300, 0.5f},
                                          {-10, 0, 3000, 0.999f},
                                          {0, -20, 50, 0.1f},
                                          {-1, -2, 800, 0.3f}};
    std::vector<std::unique_ptr<Effect>> together, alone;
    std::vector<std::vector<float>> a;
    for (int c = 0; c < chains; ++c) {
        together.push_back(make_effect(SoundEffectKind::Reverb));
        alone.push_back(make_effect(SoundEffectKind::Reverb));
        apply_reverb(&together.back()->reverb, settings[c]);
        apply_reverb(&alone.back()->reverb, settings[c]);
        a.push_back(test_signal(frames, 70 + c));
    }
    // Chain 3 starts 37 frames on: it is out of step with chain 2.
    std::vector<float> lead = test_signal(37, 99), lead_copy = lead;
    process_effect(together[3].get(), lead.data(), 37);
    process_effect(alone[3].get(), lead_copy.data(), 37);
    expect_side_by_side_is_each_alone(together, alone, 1, a, {256, 1, 255, 2, 300, 128, 7, 1024});
}

// Four reverbs in step share one pass where the processor allows; a group of four with one
// out of step falls back to pairs and single reverbs, each chain exactly as alone.
TEST(SoundEffectForms, ReverbsFourAtATimeAreEachChainAlone) {
    constexpr int chains = 11, frames = 7000;
    std::vector<std::unique_ptr<Effect>> together, alone;
    std::vector<std::vector<float>> a;
    for (int c = 0; c < chains; ++c) {
        const ReverbParams p{-float(c % 4), -float(3 * c), 100.0f + 290.0f * c, 0.001f + 0.09f * c};
        together.push_back(make_effect(SoundEffectKind::Reverb));
        alone.push_back(make_effect(SoundEffectKind::Reverb));
        apply_reverb(&together.back()->reverb, p);
        apply_reverb(&alone.back()->reverb, p);
        a.push_back(test_signal(frames, 120 + c));
    }
    // Chain 6 starts 5 frames on: chains 4..7 are not all in step.
    std::vector<float> lead = test_signal(5, 98), lead_copy = lead;
    process_effect(together[6].get(), lead.data(), 5);
    process_effect(alone[6].get(), lead_copy.data(), 5);
    expect_side_by_side_is_each_alone(together, alone, 1, a, {256, 3, 253, 1, 300, 64, 1024});
}

// Sixteen compressors step their envelopes together; where one of them could flush, its
// group of four runs alone and the other groups in fours; each chain exactly as alone.
TEST(SoundEffectForms, CompressorsSixteenAtATimeAreEachChainAlone) {
    constexpr int chains = 34, frames = 5000;
    std::vector<std::unique_ptr<Effect>> together, alone;
    std::vector<std::vector<float>> a;
    for (int c = 0; c < chains; ++c) {
        const CompressorParams p{float(c % 7), 1.0f + c, 50.0f + 20.0f * c, -10.0f - c, 1.5f + 0.25f * c,
                                 float(c % 5)};
        together.push_back(make_effect(SoundEffectKind::Compressor));
        alone.push_back(make_effect(SoundEffectKind::Compressor));
        apply_compressor(&together.back()->compressor, p);
        apply_compressor(&alone.back()->compressor, p);
        std::vector<float> x = test_signal(frames, 300 + c);
        if (c == 21)  // silence after a third: the envelope falls to its flush
            std::fill(x.begin() + 2 * (frames / 3), x.end(), 0.0f);
        a.push_back(x);
    }
    expect_side_by_side_is_each_alone(together, alone, 1, a, {256, 5, 251, 1, 128, 77});
}

// Choruses whose sweeps stand at the same place share the sweep's delays; one a few frames
// ahead and ones of other settings work out their own: each chain exactly as alone.
TEST(SoundEffectForms, ChorusesInStepAreEachChainAlone) {
    const ChorusParams settings[] = {{25, 10, 10, 2, CHORUS_WAVE_SIN, 2, 2}, {25, 10, 10, 2, CHORUS_WAVE_SIN, 2, 2},
                                     {25, 10, 10, 2, CHORUS_WAVE_SIN, 2, 2}, {25, 10, 10, 2, CHORUS_WAVE_SIN, 2, 2},
                                     {25, 10, 10, 3, CHORUS_WAVE_SIN, 2, 2}, {25, 30, 10, 2, CHORUS_WAVE_SIN, 2, 2},
                                     {50, 10, 10, 2, CHORUS_WAVE_SIN, 5, 2}, {25, 10, -20, 2, CHORUS_WAVE_SIN, 2, 2}};
    constexpr int chains = 8, frames = 6000;
    std::vector<std::unique_ptr<Effect>> together, alone;
    std::vector<std::vector<float>> a;
    for (int c = 0; c < chains; ++c) {
        together.push_back(make_effect(SoundEffectKind::Chorus));
        alone.push_back(make_effect(SoundEffectKind::Chorus));
        apply_chorus(&together.back()->chorus, settings[c]);
        apply_chorus(&alone.back()->chorus, settings[c]);
        a.push_back(test_signal(frames, 400 + c));
    }
    // Chain 2 starts 9 frames on: its sweep is ahead of the others'.
    std::vector<float> lead = test_signal(9, 97), lead_copy = lead;
    process_effect(together[2].get(), lead.data(), 9);
    process_effect(alone[2].get(), lead_copy.data(), 9);
    expect_side_by_side_is_each_alone(together, alone, 1, a, {256, 1024, 3, 253, 300, 1, 700});
}

// Chains of a track's kinds, side by side and in uneven blocks, give the same bits with
// every width of vectors the processor offers (the widest forms against the plain ones).
TEST(SoundEffectForms, EveryVectorWidthGivesTheSameBits) {
    const SoundEffectKind kinds[] = {SoundEffectKind::ParamEq, SoundEffectKind::Echo,       SoundEffectKind::ParamEq,
                                     SoundEffectKind::Compressor, SoundEffectKind::Chorus, SoundEffectKind::Reverb,
                                     SoundEffectKind::ParamEq,    SoundEffectKind::ParamEq};
    constexpr int per_chain = 8, chains = 11, frames = 6000;
    auto run = [&](int level) {
        limit_vector_level(level);
        std::vector<std::unique_ptr<Effect>> effects;
        std::vector<std::vector<float>> x;
        for (int c = 0; c < chains; ++c) {
            for (SoundEffectKind k : kinds) effects.push_back(make_effect(k));
            Effect* chain[per_chain];
            for (int k = 0; k < per_chain; ++k) chain[k] = effects[per_chain * c + k].get();
            apply_param_eq(&chain[0]->eq, {float(100 + 150 * c), 12, c % 3 == 0 ? 0.0f : -6.0f});
            apply_echo(&chain[1]->echo, {100, float(5 * c), c % 2 ? 1.0f : 4.0f, c % 2 ? 4.0f : 1.0f, 0});
            apply_param_eq(&chain[2]->eq, {float(500 + 300 * c), 6, float(c % 5) - 2.0f});
            apply_compressor(&chain[3]->compressor, {float(3 * c), 5, 50, -20 - float(c), 2.5f, c % 4 ? 2.0f : 0.0f});
            apply_chorus(&chain[4]->chorus, {25, 10, 10, 2, CHORUS_WAVE_SIN, 2, c == 7 ? 3 : 2});
            apply_reverb(&chain[5]->reverb, {-2, -30 + 2.0f * c, 300 + 100.0f * c, 0.001f + 0.05f * c});
            apply_param_eq(&chain[6]->eq, {80, 36, -9});
            apply_param_eq(&chain[7]->eq, {2500, 36, 9});
            x.push_back(test_signal(frames, 200 + c));
        }
        std::vector<Effect*> all(effects.size());
        for (size_t e = 0; e < effects.size(); ++e) all[e] = effects[e].get();
        const int sizes[] = {256, 1, 255, 3, 100, 256, 17};
        for (int done = 0, k = 0; done < frames; ++k) {
            const int n = std::min(sizes[k % 7], frames - done);
            std::vector<Effect* const*> lists(chains);
            std::vector<float*> xs(chains);
            for (int c = 0; c < chains; ++c) {
                lists[c] = &all[per_chain * c];
                xs[c] = x[c].data() + 2 * done;
            }
            // Chains 8..10 alone, the rest side by side.
            process_effect_chains(lists.data(), 8, per_chain, xs.data(), n, nullptr);
            for (int c = 8; c < chains; ++c) process_effect_chain(lists[c], per_chain, xs[c], n, nullptr);
            done += n;
        }
        limit_vector_level(2);
        return x;
    };
    const std::vector<std::vector<float>> plain = run(0);
    for (int level = 1; level <= 2; ++level) {
        const std::vector<std::vector<float>> wide = run(level);
        for (int c = 0; c < chains; ++c) EXPECT_EQ(wide[c], plain[c]) << "level " << level << " chain " << c;
    }
}

TEST(SoundEffectParams, DefaultsAreTheDocumentedOnes) {
    EXPECT_TRUE(param_eq_params_valid(ParamEqParams{}));
    EXPECT_TRUE(echo_params_valid(EchoParams{}));
    EXPECT_TRUE(compressor_params_valid(CompressorParams{}));
    EXPECT_TRUE(chorus_params_valid(ChorusParams{}));
    EXPECT_TRUE(reverb_params_valid(ReverbParams{}));
    auto comp = make_effect(SoundEffectKind::Compressor);
    EXPECT_EQ(comp->compressor.params.attack, 10.0f);
    EXPECT_EQ(comp->compressor.params.release, 200.0f);
    EXPECT_EQ(comp->compressor.params.ratio, 3.0f);
    auto reverb = make_effect(SoundEffectKind::Reverb);
    EXPECT_EQ(reverb->reverb.params.reverb_time, 1000.0f);
    EXPECT_EQ(reverb->reverb.params.high_freq_rt_ratio, 0.001f);
}

}  // namespace
