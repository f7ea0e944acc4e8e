#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "audio/audio_thread.h"
#include "audio/song_requests.h"
#include "audio/wavetable_bank.h"
#include "test_decks_support.h"
#include "support/fatal_exit_line.h"

namespace {

using audio_test::TestDecks;

bool no_wait(void*, plat::Event* const*, int) { return false; }

class AudioThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!audio_test::has_songs()) GTEST_SKIP() << "no embedded songs";
    }
};

TEST_F(AudioThreadTest, RestartTurnStartsAllSixteenBuffersTogether) {
    TestDecks decks;
    decks.state.wait_all = no_wait;
    for (Deck* d : {decks.a.get(), decks.b.get()})
        for (plat::SoundBuffer* b : d->track_buffers8) plat::set_sound_volume(b, -500);
    run_audio_turn(&decks.state);
    EXPECT_EQ(decks.state.restart_track_buffers, 0);
    for (Deck* d : {decks.a.get(), decks.b.get()}) {
        for (plat::SoundBuffer* b : d->track_buffers8) {
            uint32_t play = 1, write = 0;
            ASSERT_TRUE(plat::get_sound_position(b, &play, &write));
            EXPECT_EQ(play, 0u);
            EXPECT_EQ(plat::get_sound_volume(b), 0);
            EXPECT_EQ(plat::get_sound_status(b), plat::SOUND_STATUS_PLAYING | plat::SOUND_STATUS_LOOPING);
        }
    }
    for (const auto& cursors : decks.state.block_cursor)
        for (int32_t c : cursors) EXPECT_EQ(c, 0);
}

TEST_F(AudioThreadTest, PlayDistanceOfDeckAGrowsDeckBStaysAt74) {
    plat::OfflineSoundOptions options;
    options.write_lead_frames = 100 * 128;
    TestDecks decks(options);
    render_decks_offline(&decks.state, decks.device, 4096, nullptr);
    EXPECT_EQ(decks.a->play_distance, 100);
    EXPECT_EQ(decks.b->play_distance, 74);

    TestDecks near(plat::OfflineSoundOptions{});  // a short write-ahead changes nothing
    render_decks_offline(&near.state, near.device, 4096, nullptr);
    EXPECT_EQ(near.a->play_distance, 74);
    EXPECT_EQ(near.b->play_distance, 74);
}

// The game thread requests songs while the audio thread plays: each request lands, and the
// two threads share the deck's fields only atomically or under a lock.
TEST_F(AudioThreadTest, SongRequestsFromTheGameThreadLandWhileTheAudioThreadPlays) {
    TestDecks decks;
    request_deck_songs(decks.a.get(), 6, decks.b.get(), 7);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop) render_decks_offline(&decks.state, decks.device, 512, nullptr);
    });
    for (int song : {8, 9, 6}) {
        request_deck_songs(decks.a.get(), song, decks.b.get(), 7);
        for (int waited = 0; decks.a->current_song != song && waited < 20000; ++waited) plat::sleep_ms(1);
        EXPECT_EQ(decks.a->current_song, song);
    }
    stop = true;
    audio.join();
    EXPECT_EQ(decks.b->current_song, 7);
}

// A lift queues changes from the game thread while the audio thread plays: each is taken in
// turn and applied, and the two threads share the pending flag only atomically (the song's
// first step clears it as well as the tick that applies it). The songs are started before the
// audio thread runs.
TEST_F(AudioThreadTest, QueuedChangesFromTheGameThreadLandWhileTheAudioThreadPlays) {
    TestDecks decks;
    request_deck_songs(decks.a.get(), 6, decks.b.get(), 7);
    render_decks_offline(&decks.state, decks.device, 512, nullptr);
    ASSERT_EQ(decks.a->current_song, 6);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop) render_decks_offline(&decks.state, decks.device, 512, nullptr);
    });
    QueuedChange change{};
    change.double_tempo = true;
    int32_t queued = 0;
    for (int64_t turns = 0; queued < 3 && turns < 100000000; ++turns) {
        if (queue_deck_change(decks.a.get(), change)) ++queued;
        std::this_thread::yield();
    }
    for (int64_t turns = 0; decks.a->change_pending.load() != 0 && turns < 100000000; ++turns)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ(queued, 3);
    EXPECT_EQ(decks.a->change_pending.load(), 0) << "the last change was applied";
    EXPECT_EQ(decks.a->tempo_bpm, 2 * decks.a->songs[6].tempo);
}

