// The zone object lists: the walls of every zone in play with their coils, poles and code
// panels, drawn straight to GL on the main thread after the scene passes.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct World;
struct Wall;

// Main thread, recording off: the walls of every zone that is active or drawn, at its origin.
void draw_zone_objects(World* w);

// One wall: unless open, its fence (a blue coil and black foot and top bands per live
// segment); always its posts (pole, rising yellow coil, code panel).
void draw_wall(const Wall& wall);

// n coils of five strands each (one unit apart, each dimmer) from base along direction,
// swinging sideways by amplitude and bobbing up to height. Six draws per coil, and four more
// per vertex when the direction is shorter than 1e-7; n <= 0 draws nothing and takes none.
// Direct GL: main thread only.
void draw_line_loop_coils(Vec2 base, Vec2 direction, float height, int32_t count, float amplitude, Vec3 colour);
