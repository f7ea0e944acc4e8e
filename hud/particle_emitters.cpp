/*
 * Builds particles one at a time from a shared template and passes each to spawn_particle, mostly
 * into effect_particles; the dual ring also feeds ambient_particles. Rings sweep an angle in fixed
 * steps and aim each particle at, or away from, a centre. The spiral turns a perpendicular about
 * an axis. Bursts and orbit pairs reuse one record for several spawns. Every random value comes
 * from the shared random stream in a fixed order per emitter, so adding, dropping or reordering a
 * draw shifts every later draw.
 */
#include "hud/particle_emitters.h"

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "hud/particle_drawing.h"
#include "hud/particle_passes.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Caps the tries of emit_floor_cell_particle, whatever the caller asks.
constexpr int32_t floor_cell_try_limit = 50;
// v runs 0, 0.002, ... 0.998, so the spiral's angle 31.415 * v ends just short of five full turns.
constexpr int32_t spiral_steps = 500;

// A particle as every emitter starts it: zero, no zone or group, life 1, threshold 0.5, a
// random child turn. No draw: the seed is taken where the emitter's order puts it.
Particle emitter_particle(ParticleKind kind, float decay) {
    Particle p{};
    p.kind = kind;
    p.zone = -1;
    p.group = -1;
    p.life = 1.0f;
    p.child_threshold = 0.5f;
    p.random_turn = 1;
    p.decay = decay;
    return p;
}

// Values below 1 become 1 and values above 32767 become 32767, so a seed is never 0 or negative.
int32_t take_seed() { return std::clamp(take_random_int(), 1, 32767); }

void set3(float out[3], float x, float y, float z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Calls f(angle, ordinal) for a = 0, a + step, ... while a < 6.283, the sum taken in double
// and kept in single precision.
template <class F>
void sweep_ring(double step, F f) {
    int32_t ordinal = 0;
    // The number of calls follows from the step: 0.04 gives 158 (ceil of 6.283 / 0.04), 0.06 gives
    // 105, 0.03 gives 210 and 0.1 gives 63.
    for (float a = 0.0f; a < 6.283; a = static_cast<float>(static_cast<double>(a) + step)) f(a, ordinal++);
}

// d / |d| x speed; a direction shorter than 1e-7 is first drawn as make_random_vec2 (1.0).
Vec2 direction_times(Vec2 d, float speed) {
    // A zero direction (a ring of radius 0) takes one random draw here and flies off that way.
    // Example: d = (3, 4) at speed 30 gives (18, 24).
    if (std::sqrt(d.x * d.x + d.y * d.y) < 1e-7f) make_random_vec2(&d, 1.0f, true);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return Vec2{d.x / length * speed, d.y / length * speed};
}

// The rings of kind 1 that close in on their centre at speed 30: each particle darkens the
// colour by its brightness draw and is grey in about a third of the cases. The darkening
// works on a copy: no caller reads the darkened colour back, and the lazer's spread passes
// its constant table of three colours, which would otherwise turn black shot by shot.
void emit_inward_ring(const float point[2], float radius, float height, const float colour[3], int32_t zone,
                      uint8_t follows, double step) {
    // The darkening compounds: each particle's colour is the product of every h drawn so far. With
    // draws 0.8 then 0.5, the second particle gets 0.4 of the colour.
    float k[3] = {colour[0], colour[1], colour[2]};
    sweep_ring(step, [&](float a, int32_t) {
        // The draws are taken in this order: h, seed, then the grey test, plus a direction draw
        // when the radius is 0.
        const float h = 0.5f + 0.5f * take_random_unit();
        for (float& c : k) c *= h;
        const Vec2 o{radius * std::sin(a), radius * std::cos(a)};
        Particle p = emitter_particle(ParticleKind::point, 0.03f);
        p.seed = take_seed();
        set3(p.position, point[0] + o.x, point[1] + o.y, height);
        // The velocity points from the offset back to the centre. An offset of (0, 10) gives (0,
        // -30).
        const Vec2 v = direction_times(Vec2{-o.x, -o.y}, 30.0f);
        p.velocity[0] = v.x;
        p.velocity[1] = v.y;
        if (take_random_unit() < 0.33f)
            set3(p.colour, h, h, h);
        else
            set3(p.colour, k[0], k[1], k[2]);
        p.spawns_child = 1;
        p.follows_landscape = follows;
        p.child_turn = 0.2f;
        spawn_particle(&effect_particles, &p, zone);
    });
}

// A unit direction in the ground plane: make_random_vec2 at `scale`, drawn again at 1.0 when
// shorter than 1e-7.
Vec2 take_planar_direction(float scale) {
    Vec2 d;
    make_random_vec2(&d, scale, true);
    // The length is tested in double, then the vector is normalised in float. The redraw at scale
    // 1.0 is not tested again.
    if (std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y) < 1e-7)
        make_random_vec2(&d, 1.0f, true);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return Vec2{d.x / length, d.y / length};
}

