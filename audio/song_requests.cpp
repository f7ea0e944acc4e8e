// Song start, automation start, memory recall and the game's song requests.
#include "audio/song_requests.h"

#include <algorithm>
#include <atomic>

#include "audio/controls.h"
#include "audio/note_trigger.h"
#include "audio/sequencer.h"
#include "audio/sound_output.h"

namespace {

// Start, automation reset and memory recall each call this before they set their own pattern.
void clear_modulator_and_loop(Deck* deck) {
    deck->eighth_note_mode = deck->quarter_note_mode = deck->half_note_mode = 0;
    deck->part_a = deck->part_b = 0;
    deck->pattern_loop_lock = 0;
    deck->retrigger_quarter_mode = deck->retrigger_half_mode = 0;
    deck->direct_mode_armed = 0;
}

// Tempo, length and gain are left alone; each caller sets the gain right after.
void clear_song_masks(Song* song) {
    song->mute_mask = 0;
    song->auto_eq_mask = 0;
    song->duration_override_mask = 0;
    song->low_cut_mask = 0;
    song->repeat_delay_mask = 0;
    song->half_speed_mask = 0;
    song->feedback_delay_mask = 0;
}

// Controls marked excluded_from_memories keep their fired, lit and toggle states across a start or
// recall.
void clear_control_states(ControlTable* table) {
    for (int32_t id = 0; id < table->control_count; ++id) {
        Control* c = table->controls_by_id[id];
        if (c->excluded_from_memories) continue;
        c->fired = c->lit = c->toggle_state = 0;
    }
}

// Fires every control whose byte in `set` is 1, in id order, and clears its fired mark.
void fire_control_set(ControlTable* table, const uint8_t* set, bool forced) {
    // The bound is the smaller of control_count and CONTROL_STATES (1024), because each set holds
    // only 1024 bytes.
    for (int32_t id = 0; id < table->control_count && id < CONTROL_STATES; ++id) {
        Control* c = table->controls_by_id[id];
        if (c->excluded_from_memories || set[id] != 1) continue;
        // fired is cleared after each call, so no control fired from the set stays marked fired.
        fire_control(table, 0, nullptr, true, id, forced);
        c->fired = 0;
    }
}

}  // namespace

void start_song(Deck* deck, int32_t n) {
    if (n < 0 || n >= DECK_SONG_SLOTS) return;  // no such slot: nothing starts
    // The game thread reads the song's length and step count under this lock (a queued change).
    plat::enter(&deck->mix_lock);
    // The deck stays paused while its state is rebuilt below and is unpaused before the lock is
    // released.
    set_deck_paused(deck, true);
    deck->current_song = n;
    deck->requested_song = n;
    deck->song_start_pending = 1;

    Song* song = &deck->songs[n];
    deck->song_length = song->length;
    deck->tempo_bpm = song->tempo;
    compute_deck_tempo(deck, song->tempo);
    set_tracks_normal_speed(deck);

    deck->automation_recording = 0;
    deck->automation_playing = 0;
    deck->regroover = Regroover{};
    clear_modulator_and_loop(deck);
    deck->base_pattern = deck->current_pattern = 0;
    deck->position.step_count = deck->position.sixteenth_count = 0;
    deck->tempo_halved = 0;

    AutomationRecord* record = &deck->automation_records[n];
    // A record with at least one event starts automation playback, whose start pattern, gain and
    // start set replace the song's; otherwise only the song's stored gain is applied.
    if (record->event_count >= 1)
        reset_deck_for_song(&deck->control_table, record);
    else
        set_deck_gain(deck, song->gain_db, false);
    set_deck_paused(deck, false);
    plat::leave(&deck->mix_lock);
}

