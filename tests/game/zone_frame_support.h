// The scene worker's share of a game frame for tests on a built level: the ship's zone test,
// then the step of the zones in play with the ship's position in its zone's frame.
#pragma once

#include "game/player_step.h"
#include "game/ship_zone.h"
#include "gl/render_queue.h"
#include "world/world.h"
#include "world/zone.h"

namespace zoneframe {

inline void step_zones_in_ship_frame() {
    PlayerShip& s = world.ship;
    test_ship_zones(&world);
    const Zone* zone = world.ship_outside_zones ? nullptr : world.zone_slots[s.pose.ship_zone];
    if (zone) s.pose.ship_position.x -= zone->header.origin[0], s.pose.ship_position.y -= zone->header.origin[1];
    s.pose.in_zone_frame = zone != nullptr;
    step_player_on_scene_worker(&world);
    if (zone) s.pose.ship_position.x += zone->header.origin[0], s.pose.ship_position.y += zone->header.origin[1];
    s.pose.in_zone_frame = 0;
    reset_render_pass();
    frame_counter += 1;
}

}  // namespace zoneframe
