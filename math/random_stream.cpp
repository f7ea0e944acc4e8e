// The random stream and its draw helpers.
#include "math/random_stream.h"

#include <cmath>

RandomStream random_stream;
float animation_phase[4];

// Composes `steps` affine steps by binary exponentiation. (a, c) holds the map for 2^k steps and
// is squared each round. (total_a, total_c) gathers the maps for the set bits, so the cost is one
// round per bit of steps. Worked: steps 2 skips bit 0, squares to a² and c(a+1), then gives
// a²·state + a·c + c, which is what two crt_rand calls produce. Steps 0 returns state unchanged.
uint32_t crt_rand_state_after(uint32_t state, uint64_t steps) {
    // Steps compose as affine maps s -> a s + c (mod 2^32); square the map for each bit.
    uint32_t a = 214013u, c = 2531011u;
    uint32_t total_a = 1u, total_c = 0u;
    for (; steps != 0; steps >>= 1) {
        if (steps & 1u) {
            total_a *= a;
            // Applies one more block after the running total: a(total_a·s + total_c) + c.
            total_c = total_c * a + c;
        }
        // Order matters here: c must use the old a before a is squared on the next line.
        c *= a + 1u;
        a *= a;
    }
    return total_a * state + total_c;
}

void fill_random_table() {
    // Entries come from crt_rand of the calling thread, so the table follows whatever seed that
    // thread last set.
    for (uint32_t i = 0; i < k_random_table_size; ++i) random_stream.random_table[i] = crt_rand();
    // With cursor 0 the first table draw reads entry 1, and entry 0 is reached only after the
    // cursor wraps.
    set_random_cursor(0);
}

bool roll_chance(float p) { return take_random_unit() < p; }

// True for draws 16384..32767, since 16383/32767 is below 0.5.
bool roll_half_chance() { return take_random_unit() > 0.5f; }

bool roll_fifth_chance() { return take_random_unit() < 0.2f; }

Vec3 make_random_vec3(Vec3* out) {
    out->x = take_random_unit();
    out->y = take_random_unit();
    out->z = take_random_unit();
    return *out;
}

Vec3 make_random_grey(Vec3* out, float base, float span) {
    // Before the clamp the value runs from base to base + span. There is no lower clamp, so a
    // negative base or span can give values below 0.
    float g = static_cast<float>(take_random_int()) * span * k_random_unit + base;
    if (g > 1.0f) g = 1.0f;
    *out = Vec3{g, g, g};
    return *out;
}

namespace {

const Vec3 k_primary_colours[6] = {
    {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f},
};
const Vec3 k_bright_colours[5] = {
    {0.1f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
};
const Vec3 k_pastel_colours[5] = {
    {0.5f, 0.1f, 0.5f}, {1.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.5f}, {1.0f, 0.5f, 0.5f},
};

// All four directions are drawn before any piece, so the order is four direction draws, then four
// piece draws. Each triple's out direction is the next triple's in direction, and the last wraps
// to the first. Directions lie in 0..7 and pieces in 0..pieces-1.
void make_curve_pose(CurveChainPose* out, int32_t pieces) {
    out->last = 0;
    int32_t dir[4];
    for (int k = 0; k < 4; ++k) dir[k] = take_random_int() % 8;
    for (int k = 0; k < 4; ++k) {
        out->triples[k][0] = dir[k];
        out->triples[k][1] = dir[(k + 1) % 4];
        out->triples[k][2] = take_random_int() % pieces;
    }
}

}  // namespace

Vec3 pick_primary_colour(Vec3* out) {
    *out = k_primary_colours[take_random_int() % 6];
    return *out;
}

Vec3 pick_bright_colour(Vec3* out) {
    *out = k_bright_colours[take_random_int() % 5];
    return *out;
}

Vec3 pick_pastel_colour(Vec3* out) {
    *out = k_pastel_colours[take_random_int() % 5];
    return *out;
}

Vec3 snap_to_primary_colour(Vec3* colour) {
    // 10 is larger than any distance inside the unit cube (about 1.73), so an in-range colour
    // always finds a match. The strict comparison keeps the earlier colour on a tie, and a NaN
    // component matches nothing and yields black.
    float best_distance = 10.0f;
    Vec3 best = k_primary_colours[0];
    for (const Vec3& c : k_primary_colours) {
        float dx = colour->x - c.x, dy = colour->y - c.y, dz = colour->z - c.z;
        float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance < best_distance) {
            best_distance = distance;
            best = c;
        }
    }
    *colour = best;
    return best;
}

float make_random_signed_value(Vec2* out, float scale, bool is_signed) {
    out->x = static_cast<float>(take_random_int()) * k_random_unit * scale;
    if (is_signed) {
        // The sign draw stays in out->y as a value in 0..100, and values above 50 negate x.
        out->y = static_cast<float>(take_random_int()) * k_random_unit * 100.0f;
        if (out->y > 50.0f) out->x = -out->x;
    }
    return out->x;
}

void make_random_vec2(Vec2* out, float scale, bool is_signed) {
    float x = static_cast<float>(take_random_int()) * k_random_unit * scale;
    // The && short-circuits, so unsigned calls skip the sign draws and take two draws instead of
    // four.
    if (is_signed && take_random_sign_flip()) x = -x;
    float y = static_cast<float>(take_random_int()) * k_random_unit * scale;
    if (is_signed && take_random_sign_flip()) y = -y;
    out->x = x;
    out->y = y;
}

void make_curve_pose48(CurveChainPose* out) { make_curve_pose(out, 48); }

void make_curve_pose14(CurveChainPose* out) { make_curve_pose(out, 14); }

void randomize_five_mod7(int32_t* row) {
    for (int k = 1; k <= 5; ++k) row[k] = take_random_int() % 7;
}

float compute_random_flicker_at_phase(int32_t n, float phase0) {
    // fabs keeps the result in 0..1.
    return std::fabs(std::sin(static_cast<float>(n) * k_random_unit * 6.283f + phase0 * 6.283f));
}
