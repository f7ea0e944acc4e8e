// The music machine's records: two static decks of eight tracks, their songs, patterns,
// automation records, memories, controls and the sound-effect schedule, and the rules by
// which the game writes into a deck. The song and automation records and the control table
// are in audio/song_format.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/song_format.h"
#include "audio/voice.h"
#include "platform/platform.h"
#include "platform/sound_device.h"

// ---- Capacities -------------------------------------------------------------------------

constexpr int DECK_SONG_SLOTS = 15;
constexpr int MELODY_ROLL_EVENTS = 256;
constexpr int MELODY_ROLLS_PER_SONG = 16;
constexpr int DECK_RANDOM_VALUES = 2000;
constexpr int TRACK_BUFFER_BYTES = 131072;
constexpr int TRACK_BLOCK_BYTES = 512;
constexpr int TRACK_BLOCKS = TRACK_BUFFER_BYTES / TRACK_BLOCK_BYTES;  // 256
constexpr int REPEAT_LINE_FRAMES = 132300;
constexpr int FEEDBACK_LINE_FRAMES = 66150;
constexpr int NOTE_TABLE_SIZE = 144;
constexpr int SAMPLE_SLOT_CAPACITY = 256;
constexpr int SFX_IDS = 32;
constexpr int SFX_CHANNELS = 32;
constexpr int SFX_CHANNEL_BYTES = 500000;
constexpr int CONTROL_GRID = 64;
constexpr int CONTROL_CAPACITY = 1000;
constexpr int TABLE_CONTROLS = CONTROL_COUNT - 1;  // the table's own controls; CONTROL_SHARED is the other
constexpr int CONTROL_HELP_CHARS = 254;

// ---- Melody rolls -------------------------------------------------------------------------

// Only constructed; a roll reference therefore plays empty events.
struct MelodyRoll {
    NoteEvent events[MELODY_ROLL_EVENTS];
    int32_t count;
};
static_assert(sizeof(MelodyRoll) == 13316);

// ---- Controls ----------------------------------------------------------------------------

struct Deck;

struct Control {
    int16_t cell_x, cell_y;  // display cell
    int16_t kind;            // -1: no action
    char label;
    uint8_t fired;
    uint8_t lit;
    uint8_t is_toggle;
    uint8_t toggle_state;
    int32_t id;
    uint8_t group_marks[4];
    float flash;
    uint8_t has_help;
    char help_text[CONTROL_HELP_CHARS];
    uint8_t excluded_from_memories;
};

struct ControlTable {
    int32_t id_grid[CONTROL_GRID * CONTROL_GRID];  // cell_x * 64 + cell_y -> id
    int32_t automation_cursor;                     // next AutomationEvent to play
    Deck* deck;
    Control controls[TABLE_CONTROLS];
    Control* controls_by_id[CONTROL_CAPACITY];
    int32_t control_count;
};

// The both-mode control, registered in both decks' tables (id 59).
extern Control both_mode_control;

// ---- Tracks ------------------------------------------------------------------------------

struct Track {
    Deck* deck;
    plat::SoundBuffer* buffer;  // the deck's track_buffers8 entry
    int32_t index;
    StereoFrame16 repeat_line[REPEAT_LINE_FRAMES];
    StereoFrame16 feedback_line[FEEDBACK_LINE_FRAMES];
    int32_t delay_cursor;   // 0..delay_length-1
    int32_t delay_length;   // frames, even, at most REPEAT_LINE_FRAMES
    uint8_t roll_restart;
    uint8_t roll_active;
    int32_t roll_index;
    int32_t roll_position;
    int32_t roll_length;
    int32_t roll_transpose;
    Voice current_voice;
    Voice pending_voice;
};

// ---- Sound effects -----------------------------------------------------------------------

struct SfxSchedule {
    uint32_t last_start_ms[SFX_IDS];          // per id
    uint32_t channel_start_ms[SFX_CHANNELS];  // per channel
    int32_t min_interval_ms[SFX_IDS];         // per id
    int32_t channel_owner[SFX_CHANNELS];      // effect id, -1 free
    uint8_t has_started[SFX_IDS];             // per id: 1 once it has started
};

