/*
 * Tests the sequencer in four areas: tempo arithmetic, regroove divisibility, the per-tick step
 * advance on decks loaded with embedded songs, and note triggering into a track's current and
 * pending voices, plus the track fade. The SequencerTick fixture moves a manual clock by one 16th
 * through start() and next_step(), so each run_sequencer_tick plays at most one due step.
 * SequencerNotes uses a bare deck at 140 bpm and puts a constant sample into a global instrument
 * slot, which TearDown puts back. Some tests replace global hooks (the audio clock, fade_frame,
 * title mode) for their own run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audio/audio_hooks.h"
#include "audio/note_trigger.h"
#include "audio/sequencer.h"
#include "audio/song_requests.h"
#include "test_decks_support.h"
#include "support/fatal_exit_line.h"

namespace {

using audio_test::TestDecks;

// ---- Tempo ----------------------------------------------------------------------------------

struct TempoCase {
    int32_t bpm;
    // Expected bytes per 16th, 2,646,000 / bpm in every case, e.g. 140 bpm gives 18,900 and 60 bpm
    // gives 44,100.
    int32_t bytes_per_16th;
};

TEST(SequencerTempo, StepLengthFollowsTheTempo) {
    std::unique_ptr<Deck> deck(new Deck());
    construct_deck(deck.get(), 0);
    const TempoCase cases[] = {{140, 18900}, {120, 22050}, {300, 8820}, {60, 44100}, {21, 126000}};
    for (const TempoCase& c : cases) {
        SCOPED_TRACE(c.bpm);
        set_deck_tempo(deck.get(), c.bpm, false);
        EXPECT_EQ(deck->tempo_bpm, c.bpm);
        EXPECT_EQ(deck->bytes_per_16th, c.bytes_per_16th);
        EXPECT_EQ(deck->bytes_per_32nd, c.bytes_per_16th / 2);
        // Expected ticks per 16th for a clock of 1e9 ticks per second; a relative tolerance of
        // 1e-6 allows for rounding.
        const double ticks = 1e9 * 60.0 / (4.0 * c.bpm);
        EXPECT_NEAR(double(deck->ticks_per_16th), ticks, ticks * 1e-6);
        // Each track's delay line must be one 16th long and follow every tempo change.
        for (const Track& track : deck->tracks) EXPECT_EQ(track.delay_length, c.bytes_per_16th);
    }
}

TEST(SequencerTempo, StoringChangesTheSongHeaderOnly) {
    std::unique_ptr<Deck> deck(new Deck());
    construct_deck(deck.get(), 0);
    deck->current_song = 3;
    // With the store flag false only the deck's running tempo changes; song 3's header keeps its
    // value of 140.
    set_deck_tempo(deck.get(), 99, false);
    EXPECT_EQ(deck->songs[3].tempo, 140);
    set_deck_tempo(deck.get(), 99, true);
    EXPECT_EQ(deck->songs[3].tempo, 99);
}

TEST(SequencerTempoDeathTest, TempoTooSlowForTheRepeatLineExits) {
    std::unique_ptr<Deck> deck(new Deck());
    construct_deck(deck.get(), 0);
    // 21 bpm is the slowest tempo accepted above; 20 and anything lower, including zero and
    // negative values, must exit with that code and message.
    for (int bpm : {20, 10, 0, -5}) {
        SCOPED_TRACE(bpm);
        EXPECT_FATAL_EXIT(set_deck_tempo(deck.get(), bpm, false), 3476116, "tempo too slow for the repeat line");
    }
}

// ---- Regroove tests -------------------------------------------------------------------------

struct RegrooveCase {
    const char* name;
    bool enabled;
    std::vector<int> mods, mults, numbers, multipliers;
    int32_t count;
    bool expect;
};

TEST(SequencerRegroove, DivisibilityOfCountPlusBase) {
    // In these cases mod k selects modulus k + 1, mult k multiplies it by k + 2, and number k
    // times multiplier m adds a base of (k + 1) * (m + 1): "base 1 x 3 added" needs 1 + 3 = 4 to
    // be even.
    const RegrooveCase cases[] = {
        {"off", false, {0}, {}, {}, {}, 4, false},
        {"nothing selected", true, {}, {}, {}, {}, 0, false},
        {"mod 1 always", true, {0}, {}, {}, {}, 7, true},
        {"mod 2, odd count", true, {1}, {}, {}, {}, 3, false},
        {"mod 2, even count", true, {1}, {}, {}, {}, 4, true},
        {"mod 2 x mult 2", true, {1}, {0}, {}, {}, 6, false},
        {"mod 2 x mult 2 hits", true, {1}, {0}, {}, {}, 8, true},
        {"base 1 x 3 added", true, {1}, {}, {0}, {2}, 1, true},
        {"base 1 x 3 added, miss", true, {1}, {}, {0}, {2}, 2, false},
        {"mults multiply", true, {0}, {0, 1}, {}, {}, 6, true},
        {"mults multiply, miss", true, {0}, {0, 1}, {}, {}, 4, false},
    };
    for (const RegrooveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Regroover r{};
        r.regroove_enabled = c.enabled;
        r.regroove_count = c.count;
        // The same selection goes into the advance, retrig and silence sets, so all three
        // predicates must give the same answer.
        for (int k : c.mods) r.advance_mods[k] = r.retrig_mods[k] = r.silence_mods[k] = 1;
        for (int k : c.mults) r.advance_mults[k] = r.retrig_mults[k] = r.silence_mults[k] = 1;
        for (int k : c.numbers) r.offset_numbers[k] = 1;
        for (int k : c.multipliers) r.offset_multipliers[k] = 1;
        EXPECT_EQ(test_regroove_advance(&r), c.expect);
        EXPECT_EQ(test_regroove_retrig(&r), c.expect);
        EXPECT_EQ(test_regroove_silence(&r), c.expect);
    }
}

// ---- The tick on set-up decks -----------------------------------------------------------------

class SequencerTick : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips when no songs are built in; the manual clock then moves only when a test changes
        // manual_now.
        if (!audio_test::has_songs()) GTEST_SKIP() << "no embedded songs";
        decks = std::make_unique<TestDecks>();
        deck = decks->a.get();
        decks->use_manual_clock(1000000000);
    }
    // Starts a song and plays its first step.
    void start(int32_t song) {
        post_song_request(deck, song);  // as the game asks: retrigger gate open
        start_song(deck, song);
        run_sequencer_tick(deck, false);
        // Read after the song start, because start_song applies the song's own tempo.
        step = deck->ticks_per_16th;
        // The existing comment explains why; it also means next_step_time lies just before now
        // after start(), as the first tick test checks.
        audio_test::manual_now += 1;  // later steps fall just after their grid time
    }
    // Moves the clock past the next step and ticks once.
    void next_step() {
        audio_test::manual_now += step;
        run_sequencer_tick(deck, false);
    }

    std::unique_ptr<TestDecks> decks;
    Deck* deck = nullptr;
    int64_t step = 0;
};

TEST_F(SequencerTick, SongStartPlaysTheFirstStepAtOnce) {
    start(1);
    EXPECT_EQ(deck->song_start_pending, 0);
    EXPECT_EQ(deck->position.sixteenth_count, 1);
    EXPECT_EQ(deck->position.step_in_pattern, 1);
    EXPECT_EQ(deck->tempo_bpm, deck->songs[1].tempo);
    // Minus 1 undoes the nudge made by start(): the first step's grid time is the moment the song
    // began.
    EXPECT_EQ(deck->next_step_time, audio_test::manual_now - 1);
    // Not due yet: nothing more.
    run_sequencer_tick(deck, false);
    EXPECT_EQ(deck->position.sixteenth_count, 1);
}

TEST_F(SequencerTick, CatchesUpOneStepPerTick) {
    start(1);
    const int64_t origin = deck->next_step_time;
    // The clock is 5.5 steps past the first step.
    audio_test::manual_now = origin + 5 * step + step / 2;
    for (int call = 1; call <= 5; ++call) {
        run_sequencer_tick(deck, false);
        EXPECT_EQ(deck->position.sixteenth_count, 1 + call);
        // next_step_time advances by exactly one step length on the grid, not to the current time,
        // so missed steps are played one per tick.
        EXPECT_EQ(deck->next_step_time, origin + call * step);
    }
    run_sequencer_tick(deck, false);
    run_sequencer_tick(deck, false);
    // The sixth step is due at origin + 6 steps, which is after the clock, so these two ticks do
    // nothing.
    EXPECT_EQ(deck->position.sixteenth_count, 6);
}

TEST_F(SequencerTick, PausedOrLockedDeckDoesNothing) {
    start(1);
    audio_test::manual_now += 3 * step;
    deck->paused = 1;
    run_sequencer_tick(deck, false);
    EXPECT_EQ(deck->position.sixteenth_count, 1);
    deck->paused = 0;
    std::atomic<int> stage{0};
    // A second thread holds mix_lock; the stage handshake makes sure the lock is held before the
    // try tick and released only after the check.
    std::thread holder([&] {
        plat::enter(&deck->mix_lock);
        stage = 1;
        while (stage != 2) std::this_thread::yield();
        plat::leave(&deck->mix_lock);
    });
    while (stage != 1) std::this_thread::yield();
    run_sequencer_tick(deck, true);  // taken elsewhere: a try does nothing
    EXPECT_EQ(deck->position.sixteenth_count, 1);
    stage = 2;
    holder.join();
    // Once the lock is free, the try tick plays one step even though the clock is three steps
    // ahead.
    run_sequencer_tick(deck, true);
    EXPECT_EQ(deck->position.sixteenth_count, 2);
}

TEST_F(SequencerTick, MusicActionWaitsForAnEvenStep) {
    start(1);  // next step is step 1 (odd)
    ASSERT_EQ(deck->songs[1].length, 8);
    // The action is accepted at the odd step 1 but waits, so action_request is still 1 after that
    // step.
    ASSERT_TRUE(post_music_action(deck, 4, 11));
    EXPECT_FALSE(post_music_action(deck, 4, 1));  // dropped while one is pending
    next_step();
    EXPECT_EQ(deck->action_request, 1);
    EXPECT_EQ(deck->current_pattern, 0);
    next_step();  // step 2: jump to 11 mod 8 = 3 at step 0
    EXPECT_EQ(deck->action_request, 0);
    EXPECT_EQ(deck->current_pattern, 3);
    // The jump plays step 0 of pattern 3, so the next step in the pattern is 1.
    EXPECT_EQ(deck->position.step_in_pattern, 1);
}

TEST_F(SequencerTick, PatternLoopLockHoldsThePatternWhileTheSongWraps) {
    start(1);
    deck->pattern_loop_lock = 1;
    // Song 1 has 8 patterns of 16 steps, 128 steps in all, so step_count wraps on the 128th step.
    for (int i = 1; i < 127; ++i) next_step();
    EXPECT_EQ(deck->current_pattern, 0);
    EXPECT_EQ(deck->position.step_count, 127);
    next_step();
    EXPECT_EQ(deck->position.step_count, 0);
    EXPECT_EQ(deck->position.sixteenth_count, 128);
    // The song position wraps while the lock keeps pattern 0 playing, and sixteenth_count keeps
    // counting past the wrap.
    EXPECT_EQ(deck->current_pattern, 0);
}

// The game's song request (current_song = -1) lands while the tick runs, here when it reads
// the clock: the tick finishes the song start with the song it began with.
Deck* deck_under_request = nullptr;
// Stands in for the audio clock: each time the tick reads the time, it also posts the game's song
// request.
int64_t clock_that_requests_a_song() {
    deck_under_request->current_song = -1;
    return audio_test::manual_now;
}

TEST_F(SequencerTick, SongRequestDuringTheTickKeepsTheStartedSong) {
    AutomationRecord& record = deck->automation_records[0];
    ASSERT_GT(record.event_count, 0);
    // No start() here: the song's first automation record sets the starting pattern, which the
    // tick must apply even though the request lands partway through.
    record.start_pattern = 3;
    post_song_request(deck, 0);
    start_song(deck, 0);
    deck_under_request = deck;
    set_audio_clock(clock_that_requests_a_song);
    run_sequencer_tick(deck, false);
    EXPECT_EQ(deck->current_song, -1);
    EXPECT_EQ(deck->song_start_pending, 0);
    EXPECT_EQ(deck->base_pattern, 3);
    // The starting pattern is wrapped by the song length before it is used.
    EXPECT_EQ(deck->current_pattern, 3 % deck->song_length);
}

TEST_F(SequencerTick, PatternsAdvanceAndWrapAtTheSongLength) {
    start(1);
    // The first 16 steps are pattern 0, then pattern 1 starts; 112 more steps complete the 128 and
    // wrap back to pattern 0.
    for (int i = 1; i < 16; ++i) next_step();
    EXPECT_EQ(deck->current_pattern, 1);
    for (int i = 0; i < 112; ++i) next_step();
    EXPECT_EQ(deck->current_pattern, 0);
    EXPECT_EQ(deck->position.step_count, 0);
}

TEST_F(SequencerTick, EighthNoteModeAlternatesParts) {
    start(12);  // an empty slot: 64 patterns
    deck->eighth_note_mode = 1;
    deck->part_a = 2;
    deck->part_b = 5;
    deck->base_pattern = 8;
    // base_pattern plus part_a is 10 and plus part_b is 13; the chosen part changes every two
    // steps, starting at step 2.
    const int expected[] = {10, 13, 13, 10, 10, 13, 13, 10};  // steps 1..8
    for (int e : expected) {
        next_step();
        EXPECT_EQ(deck->current_pattern, e);
    }
}

TEST_F(SequencerTick, AutomatedEqStepsItsCentreOnEvenSteps) {
    start(12);  // an empty slot: 64 patterns, no automation; step 0 plays with the mask off
    deck->songs[12].auto_eq_mask = 1 << 2;
    // The swept filter's centre after each step from pattern 0 step 1 to pattern 2 step 15:
    // written on even steps only, and a 0 Hz centre (pattern 0 step 14) is refused, so the
    // last one stays.
    const float centres[3][16] = {
        {/* not checked */ 0, 8000, 440, 440, 110, 110, 660, 660, 220, 220, 770, 770, 440, 440, 440, 440},
        {550, 550, 110, 110, 660, 660, 330, 330, 770, 770, 440, 440, 110, 110, 550, 550},
        {110, 110, 550, 550, 220, 220, 770, 770, 330, 330, 330, 330, 550, 550, 110, 110},
    };
    for (int p = 0; p < 3; ++p)
        for (int s = p == 0 ? 1 : 0; s < 16; ++s) {
            SCOPED_TRACE(testing::Message() << "pattern " << p << " step " << s);
            ASSERT_EQ(deck->current_pattern, p);
            ASSERT_EQ(deck->position.step_in_pattern, s);
            next_step();
            plat::ParamEqParams swept, neutral;
            ASSERT_TRUE(plat::get_param_eq(deck->auto_eq_filters[2], &swept));
            ASSERT_TRUE(plat::get_param_eq(deck->auto_eq_filters[3], &neutral));
            // Filter 3 stays at the neutral settings while filter 2 is swept, since the mask
            // selects only bit 2.
            EXPECT_EQ(neutral.center, 8000.0f);
            EXPECT_EQ(neutral.bandwidth, 12.0f);
            EXPECT_EQ(neutral.gain, 0.0f);
            EXPECT_EQ(swept.center, centres[p][s]);
            // Bandwidth and gain are checked only once the centre has left the neutral 8000 Hz.
            if (swept.center != 8000.0f) {
                EXPECT_EQ(swept.bandwidth, 5.0f);
                EXPECT_EQ(swept.gain, 13.0f);
            }
        }
}

