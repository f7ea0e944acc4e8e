/*
 * Turns weapon and wind hits, bomb blasts, platform circles, projectile contacts and floor cells
 * into craft deaths, and pays a destroyed craft's reward. Most killers only flag the craft through
 * kill_craft. The drawer's play_craft_death_through later plays the effect and calls
 * award_craft_destruction. The bomb's hub and crossing knockdowns are timed off the global frame
 * counter.
 */
#include "game/craft_hits.h"

#include <algorithm>
#include <cmath>

#include "audio/deck.h"
#include "game/bridge_damage.h"
#include "game/craft_kinds.h"
#include "game/pickup_markers.h"
#include "game/platform_drain.h"
#include "game/player_ship.h"
#include "hud/particle_emitters.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "world/landscape_queries.h"
#include "world/maze_grid.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int32_t hub_regrow_frames = 250;
// In infection mode a blasted hub stays down 250 + 4000 = 4250 frames instead of 250.
constexpr int32_t infection_regrow_extra = 4000;
constexpr int32_t crossing_return_frames = 250;
constexpr float award_chance = 0.25f;

void play_kill_sound() {
    // Picks one of the craft_kill_sounds ids that follow craft_kill, taking one random draw on
    // each call.
    const int32_t pick = static_cast<int32_t>(SoundEffectId::craft_kill) + take_random_int() % craft_kill_sounds;
    play_game_sound(static_cast<SoundEffectId>(pick), 9, sfx_random_rate);
}

bool dead_or_dying(const Craft& c) { return c.dead || c.dying; }

}  // namespace

void kill_craft(Craft* c, CraftDeathStyle style) {
    c->health = 0;
    c->dead = 1;
    c->death_pending = 1;
    c->death_style = style;
}

void apply_hit_to_craft(Craft* c, CraftHitType type, int32_t damage, Vec2 push, bool kill) {
    if (c->dead) return;
    c->hit_type = type;
    const CraftKindRules* rules = find_craft_kind_rules(c->kind);
    if (rules) {
        // Kinds without a row (an empty slot, the player's slot) record the hit type but never
        // flash.
        c->hit_flash = 1;
        c->hit_flash_frame = 0;
    }
    const bool wind = type == craft_hit_suck || type == craft_hit_blow;
    bool absorbed = false;
    if (c->kind == CraftKind::absorbable && wind) {
        // Winds come from run_player_ship_action, which holds the ship in the craft's zone's frame.
        PlayerShip* s = &world_ref->ship;
        const float d = measure_distance2(c->position, s->pose.ship_position);
        // Absorption needs altitude within one ship radius of the ship's height, a suck rather
        // than a blow, and distance under 1.5 times the summed radii; for example, radii 4 and 2
        // allow under 9.
        if (std::fabs(c->height + c->ground_height - s->pose.ship_height) <= s->pose.ship_radius && type == craft_hit_suck &&
            d < (s->pose.ship_radius + c->radius) * 1.5f) {
            absorbed = true;
            c->health = 0;
            c->dead = 1;
            // The energy drops by 15 per level from wind_absorb_base but never below 20.
            add_wind_energy(s, std::max(world_ref->wind_absorb_base - 15 * level, 20));
        }
        const float k = s->weapons.suck_radius;
        c->scale_hold = 1;
        // With d = 10 and suck radius k = 20, the target is about 0.5 and the step 1 / 2.5 = 0.4.
        c->scale_target = d / k + 0.001f;
        c->scale_step = 1.0f / (d * 0.5f * d / k + 0.001f);
    }
    const bool forced = kill && type == craft_hit_weapon;
    // Damage comes off only for weapon hits, so a wind hit kills a vulnerable craft only when its
    // health is already at or below 0, as after absorption.
    if ((rules && rules->vulnerable) || forced) {
        if (type == craft_hit_weapon) c->health -= damage;
        if (c->health <= 0 || forced) {
            c->health = 0;
            // An absorbed craft gets the kill sound but no pending death, so the drawer plays no
            // effect and never rewards it.
            if (!absorbed) c->death_pending = 1;
            c->dead = 1;
            c->death_style = craft_death_ring;
            play_kill_sound();
        }
    }
    // Every kind but the attractor takes the wind push for suck and blow alike, absorbed or not.
    if (wind && c->kind != CraftKind::attractor) c->impulse = add_vec2(c->impulse, push);
}

