// Note triggering and melody rolls.
#include "audio/note_trigger.h"

#include <algorithm>

namespace {

// Each roll note is shifted by (reference note - 48): reference note 48 plays the roll as written,
// and 50 raises every note by 2.
constexpr int32_t ROLL_TRANSPOSE_ORIGIN = 48;
constexpr int32_t CUT_FADE_FRAMES = 256;

// Only a sounding event that carries the marker starts or steers a roll.
bool is_roll_reference(const NoteEvent* e) {
    return e->on != 0 && e->roll_marker == ROLL_REFERENCE_MARKER;
}

void clear_roll(Track* track) {
    track->roll_active = 0;
    track->roll_index = 0;
    track->roll_position = 0;
    track->roll_length = 0;
    track->roll_transpose = 0;
}

// The roll event at the track's position; past a roll's 256 events nothing plays.
bool roll_event(const Track* track, NoteEvent* out) {
    // A missing deck, no current song, or a roll index or position out of range refuses the event,
    // and the step then plays nothing.
    Deck* deck = track->deck;
    const int32_t song = deck ? current_song_index(deck) : -1;
    if (song < 0) return false;
    if (track->roll_index < 0 || track->roll_index >= MELODY_ROLLS_PER_SONG) return false;
    if (track->roll_position < 0 || track->roll_position >= MELODY_ROLL_EVENTS) return false;
    *out = deck->melody_rolls[song][track->roll_index].events[track->roll_position];
    return true;
}

}  // namespace

void play_track_step(Track* track, const NoteEvent* e, bool short_note, bool half_speed,
                     int t, bool repeat_send, bool feedback_send) {
    // The position moves before the event is read. With roll length 4, the reference step plays
    // event 0 and the next three play events 1 to 3. The fifth step clears the roll and plays its
    // own event.
    if (track->roll_active) {
        track->roll_position += 1;
        if (track->roll_position >= track->roll_length) clear_roll(track);
    }
    const bool reference = is_roll_reference(e);
    // Another roll's reference restarts the roll at once. A reference to the same roll while it
    // plays is ignored, and the roll runs on.
    if (reference && e->instrument != track->roll_index) track->roll_restart = 1;
    if (reference && (!track->roll_active || track->roll_restart)) {
        track->roll_position = 0;
        track->roll_restart = 0;
        track->roll_active = 1;
        track->roll_index = e->instrument;
        track->roll_length = e->length;
        track->roll_transpose = e->note;
    }
    if (track->roll_active) {
        NoteEvent copy;
        if (!roll_event(track, &copy)) return;
        copy.note += track->roll_transpose - ROLL_TRANSPOSE_ORIGIN;
        // While a roll plays, the step's own event is never sounded, and off events inside the
        // roll are rests.
        if (copy.on) trigger_track_note(track, &copy, short_note, half_speed, t, repeat_send, feedback_send);
        return;
    }
    if (e->on) trigger_track_note(track, e, short_note, half_speed, t, repeat_send, feedback_send);
}

void trigger_track_note(Track* track, const NoteEvent* e, bool short_note, bool half_speed,
                        int t, bool repeat_send, bool feedback_send) {
    if (!e->on) return;
    const Deck* deck = track->deck;
    const float volume = float(e->volume) * 0.1f;
    // Two 32nds make a sixteenth. At 120 bpm bytes_per_32nd is 11,025, so a short note plays
    // 22,050 bytes and a length-4 note plays 88,200.
    int64_t play = short_note ? 2ll * deck->bytes_per_32nd
                              : int64_t(e->length) * deck->bytes_per_32nd * 2;
    int64_t start = (int64_t(deck->bytes_per_16th) * e->coarse_offset + e->fine_offset) * 2;

    // An instrument outside the table gives no samples and size 0, so start and play both clamp to
    // 0.
    const SampleSlot* slot = (e->instrument >= 0 && e->instrument < SAMPLE_SLOT_CAPACITY)
                                 ? &instrument_slot[e->instrument]
                                 : nullptr;
    const int16_t* samples = slot ? slot->frames : nullptr;
    const int64_t sample_bytes = slot ? slot->bytes : 0;
    start = std::clamp<int64_t>(start, 0, sample_bytes);
    play = std::clamp<int64_t>(play, 0, sample_bytes - start);

    Voice* current = &track->current_voice;
    // A voice still sounding is cut to a 256-frame tail unless fewer frames remain, and the new
    // note waits in the pending voice.
    if (current->active && !current->done) {
        if (current->remaining >= CUT_FADE_FRAMES) {
            current->length_frames = current->position + CUT_FADE_FRAMES;
            current->remaining = CUT_FADE_FRAMES;
        }
        start_voice(&track->pending_voice, samples, int32_t(play), volume, int32_t(start),
                    half_speed, e->note, e->sound_type, deck->bytes_per_32nd, t,
                    int32_t(sample_bytes), repeat_send, feedback_send);
        return;
    }
    start_voice(current, samples, int32_t(play), volume, int32_t(start), half_speed, e->note,
                e->sound_type, deck->bytes_per_32nd, t, int32_t(sample_bytes), repeat_send,
                feedback_send);
    // This drops any note still queued from an earlier cut.
    return_voice_to_idle(&track->pending_voice);
}

void clear_track_notes(Deck* deck) {
    for (Track& track : deck->tracks) {
        track.roll_restart = 0;
        clear_roll(&track);
    }
}
