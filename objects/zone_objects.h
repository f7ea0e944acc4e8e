// The zone object lists (walls and their coils), drawn at once after the scene passes.
#pragma once

struct World;

// Main thread, recording off: every active zone's object lists at the zone's origin.
void draw_zone_objects(World* w);
