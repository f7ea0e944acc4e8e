/*
 * Exercises song requests, song starts, automation start sets, memory recalls, scheduled recalls,
 * music actions, queued tempo changes, retrigger steps and the scramble and restore keys on a pair
 * of decks that TestDecks builds afresh for each test. Sequencer tests share one order of calls:
 * use a manual clock, post a song request, start the song, then run one tick to play step 0. After
 * that, each further tick first moves manual_now on by ticks_per_16th plus one, so that each tick
 * lands just past the next step boundary and advances the position by one sixteenth, as the step
 * counts checked below rely on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "audio/controls.h"
#include "audio/sequencer.h"
#include "audio/song_requests.h"
#include "test_decks_support.h"

namespace {

using audio_test::TestDecks;

// a and b point into the decks owned by decks, so they are valid only while decks lives, and they
// stay null when SetUp skips.
class SongRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!audio_test::has_songs()) GTEST_SKIP() << "no embedded songs";
        decks = std::make_unique<TestDecks>();
        a = decks->a.get();
        b = decks->b.get();
    }
    std::unique_ptr<TestDecks> decks;
    Deck* a = nullptr;
    Deck* b = nullptr;
};

// Requesting song 6 on both decks must leave each deck with the request recorded, current_song at
// -1 as the mark of a pending request, and its gate, variation and loop lock cleared.
TEST_F(SongRequestTest, RequestClearsTheCurrentSongUnderTheLock) {
    request_song_both_decks(a, b, 6);
    for (Deck* d : {a, b}) {
        EXPECT_EQ(d->requested_song, 6);
        EXPECT_EQ(d->current_song, -1);
        EXPECT_EQ(d->retrigger_gate, 0);
        EXPECT_EQ(d->auto_variation, 0);
        EXPECT_EQ(d->pattern_loop_lock, 0);
    }
    // try_enter succeeds only if the request left the lock released; leave balances that entry.
    EXPECT_TRUE(plat::try_enter(&a->song_request_lock));  // left again
    plat::leave(&a->song_request_lock);
}

TEST_F(SongRequestTest, SongWithoutAutomationKeepsTheControls) {
    // Control 147 is set before the start so the test can see that a song without automation does
    // not reset it.
    a->control_table.controls_by_id[147]->toggle_state = 1;
    // Half speed is set first so the 44100 Hz checked below shows that starting the song puts
    // every track buffer back at the normal rate.
    set_tracks_half_speed(a);
    start_song(a, 1);
    EXPECT_EQ(a->current_song, 1);
    EXPECT_EQ(a->requested_song, 1);
    EXPECT_EQ(a->song_start_pending, 1);
    EXPECT_EQ(a->paused, 0);
    EXPECT_EQ(a->automation_playing, 0);
    EXPECT_EQ(a->song_length, a->songs[1].length);
    EXPECT_EQ(a->tempo_bpm, a->songs[1].tempo);
    EXPECT_EQ(a->control_table.controls_by_id[147]->toggle_state, 1);
    for (plat::SoundBuffer* buffer : a->track_buffers8) EXPECT_EQ(plat::get_sound_frequency(buffer), 44100u);
    // The header gain reached the reverbs.
    plat::ReverbParams rv;
    ASSERT_TRUE(plat::get_reverb(a->reverbs[0], &rv));
    // The reverb input gain is the header gain capped at 0 and lowered by 2: a gain of 3 gives -2,
    // a gain of -5 gives -7.
    EXPECT_FLOAT_EQ(rv.in_gain, float(std::min(a->songs[1].gain_db, 0) - 2));
}

TEST_F(SongRequestTest, SongWithAutomationFiresItsStartSet) {
    // Deck A's title song and deck B's level song carry performances.
    const struct {
        Deck* d;
        int n;
    } cases[] = {{a, 0}, {b, 7}};
    for (const auto& c : cases) {
        Deck* d = c.d;
        const int n = c.n;
        SCOPED_TRACE(n);
        const AutomationRecord& record = d->automation_records[n];
        ASSERT_GT(record.event_count, 0);
        // Both masks are set to nonzero values first so the checks below show start_song
        // overwriting them: mute from the start set, low cut cleared.
        d->songs[n].mute_mask = 255;
        d->songs[n].low_cut_mask = 3;
        start_song(d, n);
        EXPECT_EQ(d->automation_playing, 1);
        EXPECT_EQ(d->control_table.automation_cursor, 0);
        EXPECT_EQ(d->base_pattern, record.start_pattern);
        EXPECT_EQ(d->songs[n].gain_db, record.start_gain_db);
        int32_t mute = 0;
        for (int t = 0; t < 8; ++t)
            if (record.start_set[143 + t]) mute |= 1 << t;
        EXPECT_EQ(d->songs[n].mute_mask, mute);
        EXPECT_EQ(d->songs[n].low_cut_mask, 0);
        for (int id = 0; id < 314; ++id) {
            const Control* c = d->control_table.controls_by_id[id];
            EXPECT_EQ(c->fired, 0);
            if (c->excluded_from_memories) continue;
            // Only an entry of exactly 1 counts as on; controls excluded from memories are skipped
            // for lit and toggle.
            EXPECT_EQ(c->lit, record.start_set[id] == 1 ? 1 : 0) << id;
            if (c->is_toggle) {
                EXPECT_EQ(c->toggle_state, record.start_set[id] == 1 ? 1 : 0) << id;
            }
        }
    }
}

TEST_F(SongRequestTest, TheTickStartsAtTheRecordsStartPattern) {
    decks->use_manual_clock(5000000000);
    a->automation_records[6].start_pattern = 0;
    AutomationRecord& record = a->automation_records[0];
    record.start_pattern = 3;
    post_song_request(a, 0);
    start_song(a, 0);
    run_sequencer_tick(a, false);
    EXPECT_EQ(a->base_pattern, 3);
    // The played pattern is the start pattern wrapped by the song length, so with a length of 2
    // pattern 3 plays as pattern 1.
    EXPECT_EQ(a->current_pattern, 3 % a->song_length);
    EXPECT_EQ(a->automation_start, 5000000000);
    EXPECT_EQ(a->song_start_pending, 0);
}

TEST_F(SongRequestTest, UnusedMemoryChangesNothing) {
    start_song(a, 1);
    a->current_pattern = 2;
    a->songs[1].mute_mask = 5;
    // Song is a large record, so the snapshot goes on the heap; it is compared byte for byte after
    // the recall.
    std::unique_ptr<Song> before(new Song(a->songs[1]));
    AutomationRecord* record = &a->automation_records[1];
    // Slot 3 is not marked used here, so the recall must leave the song and the current pattern
    // exactly as they were.
    recall_memory_slot(&a->control_table, record, 3);
    EXPECT_EQ(std::memcmp(before.get(), &a->songs[1], sizeof(Song)), 0);
    EXPECT_EQ(a->current_pattern, 2);
}

TEST_F(SongRequestTest, MemoryLowCutBitsTakeEffectAtOnce) {
    start_song(a, 1);
    AutomationRecord* record = &a->automation_records[1];
    MemorySlot& m = record->memories[5];
    m.used = 1;
    m.pattern = 1;
    m.gain_db = -4;
    // In the memory toggles, entries 175 + track are low cut and 143 + track are mute.
    m.toggles[175 + 3] = 1;  // low cut, track 3
    m.toggles[143 + 6] = 1;  // mute, track 6
    // Set beforehand so the check below shows the recall clearing the repeat-delay mask.
    a->songs[1].repeat_delay_mask = 0xF0;
    recall_memory_slot(&a->control_table, record, 5);
    EXPECT_EQ(a->current_pattern, 1);
    EXPECT_EQ(a->base_pattern, 1);
    EXPECT_EQ(a->songs[1].low_cut_mask, 1 << 3);
    EXPECT_EQ(a->songs[1].mute_mask, 1 << 6);
    EXPECT_EQ(a->songs[1].repeat_delay_mask, 0);
    EXPECT_EQ(a->songs[1].gain_db, -4);
    for (int t = 0; t < 8; ++t) {
        plat::ParamEqParams eq;
        ASSERT_TRUE(plat::get_param_eq(a->low_cut_filters[t], &eq));
        // Only the track whose low-cut bit is set gets the 80 Hz centre; every track, changed or
        // not, is flagged to restart its roll.
        EXPECT_FLOAT_EQ(eq.center, t == 3 ? 80.0f : 16000.0f) << t;
        EXPECT_EQ(a->tracks[t].roll_restart, 1);
    }
    plat::ReverbParams rv;
    ASSERT_TRUE(plat::get_reverb(a->reverbs[0], &rv));
    // The memory gain of -4 follows the same cap-and-lower rule as a song start: min(-4, 0) - 2 =
    // -6.
    EXPECT_FLOAT_EQ(rv.in_gain, -6.0f);
    EXPECT_FLOAT_EQ(rv.reverb_mix, -30.0f);
}

TEST_F(SongRequestTest, ScheduledRecallPlaysAtItsStep) {
    decks->use_manual_clock(1000000000);
    post_song_request(a, 1);
    start_song(a, 1);
    run_sequencer_tick(a, false);
    AutomationRecord* record = &a->automation_records[1];
    record->memories[0].used = 1;
    record->memories[0].pattern = 2;
    a->position.recall_pending = 1;
    a->position.recall_slot = 0;
    // The recall waits for step 4; ticks for steps 1 to 3 leave it pending.
    a->position.recall_at = 4;
    for (int i = 1; i < 4; ++i) {
        audio_test::manual_now += a->ticks_per_16th + 1;
        run_sequencer_tick(a, false);
        EXPECT_EQ(a->position.recall_pending, 1);
    }
    audio_test::manual_now += a->ticks_per_16th + 1;
    run_sequencer_tick(a, false);
    EXPECT_EQ(a->position.recall_pending, 0);
    EXPECT_EQ(a->current_pattern, 2);
    // The recall plays step 0 of pattern 2 on its tick, so the next step is 1.
    EXPECT_EQ(a->position.step_in_pattern, 1);
}

// The music actions the game posts, applied at the next even step.
TEST_F(SongRequestTest, MusicActions) {
    decks->use_manual_clock(1000000000);
    post_song_request(a, 1);
    start_song(a, 1);
    run_sequencer_tick(a, false);  // step 0; the next is step 1
    auto step = [&] {
        audio_test::manual_now += a->ticks_per_16th + 1;
        run_sequencer_tick(a, false);
    };
    step();  // now at step 2 (even)
    // Actions are posted on an even step and take effect on the next tick; action 1 halves every
    // track rate to 22050 Hz and action 2 brings it back to 44100 Hz.
    ASSERT_TRUE(post_music_action(a, 1, 0));
    step();
    for (plat::SoundBuffer* buffer : a->track_buffers8) EXPECT_EQ(plat::get_sound_frequency(buffer), 22050u);
    step();  // step 4
    ASSERT_TRUE(post_music_action(a, 2, 0));
    step();
    for (plat::SoundBuffer* buffer : a->track_buffers8) EXPECT_EQ(plat::get_sound_frequency(buffer), 44100u);
    step();  // step 6
    ASSERT_TRUE(post_music_action(a, 0, 0));
    step();
    // Action 0 restarts the pattern: after its tick, step 1 is next.
    EXPECT_EQ(a->position.step_in_pattern, 1);
    step();  // step 2 of the pattern, step_count 8
    a->current_pattern = 1;
    ASSERT_TRUE(post_music_action(a, 3, 0));
    step();
    // Action 3 jumps by step_count: ((8 + 1) % 4) * 4 + 1 = 5, and the request is cleared once
    // applied.
    EXPECT_EQ(a->position.step_in_pattern, ((8 + 1) % 4) * 4 + 1);
    EXPECT_EQ(a->action_request, 0);
}

TEST_F(SongRequestTest, LiftChangeShortensTheLastStepsThenDoublesTheTempo) {
    decks->use_manual_clock(1000000000);
    post_song_request(a, 1);
    start_song(a, 1);
    run_sequencer_tick(a, false);
    const int32_t tempo = a->tempo_bpm;
    auto step = [&] {
        audio_test::manual_now += a->ticks_per_16th + 1;
        run_sequencer_tick(a, false);
    };
    for (int i = 0; i < 4; ++i) step();  // step 5 of pattern 0 is next
    QueuedChange change{};
    change.double_tempo = true;
    change.window = true;
    ASSERT_TRUE(queue_deck_change(a, change));
    // A second change is refused while one is still queued.
    EXPECT_FALSE(queue_deck_change(a, change));  // one at a time
    EXPECT_EQ(a->position.change_start_step, 15);
    // Queued when step 5 is next, the change window runs from step 15 to step 31, sixteen steps
    // long.
    EXPECT_EQ(a->position.change_end_step, 31);
    while (a->position.step_count < 15) step();
    EXPECT_EQ(a->tempo_bpm, tempo);
    // Voices are idled just before the window so that only voices started inside it are counted
    // below.
    for (Track& track : a->tracks) {
        return_voice_to_idle(&track.current_voice);
        return_voice_to_idle(&track.pending_voice);
    }
    int started = 0;
    for (int i = 0; i < 16; ++i) {  // steps 15..30: notes one sixteenth long
        step();
        for (Track& track : a->tracks) {
            if (!track.current_voice.active) continue;
            ++started;
            // bytes_per_16th / 4 is taken here as one sixteenth in frames, the longest a note may
            // sound inside the window.
            EXPECT_LE(track.current_voice.length_frames, a->bytes_per_16th / 4);
            return_voice_to_idle(&track.current_voice);
        }
    }
    EXPECT_GT(started, 0);
    while (a->position.step_count < 31) step();
    // At step 31 the change is still pending; the next tick applies it and doubles the tempo.
    EXPECT_EQ(a->change_pending.load(), 1);
    step();
    EXPECT_EQ(a->change_pending.load(), 0);
    EXPECT_EQ(a->tempo_bpm, 2 * tempo);
}

TEST_F(SongRequestTest, RetriggerStepStopsNotesWhileTheGateIsSet) {
    a->retrigger_gate = 0;
    a->position.retrigger_step = -1;
    // With the gate at 0 the post is ignored and the step stays -1.
    post_retrigger_step(a, 16);
    EXPECT_EQ(a->position.retrigger_step, -1);
    a->retrigger_gate = 1;
    a->position.sixteenth_count = 40;
    post_retrigger_step(a, 16);
    // With the gate set, the retrigger step is the current sixteenth count plus the offset: 40 +
    // 16 = 56.
    EXPECT_EQ(a->position.retrigger_step, 56);
}

TEST_F(SongRequestTest, ScrambleAndRestoreTheCurrentSong) {
    // Nonzero table values make sure the scramble changes some bytes of every song tried.
    for (int i = 0; i < DECK_RANDOM_VALUES; ++i) a->deck_random_table[i] = i * 7 + 1;
    for (int n : {1, 6, 9}) {
        SCOPED_TRACE(n);
        start_song(a, n);
        std::unique_ptr<Song> loaded(new Song(a->songs[n]));
        scramble_current_song(a);
        EXPECT_NE(std::memcmp(loaded.get(), &a->songs[n], sizeof(Song)), 0);
        restore_current_song(a);
        // Only the patterns and the length are compared after the restore.
        EXPECT_EQ(std::memcmp(loaded.get()->patterns, a->songs[n].patterns, sizeof loaded->patterns), 0);
        EXPECT_EQ(a->songs[n].length, loaded->length);
    }
}

}  // namespace
