/*
 * Draws the three pickup-marker looks from prebuilt display lists, setting colours and the matrix
 * directly and matching every push with a pop, so the caller's matrix comes back unchanged. Only
 * the stack takes random draws: six of them in a fixed order, first the tick grid, then the
 * library object, then four ring shades. The wave part and the lattice take none and animate
 * instead from the seed, animation_phase and frame_counter.
 */
#include "objects/pickup_marker_parts.h"

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "math/vector_math.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/library_extents.h"
#include "world/world.h"

namespace {

// Calls the first list of a list array.
void call(const int32_t* list) { call_display_list(list[0]); }

}  // namespace

void draw_marker_stack(float x, float y, float ground, const float colour[3], float brightness,
                       int32_t frame_count) {
    // The marker's counter drives the turns: the disc spins 2n degrees, and the outer rings turn
    // 2n + 45 and then 3n more.
    const float n = float(frame_count);
    push_matrix();
    translate_matrix(x, y, ground);
    set_gl_grey(0.0f);
    // One of ten tick grids, picked by a random draw, lies black on the ground under the marker.
    call_display_list(tick_grid_lists[take_random_int() % 10]);
    translate_matrix(0.0f, 0.0f, 35.0f);
    rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
    rotate_matrix(2.0f * n, 0.0f, 1.0f, 0.0f);
    set_gl_color(brightness * colour[0], brightness * colour[1], brightness * colour[2]);
    call(disc_list_large);
    // The object comes from the library row after the first and is sized to 20 units inside its
    // own push, so the ring scales below leave it unchanged.
    const int32_t slot = library_group_objects + take_random_int() % library_group_objects;
    float width, height;
    library_object_extents(slot, &width, &height);
    push_matrix();
    scale_matrix(scale_to_size(20.0f, width), scale_to_size(20.0f, height), 1.0f);
    call_display_list(model_library.impostor_list_ids[0][slot]);
    pop_matrix();
    // The ring scales compound: the black circle is drawn at 1.1, the stippled pair at 1.375 and
    // the last pair at about 1.72.
    scale_matrix(1.1f, 1.1f, 1.0f);
    set_gl_grey(0.0f);
    call(circle_list);
    scale_matrix(1.25f, 1.25f, 1.0f);
    set_gl_grey(take_random_unit());
    call(stippled_circle_list);
    rotate_matrix(90.0f, 0.0f, 1.0f, 0.0f);
    set_gl_grey(take_random_unit());
    call(stippled_circle_list);
    rotate_matrix(2.0f * n + 45.0f, 0.0f, 0.0f, 1.0f);
    scale_matrix(1.25f, 1.25f, 1.0f);
    const float yellow = take_random_unit();
    set_gl_color(yellow, yellow, 0.0f);
    call(stippled_circle_list);
    rotate_matrix(3.0f * n, 0.0f, 1.0f, 0.0f);
    set_gl_color(0.0f, 0.0f, take_random_unit());
    call(stippled_circle_list);
    pop_matrix();
}

