// Mix measurements: renders songs and sound effects through the engine on the offline
// sound device and measures what comes out (loudness, peak, spectrum, stereo, key).
// Signals are stereo at the output rate, full scale 1.0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mixreport {

constexpr double RATE = 44100.0;

struct Stereo {
    std::vector<float> left, right;
    size_t frames() const { return left.size(); }
};

// ---- Measures (NaN where the signal is silent) ---------------------------------------------

// Integrated loudness in LUFS: K-weighted, 400 ms blocks every 100 ms, gated at -70 LUFS
// and 10 LU under the mean of the blocks above that.
double integrated_loudness(const Stereo& s);
// The loudest 400 ms block, in LUFS (a signal shorter than a block counts as one block).
double max_momentary_loudness(const Stereo& s);
// Largest sample of either channel, in dBFS.
double sample_peak_db(const Stereo& s);

// Bands: under 20 Hz, 20-60, 60-250, 250-2k, 2k-6k, over 6k.
constexpr int BAND_COUNT = 6;
extern const char* const band_names[BAND_COUNT];
// Shares of pink noise between 20 Hz and 20 kHz.
extern const double pink_shares[BAND_COUNT];
// Share of the energy of both channels in each band (they sum to 1).
void band_shares(const Stereo& s, double out[BAND_COUNT]);

// Correlation of left and right below 250 Hz (1: identical, -1: opposite).
double low_correlation(const Stereo& s);
// Loudness lost when both channels play their mean, in LU (0 for identical channels).
double mono_loss(const Stereo& s);

// Energy of the spectral peaks above 40 Hz (up to `max_hz`, the whole band by default)
// folded to pitch classes counted up from A (index 0 A, 3 C ...).
struct Chroma {
    double energy[12] = {};
    double total() const;
};
Chroma tonal_chroma(const Stereo& s, double max_hz = RATE / 2);
// Share of the chroma's energy on the pitch classes of `mask` (bit i: i semitones above A).
double in_key_share(const Chroma& c, uint16_t mask);
// The pitch class outside `mask` with the most energy, or -1.
int strongest_outside(const Chroma& c, uint16_t mask);
extern const char* const pitch_class_names[12];

struct Figures {
    double lufs, peak_db;
    double bands[BAND_COUNT];
    double correlation, mono_loss;
    double in_key;
    int outside;         // strongest out-of-key pitch class
    double outside_share;
};
Figures measure(const Stereo& s, uint16_t key_mask);

// ---- Rendering through the engine --------------------------------------------------------

constexpr int TRACKS = 16;  // deck A's eight, then deck B's
// Renders song n from fresh decks. solo -1: the device's mix; 0..15 only that track buffer
// sounds (the others play at the minimum volume), so the tracks sum to the mix.
Stereo render_song(int song, double seconds, int solo = -1);
// Renders song n with only the notes of one role sounding (the other notes are taken out).
Stereo render_song_role(int song, double seconds, uint16_t tracks, uint16_t instrument_tracks, int instrument);
// Length of song n: the longer of the two decks' songs, in seconds.
double song_seconds(int song);

// A song's mix of both decks and the loudness of its roles (kick, snare, bass, hats, lead,
// pads; NaN for a role the song does not play).
constexpr int ROLES = 6;
extern const char* const role_names[ROLES];
struct SongFigures {
    Figures mix;
    double role_lufs[ROLES];
};
SongFigures measure_song(int song, double seconds);
// The targets a song misses, by name ("" when it meets them all): bands within 10 points of
// pink noise, under 20 Hz below 1%, in-key share 0.85, loudness within 2 LU of -16 LUFS,
// peak under -1 dBFS, correlation below 250 Hz over 0.8, mono loss at most 1.5 LU; kick,
// snare and bass within 2 LU of each other, hats 6 to 8 LU under them, the lead over every
// other role and the pads under the lead.
std::string song_misses(const SongFigures& f);

constexpr int EFFECTS = 19;
// Volume step each effect id is played at by the game.
extern const int effect_steps[EFFECTS];
// Plays effect `id` at volume `step` on silent decks and renders it to its end.
Stereo render_effect(int id, int step);

}  // namespace mixreport
