#include "game/pending_platforms.h"

void respawn_next_pool_craft(Zone*, const float*, const float*, float, const float*, int32_t) {}

void kill_craft_inside_circle(Zone*, Vec2, float) {}

void flag_craft_touching_circle(Zone*, Vec2, float) {}
