/*
 * Builds the sprite quads and points for two kinds of mote and appends them to a ParticlePool
 * through add_particle_quad and add_particle_point. draw_landscape_mote displaces a mote along a
 * warp direction, tints it from a second warp, turns a square about its centre and places it, and
 * fades it over flattened ground or a stale zone. In infection mode it also adds an echo square
 * over a creature, and particles with list 808 get two dimmed satellite squares.
 * draw_creature_mote puts a pulsing square of fixed size at its creature's centre, with the height
 * clamped. The landscape drawer may also shorten the particle's stored life.
 */
#include "hud/particle_sprites.h"

#include <algorithm>
#include <cmath>

#include "hud/particle_drawing.h"
#include "hud/particle_passes.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Ground above this height skips the mote entirely.
constexpr float mote_ground_limit = 100.0f;
// In goal mode the point is dropped beyond this eye distance, and the distance is capped here in
// the random drop test, where 5000 gives a threshold of 1.0.
constexpr float mote_point_distance = 5000.0f;
// The echo square sits this much above the mote and is shifted this much in y from the creature
// centre.
constexpr float echo_rise = 450.0f;
constexpr float echo_shift = 200.0f;
constexpr int32_t satellite_marker = 808;
// The creature mote's height is clamped between this floor and the ceiling below.
constexpr float creature_mote_floor = -5000.0f;
// The ground's height offset (-20) less 5.
constexpr float creature_mote_ceiling = -20.0f - 5.0f;
constexpr float creature_mote_half_size = 30.0f;

// A square's corners c0..c3 as make_square_around gives them, in the plane.
struct Square {
    Vec2 c[4];
};

// Only the four corners of the RectRecord are kept.
Square square_around(Vec2 centre, float half_size) {
    RectRecord r;
    make_square_around(&r, centre, half_size);
    return Square{{r.c0, r.c1, r.c2, r.c3}};
}

// Works on a copy, so the input square is left unchanged.
Square moved(const Square& s, Vec2 by) {
    Square out = s;
    for (Vec2& v : out.c) v = Vec2{v.x + by.x, v.y + by.y};
    return out;
}

// Appended as c0, c1, c3, c2: a closed loop over the texture's corners.
void append_square(ParticlePool* pool, const Square& s, float z, const float colour[3], float alpha) {
    const int order[4] = {0, 1, 3, 2};
    // Every vertex shares the one height z, so the quad lies flat.
    float v[4][3];
    for (int i = 0; i < 4; ++i) {
        v[i][0] = s.c[order[i]].x;
        v[i][1] = s.c[order[i]].y;
        v[i][2] = z;
    }
    add_particle_quad(pool, v, colour, alpha);
}

// Counter-clockwise rotation about the origin: (1, 0) turned by 1.5708 gives about (0, 1).
Vec2 turned(Vec2 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Vec2{v.x * c - v.y * s, v.x * s + v.y * c};
}

// True when the mote must fade: over flattened ground, or (infection mode) its zone moved since
// the spawn or is not drawn. A mote whose zone is gone fades as well.
bool mote_over_cleared_ground(const Particle& p, Vec2 at) {
    // A zone of -1 means the mote is bound to no zone, so it never fades here.
    if (p.zone == -1) return false;
    const Zone* z = find_zone(p.zone);
    if (!z) return true;
    // The flattened test takes the point relative to the zone origin kept at spawn time, not the
    // zone's current origin.
    bool flag = z->landscape &&
                test_landscape_cell_flattened(*z->landscape, Vec2{at.x - p.zone_origin[0], at.y - p.zone_origin[1]});
    if (game_mode == GameMode::infection) {
        // Any axis differing by more than 0.001 from the zone's current origin counts as moved.
        for (int i = 0; i < 3; ++i)
            if (std::fabs(p.zone_origin[i] - z->header.origin[i]) > 0.001f) flag = true;
        if (!world.zone_states[p.zone].shown) flag = true;
    }
    return flag;
}

}  // namespace

