// The ship's actions in a zone (lazer, suck, blow, platform beam, emitter shot) and the key
// handlers of the main frame that run them.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct PlayerShip;
struct World;
struct Zone;

enum ShipActionType : int32_t {
    ship_action_lazer = 1,
    ship_action_suck = 3,
    ship_action_blow = 4,
    ship_action_platform_beam = 8,
    ship_action_shot = 9,
};

// A fire input acted in this frame (the main frame sets it).
extern uint8_t fire_pressed;

// Runs one action in `zone`'s frame; true when the lazer hit something. The beam ends serve
// type 8 only; with `want_landscape_hit` the lazer writes its ground hit to `landscape_hit`.
bool run_player_ship_action(PlayerShip* ship, int32_t type, Zone* zone, bool fire, Vec2 beam_start, Vec2 beam_end,
                            Vec3* landscape_hit, bool want_landscape_hit);
// Main thread. `fire` in the frame a fire key was pressed, 0 while the lazer still shows.
void fire_current_weapon(World* w, bool fire);
// Main thread, once per frame while the key is held; nothing without wind.
void apply_suck_wind(World* w);
void apply_blow_wind(World* w);
// Up thrust when the ship has more than 100 wind.
void fire_up_thrust(PlayerShip* ship);
// One bomb, while the ship is in a zone and the camera is not held.
void drop_bomb(PlayerShip* ship);
