// Voice life (start, reset, idle) and the frame generator.
#include "audio/voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "math/float_convert.h"
#include "audio/deck.h"
#include "audio/formula_osc.h"

namespace {

inline bool is_type(int32_t type, SoundType kind) { return type == static_cast<int32_t>(kind); }
inline bool is_type_in(int32_t type, SoundType first, SoundType last) {
    return type >= static_cast<int32_t>(first) && type <= static_cast<int32_t>(last);
}
// Types that rebuild a wave cycle at cycle starts, and the per-frame formula types.
inline bool is_cycle_type(int32_t type) {
    return is_type_in(type, SoundType::spectrum_history_4, SoundType::chooser_b_quarters);
}
inline bool is_formula_type(int32_t type) { return is_type_in(type, SoundType::triple_sine, SoundType::feedback_product); }
inline bool has_envelope(int32_t type) {
    return is_type(type, SoundType::bank_walk_envelope) || is_type(type, SoundType::bank_envelope);
}

// Whether an oscillator makes the voice's frames (over the faded sample, for most types).
inline bool voice_oscillates(const Voice* v) {
    return v->note_hz > 0 && !is_type(v->sound_type, SoundType::plain) && v->sample_bytes > 1024;
}

// Frequency in Hz of a note number; a note outside the table has no pitch (the plain sample).
int32_t note_frequency(int32_t note) {
    if (note < 0 || note >= NOTE_TABLE_SIZE) return 0;
    return note_table[note];
}

// Truncates toward zero and keeps the low 16 bits. On x86 the conversion instruction
// itself, without the range test (it gives the same minimum out of range).
inline int16_t to_int16(double x) {
#if defined(__SSE2__)
    if (!__builtin_constant_p(x)) return static_cast<int16_t>(_mm_cvttsd_si32(_mm_set_sd(x)));
#endif
    return static_cast<int16_t>(truncate_to_int32(x));
}

}  // namespace

void start_voice(Voice* voice, const int16_t* samples, int32_t play_bytes, float volume,
                 int32_t start_byte, uint8_t half_speed, int32_t note, int32_t sound_type,
                 int32_t bytes_per_32nd, int32_t track_index, int32_t sample_bytes,
                 uint8_t repeat_send, uint8_t feedback_send) {
    if (samples == nullptr || play_bytes == 0) return;
    voice->sample_bytes = sample_bytes;
    voice->note = note;
    voice->note_hz = voice->current_hz = note_frequency(note);
    voice->samples = samples;
    voice->volume = volume;
    voice->sound_type = sound_type;
    voice->track_index = track_index;
    voice->half_speed = half_speed;
    voice->repeat_send = repeat_send;
    voice->feedback_send = feedback_send;
    voice->active = 1;
    voice->done = 0;
    voice->length_frames = voice->remaining = play_bytes / 4;
    voice->start_frame = start_byte / 4;
    voice->frames_per_16th = bytes_per_32nd / 2;
    voice->position = voice->phase_offset = voice->tick_count = 0;
    voice->cycle_count = voice->repick_count = 0;
    voice->last_phase = 0.0f;
    voice->boundary_due = 0;
    voice->envelope = 0.0f;
    voice->output = {0, 0};
    WaveCycle* c = &voice->cycle;
    c->last_variant = -1;
    c->scratch_build = c->crossfade = c->crossfade_curve = 0;
    c->fade = 1.0f;
    c->fade_step = 0.3f;
    std::memset(c->history_re, 0, sizeof c->history_re);
    std::memset(c->history_im, 0, sizeof c->history_im);
}

Voice* reset_voice(Voice* voice) {
    const int32_t remaining = voice->remaining;
    const int32_t start_frame = voice->start_frame;
    WaveCycle kept = voice->cycle;
    std::memset(voice, 0, sizeof *voice);
    voice->remaining = remaining;
    voice->start_frame = start_frame;
    WaveCycle* c = &voice->cycle;
    std::memcpy(c->points, kept.points, sizeof c->points);
    std::memcpy(c->stored, kept.stored, sizeof c->stored);
    std::memcpy(c->previous, kept.previous, sizeof c->previous);
    std::memcpy(c->spectrum_re, kept.spectrum_re, sizeof c->spectrum_re);
    std::memcpy(c->spectrum_im, kept.spectrum_im, sizeof c->spectrum_im);
    c->scratch_build = kept.scratch_build;
    c->crossfade = kept.crossfade;
    c->crossfade_curve = kept.crossfade_curve;
    c->fade = kept.fade;
    c->fade_step = kept.fade_step;
    c->last_variant = -1;
    return voice;
}

void return_voice_to_idle(Voice* voice) {
    voice->length_frames = voice->sample_bytes = voice->position = voice->phase_offset = 0;
    voice->start_frame = 0;
    voice->volume = 0.0f;
    voice->tick_count = voice->note_hz = voice->current_hz = voice->note = 0;
    voice->sound_type = voice->cycle_count = voice->repick_count = voice->track_index = 0;
    voice->last_phase = 0.0f;
    voice->boundary_due = 0;
    voice->frames_per_16th = 0;
    voice->envelope = 0.0f;
    voice->repeat_send = voice->feedback_send = 0;
    voice->samples = nullptr;
    voice->output = {0, 0};
    voice->done = voice->active = voice->half_speed = 0;
}