// ---- Sequencer parts ---------------------------------------------------------------------

// Cleared as a whole (regroover = Regroover{}) by a song start, an automation start and a
// memory recall.
struct Regroover {
    uint8_t advance_mods[8] = {};
    uint8_t retrig_mods[8] = {};
    uint8_t silence_mods[8] = {};
    uint8_t offset_numbers[8] = {};
    uint8_t advance_mults[8] = {};
    uint8_t retrig_mults[8] = {};
    uint8_t silence_mults[8] = {};
    uint8_t offset_multipliers[8] = {};
    int32_t regroove_count = 0;
    uint8_t regroove_enabled = 0;
};

// The step counters of a deck's song and what waits on them: the steps of a queued change, a
// memory recall, a pattern reset, the retrigger window. Every song start puts the whole record
// back (position = SongPosition{}); the pattern is kept apart, since the start takes it from
// the automation record, and so is the queued change's flag, which the game reads and writes
// from its own thread.
struct SongPosition {
    int32_t step_in_pattern = 0;
    int32_t step_count = 0;       // steps since the song (or its last full length) began
    int32_t sixteenth_count = 0;  // steps since the song began
    int32_t retrigger_step = -1;  // sixteenth_count up to which the retrigger gate lets notes play
    int32_t change_start_step = 0;
    int32_t change_end_step = 0;
    uint8_t recall_pending = 0;   // a memory recall at sixteenth_count == recall_at
    int32_t recall_at = 0;
    int32_t recall_slot = 0;
    uint8_t pattern_reset_pending = 0;
};

// ---- The deck ----------------------------------------------------------------------------

// Built in place on a fresh record (a static deck, or `new Deck()`): the member initialisers
// are its defaults, and construct_deck adds what is not a constant.
struct Deck {
    uint8_t owns_device;     // 1 for deck_a
    int32_t play_distance;   // blocks rendered ahead of playback
    int32_t extra_latency;   // blocks added to the render budget
    uint8_t paused = 1;      // the sequencer tick does nothing while set (the stop flag)

    // Output.
    plat::SoundBuffer* track_buffers[DECK_TRACKS];
    plat::SoundBuffer* track_buffers8[DECK_TRACKS];
    plat::SoundEffect* auto_eq_filters[DECK_TRACKS];
    plat::SoundEffect* reverbs[DECK_TRACKS];
    plat::SoundEffect* low_cut_filters[DECK_TRACKS];
    plat::SoundEffect* echoes[DECK_TRACKS];
    plat::SoundEffect* compressors[DECK_TRACKS];

    uint32_t audio_thread_id;
    plat::Thread* audio_thread_handle;  // deck_a only

    plat::CriticalSection mix_lock;           // the deck's sequencer state
    plat::CriticalSection song_request_lock;  // song requests of both decks; deck_a's only

    Song songs[DECK_SONG_SLOTS];
    Song pristine_songs[DECK_SONG_SLOTS];
    AutomationRecord automation_records[DECK_SONG_SLOTS];
    MelodyRoll melody_rolls[DECK_SONG_SLOTS][MELODY_ROLLS_PER_SONG];
    ControlTable control_table;
    Track tracks[DECK_TRACKS];
    SfxSchedule sfx_schedule;  // deck_a only

    void* track_memory[DECK_TRACKS];  // whole-buffer lock pointers
    plat::SoundNotify notify_tables[DECK_TRACKS][TRACK_BLOCKS];

