/*
 * Tests the deck's control table through fire_control, either as a live press at time 0 (fire) or
 * by replaying events appended to the slot-1 automation record (add_event, then start_playback,
 * then play_at). Each check reads the effect back from the Song masks, the deck's tempo, parts,
 * modes and patterns, the regroover flags, the effect chain or the memory slots. The fixture
 * builds both decks, starts song 1 on deck A and keeps pointers into it. Events only play after
 * start_playback.
 */
#include <gtest/gtest.h>

#include <memory>

#include "audio/controls.h"
#include "audio/sequencer.h"
#include "audio/song_requests.h"
#include "test_decks_support.h"
#include "support/fatal_exit_line.h"

namespace {

using audio_test::TestDecks;

// Song 1 playing on deck A (no automation), decks set up on an offline device.
class ControlsTest : public ::testing::Test {
protected:
    // Song 1 must exist, so the whole fixture skips without embedded songs. The request is posted
    // before start_song, and song and record point into slot 1, so each test changes the same song
    // the deck is playing.
    void SetUp() override {
        if (!audio_test::has_songs()) GTEST_SKIP() << "no embedded songs";
        decks = std::make_unique<TestDecks>();
        deck = decks->a.get();
        table = &deck->control_table;
        post_song_request(deck, 1);
        start_song(deck, 1);
        song = &deck->songs[1];
        record = &deck->automation_records[1];
    }
    // A live press at time 0 against record with both flag arguments true. Playback below passes
    // false and id 0 instead and lets the record choose the controls.
    void fire(int32_t id) { fire_control(table, 0, record, true, id, true); }
    // There is no bounds check, so id must be below control_count (314).
    Control* control(int32_t id) { return table->controls_by_id[id]; }
    // Playback of the record at `units` (1/10,000 s) after the start.
    void play_at(int64_t units) {
        // Multiplies before dividing so only the final result is truncated; with a 10,000,000 Hz
        // counter, 1010 units become 1,010,000 ticks.
        fire_control(table, units * audio_counter_frequency / 10000, record, false, 0, false);
    }
    void add_event(int32_t id, int32_t value, int64_t time) {
        // Appends after the last event with no capacity check; events play in the order they were
        // added.
        record->events[record->event_count++] = AutomationEvent{id, value, time};
    }
    // Without automation_playing nothing plays. A start of 0 makes play_at's ticks the time since
    // the start, and cursor 0 replays from the first event.
    void start_playback() {
        deck->automation_playing = 1;
        deck->automation_start = 0;
        table->automation_cursor = 0;
    }

