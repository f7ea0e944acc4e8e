// Zone construction and teardown.
#pragma once

struct World;

// Frees the ten zones of the level, keeping the screen alive between them.
void free_zones(World* w);
