// The ship's three ways of moving: its move inside a zone cut short by the zone's walls, free
// flight outside every zone, and a lift ride along its path.
#pragma once

#include "math/vector_math.h"

struct PlayerShip;
struct Zone;

// Shortens `move` where it would carry the ship through a bridge edge, hub rim, wall or
// platform outline within reach of its height, and records a coded wall or platform that
// stopped it. The ship's position is zone-local.
void move_player_ship_with_walls(PlayerShip* ship, Zone* zone, Vec2* move);
// Free flight: the impulse joins the velocity, damped logarithmically, and moves the ship.
void integrate_player_ship_velocity(PlayerShip* ship);
// A lift ride: one path step; at its end the ship stands supported.
void follow_player_ship_path(PlayerShip* ship);
