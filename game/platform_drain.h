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
// Scene worker, second pass: the scene worker's craft pass calls it for the ship's zone after
// the zone's craft, inside the zone's frame. Drains up to six charge strips near the ship (their
// charge, a platform-beam ship action each, beams recorded into a render job of its own) and
// bursts those past their threshold (the craft around killed, particles, the strip cleared).
void update_platforms_near_player(Zone* zone);
