// The player ship's start of a level and the level build's reset of the lifts.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Craft;
struct PlayerShip;
struct World;

// Pose, support and per-level state; with `full` (a new game) also bombs, health and wind.
void set_player_ship_start(PlayerShip* ship, Vec2 heading, Vec2 position, Vec2 velocity, Vec2 impulse, float radius,
                           bool full);
// Every lift out of use with no valid stop, its radius `radius`; the lift count 0.
void reset_lifts(World* w, float radius);

// Pickup kinds 1..3 advance an upgrade triple, 4 adds a bomb, 5 adds `value` health.
void apply_pickup_to_player(PlayerShip* ship, int32_t kind, int32_t value);
// Health and wind changes within 0..maximum, with the gauge's gain or loss flash.
void add_player_health(PlayerShip* ship, int32_t amount);
void add_wind_energy(PlayerShip* ship, int32_t amount);
// A craft's beam crossed the ship (kinds 2..4 cost 50 health).
void apply_craft_hit_to_player(PlayerShip* ship, const Craft* craft);
// A craft touched the ship: the cost by its kind.
void apply_damage_event_to_player(PlayerShip* ship, const Craft* craft);
