#include "objects/zone_objects.h"

// Walls are drawn by the wall renderer; until it exists nothing is drawn.
void draw_zone_objects(World*) {}