namespace {

constexpr int32_t RATE = 44100;
constexpr float TURN = 6.283f;

// Smoothing length of each oscillator sound type (1..52).
constexpr uint8_t SMOOTHING[53] = {
    1,                                    // 0 (unused)
    8, 4, 2, 8, 4, 4, 3, 2, 2, 2,         // 1..10
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1,         // 11..20
    1, 4, 3, 2, 2, 8, 8, 8, 4, 4,         // 21..30
    4, 4, 4, 4, 4, 8, 4, 4, 4, 2,         // 31..40
    2, 2, 2, 6, 4, 4, 4, 16, 32, 3,       // 41..50
    6, 4};                                // 51..52

inline int16_t wrap16(int32_t x) { return static_cast<int16_t>(x); }

// S(n): the 16-bit value at byte n of the instrument; 0 outside it.
inline int32_t sample_word(const Voice* v, int32_t byte) {
    if (byte < 0 || byte > v->sample_bytes - 2) return 0;
    return v->samples[byte / 2];
}
inline int32_t frame_left(const Voice* v, int32_t frame) { return sample_word(v, frame * 4); }
inline int32_t frame_right(const Voice* v, int32_t frame) { return sample_word(v, frame * 4 + 2); }
inline int32_t current_frame(const Voice* v) { return v->start_frame + v->position; }

// The 128 frames from `frame`, padded with silence past the end of the instrument.
const int16_t* block_at(const Voice* v, int32_t frame, int16_t* scratch) {
    if (frame >= 0 && int64_t(frame + WAVE_POINTS) * 4 <= v->sample_bytes) return v->samples + 2 * frame;
    for (int j = 0; j < WAVE_POINTS; ++j) {
        scratch[2 * j] = static_cast<int16_t>(frame_left(v, frame + j));
        scratch[2 * j + 1] = static_cast<int16_t>(frame_right(v, frame + j));
    }
    return scratch;
}

inline int32_t clamp_int(int32_t x, int32_t lo, int32_t hi) { return x < lo ? lo : (x > hi ? hi : x); }

inline int32_t table_t1(const Voice* v) { return std::abs(sample_word(v, 128)) % 128; }
inline int32_t table_t2(const Voice* v) { return std::abs(sample_word(v, 256)) % 128; }

// Writes a mono oscillator value into the two channels in opposite phase; the sign
// alternates with the track's parity.
inline void write_with_polarity(Voice* v, int32_t left, int32_t right) {
    if ((v->track_index & 1) == 0)
        v->output = {wrap16(left), wrap16(-right)};
    else
        v->output = {wrap16(-left), wrap16(right)};
}

// Smoothing over N slots; N known to the compiler (0: taken from n) leaves no division.
template <int N>
void smooth_and_write_n(Voice* v, int16_t s, int n = N) {
    const int len = N > 0 ? N : n;
    const int slot = v->position % len;
    v->smoothing_ring[slot][0] = s;
    v->smoothing_ring[slot][1] = s;
    int32_t left = 0, right = 0;
    for (int i = 0; i < len; ++i) {
        left += v->smoothing_ring[i][0];
        right += v->smoothing_ring[i][1];
    }
    write_with_polarity(v, left / len, right / len);
}

void smooth_and_write(Voice* v, int16_t s, int n) {
    switch (n) {
        case 1: smooth_and_write_n<1>(v, s); break;
        case 2: smooth_and_write_n<2>(v, s); break;
        case 3: smooth_and_write_n<3>(v, s); break;
        case 4: smooth_and_write_n<4>(v, s); break;
        case 6: smooth_and_write_n<6>(v, s); break;
        case 8: smooth_and_write_n<8>(v, s); break;
        case 16: smooth_and_write_n<16>(v, s); break;
        case 32: smooth_and_write_n<32>(v, s); break;
        default: smooth_and_write_n<0>(v, s, n); break;
    }
}

inline int16_t scale16(int16_t x, float g) { return to_int16(static_cast<float>(x) * g); }

void step_envelope(Voice* v) {
    const int32_t f = current_frame(v);
    const float x = static_cast<float>(std::abs(frame_left(v, f)) + std::abs(frame_right(v, f))) / 65536.0f;
    const float d = std::fabs(x - v->envelope);
    if (x > v->envelope)
        v->envelope += d * d * d;
    else
        v->envelope -= d * d * d;
    v->envelope = v->envelope < 0.0f ? 0.0f : (v->envelope > 1.0f ? 1.0f : v->envelope);
}

void rebuild_from_spectrum(Voice* v, int history) {
    int16_t scratch[2 * WAVE_POINTS];
    rebuild_cycle_from_spectrum(&v->cycle, block_at(v, current_frame(v), scratch), history);
}

// New pitch within `width` semitones of the note, read from instrument value s.
void repitch(Voice* v, int32_t s, int32_t width, float* phase) {
    v->current_hz = note_frequency((std::abs(s) % width + v->note) % 142);
    v->phase_offset = -v->position;
    *phase = 0.0f;
}

inline bool is_bank_repitch(int32_t type) { return is_type_in(type, SoundType::bank_repitch_a, SoundType::bank_repitch_f); }
inline bool is_chooser(int32_t type) {
    return is_type_in(type, SoundType::chooser_a_sixteenths, SoundType::chooser_a_eighths) ||
           is_type_in(type, SoundType::chooser_b_curve_eighths, SoundType::chooser_b_quarters);
}
inline bool is_repitched(int32_t type) {
    return is_type_in(type, SoundType::repitch_within_12, SoundType::repitch_within_24) || is_bank_repitch(type);
}

// Whether a sound type has a note-length boundary (see boundary_period).
bool has_boundary(int32_t type) {
    return is_type_in(type, SoundType::spectrum_sixteenths, SoundType::repitch_within_24) || is_bank_repitch(type);
}

// Period in frames of the note-length boundary tested before the cycle start; 0 = none.
int32_t boundary_period(const Voice* v) {
    const int32_t f16 = v->frames_per_16th;
    using T = SoundType;
    switch (static_cast<T>(v->sound_type)) {
        case T::spectrum_sixteenths: return f16;
        case T::spectrum_eighths: case T::repitch_within_12: case T::repitch_within_24: return 2 * f16;
        case T::bank_repitch_a: case T::bank_repitch_d: case T::bank_repitch_e: case T::bank_repitch_f: return f16 / 4;
        case T::bank_repitch_b: case T::bank_repitch_c: return f16 / 8;
        default: return 0;
    }
}

// Period of the chooser types' re-pick, tested after the cycle start.
int32_t chooser_period(const Voice* v) {
    const int32_t f16 = v->frames_per_16th;
    using T = SoundType;
    switch (static_cast<T>(v->sound_type)) {
        case T::chooser_a_sixteenths: return f16;
        case T::chooser_a_eighths: case T::chooser_b_curve_eighths: case T::chooser_b_eighths: return 2 * f16;
        case T::chooser_b_curve_quarters: case T::chooser_b_quarters: return 4 * f16;
        default: return 0;
    }
}

struct ChooserEntry {
    CycleBuilder build;
    float growth;
};

// The types whose cycle start runs one formula builder with the standard arguments.
struct FormulaCycleRow {
    SoundType type;
    ChooserEntry entry;
};
constexpr FormulaCycleRow FORMULA_CYCLE_ROWS[] = {
    {SoundType::ratio_drop, {build_ratio_drop_cycle, 0.0f}},
    {SoundType::sine_cosine, {build_sine_cosine_cycle, 0.0f}},
    {SoundType::sine_product, {build_sine_product_cycle, 0.0f}},
    {SoundType::scaled_sine_product, {build_scaled_sine_product_cycle, 0.0f}},
    {SoundType::rotation_root, {build_rotation_root_cycle, 0.0f}},
    {SoundType::rotation, {build_rotation_cycle, 0.0f}},
    {SoundType::rotation_walk, {build_rotation_walk_cycle, 0.0f}},
    {SoundType::modular, {build_modular_cycle, 0.0f}},
    {SoundType::modular_smooth, {build_modular_cycle, 0.0f}},
    {SoundType::modular_root, {build_modular_root_cycle, 0.0f}},
    {SoundType::slow_modular_root, {build_slow_modular_root_cycle, 0.0f}},
    {SoundType::remainder, {build_remainder_cycle, 0.1f}},
    {SoundType::remainder_smooth, {build_remainder_cycle, 0.1f}},
    {SoundType::nested_cosine, {build_nested_cosine_cycle, 0.0f}},
    {SoundType::nested_cosine_growth, {build_nested_cosine_growth_cycle, 0.1f}},
    {SoundType::slow_pulse, {build_slow_pulse_cycle, 0.0f}},
    {SoundType::pulse, {build_pulse_cycle, 0.0f}},
    {SoundType::drifting_pulse, {build_drifting_pulse_cycle, 0.0f}},
};
// The same rows by type number; other types hold no builder.
constexpr auto FORMULA_CYCLES = [] {
    std::array<ChooserEntry, 53> table{};
    for (const FormulaCycleRow& row : FORMULA_CYCLE_ROWS) table[static_cast<size_t>(row.type)] = row.entry;
    return table;
}();

const ChooserEntry CHOOSER_A[7] = {
    {build_sine_product_cycle, 0.0f},   {build_scaled_sine_product_cycle, 0.0f},
    {build_sine_product_cycle, 0.0f},   {build_remainder_cycle, 0.1f},
    {build_remainder_cycle, 0.3f},      {build_remainder_cycle, 0.1f},
    {build_slow_modular_root_cycle, 0.0f}};
const ChooserEntry CHOOSER_B[7] = {
    {build_nested_cosine_cycle, 0.0f},  {build_modular_cycle, 0.0f},
    {build_modular_root_cycle, 0.0f},   {build_pulse_cycle, 0.0f},
    {build_nested_cosine_growth_cycle, 0.3f}, {build_slow_pulse_cycle, 0.0f},
    {build_drifting_pulse_cycle, 0.0f}};
const float MULTIPLIERS_A[7] = {1.0f, 1.0f, 1.0f, 2.0f, 3.0f, 5.0f, 0.5f};
const float MULTIPLIERS_B[7] = {1.0f, 1.0f, 0.5f, 2.0f, 3.0f, 2.0f, 0.5f};
const float MULTIPLIERS_B_CURVE_QUARTERS[7] = {1.0f, 0.5f, 1.0f, 2.0f, 3.0f, 0.25f, 0.5f};
const float MULTIPLIERS_B_QUARTERS[7] = {1.0f, 1.0f, 0.5f, 2.0f, 3.0f, 2.0f, 1.0f};

// The chooser's selection for the current re-pick count.
int32_t chooser_selection(const Voice* v) {
    const int32_t type = v->sound_type;
    const int32_t k = v->repick_count;
    const int32_t base = is_type(type, SoundType::chooser_b_quarters) ? 386 : 514;
    int32_t sel = std::abs(sample_word(v, base + 4 * (k % 128))) % 7;
    const bool narrow_first = is_type_in(type, SoundType::chooser_a_sixteenths, SoundType::chooser_a_eighths) ||
                              is_type_in(type, SoundType::chooser_b_curve_eighths, SoundType::chooser_b_curve_quarters);
    if (k == 0 && narrow_first) sel %= 3;
    return sel;
}

float chooser_frequency(const Voice* v, int32_t sel) {
    const float* mult = MULTIPLIERS_A;
    using T = SoundType;
    switch (static_cast<T>(v->sound_type)) {
        case T::chooser_b_curve_eighths: case T::chooser_b_eighths: mult = MULTIPLIERS_B; break;
        case T::chooser_b_curve_quarters: mult = MULTIPLIERS_B_CURVE_QUARTERS; break;
        case T::chooser_b_quarters: mult = MULTIPLIERS_B_QUARTERS; break;
        default: break;
    }
    return static_cast<float>(clamp_int(v->note_hz, 20, 1000)) * mult[sel];
}

void set_chooser_crossfade(Voice* v) {
    WaveCycle* c = &v->cycle;
    using T = SoundType;
    switch (static_cast<T>(v->sound_type)) {
        case T::chooser_b_curve_eighths: case T::chooser_b_curve_quarters: c->crossfade = 1; c->crossfade_curve = 1; break;
        case T::chooser_b_eighths: c->crossfade = 1; c->crossfade_curve = 0; c->fade_step = 0.01f; break;
        case T::chooser_b_quarters: c->crossfade = 1; c->crossfade_curve = 0; c->fade_step = 0.005f; break;
        default: break;
    }
}

// Bank types with re-pitch (bank_repitch_a to _f), a row each: table and column of the
// boundary load for count k.
struct BankRepitchRule {
    int32_t position_zero_byte;  // table source at position 0: |S(byte)| rem 128
    int32_t m, j, w;
};
const BankRepitchRule BANK_REPITCH[6] = {
    {1024, 4, 17, 24}, {512, 4, 13, 24}, {512, 2, 13, 24},
    {512, 4, 13, 36},  {512, 4, 17, 36}, {1024, 8, 17, 36}};

const BankRepitchRule& bank_repitch_rule(int32_t type) {
    return BANK_REPITCH[type - static_cast<int32_t>(SoundType::bank_repitch_a)];
}

void load_bank_boundary(Voice* v, int32_t k) {
    WaveCycle* c = &v->cycle;
    const int32_t pos0_table = std::abs(sample_word(v, bank_repitch_rule(v->sound_type).position_zero_byte)) % 128;
    using T = SoundType;
    switch (static_cast<T>(v->sound_type)) {
        case T::bank_repitch_a: case T::bank_repitch_f: load_bank_column(c, pos0_table, v->cycle_count); break;
        case T::bank_repitch_b: load_bank_column(c, std::abs(frame_left(v, 128 + 4 * k)) % 128, 0); break;
        case T::bank_repitch_c: load_bank_column(c, std::abs(frame_left(v, 128 + 4 * k)) % 128, v->cycle_count); break;
        case T::bank_repitch_d: load_bank_column(c, std::abs(frame_left(v, 128 + 4 * k)) % 128, k); break;
        case T::bank_repitch_e: load_bank_column(c, std::abs(frame_right(v, 128 + 4 * k)) % 128, 4 * k); break;
        default: break;
    }
}

// Rebuilds the cycle at a cycle start, by the sound type's rule.
void start_cycle(Voice* v, float* phase) {
    WaveCycle* c = &v->cycle;
    const int32_t type = v->sound_type;
    const int32_t pos = v->position;
    const int32_t q1 = sample_word(v, 514), q2 = sample_word(v, 1024), q3 = sample_word(v, 2050);
    bool count = true;
    using T = SoundType;
    switch (static_cast<T>(type)) {
        case T::spectrum_history_4: case T::spectrum_history_2: case T::spectrum_single: {
            const bool single = type == static_cast<int32_t>(T::spectrum_single);
            const int32_t k = clamp_int(v->note_hz / (single ? 128 : 32), 1, 4096);
            const int history = single ? 1 : (type == static_cast<int32_t>(T::spectrum_history_4) ? 4 : 2);
            if (v->cycle_count % (k + 1) == 0 || pos == 0) rebuild_from_spectrum(v, history);
            break;
        }
        case T::spectrum_sixteenths: case T::spectrum_eighths: case T::repitch_within_12: case T::repitch_within_24: {
            const T t = static_cast<T>(type);
            const int history = t == T::spectrum_eighths ? 2 : (t == T::repitch_within_24 ? 3 : 4);
            if (pos == 0) rebuild_from_spectrum(v, history);
            if (v->boundary_due) {
                v->boundary_due = 0;
                rebuild_from_spectrum(v, history);
                if (is_repitched(type)) {
                    v->repick_count++;
                    repitch(v, sample_word(v, 256 * v->repick_count), t == T::repitch_within_12 ? 12 : 24, phase);
                }
            }
            break;
        }
        case T::bank_walk: case T::bank_walk_envelope:
            count = false;
            if (pos == 0) {
                load_bank_column(c, table_t1(v), 0);
            } else if (frame_right(v, current_frame(v)) % 2 == 0) {
                load_bank_column(c, table_t1(v), v->cycle_count);
                v->cycle_count += 3;
            }
            if (has_envelope(type)) step_envelope(v);
            break;
        case T::bank_level: {
            count = false;
            int32_t column = 0;
            if (pos != 0) {
                const int32_t q = current_frame(v) / 441;
                column = ((std::abs(frame_left(v, q)) + std::abs(frame_right(v, q))) / 64) % 1024;
            }
            load_bank_column(c, table_t1(v), column);
            break;
        }
        case T::bank_product:
            count = false;
            if (pos == 0) {
                load_bank_column_product(c, table_t1(v), 0, table_t2(v), 1023);
            } else if (frame_right(v, current_frame(v)) % 2 == 0) {
                const int32_t col = v->cycle_count;
                load_bank_column_product(c, table_t1(v), col, table_t2(v), 1023 - col);
                v->cycle_count += 3;
            }
            break;
        case T::bank_envelope:
            count = false;
            step_envelope(v);
            load_bank_column(c, table_t1(v), pos == 0 ? 0 : truncate_to_int32(v->envelope * 1024.0f));
            break;
        case T::ratio:
            build_ratio_cycle(c, pos, 0.0f, std::abs(sample_word(v, 128)), std::abs(sample_word(v, 258)),
                              std::abs(sample_word(v, 512)));
            break;
        case T::chooser_a_sixteenths: case T::chooser_a_eighths:
        case T::chooser_b_curve_eighths: case T::chooser_b_curve_quarters: case T::chooser_b_eighths:
        case T::chooser_b_quarters: {
            const bool set_a = type <= static_cast<int32_t>(T::chooser_a_eighths);
            const ChooserEntry& e = (set_a ? CHOOSER_A : CHOOSER_B)[chooser_selection(v)];
            e.build(c, pos, e.growth, q1, q2, q3);
            break;
        }
        case T::bank_repitch_a: case T::bank_repitch_b: case T::bank_repitch_c: case T::bank_repitch_d:
        case T::bank_repitch_e: case T::bank_repitch_f: {
            const BankRepitchRule& rule = bank_repitch_rule(type);
            if (pos == 0) load_bank_column(c, std::abs(sample_word(v, rule.position_zero_byte)) % 128, 0);
            if (v->boundary_due) {
                v->boundary_due = 0;
                const int32_t k = v->repick_count;
                load_bank_boundary(v, k);
                v->repick_count = (k + 1) % rule.m;
                repitch(v, frame_left(v, (rule.j * v->repick_count) % 512), rule.w, phase);
            }
            break;
        }
        case T::warped_rotation_walk: {
            c->scratch_build = 1;
            build_rotation_walk_cycle(c, pos, 0.0f, q1, q2, q3);
            const float factor = c->points[32];
            c->scratch_build = 0;
            load_warped_bank_column(c, table_t1(v), std::abs(q1) % 1024, factor);
            break;
        }
        case T::warped_bank: {
            const int32_t col = clamp_int(v->cycle_count / 3, 0, 1023);
            c->scratch_build = 1;
            load_bank_column(c, std::abs(q1) % 128, col / 2);
            const float factor = c->points[32];
            c->scratch_build = 0;
            load_warped_bank_column(c, table_t1(v), col, factor);
            break;
        }
        case T::warped_bank_sine: {
            const int32_t col = clamp_int(v->cycle_count, 0, 1023);
            c->scratch_build = 1;
            load_bank_column(c, std::abs(sample_word(v, 258)) % 128, col / 3);
            const float factor = std::sin((c->points[32] - c->points[16]) * TURN);
            c->scratch_build = 0;
            load_warped_bank_column(c, std::abs(sample_word(v, 512)) % 128, col / 4, factor);
            break;
        }
        case T::warped_rotation: {
            c->scratch_build = 1;
            build_rotation_cycle(c, pos, 0.0f, sample_word(v, 1026), sample_word(v, 512), q3);
            const float factor = c->points[32];
            c->scratch_build = 0;
            load_warped_bank_column(c, table_t1(v), (v->cycle_count / 5) % 1023, factor);
            break;
        }
        default:
            if (type > 0 && type < static_cast<int32_t>(FORMULA_CYCLES.size())) {
                const ChooserEntry& e = FORMULA_CYCLES[static_cast<size_t>(type)];
                if (e.build) e.build(c, pos, e.growth, q1, q2, q3);
            }
            break;
    }
    if (count) v->cycle_count++;
}

// The cycle types: a wave cycle read at the note's phase.
void oscillator_frame(Voice* v) {
    const int32_t type = v->sound_type;
    float hz = static_cast<float>(v->note_hz);
    int32_t pos = v->position;
    if (is_repitched(type)) {
        hz = static_cast<float>(v->current_hz);
        pos = v->position + v->phase_offset;
    }
    if (is_chooser(type)) {
        set_chooser_crossfade(v);
        hz = chooser_frequency(v, chooser_selection(v));
    }
    const int32_t boundary = boundary_period(v);
    if (boundary > 0 && v->position % boundary == 0) v->boundary_due = 1;

    float phase = static_cast<float>(pos) / static_cast<float>(RATE) * hz;
    if (floor_of_phase(v->last_phase) != floor_of_phase(phase) || v->position == 0) start_cycle(v, &phase);
    const int32_t repick = chooser_period(v);
    if (repick > 0 && v->position % repick == 0) {
        v->repick_count++;
        v->boundary_due = 1;
    }
    v->last_phase = phase;

    const float value = read_wave_cycle(&v->cycle, phase);
    smooth_and_write(v, to_int16(value * 32760.0f), SMOOTHING[type]);
    if (has_envelope(type)) {
        v->output.left = scale16(v->output.left, v->envelope);
        v->output.right = scale16(v->output.right, v->envelope);
    }
}

// The formula types: a formula evaluated every frame.
void formula_frame(Voice* v) {
    float value;
    compute_formula_values(v->sound_type, v->position, 1, static_cast<float>(v->note_hz), sample_word(v, 514),
                           sample_word(v, 1024), sample_word(v, 2050), &value);
    smooth_and_write(v, to_int16(value * 32760.0f), SMOOTHING[v->sound_type]);
}

// The sample blocks type: the sample filtered block by block, read point by point.
void sample_block_frame(Voice* v) {
    if (v->position % WAVE_POINTS == 0) {
        int16_t scratch[2 * WAVE_POINTS];
        build_cycle_from_sample(&v->cycle, block_at(v, current_frame(v), scratch));
        v->cycle_count++;
    }
    const int16_t s = to_int16(v->cycle.points[v->position % WAVE_POINTS] * 32760.0f);
    write_with_polarity(v, s, s);
}

void ring_modulate(Voice* v) {
    // Seconds in single precision; the product and the sine in double.
    const float seconds = static_cast<float>(v->position) / static_cast<float>(RATE);
    const double m = std::sin(static_cast<double>(seconds) * v->note_hz * TURN);
    v->output.left = to_int16(static_cast<double>(v->output.left) * m);
    v->output.right = to_int16(static_cast<double>(v->output.right) * m);
}

}  // namespace

