// Turning a step's NoteEvent into a sounding note on a track: melody rolls, play length,
// start offset, volume, and the cut of a note still sounding.
#pragma once

#include "audio/deck.h"

// The step of one track: follows or starts a melody roll, or plays the event itself.
void play_track_step(Track* track, const NoteEvent* event, bool short_note, bool half_speed,
                     int track_index, bool repeat_send, bool feedback_send);
// Starts the note of one event. A note arriving while the current one sounds waits in the
// pending voice; the current one then ends with its 256-frame fade.
void trigger_track_note(Track* track, const NoteEvent* event, bool short_note, bool half_speed,
                        int track_index, bool repeat_send, bool feedback_send);
// Clears the melody-roll state of the deck's eight tracks.
void clear_track_notes(Deck* deck);
