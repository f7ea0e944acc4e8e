// Control firing, the actions of the control kinds and automation playback.
#include "audio/controls.h"

#include <algorithm>
#include <cstring>

#include "audio/note_trigger.h"
#include "audio/sequencer.h"
#include "audio/song_requests.h"
#include "audio/sound_output.h"

namespace {

// An automation unit is a tenth of a millisecond. AUTOMATION_LATENESS holds an event back until
// `now` has reached its time plus 10 units, that is 1 ms.
constexpr int32_t AUTOMATION_UNITS_PER_SECOND = 10000;
constexpr int64_t AUTOMATION_LATENESS = 10;

// Counter ticks as automation units. The counter runs in nanoseconds: ticks x 10,000 would
// overflow 256 hours into a song, so the whole seconds and the rest are scaled apart.
int64_t automation_units(int64_t ticks) {
    // Example: with f = 1,000,000,000 and ticks = 2,500,000,000, the result is 2 * 10,000 +
    // 500,000,000 * 10,000 / f = 25,000 units. The remainder is below f, so the remainder times
    // 10,000 stays below f * 10,000. f is the copy that deck_a's construction stores.
    const int64_t f = audio_counter_frequency;
    return ticks / f * AUTOMATION_UNITS_PER_SECOND + ticks % f * AUTOMATION_UNITS_PER_SECOND / f;
}

// Bounded by control_count, not CONTROL_CAPACITY, so this is null for a negative id or for an id
// that was never registered.
Control* control_at(ControlTable* table, int32_t id) {
    if (id < 0 || id >= table->control_count) return nullptr;
    return table->controls_by_id[id];
}

// Takes the fired mark of control `id`: true when it was set.
bool take_fired(ControlTable* table, int32_t id) {
    // The mark is consumed, so each firing runs an action at most once. An unknown id counts as
    // not fired.
    Control* c = control_at(table, id);
    if (!c || !c->fired) return false;
    c->fired = 0;
    return true;
}

// False for an unknown id as well as for a toggle that is off.
bool toggle_on(ControlTable* table, int32_t id) {
    const Control* c = control_at(table, id);
    return c && c->toggle_state;
}

// Flips bit t of `mask` for each fired control of the group of 8 from `first`.
void flip_group_bits(ControlTable* table, int32_t first, int32_t* mask) {
    // Bit t belongs to control first + t. Example: with controls first + 0 and first + 2 fired, a
    // mask of 0x01 becomes 0x04.
    for (int t = 0; t < CONTROL_GROUP; ++t)
        if (take_fired(table, first + t)) *mask ^= 1 << t;
}

// The four whole-mask operations: flip even tracks, flip odd tracks, all on, all off.
void mask_operation(int32_t op, int32_t* mask) {
    // 0x55 holds bits 0, 2, 4 and 6, and 0xAA holds bits 1, 3, 5 and 7. Ops 0 and 1 touch only
    // those bits. Op 2 sets the mask to exactly 0xFF. Any op of 3 or more clears it.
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
    // The kind's offset picks both the operation and the one control whose fired mark is taken.
    // Example: first_kind + 2 takes control first_id + 2 and turns every bit on.
    const int32_t op = kind - first_kind;
    if (take_fired(table, first_id + op)) mask_operation(op, mask);
}

void set_low_cut(Deck* deck, int t, bool on) {
    // A track without a low-cut filter is left as it is.
    if (deck->low_cut_filters[t]) plat::set_param_eq(deck->low_cut_filters[t], on ? LOW_CUT_ON : LOW_CUT_OFF);
}

void clear_modulator_modes(Deck* deck) {
    deck->eighth_note_mode = deck->quarter_note_mode = deck->half_note_mode = 0;
}

// The next quarter-note step from the deck's counters (the current step on a quarter).
int32_t next_quarter_step(const Deck* deck) {
    // Example: step_in_pattern 5 and sixteenth_count 21 give q = 3, so the recall lands at step
    // 24. Step 8 gives q = 4, which becomes 0, so the recall lands on the current step.
    int32_t q = 4 - deck->position.step_in_pattern % 4;
    if (q == 4) q = 0;
    return deck->position.sixteenth_count + q;
}

void schedule_recall(Deck* deck, int32_t memory) {
    // A pending recall is never replaced: later requests are ignored while recall_pending is set.
    if (deck->position.recall_pending) return;
    deck->position.recall_pending = 1;
    deck->position.recall_slot = memory;
    deck->position.recall_at = next_quarter_step(deck);
}

void store_memory(ControlTable* table, AutomationRecord* record, int32_t m) {
    Deck* deck = table->deck;
    // The pause makes the sequencer tick do nothing while the slot is written. The deck is left
    // unpaused afterwards.
    set_deck_paused(deck, true);
    MemorySlot* slot = &record->memories[m];
    slot->used = 1;
    slot->pattern = deck->base_pattern;
    const Song* song = current_song(deck);
    slot->gain_db = song ? song->gain_db : 0;
    // Storing clears the ready toggle, so the next memory press recalls instead of storing again.
    if (Control* ready = control_at(table, CONTROL_MEMORY_READY)) ready->toggle_state = 0;
    // Only ids below both control_count and CONTROL_STATES are copied. Excluded controls keep
    // whatever value the slot already held. Controls that are not toggles, or that have kind -1,
    // store 0.
    for (int32_t id = 0; id < table->control_count && id < CONTROL_STATES; ++id) {
        const Control* c = table->controls_by_id[id];
        if (c->excluded_from_memories) continue;
        slot->toggles[id] = (c->kind != -1 && c->is_toggle && c->toggle_state) ? 1 : 0;
    }
    set_deck_paused(deck, false);
}

void recall_memory(ControlTable* table, AutomationRecord* record, int32_t m) {
    Deck* deck = table->deck;
    set_deck_paused(deck, true);
    // With the memory-bar toggle on, the recall waits for the next quarter step. Otherwise it is
    // applied at once, and a set regroover toggle also restarts the pattern at step 0.
    if (toggle_on(table, CONTROL_MEMORY_BAR)) {
        schedule_recall(deck, m);
    } else {
        recall_memory_slot(table, record, m);
        if (toggle_on(table, CONTROL_ENABLE_REGROOVER)) deck->position.step_in_pattern = 0;
    }
    set_deck_paused(deck, false);
}

void recall_on_both_decks(ControlTable* table, int32_t m) {
    Deck* deck = table->deck;
    set_deck_paused(deck, true);
    schedule_recall(deck, m);
    Deck* other = deck->other_deck;
    // The other deck receives this deck's slot and recall step, and also its sixteenth_count, so
    // both decks reach recall_at together. If this deck already had a recall pending, recall_at is
    // that earlier step. A deck that already waits on a recall, or a missing other deck, is left
    // alone.
    if (other && !other->position.recall_pending) {
        set_deck_paused(other, true);
        other->position.recall_pending = 1;
        other->position.recall_slot = m;
        other->position.sixteenth_count = deck->position.sixteenth_count;
        other->position.recall_at = deck->position.recall_at;
        set_deck_paused(other, false);
    }
    set_deck_paused(deck, false);
}

void run_memory_kind(ControlTable* table, int32_t kind) {
    Deck* deck = table->deck;
    const int32_t song = current_song_index(deck);
    // With no current song nothing is taken, so the fired marks of the memory controls stay set.
    if (song < 0) return;
    AutomationRecord* record = &deck->automation_records[song];
    for (int32_t id = CONTROL_MEMORIES_LOW; id < CONTROL_MEMORIES_HIGH + CONTROL_GROUP; ++id) {
        const int32_t m = control_memory(id);
        // Ids for which control_memory gives a negative slot are skipped without taking their
        // mark.
        if (m < 0 || !take_fired(table, id)) continue;
        // The both-decks kind always recalls. Otherwise the ready toggle chooses between storing
        // and recalling.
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
    // A fired enable control flips regroove_enabled.
    if (take_fired(table, CONTROL_ENABLE_REGROOVER)) r->regroove_enabled ^= 1;
    struct Group {
        int32_t first;
        uint8_t* selection;
    };
    // Each entry pairs the first of eight consecutive control ids with the eight selection bytes
    // those controls flip.
    const Group groups[] = {
        {CONTROL_ADVANCE_MODS, r->advance_mods},     {CONTROL_ADVANCE_MULTS, r->advance_mults},
        {CONTROL_RETRIG_MODS, r->retrig_mods},       {CONTROL_RETRIG_MULTS, r->retrig_mults},
        {CONTROL_SILENCE_MODS, r->silence_mods},     {CONTROL_SILENCE_MULTS, r->silence_mults},
        {CONTROL_OFFSET_NUMBERS, r->offset_numbers}, {CONTROL_OFFSET_MULTIPLIERS, r->offset_multipliers},
    };
    for (const Group& g : groups)
        for (int k = 0; k < CONTROL_GROUP; ++k)
            if (take_fired(table, g.first + k)) g.selection[k] ^= 1;
}

}  // namespace

void apply_song_gain(Deck* deck, int32_t gain_db) {
    // The compressors get only a positive gain; zero or a negative gain gives them 0. A reverb
    // whose parameters cannot be read is skipped.
    set_track_compressors(deck, gain_db > 0 ? float(gain_db) : 0.0f);
    for (plat::SoundEffect* reverb : deck->reverbs) {
        plat::ReverbParams params;
        if (!plat::get_reverb(reverb, &params)) continue;
        params.in_gain = reverb_in_gain(gain_db);
        plat::set_reverb(reverb, params);
    }
}

void apply_low_cut_mask(Deck* deck) {
    const Song* song = current_song(deck);
    if (!song) return;
    const int32_t mask = song->low_cut_mask;
    // Bit t of the mask sets track t's filter, for all DECK_TRACKS tracks.
    for (int t = 0; t < DECK_TRACKS; ++t) set_low_cut(deck, t, (mask & (1 << t)) != 0);
}

void init_control_group(Control* controls) {
    // Always constructs exactly 8 controls, so `controls` must hold at least 8.
    for (int i = 0; i < 8; ++i) {
        std::memset(&controls[i], 0, sizeof controls[i]);
        controls[i].kind = KIND_NONE;
    }
}

void mark_control_fired(Control* c) {
    c->lit = 1;
    c->fired = 1;
    c->flash = 1.0f;
    // A toggle flips on every firing, automation replays included.
    if (c->is_toggle) c->toggle_state ^= 1;
}

void run_control_action(ControlTable* table, int32_t kind) {
    Deck* deck = table->deck;
    Song* song = current_song(deck);
    static int32_t no_song_mask;  // masks written while no song is current land here
    // The sink is cleared at each call. With no song, a mask operation therefore starts from 0 and
    // leaves nothing lasting, although the low-cut kinds still set the filters from it.
    no_song_mask = 0;
    int32_t* mute = song ? &song->mute_mask : &no_song_mask;
    int32_t* auto_eq = song ? &song->auto_eq_mask : &no_song_mask;
    int32_t* duration = song ? &song->duration_override_mask : &no_song_mask;
    int32_t* feedback = song ? &song->feedback_delay_mask : &no_song_mask;
    int32_t* low_cut = song ? &song->low_cut_mask : &no_song_mask;
    int32_t* repeat = song ? &song->repeat_delay_mask : &no_song_mask;
    int32_t* half = song ? &song->half_speed_mask : &no_song_mask;

    switch (kind) {
        case KIND_MUTE: flip_group_bits(table, CONTROL_MUTES, mute); break;
        case KIND_AUTO_EQ: flip_group_bits(table, CONTROL_AUTO_EQS, auto_eq); break;
        case KIND_DURATION: flip_group_bits(table, CONTROL_DURATIONS, duration); break;
        case KIND_FEEDBACK: flip_group_bits(table, CONTROL_FEEDBACKS, feedback); break;
        case KIND_PART_A:
            for (int t = 0; t < CONTROL_GROUP; ++t)
                if (take_fired(table, CONTROL_PARTS_A + t)) deck->part_a = int16_t(t);
            break;
        case KIND_PART_B:
            for (int t = 0; t < CONTROL_GROUP; ++t)
                if (take_fired(table, CONTROL_PARTS_B + t)) deck->part_b = int16_t(t);
            break;
        case KIND_STOP_SONG:
            take_fired(table, CONTROL_STOP_SONG);
            pause_deck_mixing(deck);
            deck->automation_recording = 0;
            deck->automation_playing = 0;
            clear_track_notes(deck);
            break;
        case KIND_PARTS_LEFT:
            if (take_fired(table, CONTROL_PARTS_LEFT)) {
                // Parts run from 0 to 7 and wrap: left from 0 gives 7, and right from 7 gives 0.
                deck->part_a = int16_t(deck->part_a - 1 < 0 ? 7 : deck->part_a - 1);
                deck->part_b = int16_t(deck->part_b - 1 < 0 ? 7 : deck->part_b - 1);
            }
            break;
        case KIND_PARTS_RIGHT:
            if (take_fired(table, CONTROL_PARTS_RIGHT)) {
                deck->part_a = int16_t(deck->part_a + 1 > 7 ? 0 : deck->part_a + 1);
                deck->part_b = int16_t(deck->part_b + 1 > 7 ? 0 : deck->part_b + 1);
            }
            break;
        case KIND_PATTERN_DOWN:
            // take_fired comes first in the condition, so the mark is taken even at a bound. The
            // pattern stays within 0..song_length-1.
            if (take_fired(table, CONTROL_PATTERN_DOWN) && deck->current_pattern > 0) deck->current_pattern -= 1;
            break;
        case KIND_PATTERN_UP:
            if (take_fired(table, CONTROL_PATTERN_UP) && deck->current_pattern < deck->song_length - 1)
                deck->current_pattern += 1;
            break;
        case KIND_LOOP_LOCK:
            if (take_fired(table, CONTROL_LOOP_LOCK)) deck->pattern_loop_lock ^= 1;
            break;
        case KIND_NOTE_MODES: {
            uint8_t* modes[3] = {&deck->eighth_note_mode, &deck->quarter_note_mode, &deck->half_note_mode};
            for (int i = 0; i < 3; ++i) {
                if (!take_fired(table, CONTROL_NOTE_MODES + i)) continue;
                *modes[i] ^= 1;
                // Turning one note mode on switches the other two off and disarms direct mode.
                // Turning it off leaves the others unchanged.
                if (*modes[i]) {
                    for (int j = 0; j < 3; ++j)
                        if (j != i) *modes[j] = 0;
                    deck->direct_mode_armed = 0;
                    deck->direct_mode = 0;
                }
            }
            break;
        }
        case KIND_RETRIGGER_MODES:
            if (take_fired(table, CONTROL_RETRIGGER_QUARTER)) {
                // The quarter and half retrigger modes exclude each other: switching one on
                // switches the other off.
                deck->retrigger_quarter_mode ^= 1;
                if (deck->retrigger_quarter_mode) deck->retrigger_half_mode = 0;
            }
            if (take_fired(table, CONTROL_RETRIGGER_HALF)) {
                deck->retrigger_half_mode ^= 1;
                if (deck->retrigger_half_mode) deck->retrigger_quarter_mode = 0;
            }
            break;
        case KIND_PARTS_SWAP:
            if (take_fired(table, CONTROL_PARTS_SWAP)) std::swap(deck->part_a, deck->part_b);
            break;
        case KIND_TEMPO_DOWN:
            // Tempo steps keep it within 50..300.
            if (take_fired(table, CONTROL_TEMPO_DOWN) && deck->tempo_bpm > 50)
                set_deck_tempo(deck, deck->tempo_bpm - 1, true);
            if (take_fired(table, CONTROL_TEMPO_HALVER)) {
                // Undoing the halving restores the song's tempo, or keeps the current tempo when
                // no song is current. Halving uses integer division: 125 becomes 62.
                if (deck->tempo_halved) {
                    set_deck_tempo(deck, song ? song->tempo : deck->tempo_bpm, false);
                    deck->tempo_halved = 0;
                } else {
                    set_deck_tempo(deck, deck->tempo_bpm / 2, false);
                    deck->tempo_halved = 1;
                }
            }
            break;
        case KIND_TEMPO_UP:
            if (take_fired(table, CONTROL_TEMPO_UP) && deck->tempo_bpm < 300)
                set_deck_tempo(deck, deck->tempo_bpm + 1, true);
            break;
        case KIND_GAIN_DOWN:
        case KIND_GAIN_UP: {
            const bool up = kind == KIND_GAIN_UP;
            // The gain is clamped to -90..12 dB. Without a song the mark is taken and nothing
            // changes.
            if (take_fired(table, up ? CONTROL_GAIN_UP : CONTROL_GAIN_DOWN) && song) {
                song->gain_db = std::clamp(song->gain_db + (up ? 1 : -1), -90, 12);
                apply_song_gain(deck, song->gain_db);
            }
            break;
        }
        case KIND_DURATION_MASK_OPS + 0: case KIND_DURATION_MASK_OPS + 1:
        case KIND_DURATION_MASK_OPS + 2: case KIND_DURATION_MASK_OPS + 3:
            run_mask_kind(table, kind, KIND_DURATION_MASK_OPS, CONTROL_DURATION_MASK_OPS, duration);
            break;
        case KIND_MUTE_MASK_OPS + 0: case KIND_MUTE_MASK_OPS + 1:
        case KIND_MUTE_MASK_OPS + 2: case KIND_MUTE_MASK_OPS + 3:
            run_mask_kind(table, kind, KIND_MUTE_MASK_OPS, CONTROL_MUTE_MASK_OPS, mute);
            break;
        case KIND_AUTO_EQ_MASK_OPS + 0: case KIND_AUTO_EQ_MASK_OPS + 1:
        case KIND_AUTO_EQ_MASK_OPS + 2: case KIND_AUTO_EQ_MASK_OPS + 3:
            run_mask_kind(table, kind, KIND_AUTO_EQ_MASK_OPS, CONTROL_AUTO_EQ_MASK_OPS, auto_eq);
            break;
        case KIND_LOW_CUT:
            for (int t = 0; t < CONTROL_GROUP; ++t) {
                if (!take_fired(table, CONTROL_LOW_CUTS + t)) continue;
                *low_cut ^= 1 << t;
                set_low_cut(deck, t, (*low_cut & (1 << t)) != 0);
            }
            break;
        case KIND_REPEAT: flip_group_bits(table, CONTROL_REPEATS, repeat); break;
        case KIND_LOW_CUT_MASK_OPS + 0: case KIND_LOW_CUT_MASK_OPS + 1:
        case KIND_LOW_CUT_MASK_OPS + 2: case KIND_LOW_CUT_MASK_OPS + 3:
            run_mask_kind(table, kind, KIND_LOW_CUT_MASK_OPS, CONTROL_LOW_CUT_MASK_OPS, low_cut);
            // Every filter is set again afterwards, because ops 2 and 3 can change all of the
            // bits.
            for (int t = 0; t < DECK_TRACKS; ++t) set_low_cut(deck, t, (*low_cut & (1 << t)) != 0);
            break;
        case KIND_REPEAT_MASK_OPS + 0: case KIND_REPEAT_MASK_OPS + 1:
        case KIND_REPEAT_MASK_OPS + 2: case KIND_REPEAT_MASK_OPS + 3:
            run_mask_kind(table, kind, KIND_REPEAT_MASK_OPS, CONTROL_REPEAT_MASK_OPS, repeat);
            break;
        case KIND_HALF_SPEED: flip_group_bits(table, CONTROL_HALF_SPEEDS, half); break;
        case KIND_PATTERN:
            // Only the first fired pattern control is applied, because of the break. Later fired
            // pattern controls keep their marks.
            for (int c = 0; c < SONG_PATTERNS; ++c) {
                if (!take_fired(table, CONTROL_PATTERNS + c)) continue;
                // A pattern chosen while direct mode is armed enters direct mode and clears the
                // three note modes.
                if (deck->direct_mode_armed) {
                    deck->direct_mode = 1;
                    clear_modulator_modes(deck);
                }
                deck->current_pattern = deck->base_pattern = c;
                break;
            }
            break;
        case KIND_DIRECT_MODE:
            if (take_fired(table, CONTROL_DIRECT_MODE)) {
                // Toggling the arm always leaves direct_mode off.
                deck->direct_mode_armed ^= 1;
                deck->direct_mode = 0;
            }
            break;
        case KIND_MEMORY:
        case MEMORY_BAR_BOTH_DECKS: run_memory_kind(table, kind); break;
        case KIND_REGROOVER: run_regroover_switches(table); break;
        case KIND_PATTERN_RESET:
            take_fired(table, CONTROL_PATTERN_RESET);
            // The reset is only flagged here, under the pause.
            set_deck_paused(deck, true);
            deck->position.pattern_reset_pending = 1;
            set_deck_paused(deck, false);
            break;
        // These kinds have no action, so their fired marks stay set.
        case KIND_MEMORY_BAR: case KIND_UNUSED_7: case KIND_UNUSED_12: case KIND_UNUSED_13: case KIND_NONE: break;
        // Any other kind ends the process. Automation events pass their value as the kind, so an
        // unknown value in a record ends it too.
        default: plat::fatal_exit(plat::ExitPlace::unknown_control_kind);
    }
}

void fire_control(ControlTable* table, int64_t time, AutomationRecord* record, bool by_id,
                  int32_t id, bool forced) {
    Deck* deck = table->deck;
    // Unforced calls do nothing while the deck's automation is not playing.
    if (!forced && !deck->automation_playing) return;
    // `forced` fires control `id` even when by_id is false. In that path `time` and `record` are
    // not used.
    if (by_id || forced) {
        Control* c = control_at(table, id);
        if (!c) return;
        mark_control_fired(c);
        run_control_action(table, c->kind);
        return;
    }
    // Elapsed time since automation_start, in tenths of a millisecond.
    const int64_t now = automation_units(time - deck->automation_start);
    // The cursor never passes the stored event count, which is capped at AUTOMATION_EVENTS.
    const int32_t count = std::min(record->event_count, int32_t(AUTOMATION_EVENTS));
    while (table->automation_cursor < count) {
        const AutomationEvent& e = record->events[table->automation_cursor];
        Control* c = control_at(table, e.control_id);
        // The check for an unknown or excluded control comes before the due check, so such events
        // are skipped even if they are not yet due.
        if (!c || c->excluded_from_memories) {  // no such control: skipped like an excluded one
            table->automation_cursor += 1;
            continue;
        }
        // Playback stops at the first event that is not yet due, so later events play on time only
        // when the record is in time order.
        if (e.time + AUTOMATION_LATENESS > now) break;
        mark_control_fired(c);
        table->automation_cursor += 1;
        // The action run is that of the event's value, not of the control's own kind. The cursor
        // has already advanced when it runs.
        run_control_action(table, e.value);
    }
}
