// Platforms the player destroys: infected platforms lose a part per hit and count towards the
// level's target when the last goes; charge strips drain while the ship stays near them.
#pragma once

#include <cstdint>

struct Platform;
struct Zone;

// One part of an infected platform; the last one clears it and counts one infection.
void clear_platform_part(Platform* platform);
// The drain range around the ship at `level_number`: 250 + 25 per level, at most 600.
float measure_drain_range(int32_t level_number);
// Scene worker, second pass, for the ship's zone: drains up to six charge strips near the ship
// (beams drawn into a render job of its own) and bursts those past their threshold.
void update_platforms_near_player(Zone* zone);
