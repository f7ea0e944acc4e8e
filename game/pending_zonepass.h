// The platform drain near the ship that a zone's craft pass runs; until it lands here it is
// declared, and defined empty in pending_zonepass.cpp.
#pragma once

struct Zone;

void update_platforms_near_player(Zone* zone);