void draw_wave_marker_part(float x, float y, float ground, const float k[3], const float s[3],
                           int32_t detail_level, int32_t seed) {
    // b is an angle taken from the seed and animation_phase[1]; c, the same angle in degrees,
    // turns every standing disc and ring together.
    const float b = float(seed) * 0.0001917478f + animation_phase[1] * 6.283f;
    const float c = float(double(b) * k_radians_to_degrees_d);
    const auto stand = [c] {
        rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
        rotate_matrix(c, 0.0f, 1.0f, 0.0f);
    };
    const float inverse[3] = {1.0f - k[0], 1.0f - k[1], 1.0f - k[2]};
    push_matrix();
    // The whole marker is lifted by the larger of the x and y sizes, so the standing disc clears
    // the ground.
    translate_matrix(0.0f, 0.0f, ground + std::max(s[0], s[1]));
    push_matrix();
    translate_matrix(x, y, 0.0f);
    stand();
    scale_matrix(s[0], s[1], s[2]);
    set_gl_color(k[0], k[1], k[2]);
    call(disc_list);
    scale_matrix(1.1f, 1.1f, 1.1f);
    set_gl_color(inverse[0], inverse[1], inverse[2]);
    call(circle_outline_list);
    pop_matrix();
    for (const float dz : {0.05f, -0.05f}) {
        push_matrix();
        translate_matrix(x, y, dz);
        stand();
        scale_matrix(2.0f * s[0], 2.0f * s[1], s[2]);
        set_gl_color(inverse[0], inverse[1], inverse[2]);
        // The detail level is clamped to the ten point rings, and the sine wave cycles through its
        // 20 lists with frame_counter.
        call_display_list(point_ring_lists[std::clamp(detail_level, 0, 9)]);
        scale_matrix(0.25f, 0.25f, 1.0f);
        set_gl_grey(0.5f);
        call_display_list(sine_wave_lists[frame_counter % 20]);
        pop_matrix();
    }
    Vec3 n{1.0f, 1.0f, 1.0f};
    normalize_vec3(&n);
    const struct {
        float ax, ay;
        float colour[3];
    } rings[2] = {{1.0f, 0.0f, {0.5f, 0.0f, 0.0f}}, {0.0f, 1.0f, {0.5f, 0.5f, 0.0f}}};
    for (const auto& r : rings) {
        push_matrix();
        translate_matrix(x, y, 0.0f);
        rotate_matrix(90.0f, r.ax, r.ay, 0.0f);
        rotate_matrix(c, n.x, n.y, n.z);
        set_gl_color(r.colour[0], r.colour[1], r.colour[2]);
        scale_matrix(3.0f * s[0], 3.0f * s[1], 1.0f);
        call(triangle_ring_list);
        pop_matrix();
    }
    pop_matrix();
}

void draw_marker_lattice(float x, float y, float ground, int32_t detail_level, int32_t seed, const float k[3]) {
    // p pulses between 0 and 1 and dims the triangles and the ribbon together.
    const float p = std::fabs(std::sin(float(seed) / 32767.0f * 6.283f + animation_phase[1] * 6.283f));
    const float d = float((uint32_t(seed) + frame_counter) % 360u);
    // Level 0 draws lattice level 3; level 4 and above all draw level 7.
    const int32_t m = std::clamp(detail_level + 3, 0, 7);
    push_matrix();
    translate_matrix(x, y, ground + 20.0f);
    rotate_matrix(d, 0.0f, 0.0f, 1.0f);
    scale_matrix(20.0f, 20.0f, 40.0f);
    const float greys[3] = {0.0f, 0.15f, 0.25f};
    for (int32_t family = 0; family < 3; ++family) {
        set_gl_grey(greys[family]);
        call_display_list(line_lattice_lists[family * 8 + m]);
    }
    pop_matrix();
    const struct {
        float z, size, sz, bright;
    } triangles[2] = {{40.0f, 20.0f, 0.0f, 1.0f}, {44.0f, 15.0f, 1.0f, 0.2f}};
    for (const auto& t : triangles) {
        push_matrix();
        translate_matrix(x, y, ground + t.z);
        rotate_matrix(d, 0.0f, 0.0f, 1.0f);
        scale_matrix(t.size, t.size, t.sz);
        const float f = t.bright * p;
        set_gl_color(k[0] * f, k[1] * f, k[2] * f);
        call(triangle_list);
        pop_matrix();
    }
    push_matrix();
    translate_matrix(x, y, ground + 2.0f);
    rotate_matrix(-d, 0.0f, 0.0f, 1.0f);
    scale_matrix(30.0f, 30.0f, 1.0f);
    set_gl_grey(0.2f * p);
    // The double modulo keeps negative seeds in 0..19: seed -3 picks ribbon 17.
    call_display_list(ribbon_lists[((seed % 20) + 20) % 20]);
    pop_matrix();
}