void apply_bomb_blast(Zone* zone, Vec2 centre, float radius, bool bridges, bool hubs) {
    for (int32_t i = 0; i < zone->craft_count; ++i) {
        Craft& c = zone->craft[i];
        // A dying craft that is not yet dead is still killed here.
        if (!c.dead && measure_distance2(c.position, centre) <= radius + c.radius) kill_craft(&c, craft_death_ring);
    }
    MazeGraph& g = zone->maze;
    const int32_t z = zone->header.zone_index;
    // Hubs of a re-rolled zone and lift stops are never knocked down.
    if (hubs && !zone->rerolled) {
        for (int32_t h = 0; h < g.hub_count; ++h) {
            Hub& hub = g.hubs[h];
            if (!hub.live || hub.lift_stop || measure_distance2(hub.centre, centre) > hub.radius + radius) continue;
            hub.live = 0;
            hub.destroyed = 1;
            hub.revive_frame = static_cast<int32_t>(frame_counter) + hub_regrow_frames +
                               (game_mode == GameMode::infection ? infection_regrow_extra : 0);
            hub.down = 1;
            const float at[3] = {hub.centre.x, hub.centre.y, zone->header.base_height};
            spawn_particle_burst(&model_library, at, hub.radius, 250, BurstMode::sparks, z);
        }
    }
    // The bridges flag also governs the crossings below.
    if (!bridges) return;
    for (int32_t b = 0; b < g.bridge_count; ++b) {
        const Bridge& bridge = g.bridges[b];
        if (bridge.live && measure_distance2(bridge.midpoint, centre) <= radius + bridge.bound_radius)
            destroy_bridge(zone, b, false);
    }
    for (int32_t k = 0; k < g.crossing_count; ++k) {
        Crossing& x = g.crossings[k];
        if (!x.live) continue;
        Vec2 middle;
        const float reach = measure_crossing_reach(x, &middle);
        if (measure_distance2(middle, centre) > reach + radius) continue;
        x.live = 0;
        x.drawn = 0;
        x.pending = 1;
        x.reveal_frame = static_cast<int32_t>(frame_counter) + crossing_return_frames;
    }
}

void kill_craft_inside_circle(Zone* zone, Vec2 centre, float radius) {
    for (int32_t i = 0; i < zone->craft_count; ++i) {
        Craft& c = zone->craft[i];
        if (c.dead) continue;
        const float d = measure_distance2(c.position, centre);
        // With radius 10 and craft radius 3, the craft dies only if its centre is within 7 of the
        // circle's centre.
        if (d < radius - c.radius && d < radius + c.radius) kill_craft(&c, craft_death_ring);
    }
}

void flag_craft_touching_circle(Zone* zone, Vec2 centre, float radius) {
    for (int32_t i = 0; i < zone->craft_count; ++i) {
        Craft& c = zone->craft[i];
        if (!c.dead && measure_distance2(c.position, centre) < radius + c.radius) c.held = 1;
    }
}

void resolve_projectile_craft(Zone* zone, bool with_player, int32_t player_slot) {
    const int32_t n = zone->craft_count;
    for (int32_t i = 0; i < n; ++i) {
        Craft& c = zone->craft[i];
        if (dead_or_dying(c)) continue;
        // A shot over marked ground unmarks it and dies without a ring, and does not go on to hit
        // craft this pass.
        if (c.kind == CraftKind::shot && zone->landscape && test_landscape_marked_near(*zone->landscape, c.position)) {
            unmark_landscape_near(zone->landscape, c.position);
            kill_craft(&c, craft_death_plain);
            continue;
        }
        // Only fleers and shots kill here, and never craft of their own kind.
        if (c.kind != CraftKind::fleer && c.kind != CraftKind::shot) continue;
        for (int32_t j = 0; j < n; ++j) {
            Craft& o = zone->craft[j];
            if (j == i || o.kind == c.kind || dead_or_dying(o)) continue;
            // Radii 2 and 3 give a reach of 8.5.
            const float reach = (c.radius + o.radius) * 1.7f;
            if (measure_distance2(c.position, o.position) >= reach) continue;
            // A fleer's kill compares no heights and plays no sound, and the fleer itself lives
            // on.
            if (c.kind == CraftKind::fleer) {
                kill_craft(&o, craft_death_ring);
                continue;
            }
            const float climb = std::fabs(c.height + c.ground_height - (o.height + o.ground_height));
            // The same reach bounds the altitude gap, so a shot must be near in both position and
            // height.
            if (climb >= reach || (with_player && j == player_slot)) continue;
            kill_craft(&o, craft_death_ring);
            // The victim is flagged dead at once, so no later pair involves it.
            kill_craft(&c, craft_death_plain);
            play_kill_sound();
        }
    }
}