TEST_F(SequencerTick, RandomPatternLoopLockIsDrawnAtEveryLiveStep) {
    // The title-mode flag is global; it is saved here and restored at the end.
    const bool saved_title_mode = sequencer_title_mode;
    sequencer_title_mode = false;
    // 20,000 / 32,767 is about 0.61, so these entries leave the pattern unlocked.
    for (int32_t& v : deck->deck_random_table) v = 20000;  // above a third: unlocked
    deck->random_cursor = 0;
    deck->deck_random_table[1] = 10911;  // 10,911 / 32,767 is below 0.333: locked
    start(12);                           // step 0 of pattern 0 draws entry 1
    EXPECT_EQ(deck->random_cursor, 1);
    EXPECT_EQ(deck->pattern_loop_lock, 1);
    deck->deck_random_table[17] = 10912;  // just above: unlocked at the next step 0
    // The cursor starts at 1 after step 0 and gains one entry per step.
    for (int i = 1; i < 16; ++i) next_step();
    EXPECT_EQ(deck->random_cursor, 16);  // a value every step
    EXPECT_EQ(deck->current_pattern, 0);  // locked at the pattern's end
    for (int i = 0; i < 16; ++i) next_step();
    EXPECT_EQ(deck->pattern_loop_lock, 0);
    EXPECT_EQ(deck->current_pattern, 1);
    sequencer_title_mode = true;
    next_step();
    EXPECT_EQ(deck->random_cursor, 32);  // no draws on the title screen
    sequencer_title_mode = saved_title_mode;
}

