#include "game/platform_rules.h"

#include <cmath>

#include "game/craft_hits.h"
#include "scene/zone_pass.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// The ship's (x, y) in the platform's zone's frame: every drawn zone's platforms play the rule
// while the ship is held local to its own zone. A platform of no zone takes the ship as it is.
Vec2 ship_in_platform_frame(const Platform& p, const PlayerShip& ship) {
    const Zone* zone = find_zone(p.zone_index);
    return zone ? get_ship_position_in_zone(ship.pose, *zone) : ship.pose.ship_position;
}

float distance_to_ship(const Platform& p, Vec2 at) {
    const float dx = at.x - p.outline.centre.x;
    const float dy = at.y - p.outline.centre.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Moves the ship, at `at` in the platform's frame, out of the circle of the platform to radius
// + 2 ship radii; its own position moves by as much.
void push_ship_to_rim(const Platform& p, PlayerShip* ship, Vec2 at) {
    const Vec2 c = p.outline.centre;
    const Vec2 shift{ship->pose.ship_position.x - at.x, ship->pose.ship_position.y - at.y};
    Vec2 v{at.x - c.x, at.y - c.y};
    if (std::sqrt(v.x * v.x + v.y * v.y) < 1e-6f) v = Vec2{1.0f, 1.0f};
    normalize_vec2(&v);  // a random unit vector below 1e-7 (unreachable after the line above)
    const float reach = p.outline.radius + 2.0f * ship->pose.ship_radius;
    ship->pose.ship_position.x = c.x + v.x * reach + shift.x;
    ship->pose.ship_position.y = c.y + v.y * reach + shift.y;
}

// A running pulse's frame: at its length it returns to 0 and the pulse ends.
void advance_pulse(Platform* p) {
    p->anim_step += 1;
    if (p->anim_step == p->anim_length) {
        p->anim_step = 0;
        p->animating = 0;
    }
}

}  // namespace

void push_ship_off_platform(PlayerShip* ship, const Platform& p) {
    using enum PlatformType;
    if ((p.emitter || p.type == guarded_pad) && ship->pose.ship_zone == p.zone_index && !ship->pose.airborne) {
        const Vec2 at = ship_in_platform_frame(p, *ship);
        if (distance_to_ship(p, at) < p.outline.radius) push_ship_to_rim(p, ship, at);
    }
    if (p.type == code_box) {
        const Vec2 at = ship_in_platform_frame(p, *ship);
        if (distance_to_ship(p, at) < 0.5f * p.outline.radius) push_ship_to_rim(p, ship, at);
    }
}

void end_expired_platform_clears(Zone* zone) {
    for (int32_t i = first_drawn_platform(*zone); i < zone->platform_count; ++i) {
        Platform& p = zone->platforms[i];
        if (p.type == PlatformType::empty) continue;
        if (p.emitter && p.cleared && static_cast<uint32_t>(p.effect_end_frame) < frame_counter) {
            p.cleared = 0;
            p.triggered = 0;
        }
    }
}

void run_holding_pulse(Zone* zone, Platform* platform, Vec2 centre, float radius) {
    flag_craft_touching_circle(zone, centre, radius);
    advance_pulse(platform);
}

void run_killing_pulse(Zone* zone, Platform* platform, Vec2 centre, float radius) {
    kill_craft_inside_circle(zone, centre, radius);
    advance_pulse(platform);
}

void mark_ground_under(Landscape* land, Vec2 point) {
    int32_t i = 0, j = 0;
    get_landscape_cell_coords(*land, point, &i, &j);
    if (!(land->cells[landscape_index(i, j)].flags & cell_marked)) mark_landscape_cell(land, i, j);
}