    // Sequencer state.
    int32_t tempo_bpm;
    int64_t next_step_time = 0;  // performance-counter time of the last step
    int64_t qpc_frequency;
    int64_t ticks_per_16th;
    int32_t bytes_per_32nd;
    int32_t bytes_per_16th;
    // The music action (posted without a lock: atomic_ref) and the queued change (its steps in
    // the position; set by the game after its lock, so atomic on both sides).
    uint8_t action_request = 0;
    std::atomic<uint8_t> change_pending{0};
    uint8_t change_alternate_speeds = 0;
    uint8_t change_normal_speed = 0;
    uint8_t change_double_tempo = 0;
    uint8_t change_halve_tempo = 0;
    uint8_t change_window = 0;
    int32_t action_kind = 0;
    int32_t action_value;
    int32_t current_pattern = 0;
    std::atomic<int32_t> current_song{-1};  // -1 while a request is pending or no song plays (shared)
    int32_t song_length;
    SongPosition position;
    uint8_t song_start_pending = 1;
    uint8_t retrigger_gate = 1;
    uint8_t pattern_loop_lock = 0;
    uint8_t tempo_halved = 0;
    uint8_t auto_variation = 1;
    int32_t requested_song = -1;
    int32_t random_cursor = 0;
    // Pattern modulator.
    uint8_t eighth_note_mode = 0;
    uint8_t retrigger_quarter_mode = 0;
    uint8_t retrigger_half_mode = 0;
    uint8_t quarter_note_mode = 0;
    uint8_t half_note_mode = 0;
    uint8_t direct_mode_armed = 0;
    uint8_t direct_mode = 0;
    int32_t base_pattern = 0;
    Regroover regroover;
    int16_t part_a = 0;
    int16_t part_b = 0;
    uint8_t automation_recording = 0;
    uint8_t automation_playing = 0;
    int64_t automation_start = 0;  // performance-counter time
    int32_t variation_state = 0;

    int32_t deck_random_table[DECK_RANDOM_VALUES];  // rand() values, filled at start-up
    uint8_t sfx_played_this_frame[SFX_IDS];
    Deck* other_deck = nullptr;
};

// The two decks: static records, constructed before main (deck_a first), each with its exit
// handler registered. Constant-initialised (zero, and the member initialisers) before that.
extern Deck deck_a;
extern Deck deck_b;

// ---- Program-wide audio objects ----------------------------------------------------------

// Note frequencies in Hz: entry 12 o + i is 2^o times the i-th base frequency, truncated.
extern int32_t note_table[NOTE_TABLE_SIZE];
// Copy of deck_a's qpc_frequency, for automation times.
extern int64_t audio_counter_frequency;

// A sample: 16-bit stereo frames (left, right) and the length in bytes.
struct SampleSlot {
    const int16_t* frames;
    int32_t bytes;
};
// Instrument slots 0..33 are filled at set-up (slot 0 holds "INS_1" too); cleared by the
// deck constructor.
extern SampleSlot instrument_slot[SAMPLE_SLOT_CAPACITY];
// Sound-effect ids 0..31: "SFX_1".."SFX_19" for ids 0..18, "SFX_1" for ids 19..31.
extern SampleSlot sfx_slot[SFX_IDS];

// The device both decks play through and the 32 one-shot effect channels; created by
// deck_a's set-up, null before it.
extern plat::SoundDevice* sound_device;
extern plat::SoundBuffer* sfx_channels[SFX_CHANNELS];

// ---- Construction and life ---------------------------------------------------------------

// Record constructors (those of the MUS records are in audio/song_format.h).
void construct_melody_roll(MelodyRoll* roll);

// Builds a deck in place on a fresh record (the static initialisers call it; tests call it on
// records of their own): its songs, rolls, control table, tracks and effect schedule, the
// owner byte, the counter frequency. Cannot fail.
Deck* construct_deck(Deck* deck, uint8_t owns_device);
// Fills note_table.
void build_note_table();
// Exit handlers. The locks are not destroyed: the audio thread may still run.
void close_deck_a();
void close_deck_b();

// Sets `paused` under the deck's mix_lock (the stop-song control, the quit key).
void pause_deck_mixing(Deck* deck);
// Sets or clears `paused` under the deck's mix_lock (the level build).
void set_deck_paused(Deck* deck, bool paused);

// ---- Writes the game may make ------------------------------------------------------------

