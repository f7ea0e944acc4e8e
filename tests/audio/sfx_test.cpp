// The sound-effect player on the offline device: once per frame, minimum intervals, at most
// four copies, stealing, volumes, rates and the copy into the channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/deck.h"
#include "platform/sound_device.h"
#include "support/fatal_exit_line.h"

namespace {

constexpr int64_t START_NS = 10'000'000'000LL;  // the clock reads 10 s
constexpr int64_t clock_wrap_ns = (int64_t(1) << 32) * 1'000'000;  // the 32-bit ms clock reads 0 again
// Frames that move the device clock by `ms` (whole for multiples of 10 ms).
uint32_t frames_for_ms(uint32_t ms) { return uint32_t(uint64_t(ms) * 44100 / 1000); }

class SfxPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        saved_device_ = sound_device;
        std::memcpy(saved_channels_, sfx_channels, sizeof sfx_channels);
        std::memcpy(saved_slots_, sfx_slot, sizeof sfx_slot);

        plat::OfflineSoundOptions options;
        options.start_ns = start_ns_;
        device_ = plat::open_offline_sound_device(&options);
        ASSERT_NE(device_, nullptr);
        sound_device = device_;
        for (int c = 0; c < SFX_CHANNELS; ++c) {
            sfx_channels[c] = plat::create_sound_buffer(device_, SFX_CHANNEL_BYTES);
            ASSERT_NE(sfx_channels[c], nullptr);
            plat::set_sound_volume(sfx_channels[c], -7000);
        }
        // Long samples by default, so that copies keep playing through a test.
        long_sample_.assign(400000 / 2, 1000);
        for (int id = 0; id < SFX_IDS; ++id)
            sfx_slot[id] = SampleSlot{long_sample_.data(), int32_t(long_sample_.size() * 2)};

        deck_.reset(new Deck());
        construct_deck(deck_.get(), 1);
        for (int i = 0; i < DECK_RANDOM_VALUES; ++i) deck_->deck_random_table[i] = i * 1000 + 7;
    }

    void TearDown() override {
        plat::close_sound_device(device_);
        sound_device = saved_device_;
        std::memcpy(sfx_channels, saved_channels_, sizeof sfx_channels);
        std::memcpy(sfx_slot, saved_slots_, sizeof sfx_slot);
    }

    // The next game frame: the per-frame bytes cleared and the clock moved on.
    void next_frame(uint32_t ms) {
        clear_sfx_frame(deck_.get());
        plat::step_sound_device(device_, frames_for_ms(ms), nullptr);
    }

    void play(int id, int level = 10, bool steal = false) {
        play_sound_effect(deck_.get(), id, level, false, false, 0.0f, steal);
    }

    int playing_copies(int id) const {
        int n = 0;
        for (int c = 0; c < SFX_CHANNELS; ++c)
            if (plat::get_sound_status(sfx_channels[c]) == plat::SOUND_STATUS_PLAYING &&
                deck_->sfx_schedule.channel_owner[c] == id)
                ++n;
        return n;
    }

    int playing_channels() const {
        int n = 0;
        for (int c = 0; c < SFX_CHANNELS; ++c)
            n += plat::get_sound_status(sfx_channels[c]) == plat::SOUND_STATUS_PLAYING;
        return n;
    }

    void stop_all() {
        for (int c = 0; c < SFX_CHANNELS; ++c) {
            plat::stop_sound_buffer(sfx_channels[c]);
            plat::set_sound_position(sfx_channels[c], 0);
        }
    }

    int64_t start_ns_ = START_NS;
    plat::SoundDevice* device_ = nullptr;
    std::unique_ptr<Deck> deck_;
    std::vector<int16_t> long_sample_;
    plat::SoundDevice* saved_device_ = nullptr;
    plat::SoundBuffer* saved_channels_[SFX_CHANNELS] = {};
    SampleSlot saved_slots_[SFX_IDS] = {};
};

// The device clock starts 400 ms before the millisecond clock wraps.
class SfxPlayerAcrossTheWrap : public SfxPlayer {
protected:
    SfxPlayerAcrossTheWrap() { start_ns_ = clock_wrap_ns - 400'000'000LL; }
};

}  // namespace

TEST_F(SfxPlayer, ScheduleStartsFreeWithTheIntervalsPerId) {
    const SfxSchedule& s = deck_->sfx_schedule;
    EXPECT_EQ(s.min_interval_ms[0], 250);
    EXPECT_EQ(s.min_interval_ms[1], 100);
    EXPECT_EQ(s.min_interval_ms[14], 100);
    EXPECT_EQ(s.min_interval_ms[15], 0);
    EXPECT_EQ(s.min_interval_ms[31], 0);
    for (int c = 0; c < SFX_CHANNELS; ++c) EXPECT_EQ(s.channel_owner[c], -1);
}

