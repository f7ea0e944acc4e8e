#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "dsp/processor.h"
#include "platform/platform.h"
#include "platform/sound_device.h"

namespace {

using namespace plat;

// An offline device with helpers to fill buffers and run the mixer.
class SoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { device = open_offline_sound_device(); }
    void TearDown() override {
        close_sound_device(device);
        for (Event* e : events) destroy_event(e);
    }

    // An auto-reset event freed after the device.
    Event* make_event() { return events.emplace_back(create_event(false, false)); }
    std::vector<Event*> events;

    SoundBuffer* make_buffer(uint32_t bytes) {
        SoundBuffer* b = create_sound_buffer(device, bytes);
        EXPECT_NE(b, nullptr);
        return b;
    }
    // Writes frames (left = value(i), right = -value(i)) through a whole-buffer lock.
    template <typename F>
    void fill(SoundBuffer* b, F value) {
        SoundLock lock;
        ASSERT_TRUE(lock_sound_buffer(b, 0, 0, SOUND_LOCK_ENTIRE_BUFFER, &lock));
        auto* pcm = static_cast<int16_t*>(lock.data1);
        for (uint32_t i = 0; i < lock.bytes1 / 4; ++i) {
            pcm[2 * i] = int16_t(value(i));
            pcm[2 * i + 1] = int16_t(-value(i));
        }
        ASSERT_TRUE(unlock_sound_buffer(b, &lock));
    }
    std::vector<int16_t> step(uint32_t frames) {
        std::vector<int16_t> out(2 * frames);
        step_sound_device(device, frames, out.data());
        return out;
    }
    uint32_t play_cursor(SoundBuffer* b) {
        uint32_t play = 0;
        EXPECT_TRUE(get_sound_position(b, &play, nullptr));
        return play;
    }

    SoundDevice* device = nullptr;
};

TEST_F(SoundDeviceTest, BufferSizesAndDefaults) {
    EXPECT_EQ(create_sound_buffer(device, 0), nullptr);
    EXPECT_EQ(create_sound_buffer(device, 6), nullptr);  // not whole frames
    EXPECT_EQ(create_sound_buffer(nullptr, 64), nullptr);
    SoundBuffer* b = make_buffer(4);
    EXPECT_EQ(sound_buffer_bytes(b), 4u);
    b = make_buffer(131072);
    EXPECT_EQ(get_sound_status(b), 0u);
    EXPECT_EQ(get_sound_volume(b), 0);
    EXPECT_EQ(get_sound_pan(b), 0);
    EXPECT_EQ(get_sound_frequency(b), 44100u);
    EXPECT_EQ(play_cursor(b), 0u);
    SoundLock lock;
    ASSERT_TRUE(lock_sound_buffer(b, 0, 0, SOUND_LOCK_ENTIRE_BUFFER, &lock));
    std::vector<uint8_t> zero(131072, 0);
    EXPECT_EQ(std::memcmp(lock.data1, zero.data(), zero.size()), 0);
    EXPECT_TRUE(unlock_sound_buffer(b, &lock));
}

TEST_F(SoundDeviceTest, PlaysFramesExactlyAndSumsWithClamp) {
    SoundBuffer* a = make_buffer(4096);
    fill(a, [](uint32_t i) { return int(i) * 7 - 3000; });
    ASSERT_TRUE(play_sound_buffer(a, true));
    std::vector<int16_t> out = step(1500);
    for (uint32_t i = 0; i < 1500; ++i) {
        int expect = int(i % 1024) * 7 - 3000;
        ASSERT_EQ(out[2 * i], expect) << i;
        ASSERT_EQ(out[2 * i + 1], -expect) << i;
    }
    // Two loud buffers: the sum is clamped to 16 bits on both sides.
    SoundBuffer* b = make_buffer(4096);
    fill(a, [](uint32_t) { return 30000; });
    fill(b, [](uint32_t) { return 30000; });
    ASSERT_TRUE(play_sound_buffer(b, true));
    out = step(16);
    EXPECT_EQ(out[2 * 8], 32767);
    EXPECT_EQ(out[2 * 8 + 1], -32768);
}

