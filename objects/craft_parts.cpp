/*
 * Draws the parts of craft looks by setting GL colours and calling prebuilt display lists inside
 * push_matrix/pop_matrix pairs. The namespace helpers do two shared jobs: they wrap a frame count
 * onto one of 20 frames of a list family, and they scatter points or sparks using the shared
 * random stream. Sprinkled points take their random draws whether or not GL is called, so the
 * stream advances the same amount when drawing at once and when recording. Sparks leave this code
 * as particles spawned into effect_particles for the given zone.
 */
#include "objects/craft_parts.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "math/vector_math.h"
#include "models/library_objects.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "world/world.h"

namespace {

constexpr int32_t sprinkle_points = 15;
constexpr int32_t spark_attempts = 30;

void colour_times(const float c[3], float f) { set_gl_color(f * c[0], f * c[1], f * c[2]); }
float degrees(float radians) { return float(double(radians) * k_radians_to_degrees_d); }
// Wraps any count into 0..19, negative counts included: a = -3 gives -3 % 20 = -3, then 17; a = 45
// gives 5.
int32_t frame_index(int64_t a) { return int32_t(((a % 20) + 20) % 20); }

// 15 points round (x, y) at height z, each with its grey and four offset draws. GL_POINTS go
// to GL only when drawing at once; recording keeps the draws and the colour left behind.
void sprinkle_points_at(float x, float y, float z, float grey_scale, float spread) {
    // Recording never emits the points, but the loop still sets the grey and takes five random
    // values per point. The 15 points therefore advance the stream by 75 in either mode, and the
    // last grey stays as the current colour.
    const bool at_once = deferred_draw_mode == 0 && gl_calls_allowed();
    if (at_once) glBegin(GL_POINTS);
    for (int32_t i = 0; i < sprinkle_points; ++i) {
        set_gl_grey(take_random_unit() * 0.8f * grey_scale);
        float dx = take_random_unit() * spread;
        float dy = take_random_unit() * spread;
        if (take_random_unit() * 100.0f < 50.0f) dx = -dx;
        if (take_random_unit() * 100.0f < 50.0f) dy = -dy;
        if (at_once) glVertex3f(x + dx, y + dy, z);
    }
    if (at_once) glEnd();
}

void call_arch_lists(int64_t k) {
    call_display_list(ripple_ribbon_lists[frame_index(k)]);
    call_display_list(ripple_arc_lists[frame_index(k)]);
}

void spawn_arch_spark(float x, float y, int32_t zone) {
    Particle p{};
    // Random draws go seed, red, life, three per spark. The clamp turns zero or negative ints into
    // seed 1.
    p.seed = std::clamp(take_random_int(), 1, 32767);
    const float red = take_random_unit();
    const float life = take_random_unit();
    p.kind = ParticleKind::point;
    p.zone = zone;
    p.group = -1;
    p.position[0] = x;
    p.position[1] = y;
    p.velocity[2] = 13.0f;
    // Only red is set, to 0.5 plus half the random value. Green, blue and the other velocity axes
    // keep the zero from value-initialisation.
    p.colour[0] = red * 0.5f + 0.5f;
    p.life = life;
    p.child_threshold = 0.5f;
    p.random_turn = 1;
    p.decay = 0.04f;
    spawn_particle(&effect_particles, &p, zone);
}

}  // namespace

// The points are sprinkled after pop_matrix, so they take x and y in the caller's frame. They sit
// at height 2.3, above the circle at 1.3, with spread 16.
void draw_ringed_disc_part(float b, float x, float y, const float c[3]) {
    push_matrix();
    translate_matrix(x, y, 0.0f);
    set_gl_grey(0.2f * b);
    call_display_list(disc_list_large[0]);
    colour_times(c, b);
    translate_matrix(0.0f, 0.0f, 1.3f);
    call_display_list(circle_list[0]);
    pop_matrix();
    sprinkle_points_at(x, y, 2.3f, b, 20.0f * 0.8f);
}

void draw_circle_disc_part(float x, float y, float s, const float c[3]) {
    push_matrix();
    translate_matrix(x, y, 0.0f);
    scale_matrix(s, s, 1.0f);
    set_gl_grey(0.2f);
    call_display_list(disc_list[0]);
    set_gl_color(c[0], c[1], c[2]);
    translate_matrix(0.0f, 0.0f, 1.3f);
    call_display_list(circle_outline_list[0]);
    pop_matrix();
    sprinkle_points_at(x, y, 1.3f, 1.0f, s * 0.8f);
}

