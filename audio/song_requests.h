// Song start on the audio thread, automation start, memory recall, and the game's song
// requests.
#pragma once

#include "audio/deck.h"

// Starts song slot `song` (0..14) on the deck; the next tick performs the step-grid start.
void start_song(Deck* deck, int32_t song);
// Start of automation playback: masks and modulator cleared, start set fired.
void reset_deck_for_song(ControlTable* controls, AutomationRecord* record);
// Recalls memory `memory` (0..15) of the record: pattern, gain, masks and toggles.
void recall_memory_slot(ControlTable* controls, AutomationRecord* record, int32_t memory);

// Requests `song` (-1: none) on both decks under deck_a's song_request_lock (restart:
// song 0; the level build: song 6; the jukebox and the level songs).
void request_song_both_decks(Deck* a, Deck* b, int32_t song);
// Requests songs on each deck under a's song_request_lock.
void request_deck_songs(Deck* a, int32_t song_a, Deck* b, int32_t song_b);

// The bomb and retrigger inputs: while the deck's retrigger gate is set, notes stop
// `steps` sixteenths from now. No lock.
void post_retrigger_step(Deck* deck, int32_t steps);

// A speed or tempo change the lifts queue for the end of the current pattern.
struct QueuedChange {
    bool alternate_speeds;
    bool normal_speed;
    bool double_tempo;
    bool halve_tempo;
    bool window;  // shorten the notes of the 16 steps before it instead of silencing them
};
// Queues the change unless one is pending (false then): its steps and flags under the
// deck's mix_lock, then the pending flag.
bool queue_deck_change(Deck* deck, const QueuedChange& change);