TEST_F(AudioThreadTest, SongRequestsWaitWhileTheLockIsTaken) {
    TestDecks decks;
    decks.state.wait_all = no_wait;
    request_deck_songs(decks.a.get(), 6, decks.b.get(), 7);
    std::atomic<int> stage{0};
    std::thread holder([&] {
        plat::enter(&decks.a->song_request_lock);
        stage = 1;
        while (stage != 2) std::this_thread::yield();
        plat::leave(&decks.a->song_request_lock);
    });
    while (stage != 1) std::this_thread::yield();
    run_audio_turn(&decks.state);
    EXPECT_EQ(decks.a->current_song, -1);
    stage = 2;
    holder.join();
    run_audio_turn(&decks.state);
    EXPECT_EQ(decks.a->current_song, 6);
    EXPECT_EQ(decks.b->current_song, 7);

    // A request of -1 starts nothing and stops the deck's ticks.
    request_deck_songs(decks.a.get(), 8, decks.b.get(), -1);
    run_audio_turn(&decks.state);
    EXPECT_EQ(decks.a->current_song, 8);
    EXPECT_EQ(decks.b->current_song, -1);
    EXPECT_EQ(decks.b->requested_song, -1);
}

// ---- Block rendering --------------------------------------------------------------------------

class AudioThreadBlock : public AudioThreadTest {
protected:
    void SetUp() override {
        AudioThreadTest::SetUp();
        if (IsSkipped()) return;
        decks = std::make_unique<TestDecks>();
        track = &decks->a->tracks[0];
        block = static_cast<const int16_t*>(decks->a->track_memory[0]);
    }
    // Frame i of block k as written into the buffer.
    int16_t left(int k, int i) const { return block[k * 256 + 2 * i]; }
    int16_t right(int k, int i) const { return block[k * 256 + 2 * i + 1]; }

    std::unique_ptr<TestDecks> decks;
    Track* track = nullptr;
    const int16_t* block = nullptr;
};

TEST_F(AudioThreadBlock, IdleTrackWritesDelayTailsAndTheFloor) {
    track->delay_length = 8;  // feedback length 4
    track->delay_cursor = 0;
    for (int i = 0; i < 8; ++i) track->repeat_line[i] = {int16_t(100 * (i + 1)), int16_t(-100 * (i + 1))};
    for (int i = 0; i < 4; ++i) track->feedback_line[i] = {900, -900};
    render_track_block(track, 512, 0);

    // Frame 0: the cursor moves to 1; repeat entry 1 (200) and feedback entry 1 (900).
    EXPECT_EQ(left(0, 0), 200 + 900);
    EXPECT_EQ(right(0, 0), -200 - 900);
    // The repeat line is cleared as the cursor passes: frame 7 reads entry 0, zero by then.
    EXPECT_EQ(track->repeat_line[0].left, 0);
    // Each feedback entry is divided by 3 once per pass of 4 frames.
    // Frame 4: feedback entry 1 after one pass (300) and repeat entry 5, not yet passed.
    EXPECT_EQ(left(0, 4), 900 / 3 + 600);
    // Frame 8: repeat entry 1 was cleared at frame 1; feedback entry 1 after two passes.
    EXPECT_EQ(left(0, 8), 900 / 3 / 3);
    // Once everything has decayed, silence is written as 3.
    EXPECT_EQ(left(0, 127), 3);
    EXPECT_EQ(right(0, 127), 3);
    EXPECT_EQ(track->delay_cursor, 128 % 8);
}

