// Song and automation images and the control table: the byte layout of the MUS resources and
// the ids, kinds and toggles of a deck's 314 controls. A plain header with no dependencies, so
// the build-time song generator and the tests read the same facts as the decks.
//
// The records have the exact byte layout of their MUS images (all integers little-endian),
// so an image is one byte copy of a record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "MUS images are little-endian");

// ---- Capacities -------------------------------------------------------------------------

constexpr int DECK_TRACKS = 8;
constexpr int PATTERN_STEPS = 16;
constexpr int PATTERN_EVENTS = DECK_TRACKS * PATTERN_STEPS;  // 128, track-major
constexpr int SONG_PATTERNS = 64;
constexpr int SONG_HEADER_WORDS = 10;
constexpr int PATTERN_HEADER_WORDS = 11;
constexpr int MEMORY_SLOTS = 16;
constexpr int CONTROL_STATES = 1024;
constexpr int AUTOMATION_EVENTS = 2000;

constexpr int32_t ROLL_REFERENCE_MARKER = 808909;

// ---- Song format --------------------------------------------------------------------------

// One step of one track (52 bytes, 13 ints).
struct NoteEvent {
    uint8_t on;                 // non-zero: a note starts here
    uint8_t on_padding[3];
    int32_t volume;             // tenths: factor volume x 0.1
    int32_t length;             // sixteenth notes
    int32_t note;               // note_table index; transposition in a roll reference
    int32_t unused_rate;        // 44,100 in some songs; not read
    int32_t instrument;         // instrument_slot 0..33; MelodyRoll 0..15 in a roll reference
    uint8_t unused_flags[4];    // 0, 1, 0, 0; not read
    int32_t unused_7;
    int32_t coarse_offset;      // sample start in eighth notes
    int32_t roll_marker;        // ROLL_REFERENCE_MARKER marks a roll reference
    int32_t unused_10;
    int32_t sound_type;         // 0 sample, 1..52 oscillators, 808 cycle from sample, else ring mod
    int32_t fine_offset;        // sample start added in 16-bit samples
};
static_assert(sizeof(NoteEvent) == 52);
static_assert(offsetof(NoteEvent, volume) == 4);
static_assert(offsetof(NoteEvent, unused_rate) == 16);
static_assert(offsetof(NoteEvent, instrument) == 20);
static_assert(offsetof(NoteEvent, unused_flags) == 24);
static_assert(offsetof(NoteEvent, coarse_offset) == 32);
static_assert(offsetof(NoteEvent, sound_type) == 44);
static_assert(offsetof(NoteEvent, fine_offset) == 48);

// 8 tracks x 16 steps (6,700 bytes). The event of track t at step s is events[t * 16 + s].
struct Pattern {
    int32_t header[PATTERN_HEADER_WORDS];  // 0, 0, 16, 0...; not read
    NoteEvent events[PATTERN_EVENTS];
};
static_assert(sizeof(Pattern) == 6700);
static_assert(offsetof(Pattern, events) == 44);

// A song image (428,840 bytes). In a deck slot it is live state: masks, gain and tempo
// change in place while it plays. Bit t of a mask stands for track t.
struct Song {
    int32_t tempo;                  // beats per minute
    int32_t length;                 // patterns played: 0..length-1
    int32_t mute_mask;
    int32_t auto_eq_mask;
    int32_t duration_override_mask; // notes forced to one sixteenth
    int32_t gain_db;
    int32_t low_cut_mask;
    int32_t repeat_delay_mask;
    int32_t half_speed_mask;
    int32_t feedback_delay_mask;
    Pattern patterns[SONG_PATTERNS];
};
static_assert(sizeof(Song) == 428840);
static_assert(offsetof(Song, gain_db) == 20);
static_assert(offsetof(Song, patterns) == 4 * SONG_HEADER_WORDS);
static_assert(std::has_unique_object_representations_v<Song>, "no padding: an image is the record");

