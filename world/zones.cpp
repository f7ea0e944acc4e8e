#include "world/zones.h"

#include "world/zone.h"

int32_t island_size_limits[2] = {3409, 852};
int32_t flatten_clearing_count = 4;
int32_t flatten_line_count = 18;

void free_zones(World*) {}