namespace {

// The gain of a frame: the fade-out over the last 256 frames, else the fade-in over the
// first 256, else the volume.
inline float fade_gain(int32_t position, int32_t remaining, float volume) {
    if (remaining <= 256) return static_cast<float>(remaining) / 256.0f * volume;
    if (position <= 256) return static_cast<float>(position) / 256.0f * volume;
    return volume;
}

inline void voice_frame(Voice* voice) {
    voice->remaining = voice->length_frames - voice->position;
    if (voice->remaining <= 0) {  // a length cut below the position ends the note too
        voice->done = 1;
        voice->output = {0, 0};
        return;
    }
    if (voice->half_speed) voice->previous_output = voice->output;

    const float gain = fade_gain(voice->position, voice->remaining, voice->volume);
    const int32_t type = voice->sound_type;
    const bool oscillates = voice_oscillates(voice);
    // The faded sample, unless an oscillator writes the frame over it anyway.
    const bool replaces = is_type(type, SoundType::sample_blocks) || is_cycle_type(type) || is_formula_type(type);
    if (!oscillates || !replaces) {
        const int32_t frame = current_frame(voice);
        voice->output.left = to_int16(static_cast<float>(frame_left(voice, frame)) * gain);
        voice->output.right = to_int16(static_cast<float>(frame_right(voice, frame)) * gain);
    }

    if (oscillates) {
        if (is_type(type, SoundType::sample_blocks))
            sample_block_frame(voice);
        else if (is_cycle_type(type))
            oscillator_frame(voice);
        else if (is_formula_type(type))
            formula_frame(voice);
        else
            ring_modulate(voice);
        voice->output.left = scale16(voice->output.left, gain);
        voice->output.right = scale16(voice->output.right, gain);
    }

    if (voice->half_speed && (voice->tick_count & 1)) {
        voice->output.left = wrap16((voice->previous_output.left + voice->output.left) / 2);
        voice->output.right = wrap16((voice->previous_output.right + voice->output.right) / 2);
        voice->tick_count++;
        return;
    }
    voice->position++;
    voice->tick_count++;
}

}  // namespace