// A stored snapshot of pattern, gain and toggle controls (1,036 bytes).
struct MemorySlot {
    uint8_t toggles[CONTROL_STATES];  // byte c = 1: toggle control c was on
    uint8_t used;
    uint8_t reserved[3];
    int32_t pattern;
    int32_t gain_db;
};
static_assert(sizeof(MemorySlot) == 1036);
static_assert(offsetof(MemorySlot, used) == 1024);
static_assert(offsetof(MemorySlot, pattern) == 1028);

// One timed control firing (16 bytes).
struct AutomationEvent {
    int32_t control_id;  // -1: empty
    int32_t value;       // the control kind to act on
    int64_t time;        // 1/10,000 s since playback started
};
static_assert(sizeof(AutomationEvent) == 16);

// A recorded performance (49,616 bytes).
struct AutomationRecord {
    MemorySlot memories[MEMORY_SLOTS];
    uint8_t start_set[CONTROL_STATES];  // byte c = 1: control c fires at song start
    AutomationEvent events[AUTOMATION_EVENTS];
    int32_t event_count;
    int32_t start_pattern;
    int32_t start_gain_db;
    int32_t reserved;
};
static_assert(sizeof(AutomationRecord) == 49616);
static_assert(offsetof(AutomationRecord, start_set) == 16576);
static_assert(offsetof(AutomationRecord, events) == 17600);
static_assert(offsetof(AutomationRecord, event_count) == 49600);
static_assert(std::has_unique_object_representations_v<AutomationRecord>,
              "no padding: an image is the record");

// ---- Constructed values -------------------------------------------------------------------

// An empty event: off, volume 10, length 4.
inline void construct_note_event(NoteEvent* event) {
    std::memset(event, 0, sizeof *event);
    event->volume = 10;
    event->length = 4;
    event->unused_flags[1] = 1;
}

inline void construct_pattern(Pattern* pattern) {
    std::memset(pattern->header, 0, sizeof pattern->header);
    pattern->header[2] = PATTERN_STEPS;
    for (NoteEvent& event : pattern->events) construct_note_event(&event);
}

// Tempo 140, length 64, every event empty, every mask and the gain 0.
inline void construct_song(Song* song) {
    for (Pattern& pattern : song->patterns) construct_pattern(&pattern);
    std::memset(song, 0, offsetof(Song, patterns));
    song->tempo = 140;
    song->length = SONG_PATTERNS;
}

inline void construct_memory_slot(MemorySlot* slot) { std::memset(slot, 0, sizeof *slot); }

inline void construct_automation_event(AutomationEvent* event) {
    event->control_id = -1;
    event->value = -1;
    event->time = 0;
}

// No memory used, no control in the start set, every event slot empty.
inline void construct_automation_record(AutomationRecord* record) {
    for (MemorySlot& memory : record->memories) construct_memory_slot(&memory);
    std::memset(record->start_set, 0, sizeof record->start_set);
    for (AutomationEvent& event : record->events) construct_automation_event(&event);
    record->event_count = 0;
    record->start_pattern = 0;
    record->start_gain_db = 0;
    record->reserved = 0;
}

// ---- Control kinds ------------------------------------------------------------------------

