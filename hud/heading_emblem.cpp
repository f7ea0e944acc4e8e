/*
 * Draws the heading emblem, a mirrored display-list emblem turned to a heading and shrinking as a
 * progress nears its total, and the spoke fan, a ring of coloured spokes that turn and shrink the
 * same way. emblem_ring_counter is shared by every emblem call: a call starts a particle ring when
 * the counter is 0, and the counter is reset when it has passed total - 1 while progress is 0. The
 * spoke fan takes its colour and jitter from the shared random stream, so each spoke advances it.
 */
#include "hud/heading_emblem.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "hud/particle_emitters.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"

int32_t emblem_ring_counter = 0;

namespace {

constexpr int32_t emblem_group = 2;
constexpr int32_t emblem_object = 65;
constexpr float emblem_degrees = 57.29747f;

// A divisor of 0 gives 0, so a zero total draws at full size.
float ratio_or_zero(int32_t a, int32_t b) { return b == 0 ? 0.0f : float(a) / float(b); }

}  // namespace

void draw_heading_emblem(Vec2 position, Vec2 heading, float, int32_t total, int32_t progress,
                         float ring_size, float ring_height, const float ring_colour[3], int32_t zone,
                         uint8_t relative, const float origin[2]) {
    float ring_at[2] = {position.x, position.y};
    if (relative) {
        ring_at[0] -= origin[0];
        ring_at[1] -= origin[1];
    }
    bool ring = emblem_ring_counter == 0;
    // Example with total 30: after 30 draws the counter is 30, so the next call with progress 0
    // resets it and emits a ring.
    if (emblem_ring_counter > total - 1 && progress == 0) {
        emblem_ring_counter = 0;
        ring = true;
    }
    if (ring) {
        const float colour[3] = {ring_colour[0], ring_colour[1], ring_colour[2]};  // the emitter scales its copy
        emit_particle_ring_fast(ring_at, ring_size / 2.0f, ring_height, colour, zone, relative);
    }
    const float t = std::acos(std::clamp(heading.y, -1.0f, 1.0f)) * emblem_degrees;
    // Examples: heading (0, 1) gives 0; (1, 0) gives about -90; (-1, 0) gives about 450, the same
    // turn as 90.
    const float turn = heading.x >= 0.0f ? -t : 360.0f + t;
    set_gl_line_width(2.0f);
    const float u = 1.0f - ratio_or_zero(progress, total);
    const int32_t list = model_library.object_list_ids[emblem_group][emblem_object];
    push_matrix();
    translate_matrix(0.0f, 0.0f, -1.0f);
    rotate_matrix(turn, 0.0f, 0.0f, 1.0f);
    scale_matrix(0.2f * u, 0.2f * u, 1.0f);
    call_display_list(list);
    // The second copy sits 1.5 further down and mirrored in x, under the same turn and size.
    translate_matrix(0.0f, 0.0f, -1.5f);
    scale_matrix(-1.0f, 1.0f, 1.0f);
    call_display_list(list);
    pop_matrix();
    set_gl_line_width(1.0f);
    // Counts every call, ring or not.
    ++emblem_ring_counter;
}

void draw_spoke_fan(const float centre[2], float distance, const float scale[3], uint8_t jitter, uint8_t bands,
                    const float colour[3], int32_t, float height, int32_t progress, int32_t total, int32_t count) {
    // The same shrink as the emblem: spokes are full length at progress 0 and vanish at the total.
    const float g = 1.0f - ratio_or_zero(progress, total);
    const int32_t list = bands ? band_strip_list[0] : parabola_list[0];
    for (int32_t i = 0; i < count; ++i) {
        float k = take_random_unit() * 0.3f;
        if (take_random_sign_flip()) k = -k;
        const float v = 0.7f + k;
        set_gl_color(v * colour[0], v * colour[1], v * colour[2]);
        const float length = jitter ? g * (take_random_unit() * 0.5f + 0.5f) : g;
        push_matrix();
        translate_matrix(centre[0], centre[1], height);
        // Spokes are spread evenly and the whole fan turns 90 x g; example, count 4 at g = 1 puts
        // them at 90, 180, 270 and 360. A count of 0 or less draws nothing.
        rotate_matrix(360.0f * float(i) / float(count) + 90.0f * g, 0.0f, 0.0f, 1.0f);
        rotate_matrix(-90.0f, 0.0f, 1.0f, 0.0f);
        translate_matrix(0.0f, distance, 0.0f);
        scale_matrix(length * scale[0], length * scale[1], scale[2]);
        call_display_list(list);
        pop_matrix();
    }
}