void draw_wave_ring_part(float x, float y, const float c[3], float r, int32_t seed) {
    for (int32_t i = 0; i < 20; ++i) {
        set_gl_color(c[0], c[1], c[2]);
        push_matrix();
        // Wave i sits at 0.31415 i radians, with sin for x and cos for y, so i = 0 lies at (x, y +
        // r) and the 20 waves close the turn. Each wave is also turned 18 i degrees and stretched
        // to r/4 by r/16.
        translate_matrix(x + r * std::sin(0.31415f * float(i)), y + r * std::cos(0.31415f * float(i)), 0.0f);
        rotate_matrix(18.0f * float(i), 0.0f, 0.0f, 1.0f);
        scale_matrix(r / 4.0f, r / 16.0f, 1.0f);
        // Neighbouring waves are one frame apart and all step with frame_counter. For example, i =
        // 3, frame_counter = 100 and seed = 5 give 108, which wraps to frame 8.
        call_display_list(sine_wave_lists[frame_index(int64_t(i) + int64_t(frame_counter) + seed)]);
        pop_matrix();
    }
}

void draw_rippling_arch_part(float b, const float size[3], float x, float y, const float c[3], int32_t seed,
                             uint8_t disc, int32_t zone) {
    // The spin caps at 31.415 radians (five turns) once the phase passes 1, and a negative phase
    // gives no spin. The seed adds a fixed share of a turn: seed 16383 adds about 3.14 radians,
    // which is 180 degrees.
    const float spin = std::clamp(animation_phase[1] * 31.415f, 0.0f, 31.415f);
    const float a = degrees(float(seed) / 32767.0f * 6.283f + spin);
    const float k[3] = {b * c[0], b * c[1], b * c[2]};
    const int64_t frame = int64_t(frame_counter) + seed;
    set_gl_color(k[0], k[1], k[2]);
    push_matrix();
    translate_matrix(x, y, 0.0f);
    rotate_matrix(a, 0.0f, 0.0f, 1.0f);
    scale_matrix(size[0], size[1], size[2]);
    call_arch_lists(frame);
    pop_matrix();
    if (disc) {
        push_matrix();
        translate_matrix(x, y, 0.0f);
        scale_matrix(0.5f * size[0], 0.5f * size[1], 0.5f * size[2]);
        set_gl_grey(0.0f);
        call_display_list(disc_list[0]);
        set_gl_grey(1.0f);
        translate_matrix(0.0f, 0.0f, 0.01f);
        call_display_list(circle_outline_list[0]);
        pop_matrix();
    }
    // The inner layers: 0.8 and 0.4 of the colour and size, 45 and 90 degrees on, 4 and 8 frames later.
    const struct {
        float factor, turn;
        int32_t frames;
    } layers[2] = {{0.8f, 45.0f, 4}, {0.4f, 90.0f, 8}};
    for (const auto& l : layers) {
        colour_times(k, l.factor);
        push_matrix();
        translate_matrix(x, y, 0.0f);
        rotate_matrix(a + l.turn, 0.0f, 0.0f, 1.0f);
        scale_matrix(l.factor * size[0], l.factor * size[1], l.factor * size[2]);
        call_arch_lists(frame + l.frames);
        pop_matrix();
    }
    // Each attempt takes six values before deciding, so the 30 attempts take 180. An attempt
    // spawns only when its last int is a multiple of 16; % keeps the sign, so negative multiples
    // spawn too. A spark lands a signed fraction m of the size along angle t.
    for (int32_t i = 0; i < spark_attempts; ++i) {
        take_random_int();
        take_random_int();
        float m = take_random_unit() * 0.5f;
        if (take_random_sign_flip()) m = -m;
        const float t = take_random_unit() * 6.283f;
        if (take_random_int() % 16 != 0) continue;
        spawn_arch_spark(x + size[0] * m * std::cos(t), y + size[1] * m * std::sin(t), zone);
    }
}

