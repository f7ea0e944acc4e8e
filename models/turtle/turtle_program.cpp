// The turtle program writers.
#include "models/turtle/turtle_program.h"

#include <cmath>

#include "math/random_stream.h"

namespace {

// The primaries of the step colour draw, in draw order.
constexpr float k_step_colours[6][3] = {
    {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
};

void set_colour(TurtleStep* step, float r, float g, float b) {
    step->colour[0] = r;
    step->colour[1] = g;
    step->colour[2] = b;
}

void set_colour(TurtleStep* step, const float* c) { set_colour(step, c[0], c[1], c[2]); }

// Opcode, length, colour and next step: the fields the fixed programs write.
void write_step(TurtleStep* step, TurtleOp opcode, float length, const float* colour, int32_t next) {
    // Angle and argument are left alone, so a turn step written here keeps whatever angle an
    // earlier writer left unless the caller sets it afterwards.
    step->opcode = static_cast<int32_t>(opcode);
    step->length = length;
    set_colour(step, colour);
    step->next_step = next;
}

// A negative, undefined (0/0) or infinite-negative ratio is 0, anything above 1 is 1.
float clamp_unit_ratio(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Unsigned remainder; a zero divisor leaves the value as it is instead of trapping.
uint32_t mod_or_keep(uint32_t x, uint32_t m) { return m == 0 ? x : x % m; }

struct SeededRule {
    uint32_t k1, k2, k3;
    uint32_t modulus;       // of the lengths and of the colour terms
    bool loop_every_eighth; // next step 0 at every multiple of 8
};

// Steps first..n-1 by the modular rule; s is the seed (at least 1).
void write_seeded_steps(ModelLibrary* library, int32_t first, int32_t n, uint32_t s, SeededRule rule) {
    // Opcodes come from k1 modulo turtle_opcode_count - 1, so the highest opcode is never chosen;
    // a count of 1 gives a divisor of 0 and keeps the raw k1. step_term, times the step index, is
    // added into the k1 and k2 updates.
    const uint32_t opcodes = uint32_t(library->turtle_opcode_count - 1);
    const uint32_t step_term = uint32_t(library->turtle_opcode_count);
    uint32_t k1 = rule.k1, k2 = rule.k2, k3 = rule.k3;
    for (int32_t j = first; j < n; ++j) {
        TurtleStep& step = library->turtle_program[j];
        const uint32_t i = uint32_t(j) + 1u;
        step.opcode = int32_t(mod_or_keep(k1, opcodes));
        // Worked first step of generate_seeded_program (k1 = k2 = k3 = 11, j = 0, i = 1): length
        // is (11 mod 11) mod 2500 = 0, and every term mod 1 is 0, so each ratio below is 0/0 and
        // clamps to 0, giving a black step.
        step.length = float(mod_or_keep(k3, k2) % rule.modulus);
        const float m1 = float((k1 % i) % rule.modulus);
        const float m2 = float((k2 % i) % rule.modulus);
        const float m3 = float((k3 % i) % rule.modulus);
        // A zero denominator under a nonzero numerator gives infinity, which clamps to 1.
        set_colour(&step, clamp_unit_ratio(m2 / m1), clamp_unit_ratio(m1 / m2), clamp_unit_ratio(m1 / m3));
        // Each step links to the next and the last links to itself. With loop_every_eighth, steps
        // 8, 16, … link back to step 0 instead, since the random writer starts at index 5.
        step.next_step = int32_t(i) < n - 1 ? int32_t(i) : n - 1;
        if (rule.loop_every_eighth && j % 8 == 0) step.next_step = 0;
        float angle = float(j) / float(n) * 6.283f;
        if (!(angle >= 0.0f)) angle = 0.0f;
        if (angle > 6.283f) angle = 6.283f;
        step.angle = angle;
        // The terms advance in unsigned arithmetic, so squares and sums wrap modulo 2^32. k3's
        // update divides by s, which both callers keep at 1 or more.
        const uint32_t jt = uint32_t(j) * step_term;
        const uint32_t n1 = k1 + mod_or_keep(k1 * k1, k2) + jt;
        const uint32_t n2 = k2 + mod_or_keep(k2 * k2, k3) + jt;
        const uint32_t n3 = k3 + (k3 * k3) % s;
        k1 = n1;
        k2 = n2;
        k3 = n3;
    }
}

// The step of each selector 0..7 of the selector-driven writer: its opcode, its length or
// turn, and which of the terms t3, t5, t7 (0, 1, 2) go to r, g and b.
struct SelectorRow {
    TurtleOp opcode;
    bool turns;   // value is the angle, else the length
    float value;
    int channels[3];
};
constexpr SelectorRow k_selector_rows[8] = {
    {TurtleOp::line, false, 1000.0f, {0, 1, 2}},          {TurtleOp::disc_node, false, 1000.0f, {1, 2, 0}},
    {TurtleOp::turn, true, 1.57075f, {2, 1, 0}},          {TurtleOp::restart_left, false, 500.0f, {0, 1, 2}},
    {TurtleOp::restart_left, false, 2000.0f, {1, 2, 0}},  {TurtleOp::turn, true, -2.0943334f, {0, 1, 2}},
    {TurtleOp::small_node, false, 1000.0f, {2, 0, 1}},    {TurtleOp::small_node, false, 1000.0f, {2, 0, 1}},
};

int32_t add_wrapping(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t abs_wrapping(int32_t a) { return a < 0 ? int32_t(0u - uint32_t(a)) : a; }

}  // namespace

// next_step is drawn modulo n - 1, so it lands in 0..n-2 and never picks the last step. length
// scales a unit draw, and the angle is a signed draw over 6.283.
void randomise_program_step(TurtleStep* step, int32_t n, float scale) {
    set_colour(step, k_step_colours[take_random_int() % 6]);
    step->opcode = take_random_int() % turtle_opcodes_drawn;
    step->argument = take_random_int() % 8;
    if (n < 2) return;
    step->next_step = take_random_int() % (n - 1);
    step->length = take_random_unit() * scale;
    step->angle = take_random_signed(6.283f);
}

void load_program_preset_a(ModelLibrary* library) {
    using enum TurtleOp;
    const float* black = k_step_colours[0];
    const float* white = k_step_colours[1];
    TurtleStep* p = library->turtle_program;
    library->turtle_program_length = 6;
    // Only step 2's angle is set, so the other steps keep earlier angles. Step 5's link back to 0
    // closes the six-step loop.
    write_step(&p[0], line, 1500.0f, black, 1);
    write_step(&p[1], nest_left, 0.0f, white, 2);
    write_step(&p[2], turn, 0.0f, white, 3);
    p[2].angle = take_random_signed(3.14f);
    write_step(&p[3], line, 1500.0f, white, 4);
    write_step(&p[4], nest_right, 0.0f, black, 5);
    write_step(&p[5], restart_right, 0.0f, black, 0);
}

void load_program_preset_b(ModelLibrary* library) {
    using enum TurtleOp;
    const float* red = k_step_colours[2];
    const float* green = k_step_colours[3];
    const float length = std::log(1500.0f);
    TurtleStep* p = library->turtle_program;
    library->turtle_program_length = 9;
    write_step(&p[0], line, length, red, 1);
    write_step(&p[1], nest_left, 0.0f, green, 2);
    write_step(&p[2], turn, 0.0f, green, 3);
    p[2].angle = 0.05f;
    write_step(&p[3], line, length, green, 4);
    write_step(&p[4], nest_right, 0.0f, red, 5);
    write_step(&p[5], restart_right, 0.0f, red, 6);
    write_step(&p[6], turn, 0.0f, green, 7);
    p[6].angle = -0.07f;
    write_step(&p[7], line, length, green, 8);
    // The randomised step takes a drawn opcode and a link in 0..7, and that link is then forced
    // back to 0 so the program loops.
    randomise_program_step(&p[8], 9, length);
    p[8].next_step = 0;
}

void generate_seeded_program(ModelLibrary* library, uint32_t k) {
    // A zero seed becomes 1, so the k3 update never divides by zero. n = s mod 499 + 1 runs
    // 1..499; for example, k = 1000 gives 3 steps.
    const uint32_t s = k == 0 ? 1u : k;
    const int32_t n = int32_t(s % 499u) + 1;
    library->turtle_program_length = n;
    write_seeded_steps(library, 0, n, s, SeededRule{11, 11, 11, 2500, false});
}

void generate_random_program(ModelLibrary* library, uint32_t k) {
    using enum TurtleOp;
    // Same zero guard. n = s mod 485 + 5 runs 5..489, so the five head steps always fit, and n = 5
    // leaves the seeded loop empty.
    const uint32_t s = k == 0 ? 1u : k;
    const int32_t n = int32_t(s % 485u) + 5;
    library->turtle_program_length = n;
    float d[6];
    for (float& v : d) v = take_random_unit();
    const float head[3] = {d[4], d[3], d[5]};
    const float body[3] = {d[1], d[0], d[2]};
    TurtleStep* p = library->turtle_program;
    write_step(&p[0], line, 1500.0f, head, 1);
    write_step(&p[1], small_node, 0.0f, body, 2);
    write_step(&p[2], restart_left, 0.0f, body, 3);
    write_step(&p[3], restart_right, 0.0f, body, 4);
    write_step(&p[4], turn, 0.0f, body, 5);
    p[4].angle = take_random_signed(1.5f);
    write_seeded_steps(library, 5, n, s, SeededRule{31, 51, 74, 1500, true});
}

void generate_turtle_program(ModelLibrary* library, int32_t a, int32_t b) {
    const int32_t n = b % 500;
    library->turtle_program_length = n;
    const int32_t square = int32_t(uint32_t(a) * uint32_t(a));
    const int32_t c0 = square % 7;
    const int32_t e0 = square % 13;
    // Worked case a = 0, b = 3 (n = 3): j = 0 gives mix 0 and f = 3, so row 3, restart_left of
    // length 500; inner = 3/1 - 0 + 3 = 6 and g = (6 + 3) mod 8 = 1, giving colour (0.333, 0.2,
    // 0.143). j = 1 gives mix 2 and f = 5, a turn of -2.0943334. Step 2 is the closing no_op.
    for (int32_t j = 0; j <= n - 2; ++j) {
        const int32_t cj = c0 + j;
        const int32_t ej = e0 + j;
        const int32_t mix = (((ej % 17) + (cj % 11)) % 23) * j;
        const int32_t f = add_wrapping(add_wrapping(a, b), mix % 23) % 27;
        // Only f in 0..7 picks a selector row. Any other value skips the step, which keeps
        // whatever an earlier writer left there.
        if (f < 0 || f > 7) continue;
        const int32_t inner = add_wrapping(f / (f % 3 + 1) - j / (f % 7 + 1), b);
        const int32_t g = add_wrapping(abs_wrapping(inner), f) % 8;
        const float t3 = float(g % 3) * 0.33333334f;
        const float t5 = float(g % 5) * 0.2f;
        const float t7 = float(g % 7) * 0.14285715f;
        TurtleStep& step = library->turtle_program[j];
        const SelectorRow& row = k_selector_rows[f];
        const float t[3] = {t3, t5, t7};
        step.next_step = j + 1;
        step.opcode = static_cast<int32_t>(row.opcode);
        if (row.turns)
            step.angle = row.value;
        else
            step.length = row.value;
        set_colour(&step, t[row.channels[0]], t[row.channels[1]], t[row.channels[2]]);
    }
    // With n below 2 the loop writes nothing, and step 0 alone becomes a no_op linking to itself.
    TurtleStep& last = library->turtle_program[n >= 2 ? n - 1 : 0];
    last.opcode = static_cast<int32_t>(TurtleOp::no_op);
    last.next_step = 0;
}
