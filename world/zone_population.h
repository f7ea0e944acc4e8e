// The craft spawn templates of a zone: one of eight mixes of craft, the ring craft the
// platforms fire, and strong craft more often as the levels rise.
#pragma once

#include <cstdint>

struct World;

// Writes the 300 templates of zone `zone_index` and the zone's ring list.
void populate_zone_actors(World* w, int32_t population_kind, int32_t count, int32_t zone_index, float height);
// The chance that a craft is strong at a level: 0.01..0.99.
float compute_strong_craft_chance(const World* w, int32_t level_number);
