/*
 * Defines platform-part clearing and bridge destruction with bodies that do nothing.
 */
#include "game/pending_play.h"

void clear_platform_part(Platform*) {}
void destroy_bridge(Zone*, int32_t, bool) {}