// Takes one draw per axis, in x, y, z order.
void place_around(Particle* p, const float centre[3], float spread) {
    for (int i = 0; i < 3; ++i) p->position[i] = centre[i] + take_random_signed(spread);
}

void set_planar_velocity(Particle* p, Vec2 d, float speed) { set3(p->velocity, d.x * speed, d.y * speed, 0.0f); }

// The kind-8 puff of a craft and of the ship's hop: seed, then the list2 draw.
void spawn_puff(float x, float y, float z, float radius, int32_t zone) {
    // Draws are taken in this order: the seed, then list2. The list is fixed at 3.
    Particle p = emitter_particle(ParticleKind::object_puff, 0.05f);
    p.seed = take_seed();
    set3(p.position, x, y, z);
    p.list = 3;
    p.list2 = take_random_int();
    set3(p.scale, radius, radius, 1.0f);
    spawn_particle(&effect_particles, &p, zone);
}

// The scale that shows a span of `extent` at `size`; 0 for an empty span.
float shown_at(float size, float extent) {
    // Example: size 40 and extent -8 give 5, because the sign of the span is dropped.
    const float e = std::fabs(extent);
    return e > 0.0f ? size / e : 0.0f;
}

}  // namespace

// All particles start at the centre. Each flies out at speed 8 along (sin a, cos a), in dark red.
void emit_particle_ring(const float point[2], float height, int32_t zone) {
    sweep_ring(0.04, [&](float a, int32_t) {
        Particle p = emitter_particle(ParticleKind::cross, 0.05f);
        p.seed = take_seed();
        set3(p.position, point[0], point[1], height);
        p.velocity[0] = 8.0f * std::sin(a);
        p.velocity[1] = 8.0f * std::cos(a);
        set3(p.colour, 0.6f, 0.0f, 0.0f);
        p.spawns_child = 1;
        p.follows_landscape = 1;
        p.child_turn = 0.2f;
        spawn_particle(&effect_particles, &p, zone);
    });
}

void emit_particle_ring_wide(const float point[2], float, float height, const float colour[3], int32_t zone) {
    float k[3] = {colour[0], colour[1], colour[2]};  // darkened on a copy, as the inward rings
    // The ordinal, plus 1, is stored in list, so the particles around the ring carry 1, 2, 3, ...
    sweep_ring(0.06, [&](float a, int32_t ordinal) {
        const float h = 0.5f + 0.5f * take_random_unit();
        for (float& c : k) c *= h;
        const Vec2 o{10.0f * std::sin(a), 10.0f * std::cos(a)};
        Particle p = emitter_particle(ParticleKind::creature_ring, 0.1f);
        p.seed = take_seed();
        set3(p.position, point[0] + o.x, point[1] + o.y, height);
        const Vec2 v = direction_times(Vec2{-o.x, -o.y}, 10.0f);
        set3(p.velocity, v.x, v.y, 10.0f * take_random_unit());
        set3(p.colour, k[0], k[1], k[2]);
        p.follows_landscape = 1;
        p.child_turn = 0.2f;
        p.list = ordinal + 1;
        p.list2 = disc_list[0];
        set3(p.scale, 10.0f, 10.0f, 1.0f);
        // The ribbon test reads the particle's own seed rather than taking a new draw. The same
        // seed, mod 20, then picks the ribbon list.
        if (unit_from_draw(p.seed) < 0.2f) {
            p.list2 = ribbon_lists[p.seed % 20];
            p.position[2] += 5.0f * take_random_unit();
            // Takes a draw and discards its value. Removing it would shift every later draw.
            take_random_int();
            set3(p.scale, 15.0f, 15.0f, 1.0f);
            set3(p.colour, 1.0f, 1.0f, 1.0f);
        }
        spawn_particle(&effect_particles, &p, zone);
    });
}

void emit_particle_ring_fast(const float point[2], float count, float height, const float colour[3], int32_t zone,
                             int32_t mode) {
    // count is used as the radius. mode is truncated to a byte and becomes follows_landscape.
    emit_inward_ring(point, count, height, colour, zone, static_cast<uint8_t>(mode), 0.03);
}

