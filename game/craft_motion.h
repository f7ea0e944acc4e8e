// What a craft decides by its kind each step, and the integration of its motion into the
// move the collision passes then shorten. The player's slot also gives the ship its ground
// factor and over-floor byte here.
#pragma once

#include <cstdint>

#include "math/vector_math.h"
#include "world/craft_records.h"

struct PlayerShip;
struct Zone;

// The unit vector along v; one too short to normalise becomes a random direction (four draws).
inline Vec2 unit_vec2_of(Vec2 v) {
    Vec2 u;
    make_unit_vec2(v, &u);
    return u;
}

// Kind by kind, only with the player present; nothing while the craft is dying.
void step_craft_ai(Craft* craft, bool with_player, Craft* player_slot, Vec2 ship_position, float ship_height,
                   float ship_radius);
// Scene worker, second pass, through ObjectHooks from draw_craft, after the craft is drawn and
// before its death step: a frame that drew the craft's line action counts towards the action's
// duration, and so does a frame that did not draw the craft at all (the beam hurts the ship in
// view or not); an action past its duration ends (the ship is hit only while it runs).
void count_craft_action_frame(Craft* craft, bool line_drawn, bool craft_drawn);
// Scene worker, first pass: a zone stepped with the ship that is not drawn this frame; each
// running action of its craft counts the frame, as for a craft out of view.
void count_undrawn_craft_actions(Zone* zone);
// Path, events, impulse, drag and the move planned for this step (time step 0.6).
void integrate_craft_motion(Craft* craft, bool player_slot);

bool is_craft_over_floor_cell(const Craft& craft);
bool is_ship_over_floor(const PlayerShip& ship);
bool is_ship_near_ground(const PlayerShip& ship, float distance);
