// Song generator core: composition rules, performances and the byte images.
#include "tools/gen_songs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/song_format.h"
#include "math/random_stream.h"

namespace songgen {

namespace {

// ---- Random draws ----------------------------------------------------------------------

int roll(int n) { return n <= 1 ? 0 : crt_rand() % n; }
bool chance(int percent) { return crt_rand() % 100 < percent; }
template <typename T, size_t N>
const T& pick(const T (&a)[N]) {
    return a[roll(static_cast<int>(N))];
}

// ---- Song model ------------------------------------------------------------------------

// Songs are composed straight into the deck's records (audio/song_format.h); the event of
// track t at step s of pattern p is ev(song, p, t, s).
NoteEvent& ev(Song* s, int pattern, int track, int step) {
    return s->patterns[pattern].events[track * PATTERN_STEPS + step];
}

// ---- Sounds ------------------------------------------------------------------------------

// How an instrument is played. Drums play as recorded. Keyboards hold one note per segment
// of `segment` 16-bit samples from note `base` up (24 notes), picked by the fine offset; a
// note must end within its segment. The chord keyboard holds minor triads on notes 27 to 38,
// then major triads on the same roots. Oscillators sound at the note's pitch and may last as
// long as their source sample.
enum SoundKind { kind_drum, kind_keys, kind_chords, kind_osc };

struct Sound {
    int instrument;
    int sound_type;
    int volume;  // tenths
    SoundKind kind;
    int base;       // keyboards: lowest note
    int segment;    // keyboards: samples per note; oscillators and drums: 0
    int tenths;     // usable length of a note (keyboard segment or source sample), in 0.1 s
    int offset;     // oscillators: 16-bit samples skipped at the start of the source
};

enum Role {
    role_kick,
    role_snare,
    role_hat,
    role_open_hat,
    role_shaker,
    role_perc,
    role_bass,
    role_chord,
    role_comp,
    role_arp,
    role_lead,
    role_pad,
    role_pad_high,
    role_bell,
    role_count
};

constexpr int k_max_choices = 5;
struct RoleSounds {
    int count;
    Sound choices[k_max_choices];
};

// The instrument set: 1 kick, 2 snare, 3 closed hat, 4 open hat, 5 clap, 6 snare B, 7 tom,
// 8 rimshot, 9 shaker, 10 crash, 11 kick B, 12 conga, 13 fm bass, 14 acid bass, 15 pluck,
// 16 e-piano, 17 marimba, 18 saw lead, 19 square lead, 20 chord stabs, 21 to 29 oscillator
// sources (pad, pluck, bass, lead, arp, two formula sources, bank, chooser), 30 riser,
// 31 closed hat B, 32 open hat B, 33 cowbell. Samples played as recorded are levelled alike
// through a track, so their volumes are the roles' levels.
constexpr Sound drum(int ins, int vol) { return {ins, 0, vol, kind_drum, 0, 0, 0, 0}; }
constexpr Sound keys(int ins, int vol, int base, int tenths) { return {ins, 0, vol, kind_keys, base, 8820 * tenths, tenths, 0}; }
constexpr Sound osc(int ins, int type, int vol, int tenths) { return {ins, type, vol, kind_osc, 0, 0, tenths, 0}; }
// An oscillator that starts `skip` tenths of a second into its source (past a slow swell).
constexpr Sound osc_from(int ins, int type, int vol, int tenths, int skip) {
    return {ins, type, vol, kind_osc, 0, 0, tenths - skip, 8820 * skip};
}

// Spectrum oscillators use type 2, which holds the note's pitch (the sample set's type 3
// and bank type 12 sound off the note).
// Volumes set each role's level, as measured through the engine (tools/mix_report): kick,
// snare and bass alike, hats 6 to 8 LU under them, the lead on top, pads under the lead; the
// e-piano's arp, all mids, sits a step under the pluck's.
const RoleSounds k_role_sounds[role_count] = {
    /* kick */ {1, {drum(1, 9)}},
    /* snare */ {3, {drum(2, 4), drum(5, 4), drum(2, 4)}},
    /* hat */ {1, {drum(3, 2)}},
    /* open hat */ {1, {drum(4, 2)}},
    /* shaker */ {1, {drum(9, 2)}},
    /* perc */ {4, {drum(12, 3), drum(8, 3), drum(7, 3), drum(33, 3)}},
    /* bass */ {2, {keys(13, 6, 19, 5), keys(14, 6, 19, 5)}},
    /* chord */ {1, {{20, 0, 3, kind_chords, 27, 44100, 5, 0}}},
    /* comp */ {2, {keys(16, 2, 39, 5), keys(17, 2, 39, 5)}},
    /* arp */ {2, {keys(15, 4, 39, 5), keys(16, 3, 39, 5)}},
    /* lead */ {2, {keys(18, 6, 39, 10), keys(19, 6, 39, 10)}},
    /* pad */ {1, {osc(26, 50, 2, 40)}},
    /* pad high */ {1, {osc(26, 50, 1, 40)}},
    /* bell */ {2, {keys(16, 3, 39, 5), keys(17, 3, 39, 5)}},
};

// The second kit: kick, snare, closed and open hat.
constexpr Sound k_kit_b[4] = {drum(11, 9), drum(6, 7), drum(31, 2), drum(32, 2)};
constexpr Sound k_crash = drum(10, 3);
constexpr Sound k_riser = drum(30, 3);

Sound choose_sound(Role r) {
    const RoleSounds& rs = k_role_sounds[r];
    return rs.choices[roll(rs.count)];
}

// ---- Keys and harmony -------------------------------------------------------------------

// Note numbers count semitones up from A (27.5 Hz); pitch classes are counted from A too.
// The table's G sharp is flat, so keys are chosen whose scale avoids pitch class 11.
constexpr int k_minor[7] = {0, 2, 3, 5, 7, 8, 10};
constexpr int k_dorian[7] = {0, 2, 3, 5, 7, 9, 10};
constexpr int k_major[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int k_minor_penta[5] = {0, 3, 5, 7, 10};
constexpr int k_major_penta[5] = {0, 2, 4, 7, 9};

struct Key {
    int root;  // pitch class from A
    const int* scale;
    const int* penta;
    int palette[4];  // scale degrees of the song's chords
};

// Each song's tonic and mode, spread over the keys whose scales avoid G sharp (every such
// scale holds A, D and G, the pitches the drums are tuned to): no two songs share a key.
struct KeyChoice {
    int root;
    const int* scale;
};
const KeyChoice k_song_keys[12] = {
    {3, k_dorian},  // C dorian
    {7, k_minor},   // E minor
    {0, k_minor},   // A minor
    {5, k_minor},   // D minor
    {2, k_minor},   // B minor
    {10, k_minor},  // G minor
    {5, k_dorian},  // D dorian
    {0, k_dorian},  // A dorian
    {7, k_dorian},  // E dorian
    {10, k_dorian}, // G dorian
    {8, k_major},   // F major
    {3, k_major},   // C major
};

Key choose_key(int number) {
    static const int minor_palettes[][4] = {{0, 5, 2, 6}, {0, 3, 5, 4}, {0, 6, 5, 6}, {0, 5, 3, 4}, {0, 2, 6, 3}, {0, 3, 0, 5}};
    static const int dorian_palettes[][4] = {{0, 3, 0, 6}, {0, 6, 3, 4}, {0, 2, 3, 0}};
    static const int major_palettes[][4] = {{0, 4, 5, 3}, {0, 5, 3, 4}, {0, 3, 0, 4}, {5, 3, 0, 4}};
    Key k{};
    const int* scale = k_song_keys[number].scale;
    k.root = k_song_keys[number].root;
    k.scale = scale;
    k.penta = scale == k_major ? k_major_penta : k_minor_penta;
    const int* pal = scale == k_minor ? pick(minor_palettes) : scale == k_dorian ? pick(dorian_palettes) : pick(major_palettes);
    std::memcpy(k.palette, pal, sizeof k.palette);
    return k;
}

// The note of scale degree d (any integer) above the key's root in octave `octave`.
int degree_note(const Key& k, int d, int octave) {
    int o = d >= 0 ? d / 7 : -((6 - d) / 7);
    int i = d - o * 7;
    return 12 * (octave + o) + k.root + k.scale[i];
}

// The note of pentatonic step d above the root in octave `octave`.
int penta_note(const Key& k, int d, int octave) {
    int o = d >= 0 ? d / 5 : -((4 - d) / 5);
    int i = d - o * 5;
    return 12 * (octave + o) + k.root + k.penta[i];
}

// ---- Song plan ----------------------------------------------------------------------------

enum Groove { groove_four, groove_break, groove_electro, groove_half, groove_count };

struct Plan {
    Key key;
    int tempo;
    int length_a, length_b;
    int gain_a, gain_b;
    Groove groove;
    int chord_style;   // 0 held pads, 1 offbeat stabs, 2 syncopated stabs
    int bass_cell;     // index of the bass rhythm
    int arp_shape;     // index of the arp figure
    int density_order;  // deck A's order of sparse, half-time and full sections
    int kick_variant, hat_variant;
    Sound sounds[role_count];
    int lead_octave;  // puts the lead's root between C4 and B4
    bool deck_b;      // the song has a deck B image
    int number;
    // Melodic motifs: onset steps and pentatonic steps of two one-bar motifs.
    int motif_count[2];
    int motif_step[2][8];
    int motif_pitch[2][8];
};

void make_motif(Plan* p, int m) {
    static const char* rhythms[] = {
        "x..x..x...x.x...", "x...x.x...x..x..", "..x.x...x.x.x...", "x.x...x.x...x...",
        "x..x...x..x.x...", "x...x...x.x.x.x.", "..x..x..x...x...", "x.....x.x..x....",
    };
    const char* r = pick(rhythms);
    int count = 0;
    for (int s = 0; s < 16 && count < 8; ++s)
        if (r[s] == 'x') p->motif_step[m][count++] = s;
    p->motif_count[m] = count;
    static const int starts[] = {0, 1, 2, 3};
    int d = pick(starts);
    // An arch (or its inversion): rise through the first half, fall back through the second,
    // mostly by step, turning back at the edges of the range.
    int dir = d >= 2 ? -1 : 1;
    for (int i = 0; i < count; ++i) {
        p->motif_pitch[m][i] = d;
        if (i + 1 == count / 2) dir = -dir;
        int move = roll(100);
        int step = dir * (move < 60 ? 1 : move < 85 ? 2 : 0);
        if (d + step > 4 || d + step < -1) step = -step;
        d += step;
    }
}

Plan make_plan(int number) {
    crt_srand(0x5eed0000u + static_cast<uint32_t>(number) * 7919u);
    Plan p{};
    p.key = choose_key(number);
    p.tempo = 110 + roll(51);
    static const int lengths_a[] = {8, 8, 12, 16, 16};
    static const int lengths_b[] = {8, 12, 12, 16};
    static const int lengths_short[] = {8, 12, 16};
    p.length_a = number >= 1 && number <= 5 ? pick(lengths_short) : pick(lengths_a);
    p.length_b = pick(lengths_b);
    // The decks' gain (the track compressors' make-up) brings the song's mix to -16 LUFS;
    // deck B, whose tracks are not centred, sits 2 dB under deck A and its lead a step louder.
    static const int gains[12] = {6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5};
    p.gain_a = gains[number];
    p.gain_b = gains[number] - 2;
    p.groove = static_cast<Groove>(roll(groove_count));
    if (p.tempo < 122 && p.groove == groove_half) p.groove = groove_four;
    p.chord_style = roll(3);
    p.bass_cell = roll(6);
    p.arp_shape = roll(8);
    p.density_order = roll(4);
    p.kick_variant = roll(4);
    p.hat_variant = roll(4);
    for (int r = 0; r < role_count; ++r) p.sounds[r] = choose_sound(static_cast<Role>(r));
    // Songs 1, 4, 7, 9 and 11 play the second kit; the closed hats of songs 1, 4, 5 and 10 are
    // the other kit's, which sit at their level there.
    if (number == 1 || number == 4 || number == 7 || number == 9 || number == 11)
        for (int r = role_kick; r <= role_open_hat; ++r) p.sounds[r] = k_kit_b[r - role_kick];
    if (number == 1 || number == 4) p.sounds[role_hat] = k_role_sounds[role_hat].choices[0];
    if (number == 5 || number == 10) p.sounds[role_hat] = k_kit_b[role_hat - role_kick];
    if (number == 10) p.sounds[role_hat].volume = 3;
    // The lead's volume puts it a little over the drums and the bass.
    static const int lead_volumes[12] = {7, 5, 5, 6, 6, 5, 6, 7, 8, 8, 8, 8};
    p.sounds[role_lead].volume = lead_volumes[number];
    p.deck_b = number == 0 || number >= 6;
    p.number = number;
    make_motif(&p, 0);
    make_motif(&p, 1);
    // The keyboard leads span C4 to B5: take the octave that keeps most motif notes (and
    // their variants one step up or down) inside it, so few notes need folding.
    int best = -1;
    for (int octave = 3; octave <= 4; ++octave) {
        int outside = 0;
        for (int m = 0; m < 2; ++m)
            for (int i = 0; i < p.motif_count[m]; ++i)
                for (int v = -1; v <= 1; ++v) {
                    int n = penta_note(p.key, p.motif_pitch[m][i] + v, octave);
                    outside += n < 39 || n > 62;
                }
        if (best < 0 || outside <= best) {
            best = outside;
            p.lead_octave = octave;
        }
    }
    return p;
}

// ---- Pattern writing ----------------------------------------------------------------------

// Deck A's tracks. A track's echo plays one channel 3 ms after the other, the later side
// alternating with the track's parity; the low drum, bass and lead samples carry the opposite
// skew for their track (kick, percussion and lead even, snare, clap and bass odd), so they
// sound centred. The lead (deck A's extra track where it plays alone) and its echo on deck B
// sit on even tracks.
constexpr int a_kick = 0, a_snare = 1, a_hat = 2, a_bass = 3, a_chord_low = 4, a_chord_high = 5, a_extra = 6, a_arp = 7;
// Deck B's tracks.
constexpr int b_lead = 0, b_pad_low = 1, b_echo = 2, b_pad_high = 3, b_shaker = 4, b_pluck = 5, b_perc = 6, b_bell = 7;

// Sixteenths that fit in `tenths` tenths of a second: a sixteenth lasts 15 / tempo s.
int fitting_sixteenths(int tempo, int tenths) { return tenths * tempo / 150; }

void put(Song* s, int pattern, int track, int step, const Sound& snd, int note, int length, int volume_offset) {
    NoteEvent& n = ev(s, pattern, track, step);
    n.on = 1;
    n.volume = std::clamp(snd.volume + volume_offset, 1, 10);
    n.instrument = snd.instrument;
    n.sound_type = snd.sound_type;
    n.fine_offset = 0;
    switch (snd.kind) {
        case kind_drum:
            note = 36;
            break;
        case kind_keys:
            while (note < snd.base) note += 12;
            while (note > snd.base + 23) note -= 12;
            n.fine_offset = (note - snd.base) * snd.segment;
            length = std::min(length, fitting_sixteenths(s->tempo, snd.tenths));
            break;
        case kind_chords:
            break;
        case kind_osc:
            n.fine_offset = snd.offset;
            // A step quieter every half octave over A3.
            n.volume = std::clamp(n.volume - std::max(0, note - 36) / 6, 1, 10);
            length = std::min(length, fitting_sixteenths(s->tempo, snd.tenths) - 1);
            break;
    }
    n.length = std::clamp(length, 1, 16);
    n.note = std::clamp(note, 0, 120);
}

// A triad from the chord keyboard: `root` in any octave, minor or major.
void put_triad(Song* s, int pattern, int track, int step, const Sound& snd, int root, bool minor, int length, int volume_offset) {
    int k = ((root - snd.base) % 12 + 12) % 12;
    put(s, pattern, track, step, snd, snd.base + k, std::min(length, fitting_sixteenths(s->tempo, snd.tenths)), volume_offset);
    ev(s, pattern, track, step).fine_offset = (k + (minor ? 0 : 12)) * snd.segment;
}

// A drum line from a grid: 'X' accent, 'x' normal, 'g' ghost.
void put_grid(Song* s, int pattern, int track, const char* grid, const Sound& snd, int length) {
    for (int st = 0; st < 16; ++st) {
        char c = grid[st];
        if (c == '.') continue;
        int vol = c == 'X' ? 1 : c == 'x' ? 0 : -2;
        put(s, pattern, track, st, snd, 36, length, vol);
    }
}

int chord_degree(const Plan& p, int pattern) {
    // Sections of four bars walk the palette; where deck A plays alone, later sections rotate
    // it. With deck B the progression repeats every four bars, so that the two decks, which
    // change scenes on four-bar lines, keep the same chord.
    static const int rotations[4] = {0, 0, 2, 1};
    int section = pattern / 4;
    return p.key.palette[(pattern + (p.deck_b ? 0 : rotations[section & 3])) & 3];
}

// Deck A's sections differ in density, so that a jump between patterns is heard.
enum Density { density_sparse, density_half, density_full };

Density pattern_density(const Plan& p, int pattern) {
    // Each order starts full or half-time (where a level starts) and thins out second.
    static const Density orders[4][4] = {
        {density_full, density_sparse, density_half, density_full},
        {density_half, density_sparse, density_full, density_full},
        {density_full, density_sparse, density_full, density_half},
        {density_half, density_sparse, density_full, density_half},
    };
    return orders[p.density_order][(pattern / 4) & 3];
}

void write_drums_a(const Plan& p, Song* s, int pat) {
    struct GrooveGrids {
        const char* kick[4];
        const char* snare[2];
        const char* hat[4];
    };
    static const GrooveGrids grooves[groove_count] = {
        {{"X...x...X...x...", "X...x...X...x..g", "X...x...X..gx...", "X...x..gX...x.x."},
         {"....X.......X...", "....X.......X..g"},
         {"..x...x...x...x.", "g.x.g.x.g.x.g.x.", "x.x.x.x.x.x.x.x.", "gxx.gxx.gxx.gxx."}},
        {{"X.....x...x.....", "X..x......x..x..", "X.....x.g.x.....", "X.x.......x..x.."},
         {"....X.......X...", "....X..g....X.g."},
         {"x.x.x.x.x.x.x.x.", "x.xgx.x.x.xgx.x.", "xgx.xgx.xgx.xgx.", "x.x.xxx.x.x.xxx."}},
        {{"X......x..x.....", "X......x..x...x.", "X.x....x..x.....", "X..x...x..x..x.."},
         {"....X.......X...", "....X.......X..x"},
         {"x.x.x.x.x.x.x.x.", "xxx.x.xxx.x.x.x.", "x...x...x...x..x", "x.xxx.x.x.xxx.x."}},
        {{"X.........x.....", "X......x..x.....", "X.g.......x..g..", "X..x......x....."},
         {"........X.......", "........X.....g."},
         {"x.x.x.x.x.x.x.x.", "xgxgxgxgxgxgxgxg", "x.xgx.xgx.xgx.xg", "x..xx..xx..xx..x"}},
    };
    static const char* sparse_kicks[] = {"X...............", "X.......X.......", "X.........x....."};
    static const char* sparse_hats[] = {"..x...x...x...x.", "x...x...x...x...", "....x.......x..."};
    static const char* half_kicks[] = {"X.........x.....", "X......x..x.....", "X.x.......x....."};
    const GrooveGrids& g = grooves[p.groove];
    const Density density = pattern_density(p, pat);
    const int section = pat / 4, bar = pat % 4;
    const bool fill = bar == 3;
    char kick[17], snare[17];
    const char* hat;
    if (density == density_sparse) {
        std::memcpy(kick, sparse_kicks[(p.kick_variant + bar) % 3], 17);
        std::memcpy(snare, bar == 3 ? "............x..." : "................", 17);
        hat = sparse_hats[(p.hat_variant + section) % 3];
    } else if (density == density_half) {
        std::memcpy(kick, half_kicks[(p.kick_variant + bar / 2) % 3], 17);
        std::memcpy(snare, fill ? "........X.....xx" : "........X.......", 17);
        hat = g.hat[(p.hat_variant + bar) & 1 ? 2 : 0];
    } else {
        std::memcpy(kick, g.kick[(p.kick_variant + bar + section) & 3], 17);
        std::memcpy(snare, g.snare[(section + (bar == 1)) & 1], 17);
        if (fill) {
            // A short roll into the next bar; the bar still starts on the kick.
            static const char* tails[] = {"x.xx", "xxxx", ".xXx", "g.xX"};
            std::memcpy(snare + 12, tails[(pat + section) & 3], 4);
        }
        hat = g.hat[(p.hat_variant + section + bar / 2) & 3];
    }
    // The second kit's kick rings longer: its notes are cut a sixteenth sooner.
    put_grid(s, pat, a_kick, kick, p.sounds[role_kick], p.sounds[role_kick].instrument == k_kit_b[0].instrument ? 3 : 4);
    put_grid(s, pat, a_snare, snare, p.sounds[role_snare], 3);
    // Hats a step softer on the steps marked 's' (every beat, the first and third, the first
    // alone, or the beats and the off-beats of the second and fourth), as far as puts each
    // song's hats at their level.
    static const char* const beats = "s...s...s...s...", * const halves = "s.......s.......";
    static const char* const soft_steps[12] = {beats, beats,  beats,  halves, "s...s.s.s...s.s.", halves,
                                               beats, beats,  halves, halves, "s...............", beats};
    for (int st = 0; st < 16; ++st)
        if (hat[st] != '.')
            put(s, pat, a_hat, st, p.sounds[role_hat], 36, 1,
                (hat[st] == 'X') - (hat[st] == 'g') * 2 - (soft_steps[p.number][st] == 's'));
    // The open hat on the off-beats of full four-on-the-floor bars.
    if (p.groove == groove_four && density == density_full && (section & 1) == 0)
        for (int st = 2; st < 16; st += 4) put(s, pat, a_hat, st, p.sounds[role_open_hat], 36, 2, -1);
}

void write_bass_a(const Plan& p, Song* s, int pat) {
    static const char* cells[] = {
        "x..x..x...x..x..", "..x...x...x...x.", "x.x.x.x.x.x.x.x.", "x...x...x..xx...", "x..x..x.x..x..x.", "x.....x.x.....x.",
    };
    static const char* sparse_cells[] = {"x...............", "x.......x......."};
    static const char* half_cells[] = {"x.........x.....", "x.....x.....x...", "x.......x..x...."};
    // Pitch figure per onset: 0 root, 1 octave, 2 fifth, 3 the scale step under the root.
    static const int figures[4][8] = {
        {0, 0, 1, 0, 0, 2, 0, 1}, {0, 1, 0, 2, 0, 1, 0, 3}, {0, 0, 0, 2, 0, 0, 1, 0}, {0, 2, 1, 0, 2, 0, 1, 3},
    };
    const Density density = pattern_density(p, pat);
    const char* cell = density == density_sparse ? sparse_cells[pat & 1]
                       : density == density_half ? half_cells[(p.bass_cell + pat) % 3]
                                                 : cells[(p.bass_cell + (pat / 4 == 2 ? 1 : 0)) % 6];
    int deg = chord_degree(p, pat);
    // The bass root lies between E2 and D#3 (notes 19 to 30), the keyboards' lowest octave.
    int root = degree_note(p.key, deg, 2);
    while (root > 30) root -= 12;
    while (root < 19) root += 12;
    const int* fig = figures[(pat + p.bass_cell) & 3];
    int onsets[16], count = 0;
    for (int st = 0; st < 16; ++st)
        if (cell[st] == 'x') onsets[count++] = st;
    for (int i = 0; i < count; ++i) {
        int st = onsets[i];
        int next = i + 1 < count ? onsets[i + 1] : 16;
        int note = root;
        switch (density == density_full ? fig[i & 7] : 0) {
            case 1: note = root + 12; break;
            case 2: note = degree_note(p.key, deg + 4, 2) + (root - degree_note(p.key, deg, 2)); break;
            case 3: note = degree_note(p.key, deg - 1, 2) + (root - degree_note(p.key, deg, 2)); break;
            default: break;
        }
        // The off-beat cell plays on the root only, so it never fights the chord.
        if (cell[0] == '.') note = root;
        put(s, pat, a_bass, st, p.sounds[role_bass], note, std::max(1, next - st), 0);
    }
}

void write_chords_a(const Plan& p, Song* s, int pat) {
    int deg = chord_degree(p, pat);
    int root = degree_note(p.key, deg, 3);
    bool minor = degree_note(p.key, deg + 2, 3) - root == 3;
    int third = degree_note(p.key, deg + 2, 3);
    // Keep the voicing between A3 and A4.
    while (third > 48) third -= 12;
    while (third < 36) third += 12;
    int top = degree_note(p.key, deg + ((pat / 4) % 2 == 1 ? 6 : 4), 3);  // fifth, seventh in odd sections
    while (top <= third) top += 12;
    // The oscillator pads brighten fast with pitch through the tracks' presence lift: the
    // top voice stays under B4.
    while (top > 50) top -= 12;
    const Density density = pattern_density(p, pat);
    // The high voice sounds where deck B plays too.
    auto put_high = [&](int step, const Sound& snd, int note, int length, int volume_offset) {
        if (p.deck_b) put(s, pat, a_chord_high, step, snd, note, length, volume_offset);
    };
    if (p.chord_style == 0 || density == density_sparse) {
        // Held pad voices: the third and the fifth or seventh (sparse bars: the third alone).
        put(s, pat, a_chord_low, 0, p.sounds[role_pad], third, 16, density == density_sparse ? -1 : 0);
        if (density != density_sparse) put_high(0, p.sounds[role_pad], top, 16, 0);
        return;
    }
    static const char* offbeat = "..x...x...x...x.";
    static const char* half = "x.......x.......";
    static const char* syncopated[] = {"x..x..x...x.....", "..x..x....x..x..", "x..x...x..x....."};
    const char* cell = density == density_half ? half : p.chord_style == 1 ? offbeat : syncopated[pat % 3];
    for (int st = 0; st < 16; ++st)
        if (cell[st] == 'x') put_triad(s, pat, a_chord_low, st, p.sounds[role_chord], root, minor, 2, st % 4 == 2 ? 0 : -1);
    if (p.chord_style == 1 || density == density_half) {
        // Under off-beat or half-time stabs, a held pad on the fifth or seventh.
        put_high(0, p.sounds[role_pad], top, 16, 0);
    } else {
        for (int st = 0; st < 16; ++st)
            if (cell[st] == 'x') put_high(st, p.sounds[role_comp], top + 12, 2, -1);
    }
}

void write_arp_a(const Plan& p, Song* s, int pat) {
    static const int shapes[8][8] = {
        {0, 1, 2, 3, 2, 1, 0, 1}, {0, 2, 1, 3, 0, 2, 1, 3}, {0, 1, 2, 1, 3, 2, 1, 2}, {3, 2, 1, 0, 1, 2, 3, 2},
        {0, 2, 3, 2, 1, 2, 3, 2}, {0, 0, 2, 1, 0, 0, 3, 2}, {2, 1, 0, 1, 3, 1, 0, 1}, {0, 3, 1, 3, 2, 3, 1, 3},
    };
    // Rhythms: which steps of the stride sound ('x') or rest ('.').
    static const char* rhythms[4] = {"xxxxxxxx", "xx.xxx.x", "x.xxx.xx", "xxx.xxx."};
    const Density density = pattern_density(p, pat);
    const int section = pat / 4;
    int deg = chord_degree(p, pat);
    int tones[4] = {degree_note(p.key, deg, 4), degree_note(p.key, deg + 2, 4), degree_note(p.key, deg + 4, 4),
                    degree_note(p.key, deg + 7, 4)};
    const int* shape = shapes[(p.arp_shape + 3 * section) & 7];
    const char* rhythm = rhythms[(p.arp_shape + section + (pat & 1)) & 3];
    int stride = p.tempo < 135 ? 1 : 2;
    if (density == density_half) stride *= 2;
    if (density == density_sparse) stride = 4;
    int i = 0;
    for (int st = 0; st < 16; st += stride, ++i) {
        if (density == density_full && rhythm[i & 7] == '.') continue;
        // The arp keeps to the keyboards' top octave, over the lead and the chords.
        int note = tones[shape[i & 7]];
        while (note > 62) note -= 12;
        while (note < 51) note += 12;
        put(s, pat, a_arp, st, p.sounds[role_arp], note, std::min(stride, 4), st % 4 == 0 ? 0 : -1);
    }
}

// The chord tone (root, third or fifth of degree `deg`) nearest to `note`.
int nearest_chord_tone(const Plan& p, int deg, int note) {
    int best = note, distance = 99;
    for (int octave = 2; octave <= 6; ++octave)
        for (int k = 0; k < 3; ++k) {
            int t = degree_note(p.key, deg + 2 * k, octave);
            int d = std::abs(t - note);
            if (d < distance || (d == distance && t < best)) best = t, distance = d;
        }
    return best;
}

// One bar of a motif: variant 0 as composed, 1 with a changed ending, 2 moved up a step,
// 3 the cadence. Notes on the strong beats (the first and third) take the nearest tone of
// chord degree `deg`, the chord deck A plays under them.
void write_motif_bar(const Plan& p, Song* s, int pat, int track, int m, int variant, const Sound& snd, int octave, int deg) {
    int count = p.motif_count[m];
    auto strong = [&](int st, int note) { return st % 8 == 0 ? nearest_chord_tone(p, deg, note) : note; };
    for (int i = 0; i < count; ++i) {
        int st = p.motif_step[m][i];
        int next = i + 1 < count ? p.motif_step[m][i + 1] : 16;
        int d = p.motif_pitch[m][i];
        if (variant == 1 && i >= count - 2) d = p.motif_pitch[m][i] + (i == count - 1 ? -1 : 1);
        if (variant == 2) d += 1;
        if (variant == 3) {
            if (st >= 8) break;
            bool last = i + 1 >= count || p.motif_step[m][i + 1] >= 8;
            if (last) {
                put(s, pat, track, st, snd, nearest_chord_tone(p, deg, penta_note(p.key, 0, octave)), 16 - st, 0);
                break;
            }
        }
        int len = std::min(next - st, 4);
        put(s, pat, track, st, snd, strong(st, penta_note(p.key, d, octave)), len, 0);
    }
}

// Shaker sixteenths (eighths when sparse) with accents off the beat.
void write_shaker(const Plan& p, Song* s, int pat, int track, bool sparse, int volume_offset) {
    for (int st = 0; st < 16; st += sparse ? 2 : 1)
        put(s, pat, track, st, p.sounds[role_shaker], 36, 1, volume_offset + (st % 4 == 2 ? 1 : -2));
}

void write_song_a(const Plan& p, Song* s) {
    for (int pat = 0; pat < p.length_a; ++pat) {
        write_drums_a(p, s, pat);
        write_bass_a(p, s, pat);
        write_chords_a(p, s, pat);
        // Where deck A plays alone, its high chord voice gives way to a shaker, the air over the
        // mix, its accents a step over the role's level.
        if (!p.deck_b) write_shaker(p, s, pat, a_chord_high, pattern_density(p, pat) == density_sparse, 1);
        write_arp_a(p, s, pat);
        if (!p.deck_b) {  // the level songs: deck A carries the lead
            write_motif_bar(p, s, pat, a_extra, (pat / 4) & 1, pat % 4, p.sounds[role_lead], p.lead_octave, chord_degree(p, pat));
        } else if (pat % 4 == 0 && pat > 0) {
            put(s, pat, a_extra, 0, k_crash, 36, 8, 0);
        } else if (pat % 4 == 2) {
            // A bell on the first beat: the chord's root or fifth.
            int deg = chord_degree(p, pat) + ((pat & 4) ? 4 : 0);
            put(s, pat, a_extra, 0, p.sounds[role_bell], degree_note(p.key, deg, 5), 8, -1);
        }
    }
}

void write_song_b(const Plan& p, Song* s) {
    for (int pat = 0; pat < p.length_b; ++pat) {
        int section = pat / 4;
        int bar = pat % 4;
        int m = section & 1;
        // Deck A's chord under this bar: the decks start together and step a bar at a time.
        int deg = chord_degree(p, pat % p.length_a);
        write_motif_bar(p, s, pat, b_lead, m, bar, p.sounds[role_lead], p.lead_octave, deg);
        // The echo track answers the lead an octave down, three sixteenths later.
        for (int st = 0; st + 3 < 16; ++st) {
            const NoteEvent& n = ev(s, pat, b_lead, st);
            if (!n.on) continue;
            put(s, pat, b_echo, st + 3, p.sounds[role_lead], n.note - 12, std::min(n.length, 13 - st), -1);
        }
        // Pads: half-bar voices on the chord's fifth (even bars) and third (odd bars).
        if ((bar & 1) == 0) put(s, pat, b_pad_low, 0, p.sounds[role_pad_high], degree_note(p.key, deg + 4, 3), 8, 0);
        if (bar & 1) put(s, pat, b_pad_high, 0, p.sounds[role_pad_high], degree_note(p.key, deg + 2, 3), 8, 0);
        write_shaker(p, s, pat, b_shaker, false, 2);
        // A pentatonic figure on the pluck keyboard (the brightest arp) in eighths, two-bar
        // cycle, on chord tones on the strong beats.
        const Sound& pluck_keys = k_role_sounds[role_arp].choices[0];
        static const int pluck[2][8] = {{0, 2, 4, 2, 5, 4, 2, 1}, {0, 2, 4, 5, 7, 5, 4, 2}};
        for (int i = 0; i < 8; ++i) {
            if (section == 0 && i % 2 == 1) continue;
            int note = penta_note(p.key, pluck[bar & 1][i] + (section == 2 ? 1 : 0), 4);
            if (i % 4 == 0) note = nearest_chord_tone(p, deg, note);
            put(s, pat, b_pluck, i * 2, pluck_keys, note, 2, i % 2 ? -1 : 0);
        }
        // Percussion: claps or toms on the off-beats of beats two and four, busier in later sections.
        static const char* perc[] = {"......x.......x.", "...x..x....x..x.", "..x...x.x.x...x."};
        put_grid(s, pat, b_perc, perc[std::min(section, 2)], p.sounds[role_perc], 2);
        if (bar == 0 && section > 0) put(s, pat, b_perc, 0, k_crash, 36, 6, -1);
        // A riser leads out of every second section.
        if (bar == 3 && (section & 1) == 1) put(s, pat, b_bell, 0, k_riser, 36, 16, -1);
        if (bar == 0) put(s, pat, b_bell, 0, p.sounds[role_bell], penta_note(p.key, (section & 1) ? 3 : 0, 5), 8, 0);
        if (bar == 2) put(s, pat, b_bell, 8, p.sounds[role_bell], penta_note(p.key, 4, 5), 4, -1);
    }
}

// ---- Performances ---------------------------------------------------------------------------

// The toggle state the performance has left, to decide which controls to fire.
struct Performance {
    AutomationRecord* rec;
    int tempo;
    int mute, auto_eq, short_mask, repeat, feedback, low_cut;
};

int64_t step_time(int tempo, int step) {
    // A sixteenth lasts 15 / tempo seconds = 150,000 / tempo units; fire just before the step.
    int64_t t = static_cast<int64_t>(step) * 150000 / tempo - 20;
    return t < 0 ? 0 : t;
}

void add_event(Performance* pf, int step, int id, int value) {
    AutomationRecord* r = pf->rec;
    if (r->event_count >= AUTOMATION_EVENTS) return;
    r->events[r->event_count++] = {id, value, step_time(pf->tempo, step)};
}

void fire(Performance* pf, int step, int id) { add_event(pf, step, id, control_kind(id)); }

// Flips the controls of `base` + track whose bits differ between `mask` and `want`.
void set_mask(Performance* pf, int step, int base, int* mask, int want) {
    for (int t = 0; t < 8; ++t)
        if (((*mask ^ want) >> t) & 1) fire(pf, step, base + t);
    *mask = want;
}

struct Scene {
    int pattern;
    int mute;
    int low_cut;
};

void store_scene(AutomationRecord* r, int m, const Scene& sc, int gain, bool memory_bar) {
    MemorySlot& mem = r->memories[m];
    std::memset(mem.toggles, 0, sizeof mem.toggles);
    for (int t = 0; t < 8; ++t) {
        if ((sc.mute >> t) & 1) mem.toggles[CONTROL_MUTES + t] = 1;
        if ((sc.low_cut >> t) & 1) mem.toggles[CONTROL_LOW_CUTS + t] = 1;
    }
    if (memory_bar) mem.toggles[CONTROL_MEMORY_BAR] = 1;
    mem.used = 1;
    mem.pattern = sc.pattern;
    mem.gain_db = gain;
}

void recall(Performance* pf, int step, int m, const Scene& sc) {
    fire(pf, step, CONTROL_MEMORIES_LOW + m);
    // A recall clears every mask, then fires the memory's toggles.
    pf->mute = sc.mute;
    pf->low_cut = sc.low_cut;
    pf->auto_eq = pf->short_mask = pf->repeat = pf->feedback = 0;
}

// A deck B performance: a tour of stored scenes with filter, echo and stutter moves, ending
// with every track playing and the song cycling through its patterns.
void write_performance(const Plan& p, int length, int gain, AutomationRecord* r, bool title_deck_a) {
    Performance pf{};
    pf.rec = r;
    pf.tempo = p.tempo;
    int drums = title_deck_a ? ((1 << a_kick) | (1 << a_snare) | (1 << a_hat)) : ((1 << b_shaker) | (1 << b_perc));
    int melody = title_deck_a ? ((1 << a_arp) | (1 << a_extra)) : ((1 << b_lead) | (1 << b_echo) | (1 << b_bell));
    int sections = std::max(1, length / 4);
    auto sec_pattern = [&](int k) { return (k % sections) * 4 % length; };

    Scene scenes[6] = {
        {0, melody | drums, 0},                                        // intro: pads and pluck
        {sec_pattern(1), title_deck_a ? 0 : (1 << b_echo), 0},         // theme
        {sec_pattern(2), 0, 0},                                        // everything
        {sec_pattern(0), drums, title_deck_a ? 0 : (1 << b_pad_low)},  // breakdown
        {sec_pattern(3), title_deck_a ? (1 << a_extra) : (1 << b_bell), 0},
        {0, 0, 0},
    };
    for (int m = 0; m < 6; ++m) store_scene(r, m, scenes[m], gain, title_deck_a);
    r->start_pattern = 0;
    r->start_gain_db = gain;

    // Start set: the intro's mutes (the title's deck A also locks its pattern, arms direct
    // pattern mode, picks modulator parts and turns the memory bar on).
    if (title_deck_a) {
        for (int id : {CONTROL_LOOP_LOCK, CONTROL_DIRECT_MODE, CONTROL_PARTS_A + 6, CONTROL_PARTS_B + 4, CONTROL_MEMORY_BAR})
            r->start_set[id] = 1;
    }
    for (int t = 0; t < 8; ++t)
        if ((scenes[0].mute >> t) & 1) r->start_set[CONTROL_MUTES + t] = 1;
    pf.mute = scenes[0].mute;

    int bar = 0;
    auto at = [&](int b) { return b * 16; };
    int fx_track = title_deck_a ? a_arp : b_pluck;
    int lead_track = title_deck_a ? a_extra : b_lead;

    // Intro: eight bars; on the title the locked pattern is stepped by its buttons. The drums
    // (on the title's deck A) or the shaker and the lead come in after two.
    if (title_deck_a) {
        for (int b = 2; b < 8; b += 2) fire(&pf, at(b), CONTROL_PATTERNS + (b / 2) % length);
        set_mask(&pf, at(2) + 1, CONTROL_MUTES, &pf.mute, pf.mute & ~drums);
    } else {
        set_mask(&pf, at(2), CONTROL_MUTES, &pf.mute, pf.mute & ~((1 << b_shaker) | (1 << lead_track)));
        set_mask(&pf, at(6), CONTROL_AUTO_EQS, &pf.auto_eq, 1 << fx_track);
    }
    bar = 8;
    // A track effect: echo, eighth-note feedback, the swept filter or one-sixteenth notes.
    auto effect = [&](int which, int** state) {
        static const int bases[4] = {CONTROL_REPEATS, CONTROL_FEEDBACKS, CONTROL_AUTO_EQS, CONTROL_DURATIONS};
        int* fields[4] = {&pf.repeat, &pf.feedback, &pf.auto_eq, &pf.short_mask};
        *state = fields[which];
        return bases[which];
    };
    int* state = nullptr;
    int rounds = 2;
    for (int round = 0; round < rounds; ++round) {
        // Theme: an effect on the lead for two bars, a stutter into the next scene.
        recall(&pf, at(bar), 1, scenes[1]);
        int base = effect(roll(3), &state);
        set_mask(&pf, at(bar + 4), base, state, *state | (1 << lead_track));
        if (round == 1) set_mask(&pf, at(bar + 2), CONTROL_FEEDBACKS, &pf.feedback, pf.feedback | (1 << fx_track));
        set_mask(&pf, at(bar + 6), base, state, *state & ~(1 << lead_track));
        fire(&pf, at(bar + 7), CONTROL_RETRIGGER_QUARTER);
        bar += 8;
        // Everything: an effect on the arp or pluck, a two-bar pattern hold, the filter sweep.
        recall(&pf, at(bar), 2, scenes[2]);
        base = effect(roll(4), &state);
        set_mask(&pf, at(bar + 2), base, state, 1 << fx_track);
        set_mask(&pf, at(bar + 4), base, state, 0);
        fire(&pf, at(bar + 4), CONTROL_LOOP_LOCK);
        fire(&pf, at(bar + 6), CONTROL_LOOP_LOCK);
        set_mask(&pf, at(bar + 6), CONTROL_AUTO_EQS, &pf.auto_eq, 1 << (title_deck_a ? a_chord_high : b_pad_high));
        bar += 8;
        // Breakdown, four bars, with a cut-up between two patterns in its last bar.
        recall(&pf, at(bar), 3, scenes[3]);
        set_mask(&pf, at(bar + 2), CONTROL_MUTES, &pf.mute, pf.mute & ~(1 << (title_deck_a ? a_hat : b_shaker)));
        int mode = chance(50) ? CONTROL_HALF_NOTE_MODE : CONTROL_QUARTER_NOTE_MODE;
        fire(&pf, at(bar + 3), CONTROL_PARTS_B + 1 + roll(3));
        fire(&pf, at(bar + 3), mode);
        fire(&pf, at(bar + 4) - 2, mode);
        bar += 4;
        // Second theme, four or eight bars.
        int length2 = chance(50) ? 8 : 4;
        recall(&pf, at(bar), 4, scenes[4]);
        set_mask(&pf, at(bar + length2 / 2), CONTROL_MUTES, &pf.mute, 0);
        set_mask(&pf, at(bar + length2 - 2), CONTROL_FEEDBACKS, &pf.feedback, 1 << lead_track);
        bar += length2;
    }
    // Finale: everything, effects off, the song cycling through all its patterns.
    recall(&pf, at(bar), 5, scenes[5]);
    set_mask(&pf, at(bar + 8), CONTROL_REPEATS, &pf.repeat, 1 << fx_track);
    set_mask(&pf, at(bar + 16), CONTROL_REPEATS, &pf.repeat, 0);
    // Moves were written scene by scene; play them in time order, same-time moves as written.
    std::stable_sort(r->events, r->events + r->event_count,
                     [](const AutomationEvent& x, const AutomationEvent& y) { return x.time < y.time; });
}

// ---- Records and their images -----------------------------------------------------------------

template <typename Record>
std::vector<uint8_t> image_bytes(const Record& r) {
    std::vector<uint8_t> b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

// A silent song. `field4`: the unread word of every event holds 44,100 (songs 1 to 5).
std::unique_ptr<Song> new_song(int tempo, int length, int gain, bool field4) {
    auto s = std::make_unique<Song>();
    construct_song(s.get());
    s->tempo = tempo;
    s->length = length;
    s->gain_db = gain;
    if (field4)
        for (Pattern& p : s->patterns)
            for (NoteEvent& e : p.events) e.unused_rate = 44100;
    return s;
}

std::unique_ptr<AutomationRecord> new_automation() {
    auto r = std::make_unique<AutomationRecord>();
    construct_automation_record(r.get());
    return r;
}

}  // namespace

SongKey song_key(int number) {
    const Key k = make_plan(number).key;
    SongKey key{k.root, 0};
    for (int i = 0; i < 7; ++i) key.pitch_classes |= uint16_t(1u << ((k.root + k.scale[i]) % 12));
    return key;
}

void song_roles(int number, SongRole out[k_measured_roles]) {
    const Plan p = make_plan(number);
    const bool level_lead = !p.deck_b;
    out[0] = {"kick", 1 << a_kick, 0, 0};
    out[1] = {"snare", 1 << a_snare, 0, 0};
    out[2] = {"bass", 1 << a_bass, 0, 0};
    out[3] = {"hats", 1 << a_hat, 0, 0};
    out[4] = {"lead", uint16_t(level_lead ? 1 << a_extra : (1 << (8 + b_lead)) | (1 << (8 + b_echo))), 0, 0};
    out[5] = {"pads", uint16_t(level_lead ? 0 : (1 << (8 + b_pad_low)) | (1 << (8 + b_pad_high))),
              (1 << a_chord_low) | (1 << a_chord_high),
              p.sounds[role_pad].instrument};
}

void generate_song_resources(std::vector<SongResource>* out) {
    out->clear();
    for (int n = 0; n <= 11; ++n) {
        Plan p = make_plan(n);
        const bool full_set = p.deck_b;
        auto a = new_song(p.tempo, p.length_a, p.gain_a, !p.deck_b);
        write_song_a(p, a.get());
        if (full_set) {
            // Deck A's levels: echoes on the arp, feedback on the bell.
            a->repeat_delay_mask = (n & 1) ? (1 << a_arp) : 0;
            a->feedback_delay_mask = 1 << a_extra;
        }
        char name[32];
        std::snprintf(name, sizeof name, "SONG%d", n);
        out->push_back({name, false, image_bytes(*a)});
        if (!full_set) continue;

        auto b = new_song(p.tempo, p.length_b, p.gain_b, false);
        write_song_b(p, b.get());
        // Its performance clears the header masks at song start.
        if (n == 7) b->mute_mask = 0xff;
        std::snprintf(name, sizeof name, "SONG%dB", n);
        out->push_back({name, false, image_bytes(*b)});

        auto ra = new_automation();
        if (n == 0) write_performance(p, p.length_a, p.gain_a, ra.get(), true);
        std::snprintf(name, sizeof name, "SONG%d_AUT", n);
        out->push_back({name, true, image_bytes(*ra)});

        auto rb = new_automation();
        write_performance(p, p.length_b, p.gain_b, rb.get(), false);
        std::snprintf(name, sizeof name, "SONG%d_AUTB", n);
        out->push_back({name, true, image_bytes(*rb)});
    }
}

}  // namespace songgen
