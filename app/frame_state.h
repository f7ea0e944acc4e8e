// The frame state machine: not ready, first frame, title, game, pause; quit and restart.
#pragma once

#include <cstdint>

// The phase of the machine. Only the machine moves it (the start-up, the first frame, the
// title screen's start and the restart).
enum class FramePhase : uint8_t {
    not_ready,    // the start-up has not finished
    first_frame,  // the next frame with a GL context builds what the start-up left for it
    title,        // the title screen shows
    game,
};
FramePhase frame_phase();
// Moves the machine to `phase` and tells the decks whether the title shows.
void set_frame_phase(FramePhase phase);
// The start-up has finished: not ready becomes the first frame.
void mark_startup_done();

// The title screen is active, the first frame's generation included (so from load on).
inline bool title_mode() { return frame_phase() != FramePhase::game; }

extern uint8_t gamepad_mode;
extern int32_t scroll_frame_count;
// animation_phase[4] is declared with the random helpers that read it.

// Moves the four animation clocks by 0.1, 0.01, 0.001 and 0.0001.
void advance_animation_phases();
// The F7 path: leaves play (`leave_play`: a running fly-over ends), sets back what every way
// into play does (`begin_play`: the pause, its hold-off, the keys tapped but not read), requests
// the title and frees the zones.
void restart_to_title();

// Reads a key as GetAsyncKeyState does; tests replace it.
using KeyReader = int16_t (*)(int vk);
extern KeyReader frame_key_reader;
// The pause key of a game frame (window in front). Sleeps 200 ms when the state changes.
void handle_pause_key();