TEST_F(AudioThreadBlock, ClampsToTheLargestMagnitudes) {
    track->delay_length = 8;
    for (int i = 0; i < 8; ++i) track->repeat_line[i] = {32000, -32000};
    for (int i = 0; i < 4; ++i) track->feedback_line[i] = {32000, -32000};
    render_track_block(track, 512, 3);
    EXPECT_EQ(left(3, 0), 32760);
    EXPECT_EQ(right(3, 0), -32760);
    for (int i = 0; i < 128; ++i) {
        EXPECT_LE(std::abs(left(3, i)), 32760);
        EXPECT_GE(std::abs(left(3, i)), 2);
    }
}

TEST_F(AudioThreadBlock, BothSendsGiveAQuarterDirectAndHalfToTheRepeatLine) {
    static std::vector<int16_t> samples(2 * 20000, 4000);
    track->delay_length = 18900;
    start_voice(&track->current_voice, samples.data(), 4 * 10000, 1.0f, 0, 0, 0, 0, 9450, 0,
                int32_t(samples.size() * 2), 1, 1);
    for (int k = 0; k < 3; ++k) render_track_block(track, 512, k);
    // Frame 300 is past the fade-in: 4000 reaches the output at 1000, the repeat line at 2000.
    EXPECT_EQ(left(2, 300 - 256), 1000);
    EXPECT_EQ(right(2, 300 - 256), 1000);
    EXPECT_EQ(track->repeat_line[300].left, 2000);
    EXPECT_EQ(track->feedback_line[300].left, 1000);
}

// The delay lines frame by frame, as the track plays them: the voice's frame (zero once it
// is done) halved into the repeat line and again into the feedback line, whose slot keeps a
// third of what it held; the output sums the next slots of both, clamped and off +-1.
std::vector<int16_t> delay_lines_frame_by_frame(const Track& track, Voice v, int frames) {
    const auto copy = std::make_unique<Track>(track);
    Track& t = *copy;
    std::vector<int16_t> out;
    const int32_t length = t.delay_length, half = length / 2;
    int32_t cursor = t.delay_cursor;
    for (int i = 0; i < frames; ++i) {
        int32_t side[2] = {0, 0};
        bool repeat = false, feedback = false;
        if (!v.done) {
            generate_voice_frame(&v);
            side[0] = v.output.left;
            side[1] = v.output.right;
            repeat = v.repeat_send != 0;
            feedback = v.feedback_send != 0;
        }
        StereoFrame16& r = t.repeat_line[cursor];
        StereoFrame16& f = t.feedback_line[cursor % half];
        int16_t* rs[2] = {&r.left, &r.right};
        int16_t* fs[2] = {&f.left, &f.right};
        for (int c = 0; c < 2; ++c) {
            if (repeat) side[c] /= 2;
            *rs[c] = repeat ? int16_t(side[c]) : 0;
            if (feedback) side[c] /= 2;
            *fs[c] = int16_t(*fs[c] / 3 + (feedback ? side[c] : 0));
        }
        cursor = (cursor + 1) % length;
        const StereoFrame16& rn = t.repeat_line[cursor];
        const StereoFrame16& fn = t.feedback_line[cursor % half];
        const int32_t sums[2] = {fn.left + rn.left + side[0], fn.right + rn.right + side[1]};
        for (int32_t sum : sums) {
            sum = std::clamp(sum, -32760, 32760);
            out.push_back(int16_t(sum >= -1 && sum <= 1 ? 3 : sum));
        }
    }
    return out;
}

