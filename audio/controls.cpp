// Control firing, the actions of the control kinds and automation playback.
#include "audio/controls.h"

#include <algorithm>
#include <cstring>

#include "audio/note_trigger.h"
#include "audio/sequencer.h"
#include "audio/song_requests.h"
#include "audio/sound_output.h"

namespace {

constexpr int32_t AUTOMATION_UNITS_PER_SECOND = 10000;
constexpr int64_t AUTOMATION_LATENESS = 10;

Song* table_song(ControlTable* table) {
    Deck* deck = table->deck;
    const int32_t s = deck->current_song;
    return (s >= 0 && s < DECK_SONG_SLOTS) ? &deck->songs[s] : nullptr;
}

Control* control_at(ControlTable* table, int32_t id) {
    if (id < 0 || id >= table->control_count) return nullptr;
    return table->controls_by_id[id];
}

// Takes the fired mark of control `id`: true when it was set.
bool take_fired(ControlTable* table, int32_t id) {
    Control* c = control_at(table, id);
    if (!c || !c->fired) return false;
    c->fired = 0;
    return true;
}

bool toggle_on(ControlTable* table, int32_t id) {
    const Control* c = control_at(table, id);
    return c && c->toggle_state;
}

// Flips bit t of `mask` for each fired control of the group of 8 from `first`.
void flip_group_bits(ControlTable* table, int32_t first, int32_t* mask) {
    for (int t = 0; t < 8; ++t)
        if (take_fired(table, first + t)) *mask ^= 1 << t;
}

// The four whole-mask operations: flip even tracks, flip odd tracks, all on, all off.
void mask_operation(int32_t op, int32_t* mask) {
    switch (op) {
        case 0: *mask ^= 0x55; break;
        case 1: *mask ^= 0xAA; break;
        case 2: *mask = 0xFF; break;
        default: *mask = 0; break;
    }
}

// Kinds k..k+3 on the controls first..first+3.
void run_mask_kind(ControlTable* table, int32_t kind, int32_t first_kind, int32_t first_id,
                   int32_t* mask) {
    const int32_t op = kind - first_kind;
    if (take_fired(table, first_id + op)) mask_operation(op, mask);
}

void set_low_cut(Deck* deck, int t, bool on) {
    if (deck->low_cut_filters[t]) plat::set_param_eq(deck->low_cut_filters[t], on ? LOW_CUT_ON : LOW_CUT_OFF);
}

void set_deck_paused_flag(Deck* deck, uint8_t paused) {
    plat::enter(&deck->mix_lock);
    deck->paused = paused;
    plat::leave(&deck->mix_lock);
}

void clear_modulator_modes(Deck* deck) {
    deck->eighth_note_mode = deck->quarter_note_mode = deck->half_note_mode = 0;
}

// The next quarter-note step from the deck's counters (the current step on a quarter).
int32_t next_quarter_step(const Deck* deck) {
    int32_t q = 4 - deck->step_in_pattern % 4;
    if (q == 4) q = 0;
    return deck->sixteenth_count + q;
}

void schedule_recall(Deck* deck, int32_t memory) {
    if (deck->recall_pending) return;
    deck->recall_pending = 1;
    deck->recall_slot = memory;
    deck->recall_at = next_quarter_step(deck);
}

void store_memory(ControlTable* table, AutomationRecord* record, int32_t m) {
    Deck* deck = table->deck;
    set_deck_paused_flag(deck, 1);
    MemorySlot* slot = &record->memories[m];
    slot->used = 1;
    slot->pattern = deck->base_pattern;
    const Song* song = table_song(table);
    slot->gain_db = song ? song->gain_db : 0;
    if (Control* ready = control_at(table, CONTROL_MEMORY_READY)) ready->toggle_state = 0;
    for (int32_t id = 0; id < table->control_count && id < CONTROL_STATES; ++id) {
        const Control* c = table->controls_by_id[id];
        if (c->excluded_from_memories) continue;
        slot->toggles[id] = (c->kind != -1 && c->is_toggle && c->toggle_state) ? 1 : 0;
    }
    set_deck_paused_flag(deck, 0);
}

void recall_memory(ControlTable* table, AutomationRecord* record, int32_t m) {
    Deck* deck = table->deck;
    set_deck_paused_flag(deck, 1);
    if (toggle_on(table, CONTROL_MEMORY_BAR)) {
        schedule_recall(deck, m);
    } else {
        recall_memory_slot(table, record, m);
        if (toggle_on(table, CONTROL_ENABLE_REGROOVER)) deck->step_in_pattern = 0;
    }
    set_deck_paused_flag(deck, 0);
}

void recall_on_both_decks(ControlTable* table, int32_t m) {
    Deck* deck = table->deck;
    set_deck_paused_flag(deck, 1);
    schedule_recall(deck, m);
    Deck* other = deck->other_deck;
    if (other && !other->recall_pending) {
        set_deck_paused_flag(other, 1);
        other->recall_pending = 1;
        other->recall_slot = m;
        other->sixteenth_count = deck->sixteenth_count;
        other->recall_at = deck->recall_at;
        set_deck_paused_flag(other, 0);
    }
    set_deck_paused_flag(deck, 0);
}

// Memory m of memory control `id`, or -1.
int32_t memory_of(int32_t id) {
    if (id >= 131 && id <= 138) return id - 131;
    if (id >= 216 && id <= 223) return id - 216 + 8;
    return -1;
}

void run_memory_kind(ControlTable* table, int32_t kind) {
    Deck* deck = table->deck;
    if (deck->current_song < 0 || deck->current_song >= DECK_SONG_SLOTS) return;
    AutomationRecord* record = &deck->automation_records[deck->current_song];
    for (int32_t id = 131; id <= 223; ++id) {
        const int32_t m = memory_of(id);
        if (m < 0 || !take_fired(table, id)) continue;
        if (kind == MEMORY_BAR_BOTH_DECKS)
            recall_on_both_decks(table, m);
        else if (toggle_on(table, CONTROL_MEMORY_READY))
            store_memory(table, record, m);
        else
            recall_memory(table, record, m);
    }
}

void run_regroover_switches(ControlTable* table) {
    Regroover* r = &table->deck->regroover;
    if (take_fired(table, CONTROL_ENABLE_REGROOVER)) r->regroove_enabled ^= 1;
    struct Group {
        int32_t first;
        uint8_t* selection;
    };
    const Group groups[] = {
        {224, r->advance_mods}, {232, r->advance_mults},  {240, r->retrig_mods},
        {248, r->retrig_mults}, {256, r->silence_mods},   {264, r->silence_mults},
        {274, r->offset_numbers}, {282, r->offset_multipliers},
    };
    for (const Group& g : groups)
        for (int k = 0; k < 8; ++k)
            if (take_fired(table, g.first + k)) g.selection[k] ^= 1;
}

}  // namespace

