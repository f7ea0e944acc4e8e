// Craft operations of play that the platform drawer calls (through the object hooks), declared
// with their final signatures until their bodies land.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Zone;

void kill_craft_inside_circle(Zone* zone, Vec2 centre, float radius);
void flag_craft_touching_circle(Zone* zone, Vec2 centre, float radius);
