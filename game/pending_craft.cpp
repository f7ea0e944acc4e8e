// Minimal until the craft are built: the player's slot stands on the live bridge or hub under
// it (the surface test) or on flat ground at height 0 (the full test); every other craft and
// every other query does nothing.
#include "game/pending_craft.h"

#include "world/broadphase.h"
#include "world/zone.h"

void step_zone_craft(Zone* zone, int32_t player_slot, bool) {
    if (player_slot < 0) return;
    collide_craft_with_maze(&zone->maze, zone, player_slot, true, false, nullptr, nullptr, nullptr, true, false, false,
                            false, false);
    zone->craft[player_slot].ground_height = 0.0f;
}

bool transfer_craft_to_zone(World*, int32_t, int32_t) { return false; }

void collide_craft_with_maze(MazeGraph* graph, Zone* zone, int32_t start, bool, bool, int32_t* bridge, int32_t* hub,
                             int32_t* island, bool, bool, bool skip_landscape, bool, bool) {
    Craft& c = zone->craft[start];
    bool on_bridge = false;
    int32_t b = -1, h = -1;
    const bool on_maze = find_maze_element_at(*graph, *zone, c.position, &on_bridge, &b, &h);
    c.on_bridge_or_hub = on_maze;
    c.bridge_index = on_bridge ? b : -1;
    c.hub_index = on_maze && !on_bridge ? h : -1;
    c.island_index = -1;
    c.on_island = 0;
    c.supported = skip_landscape ? on_maze : 1;
    if (bridge) *bridge = c.bridge_index;
    if (hub) *hub = c.hub_index;
    if (island) *island = -1;
}

void apply_hit_to_craft(Craft*, int32_t, int32_t, Vec2, bool) {}
void apply_bomb_blast(Zone*, Vec2, float, bool, bool) {}
int32_t find_craft_hit_along_move(Zone*, Vec2, Vec2, Craft*, int32_t, bool, float, float) { return -1; }
int32_t find_nearest_craft_on_path(Zone*, Vec3, Vec3, Vec3, Vec3, Craft*, int32_t, bool) { return -1; }
bool cast_ship_aim_ray(PlayerShip*, Vec2, Vec2, Vec3*, bool, int32_t) { return false; }
