/*
 * Draws one particle of a pool according to its kind. The particle's position is copied, lifted
 * clear of a relief landscape when it follows one, and moved by its zone origin. A switch then
 * either appends a coloured point to the line buffer or calls a helper. The helpers set the
 * colour, push the matrix, translate, rotate and scale by the particle's life and seed, and draw a
 * display list, a library object, a spoke fan or a recorded textured quad. Life drives brightness,
 * size and spin, and the seed gives each particle its steady axis, angle and texture.
 */
#include "hud/particle_drawing.h"

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "hud/particle_sprites.h"
#include "hud/heading_emblem.h"
#include "hud/particle_step.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/library_objects.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "platform/platform.h"
#include "view/culling.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr float clearance_above_ground = 3.0f;
constexpr float highest_particle = 10000000.0f;
// This value is passed as the landscape height offset when the ground under a particle is
// measured.
constexpr float landscape_offset = -50.0f;
constexpr float creature_ring_reach = 50.0f;
// When list2 holds this value, a growing-list particle turns about its seeded axis instead of
// about z.
constexpr int32_t straight_turn_marker = 808;

// 0 at both ends of a life, 0.5 at its middle.
float tent(float life) { return life <= 0.5f ? life : 1.0f - life; }

// Linear blend: t = 0 gives a, t = 1 gives b.
Vec3 mix(const float a[3], const float b[3], float t) {
    return Vec3{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

void set_colour(Vec3 c, float k) { set_gl_color(c.x * k, c.y * k, c.z * k); }

// A repeatable axis per particle from the seeded table.
Vec3 seed_axis(int32_t seed) {
    const ModelLibrary* lib = &model_library;
    // Three consecutive seed values give the same axis every frame, so a particle's tumble stays
    // steady.
    Vec3 a{seeded_unit_value(lib, static_cast<uint32_t>(seed), 1), seeded_unit_value(lib, static_cast<uint32_t>(seed + 1), 1),
           seeded_unit_value(lib, static_cast<uint32_t>(seed + 2), 1)};
    normalize_vec3(&a);
    return a;
}

float seed_unit(const Particle& p) { return unit_from_draw(p.seed); }

// The landscape under a particle that follows it: the ground and the particle's z raised to 3
// above it (or held at 10,000,000). Ground is 0 where the test does not apply.
float apply_landscape_clearance(const Particle& p, float position[3]) {
    // Zone −1 marks a particle with no zone; such particles, and those not following the
    // landscape, report ground 0 and keep their z.
    if (!p.follows_landscape || p.zone == -1) return 0.0f;
    const Zone* z = find_zone(p.zone);
    if (!z || !zone_has_relief(*z)) return 0.0f;
    const Landscape& land = *z->landscape;
    const float scale = std::clamp(land.height_scale, 0.0f, 1000.0f);
    const float ground = get_landscape_cell_height_scaled(land, Vec2{position[0], position[1]}, z->header.arena_rect,
                                                          scale, landscape_offset) +
                         z->header.base_height;
    // For example, with ground 40 a z of 41 becomes 43, while 50 is left alone.
    if (position[2] < ground + clearance_above_ground)
        position[2] = ground + clearance_above_ground;
    else if (position[2] > highest_particle)
        position[2] = highest_particle;
    return ground;
}

void translate_to(const float position[3]) { translate_matrix(position[0], position[1], position[2]); }

void rotate_about(float degrees, Vec3 axis) { rotate_matrix(degrees, axis.x, axis.y, axis.z); }

// % keeps the seed's sign, so a negative seed gives an angle between −359 and 0.
int32_t seed_degrees(const Particle& p) { return p.seed % 360; }

void draw_cross(const Particle& p, const float at[3]) {
    set_gl_color(p.life * p.colour[0], p.life * p.colour[1], p.life * p.colour[2]);
    push_matrix();
    translate_to(at);
    // One full turn over a life that runs from 1 to 0, with brightness falling alongside.
    rotate_matrix(p.life * 360.0f, 0.0f, 0.0f, 1.0f);
    call_display_list(cross_list_5[0]);
    pop_matrix();
}

void draw_object_puff(const Particle& p, const float at[3]) {
    set_gl_color(p.life * p.colour[0], p.life * p.colour[1], p.life * p.colour[2]);
    push_matrix();
    translate_to(at);
    rotate_matrix(p.life * 360.0f, 0.0f, 0.0f, 1.0f);
    draw_library_object_pop(&model_library, 1, p.list, p.list2, p.life * p.scale[0], p.life * p.scale[1]);
    const float ring_scales[3] = {p.life * 20.0f, 0.5f, 0.5f};
    for (float s : ring_scales) {
        const float g = take_random_unit();
        set_gl_color(g, g, g);
        // The scales compound: at life 0.5 the three rings are drawn at 10, 5 and 2.5. Each ring
        // gets a random grey, and the object drawn before them is unaffected.
        scale_matrix(s, s, 1.0f);
        call_display_list(circle_outline_list[0]);
    }
    pop_matrix();
}

void draw_flicker_object(const Particle& p, const float at[3]) {
    const float t = tent(p.life);
    set_gl_color(t * p.colour[0], t * p.colour[1], t * p.colour[2]);
    push_matrix();
    translate_to(at);
    rotate_matrix(static_cast<float>(seed_degrees(p)) + p.life * 360.0f, 0.0f, 0.0f, 1.0f);
    // One random draw is taken each frame this is drawn.
    draw_library_object_pop(&model_library, 2, 3, take_random_int(), 5.0f, 5.0f);
    pop_matrix();
}

void draw_streak(const Particle& p, const float at[3]) {
    // The colour moves from colour toward blend_colour as life grows, then is dimmed by life.
    set_colour(mix(p.colour, p.blend_colour, p.life), p.life);
    push_matrix();
    translate_to(at);
    rotate_about(p.life * 360.0f, seed_axis(p.seed));
    scale_matrix(p.life * p.scale[0], p.life * p.scale[1], p.life * p.scale[2]);
    call_display_list(p.list);
    pop_matrix();
}

uint32_t sprite_texture(const Particle& p) {
    if (seed_unit(p) >= 0.2f) return static_cast<uint32_t>(model_library.sprite_texture_32);
    // A seed unit below 0.2 picks an interference texture: an even seeded value picks the plain
    // set, an odd one the dense set, offset by two slots per seed-chosen pair.
    const int32_t first = seeded_value(p.seed) % 2 == 0 ? interference_slot : dense_interference_slot;
    return small_slot_texture(first + 2 * (p.seed % interference_pairs));
}

void draw_sprite(const Particle& p, const float at[3]) {
    const float u = seed_unit(p);
    // The half-size is 20 to 30, and the same radius culls against the frustum.
    const float r = 20.0f + 10.0f * u;
    if (!test_sphere_in_frustum(world_ref, at, r)) return;
    const Vec3 colour = mix(p.colour, p.blend_colour, p.life);
    push_matrix();
    translate_to(at);
    // The spin follows the global animation phase, so sprites turn over time independently of
    // life.
    rotate_about((u + animation_phase[1]) * 360.0f, seed_axis(p.seed));
    QuadCommand& q = quad_list[quad_record_index];
    const float corners[4][3] = {{-r, r, 0.0f}, {r, -r, 0.0f}, {-r, -r, 0.0f}, {r, r, 0.0f}};
    const float texcoords[4][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) q.corners[i][k] = corners[i][k];
        q.texcoords[i][0] = texcoords[i][0];
        q.texcoords[i][1] = texcoords[i][1];
    }
    q.alpha_test = 1;
    q.use_corner_colors = 0;
    q.color[0] = colour.x;
    q.color[1] = colour.y;
    q.color[2] = colour.z;
    // The alpha peaks at 0.25 at mid-life and is 0 at both ends.
    q.alpha = 0.5f * tent(p.life);
    q.texture = sprite_texture(p);
    record_render_op(draw_quad, &q, 0, 0, 0, nullptr, 0);
    pop_matrix();
}

void draw_creature_list(const Particle& p, const float at[3], Vec3 centre) {
    // The brightness is about 0 near both ends of life and close to 1 at mid-life.
    const float pulse = std::fabs(std::sin(3.1315f * p.life));
    set_colour(mix(p.colour, p.blend_colour, p.life), pulse);
    push_matrix();
    translate_matrix(centre.x + at[0], centre.y + at[1], centre.z + at[2]);
    scale_matrix(p.life * p.scale[0], p.life * p.scale[1], p.life * p.scale[2]);
    call_display_list(p.list2);
    pop_matrix();
}

void draw_growing_list(const Particle& p, const float at[3]) {
    // t rises from 0 to 1 as life falls, so the list grows and shifts toward blend_colour.
    const float t = 1.0f - p.life;
    const Vec3 colour = mix(p.colour, p.blend_colour, t);
    set_gl_color4(colour.x, colour.y, colour.z, 0.5f);
    push_matrix();
    translate_to(at);
    if (p.list2 == straight_turn_marker)
        rotate_about(p.life * 360.0f, seed_axis(p.seed));
    else
        rotate_matrix(static_cast<float>(seed_degrees(p)) + p.life * 360.0f, 0.0f, 0.0f, 1.0f);
    scale_matrix(t * p.scale[0], t * p.scale[1], t * p.scale[2]);
    call_display_list(p.list);
    pop_matrix();
}

void draw_spoke_fan_particle(const Particle& p, const float at[3]) {
    const SpokeFanSteps steps = count_spoke_fan_steps(p);
    // The last step leaves no step to count: no fan.
    if (steps.total == 0) return;
    const float k = 0.5f + 0.5f * p.life;
    const float scale[3] = {30.0f * p.life, 30.0f * p.life, 15.0f * p.life};
    const float colour[3] = {k * p.colour[0], k * p.colour[1], k * p.colour[2]};
    draw_spoke_fan(at, 10.0f, scale, 0, 0, colour, p.seed, at[2], steps.progress, steps.total, 8);
}

}  // namespace