void generate_voice_frame(Voice* voice) {
    if (!voice->done) voice_frame(voice);
}

namespace {

typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));
typedef double v2d __attribute__((vector_size(16)));

// to_int16 of four floats: truncated (the lowest int32 where it does not fit, as the
// conversion instruction gives) and cut to the low 16 bits, sign extended.
inline v4i truncate_to_int16x4(v4f x) {
#if defined(__SSE2__)
    const v4i t = v4i(_mm_cvttps_epi32(__m128(x)));
#else
    const v4i t = {truncate_to_int32(x[0]), truncate_to_int32(x[1]), truncate_to_int32(x[2]), truncate_to_int32(x[3])};
#endif
    return (t << 16) >> 16;
}

// Frames of a plain sample voice, up to `frames`, while they lie inside the instrument: each
// the instrument's frame at the voice's volume, faded over the first and last 256 frames, as
// voice_frame makes it. Returns the frames made (0 where a frame is not of that kind). For
// voices at full speed that do not oscillate.
int plain_run(Voice* v, int16_t* samples, int frames) {
    const int32_t first = current_frame(v);
    const int32_t last_in = (v->sample_bytes - 4) / 4;  // last frame whose both words exist
    int64_t n = std::min<int64_t>(frames, int64_t(v->length_frames) - v->position);
    n = std::min<int64_t>(n, int64_t(last_in) - first + 1);
    if (first < 0 || n <= 0) return 0;
    const int16_t* in = v->samples + 2 * int64_t(first);
    const float gain = v->volume;
    // Frames [full_begin, full_end) of the run are at full volume, the others faded.
    const int64_t full_begin = std::clamp<int64_t>(257 - int64_t(v->position), 0, n);
    const int64_t full_end = std::clamp<int64_t>(int64_t(v->length_frames) - 256 - v->position, full_begin, n);
    auto faded = [&](int64_t f) {
        const int32_t position = v->position + int32_t(f);
        const float g = fade_gain(position, v->length_frames - position, gain);
        samples[2 * f] = to_int16(static_cast<float>(in[2 * f]) * g);
        samples[2 * f + 1] = to_int16(static_cast<float>(in[2 * f + 1]) * g);
    };
    for (int64_t f = 0; f < full_begin; ++f) faded(f);
    int64_t i = 2 * full_begin;
    for (; i + 4 <= 2 * full_end; i += 4) {
        const v4i x = {in[i], in[i + 1], in[i + 2], in[i + 3]};
        const v4i y = truncate_to_int16x4(__builtin_convertvector(x, v4f) * gain);
        for (int k = 0; k < 4; ++k) samples[i + k] = int16_t(y[k]);
    }
    for (; i < 2 * full_end; ++i) samples[i] = to_int16(static_cast<float>(in[i]) * gain);
    for (int64_t f = full_end; f < n; ++f) faded(f);
    v->position += int32_t(n);
    v->tick_count += int32_t(n);
    v->remaining = v->length_frames - (v->position - 1);
    v->output = {samples[2 * n - 2], samples[2 * n - 1]};
    return int(n);
}