TEST_F(SequencerTick, AutomaticVariationDoublesTheTempoInPhaseTwo) {
    start(1);
    const int32_t tempo = deck->songs[1].tempo;
    deck->auto_variation = 1;
    // The count is placed so the next two steps cross into the variation's second phase.
    deck->position.sixteenth_count = 1152;
    next_step();
    EXPECT_EQ(deck->tempo_bpm, tempo);
    EXPECT_EQ(deck->variation_state, 0);
    next_step();
    // Variation state 2 doubles the song tempo.
    EXPECT_EQ(deck->tempo_bpm, 2 * tempo);
    EXPECT_EQ(deck->variation_state, 2);
}

TEST_F(SequencerTick, QueuedChangeSilencesThenDoublesTheTempo) {
    start(1);
    const int32_t tempo = deck->songs[1].tempo;
    // The voices are made idle first, so any sound counted later comes from notes played after the
    // change.
    for (Track& track : deck->tracks) {
        return_voice_to_idle(&track.current_voice);
        return_voice_to_idle(&track.pending_voice);
    }
    // The change spans steps 0 to 16; before it ends, every track's current voice stays silent.
    deck->position.change_start_step = 0;
    deck->position.change_end_step = 16;
    deck->change_double_tempo = 1;
    deck->change_pending = 1;
    for (int i = 1; i < 16; ++i) next_step();
    for (const Track& track : deck->tracks) EXPECT_EQ(track.current_voice.active, 0);
    EXPECT_EQ(deck->tempo_bpm, tempo);
    next_step();
    // Once the change is done it is no longer pending and the tempo doubles.
    EXPECT_EQ(deck->change_pending.load(), 0);
    EXPECT_EQ(deck->tempo_bpm, 2 * tempo);
    // The step length is read again because the doubled tempo halves it.
    step = deck->ticks_per_16th;
    int sounding = 0;
    for (int i = 0; i < 15; ++i) {
        next_step();
        for (const Track& track : deck->tracks) sounding += track.current_voice.active;
    }
    EXPECT_GT(sounding, 0);
}

