#include "game/pending_play.h"

void start_zone_flyover(World*) {}