// An oscillator whose frames depend on the phase alone: no boundary, re-pick, re-pitch or
// envelope of its own.
bool plain_oscillator(int32_t type) {
    return is_cycle_type(type) && !has_boundary(type) && !is_chooser(type) && !is_repitched(type) &&
           !has_envelope(type);
}

// read_wave_cycle at four phases whose whole parts are all `whole`, with the same arithmetic
// lane by lane.
v4f read_wave_cycle4(const WaveCycle* c, v4f phase, float whole) {
    const v4f x = phase - whole;
    v4i e = __builtin_convertvector(x * 128.0f, v4i);  // 0 <= x < 1
    e = e < 0 ? 0 : e;
    e = e > 127 ? 127 : e;
    const v4i f = (e + 1) & (WAVE_POINTS - 1);
    const v4f t = (x - __builtin_convertvector(e, v4f) / 128.0f) * 128.0f;
    const v4f h11 = t * t * t - t * t;
    v4f pe, se, pf, sf;
    for (int k = 0; k < 4; ++k) {
        pe[k] = c->points[e[k]];
        se[k] = c->slopes[e[k]];
        pf[k] = c->points[f[k]];
        sf[k] = c->slopes[f[k]];
    }
    const v4f last = h11 * sf;
    v2d r[2];
    for (int half = 0; half < 2; ++half) {
        const int a = 2 * half, b = a + 1;
        const v2d td = {double(t[a]), double(t[b])};
        const v2d h00 = 2.0 * td * td * td - 3.0 * td * td + 1.0;
        const v2d h10 = td * td * td - 2.0 * td * td + td;
        const v2d h01 = -2.0 * td * td * td + 3.0 * td * td;
        r[half] = h00 * v2d{double(pe[a]), double(pe[b])} + h10 * v2d{double(se[a]), double(se[b])} +
                  h01 * v2d{double(pf[a]), double(pf[b])} + v2d{double(last[a]), double(last[b])};
    }
    return v4f{float(r[0][0]), float(r[0][1]), float(r[1][0]), float(r[1][1])};
}

