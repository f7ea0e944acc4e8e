// The craft step of a zone and the hand-over of craft that left their zone.
#pragma once

#include <cstdint>

struct World;
struct Zone;

// One craft step of the zone; with a proxy index that slot moves as the player.
void step_zone_craft(Zone* zone, float time_step, float unused, int32_t proxy_index, uint8_t ship_zone);
// Hands craft `index` of zone `zone_index`, outside its arena, to another zone.
void transfer_craft_to_zone(World* w, int32_t zone_index, int32_t index);
