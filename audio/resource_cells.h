// The pointer cells that the start-up binding fills with the embedded WAVE and MUS
// resources, and the sample tables built from them. Each cell holds the first byte of its
// resource (for a WAVE the "RIFF" tag) and its size, or null when it was not found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/deck.h"
#include "platform/platform.h"

constexpr int INSTRUMENT_CELLS = 33;   // "INS_1".."INS_33"
constexpr int SOUND_EFFECT_CELLS = 19; // "SFX_1".."SFX_19"
constexpr int SONG_CELLS = 12;         // songs 0..11

// WAVE samples are read from this byte, whatever their chunks say.
constexpr int WAVE_SAMPLE_OFFSET = 46;

struct ResourceCells {
    plat::ResourceBytes instruments[INSTRUMENT_CELLS + 1];     // by number 1..33; 0 unused
    plat::ResourceBytes sound_effects[SOUND_EFFECT_CELLS + 1]; // by number 1..19; 0 unused
    plat::ResourceBytes songs_a[SONG_CELLS];       // "SONG%i"
    plat::ResourceBytes songs_b[SONG_CELLS];       // "SONG%iB"
    plat::ResourceBytes automation_a[SONG_CELLS];  // "SONG%i_AUT"
    plat::ResourceBytes automation_b[SONG_CELLS];  // "SONG%i_AUTB"
};

extern ResourceCells resource_cells;

// Binds the instruments and the sound effects (both locked in memory) and the songs, in
// that order: songs 0 and 6..11 in all four forms, songs 1..5 as "SONG%i" only. A missing
// resource leaves its cell null.
void bind_audio_resources();

// The sample of a WAVE image: frames from byte 46, length = the RIFF size field - 46,
// clamped to the image (an image too short for its header gives an empty sample).
SampleSlot wave_sample(const plat::ResourceBytes& image);

// Fills instrument_slot 0..33 (slot 0 holds "INS_1" too) and sfx_slot 0..31 (ids 19..31
// hold "SFX_1") from the cells.
void fill_sample_slots();