    // Owns both decks; the four pointers below borrow from it and are valid only while it lives.
    std::unique_ptr<TestDecks> decks;
    Deck* deck = nullptr;
    ControlTable* table = nullptr;
    Song* song = nullptr;
    AutomationRecord* record = nullptr;
};

using AutomationPlayback = ControlsTest;

// Id 59 is the shared both_mode_control, kept out of memories. Ids 24, 130 and 215 show three
// different kinds, and id 150 is a toggle.
TEST_F(ControlsTest, TableHasTheKindsAndToggles) {
    EXPECT_EQ(table->control_count, 314);
    EXPECT_EQ(control(59), &both_mode_control);
    EXPECT_EQ(control(59)->excluded_from_memories, 1);
    EXPECT_EQ(control(24)->kind, 6);
    EXPECT_EQ(control(67 + 63)->kind, 200);
    EXPECT_EQ(control(215)->kind, 666);
    EXPECT_EQ(control(150)->is_toggle, 1);
}

// An event at 1000 units does not play at 1009 but does at 1010. The cursor moving to 1 and the
// mask staying 1 at 5000 show each event plays once.
TEST_F(AutomationPlayback, AutomationEventPlaysTenUnitsLate) {
    add_event(143, 0, 1000);
    start_playback();
    play_at(1009);
    EXPECT_EQ(song->mute_mask, 0);
    EXPECT_EQ(table->automation_cursor, 0);
    play_at(1010);
    EXPECT_EQ(song->mute_mask, 1);
    EXPECT_EQ(table->automation_cursor, 1);
    EXPECT_EQ(control(143)->toggle_state, 1);
    EXPECT_EQ(control(143)->fired, 0);  // consumed by its action
    play_at(5000);  // played once only
    EXPECT_EQ(song->mute_mask, 1);
}

// The title left on for days: 300 hours of one song, past where ticks x 10,000 overflows.
TEST_F(AutomationPlayback, EventsPlayOnTimeThreeHundredHoursIntoASong) {
    // hour_units is 36,000,000, so the event lies at 10,800,001,000 units. ticks_at adds whole
    // hours in ticks to the remainder, so the test's own arithmetic never scales the large tick
    // count by 10,000. The 7-second start checks that automation_start is taken off before
    // comparing.
    const int64_t hours = 300, hour_units = 3600 * 10000;
    add_event(143, 0, hours * hour_units + 1000);
    start_playback();
    deck->automation_start = 7 * audio_counter_frequency;
    const auto ticks_at = [&](int64_t units) {
        return deck->automation_start + hours * 3600 * audio_counter_frequency + units * audio_counter_frequency / 10000;
    };
    fire_control(table, ticks_at(1009), record, false, 0, false);
    EXPECT_EQ(table->automation_cursor, 0);
    fire_control(table, ticks_at(1010), record, false, 0, false);
    EXPECT_EQ(table->automation_cursor, 1);
    EXPECT_EQ(song->mute_mask, 1);
}

// The first play_at does nothing. Once playing, the event on 59 is passed over (its toggle stays
// 0) but still counted, so the cursor reaches 2, while 144 sets mute bit 1, giving 2.
TEST_F(AutomationPlayback, PlaybackNeedsAutomationAndSkipsTheSharedControl) {
    add_event(59, 0, 0);
    add_event(144, 0, 0);
    play_at(100);  // automation not playing
    EXPECT_EQ(song->mute_mask, 0);
    start_playback();
    play_at(100);
    EXPECT_EQ(control(59)->toggle_state, 0);
    EXPECT_EQ(song->mute_mask, 2);
    EXPECT_EQ(table->automation_cursor, 2);
}

// In these tests an event's value equals the kind of the control it names: 6 for id 24, 0 for 143,
// 300 for the memory ids.
TEST_F(AutomationPlayback, StopSongEventPausesAndEndsPlayback) {
    add_event(24, 6, 0);  // the stop-song control
    start_playback();
    play_at(10);
    EXPECT_EQ(deck->paused, 1);
    EXPECT_EQ(deck->automation_playing, 0);
}

// Value 77 matches no kind, so playback ends the process with that exit code and message.
TEST_F(AutomationPlayback, UnknownKindExits) {
    add_event(143, 77, 0);
    start_playback();
    EXPECT_FATAL_EXIT(play_at(10), 4876384, "unknown control kind");
}

// Halving 150 gives 75, but the second press restores song->tempo rather than 150, since
// set_deck_tempo with false left the song untouched. Id 21 raises and stores the tempo by one; two
// presses of 20 leave it one below the start.
TEST_F(ControlsTest, TempoHalverReturnsToTheSongTempo) {
    set_deck_tempo(deck, 150, false);
    fire(22);
    EXPECT_EQ(deck->tempo_bpm, 75);
    EXPECT_EQ(deck->tempo_halved, 1);
    fire(22);
    EXPECT_EQ(deck->tempo_bpm, song->tempo);
    EXPECT_EQ(deck->tempo_halved, 0);

    const int32_t tempo = song->tempo;
    fire(21);
    EXPECT_EQ(deck->tempo_bpm, tempo + 1);
    EXPECT_EQ(song->tempo, tempo + 1);  // stored
    fire(20);
    fire(20);
    EXPECT_EQ(song->tempo, tempo - 1);
}

// Thirty presses of 37 stop at +12 dB and two hundred of 38 stop at -90 dB. Reverb 5's input gain
// follows: -2 and -92.
TEST_F(ControlsTest, GainStepsClampAndReachTheChain) {
    for (int i = 0; i < 30; ++i) fire(37);
    EXPECT_EQ(song->gain_db, 12);
    plat::ReverbParams rv;
    ASSERT_TRUE(plat::get_reverb(deck->reverbs[5], &rv));
    EXPECT_FLOAT_EQ(rv.in_gain, -2.0f);
    for (int i = 0; i < 200; ++i) fire(38);
    EXPECT_EQ(song->gain_db, -90);
    ASSERT_TRUE(plat::get_reverb(deck->reverbs[5], &rv));
    EXPECT_FLOAT_EQ(rv.in_gain, -92.0f);
}

// One entry per Song mask, so a single loop covers all five whole-mask banks through the member
// pointer.
struct MaskCase {
    int32_t first_id;  // the four whole-mask controls
    int32_t Song::*mask;
};

// From 0, first_id XORs 0x55 (even tracks) and +1 XORs 0xAA, so 0 goes to 0x55, then 0xFF, then
// 0xAA. +3 clears all eight bits and +2 sets them.
TEST_F(ControlsTest, WholeMaskOperations) {
    const MaskCase cases[] = {
        {39, &Song::duration_override_mask}, {43, &Song::mute_mask},
        {47, &Song::auto_eq_mask},           {51, &Song::low_cut_mask},
        {55, &Song::repeat_delay_mask},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.first_id);
        // Each bank starts from 0 so the XOR results are predictable.
        song->*c.mask = 0;
        fire(c.first_id);  // flip even tracks
        EXPECT_EQ(song->*c.mask, 0x55);
        fire(c.first_id + 1);  // flip odd tracks
        EXPECT_EQ(song->*c.mask, 0xFF);
        fire(c.first_id);
        EXPECT_EQ(song->*c.mask, 0xAA);
        fire(c.first_id + 3);  // clear
        EXPECT_EQ(song->*c.mask, 0);
        fire(c.first_id + 2);  // all
        EXPECT_EQ(song->*c.mask, 0xFF);
    }
    // The low-cut operations set every filter from the mask.
    fire(51 + 3);
    // Clear then flip-even leaves 0x55. Even filter 2 gets the 80 Hz, -15 dB setting and odd
    // filter 3, whose bit is clear, sits at 16,000 Hz.
    fire(51);
    plat::ParamEqParams eq;
    ASSERT_TRUE(plat::get_param_eq(deck->low_cut_filters[2], &eq));
    EXPECT_FLOAT_EQ(eq.center, 80.0f);
    EXPECT_FLOAT_EQ(eq.gain, -15.0f);
    ASSERT_TRUE(plat::get_param_eq(deck->low_cut_filters[3], &eq));
    EXPECT_FLOAT_EQ(eq.center, 16000.0f);
}

