/*
 * Defines the projectile, platform, blob-cell and bridge-damage craft calls with bodies that do
 * nothing.
 */
#include "game/pending_craft_calls.h"

void resolve_projectile_craft(Zone*, bool, int32_t) {}
void craft_hits_platform(Craft*, Platform*, int32_t, Zone*) {}
void kill_craft_on_blob_cells(Zone*) {}
void damage_bridge(Zone*, int32_t, int32_t, Vec2, Vec2) {}