// Lines whose ends come every few frames, loud lines that clamp and wrap, sends on and off,
// a voice that ends within the blocks: the rendered blocks match the frame-by-frame form.
TEST_F(AudioThreadBlock, DelayLinesMatchTheFrameByFrameForm) {
    static std::vector<int16_t> samples(2 * 20000);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int16_t((seed >> 8) & 0xFFFF);
    };
    for (int16_t& s : samples) s = next();
    struct Case {
        int32_t length, cursor;
        uint8_t repeat, feedback;
        int32_t voice_bytes;  // 0: no voice
    };
    const Case cases[] = {{10, 3, 1, 1, 4 * 300}, {11, 0, 1, 0, 4 * 1000}, {13, 12, 0, 1, 4 * 1000},
                          {64, 7, 1, 1, 4 * 200}, {9, 5, 0, 0, 0},          {200, 190, 1, 1, 4 * 1000}};
    for (int n = 0; n < int(std::size(cases)); ++n) {  // a fresh track each
        const Case& c = cases[n];
        SCOPED_TRACE(c.length);
        track = &decks->a->tracks[n];
        block = static_cast<const int16_t*>(decks->a->track_memory[n]);
        track->delay_length = c.length;
        track->delay_cursor = c.cursor;
        for (int i = 0; i < c.length; ++i) {
            track->repeat_line[i] = {next(), next()};
            track->feedback_line[i] = {next(), next()};
        }
        if (c.voice_bytes > 0)
            start_voice(&track->current_voice, samples.data(), c.voice_bytes, 1.0f, 0, 0, 0, 0, 9450, 0,
                        int32_t(samples.size() * 2), c.repeat, c.feedback);
        const std::vector<int16_t> expected = delay_lines_frame_by_frame(*track, track->current_voice, 4 * 128);
        for (int k = 0; k < 4; ++k) render_track_block(track, 512, k);
        ASSERT_EQ(std::vector<int16_t>(block, block + 4 * 256), expected);
    }
}

TEST_F(AudioThreadBlock, PendingVoiceTakesOverAtTheEndOfTheBlock) {
    static std::vector<int16_t> samples(2 * 20000, 4000);
    Voice* current = &track->current_voice;
    Voice* pending = &track->pending_voice;
    start_voice(current, samples.data(), 4 * 10, 1.0f, 0, 0, 0, 0, 9450, 0, int32_t(samples.size() * 2), 0, 0);
    start_voice(pending, samples.data(), 4 * 1000, 1.0f, 0, 0, 0, 0, 9450, 0, int32_t(samples.size() * 2), 0, 0);
    render_track_block(track, 512, 0);
    EXPECT_EQ(current->active, 1);
    EXPECT_EQ(current->done, 0);
    EXPECT_EQ(current->length_frames, 1000);
    // It sounded within the block already: after the frame in which the first one ended.
    EXPECT_EQ(current->position, 128 - 11);
    EXPECT_EQ(pending->active, 0);
}

// ---- Offline rendering of the songs -----------------------------------------------------------

struct SongRender {
    std::vector<int16_t> mix;
    bool heard[2][DECK_TRACKS] = {};
    uint8_t used[2][DECK_TRACKS] = {};
};

// Renders `seconds` of song n on both decks from fresh decks, looking at every track buffer
// often enough to see each block rendered into it.
SongRender render_song(int n, double seconds) {
    SongRender r;
    TestDecks decks;
    request_song_both_decks(decks.a.get(), decks.b.get(), n);
    const uint32_t total = uint32_t(seconds * plat::SOUND_RATE);
    const uint32_t chunk = 8192;
    r.mix.assign(size_t(total) * 2, 0);
    for (uint32_t done = 0; done < total; done += chunk) {
        const uint32_t n_frames = std::min(chunk, total - done);
        render_decks_offline(&decks.state, decks.device, n_frames, r.mix.data() + 2 * done);
        Deck* both[2] = {decks.a.get(), decks.b.get()};
        for (int d = 0; d < 2; ++d) {
            const Deck* deck = both[d];
            if (done == 0 && deck->current_song >= 0) {
                // Tracks the song uses: notes in its first pattern, not muted once started.
                const Song& song = deck->songs[deck->current_song];
                const Pattern& first = song.patterns[deck->current_pattern];
                for (int t = 0; t < DECK_TRACKS; ++t) {
                    if (song.mute_mask & (1 << t)) continue;
                    for (int s = 0; s < PATTERN_STEPS; ++s)
                        if (first.events[t * PATTERN_STEPS + s].on) r.used[d][t] = 1;
                }
            }
            for (int t = 0; t < DECK_TRACKS; ++t) {
                const int16_t* samples = static_cast<const int16_t*>(deck->track_memory[t]);
                for (int i = 0; i < TRACK_BUFFER_BYTES / 2 && !r.heard[d][t]; ++i)
                    if (std::abs(samples[i]) > 3) r.heard[d][t] = true;
            }
        }
    }
    return r;
}