// The action a control runs when it fires (an automation event names the kind itself).
enum ControlKind : int16_t {
    KIND_NONE = -1,
    KIND_MUTE = 0,                // flip the track's bit: groups of eight, track t = id - first
    KIND_AUTO_EQ = 1,
    KIND_DURATION = 2,
    KIND_FEEDBACK = 3,
    KIND_PART_A = 4,              // select modulator part t
    KIND_PART_B = 5,
    KIND_STOP_SONG = 6,
    KIND_UNUSED_7 = 7,            // kinds 7, 12 and 13 exist but do nothing
    KIND_PARTS_LEFT = 8,
    KIND_PARTS_RIGHT = 9,
    KIND_PATTERN_DOWN = 10,
    KIND_PATTERN_UP = 11,
    KIND_UNUSED_12 = 12,
    KIND_UNUSED_13 = 13,
    KIND_LOOP_LOCK = 14,
    KIND_NOTE_MODES = 15,         // eighth, quarter and half note modes
    KIND_RETRIGGER_MODES = 16,    // quarter and half retrigger
    KIND_PARTS_SWAP = 17,
    KIND_TEMPO_DOWN = 18,         // tempo down and the tempo halver
    KIND_TEMPO_UP = 19,
    KIND_GAIN_DOWN = 20,
    KIND_GAIN_UP = 21,
    KIND_DURATION_MASK_OPS = 22,  // four kinds each: flip even, flip odd, all on, all off
    KIND_MUTE_MASK_OPS = 32,
    KIND_AUTO_EQ_MASK_OPS = 42,
    KIND_LOW_CUT = 50,
    KIND_REPEAT = 51,
    KIND_LOW_CUT_MASK_OPS = 62,
    KIND_REPEAT_MASK_OPS = 72,
    KIND_HALF_SPEED = 100,
    KIND_PATTERN = 200,
    KIND_DIRECT_MODE = 201,
    KIND_MEMORY = 300,
    KIND_REGROOVER = 400,
    KIND_PATTERN_RESET = 500,
    KIND_MEMORY_BAR = 666,        // no action: its toggle is the memory-bar switch
};
// Value of a memory event that recalls on both decks at the next quarter note.
constexpr int32_t MEMORY_BAR_BOTH_DECKS = 10300;

// ---- Control ids --------------------------------------------------------------------------

// A group of eight controls acts for tracks, parts or memories 0..7: id first + t.
constexpr int CONTROL_GROUP = 8;

constexpr int32_t CONTROL_LOOP_LOCK = 0;
constexpr int32_t CONTROL_PATTERN_UP = 6;
constexpr int32_t CONTROL_PATTERN_DOWN = 7;
constexpr int32_t CONTROL_TEMPO_DOWN = 20;
constexpr int32_t CONTROL_TEMPO_UP = 21;
constexpr int32_t CONTROL_TEMPO_HALVER = 22;
constexpr int32_t CONTROL_STOP_SONG = 24;
constexpr int32_t CONTROL_NOTE_MODES = 27;         // eighth, quarter, half
constexpr int32_t CONTROL_QUARTER_NOTE_MODE = 28;
constexpr int32_t CONTROL_HALF_NOTE_MODE = 29;
constexpr int32_t CONTROL_RETRIGGER_QUARTER = 30;
constexpr int32_t CONTROL_RETRIGGER_HALF = 31;
constexpr int32_t CONTROL_PARTS_LEFT = 32;
constexpr int32_t CONTROL_PARTS_RIGHT = 33;
constexpr int32_t CONTROL_PARTS_SWAP = 34;
constexpr int32_t CONTROL_GAIN_UP = 37;
constexpr int32_t CONTROL_GAIN_DOWN = 38;
// The first of four whole-mask controls (flip even, flip odd, all on, all off).
constexpr int32_t CONTROL_DURATION_MASK_OPS = 39;
constexpr int32_t CONTROL_MUTE_MASK_OPS = 43;
constexpr int32_t CONTROL_AUTO_EQ_MASK_OPS = 47;
constexpr int32_t CONTROL_LOW_CUT_MASK_OPS = 51;
constexpr int32_t CONTROL_REPEAT_MASK_OPS = 55;
constexpr int32_t CONTROL_SHARED = 59;             // the both-mode control of both decks
constexpr int32_t CONTROL_DIRECT_MODE = 60;
constexpr int32_t CONTROL_MEMORY_READY = 62;
constexpr int32_t CONTROL_PATTERNS = 67;           // patterns 0..63
constexpr int32_t CONTROL_MEMORIES_LOW = 131;      // memories 0..7
// Groups of eight.
constexpr int32_t CONTROL_MUTES = 143;
constexpr int32_t CONTROL_AUTO_EQS = 151;
constexpr int32_t CONTROL_FEEDBACKS = 159;
constexpr int32_t CONTROL_DURATIONS = 167;
constexpr int32_t CONTROL_LOW_CUTS = 175;
constexpr int32_t CONTROL_REPEATS = 183;
constexpr int32_t CONTROL_HALF_SPEEDS = 191;
constexpr int32_t CONTROL_PARTS_A = 199;
constexpr int32_t CONTROL_PARTS_B = 207;
constexpr int32_t CONTROL_MEMORY_BAR = 215;
constexpr int32_t CONTROL_MEMORIES_HIGH = 216;     // memories 8..15
constexpr int32_t CONTROL_ADVANCE_MODS = 224;
constexpr int32_t CONTROL_ADVANCE_MULTS = 232;
constexpr int32_t CONTROL_RETRIG_MODS = 240;
constexpr int32_t CONTROL_RETRIG_MULTS = 248;
constexpr int32_t CONTROL_SILENCE_MODS = 256;
constexpr int32_t CONTROL_SILENCE_MULTS = 264;
constexpr int32_t CONTROL_ENABLE_REGROOVER = 272;
constexpr int32_t CONTROL_PATTERN_RESET = 273;
constexpr int32_t CONTROL_OFFSET_NUMBERS = 274;
constexpr int32_t CONTROL_OFFSET_MULTIPLIERS = 282;

