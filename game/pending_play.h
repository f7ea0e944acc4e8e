// Platform-part and bridge operations the ship calls, kept empty until they are built.
#pragma once

#include <cstdint>

struct Platform;
struct World;
struct Zone;

void clear_platform_part(Platform* platform);
void destroy_bridge(Zone* zone, int32_t bridge, bool with_markers);
