// The craft step of a zone and the hand-over of craft that left their zone.
#pragma once

#include <cstdint>

struct World;
struct Zone;

// One craft step of the zone. With the player, `player_slot` is the slot after the zone's
// craft, filled from the ship by the caller (the craft count raised by one); it moves as the
// ship. Without the player the slot is -1.
void step_zone_craft(Zone* zone, int32_t player_slot, bool with_player);
// Hands craft `index` of zone `zone_index`, outside its arena, to the placed zone whose arena
// holds it, and takes it out of play here; false when none does.
bool transfer_craft_to_zone(World* w, int32_t zone_index, int32_t index);
// Infection mode, scene worker: every live craft of an active zone that lies outside its
// zone's arena (borders inside) goes to the zone it flew into. Returns the craft handed over.
int32_t hand_over_craft(World* w);
