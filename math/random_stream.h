// The program-wide random source and the small operations that turn draws into values.
//
// crt_rand / crt_srand: a 15-bit linear congruential generator, one state per thread
// starting at 1: state = state * 214013 + 2531011 (mod 2^32), value = (state >> 16) & 32767.
// Never use the C library's rand.
//
// take_random_int: in live mode (use_live_rand != 0) the next crt_rand value; in table mode
// the cursor is pre-incremented modulo 100,000 and the table entry at the new cursor is
// returned, so the first draw after a reset reads entry 1.
#pragma once

#include <atomic>
#include <cstdint>

#include "math/vector_math.h"

// ---- Live generator ----------------------------------------------------------

inline thread_local uint32_t crt_rand_state = 1;

inline void crt_srand(uint32_t seed) { crt_rand_state = seed; }

inline int32_t crt_rand() {
    crt_rand_state = crt_rand_state * 214013u + 2531011u;
    return static_cast<int32_t>((crt_rand_state >> 16) & 32767u);
}

// The state `steps` crt_rand calls after `state`, without making them: lets a loop whose
// draws feed independent work hand each thread its part of the sequence.
uint32_t crt_rand_state_after(uint32_t state, uint64_t steps);

// ---- The stream ------------------------------------------------------------------

constexpr uint32_t k_random_table_size = 100000;

struct RandomStream {
    // Mode and cursor are read and written by several threads without a lock; two draws at
    // the same time may repeat or skip an entry, which is accepted. Relaxed atomics keep it
    // free of data races at the cost of a plain load and store.
    std::atomic<uint8_t> use_live_rand{1};
    std::atomic<uint32_t> random_cursor{0};
    // Filled once at start-up, then only read.
    int32_t random_table[k_random_table_size] = {};
};

extern RandomStream random_stream;

inline int32_t take_random_int() {
    if (random_stream.use_live_rand.load(std::memory_order_relaxed) != 0) return crt_rand();
    uint32_t cursor = (random_stream.random_cursor.load(std::memory_order_relaxed) + 1u) %
                      k_random_table_size;
    random_stream.random_cursor.store(cursor, std::memory_order_relaxed);
    return random_stream.random_table[cursor];
}

// The stream as `count` take_random_int calls whose values are not used would leave it.
inline void skip_random_ints(uint64_t count) {
    if (random_stream.use_live_rand.load(std::memory_order_relaxed) != 0) {
        crt_rand_state = crt_rand_state_after(crt_rand_state, count);
        return;
    }
    const uint64_t cursor = random_stream.random_cursor.load(std::memory_order_relaxed);
    random_stream.random_cursor.store(static_cast<uint32_t>((cursor + count % k_random_table_size) % k_random_table_size),
                                      std::memory_order_relaxed);
}

// Mode switches (main thread, workers idle).
inline void set_live_rand(bool live) {
    random_stream.use_live_rand.store(live ? 1 : 0, std::memory_order_relaxed);
}
inline void set_random_cursor(uint32_t cursor) {
    random_stream.random_cursor.store(cursor, std::memory_order_relaxed);
}
inline uint32_t get_random_cursor() {
    return random_stream.random_cursor.load(std::memory_order_relaxed);
}

// Start-up: fills the table with 100,000 successive crt_rand values of the calling thread,
// in index order, and sets the cursor to 0. The caller seeds crt_srand first.
void fill_random_table();

// ---- Using a draw ------------------------------------------------------------------

// The single-precision constant nearest 1/32767; 32767 * it is exactly 1.0f.
constexpr float k_random_unit = 1.0f / 32767.0f;

inline float unit_from_draw(int32_t d) { return static_cast<float>(d) * k_random_unit; }
// A random sign negates when the unit value x 100 exceeds 50 (d >= 16384).
inline bool sign_flip_from_draw(int32_t d) { return unit_from_draw(d) * 100.0f > 50.0f; }

// One draw each.
inline float take_random_unit() { return unit_from_draw(take_random_int()); }
inline bool take_random_sign_flip() { return sign_flip_from_draw(take_random_int()); }
// Two draws: magnitude d1 x (1/32767) x scale, then the sign draw.
inline float take_random_signed(float scale) {
    float v = unit_from_draw(take_random_int()) * scale;
    if (take_random_sign_flip()) v = -v;
    return v;
}

// ---- Operations ----------------------------------------------------------------------

// 13 int32: four (direction in, direction out, piece) triples and a final int.
struct CurveChainPose {
    int32_t triples[4][3] = {};
    int32_t last = 0;
};

bool roll_chance(float p);          // 1 draw: unit value < p
bool roll_half_chance();            // 1 draw: unit value > 0.5
bool roll_fifth_chance();           // 1 draw: unit value < 0.2
Vec3 make_random_vec3(Vec3* out);   // 3 draws, components 0..1
Vec3 make_random_grey(Vec3* out, float base, float span);  // 1 draw, clamped above at 1
Vec3 pick_primary_colour(Vec3* out);  // 1 draw: black, white, red, green, blue, yellow
Vec3 pick_bright_colour(Vec3* out);   // 1 draw
Vec3 pick_pastel_colour(Vec3* out);   // 1 draw
Vec3 snap_to_primary_colour(Vec3* colour);  // no draw; nearest primary, earlier wins a tie
// 1 draw, or 2 when is_signed (the second writes out->y). Returns out->x.
float make_random_signed_value(Vec2* out, float scale, bool is_signed);
// 2 draws, or 4 when is_signed: x magnitude, x sign, y magnitude, y sign.
void make_random_vec2(Vec2* out, float scale, bool is_signed);
void make_curve_pose48(CurveChainPose* out);  // 8 draws
void make_curve_pose14(CurveChainPose* out);  // 8 draws
// 5 draws: row[1..5] = draw % 7; row[0] unchanged.
void randomize_five_mod7(int32_t* row);

// |sin(n / 32767 x 6.283 + phase0 x 6.283)|, no draw.
float compute_random_flicker_at_phase(int32_t n, float phase0);

// The four program-wide animation clocks; the frame state machine advances them.
extern float animation_phase[4];
inline float compute_random_flicker(int32_t n) {
    return compute_random_flicker_at_phase(n, animation_phase[0]);
}
