/*
 * Brings craft back into play and pushes them with forces. Pooled craft are reused in turn:
 * ring_pool holds slot indices, and a cursor taken modulo the pool count picks the next one.
 * recycle_farthest_craft copies a craft into a free slot, a due dead slot of its class, or the
 * slot of its class's farthest craft. hand_over_craft uses it to move a live craft that left its
 * arena into another active, shown zone whose arena contains it. The force functions add to each
 * craft's impulse, skipping pooled craft and, when the player is present, the player's slot.
 */
#include "game/craft_respawn.h"

#include <algorithm>
#include <cmath>

#include "game/craft_motion.h"
#include "game/craft_spawn.h"
#include "game/zone_craft_step.h"
#include "hud/particle_emitters.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "world/maze_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// The point force's fixed strength, used whatever strength the caller passes.
constexpr float point_pull = 10000.0f;
// Outward speed given to each ring craft as its impulse.
constexpr float ring_push = 75.0f;
// Stepping 0 by this up to ring_last gives angles 0, 1.2566, 2.5132, 3.7698 and 5.0264, so five
// craft per ring.
constexpr float ring_step = 1.2566f;
constexpr float ring_last = 5.6547f;
// Craft with a larger radius are left out of shape formations.
constexpr float formation_radius_limit = 75.0f;

// Needs c0.x no greater than c2.x and c3.y no greater than c0.y, as std::clamp requires its low
// bound not above its high.
Vec2 clamp_to_arena(const RectRecord& a, Vec2 p) {
    return Vec2{std::clamp(p.x, a.c0.x, a.c2.x), std::clamp(p.y, a.c3.y, a.c0.y)};
}

bool skipped_by_forces(const Craft& c, int32_t i, int32_t player_slot, bool with_player) {
    return c.pooled || (with_player && i == player_slot);
}

// The next pool craft back in play at a point; a live one vanishes with a puff first.
Craft* take_next_pool_craft(Zone* z, Vec2 point, Vec2 velocity, Vec2 impulse) {
    // Both callers return early on an empty pool, so the modulo never divides by zero.
    const uint32_t size = static_cast<uint32_t>(z->ring_pool_count);
    Craft* c = &z->craft[z->ring_pool[z->ring_pool_cursor % size]];
    // A craft still alive is replaced with a puff; its kind is kept, and its height is reset to
    // the zone's base height.
    if (!c->dead) emit_craft_particle(c);
    c->health = c->max_health;
    c->dead = c->dying = 0;
    c->velocity = velocity;
    c->position = point;
    c->height = z->header.base_height;
    c->impulse = impulse;
    z->ring_pool_cursor += 1;
    return c;
}

// At least 1.3 x both radii from every craft of the zone, dead or alive, the craft included.
bool clear_of_craft(const Zone& z, Vec2 p, float radius) {
    for (int32_t i = 0; i < z.craft_count; ++i) {
        const Craft& o = z.craft[i];
        if (measure_distance2(p, o.position) < 1.3f * (radius + o.radius)) return false;
    }
    return true;
}

bool candidate_fits(const Zone& z, Vec2 p, float radius) {
    if (!clear_of_craft(z, p, radius)) return false;
    // With a landscape, clearance alone is enough; otherwise the point must also lie on the maze.
    return z.header.has_landscape || test_point_on_maze(z.maze, p, radius);
}

// The source is copied with the destination's path progress kept; the position is turned from
// world into zone-local coordinates and the ring history is reset.
void place_in_slot(Zone* z, int32_t slot, const Craft& source, Vec2 world_position) {
    Craft* d = &z->craft[slot];
    copy_craft(d, source);
    d->recent_ring_index = 0;
    d->recent_ring_full = 0;
    d->slot_index = slot;
    d->zone = z;
    d->position = Vec2{world_position.x - z->header.origin[0], world_position.y - z->header.origin[1]};
}

bool due_for_reuse(const Craft& c) {
    // A dead slot is reusable once its death effect is over and its respawn frame has come.
    return c.dead && !c.death_animating && !c.death_pending && static_cast<uint32_t>(c.respawn_frame) <= frame_counter;
}