void craft_hits_platform(Craft* c, Platform* p, int32_t, Zone* zone) {
    // Only a shot touching an uncleared appendage of an island's platform does anything.
    if (c->kind != CraftKind::shot || p->island_index == -1 || !p->appendage || p->cleared) return;
    const int32_t z = zone->header.zone_index;
    // One random draw sets a grey shared by the ring and the spark, capped at 1.
    const float g = std::min(take_random_unit() * 0.5f + 0.2f, 1.0f);
    const float grey[3] = {g, g, g};
    const float point[2] = {c->position.x, c->position.y};
    const float height = c->height + c->minimum_ground;
    emit_particle_ring_wide(point, 10.0f, height, grey, z);
    Particle spark{};
    reset_particle_record(&spark);
    spark.alive = 1;
    spark.kind = ParticleKind::growing_list;
    spark.position[0] = point[0], spark.position[1] = point[1], spark.position[2] = height;
    for (int k = 0; k < 3; ++k) spark.colour[k] = g;
    spark.life = 1.0f;
    spark.decay = 0.05f;
    const int32_t pick = seeded_value(spark.seed);
    // The same seeded value picks one of 20 ring lists and sets the size, so the two vary
    // together.
    spark.list = model_library.ring_list_ids[pick % 20][0];
    const float size = 33.0f * (0.5f + unit_from_draw(pick));
    spark.scale[0] = spark.scale[1] = spark.scale[2] = size;
    spawn_particle(&effect_particles, &spark, z);
    kill_craft(c, craft_death_plain);
    play_game_sound(SoundEffectId::part_cleared, 9, sfx_steal);
    clear_platform_part(p);
}

void kill_craft_on_blob_cells(Zone* zone) {
    if (game_mode != GameMode::goal || !zone->header.has_maze_grid) return;
    const float floor = zone->header.base_height + 5.0f;
    for (int32_t i = 0; i < zone->craft_count; ++i) {
        Craft& c = zone->craft[i];
        // Only live, unsupported, unpooled craft no more than 5 above the zone's base height are
        // tested.
        if (c.dead || c.supported || c.pooled || c.height > floor) continue;
        int32_t x, y;
        if (!find_maze_grid_cell(*zone, c.position, &x, &y)) continue;
        // Cells are indexed x × maze_grid_side + y. Only health is zeroed, without death flags, so
        // no death effect is asked for.
        if (zone->maze_grid.cells[x * maze_grid_side + y].kills_craft == 1) c.health = 0;
    }
}

void award_craft_destruction(Craft* c) {
    PlayerShip* s = &world_ref->ship;
    // The pickup is applied even to a craft with no zone, which then drops no markers.
    apply_pickup_to_player(s, c->reward_kind, 0);
    if (!c->zone) return;
    PickupMarkerPool* pool = &c->zone->marker_pool;
    const int32_t z = c->zone->header.zone_index;
    RectRecord around;
    // An attractor always drops five counter markers over a square three radii around it, plus a
    // bomb marker at its centre. Other kinds drop one marker a quarter of the time.
    if (c->kind == CraftKind::attractor) {
        make_square_around(&around, c->position, 3.0f * c->radius);
        spawn_counter_markers(pool, 5, z, true, around);
        spawn_marker_at(pool, c->position, pickup_bomb, 0, z);
        return;
    }
    if (!roll_chance(award_chance)) return;
    make_square_around(&around, c->position, c->radius);
    spawn_counter_markers(pool, 1, z, true, around);
}