// Black disc at height 5, then at height 8 a white library object at half size and a red star at
// full size. The object's variant is drawn from the random stream on each call.
void draw_star_glyph_part(float x, float y, const float size[3]) {
    set_gl_grey(0.0f);
    push_matrix();
    translate_matrix(x, y, 5.0f);
    scale_matrix(0.5f * size[0], 0.5f * size[1], size[2]);
    call_display_list(disc_list[0]);
    pop_matrix();
    set_gl_grey(1.0f);
    push_matrix();
    translate_matrix(x, y, 8.0f);
    draw_library_object(&model_library, 1, 2, take_random_int(), 0.5f * size[0], 0.5f * size[1]);
    pop_matrix();
    set_gl_color(1.0f, 0.0f, 0.0f);
    push_matrix();
    translate_matrix(x, y, 8.0f);
    scale_matrix(size[0], size[1], size[2]);
    call_display_list(star_list[0]);
    pop_matrix();
}

void draw_spiral_sphere_part(float x, float y, float r, float h, const float c[3], int32_t seed) {
    // Same clamp as the arch spin but double the range, up to 62.83 radians (ten turns).
    const float spin = std::clamp(animation_phase[1] * 62.83f, 0.0f, 62.83f);
    const float a0 = float(seed) / 32767.0f * 6.283f;
    push_matrix();
    translate_matrix(x, y, 10.0f);
    rotate_matrix(degrees(a0), 0.0f, 0.0f, 1.0f);
    set_gl_grey(0.7f);
    scale_matrix(1.15f * r, 1.15f * r, h);
    call_display_list(spiral_line_list[0]);
    pop_matrix();
    push_matrix();
    translate_matrix(x, y, 5.0f);
    scale_matrix(1.25f * r, 1.25f * r, 0.5f * r);
    set_gl_grey(0.0f);
    call_display_list(wire_sphere_list[0]);
    pop_matrix();
    // The disc turns about the normalised (1,1,1) diagonal by the seed angle plus spin.
    // draw_circle_disc_part runs at (0, 0) inside this frame, so its sprinkled points tilt with
    // it.
    Vec3 axis{1.0f, 1.0f, 1.0f};
    normalize_vec3(&axis);
    push_matrix();
    translate_matrix(x, y, 10.0f);
    rotate_matrix(degrees(a0 + spin), axis.x, axis.y, axis.z);
    draw_circle_disc_part(0.0f, 0.0f, r, c);
    pop_matrix();
}

void draw_tilted_ring_part(float b, float x, float y, const float ca[3], const float cb[3], float r, float s,
                           uint8_t tilted) {
    push_matrix();
    translate_matrix(x, y, 0.0f);
    scale_matrix(s, s, 1.0f);
    push_matrix();
    // The tilted stack leans 25 degrees about a unit-length axis and sits at 32. Otherwise it
    // turns 720 x s degrees about z at height 12: s = 0.5 gives one full turn, s = 0.25 half a
    // turn.
    if (tilted) {
        rotate_matrix(25.0f, 0.32929f, 0.54882f, 0.76834f);
        translate_matrix(0.0f, 0.0f, 32.0f);
    } else {
        rotate_matrix(720.0f * s, 0.0f, 0.0f, 1.0f);
        translate_matrix(0.0f, 0.0f, 12.0f);
    }
    // The two scales multiply to 0.05 r, so r = 20 draws the large lists at their own size.
    scale_matrix(0.05f, 0.05f, 1.0f);
    scale_matrix(r, r, 1.0f);
    colour_times(ca, b);
    call_display_list(disc_list_large[0]);
    set_gl_grey(0.5f);
    translate_matrix(0.0f, 0.0f, 2.0f);
    call_display_list(circle_list[0]);
    colour_times(cb, b);
    translate_matrix(0.0f, 0.0f, -2.5f);
    call_display_list(radial_ring_list[0]);
    pop_matrix();
    // The flat stack uses one grey, 0.4, for all three lists: the circle sits 1.3 above the disc
    // and the ring 1.0 below it (1.3 - 2.3).
    set_gl_grey(0.4f);
    push_matrix();
    scale_matrix(0.05f, 0.05f, 1.0f);
    scale_matrix(r, r, 1.0f);
    call_display_list(disc_list_large[0]);
    translate_matrix(0.0f, 0.0f, 1.3f);
    call_display_list(circle_list[0]);
    translate_matrix(0.0f, 0.0f, -2.3f);
    call_display_list(radial_ring_list[0]);
    pop_matrix();
    pop_matrix();
}