// The smoothing of a run of frames at full volume (past the fade-in, before the fade-out):
// the ring's sums kept running (whole numbers, so the same as summing the ring each frame),
// then polarity and volume, as voice_frame makes them.
template <int N>
struct RunSmoothing {
    Voice* v;
    float gain;
    bool even;
    int32_t sum_left = 0, sum_right = 0;

    explicit RunSmoothing(Voice* voice) : v(voice), gain(voice->volume), even((voice->track_index & 1) == 0) {
        for (int k = 0; k < N; ++k) {
            sum_left += v->smoothing_ring[k][0];
            sum_right += v->smoothing_ring[k][1];
        }
    }
    // The value at `position` into the ring; the two sides' averages, with polarity.
    void smooth(int32_t position, int16_t s, int32_t* left, int32_t* right) {
        int16_t* slot = v->smoothing_ring[position % N];
        sum_left += s - slot[0];
        sum_right += s - slot[1];
        slot[0] = slot[1] = s;
        *left = even ? wrap16(sum_left / N) : wrap16(-(sum_left / N));
        *right = even ? wrap16(-(sum_right / N)) : wrap16(sum_right / N);
    }
    // Frame i of `samples` from its value, and the voice a frame on.
    void finish(int16_t* samples, int i, float value) {
        int32_t left, right;
        smooth(v->position, to_int16(value * 32760.0f), &left, &right);
        samples[2 * i] = scale16(int16_t(left), gain);
        samples[2 * i + 1] = scale16(int16_t(right), gain);
        v->position++;
        v->tick_count++;
    }
};

