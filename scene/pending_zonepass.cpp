/*
 * Defines the four zone-pass drawers with empty bodies, so each call draws nothing.
 */
#include "scene/pending_zonepass.h"

void draw_pickup_markers(PickupMarkerPool*) {}
void draw_marked_landscape_cells(Landscape*) {}
void draw_maze_grid(Zone*, uint8_t) {}
void draw_zone_items(Zone*) {}
