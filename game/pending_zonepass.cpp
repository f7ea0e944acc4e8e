/*
 * Defines the near-ship platform update with a body that does nothing.
 */
#include "game/pending_zonepass.h"

void update_platforms_near_player(Zone*) {}
