// The ship's zone: which zone in play takes the ship this frame, found before the scene passes.
#pragma once

struct Craft;
struct PlayerShip;
struct World;
struct Zone;

// Finds the ship's zone (the last zone within reach where the ship lands, stands or is within
// the height range), marks it to step with the player and sends the lifts there when it
// changed. Each zone is tested with the ship in its own frame. The ship's vertical speed is left
// as it was.
void test_ship_zones(World* w);
// The player's slot of a zone (just past its live craft) made from the ship.
Craft* prepare_player_slot(Zone* zone, const PlayerShip& ship);
