/*
 * Fills a zone's craft templates from one of eight population kinds, makes some of them strong,
 * then turns a random subset into platform ring craft and lists them in the zone's ring pool. Each
 * template is first reset by place_template_common, then given its look by set_look and its colour
 * by take_template_colour. The ring pass runs last and overwrites whatever the earlier passes set
 * on the craft it picks. Every choice comes from the shared random stream, so adding, removing or
 * reordering a draw changes every later value.
 */
#include "world/zone_population.h"

#include <algorithm>

#include "math/random_stream.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// A craft's kind, appearance, starting health and damage-display flag; set_look copies all four
// onto a template and also sets health_max to the same health.
struct Look {
    CraftKind kind;
    CraftLook appearance;
    int32_t health;
    uint8_t shows_damage;
};

constexpr Look wanderer_look{CraftKind::wanderer, CraftLook::tilted_ring, 1, 0};
constexpr Look beamer_look{CraftKind::beamer, CraftLook::spiral_sphere, 1, 0};
constexpr Look absorbable_look{CraftKind::absorbable, CraftLook::branching, 100, 0};
constexpr Look swarm_look{CraftKind::absorbable, CraftLook::spinning_impostors, 1, 0};
constexpr Look chaser_look{CraftKind::chaser, CraftLook::arch, 20, 1};
constexpr Look fleer_look{CraftKind::fleer, CraftLook::star, 1, 0};

// Sub-kinds 1..5 of the mixed populations; kind 1 draws kind 3 with its own look.
Look mixed_look(int32_t sub_kind, bool population_1) {
    // Indexed by sub_kind - 1, so sub_kind must be 1..5; this order fixes which sub-kind number
    // gives which craft.
    static const Look looks[5] = {wanderer_look, beamer_look, absorbable_look, chaser_look, fleer_look};
    Look look = looks[sub_kind - 1];
    if (population_1 && sub_kind == 3) look.appearance = CraftLook::spinning_impostors;
    return look;
}

// Three draws; each channel is 0.2 + 0.8 x a unit draw, so a draw of 0.5 gives 0.6.
void take_template_colour(ZoneActor* a) {
    for (float& c : a->colour) c = 0.2f + 0.8f * take_random_unit();
}

void place_template_common(ZoneActor* a, Zone* zone, float height, float radius) {
    a->height = height;
    a->zone = zone;
    a->position[0] = a->position[1] = 0.0f;
    a->velocity[0] = a->velocity[1] = 0.0f;
    a->aux_pair[0] = a->aux_pair[1] = 0.0f;
    for (float& f : a->motion_factors) f = 1.0f;
    a->radius = radius;
}

void set_look(ZoneActor* a, const Look& look, int32_t path_shape) {
    a->kind = look.kind;
    a->appearance = look.appearance;
    a->health = a->health_max = look.health;
    a->shows_damage = look.shows_damage;
    a->path_shape = path_shape;
}

}  // namespace

// The world's base chance rises by 0.013 per level, so a base of 0.3 at level 10 gives 0.43; the
// clamp keeps it between 1% and 99%.
float compute_strong_craft_chance(const World* w, int32_t level_number) {
    const float rise = static_cast<float>(0.013 * static_cast<double>(level_number));
    return std::clamp(w->actor_chance_base + rise, 0.01f, 0.99f);
}

void populate_zone_actors(World* w, int32_t population_kind, int32_t count, int32_t zone_index, float height) {
    Zone* zone = w->zone_slots[zone_index];
    ZoneActor* actors = w->zone_actors[zone_index];
    for (int32_t i = 0; i < zone_actor_limit; ++i) {
        actors[i].ring_reserved = 0;
        actors[i].aux_flag = 0;
        // All zone_actor_limit slots are cleared, not only the n written below, so ring
        // reservations left from an earlier population never block the ring pass.
        actors[i].respawn_delay = zone->header.craft_respawn_delay;
    }
    const int32_t n = std::min(count, zone_actor_limit);
    // With no craft the ring pool is emptied, and the templates keep their previous looks apart
    // from the fields just cleared.
    if (count < 1) {
        zone->ring_pool_count = 0;
        return;
    }
    // 20, or 10 for a zone with small craft; ring craft are later re-placed at 8 either way.
    const float radius = 20.0f * (zone->header.small_craft ? 0.5f : 1.0f);
    int32_t shared_path = 0;
    // Kinds 2 and 3 take one draw here, and every craft of the zone shares the result: path 2 or 5
    // with chance 0.25, else 0. Other kinds take no draw.
    if (population_kind == 2) shared_path = take_random_unit() < 0.25f ? 2 : 0;
    else if (population_kind == 3) shared_path = take_random_unit() < 0.25f ? 5 : 0;
    for (int32_t i = 0; i < n; ++i) {
        ZoneActor* a = &actors[i];
        place_template_common(a, zone, height, radius);
        switch (population_kind) {
            case 0: {
                const int32_t sub_kind = take_random_int() % 5 + 1;
                const int32_t path = take_random_int() % 6;
                set_look(a, mixed_look(sub_kind, false), path);
                break;
            }
            case 1: {
                const int32_t sub_kind = take_random_int() % 5 + 1;
                set_look(a, mixed_look(sub_kind, true), sub_kind == 3 ? 4 : 0);
                break;
            }
            case 2: set_look(a, swarm_look, shared_path); break;
            case 3: set_look(a, beamer_look, shared_path); break;
            case 4: set_look(a, absorbable_look, 4); break;
            case 5: set_look(a, chaser_look, 0); break;
            // First half chasers, the rest fleers: n = 7 gives chasers at 0..2 and four fleers.
            case 6: set_look(a, i < n / 2 ? chaser_look : fleer_look, 0); break;
            default: set_look(a, fleer_look, 0); break;
        }
        take_template_colour(a);
    }
    // One draw per template whatever its kind, but only chasers and fleers change: both get 4000
    // health, and strong fleers also switch look.
    const float strong = compute_strong_craft_chance(w, level);
    for (int32_t i = 0; i < n; ++i) {
        ZoneActor* a = &actors[i];
        if (!(take_random_unit() < strong)) continue;
        if (a->kind == CraftKind::chaser) {
            a->health = a->health_max = 4000;
        } else if (a->kind == CraftKind::fleer) {
            a->health = a->health_max = 4000;
            a->appearance = CraftLook::radial_rings;
        }
    }
    zone->ring_pool_count = 0;
    int32_t picked = 0;
    // Picks up to difficulty_values[0] distinct craft and gives up after 1000 tries; a reserved
    // index is skipped without counting. A pick still counts when the pool is full, it just isn't
    // listed. With n = 30 and 50 wanted, all 30 get reserved and the loop runs out its 1000 tries.
    for (int32_t attempt = 0; attempt < 1000 && picked != w->difficulty_values[0]; ++attempt) {
        const int32_t i = take_random_int() % n;
        ZoneActor* a = &actors[i];
        if (a->ring_reserved) continue;
        if (zone->ring_pool_count < ring_pool_capacity) zone->ring_pool[zone->ring_pool_count++] = i;
        ++picked;
        // Re-placed at radius 8 as a ring craft, which overwrites the population look and any
        // strong-craft health.
        place_template_common(a, zone, height, 8.0f);
        a->kind = CraftKind::platform_ring;
        a->ring_reserved = 1;
        a->appearance = CraftLook::ribbon_circle;
        a->health = a->health_max = 1;
        a->shows_damage = 0;
        a->path_shape = 0;
        take_template_colour(a);
    }
}
