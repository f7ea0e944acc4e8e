/*
 * Moves the player ship in three ways: a planned move inside a zone, clipped against nearby
 * outline pieces found through the zone's broadphase grid; free flight, which caps, adds impulse
 * and damps velocity before moving the position; and a lift ride that copies a key path's point
 * into the ship. The wall move only edits the caller's move vector and the ship's support contact
 * fields, never the ship's position. Each integration consumes ship_impulse. A path step derives
 * velocity from consecutive path points, so previous_path_position must hold the last point
 * reached.
 */
#include "game/ship_motion.h"

#include <algorithm>
#include <cmath>

#include "math/geometry.h"
#include "math/random_stream.h"
#include "world/broadphase.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Scales v by the reciprocal of measure_length2(v); a zero measure yields the zero vector instead
// of a division by zero, which covers a still ship or a degenerate edge.
Vec2 unit(Vec2 v) {
    const float l = measure_length2(v);
    return l > 0.0f ? scale_vec2(v, 1.0f / l) : Vec2{};
}

}  // namespace

void move_player_ship_with_walls(PlayerShip* ship, Zone* zone, Vec2* move) {
    // Tiny moves return untouched, which also keeps unit() away from a near-zero move.
    if (measure_length2(*move) < 0.0001f) return;
    const float r = ship->pose.ship_radius;
    // Half a radius is added past each piece's endpoints below, so the ship cannot slip round a
    // segment's corner.
    const float h = r * 0.5f;
    Vec2 position{ship->pose.ship_position.x, ship->pose.ship_position.y};
    const Vec2 u = unit(*move);
    const Vec2 d = scale_vec2(u, r);
    const Vec2 f = add_vec2(position, d), b = sub_vec2(position, d);
    const Vec2 probes[4] = {f, add_vec2(f, *move), b, add_vec2(b, *move)};
    // The starting bounds are overwritten by the first probe (i == 0) and then clamped to the
    // 0..15 grid; probes in columns -1 and 2 give columns 0 to 2.
    int32_t c_lo = 15, c_hi = 0, r_lo = 15, r_hi = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t c = compute_broadphase_column(*zone, probes[i].x), w = compute_broadphase_row(*zone, probes[i].y);
        if (i == 0 || c < c_lo) c_lo = c;
        if (i == 0 || c > c_hi) c_hi = c;
        if (i == 0 || w < r_lo) r_lo = w;
        if (i == 0 || w > r_hi) r_hi = w;
    }
    c_lo = std::max(c_lo, 0), r_lo = std::max(r_lo, 0);
    c_hi = std::min(c_hi, 15), r_hi = std::min(r_hi, 15);
    const Vec2 velocity{ship->pose.ship_velocity.x, ship->pose.ship_velocity.y};
    for (int32_t c = c_lo; c <= c_hi; ++c) {
        for (int32_t w = r_lo; w <= r_hi; ++w) {
            const BroadPhaseCell& cell = zone->broadphase.cells[c * broadphase_side + w];
            // In a rerolled zone the first kept_count entries of each cell are skipped.
            const int32_t first = zone->rerolled ? cell.kept_count : 0;
            for (int32_t i = first; i < cell.count; ++i) {
                const BroadPhaseEntry& e = cell.entries[i];
                if (!test_broadphase_piece_in_reach(*zone, e, ship->pose.ship_height, r)) continue;
                if (!test_broadphase_piece_present(*zone, e)) continue;
                const OutlineSegment& piece = get_broadphase_piece(*zone, e);
                const Vec2 p0 = piece.start, p1 = piece.end;
                const Vec2 edge = sub_vec2(p1, p0);
                // A ship lying on the piece's line leaves no side to choose, so it is nudged 0.1
                // back along its velocity or, when still, 0.1 along the edge's perpendicular
                // (scaled by 0.1 over the edge's measure).
                if (measure_point_segment_distance(p0, p1, position) < 0.001f) {
                    if (measure_length2(velocity) >= 1e-6f) position = sub_vec2(position, scale_vec2(unit(velocity), 0.1f));
                    else position = add_vec2(position, scale_vec2(Vec2{-edge.y, edge.x}, 0.1f / measure_length2(edge)));
                }
                Vec2 n = unit(Vec2{-edge.y, edge.x});
                const float side = dot2(sub_vec2(position, p0), n);
                // n is turned to face the ship; an exact tie picks a side at random.
                if (side < 0.0f || (side == 0.0f && take_random_int() % 2 == 0)) n = scale_vec2(n, -1.0f);
                // lead is the moved position pulled 1.1 radii toward the piece, the ship's rim
                // after the move.
                const Vec2 lead = sub_vec2(add_vec2(position, *move), scale_vec2(n, r * 1.1f));
                // Edge (0,0)-(4,0) with r = 2 gives h = 1, q1 = (5,0), q0 = (-1,0).
                const Vec2 q1 = add_vec2(p1, scale_vec2(unit(edge), h));
                const Vec2 q0 = add_vec2(p0, scale_vec2(unit(sub_vec2(p0, q1)), h));
                Vec2 crossing;
                // On a crossing the move is shortened by the rim's overshoot, and later pieces
                // test the shortened move.
                if (!intersect_segments2(position, lead, q0, q1, &crossing, false)) continue;
                *move = add_vec2(*move, sub_vec2(crossing, lead));
                // Only wall and platform pieces record a contact; the last one in scan order wins.
                if (e.kind == broadphase_wall) {
                    ship->support.wall_contact_pending = 1;
                    ship->support.contact_wall = e.owner;
                    ship->support.contact_wall_segment = e.segment;
                    ship->support.contact_zone = zone->header.zone_index;
                } else if (e.kind == broadphase_platform) {
                    ship->support.platform_contact_pending = 1;
                    ship->support.contact_platform = e.owner;
                    ship->support.contact_platform_segment = e.segment;
                    ship->support.contact_zone = zone->header.zone_index;
                }
            }
        }
    }
}

