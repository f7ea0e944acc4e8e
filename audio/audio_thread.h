// The audio thread: takes song requests, ticks both sequencers and renders the due 512-byte
// blocks of the sixteen track buffers ahead of the play cursor, then sleeps until every
// track has played into its next block.
#pragma once

#include <cstdint>

#include "audio/deck.h"
#include "platform/sound_device.h"

constexpr int MAX_PLAY_DISTANCE_B = 74;
constexpr int AUDIO_WAIT_CAPACITY = 2 * DECK_TRACKS;
// The offline device is stepped in whole mixer slices; what a turn mixes past the frames
// asked for waits here for the next run.
constexpr uint32_t OFFLINE_SLICE_FRAMES = 256;
constexpr uint32_t OFFLINE_CARRY_FRAMES = 16384;

// Waits until every event is set (auto-reset: each is taken). False when the wait failed.
using AudioWaitAll = bool (*)(void* context, plat::Event* const* events, int count);

struct AudioThreadState {
    Deck* decks[2];                           // deck_a, deck_b
    int32_t block_cursor[2][DECK_TRACKS];     // next notification waited for, per deck
    uint8_t restart_track_buffers;            // 1 until the first turn has run
    AudioWaitAll wait_all;
    void* wait_context;
    int16_t offline_carry[2 * OFFLINE_CARRY_FRAMES];  // interleaved left, right
    uint32_t offline_carry_start;                     // first frame still carried
    uint32_t offline_carry_frames;
};

// A state for the two decks, before its first (restart) turn; waits with wait_all_events.
void init_audio_thread_state(AudioThreadState* state, Deck* a, Deck* b);
// One turn of the thread. Returns the number of events it waited for.
int run_audio_turn(AudioThreadState* state);
// Renders one block of a track (bytes is 512).
void render_track_block(Track* track, int bytes, int block);

// Time spent rendering track blocks, by stage, summed while `on` is set (benchmarks).
struct TrackRenderProfile {
    bool on;
    int64_t voice_ns;  // the voices' frames
    int64_t delay_ns;  // the repeat and feedback lines
};
extern TrackRenderProfile track_render_profile;
// Waits for all events one after the other (the platform waits for any only).
bool wait_all_events(void* context, plat::Event* const* events, int count);

// The thread procedure over deck_a and deck_b; never returns. Once the process is ending
// it parks between two turns.
unsigned run_audio_thread(void* unused);

// Sets up both decks' output (deck_a creates the device and the suspended audio thread)
// and resumes the thread; registers the shutdown hook that parks the thread before the
// device stops. Called from the window's create operation after the audio resources are
// bound.
void init_audio_decks_and_thread();

// Offline rendering: runs turns of `state` on the calling thread, stepping the offline
// `device` in whole slices whenever a turn waits, until `frames` more output frames have
// been mixed. The mix goes to `out` (interleaved left, right; may be null). Deterministic,
// and the same whether the frames are asked for at once or in parts.
void render_decks_offline(AudioThreadState* state, plat::SoundDevice* device, uint32_t frames,
                          int16_t* out);
