/*
 * Tests which craft a move or a weapon ray meets, and where the ship's tilted aim meets the
 * landscape. The two craft searches share one pattern: skip dead craft, drop any craft too far
 * from the start to be reached, run a segment-distance test, and keep the nearest hit, where ties
 * keep the lower index. The segment tests accept a point only ahead of the start and within the
 * segment's length. The aim ray is written into the ship's weapons before the landscape march, so
 * it is stored even when the march misses.
 */
#include "game/craft_targeting.h"

#include <algorithm>
#include <cmath>

#include "math/geometry.h"
#include "math/rect.h"
#include "world/landscape_queries.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Starting value for the nearest-hit search. It is larger than any distance the searches compare.
constexpr float no_hit_distance = 9999999.0f;
constexpr float beam_turn = 0.785375f;

Vec3 add3(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 lerp3(Vec3 a, Vec3 b, float s) { return Vec3{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s}; }

// The hit radius grows by the speed of a craft heading towards the move's line.
float hit_reach(const Craft& c, Vec2 start, Vec2 displacement) {
    // Example: a craft of radius 10 moving at speed 4 towards the line reaches 15 + 4 = 19. Moving
    // away, or along the line, it reaches 15.
    float w = 1.5f * c.radius;
    const float speed = measure_length2(c.velocity);
    if (test_parallel2(start, displacement, c.position) || speed < 1e-6f) return w;
    Vec2 normal;
    compute_edge_normal_towards(start, add_vec2(start, displacement), c.position, &normal);
    const Vec2 u{c.velocity.x / speed, c.velocity.y / speed};
    // The normal points from the line towards the craft, so a negative dot product means the
    // velocity closes on the line.
    if (dot2(u, normal) < 0.0f) w += speed;
    return w;
}

}  // namespace

bool point_on_segment_2d(Vec2 start, Vec2 vector, Vec2 point, float r) {
    const float vv = dot2(vector, vector);
    // A zero vector has no direction to project on, so nothing is hit.
    if (vv == 0.0f) return false;
    const Vec2 d = sub_vec2(point, start);
    const float t = dot2(d, vector) / vv;
    const Vec2 p{vector.x * t, vector.y * t};
    // The three checks, in order: the perpendicular distance is within r, the projection points
    // forwards, and the projection is no longer than the segment.
    return measure_length2(sub_vec2(d, p)) < r && dot2(p, vector) > 0.0f && measure_length2(p) <= measure_length2(vector);
}

bool point_on_segment_3d(Vec3 start, Vec3 vector, Vec3 point, float r) {
    const float vv = dot3(vector, vector);
    if (vv == 0.0f) return false;
    const Vec3 d = sub3(point, start);
    const float t = (d.x * vector.x + d.y * vector.y) / vv;
    const Vec3 p{vector.x * t, vector.y * t, vector.z * t};
    return length3(sub3(d, p)) < r && dot3(p, vector) > 0.0f && length3(p) <= length3(vector);
}

int32_t find_craft_hit_along_move(Zone*, Vec2 start, Vec2 displacement, Craft* craft, int32_t count, bool test_3d,
                                  float start_height, float height_change) {
    // A flat move ignores the heights passed in, so both Z components are zero.
    if (!test_3d) start_height = height_change = 0.0f;
    const float planar_reach = measure_length2(displacement);
    const Vec3 from{start.x, start.y, start_height};
    const Vec3 move{displacement.x, displacement.y, height_change};
    const float reach = length3(move);
    float nearest = no_hit_distance;
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
        const Craft& c = craft[i];
        if (c.dead) continue;
        const float planar = measure_distance2(c.position, start);
        // Cheap planar cull before the 3D one. Example: a 100-long move drops a craft of radius 10
        // that starts more than 90 away.
        if (!test_3d && planar > planar_reach - c.radius) continue;
        const Vec3 at{c.position.x, c.position.y, c.height + c.ground_height};
        // The 3D cull also runs for flat moves, where the move's Z is zero.
        if (length3(sub3(at, from)) > reach - c.radius) continue;
        const float w = hit_reach(c, start, displacement);
        bool hit;
        if (!test_3d) {
            hit = point_on_segment_2d(start, displacement, c.position, w);
        } else {
            // The raised and lowered moves sit by the craft's size, not by its speed.
            const float f = std::clamp(1.5f * c.radius, 20.0f, 50.0f);
            hit = point_on_segment_3d(from, move, at, w) ||
                  point_on_segment_3d(Vec3{from.x, from.y, from.z + f}, move, at, w) ||
                  point_on_segment_3d(Vec3{from.x, from.y, from.z - f}, move, at, w);
        }
        // Nearest is measured in the plane, even for 3D moves. A strict comparison keeps the
        // earlier craft on a tie.
        if (hit && planar < nearest) {
            nearest = planar;
            found = i;
        }
    }
    return found;
}

