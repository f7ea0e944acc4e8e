// The fly-over operation the ship calls, kept empty until it is built.
#pragma once

#include <cstdint>

struct World;

void start_zone_flyover(World* w);
