// A craft added to a hand-made zone for the craft step's tests: in play, supported, of ten
// health, heading along x.
#pragma once

#include "game/craft_spawn.h"
#include "world/craft_records.h"
#include "world/zone.h"

namespace crafttest {

inline Craft& add_zone_craft(Zone* zone, Vec2 p, float radius = 10.0f, int32_t kind = 1) {
    Craft& c = zone->craft[zone->craft_count++];
    init_craft_record(&c);
    c.zone = zone;
    c.kind = static_cast<CraftKind>(kind);
    c.radius = radius;
    c.position = p;
    c.health = c.max_health = 10;
    c.drag_exponent = 1.0f;
    c.heading = Vec2{1.0f, 0.0f};
    c.seed = 1000;
    c.supported = 1;
    c.slot_index = zone->craft_count - 1;
    return c;
}

}  // namespace crafttest