// Frames of such an oscillator at full volume.
template <int N>
int oscillator_run_n(Voice* v, int16_t* samples, int n) {
    const float hz = static_cast<float>(v->note_hz);
    RunSmoothing<N> run(v);
    for (int i = 0; i < n;) {
        if (i + 4 <= n) {
            // Four frames at once where no cycle starts among them (the phase only grows).
            const int32_t p = v->position;
            const v4f phase = __builtin_convertvector((v4i{p, p + 1, p + 2, p + 3}), v4f) / static_cast<float>(RATE) * hz;
            const float whole = floor_of_phase(phase[0]);
            if (whole == floor_of_phase(phase[3]) && whole == floor_of_phase(v->last_phase)) {
                const v4i s = truncate_to_int16x4(read_wave_cycle4(&v->cycle, phase, whole) * 32760.0f);
                int32_t left[4], right[4];
#pragma GCC unroll 4
                for (int k = 0; k < 4; ++k) run.smooth(p + k, int16_t(s[k]), &left[k], &right[k]);
                // Built from registers: a vector read of what was just stored a lane at a
                // time waits for the stores.
                const v4i lv = {left[0], left[1], left[2], left[3]}, rv = {right[0], right[1], right[2], right[3]};
                const v4i l = truncate_to_int16x4(__builtin_convertvector(lv, v4f) * run.gain);
                const v4i r = truncate_to_int16x4(__builtin_convertvector(rv, v4f) * run.gain);
                for (int k = 0; k < 4; ++k) {
                    samples[2 * (i + k)] = int16_t(l[k]);
                    samples[2 * (i + k) + 1] = int16_t(r[k]);
                }
                v->position += 4;
                v->tick_count += 4;
                v->last_phase = phase[3];
                i += 4;
                continue;
            }
        }
        float phase = static_cast<float>(v->position) / static_cast<float>(RATE) * hz;
        if (floor_of_phase(v->last_phase) != floor_of_phase(phase)) start_cycle(v, &phase);
        v->last_phase = phase;
        run.finish(samples, i, read_wave_cycle(&v->cycle, phase));
        ++i;
    }
    return n;
}