void apply_song_gain(Deck* deck, int32_t gain_db) {
    set_track_compressors(deck, gain_db > 0 ? float(gain_db) : 0.0f);
    for (plat::SoundEffect* reverb : deck->reverbs) {
        plat::ReverbParams params;
        if (!plat::get_reverb(reverb, &params)) continue;
        params.in_gain = reverb_in_gain(gain_db);
        plat::set_reverb(reverb, params);
    }
}

void apply_low_cut_mask(Deck* deck) {
    const int32_t s = deck->current_song;
    if (s < 0 || s >= DECK_SONG_SLOTS) return;
    const int32_t mask = deck->songs[s].low_cut_mask;
    for (int t = 0; t < DECK_TRACKS; ++t) set_low_cut(deck, t, (mask & (1 << t)) != 0);
}

void init_control_group(Control* controls) {
    for (int i = 0; i < 8; ++i) {
        std::memset(&controls[i], 0, sizeof controls[i]);
        controls[i].kind = -1;
    }
}

void mark_control_fired(Control* c) {
    c->lit = 1;
    c->fired = 1;
    c->flash = 1.0f;
    if (c->is_toggle) c->toggle_state ^= 1;
}

void run_control_action(ControlTable* table, int32_t kind) {
    Deck* deck = table->deck;
    Song* song = table_song(table);
    static int32_t no_song_mask;  // masks written while no song is current land here
    no_song_mask = 0;
    int32_t* mute = song ? &song->mute_mask : &no_song_mask;
    int32_t* auto_eq = song ? &song->auto_eq_mask : &no_song_mask;
    int32_t* duration = song ? &song->duration_override_mask : &no_song_mask;
    int32_t* feedback = song ? &song->feedback_delay_mask : &no_song_mask;
    int32_t* low_cut = song ? &song->low_cut_mask : &no_song_mask;
    int32_t* repeat = song ? &song->repeat_delay_mask : &no_song_mask;
    int32_t* half = song ? &song->half_speed_mask : &no_song_mask;

    switch (kind) {
        case 0: flip_group_bits(table, 143, mute); break;
        case 1: flip_group_bits(table, 151, auto_eq); break;
        case 2: flip_group_bits(table, 167, duration); break;
        case 3: flip_group_bits(table, 159, feedback); break;
        case 4:
            for (int t = 0; t < 8; ++t)
                if (take_fired(table, 199 + t)) deck->part_a = int16_t(t);
            break;
        case 5:
            for (int t = 0; t < 8; ++t)
                if (take_fired(table, 207 + t)) deck->part_b = int16_t(t);
            break;
        case 6:
            take_fired(table, STOP_SONG_CONTROL);
            pause_deck_mixing(deck);
            deck->automation_recording = 0;
            deck->automation_playing = 0;
            clear_track_notes(deck);
            break;
        case 8:
            if (take_fired(table, 32)) {
                deck->part_a = int16_t(deck->part_a - 1 < 0 ? 7 : deck->part_a - 1);
                deck->part_b = int16_t(deck->part_b - 1 < 0 ? 7 : deck->part_b - 1);
            }
            break;
        case 9:
            if (take_fired(table, 33)) {
                deck->part_a = int16_t(deck->part_a + 1 > 7 ? 0 : deck->part_a + 1);
                deck->part_b = int16_t(deck->part_b + 1 > 7 ? 0 : deck->part_b + 1);
            }
            break;
        case 10:
            if (take_fired(table, 7) && deck->current_pattern > 0) deck->current_pattern -= 1;
            break;
        case 11:
            if (take_fired(table, 6) && deck->current_pattern < deck->song_length - 1) deck->current_pattern += 1;
            break;
        case 14:
            if (take_fired(table, 0)) deck->pattern_loop_lock ^= 1;
            break;
        case 15: {
            uint8_t* modes[3] = {&deck->eighth_note_mode, &deck->quarter_note_mode, &deck->half_note_mode};
            for (int i = 0; i < 3; ++i) {
                if (!take_fired(table, 27 + i)) continue;
                *modes[i] ^= 1;
                if (*modes[i]) {
                    for (int j = 0; j < 3; ++j)
                        if (j != i) *modes[j] = 0;
                    deck->direct_mode_armed = 0;
                    deck->direct_mode = 0;
                }
            }
            break;
        }
        case 16:
            if (take_fired(table, 30)) {
                deck->retrigger_quarter_mode ^= 1;
                if (deck->retrigger_quarter_mode) deck->retrigger_half_mode = 0;
            }
            if (take_fired(table, 31)) {
                deck->retrigger_half_mode ^= 1;
                if (deck->retrigger_half_mode) deck->retrigger_quarter_mode = 0;
            }
            break;
        case 17:
            if (take_fired(table, 34)) std::swap(deck->part_a, deck->part_b);
            break;
        case 18:
            if (take_fired(table, 20) && deck->tempo_bpm > 50) set_deck_tempo(deck, deck->tempo_bpm - 1, true);
            if (take_fired(table, 22)) {
                if (deck->tempo_halved) {
                    set_deck_tempo(deck, song ? song->tempo : deck->tempo_bpm, false);
                    deck->tempo_halved = 0;
                } else {
                    set_deck_tempo(deck, deck->tempo_bpm / 2, false);
                    deck->tempo_halved = 1;
                }
            }
            break;
        case 19:
            if (take_fired(table, 21) && deck->tempo_bpm < 300) set_deck_tempo(deck, deck->tempo_bpm + 1, true);
            break;
        case 20:
        case 21:
            if (take_fired(table, kind == 21 ? 37 : 38) && song) {
                song->gain_db = std::clamp(song->gain_db + (kind == 21 ? 1 : -1), -90, 12);
                apply_song_gain(deck, song->gain_db);
            }
            break;
        case 22: case 23: case 24: case 25: run_mask_kind(table, kind, 22, 39, duration); break;
        case 32: case 33: case 34: case 35: run_mask_kind(table, kind, 32, 43, mute); break;
        case 42: case 43: case 44: case 45: run_mask_kind(table, kind, 42, 47, auto_eq); break;
        case 50:
            for (int t = 0; t < 8; ++t) {
                if (!take_fired(table, 175 + t)) continue;
                *low_cut ^= 1 << t;
                set_low_cut(deck, t, (*low_cut & (1 << t)) != 0);
            }
            break;
        case 51: flip_group_bits(table, 183, repeat); break;
        case 62: case 63: case 64: case 65:
            run_mask_kind(table, kind, 62, 51, low_cut);
            for (int t = 0; t < DECK_TRACKS; ++t) set_low_cut(deck, t, (*low_cut & (1 << t)) != 0);
            break;
        case 72: case 73: case 74: case 75: run_mask_kind(table, kind, 72, 55, repeat); break;
        case 100: flip_group_bits(table, 191, half); break;
        case 200:
            for (int c = 0; c < SONG_PATTERNS; ++c) {
                if (!take_fired(table, 67 + c)) continue;
                if (deck->direct_mode_armed) {
                    deck->direct_mode = 1;
                    clear_modulator_modes(deck);
                }
                deck->current_pattern = deck->base_pattern = c;
                break;
            }
            break;
        case 201:
            if (take_fired(table, 60)) {
                deck->direct_mode_armed ^= 1;
                deck->direct_mode = 0;
            }
            break;
        case 300:
        case MEMORY_BAR_BOTH_DECKS: run_memory_kind(table, kind); break;
        case 400: run_regroover_switches(table); break;
        case 500:
            take_fired(table, 273);
            set_deck_paused_flag(deck, 1);
            deck->pattern_reset_pending = 1;
            set_deck_paused_flag(deck, 0);
            break;
        case 666: case 7: case 12: case 13: case -1: break;
        default: plat::fatal_exit(UNKNOWN_CONTROL_KIND_EXIT);
    }
}

void fire_control(ControlTable* table, int64_t time, AutomationRecord* record, bool by_id,
                  int32_t id, bool forced) {
    Deck* deck = table->deck;
    if (!forced && !deck->automation_playing) return;
    if (by_id || forced) {
        Control* c = control_at(table, id);
        if (!c) return;
        mark_control_fired(c);
        run_control_action(table, c->kind);
        return;
    }
    const int64_t now = (time - deck->automation_start) * AUTOMATION_UNITS_PER_SECOND / audio_counter_frequency;
    const int32_t count = std::min(record->event_count, int32_t(AUTOMATION_EVENTS));
    while (table->automation_cursor < count) {
        const AutomationEvent& e = record->events[table->automation_cursor];
        Control* c = control_at(table, e.control_id);
        if (!c || c->excluded_from_memories) {  // no such control: skipped like an excluded one
            table->automation_cursor += 1;
            continue;
        }
        if (e.time + AUTOMATION_LATENESS > now) break;
        mark_control_fired(c);
        table->automation_cursor += 1;
        run_control_action(table, e.value);
    }
}
