// The player ship's start of a level and the level build's reset of the lifts.
#pragma once

#include "math/vector_math.h"

struct PlayerShip;
struct World;

// Pose, support and per-level state; with `full` (a new game) also bombs, health and wind.
void set_player_ship_start(PlayerShip* ship, Vec2 heading, Vec2 position, Vec2 velocity, Vec2 impulse, float radius,
                           bool full);
// Every lift out of use with no valid stop, its radius `radius`; the lift count 0.
void reset_lifts(World* w, float radius);
