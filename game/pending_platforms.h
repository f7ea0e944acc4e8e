// Craft operations of play that the platform drawer calls (through the object hooks), declared
// with their final signatures until their bodies land.
#pragma once

#include <cstdint>

struct Zone;

void respawn_next_pool_craft(Zone* zone, const float point[3], const float direction[2], float speed,
                             const float heading[2], int32_t kind_selector);
void kill_craft_inside_circle(Zone* zone, const float centre[2], float radius);
void flag_craft_touching_circle(Zone* zone, const float centre[2], float radius);