// In each of the seven banks, first_id + n flips bit n alone; n = 5 gives 32, then 0 again.
TEST_F(ControlsTest, TrackTogglesFlipTheirBit) {
    struct Case {
        int32_t first_id;
        int32_t Song::*mask;
    };
    const Case cases[] = {
        {143, &Song::mute_mask},         {151, &Song::auto_eq_mask},   {159, &Song::feedback_delay_mask},
        {167, &Song::duration_override_mask}, {175, &Song::low_cut_mask}, {183, &Song::repeat_delay_mask},
        {191, &Song::half_speed_mask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_id);
        song->*c.mask = 0;
        fire(c.first_id + 5);
        EXPECT_EQ(song->*c.mask, 1 << 5);
        fire(c.first_id + 5);
        EXPECT_EQ(song->*c.mask, 0);
    }
}

// 199+n sets part_a and 207+n sets part_b. Id 34 swaps them, 33 adds one to both modulo 8 (6,3 to
// 7,4 to 0,5), and 32 subtracts one with wrap (0,5 to 7,4).
TEST_F(ControlsTest, ModulatorPartsModesAndPatternButtons) {
    fire(199 + 3);
    fire(207 + 6);
    EXPECT_EQ(deck->part_a, 3);
    EXPECT_EQ(deck->part_b, 6);
    fire(34);  // swap
    EXPECT_EQ(deck->part_a, 6);
    EXPECT_EQ(deck->part_b, 3);
    fire(33);  // right: 6, 3 -> 7, 4
    fire(33);  // 0, 5
    EXPECT_EQ(deck->part_a, 0);
    fire(32);  // left: 7, 4
    EXPECT_EQ(deck->part_a, 7);
    EXPECT_EQ(deck->part_b, 4);

    // 28 turns quarter mode on and eighth mode off; 31 likewise replaces the quarter retrigger
    // mode that 30 set.
    fire(27);
    EXPECT_EQ(deck->eighth_note_mode, 1);
    fire(28);
    EXPECT_EQ(deck->eighth_note_mode, 0);
    EXPECT_EQ(deck->quarter_note_mode, 1);
    fire(30);
    fire(31);
    EXPECT_EQ(deck->retrigger_quarter_mode, 0);
    EXPECT_EQ(deck->retrigger_half_mode, 1);

    // Once armed, pattern button 67+5 enters direct mode, drops quarter mode and sets both the
    // current and base pattern to 5.
    fire(60);  // arm direct mode
    EXPECT_EQ(deck->direct_mode_armed, 1);
    fire(67 + 5);
    EXPECT_EQ(deck->direct_mode, 1);
    EXPECT_EQ(deck->quarter_note_mode, 0);
    EXPECT_EQ(deck->current_pattern, 5);
    EXPECT_EQ(deck->base_pattern, 5);

    // Id 6 cannot step past the last pattern and id 7 steps back one.
    deck->current_pattern = 7;
    fire(6);
    EXPECT_EQ(deck->current_pattern, 7);  // song 1 has 8 patterns: 7 is the last
    fire(7);
    EXPECT_EQ(deck->current_pattern, 6);
    fire(0);
    EXPECT_EQ(deck->pattern_loop_lock, 1);
}

