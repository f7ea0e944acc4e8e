// Control firing: the actions of every control kind and automation playback.
#pragma once

#include <cstdint>

#include "audio/deck.h"

// By id: fires control `id`. Otherwise plays the record's due automation events at
// performance-counter time `time`. Without `forced` nothing happens unless the deck's
// automation plays.
void fire_control(ControlTable* table, int64_t time, AutomationRecord* record, bool by_id,
                  int32_t id, bool forced);
// Marks a control fired (lit, fired, flash, toggle flipped) without running its action.
void mark_control_fired(Control* control);
// Runs the action of `kind` on the table's fired controls.
void run_control_action(ControlTable* table, int32_t kind);
// Constructs 8 consecutive controls (kind -1, everything else 0).
void init_control_group(Control* controls);
// Song gain in dB applied through the compressors and reverbs (kinds 20 and 21).
void apply_song_gain(Deck* deck, int32_t gain_db);
// Each track's low-cut filter from the song's low-cut mask.
void apply_low_cut_mask(Deck* deck);
