// Song generator: composes the soundtrack's song images and automation records.
//
// Each song number has a plan (key, mode, tempo, groove, kit, instruments). Deck A images hold
// one-bar patterns that each stand alone, in sections of different density (sparse, half-time,
// full), so the game can jump between them and be heard; deck B images and the title song add
// a performance (automation record) that moves through scenes, with deck B's lead on deck A's
// chords.
// Everything comes from fixed seeds through crt_rand, so two runs give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songgen {

// 19 song images and 14 automation records.
constexpr int k_resource_count = 33;

struct SongResource {
    std::string name;  // "SONG7", "SONG7B", "SONG7_AUT", "SONG7_AUTB"
    bool automation;   // an automation record rather than a song image
    std::vector<uint8_t> bytes;  // a Song or an AutomationRecord (audio/song_format.h)
};

// The resources in binding order: for each song number 0 to 11, "SONG%i" then (for 0 and 6
// to 11) "SONG%iB", "SONG%i_AUT", "SONG%i_AUTB".
void generate_song_resources(std::vector<SongResource>* out);

// The key song number n (0 to 11) is composed in: its root and its scale's pitch classes,
// counted in semitones up from A (bit i of the mask: i semitones above A).
struct SongKey {
    int root;
    uint16_t pitch_classes;
};
SongKey song_key(int number);

// Where a role of song n plays, for measuring it alone: every note on `tracks`, and the notes
// of `instrument` on `instrument_tracks` (bit t: track t of deck A, 8 + t of deck B).
struct SongRole {
    const char* name;
    uint16_t tracks;
    uint16_t instrument_tracks;
    int instrument;
};
constexpr int k_measured_roles = 6;  // kick, snare, bass, hats, lead, pads
void song_roles(int number, SongRole out[k_measured_roles]);

}  // namespace songgen
