// A deck's output: its eight looping track buffers with their effect chains and block
// notifications; for deck_a also the sound device, the 32 sound-effect channels, the sample
// tables and the audio thread (created suspended). And the two operations that change the
// chain as a whole: the compressors' gain and the deck gain.
#pragma once

#include <cstdint>

#include "audio/deck.h"
#include "platform/platform.h"
#include "platform/sound_device.h"

constexpr int TRACK_EFFECT_COUNT = 8;
constexpr int32_t START_PLAY_DISTANCE = 74;     // blocks
constexpr int32_t SFX_CHANNEL_VOLUME = -7000;   // sound-effect channels before their first play
constexpr int32_t TRACK_DELAY_FRAMES = 132300;  // repeat delay right after set-up

// The chain of every track buffer, in order: low cut, echo, automated EQ, compressor, chorus,
// reverb and two fixed EQs.
extern const plat::SoundEffectKind track_effect_chain[TRACK_EFFECT_COUNT];

// The audio thread's procedure; init_deck_audio creates the thread suspended on it. Left
// null, the thread created is one that returns at once.
extern plat::ThreadProc audio_thread_entry;

// The device deck_a's set-up uses instead of opening SDL's (tests give an offline device).
// Null (the default): open_sdl_sound_device.
void use_sound_device(plat::SoundDevice* device);

// Sets up one deck's output: `other` becomes its other_deck. On the deck that owns the device
// also the device, the sound-effect channels, the sample tables and the audio thread. Then
// the deck's songs are loaded. Ends the process with the codes above.
void init_deck_audio(Deck* deck, Deck* other);
// Frees what init_deck_audio made for the deck beyond the device's buffers: its notification
// events and the audio thread's record (a thread never resumed ends without running). Only
// after the device is closed; decks that live for the process never call it.
void release_deck_audio(Deck* deck);
// Installs and configures the effect chain of one track buffer (the third argument is unused).
void install_track_effects(Deck* deck, int track, int unused);
// Compressors of all eight tracks: the gain given, attack 5, release 20 (written as the
// compressor's minimum, 50), threshold -20, ratio 2.5, predelay 2. A track without a
// compressor ends the process (98347).
void set_track_compressors(Deck* deck, float gain);
// A deck gain's reverb in-gain: min(gain, 0) - 2, no lower than the reverb takes (-96).
float reverb_in_gain(int32_t gain_db);
// Deck gain in dB, clamped to -96..12: positive gain goes to the compressors, negative gain
// is taken off each reverb's input (reverb_in_gain, reverb time 1500, and with
// `reverb_only` reverb mix -30). Without `reverb_only` the automated EQ and low-cut filters
// of every track return to neutral (8,000 Hz, bandwidth 12, 0 dB).
void set_deck_gain(Deck* deck, int gain_db, bool reverb_only);

// Filter settings other parts of the engine write into the chain.
constexpr plat::ParamEqParams NEUTRAL_EQ{8000.0f, 12.0f, 0.0f};
constexpr plat::ParamEqParams LOW_CUT_OFF{16000.0f, 36.0f, 0.0f};
constexpr plat::ParamEqParams LOW_CUT_ON{80.0f, 36.0f, -15.0f};