// ---- The control table ------------------------------------------------------------------

constexpr int CONTROL_COUNT = 314;

// Ids first..last: kind and toggle flag, in id order.
struct ControlRange {
    int16_t first, last;
    int16_t kind;
    uint8_t toggle;
};

inline constexpr ControlRange CONTROL_RANGES[] = {
    {0, 0, KIND_LOOP_LOCK, 1},
    {1, 5, KIND_NONE, 0},
    {6, 6, KIND_PATTERN_UP, 0},
    {7, 7, KIND_PATTERN_DOWN, 0},
    {8, 19, KIND_NONE, 0},
    {20, 20, KIND_TEMPO_DOWN, 0},
    {21, 21, KIND_TEMPO_UP, 0},
    {22, 22, KIND_TEMPO_DOWN, 1},
    {23, 23, KIND_NONE, 0},
    {24, 24, KIND_STOP_SONG, 0},
    {25, 26, KIND_NONE, 0},
    {27, 29, KIND_NOTE_MODES, 1},
    {30, 31, KIND_RETRIGGER_MODES, 1},
    {32, 32, KIND_PARTS_LEFT, 0},
    {33, 33, KIND_PARTS_RIGHT, 0},
    {34, 34, KIND_PARTS_SWAP, 0},
    {35, 36, KIND_NONE, 0},
    {37, 37, KIND_GAIN_UP, 0},
    {38, 38, KIND_GAIN_DOWN, 0},
    {39, 39, KIND_DURATION_MASK_OPS + 0, 0},
    {40, 40, KIND_DURATION_MASK_OPS + 1, 0},
    {41, 41, KIND_DURATION_MASK_OPS + 2, 0},
    {42, 42, KIND_DURATION_MASK_OPS + 3, 0},
    {43, 43, KIND_MUTE_MASK_OPS + 0, 0},
    {44, 44, KIND_MUTE_MASK_OPS + 1, 0},
    {45, 45, KIND_MUTE_MASK_OPS + 2, 0},
    {46, 46, KIND_MUTE_MASK_OPS + 3, 0},
    {47, 47, KIND_AUTO_EQ_MASK_OPS + 0, 0},
    {48, 48, KIND_AUTO_EQ_MASK_OPS + 1, 0},
    {49, 49, KIND_AUTO_EQ_MASK_OPS + 2, 0},
    {50, 50, KIND_AUTO_EQ_MASK_OPS + 3, 0},
    {51, 51, KIND_LOW_CUT_MASK_OPS + 0, 0},
    {52, 52, KIND_LOW_CUT_MASK_OPS + 1, 0},
    {53, 53, KIND_LOW_CUT_MASK_OPS + 2, 0},
    {54, 54, KIND_LOW_CUT_MASK_OPS + 3, 0},
    {55, 55, KIND_REPEAT_MASK_OPS + 0, 0},
    {56, 56, KIND_REPEAT_MASK_OPS + 1, 0},
    {57, 57, KIND_REPEAT_MASK_OPS + 2, 0},
    {58, 58, KIND_REPEAT_MASK_OPS + 3, 0},
    {59, 59, KIND_NONE, 1},
    {60, 60, KIND_DIRECT_MODE, 1},
    {61, 61, KIND_NONE, 0},
    {62, 62, KIND_NONE, 1},
    {63, 66, KIND_NONE, 0},
    {67, 130, KIND_PATTERN, 0},
    {131, 138, KIND_MEMORY, 0},
    {139, 142, KIND_NONE, 1},
    {143, 150, KIND_MUTE, 1},
    {151, 158, KIND_AUTO_EQ, 1},
    {159, 166, KIND_FEEDBACK, 1},
    {167, 174, KIND_DURATION, 1},
    {175, 182, KIND_LOW_CUT, 1},
    {183, 190, KIND_REPEAT, 1},
    {191, 198, KIND_HALF_SPEED, 1},
    {199, 206, KIND_PART_A, 1},
    {207, 214, KIND_PART_B, 1},
    {215, 215, KIND_MEMORY_BAR, 1},
    {216, 223, KIND_MEMORY, 0},
    {224, 272, KIND_REGROOVER, 1},
    {273, 273, KIND_PATTERN_RESET, 0},
    {274, 289, KIND_REGROOVER, 1},
    {290, 292, KIND_NONE, 0},
    {293, 300, KIND_NONE, 1},
    {301, 313, KIND_NONE, 0},
};

