// Which craft the ship's weapons meet: along a move, on a (sweeping) ray, and where the ship's
// tilted aim meets the landscape. None of these changes a craft.
#pragma once

#include <cmath>
#include <cstdint>

#include "math/vector_math.h"

struct Craft;
struct PlayerShip;
struct Zone;

// The projection of point - start on the vector points forward, is no longer than the vector,
// and the point lies within r of it. The 3D form takes the projection's factor from x and y.
bool point_on_segment_2d(Vec2 start, Vec2 vector, Vec2 point, float r);
bool point_on_segment_3d(Vec3 start, Vec3 vector, Vec3 point, float r);
// The craft nearest to `start` (planar) that the move touches, or -1. With `test_3d` the move
// also climbs by `height_change` from `start_height`.
int32_t find_craft_hit_along_move(Zone* zone, Vec2 start, Vec2 displacement, Craft* craft, int32_t count,
                                  bool test_3d, float start_height, float height_change);
// The craft nearest to the ray start within its radius of the ray, or -1; with `sweep` also of
// eleven rays between the first and the second. A ray shorter than 0.1 finds nothing.
int32_t find_nearest_craft_on_path(Zone* zone, Vec3 ray_start, Vec3 ray, Vec3 second_start, Vec3 second_ray,
                                   Craft* craft, int32_t count, bool sweep);
// Where the ship's aim meets the landscape: true and the hit vector from the position; false
// leaves (aim, 0). The ray is stored in the ship.
bool cast_ship_aim_ray(PlayerShip* ship, Vec2 position, Vec2 aim, Vec3* hit, bool use_given_zone,
                       int32_t zone_index);