TEST_F(SequencerTick, TrackSpeeds) {
    set_tracks_half_speed(deck);
    for (plat::SoundBuffer* b : deck->track_buffers8) EXPECT_EQ(plat::get_sound_frequency(b), 22050u);
    set_tracks_alternate_speed(deck, true);
    // With true, odd tracks run at 22050 Hz and even tracks at 44100 Hz; false swaps them.
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(plat::get_sound_frequency(deck->track_buffers8[t]), t % 2 ? 22050u : 44100u);
    set_tracks_alternate_speed(deck, false);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(plat::get_sound_frequency(deck->track_buffers8[t]), t % 2 ? 44100u : 22050u);
    set_tracks_normal_speed(deck);
    for (plat::SoundBuffer* b : deck->track_buffers8) EXPECT_EQ(plat::get_sound_frequency(b), 44100u);
}

// ---- Note triggering ----------------------------------------------------------------------------

class SequencerNotes : public ::testing::Test {
protected:
    void SetUp() override {
        deck.reset(new Deck());
        construct_deck(deck.get(), 0);
        // Track 0 needs its deck pointer, since triggering reads the tempo from the deck.
        deck->tracks[0].deck = deck.get();
        set_deck_tempo(deck.get(), 140, false);
        // 200,000 samples of 1000; the slot is given its size in bytes, twice the sample count.
        samples.assign(2 * 100000, 1000);
        saved = instrument_slot[TEST_SLOT];
        // instrument_slot is global, so the entry this test uses is saved first.
        instrument_slot[TEST_SLOT] = {samples.data(), int32_t(samples.size() * 2)};
        construct_note_event(&event);
        event.on = 1;
        event.instrument = TEST_SLOT;
    }
    // Puts the saved slot entry back so later tests see the original instrument.
    void TearDown() override { instrument_slot[TEST_SLOT] = saved; }
    Track* track() { return &deck->tracks[0]; }