// fmin and fmax let either corner order bound the arena.
bool craft_outside_arena(const Zone& z, const Craft& c) {
    const RectRecord& r = z.header.arena_rect;
    const float x0 = std::fmin(r.c0.x, r.c2.x), x1 = std::fmax(r.c0.x, r.c2.x);
    const float y0 = std::fmin(r.c0.y, r.c1.y), y1 = std::fmax(r.c0.y, r.c1.y);
    return c.position.x < x0 || c.position.x > x1 || c.position.y < y0 || c.position.y > y1;
}

}  // namespace

void respawn_next_pool_craft(Zone* z, const float point[3], const float direction[2], float speed,
                             const float velocity[2], int32_t selector) {
    if (z->ring_pool_count <= 0) return;
    Craft* c = take_next_pool_craft(z, Vec2{point[0], point[1]}, Vec2{velocity[0], velocity[1]},
                                    Vec2{direction[0] * speed, direction[1] * speed});
    if (selector == 0) {
        c->kind = CraftKind::platform_ring;
    } else if (selector == 1) {
        c->kind = CraftKind::shot;
        c->minimum_ground = point[2];
    }
}

void fire_platform_craft_rings(Zone* z) {
    // A rerolled zone fires no rings.
    if (z->rerolled || z->ring_pool_count <= 0) return;
    for (int32_t k = 0; k < z->platform_count; ++k) {
        const Platform& p = z->platforms[k];
        if (!p.emitter || p.cleared) continue;
        // The ring's start angle comes from the pad's seed and the animation phase, so successive
        // rings are turned.
        const float a0 = compute_random_flicker_at_phase(p.seed, animation_phase[0]) * k_full_turn;
        // The ring sits 1.2 outline radii out: radius 50 puts the craft 60 from the centre.
        const double reach = 1.2 * static_cast<double>(p.outline.radius);
        for (float a = 0.0f; a <= ring_last; a += ring_step) {
            const Vec2 offset{static_cast<float>(std::sin(a + a0) * reach), static_cast<float>(std::cos(a + a0) * reach)};
            Craft* c = take_next_pool_craft(z, add_vec2(p.outline.centre, offset), Vec2{},
                                            scale_vec2(unit_vec2_of(offset), ring_push));
            c->kind = CraftKind::platform_ring;
        }
    }
}

void recycle_farthest_craft(Zone* z, const Craft& source, Vec2 world_position, Vec3 reference) {
    // While there is room, the copy is appended at craft_count; the max with 0 guards a negative
    // count.
    if (z->craft_count < zone_actor_limit) {
        const int32_t slot = std::max(z->craft_count, 0);
        place_in_slot(z, slot, source, world_position);
        // Pooled copies join the ring pool only while the pool has capacity.
        if (source.pooled && z->ring_pool_count < ring_pool_capacity) z->ring_pool[z->ring_pool_count++] = slot;
        z->craft_count = slot + 1;
        return;
    }
    // The farthest craft is tracked separately for unpooled and pooled craft.
    int32_t farthest[2] = {-1, -1};  // unpooled, pooled
    float distance[2] = {-1.0f, -1.0f};
    int32_t taken = -1;
    for (int32_t i = 0; i < z->craft_count; ++i) {
        const Craft& c = z->craft[i];
        // Distances are measured in world space, through the craft's own zone origin when it has
        // one, and include the base height against the reference's z.
        const Zone& home = c.zone ? *c.zone : *z;
        const float dx = c.position.x + home.header.origin[0] - reference.x;
        const float dy = c.position.y + home.header.origin[1] - reference.y;
        const float dz = home.header.base_height - reference.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const int32_t cls = c.pooled ? 1 : 0;
        if (d > distance[cls]) distance[cls] = d, farthest[cls] = i;
        // The first due dead slot of the source's class is taken at once, ending the scan.
        if (due_for_reuse(c) && c.pooled == source.pooled) {
            taken = i;
            break;
        }
    }
    if (taken < 0) {
        taken = farthest[source.pooled ? 1 : 0];
        // When no craft of the source's class exists, nothing is placed.
        if (taken < 0) return;
        emit_craft_particle(&z->craft[taken]);
    }
    place_in_slot(z, taken, source, world_position);
}