int32_t find_nearest_craft_on_path(Zone*, Vec3 ray_start, Vec3 ray, Vec3 second_start, Vec3 second_ray, Craft* craft,
                                   int32_t count, bool sweep) {
    const float ray_length = length3(ray);
    // A near-zero ray would make the distance tests meaningless.
    if (ray_length < 0.1f) return -1;
    const Vec3 ray_end = add3(ray_start, ray);
    const Vec3 second_end = add3(second_start, second_ray);
    float nearest = no_hit_distance;
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
        const Craft& c = craft[i];
        if (c.dead) continue;
        const Vec3 at{c.position.x, c.position.y, c.height + c.ground_height};
        const float distance = length3(sub3(at, ray_start));
        // A craft farther than the ray length plus its radius cannot touch the ray.
        if (distance > ray_length + c.radius) continue;
        Vec3 along{c.velocity.x, c.velocity.y, 0.0f};
        if (measure_length2(c.velocity) < 1.0f) {
            Vec2 side;
            make_unit_vec2(Vec2{ray.x, ray.y}, &side);
            side = Vec2{side.x * c.radius, side.y * c.radius};
            rotate_vec2(&side, beam_turn);
            along = Vec3{side.x, side.y, 0.0f};
        }
        // A craft behind the ray start, or level with it, is skipped.
        if (dot3(sub3(at, ray_start), ray) <= 0.0f) continue;
        const Vec3 tail = add3(at, along);
        float d, s, t;
        measure_segment_distance3(ray_start, ray_end, at, tail, &d, &s, &t);
        if (sweep) {
            // Eleven rays, for f = 0, 0.1, …, 1, interpolated from the first ray to the second.
            // Both end rays are included, and the smallest segment distance is kept.
            for (int k = 0; k <= 10; ++k) {
                const float f = static_cast<float>(k) / 10.0f;
                float dk;
                measure_segment_distance3(lerp3(ray_start, second_start, f), lerp3(ray_end, second_end, f), at, tail,
                                          &dk, &s, &t);
                d = std::min(d, dk);
            }
        }
        // Nearest here is the 3D distance from the ray start.
        if (d < c.radius && distance < nearest) {
            nearest = distance;
            found = i;
        }
    }
    return found;
}

bool cast_ship_aim_ray(PlayerShip* ship, Vec2 position, Vec2 aim, Vec3* hit, bool use_given_zone, int32_t zone_index) {
    *hit = Vec3{aim.x, aim.y, 0.0f};
    if (ship->pose.airborne || world_ref->ship_outside_zones) return false;
    const Zone* zone = find_zone(use_given_zone ? zone_index : ship->pose.ship_zone);
    if (!zone || !zone->header.has_landscape || !zone->header.landscape_variant || !zone->landscape) return false;
    // Height is taken relative to the zone's base and lifted by 0.5.
    const Vec3 origin{position.x, position.y, ship->pose.ship_height - zone->header.base_height + 0.5f};
    Matrix3 turn;
    build_axis_angle_matrix3(&turn, Vec3{ship->pose.tilt_axis[0], ship->pose.tilt_axis[1], ship->pose.tilt_axis[2]}, ship->pose.tilt_angle);
    // Only the first two columns of the tilt matrix are used, because the aim has no Z component.
    const Vec3 direction{turn.m[0] * aim.x + turn.m[1] * aim.y, turn.m[3] * aim.x + turn.m[4] * aim.y,
                         turn.m[6] * aim.x + turn.m[7] * aim.y};
    ship->weapons.aim_ray_origin = origin;
    ship->weapons.aim_ray_direction = direction;
    const RectRecord& arena = zone->header.arena_rect;
    const float side = std::max(rect_width(arena), rect_height(arena));
    const float scale = std::clamp(zone->landscape->height_scale, 0.0f, 1000.0f);
    Vec3 offset;
    // The march step scales with the arena. Example: an arena 2048 on its longer side marches in
    // steps of 2.
    if (!march_ray_to_landscape(*zone->landscape, origin, direction, &offset, side / 1024.0f, arena, scale))
        return false;
    *hit = offset;
    return true;
}
