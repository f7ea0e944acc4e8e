// Fixed 16-bit values of the oscillator sources.
#include "tools/samples/source_values.h"

#include <algorithm>
#include <cstdlib>

#include "tools/samples/wave_file.h"

namespace samplegen {

const int k_arp_steps[16] = {0, 7, 12, 15, 19, 15, 12, 7, 3, 10, 12, 22, 19, 15, 12, 7};
const int k_choice_steps[16] = {0, 3, 1, 6, 0, 4, 2, 3, 1, 0, 6, 3, 2, 4, 0, 1};

namespace {

// A wanted remainder of a 16-bit value: |v| rem m = r (absolute) or v rem m = r (signed,
// C++ remainder, so a negative r needs a negative v).
struct ValueRule {
    int byte_offset;
    int modulus;
    int remainder;
    bool absolute;
    int priority;  // smallest first; lower priorities are dropped when no value meets them all
};

struct RuleSet {
    std::vector<ValueRule> rules;
};

void add_rule(RuleSet& set, int byte_offset, int modulus, int remainder, bool absolute, int priority) {
    set.rules.push_back(ValueRule{byte_offset, modulus, remainder, absolute, priority});
}

bool meets(int v, const ValueRule& r) {
    if (r.absolute) return std::abs(v) % r.modulus == r.remainder;
    return v % r.modulus == r.remainder;
}

// The value nearest `natural` (within `radius`) that meets the rules; rules of the lowest
// priority are dropped until one exists. Returns false when even the first priority fails.
bool pick_value(int natural, std::vector<ValueRule> rules, int radius, int* out) {
    std::stable_sort(rules.begin(), rules.end(),
                     [](const ValueRule& a, const ValueRule& b) { return a.priority < b.priority; });
    while (!rules.empty()) {
        for (int d = 0; d <= radius; ++d) {
            for (int sgn = 0; sgn < 2; ++sgn) {
                int v = sgn == 0 ? natural + d : natural - d;
                if (v < -32767 || v > 32767) continue;
                bool ok = true;
                for (const ValueRule& r : rules) ok = ok && meets(v, r);
                if (ok) {
                    *out = v;
                    return true;
                }
            }
        }
        int worst = rules.back().priority;
        while (!rules.empty() && rules.back().priority == worst) rules.pop_back();
    }
    return false;
}

// Writes the rule values into the 16-bit frames (byte offsets count from the first frame).
void apply_rules(std::vector<int16_t>& data, const RuleSet& set, int radius) {
    std::vector<int> offsets;
    for (const ValueRule& r : set.rules) offsets.push_back(r.byte_offset);
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    for (int off : offsets) {
        std::vector<ValueRule> here;
        for (const ValueRule& r : set.rules)
            if (r.byte_offset == off) here.push_back(r);
        size_t index = size_t(off / 2);
        int v = 0;
        if (index < data.size() && pick_value(data[index], here, radius, &v)) data[index] = int16_t(v);
    }
}

// Byte offsets read by the oscillators (frame f, left = 4f, right = 4f + 2).
constexpr int k_at_table1 = 128;   // T1, and the first ratio parameter
constexpr int k_at_table2 = 256;   // T2, and the first re-pitch of the spectrum arpeggios
constexpr int k_at_ratio2 = 258;   // second ratio parameter, a scratch table
constexpr int k_at_ratio3 = 512;   // third ratio parameter, bank re-pitch tables start here
constexpr int k_at_param1 = 514;   // standard first parameter, chooser start
constexpr int k_at_param2 = 1024;  // standard second parameter
constexpr int k_at_rot1 = 1026;    // first rotation parameter of the warped rotation
constexpr int k_at_param3 = 2050;  // standard third parameter

RuleSet source_rules(const SourceValues& v) {
    RuleSet s;
    int lo = v.exact ? 0 : 1;  // the spectrum sources take their values where they fall
    add_rule(s, k_at_table1, 128, v.table1, true, 0);
    add_rule(s, k_at_table1, 16, v.ratio1, true, 1);
    add_rule(s, k_at_table2, 128, v.table2, true, 1);
    add_rule(s, k_at_ratio2, 16, v.ratio2, true, lo);
    add_rule(s, k_at_ratio2, 128, v.scratch_table, true, 2);
    add_rule(s, k_at_ratio3, 16, v.ratio3, true, lo);
    add_rule(s, k_at_param1, 13, v.exact ? v.param1 : std::abs(v.param1), !v.exact, 0);
    add_rule(s, k_at_param2, 15, v.exact ? v.param2 : std::abs(v.param2), !v.exact, 0);
    add_rule(s, k_at_param3, 17, v.exact ? v.param3 : std::abs(v.param3), !v.exact, 0);
    if (v.exact) add_rule(s, k_at_param2, 128, v.table_at_param2, true, 1);
    add_rule(s, k_at_rot1, 13, v.exact ? v.rot1 : std::abs(v.rot1), !v.exact, lo);
    if (v.exact) {
        // Tables of the bank arpeggios: L(128 + 4k) and R(128 + 4k).
        for (int k = 0; k < 8; ++k) {
            add_rule(s, (128 + 4 * k) * 4, 128, v.step_tables[k], true, k == 0 ? 1 : 0);
            add_rule(s, (128 + 4 * k) * 4 + 2, 128, v.step_tables[(k + 3) % 8], true, 1);
        }
        // Re-pitch steps of the bank types: left samples of frames 17k and 13k.
        for (int k = 1; k < 8; ++k) add_rule(s, 17 * k * 4, 36, v.bank_steps[k], true, 0);
        for (int k = 1; k < 4; ++k) add_rule(s, 13 * k * 4, 36, v.bank_steps[8 + k], true, 0);
        add_rule(s, 0, 36, 0, true, 0);
    }
    for (int n = 0; n < v.pitch_step_count; ++n)
        add_rule(s, 256 * (n + 1), 24, v.pitch_steps[n], true, -1);
    for (int k = 0; k < v.choice_count; ++k) add_rule(s, (96 + k) * 4 + 2, 7, v.choices[k], true, 0);
    return s;
}

}  // namespace

SourceValues default_source_values() {
    SourceValues v{};
    v.table1 = 48;  // harmonics 1, 3 and 5
    v.table2 = 16;
    v.param1 = 5;
    v.param2 = 4;
    v.param3 = 6;
    v.ratio1 = 48 % 16;
    v.ratio2 = 9;
    v.ratio3 = 4;
    v.rot1 = 3;
    v.scratch_table = 80;
    v.table_at_param2 = 80;
    // The first table shares its value with the third ratio parameter (4 = 36 rem 16).
    static const int tables[8] = {36, 16, 80, 36, 48, 27, 16, 8};
    static const int steps[12] = {0, 7, 12, 3, 15, 10, 19, 22, 0, 12, 7, 19};
    for (int k = 0; k < 8; ++k) v.step_tables[k] = tables[k];
    for (int k = 0; k < 12; ++k) v.bank_steps[k] = steps[k];
    v.pitch_steps = nullptr;
    v.pitch_step_count = 0;
    v.choices = nullptr;
    v.choice_count = 0;
    v.exact = false;
    v.keep_dc = false;
    v.odd_right = false;
    return v;
}

std::vector<int> repeated(const int* pattern, int pattern_count, int count) {
    std::vector<int> out(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) out[size_t(i)] = pattern[i % pattern_count];
    return out;
}

void apply_source_values(std::vector<int16_t>& data, const SourceValues& v) {
    if (v.odd_right)
        for (size_t i = 1; i + 2 * k_silent_tail < data.size(); i += 2)
            if (data[i] % 2 == 0) data[i] = int16_t(data[i] < 0 ? data[i] - 1 : data[i] + 1);
    apply_rules(data, source_rules(v), v.exact ? 4096 : 512);
}

}  // namespace samplegen
