/*
 * Steps the player ship each frame on the scene worker. In its zone, the ship takes part in the
 * zone's craft step as a temporary proxy craft appended after the live craft. Its position,
 * impulse, velocity, ground height and support flags are then copied back, and settle_ship_height
 * lands it on islands, the maze deck or the ground. Pickups, beam and contact hits, pending
 * contacts and coded hubs follow in that order. step_player_on_scene_worker drives this for every
 * zone in play, then applies the vertical dead band, the freeze, the height step, the lifts and
 * the path follow.
 */
#include "game/player_step.h"

#include <algorithm>
#include <cmath>

#include "game/craft_motion.h"
#include "game/lifts.h"
#include "game/zone_craft_step.h"
#include "game/player_contacts.h"
#include "game/player_ship.h"
#include "game/ship_motion.h"
#include "game/ship_zone.h"
#include "world/landscape.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {


// The maze deck counts unless the supporting bridge or hub has no deck.
bool deck_counts(const Zone& zone, const PlayerShip& s) {
    // Off any bridge or hub, the deck always counts. An index of -1 skips the check for that
    // structure.
    if (!s.support.on_bridge_or_hub) return true;
    if (s.support.bridge_index != -1 && !zone.maze.bridges[s.support.bridge_index].firm_floor) return false;
    if (s.support.hub_index != -1 && !zone.maze.hubs[s.support.hub_index].firm_floor) return false;
    return true;
}

void land_at(PlayerShip* s, double h) {
    s->pose.ship_height = static_cast<float>(h);
    s->pose.vertical_speed = 0.0f;
}

}  // namespace

void settle_ship_height(PlayerShip* s, const Zone& zone, float h0, float u) {
    // z is the height, and v is the vertical speed added per step. Each rule lands the ship when
    // this step carries it across a level, within a window of 0.1. Because land_at is returned,
    // the first rule that lands ends the call.
    const double z = s->pose.ship_height, v = s->pose.vertical_speed;
    const bool falling = v < 0.0;
    const double i = zone.header.base_height, r = s->pose.ship_radius, d = zone.maze.settings.deck_height;
    const bool g = s->support.supported, k = s->support.on_bridge_or_hub;
    const bool deck = deck_counts(zone, *s);
    // The island index is bounds-checked before the island table is read.
    if (s->support.on_island && zone.landscape && s->support.island_index >= 0 && s->support.island_index < island_slot_capacity) {
        const LandscapeIsland& island = zone.landscape->islands[s->support.island_index];
        // No island is raised, for want of a raised height: those it would apply to (the islands
        // without a platform) carry nothing, so the ship is never over one here, and nothing
        // drawn gives them a top (the ground's relief; in flat zones the dressing's pieces).
        const double o = std::max(island.top_height, island.second_height);
        const bool raised = island.raised;
        if (falling) {
            // A falling ship lands 5 above the island's higher top. An unraised island catches any
            // falling ship whose next height is at or below that level, even from beneath; a
            // raised one only catches a ship that starts at or above it.
            const double t = o + i + 5.0;
            if (z + v <= t && (!raised || z >= t)) return land_at(s, t);
        } else {
            // A rising ship meets the island's underside at top - radius. It stops there if the
            // island is raised; otherwise it is set onto the top.
            const double q = o - r + i;
            if (z <= q + 0.1 && z + v > q - 0.1) return land_at(s, raised ? o - r + u + i : o + i + 5.0);
        }
    }
    // A falling ship that crosses deck height d over the base is set to d + ground + base.
    if (deck && g && k && falling && z >= d + i - 0.1 && z + v < d + i + 0.1) return land_at(s, d + u + i);
    // For example, with base 100 and ground 20, a ship at 125 falling by 8 reaches 117, which is
    // below 120.1, so it lands at 120.
    if (g && falling && z >= u + i - 0.1 && z + v < u + i + 0.1) return land_at(s, i + u);
    if (deck && g && k && !falling) {
        const double q = d - r + i;
        // A ship rising into the deck from below stops one radius under it.
        if (z <= q + 0.1 && z + v > q - 0.1) return land_at(s, d - r + u + i);
    }
    if (g && !falling) {
        const double w = 1.1 * r;
        // A rising ship that reaches 1.1 radii below ground level is held at that height.
        if (z < u + i - w + 0.1 && z + v >= u + i - w - 0.1) return land_at(s, i + u - w);
    }
    // If no rule landed the ship and it is at or above ground level, it returns to h0, its height
    // before the ground follow in step_player_ship_in_zone.
    if (z >= u + i - 0.1) s->pose.ship_height = h0;
}

