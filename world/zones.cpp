#include "world/zones.h"

void free_zones(World*) {}
