/*
 * Finds the zone that takes the ship this frame by testing each active zone in turn. A zone within
 * reach sees the ship shifted into its local frame; a zone out of reach is tested with the ship's
 * world coordinates as they are. For each zone the craft entry past the live craft is filled from
 * the ship so maze collision can test it, and a vertical step test turns a supported deck or
 * ground contact into a vertical speed landing on that level. Position is restored after each zone
 * and vertical speed after the loop; the last zone taken wins and draws the lifts when it changed.
 */
#include "game/ship_zone_test.h"

#include <algorithm>

#include "game/lifts.h"
#include "game/craft_maze.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// A fixed health given to each player slot.
constexpr int32_t proxy_health = 12345678;

// The top of the island under a zone-local point, 0 when none.
float island_top_under(const Landscape& l, Vec2 p) {
    // Id 0 means no island; other ids index islands directly.
    const int16_t id = find_landscape_island_at(l, p);
    if (id == 0) return 0.0f;
    const LandscapeIsland& island = l.islands[id];
    // A raised island uses the higher of its two heights.
    return island.raised ? std::max(island.top_height, island.second_height) : island.top_height;
}

// missed means a level was crossed but the maze left the slot unsupported.
enum class Contact { none, maze, ground, missed };

// The vertical step tests of one zone for a ship whose position is zone-local.
Contact test_vertical_step(Zone* zone, Craft* slot, double h, double v, double r, double f, float* target) {
    const double z0 = zone->header.base_height;
    const double m = zone->maze.settings.deck_height;
    const double n = v + h;
    const int32_t slot_index = zone->craft_count;
    auto surface = [&](bool full) {
        int32_t bridge = -1, hub = -1, island = -1;
        collide_craft_with_maze(&zone->maze, zone, slot_index, true, false, &bridge, &hub, &island, true, true, !full,
                                !full, false);
        return slot->supported != 0;
    };
    // Only this collision may mark the slot supported.
    slot->supported = 0;
    double level;
    bool full;
    if (v < 0.0) {
        if (h >= z0 + m - 0.1 && n < z0 + m + 0.1) level = z0 + m, full = false;
        else if (h >= z0 + f - 0.1 && n < z0 + f + 0.1) level = z0 + f, full = true;
        else return Contact::none;
    } else {
        if (h <= z0 + m - 1.2 * r + 0.1 && n > z0 + m - 1.2 * r - 0.1) level = z0 + m - 1.2 * r, full = false;
        else if (h < z0 - 1.1 * r + f + 0.1 && n >= z0 - 1.1 * r + f - 0.1) level = z0 - 1.1 * r + f, full = true;
        else return Contact::none;
    }
    // The level is reported only on a supported hit.
    if (!surface(full)) return Contact::missed;
    *target = static_cast<float>(level);
    return full ? Contact::ground : Contact::maze;
}

}  // namespace

Craft* prepare_player_slot(Zone* zone, const PlayerShip& ship) {
    // A negative craft_count maps to slot 0; every per-craft field is reset.
    Craft* slot = &zone->craft[std::max(zone->craft_count, 0)];
    slot->zone = zone;
    slot->position = Vec2{ship.ship_position[0], ship.ship_position[1]};
    slot->height = ship.ship_height;
    slot->ground_height = ship.ground_height;
    slot->velocity = Vec2{ship.ship_velocity[0], ship.ship_velocity[1]};
    slot->impulse = Vec2{ship.ship_impulse[0], ship.ship_impulse[1]};
    slot->radius = ship.ship_radius;
    slot->health = proxy_health;
    slot->drag_exponent = 1.0f;
    slot->template_values[0] = slot->template_values[1] = slot->template_values[2] = 1.0f;
    slot->previous_path_position = Vec3{};
    slot->move = Vec2{};
    slot->following_path = 0;
    slot->dying = slot->held = slot->dead = slot->supported = 0;
    return slot;
}

