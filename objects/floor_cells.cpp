/*
 * Draws circle-outline effects whose offsets, heights and sizes are read from SeededTable cells by
 * seed, so a seed gives the same layout every frame and only age moves it. The composite helper
 * folds any level, kind and variant into the bounds of swarm_list_ids before calling a list. Each
 * cell effect holds a PartClock for part_floor_cells for the length of its draw.
 */
#include "objects/floor_cells.h"

#include <algorithm>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/part_clock.h"

namespace {

// The SeededTable cell of row (s + k) mod 10 and column s mod 1000, over 32767.
float seeded_v(int32_t s, int32_t k) {
    return float(seeded_cell(model_library.seeded_table, uint32_t(s + k), uint32_t(s))) / 32767.0f;
}

// A sign value above 0.5 negates, so each axis offset can land on either side of the centre.
float signed_by(float value, float sign) { return sign > 0.5f ? -value : value; }

// One circle of seed t at height z, colour c x f, size q.
void draw_seeded_circle(int32_t t, const float c[3], float f, float z, float q) {
    push_matrix();
    set_gl_color(f * c[0], f * c[1], f * c[2]);
    translate_matrix(signed_by(seeded_v(t, 0) * 0.5f, seeded_v(t, 101)),
                     signed_by(seeded_v(t, 808) * 0.5f, seeded_v(t, 404)), z - seeded_v(t, 909) * 0.5f);
    scale_matrix(q, q, 1.0f);
    call_display_list(circle_outline_list[0]);
    pop_matrix();
}

}  // namespace

void draw_ring_puff(const float colour[3], int32_t age, int32_t seed) {
    const PartClock clock(part_floor_cells);
    // f is 1 at age 0, 0.5 at age 25 and 0.02 at age 49; colour and circle size both scale by it.
    const float f = 1.0f - 0.02f * float(age);
    for (int32_t t = seed; t < seed + 10; ++t) {
        const float q = float(double(seeded_v(t, 606)) * double(f) * 0.25);
        draw_seeded_circle(t, colour, f, 0.0f, q);
    }
}

void draw_ring_column(const float colour[3], int32_t age, int32_t seed) {
    const PartClock clock(part_floor_cells);
    for (int32_t i = 0; i < 10; ++i) {
        const float e = 0.1f * float(i);
        // Layer i has brightness e = 0.1 i. At age 0, layer 9 sits at 0.9 x 20 = 18, and the stack
        // flattens toward 0 as age nears 50, while higher layers draw smaller circles.
        const float z = e * (1.0f - 0.02f * float(age)) * 20.0f;
        for (int32_t t = seed; t < seed + 15; ++t) draw_seeded_circle(t, colour, e, z, seeded_v(t, 606) * (1.0f - e) * 0.25f);
    }
}

void call_composite_list(const ModelLibrary* lib, int32_t level, int32_t kind, int32_t variant, uint8_t tinted,
                         const float colour[3], float factor) {
    // Negative kinds wrap first: kind -1 becomes 6, which then reads as 0.
    kind = ((kind % 7) + 7) % 7;
    if (kind == 5 || kind == 6) kind = 0;
    level = std::clamp(level, 0, 7);
    if (tinted) set_gl_color(factor * colour[0], factor * colour[1], factor * colour[2]);
    call_display_list(lib->swarm_list_ids[level][kind][((variant % 50) + 50) % 50]);
}
