// The sequencer: one sixteenth-note step at a time on the deck's clock, the tempo and the
// values derived from it, the track speeds and the fade-out around level builds.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/deck.h"

constexpr uint32_t TRACK_RATE_NORMAL = 44100;
constexpr uint32_t TRACK_RATE_HALF = 22050;

// Performance-counter time the sequencers and automation read: the sound device's clock
// (the offline device's frames, the platform counter otherwise), or the clock set below.
int64_t audio_clock_now();
using AudioClock = int64_t (*)();
// Replaces the clock (tests); null returns to the device's.
void set_audio_clock(AudioClock clock);

// Tempo b: ticks per sixteenth, bytes per sixteenth and per 32nd and every track's
// delay_length; with `store` also the current song's header tempo.
void set_deck_tempo(Deck* deck, int32_t bpm, bool store);
// The same values from `bpm` without touching tempo_bpm or the song (song start, wrap).
void compute_deck_tempo(Deck* deck, int32_t bpm);

// SetFrequency 22,050 or 44,100 on all eight track buffers.
void set_tracks_half_speed(Deck* deck);
void set_tracks_normal_speed(Deck* deck);
// Even tracks at 44,100 Hz and odd at 22,050 Hz when `even_tracks_normal`, else the reverse.
void set_tracks_alternate_speed(Deck* deck, bool even_tracks_normal);

// The regroove tests: fail while the regroover is off; succeed when (count + base) is a
// multiple of P x (k + 1) for a selected mod k.
bool test_regroove_advance(const Regroover* regroover);
bool test_regroove_retrig(const Regroover* regroover);
bool test_regroove_silence(const Regroover* regroover);

// One tick: plays the due automation events and, when the clock says so, one step.
// `try_lock` only tries the deck's mix_lock (and does nothing when it is taken).
void run_sequencer_tick(Deck* deck, bool try_lock);

// Whether the title screen shows (from load on): live steps then take no random pattern-loop
// lock. The shell's frame state writes it; the audio thread reads it at every step.
extern std::atomic<bool> sequencer_title_mode;

// Lowers the eight track volumes from 0 to -9,990 in 1,000 steps of 1 ms, running the fade
// frame hook (audio_hooks.fade_frame) every 100 steps; then back to full volume.
void fade_out_tracks(Deck* deck);