namespace {

void take_pickups(World* w, PlayerShip* s) {
    const Vec2 ship{s->pose.ship_position.x, s->pose.ship_position.y};
    // Markers are taken from every active zone that holds the player, not only the zone being
    // stepped. A marker is taken when measure_distance2 of the centres is at most the sum of the
    // radii, and it is then killed so it is taken once.
    for (int32_t k = 0; k < zone_count; ++k) {
        Zone* zone = w->zone_slots[k];
        if (!zone || !w->zone_states[k].active || !w->zone_states[k].holds_player) continue;
        for (PickupMarker& m : zone->marker_pool.slots) {
            if (!m.alive) continue;
            if (measure_distance2(Vec2{m.position[0], m.position[1]}, ship) > m.radius + s->pose.ship_radius) continue;
            apply_pickup_to_player(s, m.kind, m.value);
            m.alive = 0;
        }
    }
}

void take_craft_hits(PlayerShip* s, Zone* zone, int32_t n) {
    const float r = s->pose.ship_radius;
    // Beam hits: the ship's offset d is projected onto the craft's action vector. The ship is hit
    // when the side distance is under its radius and the projection lies along the beam within its
    // length. With reach (100, 0), d = (40, 5) and r = 10: t = 0.4, p = (40, 0), the side distance
    // is 5, and |p| = 40 ≤ 100, so the ship is hit.
    for (int32_t i = 0; i < n; ++i) {
        const Craft& c = zone->craft[i];
        if (c.dead) continue;
        const float dz = std::fabs(c.height + c.ground_height - s->pose.ship_height);
        if (c.action_active && dz <= 10.0f) {
            const Vec2 d{s->pose.ship_position.x - c.position.x, s->pose.ship_position.y - c.position.y};
            const Vec2 reach = c.action_vector;
            const float rr = dot2(reach, reach);
            const float t = rr > 0.0f ? dot2(reach, d) / rr : 0.0f;
            const Vec2 p{reach.x * t, reach.y * t};
            const float side = std::hypot(d.x - p.x, d.y - p.y);
            if (side < r && dot2(reach, p) > 0.0f && std::hypot(p.x, p.y) <= std::sqrt(rr) &&
                dz < 1.3f * (r + c.radius))
                apply_craft_hit_to_player(s, &c);
        }
    }
    // Touch damage applies when the craft and the ship overlap within 1.2 times their radii in
    // plane and 1.3 times in height. n stops before the proxy slot, so the ship never hits itself.
    for (int32_t i = 0; i < n; ++i) {
        const Craft& c = zone->craft[i];
        if (c.dead) continue;
        const float d = measure_distance2(c.position, s->pose.ship_position);
        const float dz = std::fabs(c.height + c.ground_height - s->pose.ship_height);
        if (d < 1.2f * r + 1.2f * c.radius && dz < 1.3f * (c.radius + r)) apply_damage_event_to_player(s, &c);
    }
}

void open_coded_hub(PlayerShip* s, Zone* zone) {
    MazeGraph& g = zone->maze;
    const float r = s->pose.ship_radius;
    const Vec2 ship{s->pose.ship_position.x, s->pose.ship_position.y};
    for (int32_t h = 0; h < g.hub_count; ++h) {
        Hub& hub = g.hubs[h];
        // Only the first live hub that the ship is inside is considered. The radius minus three
        // ship radii is floored at one ship radius.
        if (!hub.live || measure_distance2(hub.centre, ship) >= std::max(hub.radius - 3.0f * r, r)) continue;
        // The hub opens only if it has kind 1, is coded, and each code value minus 1 equals the
        // matching upgrade level.
        bool matches = hub.kind == 1 && hub.coded;
        for (int i = 0; i < 3 && matches; ++i) matches = hub.code[i] - 1 == s->gauges.upgrades[i][2];
        if (matches) {
            hub.live = 0;
            hub.visited = 0;
            hub.rim_open = 1;
        }
        // The function returns after the first nearby hub whether or not it opened, so later hubs
        // are not tried.
        return;
    }
}

}  // namespace

