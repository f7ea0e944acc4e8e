/*
 * Chooses the zone that takes the ship each frame by visiting every active zone with the ship
 * shifted into that zone's local frame. For each zone the craft entry just past the live craft is
 * filled from the ship, so the maze collision tests the ship like any craft; a vertical step test
 * then turns a supported deck or ground contact into a vertical speed that lands exactly on that
 * level. The ship's position is restored after each zone and its vertical speed after the loop.
 * The last zone within reach that takes the ship wins, gets marked, and draws the lifts when the
 * zone changed.
 */
#include "game/ship_zone.h"

#include <algorithm>

#include "game/lifts.h"
#include "game/craft_maze.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// A fixed health written into every player slot.
constexpr int32_t proxy_health = 12345678;

// The top of the island under a zone-local point, 0 when none.
float island_top_under(const Landscape& l, Vec2 p) {
    // Island id 0 means no island; other ids index islands directly.
    const int16_t id = find_landscape_island_at(l, p);
    if (id == 0) return 0.0f;
    const LandscapeIsland& island = l.islands[id];
    // No island is raised (see settle_ship_height): the platform's top is the only top.
    return island.raised ? std::max(island.top_height, island.second_height) : island.top_height;
}

// none when no step level lies between h and h + v; missed when a level was crossed but the maze
// left the slot unsupported; maze or ground name the level landed on.
enum class Contact { none, maze, ground, missed };

// The vertical step tests of one zone for a ship whose position is zone-local.
Contact test_vertical_step(Zone* zone, Craft* slot, double h, double v, double r, double f, float* target) {
    const double z0 = zone->header.base_height;
    const double m = zone->maze.settings.deck_height;
    const double n = v + h;
    // This index is the slot prepare_player_slot fills when craft_count is not negative.
    const int32_t slot_index = zone->craft_count;
    auto surface = [&](bool full) {
        int32_t bridge = -1, hub = -1, island = -1;
        collide_craft_with_maze(&zone->maze, zone, slot_index, true, false, &bridge, &hub, &island, true, true, !full,
                                !full, false);
        return slot->supported != 0;
    };
    // Cleared so only this collision can mark the slot supported.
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
    // target is written only on a supported hit.
    if (!surface(full)) return Contact::missed;
    *target = static_cast<float>(level);
    return full ? Contact::ground : Contact::maze;
}

}  // namespace