void test_ship_zones(World* w) {
    PlayerShip& ship = w->ship;
    // Kept so entry to and exit from zones can be told apart.
    w->ship_was_outside_zones = w->ship_outside_zones;
    ship.previous_zone = ship.ship_zone;
    ship.in_zone_frame = 0;
    w->ship_outside_zones = 1;
    ship.supported = 0;
    // ship_outside_zones distinguishes this default 0 from zone 0 taking the ship.
    ship.ship_zone = 0;
    // Restored at the end, so these tests leave the ship's vertical speed unchanged.
    const float saved_v = ship.vertical_speed;
    const double r = ship.ship_radius;
    for (int32_t k = 0; k < zone_count; ++k) {
        ZoneState& state = w->zone_states[k];
        state.holds_player = 0;
        Zone* zone = w->zone_slots[k];
        // Skips inactive or empty slots, and hidden zones in infection mode.
        if (!state.active || !zone || (game_mode == GameMode::infection && !state.shown)) continue;
        const float* origin = zone->header.origin;
        const RectRecord& a = state.arena_rect;
        // Corner order does not matter; reach widens the box by three radii, e.g. 6 for r = 2.
        const float x0 = std::min(a.c0.x, a.c2.x) + origin[0], x1 = std::max(a.c0.x, a.c2.x) + origin[0];
        const float y0 = std::min(a.c0.y, a.c1.y) + origin[1], y1 = std::max(a.c0.y, a.c1.y) + origin[1];
        const float reach = static_cast<float>(3.0 * r);
        const float sx = ship.ship_position[0], sy = ship.ship_position[1];
        const bool within = sx >= x0 - reach && sx <= x1 + reach && sy >= y0 - reach && sy <= y1 + reach;
        if (within) {
            ship.ship_position[0] -= origin[0];
            ship.ship_position[1] -= origin[1];
            ship.in_zone_frame = 1;
        }
        Craft* slot = prepare_player_slot(zone, ship);
        const Vec2 local{ship.ship_position[0], ship.ship_position[1]};
        float f = 0.0f;
        // Ground height stays 0 without a loaded landscape variant.
        if (zone->header.has_landscape && zone->header.landscape_variant && zone->landscape) {
            const Landscape& l = *zone->landscape;
            f = sample_landscape_height(l, local, ship.ship_radius + 5.0f, l.rect, std::clamp(l.height_scale, 0.0f, 1000.0f),
                                        -50.0f, true);
        }
        const double h = ship.ship_height, v = ship.vertical_speed;
        const double z0 = zone->header.base_height;
        bool taken = false;
        // No test when the next height h + v exceeds the zone top less 1.1 radii.
        if (!(v + h > z0 + zone->header.height_scale - 1.1 * r)) {
            const bool falling = v < 0.0;
            bool on_island = false;
            if (within && zone->landscape) {
                const double t = island_top_under(*zone->landscape, local);
                on_island = falling && t > 0.001 && !(v + h > z0 + t + 0.1);
            }
            float target = 0.0f;
            const Contact c = test_vertical_step(zone, slot, h, v, r, f, &target);
            // A landing rewrites vertical speed, and later zones read it.
            if (c == Contact::maze || c == Contact::ground) ship.vertical_speed = target - ship.ship_height;
            const bool in_range = h >= state.base_height && h <= state.base_height + zone->header.height_scale;
            const bool landed = c == Contact::maze || c == Contact::ground;
            // Only zones within reach are taken; later zones overwrite earlier ones.
            taken = within && (landed || in_range || on_island);
        }
        if (taken) {
            ship.ship_zone = k;
            w->ship_outside_zones = 0;
        }
        // Restored unconditionally, shifted or not.
        ship.ship_position[0] = sx;
        ship.ship_position[1] = sy;
        ship.in_zone_frame = 0;
    }
    if (!w->ship_outside_zones) {
        const int32_t z = ship.ship_zone;
        w->zone_states[z].holds_player = 1;
        // Lifts move only when the zone changed, skipping idle ones and those already there.
        if (z != w->last_lift_zone) {
            for (Lift& lift : w->lifts)
                if (lift.in_use && lift.current_stop != z) send_lift_to_stop(&lift, z);
            w->last_lift_zone = z;
        }
    }
    ship.vertical_speed = saved_v;
}