// The bank the first frame generates, for the oscillator voices; given back afterwards.
struct FilledBank {
    std::unique_ptr<float[]> tables{new float[WAVETABLE_BANK_FLOATS]};
    float* saved = wavetable_bank;
    FilledBank() {
        fill_wavetables(tables.get(), 0, WAVETABLE_COUNT);
        wavetable_bank = tables.get();
    }
    ~FilledBank() { wavetable_bank = saved; }
};

// Under a sanitizer the second render stops after half a second: its blocks run the same code
// as the first's, and it must repeat the first's opening.
#ifdef QUELB_SANITIZED
constexpr double repeat_seconds = 0.5;
#else
constexpr double repeat_seconds = 2.5;
#endif

TEST_F(AudioThreadTest, EverySongRendersDeterministicallyOnEveryTrackItUses) {
    FilledBank bank;
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        const SongRender first = render_song(n, 2.5);
        const SongRender second = render_song(n, repeat_seconds);
        ASSERT_LE(second.mix.size(), first.mix.size());
        EXPECT_EQ(std::memcmp(first.mix.data(), second.mix.data(), second.mix.size() * 2), 0);
        int used = 0;
        for (int d = 0; d < 2; ++d)
            for (int t = 0; t < DECK_TRACKS; ++t) {
                if (!first.used[d][t]) continue;
                ++used;
                EXPECT_TRUE(first.heard[d][t]) << "deck " << d << " track " << t;
            }
        EXPECT_GT(used, 0);
        int64_t energy = 0;
        for (int16_t s : first.mix) energy += std::abs(s);
        EXPECT_GT(energy, int64_t(first.mix.size()) * 10);
    }
}

TEST_F(AudioThreadTest, EmptySlotPlaysSilenceWithoutFault) {
    const SongRender r = render_song(12, 0.5);
    for (int d = 0; d < 2; ++d)
        for (int t = 0; t < DECK_TRACKS; ++t) EXPECT_FALSE(r.heard[d][t]);
}

TEST_F(AudioThreadTest, OfflineRunsContinueWhereTheyStopped) {
    TestDecks whole_decks;
    request_song_both_decks(whole_decks.a.get(), whole_decks.b.get(), 6);
    std::vector<int16_t> whole(2 * 30000);
    render_decks_offline(&whole_decks.state, whole_decks.device, 30000, whole.data());

    TestDecks split_decks;
    request_song_both_decks(split_decks.a.get(), split_decks.b.get(), 6);
    std::vector<int16_t> split(2 * 30000);
    render_decks_offline(&split_decks.state, split_decks.device, 12345, split.data());
    render_decks_offline(&split_decks.state, split_decks.device, 30000 - 12345, split.data() + 2 * 12345);
    EXPECT_EQ(whole, split);
}

TEST_F(AudioThreadTest, DeathOnAFailedBlockLock) {
    TestDecks decks;
    EXPECT_EXIT(render_track_block(&decks.a->tracks[0], 512, 300), ::testing::ExitedWithCode(0xDF),
                fatal_exit_line(-1243990049, "track block lock failed"));
}

}  // namespace