    static constexpr int TEST_SLOT = 200;
    std::unique_ptr<Deck> deck;
    std::vector<int16_t> samples;
    SampleSlot saved{};
    NoteEvent event{};
};

TEST_F(SequencerNotes, LengthAndOffsetInTempoUnits) {
    event.length = 4;
    event.coarse_offset = 2;
    event.volume = 20;
    trigger_track_note(track(), &event, false, false, 0, false, false);
    const Voice& v = track()->current_voice;
    EXPECT_EQ(v.active, 1);
    // At 140 bpm a 16th is 18,900 bytes; both the length of 4 and the coarse offset of 2 come out
    // to 75,600 bytes, divided by 4 here.
    EXPECT_EQ(v.length_frames, 75600 / 4);
    EXPECT_EQ(v.start_frame, 75600 / 4);
    EXPECT_FLOAT_EQ(v.volume, 2.0f);
    // The second trigger goes to pending_voice because the first note is still sounding; with this
    // flag set its length is 18,900 / 4.
    trigger_track_note(track(), &event, true, false, 0, false, false);  // waits: the first sounds
    EXPECT_EQ(track()->pending_voice.length_frames, 18900 / 4);
}

TEST_F(SequencerNotes, OffsetsClampToTheSample) {
    event.coarse_offset = 100;  // far past the end
    trigger_track_note(track(), &event, false, false, 0, false, false);
    // An offset past the end of the sample gives no voice.
    EXPECT_EQ(track()->current_voice.active, 0);
    event.coarse_offset = 0;
    event.fine_offset = 200000 - 100;  // 100 frames... of 16-bit samples: 50 frames left
    event.length = 16;
    trigger_track_note(track(), &event, false, false, 0, false, false);
    // A length of 16 asks for more than is left, so the length is cut to the 50 frames that
    // remain.
    EXPECT_EQ(track()->current_voice.length_frames, 50);
}