void emit_particle_ring_sparse(const float point[2], float, float height, const float colour[3], int32_t zone) {
    // The radius is fixed at 10, the particles follow the landscape, and the angle step is 0.1.
    emit_inward_ring(point, 10.0f, height, colour, zone, 1, 0.1);
}

void emit_particle_ring_dense(const float point[2], float radius, int32_t, int32_t zone) {
    // Takes one draw and discards it before the ring begins.
    take_random_int();
    sweep_ring(0.03, [&](float a, int32_t) {
        const Vec2 o{radius * std::sin(a), radius * std::cos(a)};
        Particle p = emitter_particle(ParticleKind::point, 0.03f);
        p.seed = take_seed();
        // The particles start at height 0. follows_landscape stays 0 from the template.
        set3(p.position, point[0] + o.x, point[1] + o.y, 0.0f);
        const Vec2 v = direction_times(Vec2{-o.x, -o.y}, 30.0f);
        p.velocity[0] = v.x;
        p.velocity[1] = v.y;
        set3(p.colour, 1.0f, 1.0f, 1.0f);
        p.spawns_child = 1;
        p.child_turn = 0.2f;
        spawn_particle(&effect_particles, &p, zone);
    });
}

void emit_particle_spiral(const float origin[3], const float direction[3], float radius, float speed, float, float,
                          int32_t zone, bool) {
    // (y, -x, 0) is perpendicular to the axis within the ground plane. A vertical axis makes it
    // zero, so (1, 0, 0) is used instead.
    const Vec3 axis{direction[0], direction[1], direction[2]};
    Vec3 perpendicular{axis.y, -axis.x, 0.0f};
    if (std::sqrt(dot3(perpendicular, perpendicular)) < 1e-5f)
        perpendicular = Vec3{1.0f, 0.0f, 0.0f};
    else
        normalize_vec3(&perpendicular);
    // The position advances along the axis by speed * v, so the last particle sits about 0.998 *
    // speed from the origin.
    const float span[3] = {axis.x * speed, axis.y * speed, axis.z * speed};
    float v = 0.0f;
    for (int32_t step = 0; step < spiral_steps; ++step, v += 0.002f) {
        Matrix3 turn;
        // At v = 0.2 the angle is 6.283, one full turn.
        build_axis_angle_matrix3(&turn, axis, 31.415f * v);
        const float* m = turn.m;
        // w is the perpendicular turned about the axis, with the matrix applied row by row.
        const Vec3 w{m[0] * perpendicular.x + m[1] * perpendicular.y + m[2] * perpendicular.z,
                     m[3] * perpendicular.x + m[4] * perpendicular.y + m[5] * perpendicular.z,
                     m[6] * perpendicular.x + m[7] * perpendicular.y + m[8] * perpendicular.z};
        const float x = 10.0f * take_random_unit();
        // The radius grows from radius at v = 0 to about twice radius at the end.
        const float y = radius * (1.0f + v);
        Particle p = emitter_particle(ParticleKind::point, 0.05f);
        set3(p.position, origin[0] + span[0] * v + w.x * y, origin[1] + span[1] * v + w.y * y,
             origin[2] + span[2] * v + w.z * y);
        // Each particle drifts outward along w at 0 to 10 and moves 5 along the axis. Draws are
        // taken in this order: x, seed, grey.
        set3(p.velocity, w.x * x + axis.x * 5.0f, w.y * x + axis.y * 5.0f, w.z * x + axis.z * 5.0f);
        p.seed = take_seed();
        const float g = take_random_unit();
        set3(p.colour, g, g, g);
        p.follows_landscape = 1;
        spawn_particle(&effect_particles, &p, zone);
    }
}

