#include "scene/zone_pass.h"

// The zone passes and their dressings are drawn by the zone renderers; until those exist a
// pass records nothing.
void draw_zone_pass(Zone*, uint8_t, uint8_t, uint8_t) {}

void draw_blended_effects(LevelTexture*) {}
