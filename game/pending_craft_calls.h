// Craft operations of the hits and bridge damage that the craft step calls, declared with
// their final signatures until their bodies land.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Craft;
struct Platform;
struct Zone;

void resolve_projectile_craft(Zone* zone, bool with_player, int32_t player_slot);
void craft_hits_platform(Craft* craft, Platform* platform, int32_t segment, Zone* zone);
void kill_craft_on_blob_cells(Zone* zone);
void damage_bridge(Zone* zone, int32_t craft_index, int32_t bridge_index, Vec2 impact, Vec2 hit_point);
