// The zone's Items on the scene worker: the grid cells in view, then the Items cell by cell,
// culled and graded by distance and drawn by kind (library objects, textured quads, offset
// copies, or a flat quad for kind 88). The grid itself is built by bin_zone_items.
#pragma once

#include <cstdint>

struct Zone;

// Marks the grid cells with Items whose sphere meets the view (every one while culling is off).
void cull_item_grid(Zone* zone);
// Main pass of a drawn zone, with draw_origin and the zone's translation set.
void draw_zone_items(Zone* zone);
// The pulse of an Item's counter c over its limit n: 0 up to 1 and back, 0 where undefined.
float compute_item_pulse(int32_t counter, int32_t limit);
