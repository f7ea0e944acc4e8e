#include "world/world.h"

World world;
int32_t level;