TEST_F(SequencerNotes, SoundingNoteIsCutAndTheNewOneWaits) {
    trigger_track_note(track(), &event, false, false, 0, false, false);
    Voice& current = track()->current_voice;
    current.position = 1000;
    current.remaining = current.length_frames - 1000;
    trigger_track_note(track(), &event, false, false, 0, false, false);
    // The sounding note is cut to 256 frames past its position: 1000 + 256 = 1256, with 256
    // remaining.
    EXPECT_EQ(current.length_frames, 1256);
    EXPECT_EQ(current.remaining, 256);
    EXPECT_EQ(track()->pending_voice.active, 1);

    // A third note replaces the waiting one.
    event.length = 1;
    trigger_track_note(track(), &event, false, false, 0, false, false);
    // Length 1 gives 2 * 9450 / 4 frames; the cut note keeps its length, since only the waiting
    // voice is replaced.
    EXPECT_EQ(track()->pending_voice.length_frames, 2 * 9450 / 4);
    EXPECT_EQ(current.length_frames, 1256);
}

TEST_F(SequencerNotes, NoteNearItsEndIsNotCut) {
    trigger_track_note(track(), &event, false, false, 0, false, false);
    Voice& current = track()->current_voice;
    const int32_t length = current.length_frames;
    current.position = length - 100;
    current.remaining = 100;
    trigger_track_note(track(), &event, false, false, 0, false, false);
    // With only 100 frames left, fewer than the 256-frame tail, the note is left to finish at its
    // own length.
    EXPECT_EQ(current.length_frames, length);
    EXPECT_EQ(track()->pending_voice.active, 1);
}