void step_player_ship_in_zone(World* w, Zone* zone) {
    PlayerShip* s = &w->ship;
    // A negative craft count is treated as 0. n is also the index at which the proxy is appended.
    const int32_t n = std::max(zone->craft_count, 0);
    Craft* proxy = prepare_player_slot(zone, *s);
    proxy->kind = CraftKind::player_slot;
    // While the ship is airborne, the proxy is stepped as dying.
    proxy->dying = s->pose.airborne;
    proxy->dead = 0;
    // The count is raised only for the craft step, so the proxy moves and collides like a craft.
    // Afterwards the count is restored and the proxy is marked dead, so the later hit loops and
    // other passes skip it.
    zone->craft_count = n + 1;
    step_zone_craft(zone, n, true);
    zone->craft_count = n;
    proxy->dead = 1;

    const float h0 = s->pose.ship_height;
    const int32_t k = zone->header.zone_index;
    // If the ship stayed in this zone, its height follows the change in ground under it. For
    // example, old ground 20, new ground 30 and h0 150 give 160.
    if (!w->ship_was_outside_zones && s->pose.previous_zone == k)
        s->pose.ship_height = proxy->ground_height - s->support.ground_height + h0;
    const float u = proxy->ground_height;
    // The proxy's support record, read by the landing rule before it is copied back.
    s->support.supported = proxy->supported;
    s->support.on_bridge_or_hub = proxy->on_bridge_or_hub;
    s->support.on_island = proxy->on_island;
    s->support.bridge_index = proxy->bridge_index;
    s->support.hub_index = proxy->hub_index;
    s->support.island_index = proxy->island_index;
    s->support.ground_blocked = proxy->ground_blocked;
    // The floor takes falling from before the landing tries, which zero the speed they land with.
    const bool falling = s->pose.vertical_speed < 0.0f;
    settle_ship_height(s, *zone, h0, u);
    // The floor catches only a ship that was falling before settle_ship_height ran.
    if (falling && zone->header.base_height + u > s->pose.ship_height) {
        s->pose.ship_height = zone->header.base_height + u;
        s->pose.vertical_speed = 0.0f;
    }
    // Stored as the old ground for the next step's follow.
    s->support.ground_height = u;
    s->pose.ship_position.x = proxy->position.x;
    s->pose.ship_position.y = proxy->position.y;
    s->pose.ship_impulse.x = proxy->impulse.x;
    s->pose.ship_impulse.y = proxy->impulse.y;
    s->pose.ship_velocity.x = proxy->velocity.x;
    s->pose.ship_velocity.y = proxy->velocity.y;

    take_pickups(w, s);
    take_craft_hits(s, zone, n);
    resolve_player_contacts(s);
    open_coded_hub(s, zone);
}

void step_player_on_scene_worker(World* w) {
    PlayerShip* s = &w->ship;
    // Outside the zones, the ship has no ground and moves by its own velocity unless frozen.
    if (w->ship_outside_zones) {
        s->support.ground_height = 0.0f;
        if (!w->ship_frozen) integrate_player_ship_velocity(s);
    }
    for (int32_t k = 0; k < zone_count; ++k) {
        Zone* zone = w->zone_slots[k];
        const ZoneState& state = w->zone_states[k];
        // In infection mode, unshown zones are skipped entirely.
        if (!zone || !state.active || (game_mode == GameMode::infection && !state.shown)) continue;
        const bool ships_zone = state.holds_player && !w->ship_outside_zones;
        if (ships_zone && !w->ship_frozen) step_player_ship_in_zone(w, zone);
        else if (game_mode == GameMode::infection && state.shown && !w->ship_frozen) step_zone_craft(zone, -1, state.holds_player);
        // Its beams hurt the ship on this step; no craft of an unshown zone is drawn to count them.
        if (ships_zone && !state.shown) count_undrawn_craft_actions(zone);
    }
    // Vertical speeds under 0.1 in magnitude count as resting. The airborne flag set here feeds
    // the proxy's dying flag on the next step.
    if (std::fabs(static_cast<double>(s->pose.vertical_speed)) < 0.1) {
        s->pose.vertical_speed = 0.0f;
        s->pose.airborne = 0;
    } else {
        s->pose.airborne = 1;
    }
    if (w->ship_frozen) {
        // A frozen ship takes no push: held keys would grow it (turbo scales it every frame)
        // until it overflows and the thawed step turns the ship's state to NaN.
        s->pose.ship_impulse.x = s->pose.ship_impulse.y = 0.0f;
        return;
    }
    // The height moves by the vertical speed only after every zone has stepped.
    s->pose.ship_height += s->pose.vertical_speed;
    for (int32_t i = 0; i < w->lift_count && i < lift_capacity; ++i) {
        Lift& lift = w->lifts[i];
        const int32_t c = lift.current_stop;
        // A lift is updated only while its current stop names a shown zone that is not rerolled.
        if (c < 0 || c >= zone_count || !w->zone_slots[c] || !w->zone_states[c].shown || w->zone_slots[c]->rerolled)
            continue;
        update_and_draw_lift(&lift);
    }
    follow_player_ship_path(s);
}