// The craft goes to the first active, shown zone other than its own whose world-space arena
// contains it, bounds included; with none, it stays where it is and false is returned.
bool transfer_craft_to_zone(World* w, int32_t zone_index, int32_t index) {
    Zone* source = w->zone_slots[zone_index];
    Craft* c = &source->craft[index];
    const Vec2 p{c->position.x + source->header.origin[0], c->position.y + source->header.origin[1]};
    Zone* target = nullptr;
    for (int32_t k = 0; k < zone_count && target == nullptr; ++k) {
        Zone* z = w->zone_slots[k];
        const ZoneState& st = w->zone_states[k];
        if (z == nullptr || z == source || !st.active || !st.shown) continue;
        const RectRecord& a = z->header.arena_rect;
        const float x0 = a.c0.x + z->header.origin[0], x1 = a.c2.x + z->header.origin[0];
        const float y0 = a.c3.y + z->header.origin[1], y1 = a.c0.y + z->header.origin[1];
        if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) target = z;
    }
    if (target == nullptr) return false;
    // The eye position, in draw-origin coordinates, is the reference for choosing the farthest
    // craft.
    const Vec3 reference{eye_position.x - w->draw_origin[0], eye_position.y - w->draw_origin[1],
                         eye_position.z - w->draw_origin[2]};
    recycle_farthest_craft(target, *c, p, reference);
    // The source slot is dead and already due, so it can be reused at once.
    c->respawn_frame = static_cast<int32_t>(frame_counter);
    c->dead = 1;
    c->death_animating = 0;
    c->death_pending = 0;
    return true;
}

int32_t hand_over_craft(World* w) {
    int32_t handed = 0;
    for (int32_t k = 0; k < zone_count; ++k) {
        Zone* z = w->zone_slots[k];
        if (!w->zone_states[k].active || !z) continue;
        // Live craft only: a dead one keeps its place and would be copied over every frame.
        for (int32_t i = 0; i < z->craft_count; ++i)
            if (!z->craft[i].dead && craft_outside_arena(*z, z->craft[i]))
                handed += transfer_craft_to_zone(w, z->header.zone_index, i) ? 1 : 0;
    }
    return handed;
}

void respawn_craft_near_point(Zone* z, int32_t mode, int32_t count, Vec2 point, Vec2 heading, int32_t player_slot,
                              bool with_player) {
    const int32_t total = z->craft_count;
    // n is limited to the zone's craft count.
    const int32_t n = std::clamp(count, 0, std::max(total, 0));
    if (total <= 0 || n == 0) return;
    const RectRecord& arena = z->header.arena_rect;
    const float base = z->header.base_height;
    if (mode == 0) {
        // Mode 0 walks n consecutive slots from a random start, wrapping round. Skipped or
        // misfitting craft are not replaced by others, so fewer than n may respawn.
        const int32_t start = take_random_int() % total;
        // Offsets scale with the square root of n: four craft of radius 10 give a spread of 60.
        const float spread = std::sqrt(static_cast<float>(n));
        for (int32_t k = 0; k < n; ++k) {
            const int32_t i = (start + k) % total;
            Craft* c = &z->craft[i];
            if (skipped_by_forces(*c, i, player_slot, with_player)) continue;
            Vec2 offset;
            make_random_vec2(&offset, spread * c->radius * 3.0f, true);
            const Vec2 candidate = clamp_to_arena(arena, add_vec2(point, offset));
            if (!candidate_fits(*z, candidate, c->radius)) continue;
            emit_craft_particle(c);
            respawn_craft(c, false, arena, candidate, base);
        }
        return;
    }
    if (mode != 1 || model_library.sample_count <= 0) return;
    Vec2 centre = point;
    // Three times in four, the formation's centre moves 100 to 850 along the heading, turned by
    // the drawn value t.
    if (roll_chance(0.75f)) {
        const float o = 100.0f + take_random_unit() * 750.0f;
        Vec2 turn;
        const float t = make_random_signed_value(&turn, 2.0f, true);
        Vec2 reach = scale_vec2(heading, o);
        rotate_vec2(&reach, t);
        centre = add_vec2(point, reach);
    }
    const int32_t m = take_random_int() % model_library.sample_count;
    const RectRecord& bounds = model_library.sample_bounds[m];
    // Each sample shape's bounds are scaled to 1000 units on each axis.
    const float sx = 1000.0f / rect_width(bounds);
    const float sy = 1000.0f / rect_height(bounds);
    const int32_t points = std::clamp(model_library.sample_point_counts[m], 0, k_sample_slot_points);
    // The stride spreads n craft over the points: 100 points and 8 craft give stride 12, using
    // points 0, 12, and so on up to 84.
    const int32_t stride = std::max(1, points / n);
    const int32_t start = take_random_int() % total;
    int32_t visited = 0;
    // visited counts every slot tried, including skipped ones, so a skipped craft still uses up
    // its shape point.
    for (int32_t s = start + 1; visited < n && s < 2 * total; ++s) {
        const int32_t i = s % total;
        const int32_t k = visited++;
        Craft* c = &z->craft[i];
        if (skipped_by_forces(*c, i, player_slot, with_player) || k * stride >= points) continue;
        const SamplePoint& sp = model_library.sample_points[m][k * stride];
        // The sample point is scaled, offset by the centre and clamped to the arena.
        const Vec2 candidate = clamp_to_arena(arena, add_vec2(Vec2{sp.x * sx, sp.y * sy}, centre));
        if (c->radius > formation_radius_limit || !candidate_fits(*z, candidate, c->radius)) continue;
        emit_craft_particle(c);
        respawn_craft(c, false, arena, candidate, base);
    }
}

