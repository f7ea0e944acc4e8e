/*
 * Checks how init_deck_audio sets up two decks on an offline sound device that the tests advance
 * by hand. It covers looping track buffers with per-block notification events, the per-track
 * effect chain and its settings, how deck gain maps onto compressors and reverb, and the fatal
 * exit codes when the device refuses buffers, notifications or effects. The fixture's open makes a
 * device current and constructs both decks; set_up_both then initialises each deck with the other
 * as its partner. TearDown clears the global sound_device and sfx_channels, which init leaves
 * pointing at this test's device. The last test repeats the setup on SDL's dummy driver, whose
 * clock runs by itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/deck.h"
#include "audio/sound_output.h"
#include "platform/sound_device.h"
#include "support/fatal_exit_line.h"

namespace {

using namespace plat;

// Two decks set up on an offline device, as the window's create operation does.
class SoundOutputTest : public ::testing::Test {
protected:
    // Default options give a device that refuses nothing. The device is made current before the
    // decks exist, and after set_up_both the global sound_device is this same device.
    void open(const OfflineSoundOptions& options = {}) {
        device = open_offline_sound_device(&options);
        use_sound_device(device);
        deck = std::make_unique<Deck>();
        other = std::make_unique<Deck>();
        // The deck built with 1 is the one whose initialisation later yields an audio thread
        // handle; the one built with 0 gets none.
        construct_deck(deck.get(), 1);
        construct_deck(other.get(), 0);
    }
    void set_up_both() {
        // Each deck is initialised with the other as its partner; after both calls the other_deck
        // links point both ways.
        init_deck_audio(deck.get(), other.get());
        init_deck_audio(other.get(), deck.get());
    }
    // A null device and null decks are skipped, so this also works for tests that end before open
    // or init has run.
    void TearDown() override {
        use_sound_device(nullptr);
        if (device) close_sound_device(device);
        for (Deck* d : {deck.get(), other.get()})
            if (d) release_deck_audio(d);
        // init_deck_audio fills these globals; clearing them keeps the next test from seeing this
        // test's closed device and its channels.
        sound_device = nullptr;
        for (SoundBuffer*& channel : sfx_channels) channel = nullptr;
    }

    // A second open overwrites this pointer, so a test that opens twice closes the first device
    // itself.
    SoundDevice* device = nullptr;
    std::unique_ptr<Deck> deck, other;
};

TEST_F(SoundOutputTest, TrackBuffersLoopWithBlockNotifications) {
    open();
    set_up_both();
    EXPECT_EQ(sound_device, device);
    EXPECT_EQ(deck->other_deck, other.get());
    EXPECT_EQ(other->other_deck, deck.get());
    for (Deck* d : {deck.get(), other.get()}) {
        EXPECT_EQ(d->play_distance, 74);
        EXPECT_EQ(d->extra_latency, 0);
        for (int t = 0; t < DECK_TRACKS; ++t) {
            SoundBuffer* b = d->track_buffers[t];
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(d->track_buffers8[t], b);
            // 131072 bytes is 256 blocks of 512 bytes, which matches the last notification entry's
            // offset of 255 × 512 checked below.
            EXPECT_EQ(sound_buffer_bytes(b), 131072u);
            EXPECT_EQ(get_sound_status(b), SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
            EXPECT_EQ(get_sound_volume(b), 0);
            EXPECT_EQ(get_sound_frequency(b), 44100u);
            EXPECT_NE(d->track_memory[t], nullptr);
            EXPECT_EQ(d->notify_tables[t][255].offset, 255u * 512u);
            const Track& track = d->tracks[t];
            EXPECT_EQ(track.deck, d);
            EXPECT_EQ(track.buffer, b);
            EXPECT_EQ(track.index, t);
            EXPECT_EQ(track.delay_cursor, 0);
            // Every track starts at delay position 0; the expected length 132300 is three times
            // the 44100 frequency.
            EXPECT_EQ(track.delay_length, 132300);
        }
    }
    // The owner has the thread and the channels; the other deck has no thread.
    EXPECT_NE(deck->audio_thread_handle, nullptr);
    EXPECT_EQ(other->audio_thread_handle, nullptr);
    // Each effect channel exists after init but has status 0, so it is not playing, and its volume
    // is -7000.
    for (SoundBuffer* channel : sfx_channels) {
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(sound_buffer_bytes(channel), 500000u);
        EXPECT_EQ(get_sound_volume(channel), -7000);
        EXPECT_EQ(get_sound_status(channel), 0u);
    }

    // Block k's event fires as playback passes byte k x 512.
    step_sound_device(device, 1, nullptr);
    // After one frame only the block-0 event, at offset 0, has fired on both decks; block 1 has
    // not.
    for (int t = 0; t < DECK_TRACKS; ++t) {
        EXPECT_TRUE(wait_event(deck->notify_tables[t][0].event, 0));
        EXPECT_TRUE(wait_event(other->notify_tables[t][0].event, 0));
        EXPECT_FALSE(wait_event(deck->notify_tables[t][1].event, 0));
    }
    // One frame plus 128 more is 129 frames of 4 bytes, which is 516 bytes and past block 1's
    // start at 512, so block 1's event has now fired (checked on track 5).
    step_sound_device(device, 128, nullptr);
    EXPECT_TRUE(wait_event(deck->notify_tables[5][1].event, 0));
}

TEST_F(SoundOutputTest, EffectChainInOrderWithItsSettings) {
    open();
    set_up_both();
    for (int t = 0; t < DECK_TRACKS; ++t) {
        SoundBuffer* b = deck->track_buffers[t];
        // The last argument of find_sound_effect picks the n-th effect of a kind on the buffer.
        // ParamEq 0 is the low-cut filter, 1 is the automated EQ, and 2 and 3 are the fixed bands
        // checked below.
        EXPECT_EQ(deck->low_cut_filters[t], find_sound_effect(b, SoundEffectKind::ParamEq, 0));
        EXPECT_EQ(deck->auto_eq_filters[t], find_sound_effect(b, SoundEffectKind::ParamEq, 1));
        EXPECT_EQ(deck->echoes[t], find_sound_effect(b, SoundEffectKind::Echo, 0));
        EXPECT_EQ(deck->compressors[t], find_sound_effect(b, SoundEffectKind::Compressor, 0));
        EXPECT_EQ(deck->reverbs[t], find_sound_effect(b, SoundEffectKind::Reverb, 0));
        // Ends the case before the getters below are handed a null filter when the chain was not
        // installed.
        ASSERT_NE(deck->low_cut_filters[t], nullptr);

        ParamEqParams eq;
        ASSERT_TRUE(get_param_eq(find_sound_effect(b, SoundEffectKind::ParamEq, 2), &eq));
        EXPECT_EQ(eq.center, 80.0f);
        EXPECT_EQ(eq.bandwidth, 36.0f);
        EXPECT_EQ(eq.gain, -9.0f);
        ASSERT_TRUE(get_param_eq(find_sound_effect(b, SoundEffectKind::ParamEq, 3), &eq));
        EXPECT_EQ(eq.center, 2500.0f);
        EXPECT_EQ(eq.gain, 9.0f);
        ASSERT_TRUE(get_param_eq(deck->low_cut_filters[t], &eq));
        EXPECT_EQ(eq.center, 8000.0f);  // untouched defaults
        EXPECT_EQ(eq.gain, 0.0f);

        EchoParams echo;
        ASSERT_TRUE(get_echo(deck->echoes[t], &echo));
        EXPECT_EQ(echo.wet_dry_mix, 100.0f);
        EXPECT_EQ(echo.feedback, 0.0f);
        // Echo delays swap with track parity: even tracks get 1 ms left and 4 ms right, odd tracks
        // the reverse. With a full wet mix and no feedback, the echo only delays the sound.
        EXPECT_EQ(echo.left_delay, t % 2 ? 4.0f : 1.0f);
        EXPECT_EQ(echo.right_delay, t % 2 ? 1.0f : 4.0f);

        ChorusParams chorus;
        ASSERT_TRUE(get_chorus(find_sound_effect(b, SoundEffectKind::Chorus, 0), &chorus));
        EXPECT_EQ(chorus.wet_dry_mix, 25.0f);
        EXPECT_EQ(chorus.frequency, 2.0f);
        EXPECT_EQ(chorus.delay, 2.0f);
        EXPECT_EQ(chorus.phase, 2);

        ReverbParams reverb;
        ASSERT_TRUE(get_reverb(deck->reverbs[t], &reverb));
        EXPECT_EQ(reverb.in_gain, -2.0f);
        EXPECT_EQ(reverb.reverb_mix, -30.0f);
        EXPECT_EQ(reverb.reverb_time, 1500.0f);
        EXPECT_EQ(reverb.high_freq_rt_ratio, 0.001f);

        // The block asks for a 20 ms release, below the compressor's 50 ms minimum: it is
        // written as 50 ms, so the rest of the block is taken.
        CompressorParams comp;
        ASSERT_TRUE(get_compressor(deck->compressors[t], &comp));
        EXPECT_EQ(comp.gain, 0.0f);
        EXPECT_EQ(comp.attack, 5.0f);
        EXPECT_EQ(comp.release, 50.0f);
        EXPECT_EQ(comp.threshold, -20.0f);
        EXPECT_EQ(comp.ratio, 2.5f);
        EXPECT_EQ(comp.predelay, 2.0f);
    }
}

TEST_F(SoundOutputTest, TrackSoundPassesThroughTheChain) {
    open();
    set_up_both();
    // An impulse at the start of deck A's track 0, played from position 0.
    SoundLock lock;
    // Locking 4 bytes at offset 0 covers one stereo frame of 16-bit samples, and both channels get
    // 16000.
    ASSERT_TRUE(lock_sound_buffer(deck->track_buffers[0], 0, 4, 0, &lock));
    static_cast<int16_t*>(lock.data1)[0] = 16000;
    static_cast<int16_t*>(lock.data1)[1] = 16000;
    ASSERT_TRUE(unlock_sound_buffer(deck->track_buffers[0], &lock));
    // 600 interleaved stereo frames; first_sound returns the first frame index whose given channel
    // is non-zero, or -1.
    std::vector<int16_t> out(2 * 600);
    step_sound_device(device, 600, out.data());
    auto first_sound = [&](int channel) {
        for (int i = 0; i < 600; ++i)
            if (out[2 * i + channel] != 0) return i;
        return -1;
    };
    // Echo 1 ms left / 4 ms right on an even track, then the compressor's 2 ms predelay.
    EXPECT_EQ(first_sound(0), 44 + 88);
    EXPECT_EQ(first_sound(1), 176 + 88);
}

TEST_F(SoundOutputTest, DeckGainGoesToTheCompressorsAndTheReverbInput) {
    open();
    set_up_both();
    Deck* d = deck.get();
    // Positive gain goes to the compressors' gain, capped at 12. Negative gain is added to the
    // reverb's -2 input gain, so -20 gives -22 and -93 gives -95, while zero and positive gains
    // leave it at -2.
    struct Case { int gain; float compressor_gain, in_gain; };
    // +20 clamps to 12; -100 clamps to -96, whose in-gain of -98 is written as the
    // reverb's lowest, -96.
    const Case cases[] = {{20, 12.0f, -2.0f},  {6, 6.0f, -2.0f},     {0, 0.0f, -2.0f},
                          {-20, 0.0f, -22.0f}, {-100, 0.0f, -96.0f}, {-94, 0.0f, -96.0f},
                          {-93, 0.0f, -95.0f}};
    for (const Case& c : cases) {
        // The false flag is the path without reverb-only. Whatever the gain, the reverb time and
        // compressor release must keep their initial values.
        set_deck_gain(d, c.gain, false);
        for (int t = 0; t < DECK_TRACKS; ++t) {
            ReverbParams reverb;
            ASSERT_TRUE(get_reverb(d->reverbs[t], &reverb));
            EXPECT_EQ(reverb.in_gain, c.in_gain) << c.gain;
            EXPECT_EQ(reverb.reverb_time, 1500.0f);
            CompressorParams comp;
            ASSERT_TRUE(get_compressor(d->compressors[t], &comp));
            EXPECT_EQ(comp.gain, c.compressor_gain) << c.gain;
            EXPECT_EQ(comp.release, 50.0f);
        }
    }

    // Without reverb-only the filters return to neutral and the reverb mix is left alone;
    // with it the filters stay and the mix becomes -30.
    ReverbParams reverb;
    ASSERT_TRUE(get_reverb(d->reverbs[3], &reverb));
    reverb.reverb_mix = -10.0f;
    ASSERT_TRUE(set_reverb(d->reverbs[3], reverb));
    // Non-neutral filters and a -10 mix on track 3 make the effect of each flag visible.
    ASSERT_TRUE(set_param_eq(d->low_cut_filters[3], LOW_CUT_ON));
    ASSERT_TRUE(set_param_eq(d->auto_eq_filters[3], ParamEqParams{770.0f, 5.0f, 13.0f}));
    set_deck_gain(d, 0, true);
    ParamEqParams eq;
    ASSERT_TRUE(get_param_eq(d->low_cut_filters[3], &eq));
    EXPECT_EQ(eq.center, 80.0f);
    ASSERT_TRUE(get_reverb(d->reverbs[3], &reverb));
    EXPECT_EQ(reverb.reverb_mix, -30.0f);
    reverb.reverb_mix = -10.0f;
    ASSERT_TRUE(set_reverb(d->reverbs[3], reverb));
    // Back to false: both filters return to a centre of 8000 Hz, the low cut also to bandwidth 12,
    // while the -10 mix set just before survives.
    set_deck_gain(d, 0, false);
    ASSERT_TRUE(get_param_eq(d->low_cut_filters[3], &eq));
    EXPECT_EQ(eq.center, 8000.0f);
    EXPECT_EQ(eq.bandwidth, 12.0f);
    ASSERT_TRUE(get_param_eq(d->auto_eq_filters[3], &eq));
    EXPECT_EQ(eq.center, 8000.0f);
    EXPECT_EQ(eq.gain, 0.0f);
    ASSERT_TRUE(get_reverb(d->reverbs[3], &reverb));
    EXPECT_EQ(reverb.reverb_mix, -10.0f);

    // The automated EQ's centre 0 Hz is refused and the filter keeps its setting.
    EXPECT_FALSE(set_param_eq(d->auto_eq_filters[3], ParamEqParams{0.0f, 5.0f, 13.0f}));
    ASSERT_TRUE(get_param_eq(d->auto_eq_filters[3], &eq));
    EXPECT_EQ(eq.center, 8000.0f);
}

// RMS in dB of deck A's output with a quiet tone looping in track 0 at the deck gain given.
double track_tone_db(SoundDevice* device, Deck* deck, int gain_db) {
    // The gain is set before any frames are mixed. frames is one full loop of the track buffer at
    // 4 bytes per stereo frame.
    set_deck_gain(deck, gain_db, false);
    constexpr int frames = TRACK_BUFFER_BYTES / 4;
    SoundLock lock;
    EXPECT_TRUE(lock_sound_buffer(deck->track_buffers[0], 0, 0, SOUND_LOCK_ENTIRE_BUFFER, &lock));
    auto* pcm = static_cast<int16_t*>(lock.data1);
    for (int i = 0; i < frames; ++i)  // 743 whole cycles, about 1 kHz, below the threshold
        pcm[2 * i] = pcm[2 * i + 1] = int16_t(1500.0 * std::sin(6.283185307179586 * 743.0 * i / frames));
    EXPECT_TRUE(unlock_sound_buffer(deck->track_buffers[0], &lock));
    std::vector<int16_t> out(2 * frames);
    step_sound_device(device, frames, out.data());  // the reverb fills up
    step_sound_device(device, frames, out.data());
    // Mean square over both channels' samples, converted to decibels; gain changes between calls
    // show up as differences of these values.
    double sum = 0.0;
    for (int16_t v : out) sum += double(v) * v;
    return 10.0 * std::log10(sum / out.size());
}

// Positive song and memory gains are made up in the compressors: they reach the output.
TEST_F(SoundOutputTest, CompressorGainRaisesTheOutput) {
    // 20 dB is capped at 12 as in the mapping test, so its level matches the 12 dB case within 0.2
    // dB.
    open();
    set_up_both();
    const double at0 = track_tone_db(device, deck.get(), 0);
    EXPECT_NEAR(track_tone_db(device, deck.get(), 6) - at0, 6.0, 0.2);
    EXPECT_NEAR(track_tone_db(device, deck.get(), 12) - at0, 12.0, 0.2);
    EXPECT_NEAR(track_tone_db(device, deck.get(), 20) - at0, 12.0, 0.2);
}

TEST_F(SoundOutputTest, RefusedBuffersEndTheProcessWith888) {
    // The threadsafe style reruns the test binary in a child process for each death statement, so
    // the device threads of the parent play no part.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OfflineSoundOptions options;
    options.max_buffers = 3;  // a track buffer
    open(options);
    EXPECT_FATAL_EXIT(init_deck_audio(deck.get(), other.get()), 888, "track buffer not created");
    // The first device is closed here because open overwrites the device field.
    close_sound_device(device);
    options.max_buffers = 8;  // the first sound-effect channel
    open(options);
    EXPECT_FATAL_EXIT(init_deck_audio(deck.get(), other.get()), 888, "sound effect channel buffer not created");
}

TEST_F(SoundOutputTest, RefusedNotificationTableEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OfflineSoundOptions options;
    options.refuse_notifications = true;
    open(options);
    // Refused notifications end the process with a different code than refused buffers do.
    EXPECT_FATAL_EXIT(init_deck_audio(deck.get(), other.get()), 23278934, "track notification table refused");
}

TEST_F(SoundOutputTest, MissingCompressorEndsTheProcessOnlyWhenSet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OfflineSoundOptions options;
    options.refuse_effects = true;
    open(options);
    set_up_both();  // a failed effect installation is not fatal
    for (int t = 0; t < DECK_TRACKS; ++t) {
        // With effects refused, the effect pointers stay null, yet the buffers still play and
        // loop.
        EXPECT_EQ(deck->compressors[t], nullptr);
        EXPECT_EQ(deck->reverbs[t], nullptr);
        EXPECT_EQ(get_sound_status(deck->track_buffers[t]), SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
    }
    // Only calls that then need a compressor end the process, with code 98347.
    EXPECT_FATAL_EXIT(set_track_compressors(deck.get(), 3.0f), 98347, "track without a compressor");
    EXPECT_FATAL_EXIT(set_deck_gain(deck.get(), -5, false), 98347, "track without a compressor");
}

}  // namespace

namespace {

// The real-time form: both decks on SDL's device (its dummy driver here), playing.
TEST(SoundOutputSdl, BothDecksPlayOnTheSdlDevice) {
    // The driver variable is set before any device is opened. With null passed to
    // use_sound_device, no device is chosen; after init, the global sound_device is non-null.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    use_sound_device(nullptr);
    auto deck = std::make_unique<Deck>();
    auto other = std::make_unique<Deck>();
    construct_deck(deck.get(), 1);
    construct_deck(other.get(), 0);
    init_deck_audio(deck.get(), other.get());
    init_deck_audio(other.get(), deck.get());
    ASSERT_NE(sound_device, nullptr);
    uint32_t before = 0, write = 0;
    ASSERT_TRUE(plat::get_sound_position(deck->track_buffers[0], &before, &write));
    // The device's own clock plays on: wait until it passes a block 16 blocks further.
    plat::Event* ahead = deck->notify_tables[0][(before / TRACK_BLOCK_BYTES + 16) % TRACK_BLOCKS].event;
    // Resetting first keeps an event that fired before the position was read from ending the wait
    // at once.
    plat::reset_event(ahead);
    ASSERT_TRUE(plat::wait_event(ahead, 10000));
    for (Deck* d : {deck.get(), other.get()}) {
        for (int t = 0; t < DECK_TRACKS; ++t) {
            ASSERT_NE(d->track_buffers[t], nullptr);
            EXPECT_EQ(plat::get_sound_status(d->track_buffers[t]),
                      plat::SOUND_STATUS_PLAYING | plat::SOUND_STATUS_LOOPING);
        }
    }
    // The device's own clock moves the play cursor.
    uint32_t after = 0;
    ASSERT_TRUE(plat::get_sound_position(deck->track_buffers[0], &after, &write));
    EXPECT_NE(after, before);
    // There is no fixture here, so the same teardown is done by hand: device first, then both
    // decks, then the globals.
    plat::close_sound_device(sound_device);
    release_deck_audio(deck.get());
    release_deck_audio(other.get());
    sound_device = nullptr;
    for (plat::SoundBuffer*& channel : sfx_channels) channel = nullptr;
}

}  // namespace
