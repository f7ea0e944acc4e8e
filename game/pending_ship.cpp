#include "game/pending_ship.h"

#include "world/world.h"

// Minimal stand-ins: the zone test keeps the ship over no zone (so the workers leave its
// coordinates in world space); the steps move nothing.
void test_ship_zones(World* w) {
    w->ship_was_outside_zones = w->ship_outside_zones;
    w->ship.previous_zone = w->ship.ship_zone;
    w->ship_outside_zones = 1;
    for (ZoneState& s : w->zone_states) s.holds_player = 0;
}

void step_player_on_scene_worker(World*) {}

void integrate_player_ship_velocity(PlayerShip*, float, bool) {}

void update_and_draw_lift(Lift*, float) {}

void follow_player_ship_path(PlayerShip*, float) {}