TEST_F(SoundDeviceTest, CursorsAdvanceAndWrapWhileLooping) {
    SoundBuffer* b = make_buffer(4096);  // 1024 frames
    ASSERT_TRUE(play_sound_buffer(b, true));
    EXPECT_EQ(get_sound_status(b), SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
    step(1000);
    uint32_t play = 0, write = 0;
    ASSERT_TRUE(get_sound_position(b, &play, &write));
    EXPECT_EQ(play, 4000u);
    // Write leads by the mixer's read-ahead (1024 frames by default) plus one frame, wrapped.
    EXPECT_EQ(write, ((1000u + 1025u) % 1024u) * 4u);
    step(500);
    EXPECT_EQ(play_cursor(b), (1500u % 1024u) * 4u);
    ASSERT_TRUE(stop_sound_buffer(b));
    step(100);
    EXPECT_EQ(play_cursor(b), (1500u % 1024u) * 4u);  // stop keeps the position
    EXPECT_TRUE(set_sound_position(b, 4095));         // rounded down to a frame
    EXPECT_EQ(play_cursor(b), 4092u);
    EXPECT_FALSE(set_sound_position(b, 4096));
}

TEST_F(SoundDeviceTest, OneShotStopsAtItsEnd) {
    SoundBuffer* b = make_buffer(400);  // 100 frames
    fill(b, [](uint32_t) { return 1000; });
    Event* stopped = make_event();
    SoundNotify stop{SOUND_OFFSET_STOP, stopped};
    ASSERT_TRUE(set_sound_notifications(b, 1, &stop));
    ASSERT_TRUE(play_sound_buffer(b, false));
    EXPECT_EQ(get_sound_status(b), SOUND_STATUS_PLAYING);
    std::vector<int16_t> out = step(150);
    EXPECT_EQ(out[2 * 99], 1000);
    EXPECT_EQ(out[2 * 100], 0);
    EXPECT_EQ(out[2 * 149], 0);
    EXPECT_EQ(get_sound_status(b), 0u);
    EXPECT_EQ(play_cursor(b), 0u);
    EXPECT_TRUE(wait_event(stopped, 0));
    // An explicit stop also fires it.
    ASSERT_TRUE(play_sound_buffer(b, true));
    step(10);
    ASSERT_TRUE(stop_sound_buffer(b));
    EXPECT_TRUE(wait_event(stopped, 0));
}

TEST_F(SoundDeviceTest, LocksSplitWhenTheyWrap) {
    SoundBuffer* b = make_buffer(1024);
    SoundLock lock;
    ASSERT_TRUE(lock_sound_buffer(b, 1016, 16, 0, &lock));
    EXPECT_EQ(lock.bytes1, 8u);
    EXPECT_EQ(lock.bytes2, 8u);
    EXPECT_EQ(static_cast<uint8_t*>(lock.data1) + 8 - 1024, static_cast<uint8_t*>(lock.data2));
    std::memset(lock.data1, 0x11, lock.bytes1);
    std::memset(lock.data2, 0x22, lock.bytes2);
    ASSERT_TRUE(unlock_sound_buffer(b, &lock));

    ASSERT_TRUE(lock_sound_buffer(b, 0, 0, SOUND_LOCK_ENTIRE_BUFFER, &lock));
    auto* bytes = static_cast<uint8_t*>(lock.data1);
    EXPECT_EQ(lock.bytes1, 1024u);
    EXPECT_EQ(lock.data2, nullptr);
    EXPECT_EQ(bytes[1016], 0x11);
    EXPECT_EQ(bytes[7], 0x22);
    EXPECT_EQ(bytes[8], 0);
    ASSERT_TRUE(unlock_sound_buffer(b, &lock));

    // From the write cursor of a playing buffer.
    ASSERT_TRUE(play_sound_buffer(b, true));
    step(10);
    uint32_t write = 0;
    ASSERT_TRUE(get_sound_position(b, nullptr, &write));
    ASSERT_TRUE(lock_sound_buffer(b, 0, 8, SOUND_LOCK_FROM_WRITE_CURSOR, &lock));
    EXPECT_EQ(static_cast<uint8_t*>(lock.data1), bytes + write);
    ASSERT_TRUE(unlock_sound_buffer(b, &lock));

    // Refusals.
    EXPECT_FALSE(lock_sound_buffer(b, 1024, 4, 0, &lock));
    EXPECT_FALSE(lock_sound_buffer(b, 0, 0, 0, &lock));
    EXPECT_FALSE(lock_sound_buffer(b, 0, 1028, 0, &lock));
    SoundLock bogus;
    int16_t elsewhere[4];
    bogus.data1 = elsewhere;
    bogus.bytes1 = 8;
    EXPECT_FALSE(unlock_sound_buffer(b, &bogus));
}

// A region locked for writing is not read by the mixer: its frames play as silence while
// the lock is open (the writer may be writing them) and what was written once it closes.
// The mixer holds the two frames after the play cursor already read.
TEST_F(SoundDeviceTest, LockedRegionsPlayAsSilenceUntilUnlocked) {
    SoundBuffer* b = make_buffer(4096);  // 1024 frames
    auto value = [](uint32_t i) { return int(i) * 7 - 3000; };  // never 0
    fill(b, value);
    ASSERT_TRUE(play_sound_buffer(b, true));
    step(100);
    ASSERT_EQ(play_cursor(b), 400u);

    // Frames 90..299 over the play cursor, written while locked; and 1000..1023, 0..23 wrapping.
    SoundLock over, wrapped;
    ASSERT_TRUE(lock_sound_buffer(b, 90 * 4, 210 * 4, 0, &over));
    ASSERT_TRUE(lock_sound_buffer(b, 1000 * 4, 48 * 4, 0, &wrapped));
    ASSERT_EQ(wrapped.bytes2, 24u * 4);
    auto* pcm = static_cast<int16_t*>(over.data1);
    for (uint32_t i = 0; i < 2 * 210; ++i) pcm[i] = i % 2 ? -5 : 5;
    // Steps `frames` and checks each against heard(buffer frame, output index); -1 skips it.
    auto check = [&](uint32_t frames, auto heard) {
        const uint32_t first = play_cursor(b) / 4;
        std::vector<int16_t> out = step(frames);
        for (uint32_t k = 0; k < frames; ++k) {
            const uint32_t f = (first + k) % 1024;
            const int want = heard(f, k);
            if (want == -1) continue;
            ASSERT_EQ(out[2 * k], want) << "frame " << f;
            ASSERT_EQ(out[2 * k + 1], -want) << "frame " << f;
        }
    };
    auto locked = [](uint32_t f) { return (f >= 90 && f < 300) || f >= 1000 || f < 24; };
    check(300, [&](uint32_t f, uint32_t k) { return k < 2 ? -1 : locked(f) ? 0 : value(f); });
    EXPECT_EQ(play_cursor(b), 1600u);  // the cursor moved as ever

    // The first unlock publishes its writes; the wrapped region stays silent.
    ASSERT_TRUE(unlock_sound_buffer(b, &over));
    auto written = [&](uint32_t f) { return f >= 90 && f < 300 ? 5 : value(f); };
    check(1000, [&](uint32_t f, uint32_t) { return f >= 1000 || f < 24 ? 0 : written(f); });
    ASSERT_TRUE(unlock_sound_buffer(b, &wrapped));
    check(1024, [&](uint32_t f, uint32_t k) { return k < 2 ? -1 : written(f); });
}

// Unlocks name an open lock (byte counts up to those locked); past four open locks the whole
// buffer is silent until the unlocks bring them back within four.
TEST_F(SoundDeviceTest, UnlocksNameOpenLocksAndManyLocksSilenceTheBuffer) {
    SoundBuffer* b = make_buffer(4096);
    fill(b, [](uint32_t) { return 1000; });
    ASSERT_TRUE(play_sound_buffer(b, true));
    SoundLock locks[5];
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(lock_sound_buffer(b, uint32_t(600 + k) * 4, 4, 0, &locks[k]));
    std::vector<int16_t> out = step(1024);
    for (uint32_t k = 2; k < 1024; ++k) ASSERT_EQ(out[2 * k], 0) << k;

    SoundLock part = locks[4];
    part.bytes1 = 0;  // nothing written
    ASSERT_TRUE(unlock_sound_buffer(b, &part));
    EXPECT_FALSE(unlock_sound_buffer(b, &part));  // closed already
    out = step(1024);
    for (uint32_t k = 2; k < 1024; ++k) {
        const uint32_t f = k % 1024;
        ASSERT_EQ(out[2 * k], f >= 600 && f < 604 ? 0 : 1000) << k;
    }
    SoundLock longer = locks[0];
    longer.bytes1 = 8;
    EXPECT_FALSE(unlock_sound_buffer(b, &longer));
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(unlock_sound_buffer(b, &locks[k]));
    EXPECT_FALSE(unlock_sound_buffer(b, &locks[0]));
    out = step(1024);
    for (uint32_t k = 2; k < 1024; ++k) ASSERT_EQ(out[2 * k], 1000) << k;
}

TEST_F(SoundDeviceTest, NotificationsFireAsThePlayCursorPassesThem) {
    SoundBuffer* b = make_buffer(2048);  // 4 blocks of 512 bytes
    SoundNotify table[4];
    for (int k = 0; k < 4; ++k) table[k] = {uint32_t(k * 512), make_event()};
    ASSERT_TRUE(set_sound_notifications(b, 4, table));
    ASSERT_TRUE(play_sound_buffer(b, true));
    auto fired = [&]() {
        int mask = 0;
        for (int k = 0; k < 4; ++k)
            if (wait_event(table[k].event, 0)) mask |= 1 << k;
        return mask;
    };
    step(1);
    EXPECT_EQ(fired(), 0b0001);  // leaving byte 0
    step(127);
    EXPECT_EQ(fired(), 0);       // now at byte 512, not yet past it
    step(1);
    EXPECT_EQ(fired(), 0b0010);
    step(256);
    EXPECT_EQ(fired(), 0b1100);
    step(128);
    EXPECT_EQ(fired(), 0b0001);  // wrapped past byte 0
    step(512 * 3);               // more than a whole loop in one step fires each once
    EXPECT_EQ(fired(), 0b1111);

    // Refused while playing, past the end, or with a null event.
    EXPECT_FALSE(set_sound_notifications(b, 4, table));
    ASSERT_TRUE(stop_sound_buffer(b));
    SoundNotify past{2048, table[0].event};
    EXPECT_FALSE(set_sound_notifications(b, 1, &past));
    SoundNotify null_event{0, nullptr};
    EXPECT_FALSE(set_sound_notifications(b, 1, &null_event));
    EXPECT_TRUE(set_sound_notifications(b, 0, nullptr));
}

// Peak of the left channel over the last half of a stepped block.
int left_peak(const std::vector<int16_t>& out) {
    int peak = 0;
    for (size_t i = out.size() / 2; i + 1 < out.size(); i += 2) peak = std::max(peak, std::abs(int(out[i])));
    return peak;
}

TEST_F(SoundDeviceTest, VolumeAndPanInHundredthsOfADecibel) {
    SoundBuffer* b = make_buffer(4096);
    fill(b, [](uint32_t) { return 20000; });
    ASSERT_TRUE(play_sound_buffer(b, true));
    struct Case { int32_t volume; double factor; };
    const Case cases[] = {{0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-6000, 0.001}, {-10000, 0.0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(set_sound_volume(b, c.volume));
        EXPECT_EQ(get_sound_volume(b), c.volume);
        EXPECT_NEAR(left_peak(step(64)), 20000 * c.factor, 1.0) << c.volume;
    }
    EXPECT_FALSE(set_sound_volume(b, 1));
    EXPECT_FALSE(set_sound_volume(b, -10001));
    EXPECT_EQ(get_sound_volume(b), -10000);

    ASSERT_TRUE(set_sound_volume(b, 0));
    ASSERT_TRUE(set_sound_pan(b, 2000));  // right: left loses 20 dB
    std::vector<int16_t> out = step(8);
    EXPECT_NEAR(out[0], 2000, 1);
    EXPECT_EQ(out[1], -20000);
    ASSERT_TRUE(set_sound_pan(b, -10000));
    out = step(8);
    EXPECT_EQ(out[0], 20000);
    EXPECT_EQ(out[1], 0);
    EXPECT_FALSE(set_sound_pan(b, 10001));
}

TEST_F(SoundDeviceTest, FrequencyResamplesToTheOutputRate) {
    SoundBuffer* b = make_buffer(40000);
    fill(b, [](uint32_t i) { return int(i) * 4; });
    ASSERT_TRUE(set_sound_frequency(b, 22050));
    EXPECT_EQ(get_sound_frequency(b), 22050u);
    ASSERT_TRUE(play_sound_buffer(b, true));
    std::vector<int16_t> out = step(1000);
    EXPECT_EQ(play_cursor(b), 500u * 4u);
    // Half speed: every other output frame falls half-way between two source frames.
    for (int i = 0; i < 1000; ++i) ASSERT_NEAR(out[2 * i], 2 * i, 0.51) << i;

    ASSERT_TRUE(set_sound_frequency(b, 88200));
    step(1000);
    EXPECT_EQ(play_cursor(b), 2500u * 4u);
    ASSERT_TRUE(set_sound_frequency(b, SOUND_FREQUENCY_ORIGINAL));
    EXPECT_EQ(get_sound_frequency(b), 44100u);
    EXPECT_FALSE(set_sound_frequency(b, 99));
    EXPECT_FALSE(set_sound_frequency(b, 200001));
    EXPECT_EQ(get_sound_frequency(b), 44100u);
}

// At any frequency each output frame is the straight line between the two source frames
// around its position, stepped in 32.32 fixed point from the start, whatever the slices; a
// one-shot buffer stops after the frame whose step reaches its end.
TEST_F(SoundDeviceTest, ResamplingIsTheLineBetweenNeighbouringFramesAtEveryStep) {
    struct Case {
        uint32_t hz;
        bool looping;
        uint32_t frames;
    };
    const Case cases[] = {{22050, true, 1000}, {30001, true, 777},  {123457, true, 500},
                          {200000, true, 97},  {17000, false, 900}, {99991, false, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hz << (c.looping ? " looping" : " one-shot"));
        SoundBuffer* b = make_buffer(c.frames * 4);
        auto value = [](uint32_t i) { return int((i * 7919u) % 20011u) - 10005; };
        fill(b, value);
        ASSERT_TRUE(set_sound_frequency(b, c.hz));
        ASSERT_TRUE(play_sound_buffer(b, c.looping));
        const uint32_t out_frames = 3001;
        const std::vector<int16_t> out = step(out_frames);
        const uint64_t step_size = (uint64_t(c.hz) << 32) / SOUND_RATE;
        // A one-shot buffer is silent past its end.
        auto source = [&](uint64_t k) {
            return c.looping || k < c.frames ? float(value(uint32_t(k % c.frames))) / 32768.0f : 0.0f;
        };
        int wrong = 0;
        for (uint32_t i = 0; i < out_frames; ++i) {
            const uint64_t at = uint64_t(i) * step_size;
            float expected = 0.0f;
            if (c.looping || (at >> 32) < c.frames) {
                const float t = float(uint32_t(at) >> 8) * (1.0f / 16777216.0f);
                const float a = source(at >> 32), z = source((at >> 32) + 1);
                expected = a + (z - a) * t;
            }
            if (out[2 * i] != int16_t(std::lrint(expected * 32768.0f))) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        const uint64_t advanced = uint64_t(out_frames) * step_size >> 32;
        if (c.looping) {
            EXPECT_EQ(play_cursor(b), uint32_t(advanced % c.frames) * 4);
        } else {
            EXPECT_FALSE(get_sound_status(b) & SOUND_STATUS_PLAYING);
        }
        ASSERT_TRUE(stop_sound_buffer(b));
        release_sound_buffer(b);
    }
}

TEST_F(SoundDeviceTest, EffectChainsFoundByKindAndIndex) {
    SoundBuffer* b = make_buffer(4096);
    const SoundEffectKind kinds[] = {SoundEffectKind::ParamEq, SoundEffectKind::Echo,
                                     SoundEffectKind::ParamEq, SoundEffectKind::Reverb};
    ASSERT_TRUE(set_sound_effects(b, 4, kinds));
    SoundEffect* eq0 = find_sound_effect(b, SoundEffectKind::ParamEq, 0);
    SoundEffect* eq1 = find_sound_effect(b, SoundEffectKind::ParamEq, 1);
    ASSERT_NE(eq0, nullptr);
    ASSERT_NE(eq1, nullptr);
    EXPECT_NE(eq0, eq1);
    EXPECT_EQ(find_sound_effect(b, SoundEffectKind::ParamEq, 2), nullptr);
    EXPECT_EQ(find_sound_effect(b, SoundEffectKind::Compressor, 0), nullptr);
    EXPECT_EQ(sound_effect_kind(find_sound_effect(b, SoundEffectKind::Reverb, 0)), SoundEffectKind::Reverb);

    // The wrong kind's block is refused; a get of the right one gives the defaults.
    EchoParams echo;
    EXPECT_FALSE(get_echo(eq0, &echo));
    EXPECT_FALSE(set_echo(eq0, EchoParams{}));
    ParamEqParams eq;
    ASSERT_TRUE(get_param_eq(eq1, &eq));
    EXPECT_EQ(eq.center, 8000.0f);
    EXPECT_EQ(eq.bandwidth, 12.0f);
    EXPECT_EQ(eq.gain, 0.0f);

    // No chain changes while playing or locked; more than eight refused.
    SoundEffectKind nine[9] = {};
    EXPECT_FALSE(set_sound_effects(b, 9, nine));
    SoundLock lock;
    ASSERT_TRUE(lock_sound_buffer(b, 0, 4, 0, &lock));
    EXPECT_FALSE(set_sound_effects(b, 1, kinds));
    ASSERT_TRUE(unlock_sound_buffer(b, &lock));
    ASSERT_TRUE(play_sound_buffer(b, true));
    EXPECT_FALSE(set_sound_effects(b, 0, nullptr));
    ASSERT_TRUE(stop_sound_buffer(b));
    EXPECT_TRUE(set_sound_effects(b, 0, nullptr));
    EXPECT_EQ(find_sound_effect(b, SoundEffectKind::ParamEq, 0), nullptr);
}

TEST_F(SoundDeviceTest, EffectsChangeTheMix) {
    SoundBuffer* b = make_buffer(4096);
    fill(b, [](uint32_t i) { return i == 0 ? 16000 : 0; });
    const SoundEffectKind echo_only[] = {SoundEffectKind::Echo};
    ASSERT_TRUE(set_sound_effects(b, 1, echo_only));
    SoundEffect* echo = find_sound_effect(b, SoundEffectKind::Echo, 0);
    EchoParams p;
    p.wet_dry_mix = 100.0f;
    p.feedback = 0.0f;
    p.left_delay = 1.0f;
    p.right_delay = 4.0f;
    ASSERT_TRUE(set_echo(echo, p));
    ASSERT_TRUE(play_sound_buffer(b, false));
    std::vector<int16_t> out = step(400);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * 44], 16000);       // 1 ms on the left
    EXPECT_EQ(out[2 * 176 + 1], -16000); // 4 ms on the right
}

// From a valid block with `kept` at `value`, each change is refused and `kept` stays.
template <class P>
void expect_changes_refused(SoundEffect* effect, bool (*set)(SoundEffect*, const P&),
                            bool (*get)(const SoundEffect*, P*), float P::*kept, float value,
                            const std::vector<std::function<void(P&)>>& changes) {
    for (size_t k = 0; k < changes.size(); ++k) {
        SCOPED_TRACE(k);
        P p, now;
        p.*kept = value;
        ASSERT_TRUE(set(effect, p));
        changes[k](p);
        EXPECT_FALSE(set(effect, p));
        ASSERT_TRUE(get(effect, &now));
        EXPECT_EQ(now.*kept, value);
    }
}

// Every field of every block, one at a time out of its range (or NaN): the whole block is
// refused through the device and the effect keeps what it had.
TEST(SoundEffectParams, OutOfRangeBlocksAreRefusedWhole) {
    SoundDevice* d = open_offline_sound_device();
    SoundBuffer* b = create_sound_buffer(d, 64);
    const SoundEffectKind chain[] = {SoundEffectKind::ParamEq, SoundEffectKind::Echo,
                                     SoundEffectKind::Compressor, SoundEffectKind::Chorus,
                                     SoundEffectKind::Reverb};
    ASSERT_TRUE(set_sound_effects(b, 5, chain));
    SoundEffect* eq = find_sound_effect(b, SoundEffectKind::ParamEq, 0);
    SoundEffect* echo = find_sound_effect(b, SoundEffectKind::Echo, 0);
    SoundEffect* comp = find_sound_effect(b, SoundEffectKind::Compressor, 0);
    SoundEffect* chorus = find_sound_effect(b, SoundEffectKind::Chorus, 0);
    SoundEffect* reverb = find_sound_effect(b, SoundEffectKind::Reverb, 0);
    const float nan = std::nanf("");

    // Edges are accepted.
    EXPECT_TRUE(set_param_eq(eq, {80.0f, 1.0f, -15.0f}));
    EXPECT_TRUE(set_param_eq(eq, {16000.0f, 36.0f, 15.0f}));
    EXPECT_TRUE(set_echo(echo, {0.0f, 100.0f, 1.0f, 2000.0f, 1}));
    EXPECT_TRUE(set_compressor(comp, {-60.0f, 0.01f, 50.0f, -60.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(set_compressor(comp, {60.0f, 500.0f, 3000.0f, 0.0f, 100.0f, 4.0f}));
    EXPECT_TRUE(set_chorus(chorus, {100.0f, 100.0f, -99.0f, 10.0f, 0, 20.0f, 4}));
    EXPECT_TRUE(set_reverb(reverb, {-96.0f, -96.0f, 0.001f, 0.001f}));
    EXPECT_TRUE(set_reverb(reverb, {0.0f, 0.0f, 3000.0f, 0.999f}));

    const ParamEqParams eq_bad[] = {{0.0f, 12, 0}, {79.9f, 12, 0}, {16001, 12, 0}, {8000, 0.5f, 0},
                                    {8000, 37, 0}, {8000, 12, 15.5f}, {8000, 12, -16}, {nan, 12, 0}};
    for (const ParamEqParams& p : eq_bad) {
        ASSERT_TRUE(set_param_eq(eq, {1000.0f, 5.0f, 13.0f}));
        EXPECT_FALSE(set_param_eq(eq, p)) << p.center << " " << p.bandwidth << " " << p.gain;
        ParamEqParams now;
        ASSERT_TRUE(get_param_eq(eq, &now));
        EXPECT_EQ(now.center, 1000.0f);
        EXPECT_EQ(now.bandwidth, 5.0f);
        EXPECT_EQ(now.gain, 13.0f);
    }

    std::vector<std::function<void(EchoParams&)>> echo_bad = {
        [](EchoParams& p) { p.wet_dry_mix = 101; }, [](EchoParams& p) { p.feedback = -1; },
        [](EchoParams& p) { p.left_delay = 0.5f; }, [](EchoParams& p) { p.right_delay = 2001; },
        [](EchoParams& p) { p.pan_delay = 2; },     [&](EchoParams& p) { p.feedback = nan; }};
    expect_changes_refused(echo, set_echo, get_echo, &EchoParams::left_delay, 300.0f, echo_bad);

    std::vector<std::function<void(CompressorParams&)>> comp_bad = {
        [](CompressorParams& p) { p.gain = 61; },      [](CompressorParams& p) { p.attack = 0.001f; },
        [](CompressorParams& p) { p.release = 20; },   [](CompressorParams& p) { p.threshold = 1; },
        [](CompressorParams& p) { p.ratio = 0.5f; },   [](CompressorParams& p) { p.predelay = 5; },
        [](CompressorParams& p) { p.attack = 501; },   [](CompressorParams& p) { p.release = 3001; }};
    expect_changes_refused(comp, set_compressor, get_compressor, &CompressorParams::gain, 3.0f, comp_bad);

    std::vector<std::function<void(ChorusParams&)>> chorus_bad = {
        [](ChorusParams& p) { p.wet_dry_mix = -1; }, [](ChorusParams& p) { p.depth = 101; },
        [](ChorusParams& p) { p.feedback = 99.5f; }, [](ChorusParams& p) { p.frequency = 10.5f; },
        [](ChorusParams& p) { p.waveform = 2; },     [](ChorusParams& p) { p.delay = 21; },
        [](ChorusParams& p) { p.phase = 5; },        [](ChorusParams& p) { p.phase = -1; }};
    expect_changes_refused(chorus, set_chorus, get_chorus, &ChorusParams::delay, 7.0f, chorus_bad);

    std::vector<std::function<void(ReverbParams&)>> reverb_bad = {
        [](ReverbParams& p) { p.in_gain = -98; },         [](ReverbParams& p) { p.in_gain = 0.5f; },
        [](ReverbParams& p) { p.reverb_mix = -97; },      [](ReverbParams& p) { p.reverb_time = 0; },
        [](ReverbParams& p) { p.reverb_time = 3001; },    [](ReverbParams& p) { p.high_freq_rt_ratio = 1; },
        [](ReverbParams& p) { p.high_freq_rt_ratio = 0; }};
    expect_changes_refused(reverb, set_reverb, get_reverb, &ReverbParams::in_gain, -2.0f, reverb_bad);
    close_sound_device(d);
}

TEST_F(SoundDeviceTest, OfflineRunsAreDeterministicWithTheirOwnClock) {
    auto run = [](std::vector<int16_t>* out, int64_t* clock) {
        OfflineSoundOptions options;
        options.start_ns = 5000000000;
        SoundDevice* d = open_offline_sound_device(&options);
        SoundBuffer* b = create_sound_buffer(d, 8192);
        SoundLock lock;
        lock_sound_buffer(b, 0, 0, SOUND_LOCK_ENTIRE_BUFFER, &lock);
        auto* pcm = static_cast<int16_t*>(lock.data1);
        for (int i = 0; i < 4096; ++i) pcm[i] = int16_t((i * 7919) % 20000 - 10000);
        unlock_sound_buffer(b, &lock);
        const SoundEffectKind chain[] = {SoundEffectKind::ParamEq, SoundEffectKind::Echo,
                                         SoundEffectKind::Compressor, SoundEffectKind::Chorus,
                                         SoundEffectKind::Reverb};
        set_sound_effects(b, 5, chain);
        set_sound_frequency(b, 30000);
        set_sound_volume(b, -300);
        play_sound_buffer(b, true);
        out->resize(2 * 44100);
        step_sound_device(d, 30000, out->data());
        step_sound_device(d, 14100, out->data() + 60000);
        *clock = sound_device_clock_ns(d);
        EXPECT_EQ(sound_device_clock_ms(d), 6000u);
        EXPECT_EQ(sound_device_frames_mixed(d), 44100u);
        close_sound_device(d);
    };
    std::vector<int16_t> first, second;
    int64_t clock1 = 0, clock2 = 0;
    run(&first, &clock1);
    run(&second, &clock2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(clock1, 6000000000);
    EXPECT_EQ(clock2, clock1);
    int nonzero = 0;
    for (int16_t s : first) nonzero += s != 0;
    EXPECT_GT(nonzero, 40000);
}

// Buffers at several rates, volumes and pans, some with chains, mix to the same bits with
// every width of vectors the processor offers.
TEST(SoundDeviceForms, EveryVectorWidthMixesTheSameBits) {
    auto run = [](int level) {
        dsp::limit_vector_level(level);
        SoundDevice* d = open_offline_sound_device();
        const uint32_t rates[] = {44100, 22050, 30001, 44100, 123457, 11025, 44100, 96000};
        for (int k = 0; k < 8; ++k) {
            SoundBuffer* b = create_sound_buffer(d, 4000 + 1000 * k);
            SoundLock lock;
            lock_sound_buffer(b, 0, 0, SOUND_LOCK_ENTIRE_BUFFER, &lock);
            auto* pcm = static_cast<int16_t*>(lock.data1);
            for (uint32_t i = 0; i < lock.bytes1 / 2; ++i) pcm[i] = int16_t((i * (7919 + 2 * k)) % 16000 - 8000);
            unlock_sound_buffer(b, &lock);
            if (k % 3 == 0) {
                const SoundEffectKind chain[] = {SoundEffectKind::ParamEq, SoundEffectKind::Compressor,
                                                 SoundEffectKind::Reverb};
                set_sound_effects(b, 3, chain);
                set_param_eq(find_sound_effect(b, SoundEffectKind::ParamEq, 0), {2500, 36, 9});
            }
            set_sound_frequency(b, rates[k]);
            set_sound_volume(b, -150 * k);
            set_sound_pan(b, 700 * (k % 3) - 700);
            play_sound_buffer(b, k != 5);
        }
        std::vector<int16_t> out(2 * 20000);
        for (uint32_t done = 0, n = 1; done < 20000; done += n, n = (n * 37 + 11) % 700 + 1)
            step_sound_device(d, std::min(n, 20000 - done), out.data() + 2 * done);
        close_sound_device(d);
        dsp::limit_vector_level(2);
        return out;
    };
    const std::vector<int16_t> plain = run(0);
    EXPECT_EQ(run(1), plain);
    EXPECT_EQ(run(2), plain);
}

TEST(SoundDeviceFaults, OfflineOptionsRefuseWhatTheyName) {
    OfflineSoundOptions options;
    options.max_buffers = 2;
    options.refuse_notifications = true;
    options.refuse_effects = true;
    SoundDevice* d = open_offline_sound_device(&options);
    SoundBuffer* a = create_sound_buffer(d, 64);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(create_sound_buffer(d, 64), nullptr);
    EXPECT_EQ(create_sound_buffer(d, 64), nullptr);
    SoundNotify n{0, create_event(false, false)};
    EXPECT_FALSE(set_sound_notifications(a, 1, &n));
    const SoundEffectKind kind = SoundEffectKind::Echo;
    EXPECT_FALSE(set_sound_effects(a, 1, &kind));
    EXPECT_EQ(find_sound_effect(a, SoundEffectKind::Echo, 0), nullptr);
    close_sound_device(d);
    destroy_event(n.event);
}

TEST(SoundDeviceSdl, DummyDriverAdvancesCursorsAndFiresNotifications) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundDevice* d = open_sdl_sound_device();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(sound_device_is_offline(d));
    SoundBuffer* b = create_sound_buffer(d, 131072);
    ASSERT_NE(b, nullptr);
    SoundNotify table[2] = {{0, create_event(false, false)}, {65536, create_event(false, false)}};
    ASSERT_TRUE(set_sound_notifications(b, 2, table));
    ASSERT_TRUE(play_sound_buffer(b, true));
    EXPECT_TRUE(wait_event(table[0].event, 10000));
    EXPECT_TRUE(wait_event(table[1].event, 10000));  // about 0.37 s of playing
    EXPECT_GT(sound_device_frames_mixed(d), 16384u);
    close_sound_device(d);
    for (SoundNotify& n : table) destroy_event(n.event);
}

// Through SDL's disk driver the device plays what it mixed, in order: a looping buffer of
// 1,000 frames counting 1, 2, ... comes out unbroken (silence only before it starts and
// where the mix was late), over many turns of the mixer's ring. The driver paces itself by
// sleeps and loses time on a busy machine, so only the order is checked, not the pace.
TEST(SoundDeviceSdl, DiskDriverPlaysTheMixInOrder) {
    char path[] = "/tmp/quelb_disk_audio_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
    SoundDevice* d = open_sdl_sound_device();
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_NE(d, nullptr);
    constexpr uint32_t frames = 1000;
    SoundBuffer* b = create_sound_buffer(d, frames * SOUND_FRAME_BYTES);
    ASSERT_NE(b, nullptr);
    SoundLock lock;
    ASSERT_TRUE(lock_sound_buffer(b, 0, 0, SOUND_LOCK_ENTIRE_BUFFER, &lock));
    auto* pcm = static_cast<int16_t*>(lock.data1);
    for (uint32_t i = 0; i < frames; ++i) {
        pcm[2 * i] = int16_t(i + 1);
        pcm[2 * i + 1] = int16_t(-int(i + 1));
    }
    ASSERT_TRUE(unlock_sound_buffer(b, &lock));
    // Set at every turn of the buffer: the wait below wakes as the mix goes on.
    SoundNotify turn{0, create_event(false, false)};
    ASSERT_TRUE(set_sound_notifications(b, 1, &turn));
    ASSERT_TRUE(play_sound_buffer(b, true));
    // The disk driver writes at the output's pace: about half a second of sound.
    const uint64_t start = sound_device_frames_mixed(d);
    while (sound_device_frames_mixed(d) < start + 30000)
        if (!wait_event(turn.event, 10000)) break;  // the mixer stopped: too little is played
    close_sound_device(d);
    destroy_event(turn.event);

    std::FILE* f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    std::vector<int16_t> out(1 << 20);
    out.resize(std::fread(out.data(), sizeof(int16_t), out.size(), f));
    std::fclose(f);
    std::remove(path);
    int last = 0;
    size_t played = 0, wrong = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        if (out[i] == 0 && out[i + 1] == 0) continue;
        const int want = last % int(frames) + 1;  // played from frame 0
        if (out[i] != want || out[i + 1] != -want) ++wrong;
        last = out[i];
        ++played;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(played, 15000u);
}

// Where no device opens, the game plays on: a silent mixer keeps the buffers' time, and one
// line on stderr says why there is no sound. Each case runs in a process of its own.
struct NoDeviceCase {
    const char* driver;
    const char* disk_file;  // SDL_DISKAUDIOFILE, or null
    const char* line;       // the whole of stderr; SDL's own words only in part
};

constexpr NoDeviceCase no_device_cases[] = {
    {"no-such-driver", nullptr,
     "^quelb: no sound: no audio driver could be started \\([^\n]*no-such-driver[^\n]*\\)\n$"},
    {"disk", "/nonexistent-folder/quelb.raw",
     "^quelb: no sound: no sound device could be opened \\([^\n]*/nonexistent-folder/quelb\\.raw[^\n]*\\)\n$"},
};

void play_without_a_device(const NoDeviceCase& c) {
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.disk_file) setenv("SDL_DISKAUDIOFILE", c.disk_file, 1);
    for (int opening = 0; opening < 2; ++opening) {  // said once, however often it fails
        SoundDevice* d = open_sdl_sound_device();
        if (!d || sound_device_is_offline(d)) std::_Exit(2);
        SoundBuffer* b = create_sound_buffer(d, 8192);
        SoundNotify n{4096, create_event(false, false)};
        if (!b || !set_sound_notifications(b, 1, &n) || !play_sound_buffer(b, true)) std::_Exit(3);
        if (!wait_event(n.event, 10000)) std::_Exit(4);
        close_sound_device(d);
        destroy_event(n.event);
    }
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(SoundDeviceSdl, WithoutAnAudioDeviceASilentMixerKeepsTimeAndSaysWhy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const NoDeviceCase& c : no_device_cases) {
        SCOPED_TRACE(c.driver);
        EXPECT_EXIT(play_without_a_device(c), ::testing::ExitedWithCode(0), c.line);
    }
}

// A hook registered before the device runs after the device's own stop: by then nothing
// mixes any more. No event tells that nothing happens: the sleep gives a mixer still running
// the time to show it, some 6,600 frames.
SoundDevice* exiting_device = nullptr;
void check_device_stopped() {
    uint64_t before = sound_device_frames_mixed(exiting_device);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::fprintf(stderr, sound_device_frames_mixed(exiting_device) == before ? "stopped\n" : "still mixing\n");
}

// The exit comes while the callback mixes: once a first stretch has been mixed.
void exit_while_mixing() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    add_shutdown_hook(check_device_stopped);
    exiting_device = open_sdl_sound_device();
    SoundBuffer* b = create_sound_buffer(exiting_device, 131072);
    SoundNotify mixed{4096, create_event(false, false)};
    set_sound_notifications(b, 1, &mixed);
    play_sound_buffer(b, true);
    if (!wait_event(mixed.event, 10000)) std::_Exit(2);
    fatal_exit(ExitPlace::track_buffer_not_created);
}

TEST(SoundDeviceSdl, ProcessExitStopsTheCallbackFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_while_mixing(), ::testing::ExitedWithCode(888 % 256),
                "^quelb: exit 888: track buffer not created\nstopped\n$");
}

}  // namespace