// The range that holds control `id`; outside the table a range of no kind that toggles
// nothing. (A value, not a pointer: the sanitizer builds cannot compare pointers in constant
// expressions.)
constexpr ControlRange find_control_range(int32_t id) {
    for (const ControlRange& range : CONTROL_RANGES)
        if (id >= range.first && id <= range.last) return range;
    return ControlRange{int16_t(id), int16_t(id), int16_t(KIND_NONE), 0};
}

// Kind of control `id`; KIND_NONE outside the table.
constexpr int16_t control_kind(int32_t id) { return find_control_range(id).kind; }

constexpr bool control_is_toggle(int32_t id) { return find_control_range(id).toggle != 0; }

// Memory 0..15 of memory control `id`, or -1.
constexpr int32_t control_memory(int32_t id) {
    if (id >= CONTROL_MEMORIES_LOW && id < CONTROL_MEMORIES_LOW + CONTROL_GROUP) return id - CONTROL_MEMORIES_LOW;
    if (id >= CONTROL_MEMORIES_HIGH && id < CONTROL_MEMORIES_HIGH + CONTROL_GROUP)
        return id - CONTROL_MEMORIES_HIGH + CONTROL_GROUP;
    return -1;
}

// The ranges cover ids 0..313 in order, and the named ids carry their kinds.
constexpr bool control_ranges_are_contiguous() {
    int32_t next = 0;
    for (const ControlRange& range : CONTROL_RANGES) {
        if (range.first != next || range.last < range.first) return false;
        next = range.last + 1;
    }
    return next == CONTROL_COUNT;
}
static_assert(control_ranges_are_contiguous());
static_assert(control_kind(CONTROL_STOP_SONG) == KIND_STOP_SONG);
static_assert(control_kind(CONTROL_MUTES + 7) == KIND_MUTE);
static_assert(control_kind(CONTROL_PARTS_B + 7) == KIND_PART_B);
static_assert(control_kind(CONTROL_PATTERNS + SONG_PATTERNS - 1) == KIND_PATTERN);
static_assert(control_kind(CONTROL_MEMORY_BAR) == KIND_MEMORY_BAR);
static_assert(control_kind(CONTROL_OFFSET_MULTIPLIERS + 7) == KIND_REGROOVER);
static_assert(control_kind(CONTROL_SHARED) == KIND_NONE && control_is_toggle(CONTROL_SHARED));