SpokeFanSteps count_spoke_fan_steps(const Particle& p) {
    if (static_cast<double>(p.decay) < 0.001) plat::fatal_exit(plat::ExitPlace::spoke_fan_particle_decay_too_small);
    // For example, life 0.5 and decay 0.04 give total 12 and progress 6; life 1 gives total 25 and
    // progress 0. A decay below 0.001 ends the process before the division.
    const int32_t total = truncate_to_int32(p.life / p.decay);
    return SpokeFanSteps{truncate_to_int32((1.0f - p.life) * static_cast<float>(total)), total};
}

Vec3 creature_centre(int32_t index) {
    // Wraps any index, negatives included, into the creature array: −1 gives the last slot.
    const int32_t i = ((index % creature_capacity) + creature_capacity) % creature_capacity;
    const float* c = world.creature_set.creatures[i].centre;
    return Vec3{c[0], c[1], c[2]};
}

void draw_particle(ParticlePool* pool, int32_t index) {
    Particle* p = &pool->particles[index];
    float at[3] = {p->position[0], p->position[1], p->position[2]};
    // Only the copy is lifted, so the particle's stored position keeps its own z. The zone origin
    // is added after the clearance, which is measured in zone coordinates.
    const float ground = apply_landscape_clearance(*p, at);
    if (p->zone != -1)
        for (int i = 0; i < 3; ++i) at[i] += p->zone_origin[i];

    using K = ParticleKind;
    switch (static_cast<K>(p->kind)) {
        // Points go into whatever line job the caller has open.
        case K::point:
            append_line_buffer_point(at[0], at[1], at[2], p->life * p->colour[0], p->life * p->colour[1],
                                     p->life * p->colour[2]);
            break;
        case K::fading_point: {
            const float t = tent(p->life);
            append_line_buffer_point(at[0], at[1], at[2], t * p->colour[0], t * p->colour[1], t * p->colour[2]);
            break;
        }
        case K::cross: draw_cross(*p, at); break;
        case K::object_puff: draw_object_puff(*p, at); break;
        case K::flicker_object: draw_flicker_object(*p, at); break;
        case K::streak: draw_streak(*p, at); break;
        case K::sprite: draw_sprite(*p, at); break;
        case K::creature_list: draw_creature_list(*p, at, creature_centre(p->list)); break;
        case K::creature_ring: {
            const Vec3 q = creature_centre(p->list);
            // A ring whose creature centre lies more than 50 from the origin has its life cut and
            // is not drawn.
            if (std::sqrt(dot3(q, q)) > creature_ring_reach) {
                cut_particle_life(p);
                break;
            }
            draw_creature_list(*p, at, q);
            break;
        }
        case K::growing_list: draw_growing_list(*p, at); break;
        case K::spoke_fan: draw_spoke_fan_particle(*p, at); break;
        case K::landscape_mote: draw_landscape_mote(pool, p, at, ground); break;
        case K::creature_mote: draw_creature_mote(pool, *p, at); break;
        // Unknown kinds draw nothing.
        default: break;
    }
}