// Music action kinds.
constexpr int32_t MUSIC_ACTION_RESTART_PATTERN = 0;  // step 0 of the pattern
constexpr int32_t MUSIC_ACTION_HALF_SPEED = 1;
constexpr int32_t MUSIC_ACTION_NORMAL_SPEED = 2;
constexpr int32_t MUSIC_ACTION_BEAT_JUMP = 3;        // a beat of the bar from the counters
constexpr int32_t MUSIC_ACTION_JUMP_PATTERN = 4;     // pattern value mod the song length
// Posts a one-shot music action without a lock: writes the kind and value, then the request
// byte, only when no action is pending. False when it was dropped.
bool post_music_action(Deck* deck, int32_t kind, int32_t value);
// Requests song `song` (-1: none) on one deck; the caller holds deck_a's song_request_lock.
void post_song_request(Deck* deck, int32_t song);
// The slot of the deck's current song, read once (a song request may clear it meanwhile):
// 0..DECK_SONG_SLOTS-1, or -1 while none is current.
int32_t current_song_index(Deck* deck);
// That slot's live song, or null.
Song* current_song(Deck* deck);
// The deck's next random value: entry (cursor + 1) modulo 2,000, the cursor advanced first.
int32_t take_deck_random(Deck* deck);
// The scramble key: every event's coarse_offset in the current song becomes a deck random
// value modulo 9. The restore key: the current slot's pristine copy replaces it. Both do
// nothing while automation plays or no song is current. Both hold the deck's mix_lock.
void scramble_current_song(Deck* deck);
void restore_current_song(Deck* deck);

// ---- Songs (song.cpp) ----------------------------------------------------------------------

// Fills the deck's slots from the bound MUS resources (deck_a: songs 0..11, automation 0 and
// 6..11; deck_b: songs and automation 0 and 6..11). Every song loaded into deck_a is also
// kept as its pristine copy. Null cells leave a slot as constructed; an image of the wrong
// size ends the process.
void load_deck_songs(Deck* deck);
// Copies one image into a slot; the same size checks.
void load_song_image(Song* slot, const unsigned char* image, size_t bytes);
void load_automation_image(AutomationRecord* slot, const unsigned char* image, size_t bytes);

// ---- Sound effects -------------------------------------------------------------------------

// The effect ids the game plays (0..SFX_IDS - 1), by what they sound for; one sound may
// serve several events. The ids not named here are silent slots.
enum class SoundEffectId : int32_t {
    lazer_fire = 0,
    bridge_hit = 1,
    ride = 2,             // a lift's ride; the lazer's selection
    wind = 3,             // suck and blow
    blast = 4,            // a bomb, a bridge going down, the goal mode's blow, a target marker
    teleport = 5,
    drain = 6,            // an infected platform drained
    health_pickup = 7,
    bomb_pickup = 8,
    burst = 9,            // a burst platform
    hurt = 10,            // the ship loses health
    upgrade_pickup = 11,
    craft_kill = 12,      // the first of craft_kill_sounds, picked at random
    launch = 15,          // an emitter shot, a floor-grid jump, the object library built
    part_cleared = 16,    // a part of an infected platform; a target marker
    code_match = 17,      // a wall opened, a coded platform's code
    emitter_select = 18,
};
constexpr int32_t craft_kill_sounds = 3;

// How play_game_sound plays an effect: at a random lower rate, and whether it may restart its
// oldest copy when no channel is free.
enum SfxStyle : uint32_t {
    sfx_plain = 0,
    sfx_random_rate = 1u << 0,
    sfx_steal = 1u << 1,
};

// Minimum retrigger intervals, channel owners free.
void init_sfx_schedule(SfxSchedule* schedule);
// Plays effect `id` (0..31; more ends the process) at volume step `level`
// 0..10 (or the float level with `use_float_level`), at a random lower rate with
// `random_rate`; `steal` lets it restart its oldest copy when it cannot have a channel.
// At most once per frame per id, at most four copies, not before the id's interval.
void play_sound_effect(Deck* deck, int32_t id, int32_t level, bool random_rate,
                       bool use_float_level, float float_level, bool steal);
// The game's one call: `id` on deck A at volume step `level`, in the style of `style` (SfxStyle
// bits).
void play_game_sound(SoundEffectId id, int32_t level, uint32_t style);
// The game frame's once-per-frame reset of sfx_played_this_frame.
void clear_sfx_frame(Deck* deck);

// Builds the kinds, toggles and ids of the 314 controls (the display data is not kept); the
// deck constructor calls it.
void build_control_table(ControlTable* table);