void apply_swirl_force(Zone* z, Craft* craft, int32_t count, CraftSpawner* s, int32_t player_slot, bool with_player) {
    const Vec2 centre = add_vec2(s->centre, z->header.arena_centre);
    for (int32_t i = 0; i < count; ++i) {
        Craft& c = craft[i];
        if (skipped_by_forces(c, i, player_slot, with_player)) continue;
        const Vec2 d = sub_vec2(centre, c.position);
        const float l = measure_length2(d);
        if (static_cast<double>(l) < 1e-6) continue;
        // The push is d turned a quarter turn, scaled by strength over l, so its length equals the
        // strength.
        Vec2 push = scale_vec2(Vec2{-d.y, d.x}, s->strength / l);
        if (s->reverse) push = scale_vec2(push, -1.0f);
        c.impulse = add_vec2(c.impulse, push);
    }
}

void apply_radial_force(Zone* z, Craft* craft, int32_t count, CraftSpawner* s, int32_t player_slot,
                        bool with_player) {
    // A wandering spawner sometimes moves its centre inside the arena and, half the time, sets
    // reverse; nothing here clears reverse.
    if (s->wanders && take_random_unit() < s->move_chance) {
        Vec2 p;
        pick_random_point_in_rect(z->header.arena_rect, &p, 8.0f, 8.0f);
        s->centre = sub_vec2(p, z->header.arena_centre);
        if (take_random_unit() < 0.5f) s->reverse = 1;
    }
    const Vec2 centre = add_vec2(s->centre, z->header.arena_centre);
    for (int32_t i = 0; i < count; ++i) {
        Craft& c = craft[i];
        if (skipped_by_forces(c, i, player_slot, with_player)) continue;
        const Vec2 d = sub_vec2(centre, c.position);
        if (static_cast<double>(measure_length2(d)) <= 1e-6) continue;
        // The push has the spawner's strength, towards the centre unless reversed.
        Vec2 push = scale_vec2(unit_vec2_of(d), s->strength);
        if (s->reverse) push = scale_vec2(push, -1.0f);
        c.impulse = add_vec2(c.impulse, push);
    }
}

// The zone and strength are unused; the player's slot is always skipped.
void apply_point_force(Zone*, Craft* craft, int32_t count, Vec2 point, float, int32_t player_slot) {
    for (int32_t i = 0; i < count; ++i) {
        Craft& c = craft[i];
        if (skipped_by_forces(c, i, player_slot, true)) continue;
        const Vec2 d = sub_vec2(point, c.position);
        if (static_cast<double>(measure_length2(d)) <= 1e-6) continue;
        c.impulse = add_vec2(c.impulse, scale_vec2(unit_vec2_of(d), point_pull));
    }
}
