#include "game/target_markers.h"

#include "world/world.h"

// The markers' drawing and firing come with the target-marker work; until then a call only
// ends the previous frame's point force.
void draw_and_fire_target_markers(World* w) { w->point_force_active = 0; }
