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
// Hit types: 1 weapon damage, 2 flash only, 3 suck, 4 blow.
void apply_hit_to_craft(Craft* craft, int32_t hit_type, int32_t damage, Vec2 push, bool kill);
void apply_bomb_blast(Zone* zone, Vec2 centre, float radius, bool bridges, bool hubs);
// Craft index or -1.
int32_t find_craft_hit_along_move(Zone* zone, Vec2 start, Vec2 displacement, Craft* craft, int32_t count,
                                  bool test_3d, float start_height, float height_change);
int32_t find_nearest_craft_on_path(Zone* zone, Vec3 ray_start, Vec3 ray, Vec3 second_start, Vec3 second_ray,
                                   Craft* craft, int32_t count, bool sweep);
// Where the ship's aim meets the landscape: true and the hit vector from the position.
bool cast_ship_aim_ray(PlayerShip* ship, Vec2 position, Vec2 aim, Vec3* hit, bool use_given_zone,
                       int32_t zone_index);
