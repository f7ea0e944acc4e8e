// Craft operations the ship calls, kept empty until the craft are built.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Craft;
struct MazeGraph;
struct PlayerShip;
struct World;
struct Zone;

// One craft step of a zone; with a player slot index it also moves that slot as the ship.
void step_zone_craft(Zone* zone, int32_t player_slot, bool with_player);
// Hands craft `index` of zone `zone_index`, outside its arena, to another zone; may change
// the zone's live count.
bool transfer_craft_to_zone(World* w, int32_t zone_index, int32_t index);
// Maze and ground contact of craft (with `single`, only `start`); fills the start craft's
// support record.
void collide_craft_with_maze(MazeGraph* graph, Zone* zone, int32_t start, bool with_player, bool push_player,
                             int32_t* bridge, int32_t* hub, int32_t* island, bool single, bool test_only,
                             bool skip_landscape, bool require_flags, bool off_level);
