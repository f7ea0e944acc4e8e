// Bridges worn down by craft impacts and taken out of play for a while.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Zone;

// Frames a destroyed bridge stays down, and the longer wait of the infection mode.
constexpr int32_t bridge_down_frames = 250;
constexpr int32_t bridge_down_frames_infection = 4250;
constexpr int32_t bridge_hit_sound_reach = 3000;

// A craft's impact on a live bridge: the hit points fall by its length; craft of kinds 1 and 2
// also leave a hit mark, stop, sound, and destroy the bridge at zero.
void damage_bridge(Zone* zone, int32_t craft_index, int32_t bridge_index, Vec2 impact, Vec2 hit_point);
// Takes a live bridge out of play: lines dead, explosions along it, health markers when asked
// and the bridge was never revived. The index is clamped to the zone's bridges.
void destroy_bridge(Zone* zone, int32_t bridge_index, bool with_markers);
