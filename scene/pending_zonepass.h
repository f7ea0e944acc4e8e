// Drawers of the maze renderer that the zone passes call; until they land here they are
// declared, and defined empty in pending_zonepass.cpp.
#pragma once

#include <cstdint>

struct Landscape;
struct PickupMarkerPool;
struct Zone;

// Craft pass of a zone that is not re-rolled: the zone's pickup markers.
void draw_pickup_markers(PickupMarkerPool* pool);
// Main pass: the marked cells of the landscape.
void draw_marked_landscape_cells(Landscape* landscape);
// Main pass: the floor grid of a zone with a MazeGrid; traps set outside the infection mode.
void draw_maze_grid(Zone* zone, uint8_t traps);
// Main pass: the zone's Items.
void draw_zone_items(Zone* zone);
