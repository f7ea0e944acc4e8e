// The two static decks: construction, exit handlers, the note table and the writes the game
// makes into a deck.
#include "audio/deck.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// No destructor runs at exit: the audio thread may still read the decks.
static_assert(std::is_trivially_destructible_v<Deck>);

Deck deck_a;
Deck deck_b;

int32_t note_table[NOTE_TABLE_SIZE];
int64_t audio_counter_frequency;
SampleSlot instrument_slot[SAMPLE_SLOT_CAPACITY];
SampleSlot sfx_slot[SFX_IDS];
plat::SoundDevice* sound_device;
plat::SoundBuffer* sfx_channels[SFX_CHANNELS];
Control both_mode_control;

// ---- Construction ------------------------------------------------------------------------

void build_note_table() {
    static const double base_hz[12] = {27.5,  29.14, 30.87, 32.7, 34.65, 36.71,
                                       38.89, 41.2,  43.65, 46.25, 49.0, 51.5};
    for (int octave = 0; octave < 12; ++octave)
        for (int i = 0; i < 12; ++i)
            note_table[octave * 12 + i] = int32_t(double(1 << octave) * base_hz[i]);
}

Deck* construct_deck(Deck* deck, uint8_t owns_device) {
    for (int s = 0; s < DECK_SONG_SLOTS; ++s) {
        construct_song(&deck->songs[s]);
        construct_song(&deck->pristine_songs[s]);
    }
    for (AutomationRecord& record : deck->automation_records) construct_automation_record(&record);
    for (auto& rolls : deck->melody_rolls) {
        for (MelodyRoll& roll : rolls) construct_melody_roll(&roll);
    }
    build_control_table(&deck->control_table);
    for (Track& track : deck->tracks) {
        std::memset(track.repeat_line, 0, sizeof track.repeat_line);
        std::memset(track.feedback_line, 0, sizeof track.feedback_line);
        reset_voice(&track.current_voice);
        reset_voice(&track.pending_voice);
    }
    init_sfx_schedule(&deck->sfx_schedule);

    deck->owns_device = owns_device;
    deck->control_table.deck = deck;
    deck->qpc_frequency = plat::perf_frequency();
    if (owns_device) audio_counter_frequency = deck->qpc_frequency;
    if (owns_device) build_note_table();
    std::memset(instrument_slot, 0, sizeof instrument_slot);
    return deck;
}

void close_deck_a() {
    // The audio thread is stopped by the platform's shutdown hooks; its handle and the locks
    // stay valid until the process has ended.
}

void close_deck_b() {}

namespace {

void init_deck_a() {
    construct_deck(&deck_a, 1);
    std::atexit(close_deck_a);
}

void init_deck_b() {
    construct_deck(&deck_b, 0);
    std::atexit(close_deck_b);
}

// Static construction, deck A first.
struct DeckInitialiser {
    DeckInitialiser() {
        init_deck_a();
        init_deck_b();
    }
} deck_initialiser;

}  // namespace

void pause_deck_mixing(Deck* deck) { set_deck_paused(deck, true); }

void set_deck_paused(Deck* deck, bool paused) {
    plat::enter(&deck->mix_lock);
    deck->paused = paused ? 1 : 0;
    plat::leave(&deck->mix_lock);
}

// ---- Sound-effect bookkeeping ----------------------------------------------------------

void init_sfx_schedule(SfxSchedule* schedule) {
    for (int id = 0; id < SFX_IDS; ++id) {
        schedule->min_interval_ms[id] = id == 0 ? 250 : (id <= 14 ? 100 : 0);
        schedule->last_start_ms[id] = 0;
        schedule->has_started[id] = 0;
    }
    for (int c = 0; c < SFX_CHANNELS; ++c) {
        schedule->channel_owner[c] = -1;
        schedule->channel_start_ms[c] = 0;
    }
}

void clear_sfx_frame(Deck* deck) {
    std::memset(deck->sfx_played_this_frame, 0, sizeof deck->sfx_played_this_frame);
}

// ---- Writes of the game ---------------------------------------------------------------------

