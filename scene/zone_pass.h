// The zone scene passes of the scene worker and the blended effects after them.
#pragma once

#include <cstdint>

struct Zone;
struct LevelTexture;

// One zone's pass, recorded with deferred_draw_mode set: the pre-pass (scenery 1, pre-pass 1),
// the main pass (scenery 1) and the craft pass (scenery 0). The player-zone flag is the zone's
// step-with-player byte. Sets draw_origin to the zone's origin and clears it afterwards.
void draw_zone_pass(Zone* zone, uint8_t scenery, uint8_t player_zone, uint8_t pre_pass);
// Scene worker, second pass, after the half worker: the frame's effect slots.
void draw_blended_effects(LevelTexture* texture);
