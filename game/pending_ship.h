// The ship's entry points that the ship work provides; until it lands here they are
// declared, and defined minimally in pending_ship.cpp.
#pragma once

#include <cstdint>

struct World;
struct PlayerShip;
struct Lift;

// Main thread, game frame: the ship's zone, the step-with-player flags, the lifts sent.
void test_ship_zones(World* w);
// Scene worker, pass 1: the ship's step through its zone with the zone's craft.
void step_player_on_scene_worker(World* w);
// Scene worker: the ship's free flight over no zone.
void integrate_player_ship_velocity(PlayerShip* ship, float time_step, bool free_flight);
// Scene worker: one lift's step and drawing.
void update_and_draw_lift(Lift* lift, float time_step);
// Scene worker: the ship's own ride path.
void follow_player_ship_path(PlayerShip* ship, float time_step);
