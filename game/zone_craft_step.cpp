#include "game/zone_craft_step.h"

// The craft motion and the hand-over come with the craft work; until then craft stay put.
void step_zone_craft(Zone*, float, float, int32_t, uint8_t) {}

void transfer_craft_to_zone(World*, int32_t, int32_t) {}