void reset_deck_for_song(ControlTable* table, AutomationRecord* record) {
    Deck* deck = table->deck;
    table->automation_cursor = 0;
    deck->automation_playing = 1;
    deck->automation_recording = 0;
    clear_modulator_and_loop(deck);
    deck->base_pattern = record->start_pattern;
    deck->regroover = Regroover{};
    // When current_song gives null, only the deck gain is set.
    if (Song* song = current_song(deck)) {
        clear_song_masks(song);
        song->gain_db = record->start_gain_db;
    }
    set_deck_gain(deck, record->start_gain_db, false);
    clear_control_states(table);
    fire_control_set(table, record->start_set, false);
}

void recall_memory_slot(ControlTable* table, AutomationRecord* record, int32_t m) {
    if (m < 0 || m >= MEMORY_SLOTS) return;
    const MemorySlot* memory = &record->memories[m];
    if (!memory->used) return;
    Deck* deck = table->deck;
    clear_modulator_and_loop(deck);
    deck->base_pattern = deck->current_pattern = memory->pattern;
    deck->regroover = Regroover{};
    // Every track is flagged roll_restart, since its pattern has just changed.
    for (Track& track : deck->tracks) track.roll_restart = 1;
    Song* song = current_song(deck);
    if (song) {
        clear_song_masks(song);
        song->gain_db = memory->gain_db;
    }
    // The song keeps the stored gain, but compressors and reverbs use it clamped to -96..12: a
    // stored 20 gives 12 and compressor gain 12.0, while a stored -5 gives compressor gain 0.0.
    const int32_t gain = std::clamp(memory->gain_db, -96, 12);
    set_track_compressors(deck, gain > 0 ? float(gain) : 0.0f);
    // Reverbs whose parameters cannot be read are skipped; the others get an input gain from the
    // clamped gain and a fixed mix and time.
    for (plat::SoundEffect* reverb : deck->reverbs) {
        plat::ReverbParams params;
        if (!plat::get_reverb(reverb, &params)) continue;
        params.in_gain = reverb_in_gain(gain);
        params.reverb_mix = -30.0f;
        params.reverb_time = 1500.0f;
        plat::set_reverb(reverb, params);
    }
    clear_control_states(table);
    // Unlike the start set, memory toggles fire forced.
    fire_control_set(table, memory->toggles, true);
    apply_low_cut_mask(deck);
}

void request_deck_songs(Deck* a, int32_t song_a, Deck* b, int32_t song_b) {
    plat::enter(&a->song_request_lock);
    post_song_request(a, song_a);
    // b may be null; posting both under a's lock keeps the two requests together.
    if (b) post_song_request(b, song_b);
    plat::leave(&a->song_request_lock);
}

void request_song_both_decks(Deck* a, Deck* b, int32_t song) { request_deck_songs(a, song, b, song); }

void post_retrigger_step(Deck* deck, int32_t steps) {
    // Without the gate nothing is posted; at sixteenth 100 with steps 4, notes stop at 104.
    if (deck->retrigger_gate) deck->position.retrigger_step = deck->position.sixteenth_count + steps;
}

bool queue_deck_change(Deck* deck, const QueuedChange& change) {
    // Returns false without touching the deck while a change is pending.
    if (deck->change_pending.load(std::memory_order_acquire) != 0) return false;
    plat::enter(&deck->mix_lock);
    // step_count minus step_in_pattern is the count at the pattern's first step, and 15 more is
    // its last: step_count 37 with step_in_pattern 5 gives 47.
    deck->position.change_start_step = deck->position.step_count - deck->position.step_in_pattern + 15;
    // The window ends 16 steps after the start for any song length of 1 or more, and at the start
    // itself for length 0.
    deck->position.change_end_step = deck->position.change_start_step + 16 * std::min(1, deck->song_length);
    deck->change_alternate_speeds = change.alternate_speeds;
    deck->change_normal_speed = change.normal_speed;
    deck->change_double_tempo = change.double_tempo;
    deck->change_halve_tempo = change.halve_tempo;
    deck->change_window = change.window;
    plat::leave(&deck->mix_lock);
    // The flag is stored with release order after the fields, so a reader that sees 1 with an
    // acquire load also sees every field written above.
    deck->change_pending.store(1, std::memory_order_release);
    return true;
}
