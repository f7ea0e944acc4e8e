// The rules a platform plays each frame that it is drawn: the ship kept off repelling pads, the
// end of a repelling platform's cleared state, the pulses of crown and sphere pads, and the
// ground an infected island marks.
#pragma once

#include "math/vector_math.h"

struct Landscape;
struct Platform;
struct PlayerShip;
struct Zone;

// Scene worker, pass 1, through ObjectHooks at the start of the platform's drawing (before any
// of its random draws, and before a platform on a destroyed bridge is skipped): a repelling or
// guarded pad of the ship's zone that the grounded ship stands inside, or a code box whose inner
// half holds the ship in any zone, moves the ship to radius + 2 ship radii from the centre. The
// ship is measured in the platform's zone's frame.
void push_ship_off_platform(PlayerShip* ship, const Platform& platform);
// Scene worker, pass 1, before the zone's main pass: every platform that the main pass draws
// (the kept ones skipped in a re-rolled zone, empty slots skipped) that is repelling and cleared
// past its end frame becomes uncleared and untriggered.
void end_expired_platform_clears(Zone* zone);
// Scene worker, pass 1, through ObjectHooks, for each frame that an emitter pad with a running
// pulse is drawn (in view and within 20,000 of the eye), after its dome request: craft touching
// the pulse's circle (zone-local centre) are held, and the pulse advances a frame, ending when
// it reaches its length.
void run_holding_pulse(Zone* zone, Platform* platform, Vec2 centre, float radius);
// The same for a sphere pad, after its ring is drawn: craft wholly inside the circle die.
void run_killing_pulse(Zone* zone, Platform* platform, Vec2 centre, float radius);
// Scene worker, pass 1, through ObjectHooks from an island's drawing (its beam pair's wave and
// its tentacle parts, each at its place among the drawing's random draws): the landscape cell
// under the zone-local point is marked unless it already is (shots over a marked cell die).
void mark_ground_under(Landscape* landscape, Vec2 point);