// Every per-craft field is reset, so nothing from an earlier frame or craft carries into the slot;
// a negative craft_count uses slot 0.
Craft* prepare_player_slot(Zone* zone, const PlayerShip& ship) {
    Craft* slot = &zone->craft[std::max(zone->craft_count, 0)];
    slot->zone = zone;
    slot->position = ship.pose.ship_position;
    slot->height = ship.pose.ship_height;
    slot->ground_height = ship.support.ground_height;
    slot->velocity = ship.pose.ship_velocity;
    slot->impulse = ship.pose.ship_impulse;
    slot->radius = ship.pose.ship_radius;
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
    // The last frame's flag and zone are saved before the reset, for telling entry from exit.
    w->ship_was_outside_zones = w->ship_outside_zones;
    ship.pose.previous_zone = ship.pose.ship_zone;
    ship.pose.in_zone_frame = 0;
    w->ship_outside_zones = 1;
    ship.support.supported = 0;
    // Zone 0 until some zone takes the ship; ship_outside_zones tells that default from a real
    // zone 0.
    ship.pose.ship_zone = 0;
    const float saved_v = ship.pose.vertical_speed;
    const double r = ship.pose.ship_radius;
    for (int32_t k = 0; k < zone_count; ++k) {
        ZoneState& state = w->zone_states[k];
        state.holds_player = 0;
        Zone* zone = w->zone_slots[k];
        // Inactive or empty slots are skipped, as are hidden zones in infection mode.
        if (!state.active || !zone || (game_mode == GameMode::infection && !state.shown)) continue;
        const float* origin = zone->header.origin;
        const RectRecord& a = state.arena_rect;
        // Min and max make corner order irrelevant; the box is then widened by three radii, so r =
        // 2 with x from 0 to 100 at origin 50 accepts 44 to 156.
        const float x0 = std::min(a.c0.x, a.c2.x) + origin[0], x1 = std::max(a.c0.x, a.c2.x) + origin[0];
        const float y0 = std::min(a.c0.y, a.c1.y) + origin[1], y1 = std::max(a.c0.y, a.c1.y) + origin[1];
        const float reach = static_cast<float>(3.0 * r);
        const float sx = ship.pose.ship_position.x, sy = ship.pose.ship_position.y;
        const bool within = sx >= x0 - reach && sx <= x1 + reach && sy >= y0 - reach && sy <= y1 + reach;
        // Every zone meets the ship in its own frame, in reach or not: a zone out of reach takes
        // no ship, but a contact with it passes its speed on to the zones after it.
        ship.pose.ship_position.x -= origin[0];
        ship.pose.ship_position.y -= origin[1];
        ship.pose.in_zone_frame = 1;
        Craft* slot = prepare_player_slot(zone, ship);
        const Vec2 local{ship.pose.ship_position.x, ship.pose.ship_position.y};
        float f = 0.0f;
        // Ground height stays 0 unless the zone has a landscape variant loaded.
        if (zone->header.has_landscape && zone->header.landscape_variant && zone->landscape) {
            const Landscape& l = *zone->landscape;
            f = sample_landscape_height(l, local, ship.pose.ship_radius + 5.0f, l.rect, std::clamp(l.height_scale, 0.0f, 1000.0f),
                                        -50.0f, true);
        }
        const double h = ship.pose.ship_height, v = ship.pose.vertical_speed;
        const double z0 = zone->header.base_height;
        bool taken = false;
        // A zone whose top, less 1.1 radii, lies below the next height h + v cannot take the ship
        // this frame.
        if (!(v + h > z0 + zone->header.height_scale - 1.1 * r)) {
            const bool falling = v < 0.0;
            bool on_island = false;
            if (within && zone->landscape) {
                const double t = island_top_under(*zone->landscape, local);
                // Counts only while falling over an island with a positive top that the next
                // height does not clear by more than 0.1.
                on_island = falling && t > 0.001 && !(v + h > z0 + t + 0.1);
            }
            float target = 0.0f;
            const Contact c = test_vertical_step(zone, slot, h, v, r, f, &target);
            if (c == Contact::maze || c == Contact::ground) ship.pose.vertical_speed = target - ship.pose.ship_height;
            // Uses the zone state's base height, not the header's.
            const bool in_range = h >= state.base_height && h <= state.base_height + zone->header.height_scale;
            const bool landed = c == Contact::maze || c == Contact::ground;
            // Later zones overwrite earlier ones, so the last zone taken wins.
            taken = within && (landed || in_range || on_island);
        }
        if (taken) {
            ship.pose.ship_zone = k;
            w->ship_outside_zones = 0;
        }
        // The world position comes back before the next zone shifts it.
        ship.pose.ship_position.x = sx;
        ship.pose.ship_position.y = sy;
        ship.pose.in_zone_frame = 0;
    }
    if (!w->ship_outside_zones) {
        const int32_t z = ship.pose.ship_zone;
        w->zone_states[z].holds_player = 1;
        // Lifts are sent only when the zone changed; idle lifts and those already stopped there
        // are left alone.
        if (z != w->last_lift_zone) {
            for (Lift& lift : w->lifts)
                if (lift.in_use && lift.current_stop != z) send_lift_to_stop(&lift, z);
            w->last_lift_zone = z;
        }
    }
    // Vertical speeds set inside the loop only serve the zone tests.
    ship.pose.vertical_speed = saved_v;
}
