/*
 * Defines both circle queries on a zone's craft with empty bodies.
 */
#include "game/pending_platforms.h"

void kill_craft_inside_circle(Zone*, Vec2, float) {}

void flag_craft_touching_circle(Zone*, Vec2, float) {}
