// The ten zone slots of the World: allocation at a level build, release at a restart, a level
// change and the process exit.
#pragma once

#include <cstdint>

struct World;

// Allocates and constructs the ten zones (loading-screen code 21 before each), resetting
// each zone's state. Every slot must be empty. Exit 4321 when a zone cannot be allocated.
void allocate_zones(World* w);
// Destroys and frees every zone, with a black frame before each slot (world_hooks.release_frame);
// all slots end empty.
void free_zones(World* w);
// The World's exit handler: the zones, the mark rings and the picked set.
void release_world_at_exit(World* w);
void destroy_world_at_exit();
