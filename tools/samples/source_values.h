// Fixed 16-bit values of the oscillator sources: the oscillators read table numbers, ratios,
// parameters and re-pitch steps at fixed byte offsets of their source sample, so each source
// nudges the samples at those offsets to the nearest values with the wanted remainders.
#pragma once

#include <cstdint>
#include <vector>

namespace samplegen {

// What an oscillator source asks of its fixed values. S(n) is the 16-bit sample at byte n,
// L(f) and R(f) the left and right samples of frame f.
struct SourceValues {
    int table1, table2;                    // bank tables
    int param1, param2, param3;            // remainders mod 13, 15, 17 (signed when exact)
    int ratio1, ratio2, ratio3;            // |S(128)|, |S(258)|, |S(512)| rem 16
    int rot1;                              // S(1026) rem 13
    int scratch_table;                     // |S(258)| rem 128
    int table_at_param2;                   // |S(1024)| rem 128
    int step_tables[8];                    // |L(128 + 4k)| and |R(128 + 4k)| rem 128
    int bank_steps[12];                    // semitone steps of the bank arpeggios, frame 17k / 13k
    const int* pitch_steps;                // semitones at S(256 n), n = 1.. (rem 24)
    int pitch_step_count;
    const int* choices;                    // chooser values at R(96 + k), rem 7
    int choice_count;
    bool exact;                            // signed parameters and every rule (quiet pre-roll)
    bool keep_dc;                          // the offset is part of the sound
    bool odd_right;                        // every right sample odd but the silent tail
};

// Minor pentatonic arpeggio over two octaves; rem 12 stays in the scale.
extern const int k_arp_steps[16];
// Chooser values: builders at the note, its octaves and its twelfth; never the 5x step.
extern const int k_choice_steps[16];

// The values shared by every source; each source changes what it needs.
SourceValues default_source_values();
// `pattern` repeated to `count` values.
std::vector<int> repeated(const int* pattern, int pattern_count, int count);
// Writes the values into the interleaved 16-bit frames (byte offsets count from the first
// frame): the nearest value within 4,096 of the sample's own for an exact source, within 512
// otherwise. With `odd_right` the right samples are made odd first (away from zero), so the
// bank types, which move to a new column when the right sample at a cycle start is even,
// stay on column 0 but where a fixed value falls.
void apply_source_values(std::vector<int16_t>& data, const SourceValues& v);

}  // namespace samplegen
