// Kept empty until the craft are built.
#include "game/pending_craft.h"

void apply_hit_to_craft(Craft*, int32_t, int32_t, Vec2, bool) {}
void apply_bomb_blast(Zone*, Vec2, float, bool, bool) {}
int32_t find_craft_hit_along_move(Zone*, Vec2, Vec2, Craft*, int32_t, bool, float, float) { return -1; }
int32_t find_nearest_craft_on_path(Zone*, Vec3, Vec3, Vec3, Vec3, Craft*, int32_t, bool) { return -1; }
bool cast_ship_aim_ray(PlayerShip*, Vec2, Vec2, Vec3*, bool, int32_t) { return false; }