bool post_music_action(Deck* deck, int32_t kind, int32_t value) {
    if (std::atomic_ref<uint8_t>(deck->action_request).load(std::memory_order_acquire) != 0)
        return false;
    deck->action_kind = kind;
    deck->action_value = value;
    std::atomic_ref<uint8_t>(deck->action_request).store(1, std::memory_order_release);
    return true;
}

void post_song_request(Deck* deck, int32_t song) {
    // The sequencer reads these under its lock; the current song is atomic.
    plat::enter(&deck->mix_lock);
    deck->pattern_loop_lock = 0;
    deck->retrigger_gate = 0;
    deck->auto_variation = 0;
    plat::leave(&deck->mix_lock);
    deck->current_song = -1;
    deck->requested_song = song;
}

int32_t take_deck_random(Deck* deck) {
    // Kept within the table: the same entries as an ever-growing cursor taken modulo 2,000.
    // The game threads and the audio thread draw without a lock: the cursor is read and
    // written once each, and the entry is taken at the value written.
    std::atomic_ref<int32_t> cursor(deck->random_cursor);
    int32_t next = (cursor.load(std::memory_order_relaxed) + 1) % DECK_RANDOM_VALUES;
    if (next < 0) next += DECK_RANDOM_VALUES;
    cursor.store(next, std::memory_order_relaxed);
    return deck->deck_random_table[next];
}

int32_t current_song_index(Deck* deck) {
    const int32_t song = deck->current_song.load(std::memory_order_relaxed);
    return (song >= 0 && song < DECK_SONG_SLOTS) ? song : -1;
}

Song* current_song(Deck* deck) {
    const int32_t song = current_song_index(deck);
    return song >= 0 ? &deck->songs[song] : nullptr;
}

// Both change the song the audio thread's sequencer reads: under the deck's mix_lock, as the
// sequencer's tick reads it.
void scramble_current_song(Deck* deck) {
    plat::enter(&deck->mix_lock);
    Song* song = deck->automation_playing ? nullptr : current_song(deck);
    if (song)
        for (Pattern& pattern : song->patterns)
            for (NoteEvent& event : pattern.events) event.coarse_offset = take_deck_random(deck) % 9;
    plat::leave(&deck->mix_lock);
}

void restore_current_song(Deck* deck) {
    plat::enter(&deck->mix_lock);
    const int32_t song = deck->automation_playing ? -1 : current_song_index(deck);
    if (song >= 0) std::memcpy(&deck->songs[song], &deck->pristine_songs[song], sizeof(Song));
    plat::leave(&deck->mix_lock);
}

// ---- The control table's construction ----------------------------------------------------

namespace {

void construct_control(Control* control) {
    std::memset(control, 0, sizeof *control);
    control->kind = KIND_NONE;
}

void register_control(ControlTable* table, Control* control) {
    if (table->control_count >= CONTROL_CAPACITY) plat::fatal_exit(plat::ExitPlace::control_table_full);
    table->controls_by_id[table->control_count] = control;
    control->id = table->control_count;
    table->control_count += 1;
}

}  // namespace

// Builds the kinds, toggles and ids of the 314 controls from CONTROL_RANGES. The display
// data (cells, labels, help texts) is not kept.
void build_control_table(ControlTable* table) {
    for (Control& control : table->controls) construct_control(&control);
    std::memset(table->controls_by_id, 0, sizeof table->controls_by_id);
    std::memset(table->id_grid, 0, sizeof table->id_grid);
    table->control_count = 0;

    construct_control(&both_mode_control);
    both_mode_control.label = 'b';
    both_mode_control.is_toggle = 1;
    both_mode_control.excluded_from_memories = 1;

    int own = 0;
    for (const ControlRange& range : CONTROL_RANGES) {
        for (int id = range.first; id <= range.last; ++id) {
            if (id == CONTROL_SHARED) {
                register_control(table, &both_mode_control);
                continue;
            }
            Control* control = &table->controls[own++];
            control->kind = range.kind;
            control->is_toggle = range.toggle;
            register_control(table, control);
        }
    }
    table->automation_cursor = 0;
}