TEST_F(SfxPlayer, OncePerFramePerId) {
    play(5);
    play(5);
    EXPECT_EQ(playing_copies(5), 1);
    EXPECT_EQ(deck_->sfx_played_this_frame[5], 1);
    next_frame(150);
    play(5);
    EXPECT_EQ(playing_copies(5), 2);
}

TEST_F(SfxPlayer, RefusedPlayStillTakesTheFrame) {
    play(0);
    next_frame(100);
    play(0);  // too soon: refused
    EXPECT_EQ(deck_->sfx_played_this_frame[0], 1);
    plat::step_sound_device(device_, frames_for_ms(200), nullptr);
    play(0);  // interval passed, but this frame already had its try
    EXPECT_EQ(playing_copies(0), 1);
}

TEST_F(SfxPlayer, MinimumIntervalPerId) {
    play(0);
    play(3);
    next_frame(100);
    play(0);
    play(3);
    EXPECT_EQ(playing_copies(0), 1);  // 250 ms minimum
    EXPECT_EQ(playing_copies(3), 2);  // 100 ms minimum
    next_frame(150);
    play(0);  // 250 ms after its last start
    EXPECT_EQ(playing_copies(0), 2);
    EXPECT_EQ(deck_->sfx_schedule.last_start_ms[0], uint32_t(START_NS / 1000000) + 250);
}

// Tries of ids 0 (250 ms) and 3 (100 ms), each in a frame of its own, at clock readings
// counted from the wrap: the intervals hold across it, and an id never played is not held back.
TEST_F(SfxPlayerAcrossTheWrap, MinimumIntervalAcrossTheWrap) {
    const struct Try {
        int32_t ms;  // from the wrap
        int id;
        bool starts;
    } tries[] = {
        {-400, 0, true},  {-400, 3, true},
        {-350, 3, false},  // 50 ms since
        {-200, 0, false},  // 200 ms since
        {-60, 3, true},
        {-20, 3, false},  // 40 ms since, the interval ending past the wrap
        {20, 3, false},   // 80 ms since
        {40, 3, true},    // 100 ms since
        {40, 5, true},    // never played, the clock reading below its interval
        {100, 0, true},   // 500 ms since
        {200, 0, false},  // 100 ms since
        {350, 0, true},   // 250 ms since
    };
    int32_t at = -400;
    for (const Try& t : tries) {
        next_frame(uint32_t(t.ms - at));
        at = t.ms;
        const uint32_t now = plat::sound_device_clock_ms(device_);
        ASSERT_EQ(now, uint32_t(t.ms));
        play(t.id);
        EXPECT_EQ(deck_->sfx_schedule.last_start_ms[t.id] == now, t.starts) << t.ms << " ms, id " << t.id;
    }
}

TEST_F(SfxPlayer, Volumes) {
    struct Case {
        int level;
        bool use_float;
        float f;
        int32_t volume;
    };
    const Case cases[] = {
        {10, false, 0.0f, 0},          {0, false, 0.0f, -10000},    {12, false, 0.0f, 0},
        {7, false, 0.0f, -3000},       {-3, false, 0.0f, -10000},   {5, true, 2000.0f, -6000},
        {5, true, -2000.0f, -6000},    {5, true, 4000.0f, -10000},  {5, true, 0.5f, -1},
        {5, true, std::nanf(""), -10000},
    };
    for (const Case& c : cases) {
        stop_all();
        next_frame(1);
        play_sound_effect(deck_.get(), 20, c.level, false, c.use_float, c.f, false);
        ASSERT_EQ(deck_->sfx_schedule.channel_owner[0], 20);
        EXPECT_EQ(plat::get_sound_volume(sfx_channels[0]), c.volume) << c.level << " " << c.f;
    }
}