// 224+n, 240+n, 264+n and 282+n set element n of the four regroover arrays, and a second press on
// 226 clears it again. 273 only marks a pattern reset as pending and leaves the deck playing.
TEST_F(ControlsTest, RegrooverSwitchesAndPatternReset) {
    fire(CONTROL_ENABLE_REGROOVER);
    EXPECT_EQ(deck->regroover.regroove_enabled, 1);
    fire(224 + 2);
    fire(240 + 7);
    fire(264 + 1);
    fire(282 + 4);
    EXPECT_EQ(deck->regroover.advance_mods[2], 1);
    EXPECT_EQ(deck->regroover.retrig_mods[7], 1);
    EXPECT_EQ(deck->regroover.silence_mults[1], 1);
    EXPECT_EQ(deck->regroover.offset_multipliers[4], 1);
    fire(224 + 2);
    EXPECT_EQ(deck->regroover.advance_mods[2], 0);
    fire(273);
    EXPECT_EQ(deck->position.pattern_reset_pending, 1);
    EXPECT_EQ(deck->paused, 0);
}

// With CONTROL_MEMORY_READY on, id 133 stores slot 2: pattern, gain and the kinded toggles. The
// ready toggle is then off again, so arming covers one store. Recall through playback restores the
// pattern, gain and mute bit and leaves 145 on but not fired.
TEST_F(ControlsTest, MemoryStoreThenRecall) {
    fire(CONTROL_MEMORY_READY);
    deck->base_pattern = 2;
    song->gain_db = 3;
    fire(145);  // mute track 2 on
    fire(131 + 2);  // store memory 2
    const MemorySlot& m = record->memories[2];
    EXPECT_EQ(m.used, 1);
    EXPECT_EQ(m.pattern, 2);
    EXPECT_EQ(m.gain_db, 3);
    EXPECT_EQ(m.toggles[145], 1);
    EXPECT_EQ(m.toggles[CONTROL_MEMORY_READY], 0);  // a toggle without a kind is not kept
    EXPECT_EQ(control(CONTROL_MEMORY_READY)->toggle_state, 0);

    fire(145);  // mute off again
    song->gain_db = -5;
    deck->base_pattern = deck->current_pattern = 0;
    add_event(131 + 2, 300, 0);  // recall memory 2 now
    start_playback();
    play_at(10);
    EXPECT_EQ(deck->current_pattern, 2);
    EXPECT_EQ(deck->base_pattern, 2);
    EXPECT_EQ(song->gain_db, 3);
    EXPECT_EQ(song->mute_mask, 1 << 2);
    EXPECT_EQ(control(145)->toggle_state, 1);
    EXPECT_EQ(control(145)->fired, 0);
    EXPECT_EQ(deck->paused, 0);
}

// With the memory bar on, recall is scheduled instead of done. At step 5 the next quarter is 3
// steps on, so recall_at = 21 + 3 = 24; at step 8 it is the current count, 21.
TEST_F(ControlsTest, MemoryBarSchedulesTheRecallOnTheNextQuarter) {
    fire(CONTROL_MEMORY_BAR);
    deck->position.step_in_pattern = 5;
    deck->position.sixteenth_count = 21;
    fire(131);
    EXPECT_EQ(deck->position.recall_pending, 1);
    EXPECT_EQ(deck->position.recall_at, 24);
    deck->position.recall_pending = 0;
    deck->position.step_in_pattern = 8;  // on a quarter: this very step
    fire(131);
    EXPECT_EQ(deck->position.recall_at, 21);
}

// Id 216 with MEMORY_BAR_BOTH_DECKS schedules slot 8 at 24 on both decks and copies the sixteenth
// count to the other deck.
TEST_F(AutomationPlayback, BothDeckRecallAtTheNextQuarter) {
    Deck* other = decks->b.get();
    deck->position.step_in_pattern = 5;
    deck->position.sixteenth_count = 21;
    add_event(216, MEMORY_BAR_BOTH_DECKS, 0);
    start_playback();
    play_at(10);
    EXPECT_EQ(deck->position.recall_pending, 1);
    EXPECT_EQ(deck->position.recall_slot, 8);
    EXPECT_EQ(deck->position.recall_at, 24);
    EXPECT_EQ(other->position.recall_pending, 1);
    EXPECT_EQ(other->position.recall_slot, 8);
    EXPECT_EQ(other->position.sixteenth_count, 21);
    EXPECT_EQ(other->position.recall_at, 24);

    // The other deck already waiting: only this deck is scheduled.
    deck->position.recall_pending = 0;
    // The other deck still has recall_pending set from above, so id 217 reschedules only this
    // deck, with slot 9.
    other->position.recall_slot = 4;
    other->position.recall_at = 99;
    add_event(217, MEMORY_BAR_BOTH_DECKS, 0);
    play_at(20);
    EXPECT_EQ(deck->position.recall_slot, 9);
    EXPECT_EQ(other->position.recall_slot, 4);
    EXPECT_EQ(other->position.recall_at, 99);
}

}  // namespace