void integrate_player_ship_velocity(PlayerShip* ship) {
    Vec2 v{ship->pose.ship_velocity.x, ship->pose.ship_velocity.y};
    const float r = ship->pose.ship_radius;
    const float cap = r * r * r;
    // Velocity above r cubed is rescaled to exactly that cap, e.g. 8 for r = 2, before the impulse
    // is added.
    if (measure_length2(v) > cap) v = scale_vec2(unit(v), cap);
    v = add_vec2(v, ship->pose.ship_impulse);
    // Damping grows with speed: a measure of 8 divides by ln 9 + 1, about 3.2.
    v = scale_vec2(v, 1.0f / (std::log(measure_length2(v) + 1.0f) + 1.0f));
    ship->pose.ship_velocity.x = v.x;
    ship->pose.ship_velocity.y = v.y;
    ship->pose.ship_position.x += v.x * 0.6f;
    ship->pose.ship_position.y += v.y * 0.6f;
    // The impulse is cleared so it acts in this call only.
    ship->pose.ship_impulse.x = ship->pose.ship_impulse.y = 0.0f;
}

void follow_player_ship_path(PlayerShip* ship) {
    if (ship->pose.riding) advance_key_path(&ship->pose.path);
    // Read after the advance, so the final step still copies the path's last point before riding
    // ends.
    const bool finished = ship->pose.path.finished && ship->pose.riding;
    if (ship->pose.riding) {
        const Vec3 was = ship->pose.previous_path_position;
        const Vec3 now = ship->pose.path.position;
        ship->pose.previous_path_position = now;
        // Velocity is the path step, so motion shows while riding.
        ship->pose.ship_velocity.x = now.x - was.x;
        ship->pose.ship_velocity.y = now.y - was.y;
        ship->pose.ship_position.x = now.x;
        ship->pose.ship_position.y = now.y;
        ship->pose.ship_height = now.z;
        ship->pose.ship_heading = ship->pose.path.heading;
    }
    // The end of a ride leaves the ship standing supported.
    if (finished) {
        ship->pose.riding = 0;
        ship->support.supported = 1;
    }
}
