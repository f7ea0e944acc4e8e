// The ship's step on the scene worker, pass 1, after the zones are recorded.
#pragma once

struct PlayerShip;
struct World;
struct Zone;

// Free flight outside the zones, the craft step of the zones in play with the ship as the
// player's slot of its zone, the vertical dead band, the height step, the lifts and the ride.
// The ship's x, y are local to its zone during the pass.
void step_player_on_scene_worker(World* w);
// The ship's height against islands, the maze deck and the ground under it after its zone
// step (`h0` its height before the ground follow, `ground` the slot's ground height), from the
// ship's support record.
void settle_ship_height(PlayerShip* ship, const Zone& zone, float h0, float ground);
// The player's part of that: the ship's zone step with its landing, pickups, hits, damage,
// contacts and coded hubs.
void step_player_ship_in_zone(World* w, Zone* zone);