// Frames of a per-frame formula type, fades included (before the note ends), the formula's
// values a stretch at a time. The smoothing's window sums are taken four frames at once over
// the ring's last values followed by the stretch's (whole numbers, so the same sums), each
// average by a division in single precision (exact enough: the remainder is at least a
// thirty-second away from a whole number below 2^24).
template <int N>
int formula_run_n(Voice* v, int16_t* samples, int n) {
    constexpr int STRETCH = 128;
    float values[STRETCH];
    // The last N - 1 values before the stretch, then the stretch's (the ring's two sides
    // always hold the same value).
    alignas(16) int32_t values_in[N - 1 + STRETCH + 3];
    alignas(16) float gains[STRETCH + 3];
    const bool even = (v->track_index & 1) == 0;
    for (int first = 0; first < n; first += STRETCH) {
        const int m = n - first < STRETCH ? n - first : STRETCH;
        const int32_t p0 = v->position;
        compute_formula_values(v->sound_type, p0, m, static_cast<float>(v->note_hz), sample_word(v, 514),
                               sample_word(v, 1024), sample_word(v, 2050), values);
        for (int d = 1; d < N; ++d) {
            values_in[N - 1 - d] = v->smoothing_ring[((p0 - d) % N + N) % N][0];
        }
        int i = 0;
        for (; i + 4 <= m; i += 4) {
            v4f x;
            std::memcpy(&x, values + i, sizeof x);
            const v4i s = truncate_to_int16x4(x * 32760.0f);
            std::memcpy(values_in + N - 1 + i, &s, sizeof s);
        }
        for (; i < m; ++i) values_in[N - 1 + i] = to_int16(values[i] * 32760.0f);
        for (i = 0; i < m; ++i) {
            const int32_t position = p0 + i, remaining = v->length_frames - position;
            gains[i] = fade_gain(position, remaining, v->volume);
        }
        for (i = m; i < m + 3; ++i) {  // the lanes past the stretch, read and dropped
            values_in[N - 1 + i] = 0;
            gains[i] = 0.0f;
        }
        for (i = 0; i < m; i += 4) {
            v4i sum = {};
            for (int d = 0; d < N; ++d) {
                v4i x;
                std::memcpy(&x, values_in + N - 1 + i - d, sizeof x);
                sum += x;
            }
            const v4i avg = __builtin_convertvector(__builtin_convertvector(sum, v4f) / float(N), v4i);
            const v4i avg_l = even ? avg : -avg, avg_r = even ? -avg : avg;
            v4f g;
            std::memcpy(&g, gains + i, sizeof g);
            const v4i out_l = truncate_to_int16x4(__builtin_convertvector((avg_l << 16) >> 16, v4f) * g);
            const v4i out_r = truncate_to_int16x4(__builtin_convertvector((avg_r << 16) >> 16, v4f) * g);
            const int k_end = m - i < 4 ? m - i : 4;
            for (int k = 0; k < k_end; ++k) {
                samples[2 * (first + i + k)] = int16_t(out_l[k]);
                samples[2 * (first + i + k) + 1] = int16_t(out_r[k]);
            }
        }
        // The ring holds the last N values written.
        for (i = m > N ? m - N : 0; i < m; ++i) {
            int16_t* slot = v->smoothing_ring[(p0 + i) % N];
            slot[0] = slot[1] = int16_t(values_in[N - 1 + i]);
        }
        v->position += m;
        v->tick_count += m;
    }
    return n;
}

// A run of oscillator frames: the phase-only types at full volume, the formula types from
// any frame before the end. For oscillating voices at full speed.
int oscillator_run(Voice* v, int16_t* samples, int frames) {
    const int32_t type = v->sound_type;
    const bool formula = is_formula_type(type);
    if (!formula && (!plain_oscillator(type) || v->position <= 256)) return 0;
    // The formula types' runs take the fades too; the others stay inside them.
    const int64_t n =
        std::min<int64_t>(frames, int64_t(v->length_frames) - (formula ? 0 : 256) - v->position);
    if (n <= 0) return 0;
    int made = 0;
#define VOICE_RUN(len) made = formula ? formula_run_n<len>(v, samples, int(n)) : oscillator_run_n<len>(v, samples, int(n))
    switch (SMOOTHING[type]) {
        case 1: VOICE_RUN(1); break;
        case 2: VOICE_RUN(2); break;
        case 3: VOICE_RUN(3); break;
        case 4: VOICE_RUN(4); break;
        case 6: VOICE_RUN(6); break;
        case 8: VOICE_RUN(8); break;
        case 16: VOICE_RUN(16); break;
        case 32: VOICE_RUN(32); break;
        default: return 0;
    }
#undef VOICE_RUN
    v->remaining = v->length_frames - (v->position - 1);
    v->output = {samples[2 * made - 2], samples[2 * made - 1]};
    return made;
}

}  // namespace

int generate_voice_frames(Voice* voice, int16_t* samples, int frames) {
    int i = 0;
    while (i < frames && !voice->done) {
        int run = 0;
        if (!voice->half_speed)
            run = voice_oscillates(voice) ? oscillator_run(voice, samples + 2 * i, frames - i)
                                          : plain_run(voice, samples + 2 * i, frames - i);
        if (run > 0) {
            i += run;
            continue;
        }
        voice_frame(voice);
        samples[2 * i] = voice->output.left;
        samples[2 * i + 1] = voice->output.right;
        ++i;
    }
    return i;
}
