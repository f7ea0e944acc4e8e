// Lifts: rides between the stops of a lift (stop i lies in zone i), called by the U and D keys
// or sent after the ship when it changes zone; a ride the ship takes arms a music change on
// deck A.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct KeyPath;
struct Lift;

// A two-key ride path from `from` to `to` over 10 time units, with `heading` at both keys.
void start_ride_path(KeyPath* path, const float from[3], const float to[3], Vec2 heading);
// Rides to the next valid stop above (below) `stop` with the ship aboard: sound 2 and a
// queued speed change on deck A. Nothing at the end of the stops.
void send_lift_up(Lift* lift, int32_t stop);
void send_lift_down(Lift* lift, int32_t stop);
// Rides to `stop` when it is valid, without the ship.
void send_lift_to_stop(Lift* lift, int32_t stop);
// Scene worker, pass 1, before the lift's drawing (draw_lift, objects/lift_star.h): the U and
// D keys for a ship waiting at the lift's stop, the end of a finished ride, and a moving lift's
// path advanced by a frame (only while its current stop's zone is loaded).
void step_lift(Lift* lift);
// Scene worker, pass 1, for every lift in use whose current stop's zone is drawn and not
// re-rolled: step_lift, then draw_lift.
void update_and_draw_lift(Lift* lift);