TEST_F(SequencerNotes, RollReferenceSilencesTheTrackForItsLength) {
    deck->current_song = 0;
    NoteEvent reference = event;
    reference.roll_marker = ROLL_REFERENCE_MARKER;
    reference.instrument = 3;
    reference.length = 3;
    reference.note = 50;
    // A reference marker starts a roll instead of a note: roll_index takes the instrument field
    // and roll_transpose takes the note field.
    play_track_step(track(), &reference, false, false, 0, false, false);
    EXPECT_EQ(track()->roll_active, 1);
    EXPECT_EQ(track()->roll_index, 3);
    EXPECT_EQ(track()->roll_transpose, 50);
    EXPECT_EQ(track()->current_voice.active, 0);
    play_track_step(track(), &event, false, false, 0, false, false);  // roll position 1
    play_track_step(track(), &event, false, false, 0, false, false);  // position 2
    EXPECT_EQ(track()->current_voice.active, 0);
    // The reference's length of 3 covers it and the next two steps; the fourth step plays again.
    play_track_step(track(), &event, false, false, 0, false, false);  // roll over: plays
    EXPECT_EQ(track()->roll_active, 0);
    EXPECT_EQ(track()->current_voice.active, 1);

    track()->roll_active = 1;
    track()->roll_length = 9;
    // Clearing the notes also resets the roll state.
    clear_track_notes(deck.get());
    EXPECT_EQ(track()->roll_active, 0);
    EXPECT_EQ(track()->roll_length, 0);
}

TEST_F(SequencerNotes, OverlongRollStaysInsideTheRoll) {
    deck->current_song = 0;
    NoteEvent reference = event;
    reference.roll_marker = ROLL_REFERENCE_MARKER;
    reference.instrument = 1;
    reference.length = 1000;
    // A length of 1000 outlasts 300 steps: the roll position counts up to 299 and no note sounds.
    for (int i = 0; i < 300; ++i) play_track_step(track(), &reference, false, false, 0, false, false);
    EXPECT_EQ(track()->roll_position, 299);
    EXPECT_EQ(track()->current_voice.active, 0);
}

}  // namespace

namespace {

// Filled by the fade hook with the watched buffer's volume at each fade frame.
std::vector<int32_t> fade_volumes_seen;
plat::SoundBuffer* fade_watched = nullptr;
// Runs as audio_hooks.fade_frame and records one volume per frame.
void record_fade_frame() { fade_volumes_seen.push_back(plat::get_sound_volume(fade_watched)); }

TEST(SequencerFade, LowersTheTracksInThousandStepsWithTenFrames) {
    if (!audio_test::has_songs()) GTEST_SKIP() << "no embedded songs";
    TestDecks decks;
    fade_watched = decks.a->track_buffers8[4];
    fade_volumes_seen.clear();
    audio_hooks.fade_frame = record_fade_frame;
    // Fades deck a; the volumes after the fade are checked on both decks.
    fade_out_tracks(decks.a.get());
    // Clears the hook so later fades record nothing into the shared vector.
    audio_hooks.fade_frame = nullptr;
    // A frame before steps 0, 100, ..., 900: the volume of the step before.
    ASSERT_EQ(fade_volumes_seen.size(), 10u);
    EXPECT_EQ(fade_volumes_seen[0], 0);
    // The volumes seen are 0, -990, -1990 and so on up to -8990, so each frame sees the volume
    // after ten steps of one per step have been lowered.
    for (int i = 1; i < 10; ++i) EXPECT_EQ(fade_volumes_seen[i], -(i * 1000 - 10));
    // After the fade, every track buffer on both decks reads volume 0.
    for (plat::SoundBuffer* b : decks.a->track_buffers8) EXPECT_EQ(plat::get_sound_volume(b), 0);
    for (plat::SoundBuffer* b : decks.b->track_buffers8) EXPECT_EQ(plat::get_sound_volume(b), 0);
}

}  // namespace