TEST_F(SfxPlayer, CopiesTheSampleAndClearsTheRest) {
    std::vector<int16_t> sample(250);
    for (size_t i = 0; i < sample.size(); ++i) sample[i] = int16_t(i * 3 + 1);
    sfx_slot[16] = SampleSlot{sample.data(), 500};
    plat::SoundLock lock;
    ASSERT_TRUE(plat::lock_sound_buffer(sfx_channels[0], 0, 0, plat::SOUND_LOCK_ENTIRE_BUFFER, &lock));
    std::memset(lock.data1, 0x77, lock.bytes1);
    plat::unlock_sound_buffer(sfx_channels[0], &lock);

    play(16);
    ASSERT_TRUE(plat::lock_sound_buffer(sfx_channels[0], 0, 0, plat::SOUND_LOCK_ENTIRE_BUFFER, &lock));
    ASSERT_EQ(lock.bytes1, uint32_t(SFX_CHANNEL_BYTES));
    EXPECT_EQ(std::memcmp(lock.data1, sample.data(), 500), 0);
    const unsigned char* bytes = static_cast<const unsigned char*>(lock.data1);
    size_t nonzero = 0;
    for (size_t i = 500; i < lock.bytes1; ++i) nonzero += bytes[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    plat::unlock_sound_buffer(sfx_channels[0], &lock);
    EXPECT_EQ(plat::get_sound_frequency(sfx_channels[0]), 44100u);
    EXPECT_EQ(plat::get_sound_status(sfx_channels[0]), plat::SOUND_STATUS_PLAYING);  // not looping
}

// Refills of one channel: a shorter sample after a longer one leaves silence past it, also
// when the buffer was written by someone else in between.
TEST_F(SfxPlayer, RefillsLeaveSilencePastTheSample) {
    std::vector<int16_t> longer(20000, 1111), shorter(300, -2222);
    auto channel_bytes = [&] {
        plat::SoundLock lock;
        EXPECT_TRUE(plat::lock_sound_buffer(sfx_channels[0], 0, 0, plat::SOUND_LOCK_ENTIRE_BUFFER, &lock));
        std::vector<int16_t> copy(static_cast<const int16_t*>(lock.data1),
                                  static_cast<const int16_t*>(lock.data1) + lock.bytes1 / 2);
        plat::unlock_sound_buffer(sfx_channels[0], &lock);
        return copy;
    };
    auto silent_from = [](const std::vector<int16_t>& v, size_t first) {
        for (size_t i = first; i < v.size(); ++i)
            if (v[i] != 0) return false;
        return true;
    };
    sfx_slot[16] = SampleSlot{longer.data(), 40000};
    play(16);
    EXPECT_EQ(channel_bytes()[19999], 1111);
    stop_all();
    next_frame(1000);
    sfx_slot[16] = SampleSlot{shorter.data(), 600};
    play(16);
    std::vector<int16_t> now = channel_bytes();
    EXPECT_EQ(now[299], -2222);
    EXPECT_TRUE(silent_from(now, 300));

    // Written over by another lock: the next fill clears the whole rest again.
    stop_all();
    plat::SoundLock lock;
    ASSERT_TRUE(plat::lock_sound_buffer(sfx_channels[0], 0, 0, plat::SOUND_LOCK_ENTIRE_BUFFER, &lock));
    std::memset(lock.data1, 0x55, lock.bytes1);
    plat::unlock_sound_buffer(sfx_channels[0], &lock);
    next_frame(1000);
    play(16);
    now = channel_bytes();
    EXPECT_EQ(now[0], -2222);
    EXPECT_TRUE(silent_from(now, 300));

    // The same sample twice with no other lock between: the second fill finds it in place.
    for (int k = 0; k < 2; ++k) {
        stop_all();
        next_frame(1000);
        play(16);
    }
    now = channel_bytes();
    EXPECT_EQ(now[299], -2222);
    EXPECT_TRUE(silent_from(now, 300));
    // The same frames, fewer bytes: copied anew, silence past them.
    stop_all();
    next_frame(1000);
    play(16);
    stop_all();
    next_frame(1000);
    sfx_slot[16] = SampleSlot{shorter.data(), 400};
    play(16);
    now = channel_bytes();
    EXPECT_EQ(now[199], -2222);
    EXPECT_TRUE(silent_from(now, 200));
}

TEST_F(SfxPlayer, LongSampleIsCutToTheChannel) {
    std::vector<int16_t> sample(300000);
    for (size_t i = 0; i < sample.size(); ++i) sample[i] = int16_t(i);
    sfx_slot[17] = SampleSlot{sample.data(), int32_t(sample.size() * 2)};
    play(17);
    plat::SoundLock lock;
    ASSERT_TRUE(plat::lock_sound_buffer(sfx_channels[0], 0, 0, plat::SOUND_LOCK_ENTIRE_BUFFER, &lock));
    EXPECT_EQ(std::memcmp(lock.data1, sample.data(), SFX_CHANNEL_BYTES), 0);
    plat::unlock_sound_buffer(sfx_channels[0], &lock);
}

TEST_F(SfxPlayer, RandomRateDrawsOneDeckValue) {
    deck_->random_cursor = 41;
    play_sound_effect(deck_.get(), 18, 10, true, false, 0.0f, false);
    EXPECT_EQ(deck_->random_cursor, 42);
    EXPECT_EQ(plat::get_sound_frequency(sfx_channels[0]), uint32_t(22050 + (42 * 1000 + 7) % 22050));
    next_frame(1);
    play(19);  // no random rate: no draw
    EXPECT_EQ(deck_->random_cursor, 42);
    EXPECT_EQ(plat::get_sound_frequency(sfx_channels[1]), 44100u);
    // Every rate lies below the normal one.
    for (int i = 0; i < 200; ++i) {
        stop_all();
        next_frame(1);
        play_sound_effect(deck_.get(), 20, 10, true, false, 0.0f, false);
        const uint32_t hz = plat::get_sound_frequency(sfx_channels[0]);
        EXPECT_GE(hz, 22050u);
        EXPECT_LT(hz, 44100u);
    }
}

TEST_F(SfxPlayer, FifthCopyNeedsTheStealFlag) {
    for (int i = 0; i < 4; ++i) {
        play(20, 10);
        next_frame(10);
    }
    EXPECT_EQ(playing_copies(20), 4);
    uint32_t play_pos = 0;
    plat::get_sound_position(sfx_channels[0], &play_pos, nullptr);
    EXPECT_GT(play_pos, 0u);

    play(20, 3, false);
    EXPECT_EQ(playing_copies(20), 4);
    EXPECT_EQ(playing_channels(), 4);
    EXPECT_EQ(plat::get_sound_volume(sfx_channels[0]), 0);

    next_frame(10);
    const uint32_t before = deck_->sfx_schedule.channel_start_ms[0];
    play_sound_effect(deck_.get(), 20, 3, true, false, 0.0f, true);
    EXPECT_EQ(playing_copies(20), 4);
    EXPECT_EQ(playing_channels(), 4);
    // The copy started earliest (channel 0) restarts from the beginning with the new volume
    // and rate.
    plat::get_sound_position(sfx_channels[0], &play_pos, nullptr);
    EXPECT_EQ(play_pos, 0u);
    EXPECT_EQ(plat::get_sound_volume(sfx_channels[0]), -7000);
    EXPECT_LT(plat::get_sound_frequency(sfx_channels[0]), 44100u);
    EXPECT_GT(deck_->sfx_schedule.channel_start_ms[0], before);
    EXPECT_EQ(plat::get_sound_volume(sfx_channels[1]), 0);

    // Next time the oldest is channel 1.
    next_frame(10);
    play(20, 5, true);
    EXPECT_EQ(plat::get_sound_volume(sfx_channels[1]), -5000);
}

// Four copies started before the wrap: after it the oldest is restarted, then the oldest of
// the others rather than the one just restarted.
TEST_F(SfxPlayerAcrossTheWrap, StealsTheOldestCopyAcrossTheWrap) {
    for (int i = 0; i < 4; ++i) {
        play(20);
        next_frame(50);
    }
    ASSERT_EQ(playing_copies(20), 4);
    next_frame(300);  // 100 ms past the wrap
    play(20, 5, true);
    EXPECT_EQ(plat::get_sound_volume(sfx_channels[0]), -5000);
    EXPECT_EQ(deck_->sfx_schedule.channel_start_ms[0], 100u);
    next_frame(10);
    play(20, 3, true);
    EXPECT_EQ(plat::get_sound_volume(sfx_channels[0]), -5000);
    EXPECT_EQ(plat::get_sound_volume(sfx_channels[1]), -7000);
    EXPECT_EQ(playing_copies(20), 4);
}

TEST_F(SfxPlayer, NoFreeChannelAndNothingToSteal) {
    for (int round = 0; round < 4; ++round) {
        for (int id = 20; id < 28; ++id) play(id);
        next_frame(5);
    }
    EXPECT_EQ(playing_channels(), 32);
    play(28, 10, true);  // no channel, and no copy of 28 to restart
    EXPECT_EQ(playing_copies(28), 0);
    EXPECT_EQ(deck_->sfx_played_this_frame[28], 1);
    EXPECT_EQ(deck_->sfx_schedule.last_start_ms[28], 0u);
}

TEST_F(SfxPlayer, FinishedChannelsAreFreedAgain) {
    for (int i = 0; i < 4; ++i) {
        play(21);
        next_frame(2);
    }
    EXPECT_EQ(playing_copies(21), 4);
    // A one-shot channel plays its whole buffer, then stops.
    plat::step_sound_device(device_, SFX_CHANNEL_BYTES / 4 + 100, nullptr);
    EXPECT_EQ(playing_channels(), 0);
    next_frame(1);
    play(21);
    EXPECT_EQ(playing_copies(21), 1);
    EXPECT_EQ(deck_->sfx_schedule.channel_owner[0], 21);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(deck_->sfx_schedule.channel_owner[c], -1) << c;
}

TEST(SfxPlayerDeathTest, IdOutsideTheTableEndsTheProcess) {
    std::unique_ptr<Deck> deck(new Deck());
    construct_deck(deck.get(), 1);
    for (int id : {32, 1000, -1}) {
        EXPECT_FATAL_EXIT(play_sound_effect(deck.get(), id, 10, false, false, 0.0f, false), 225519,
                          "sound effect id out of range")
            << id;
    }
}