void draw_landscape_mote(ParticlePool* pool, Particle* p, const float at[3], float ground) {
    if (ground > mote_ground_limit) return;
    const float x = at[0], y = at[1], z = p->position[2];
    // One draw from the seed sets the point drop, the tint choice, the size, the turn and the
    // satellite reach.
    const float u = unit_from_draw(p->seed);
    // Seeds divisible by 3 never get a point; seed 10 gets one unless the goal-mode tests drop it.
    bool with_point = p->seed % 3 != 0;
    if (game_mode == GameMode::goal) {
        // The mote position is draw-relative, so draw_origin is added before measuring to the eye.
        const float dx = eye_position.x - (x + world.draw_origin[0]);
        const float dy = eye_position.y - (y + world.draw_origin[1]);
        const float dz = eye_position.z - (z + world.draw_origin[2]);
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance > mote_point_distance) with_point = false;
        // The drop threshold grows with distance: at 2500 it is 0.5, so a mote with u below 0.5
        // loses its point.
        if (u < 0.0002f * std::clamp(distance, 0.0f, mote_point_distance)) with_point = false;
    } else if (unit_from_draw(seeded_value(p->seed)) < 0.5f) {
        return;
    }
    const float life = p->life;
    // Twenty times the planar speed: a velocity of (3, 4) gives 100, so the sprite sits 100 times
    // w1 away from the particle.
    const float speed = 20.0f * std::sqrt(p->velocity[0] * p->velocity[0] + p->velocity[1] * p->velocity[1]);
    Vec3 d1{x, y, z};
    Vec3 w1;
    warp_direction(&w1, 1, &d1, life);
    const Vec3 place{x + speed * w1.x, y + speed * w1.y, z};
    Vec3 d2 = place;
    Vec3 w2;
    // The second warp is taken from the displaced place at 0.85 of the life and feeds only the
    // tint.
    warp_direction(&w2, 0, &d2, static_cast<float>(0.85 * static_cast<double>(life)));
    float tint[3] = {1.0f, 1.0f, 1.0f};
    // With u below 0.2 the mote stays white; otherwise the channels take the absolute warp
    // components in the order z, y, x.
    if (u >= 0.2f) {
        tint[0] = std::fabs(w2.z);
        tint[1] = std::fabs(w2.y);
        tint[2] = std::fabs(w2.x);
    }
    // The half size grows from 30 to 120 with u. Turning comes before the move, so the square
    // spins about its own centre, not about the origin.
    Square sprite = square_around(Vec2{}, 30.0f + 90.0f * u);
    for (Vec2& c : sprite.c) c = turned(c, 6.283f * life + u);
    sprite = moved(sprite, Vec2{place.x, place.y});
    // A fading mote has its tint divided by r + 2 and its stored life by r + 5; the alpha below
    // uses the life read before this cut.
    if (mote_over_cleared_ground(*p, Vec2{place.x, place.y})) {
        Vec2 pair;
        const float r = make_random_signed_value(&pair, 10.0f, false);
        for (float& t : tint) t *= 1.0f / (r + 2.0f);
        p->life = p->life / (r + 5.0f);
    }
    // Alpha is 5% of the life: a life of 1 gives 0.05.
    const float alpha = static_cast<float>(0.05 * static_cast<double>(life));
    const float colour[3] = {tint[0] * p->colour[0], tint[1] * p->colour[1], tint[2] * p->colour[2]};
    append_square(pool, sprite, z, colour, alpha);
    // The echo square is the placed sprite moved again by the creature centre plus echo_shift in
    // y.
    if (game_mode == GameMode::infection && p->seed % 2 == 0) {
        const Vec3 q = creature_centre(p->seed);
        append_square(pool, moved(sprite, Vec2{q.x, q.y + echo_shift}),
                      z + echo_rise + seeded_unit_value(&model_library, 50, 0), colour, alpha);
    }
    if (p->list == satellite_marker) {
        // m is the larger of the turned square's extents from c0 to c2 in x and from c0 to c3 in
        // y; the satellites orbit at 2.5 x m x u.
        const float m = std::max(std::fabs(sprite.c[2].x - sprite.c[0].x), std::fabs(sprite.c[0].y - sprite.c[3].y));
        const float reach = 2.5f * m * u;
        // The orbit angle reads the stored life, which the fade above may already have cut.
        const float b = 6.283f * p->life;
        const Vec2 o{reach * std::cos(b), reach * std::sin(b)};
        const float dim[3] = {0.5f * colour[0], 0.5f * colour[1], 0.5f * colour[2]};
        append_square(pool, moved(sprite, o), z, dim, alpha);
        // The second satellite is mirrored through the sprite by turning the offset by about pi.
        append_square(pool, moved(sprite, turned(o, 3.1415f)), z, dim, alpha);
    }
    if (with_point) {
        const float point[3] = {place.x, place.y, z};
        add_particle_point(pool, point, colour);
    }
}

void draw_creature_mote(ParticlePool* pool, const Particle& p, const float at[3]) {
    // The creature comes from the particle's list, where the landscape echo takes it from the
    // seed.
    const Vec3 q = creature_centre(p.list);
    // A height of 0 is raised to the ceiling of -25, and -6000 is clamped to -5000.
    const float z = std::clamp(q.z + at[2], creature_mote_floor, creature_mote_ceiling);
    // Alpha is 0.1 x |sin(3.1315 x life)|, so it is 0 at a life of 0.
    const double pulse = std::fabs(std::sin(3.1315f * p.life));
    append_square(pool, square_around(Vec2{q.x + at[0], q.y + at[1]}, creature_mote_half_size), z, p.colour,
                  static_cast<float>(0.1 * pulse));
}