void emit_object_particles(const float point[3], int32_t count, float speed, int32_t flag, int32_t zone) {
    // The scale is the square root of the spread. Example: speed 16 gives a scale of 4 on each
    // axis.
    const float root = std::sqrt(speed);
    for (int32_t i = 0; i < count; ++i) {
        Vec2 planar;
        make_random_vec2(&planar, 1.0f, true);
        Vec3 d{planar.x, planar.y, take_random_signed(1.0f)};
        normalize_vec3(&d);
        // The particle starts up to speed away from the point. Its velocity, inward at 0 to 50,
        // carries it through the point.
        const float distance = speed * take_random_unit();
        Particle p = emitter_particle(ParticleKind::streak, 0.05f);
        set3(p.position, point[0] + d.x * distance, point[1] + d.y * distance, point[2] + d.z * distance);
        const float fall = 50.0f * take_random_unit();
        set3(p.velocity, -d.x * fall, -d.y * fall, -d.z * fall);
        p.seed = take_seed();
        // When flag is 0, only one of colour or blend_colour is set; the other stays zero from the
        // template.
        if (flag != 0) {
            for (float& c : p.colour) c = take_random_unit();
            for (float& c : p.blend_colour) c = take_random_unit();
        } else if (take_random_unit() > 0.5f) {
            set3(p.colour, 1.0f, 0.0f, 0.0f);
        } else {
            set3(p.blend_colour, 0.0f, 0.0f, 1.0f);
        }
        p.random_turn = 0;
        // Takes one draw to pick one of the ten lists.
        p.list = tick_grid_lists_half[take_random_int() % 10];
        set3(p.scale, root, root, root);
        spawn_particle(&effect_particles, &p, zone);
    }
}

void spawn_particle_burst(ModelLibrary*, const float point[3], float radius, int32_t steps, BurstMode mode,
                          int32_t zone) {
    // Any other mode returns before taking a draw.
    if (mode != BurstMode::sparks && mode != BurstMode::objects) return;
    const bool sparks = mode == BurstMode::sparks;
    using K = ParticleKind;
    // In sparks mode the kinds are a cross and two fading points. In objects mode they are a
    // flickering object and two crosses.
    const K kinds[3] = {sparks ? K::cross : K::flicker_object, sparks ? K::fading_point : K::cross,
                        sparks ? K::fading_point : K::cross};
    const float speed = sparks ? 25.0f : 5.0f;
    for (int32_t wave = 0; wave < steps; ++wave) {
        Particle p = emitter_particle(kinds[0], sparks ? 0.1f : 0.3f);
        p.seed = take_seed();
        if (sparks)
            set3(p.colour, 1.0f, 1.0f, 1.0f);
        else
            for (float& c : p.colour) c = take_random_unit();
        place_around(&p, point, radius);
        set_planar_velocity(&p, take_planar_direction(3.0f), speed);
        // The life, 1 to 4, is drawn after the position and velocity. The two spawns that follow
        // keep it, along with the seed.
        p.life = 1.0f + 3.0f * take_random_unit();
        spawn_particle(&effect_particles, &p, zone);

        // The second and third spawns reuse p. The velocity is drawn before the position here,
        // unlike the first spawn.
        p.kind = kinds[1];
        set_planar_velocity(&p, take_planar_direction(1.0f), speed);
        place_around(&p, point, radius);
        spawn_particle(&effect_particles, &p, zone);

        set3(p.colour, 1.0f, 1.0f, 0.0f);
        p.kind = kinds[2];
        // Only objects mode gives the yellow third particle a child.
        p.spawns_child = sparks ? 0 : 1;
        set_planar_velocity(&p, take_planar_direction(1.0f), speed);
        place_around(&p, point, radius);
        spawn_particle(&effect_particles, &p, zone);
    }
}

void emit_orbit_particles(int32_t step, int32_t period, const float centre[2], float, int32_t zone) {
    // Sets the current GL colour as a side effect of the call.
    set_gl_color(0.2f, 0.2f, 0.2f);
    // A period of 0 (a zone without a craft step) starts the stream at angle 0.
    const float c0 = period == 0 ? 0.0f : static_cast<float>(step) / static_cast<float>(period) * 6.283f;
    const float cos0 = std::cos(c0), sin0 = std::sin(c0);
    // The second particle of each pair has its velocity turned by -2 * c0.
    const float back = -2.0f * c0;
    int32_t ordinal = 0;
    // m takes 100 values, 0 to 0.99. Keeping ordinals divisible by 3 (0, 3, ..., 99) leaves 34
    // pairs.
    for (float m = 0.0f; m < 1.0f; m = static_cast<float>(static_cast<double>(m) + 0.01), ++ordinal) {
        if (ordinal % 3 != 0) continue;
        // At m = 0.5, r = 0.375 - 1.5 = -1.125. At m = 0, t = 14.
        const float r = 3.0f * m * m * m - 6.0f * m * m;
        const float t = 14.0f * std::cos(m);
        // The curve point (r, t) is turned by c0 about the origin, then moved onto the centre.
        const Vec2 q{cos0 * r - sin0 * t + centre[0], cos0 * t + sin0 * r + centre[1]};
        Particle p = emitter_particle(ParticleKind::cross, 0.05f);
        p.seed = take_seed();
        p.colour[2] = 0.5f + 0.5f * take_random_unit();
        p.colour[0] = 0.5f + 0.5f * take_random_unit();
        p.colour[1] = 0.5f + 0.5f * take_random_unit();
        const Vec2 d = direction_times(Vec2{q.x - centre[0], q.y - centre[1]}, 1.0f);
        // The velocity is the outward direction turned a quarter turn, at speed 150: tangent to
        // the centre.
        const Vec2 v{-d.y * 150.0f, d.x * 150.0f};
        set3(p.position, q.x, q.y, -5500.0f);
        set3(p.velocity, v.x, v.y, 0.0f);
        spawn_particle(&effect_particles, &p, zone);
        // This spawn reuses the seed and colours of the first; only the velocity is rotated.
        p.velocity[0] = v.x * std::cos(back) - v.y * std::sin(back);
        p.velocity[1] = v.x * std::sin(back) + v.y * std::cos(back);
        spawn_particle(&effect_particles, &p, zone);
    }
}

