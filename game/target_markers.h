// The goal mode's target markers and their beams.
#pragma once

struct World;

// Scene worker, pass 1, after the main pass of the ship's zone, inside an open render job.
void draw_and_fire_target_markers(World* w);