void emit_dual_ring_particles(const float point[3]) {
    float c = 0.0f;
    // Eight steps of about a quarter of pi place the pairs every 45 degrees on a circle of radius
    // 50.
    for (int32_t k = 0; k < 8; ++k, c += 0.785375f) {
        const Vec2 o{-50.0f * std::sin(c), 50.0f * std::cos(c)};
        // One draw, r, serves both particles: it is the list of each and picks the library object.
        const int32_t r = take_random_int();
        Particle ring = emitter_particle(ParticleKind::creature_mote, 0.01f);
        ring.seed = take_seed();
        set3(ring.position, point[0] + o.x, point[1] + o.y, point[2]);
        set3(ring.colour, 1.0f, 1.0f, 1.0f);
        ring.list = r;
        // The mote goes into the ambient pool with zone -1, so its position is a world position.
        spawn_particle(&ambient_particles, &ring, -1);

        Particle shape = emitter_particle(ParticleKind::creature_list, 0.01f);
        shape.seed = take_seed();
        set3(shape.position, point[0] + o.x, point[1] + o.y, point[2] + 2.0f);
        set3(shape.colour, 1.0f, 1.0f, 1.0f);
        shape.list = r;
        const int32_t index = r % library_group_objects;
        shape.list2 = model_library.object_list_ids[3][index];
        // Bounds are stored row by row, library_group_objects per row; row 3 matches
        // object_list_ids[3].
        const RectRecord& b = model_library.object_bounds[3 * library_group_objects + index];
        // The object is scaled so that its width and height each show as 40. A zero span gives
        // scale 0.
        shape.scale[0] = shown_at(40.0f, b.c2.x - b.c0.x);
        shape.scale[1] = shown_at(40.0f, b.c0.y - b.c3.y);
        shape.scale[2] = 1.0f;
        spawn_particle(&effect_particles, &shape, -1);
    }
}

void emit_craft_particle(const Craft* craft) {
    // A craft without a zone passes -1, so its position is taken as a world position.
    const int32_t zone = craft->zone ? craft->zone->header.zone_index : -1;
    spawn_puff(craft->position.x, craft->position.y, craft->height, craft->radius, zone);
}

void emit_floor_cell_particle(Zone* zone, int32_t tries) {
    PlayerShip& ship = world.ship;
    const Vec2 s{ship.pose.ship_position.x, ship.pose.ship_position.y};
    // A tries value of 0 or less runs no loop and leaves the ship where it is.
    const int32_t n = std::min(tries, floor_cell_try_limit);
    for (int32_t i = 0; i < n; ++i) {
        Vec2 d;
        make_random_vec2(&d, 200.0f, true);
        const Vec2 q{s.x + d.x, s.y + d.y};
        int32_t x = 0, y = 0;
        // Offsets that fall outside the maze grid are skipped, and each one uses up a try.
        if (!find_maze_grid_cell(*zone, q, &x, &y)) continue;
        // Neither a blob nor a trigger cell, which would throw the ship again.
        const MazeGridCell& cell = zone->maze_grid.cells[x * maze_grid_side + y];
        if (cell.no_floor || cell.state == maze_cell_blob) continue;
        // The puff marks the old position before the ship is moved. The first cell that passes
        // ends the search.
        spawn_puff(s.x, s.y, ship.pose.ship_height, ship.pose.ship_radius, zone->header.zone_index);
        ship.pose.ship_position.x = q.x;
        ship.pose.ship_position.y = q.y;
        return;
    }
}
