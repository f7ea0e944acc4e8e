/*
 * Decides what each craft does by its kind, turns its velocity into a capped move for the step,
 * and works out ground drag for craft and for the player's ship. step_craft_ai adds impulses and
 * queues beam events, and integrate_craft_motion then consumes those events into the craft's
 * action. It also adds the impulse to the velocity, divides the velocity by a drag and plans the
 * move. count_craft_action_frame counts the frames of a running action and ends it. For the
 * player's slot, the drag step also writes the world ship's ground_factor and over_floor byte, so
 * the ship's state is shared with the craft step.
 */
#include "game/craft_motion.h"

#include <algorithm>
#include <cmath>

#include "game/craft_kinds.h"
#include "game/craft_spawn.h"
#include "game/level_flow.h"
#include "math/random_stream.h"
#include "world/landscape_queries.h"
#include "world/maze_grid.h"
#include "world/world.h"
#include "world/zone.h"


namespace {

// Scales the velocity into the planned move, next to any path delta.
constexpr float time_step = 0.6f;
// A beamer or chaser fires only when its random draw is a multiple of this.
constexpr int32_t beam_draw_period = 50;

// Compares the craft's absolute height (its height plus its ground height) with the ship's; with
// radii 10 and 5 the gap must be under 19.5.
bool near_ship_in_height(const Craft& c, float ship_height, float ship_radius) {
    const double dz = std::fabs(double(c.height + c.ground_height - ship_height));
    return dz < 1.3 * (double(ship_radius) + double(c.radius));
}

// Column and row of a point in the maze grid, each clamped to the grid; false outside the
// arena (bounds inclusive) or without a grid.
bool lookup_floor_cell(const Zone& z, Vec2 p, const MazeGridCell** cell) {
    int32_t x, y;
    if (!find_maze_grid_cell(z, p, &x, &y)) return false;
    *cell = &z.maze_grid.cells[x * maze_grid_side + y];
    return true;
}

// The floor rule shared by craft and ship: on a maze grid the cell must not be a blob hole
// (or the ground blocks); without one the ground blocks or the maze carries.
bool test_over_floor(const Zone& z, Vec2 p, bool ground_blocked, bool on_bridge_or_hub) {
    if (z.header.has_maze_grid) {
        const MazeGridCell* cell = nullptr;
        // A point the grid lookup rejects counts as over the floor.
        if (!lookup_floor_cell(z, p, &cell)) return true;
        return !cell->no_floor || ground_blocked;
    }
    return ground_blocked || (on_bridge_or_hub && !z.rerolled);
}

// The path's current key carries the event: the first value's two bytes are the done and live
// flags, then come kind, mode and duration, and values 4 and 5 give the vector.
void read_path_event(const KeyPath& path, CraftEvent* e) {
    e->done = path.values[0].bytes[0];
    e->live = path.values[0].bytes[1];
    e->kind = path.values[1].i;
    e->mode = path.values[2].i;
    e->duration = path.values[3].i;
    e->vector = Vec2{path.values[4].f, path.values[5].f};
}

// The drag base of the ship's slot: its tilt, its floor and turbo.
float compute_ship_drag_term(PlayerShip* s, const Craft& slot) {
    const Zone* z = slot.zone;
    float factor = 0.0f;
    // The factor starts as the distance to the nearest blocked landscape cell over 60; a no-floor
    // maze cell then forces it to 1.
    if (z && z->landscape)
        factor = get_nearest_blocked_cell_distance(*z->landscape, slot.position, z->rerolled, z->rerolled) / 60.0f;
    if (z && z->header.has_maze_grid) {
        const MazeGridCell* cell = nullptr;
        if (lookup_floor_cell(*z, slot.position, &cell) && cell->no_floor) factor = 1.0f;
    }
    const float base = z ? z->header.base_height : 0.0f;
    // The factor fades as the ship rises above the base height: base 0 and ship height 40 give 60
    // times 0.01, so a factor of 0.5 becomes 0.3. At 100 above the base or higher, it is 0.
    factor *= std::clamp(base + 100.0f - s->pose.ship_height, 0.0f, 100.0f) * 0.01f;
    if (factor < 0.01f) factor = 0.0f;
    // The factor is stored even for an airborne ship, which then gets no drag term.
    s->pose.ground_factor = factor;
    if (s->pose.airborne) return 0.0f;
    Matrix3 m;
    build_axis_angle_matrix3(&m, Vec3{s->pose.tilt_axis[0], s->pose.tilt_axis[1], s->pose.tilt_axis[2]}, s->pose.tilt_angle);
    // An averaged tilt axis may be a little longer than 1: keep acos in its domain.
    const float t = std::acos(std::clamp(m.m[8], -1.0f, 1.0f)) * 0.15915963f * 3.0f;
    float e = t * t;
    s->support.over_floor = is_ship_over_floor(*s) ? 1 : 0;
    // A ship that is off the floor but within the slot's radius of the base height gets a fixed
    // term of 0.5.
    if (!s->support.over_floor && is_ship_near_ground(*s, slot.radius)) e = 0.5f;
    if (s->pose.turbo) e = static_cast<float>(double(e) * 3.33);
    return e;
}

}  // namespace

// A craft without a zone is never over the floor.
bool is_craft_over_floor_cell(const Craft& c) {
    if (c.zone == nullptr) return false;
    return test_over_floor(*c.zone, c.position, c.ground_blocked, c.on_bridge_or_hub);
}

bool is_ship_over_floor(const PlayerShip& s) {
    if (world.ship_outside_zones) return false;
    const Zone* z = find_zone(s.pose.ship_zone);
    if (z == nullptr) return false;
    return test_over_floor(*z, s.pose.ship_position, s.support.ground_blocked, s.support.on_bridge_or_hub);
}

bool is_ship_near_ground(const PlayerShip& s, float distance) {
    if (world.ship_outside_zones) return false;
    const Zone* z = find_zone(s.pose.ship_zone);
    if (z == nullptr) return false;
    // Near the ground also needs the zone to have a landscape.
    return std::fabs(s.pose.ship_height - z->header.base_height) < distance && z->header.has_landscape;
}

void step_craft_ai(Craft* c, bool with_player, Craft* slot, Vec2 ship, float ship_height, float ship_radius) {
    if (c->dying || !with_player || slot == nullptr) return;
    const CraftKind kind = c->kind;
    const bool near = near_ship_in_height(*c, ship_height, ship_radius);
    const Vec2 from_ship = sub_vec2(c->position, ship);
    const float d = measure_length2(from_ship);
    // from_ship has length d, so the push on the player's slot is always 200 long within range of
    // 300. It points from the ship to the attractor, drawing the ship in.
    if (kind == CraftKind::attractor && near && d >= 1e-6f && d < 300.0f)
        slot->impulse = add_vec2(slot->impulse, scale_vec2(from_ship, 200.0f / d));
    if (kind == CraftKind::beamer || kind == CraftKind::chaser) {
        // The draw is taken every step for these kinds, firing or not, so it always advances the
        // random stream.
        const int32_t draw = take_random_int();
        // This is skipped when the craft sits exactly on the ship, where no direction exists.
        if (draw % beam_draw_period == 0 && (c->position.x != ship.x || c->position.y != ship.y)) {
            CraftEvent e = empty_craft_event();
            e.done = 0;
            e.live = 1;
            e.kind = craft_event_beam;
            e.mode = 1;
            e.duration = 10;
            // The beam vector points at the ship and is eight craft radii long.
            e.vector = scale_vec2(unit_vec2_of(sub_vec2(ship, c->position)), 8.0f * c->radius);
            queue_craft_event(c, e);
        }
    }
    if (kind == CraftKind::chaser && near) {
        // The pull grows by 15 per level from 100: level 4 gives 160, and level 10 or above stays
        // at 250.
        const float pull = std::clamp(100.0f + 15.0f * static_cast<float>(level), 100.0f, 250.0f);
        c->impulse = add_vec2(c->impulse, scale_vec2(unit_vec2_of(sub_vec2(ship, c->position)), pull));
    }
    if (kind == CraftKind::fleer && near && d >= 1e-6f && d < 250.0f)
        c->impulse = add_vec2(c->impulse, scale_vec2(unit_vec2_of(from_ship), 200.0f));
}

void integrate_craft_motion(Craft* c, bool player_slot) {
    if (c->dead) return;
    // A craft whose health has run out is marked dead here and skips this step's motion.
    if (c->health <= 0) {
        c->dead = 1;
        return;
    }
    if (c->path.finished) c->following_path = 0;
    if (c->following_path) {
        advance_key_path(&c->path);
        CraftEvent e;
        // Only a key whose live byte is set queues its event.
        read_path_event(c->path, &e);
        if (e.live) queue_craft_event(c, e);
    }
    const CraftKind kind = c->kind;
    const CraftKindRules* rules = find_craft_kind_rules(c->kind);
    const bool beams = rules && rules->beams;
    // Every pending event is consumed, but only beam events of a beaming kind start the action. A
    // later beam in the same step overwrites an earlier one.
    for (CraftEvent& e : c->events) {
        if (!e.live || e.done) continue;
        e.done = 1;
        e.live = 0;
        if (beams && e.kind == craft_event_beam) {
            c->action_active = 1;
            c->action_timer = 0;
            c->action_duration = e.duration;
            c->action_mode = e.mode;
            c->action_vector = e.vector;
        }
    }
    Vec2 path_move{};
    if (c->following_path) {
        const Vec3 now = c->path.position;
        const Vec2 delta{now.x - c->previous_path_position.x, now.y - c->previous_path_position.y};
        c->previous_path_position = now;
        // The path's step is added to the velocity, so it also feeds drag and later steps.
        c->velocity = add_vec2(c->velocity, delta);
        if (c->path_moves_craft || c->path_turns_craft) {
            if (c->path_turns_craft) {
                // Turns by half the unsigned angle between the two headings.
                const float angle = std::acos(std::clamp(dot2(c->heading, c->path.heading), -1.0f, 1.0f)) * 0.5f;
                rotate_vec2(&c->heading, angle);
            }
            path_move = delta;
        } else {
            // A path that neither moves nor turns the craft places it on the path outright.
            c->position = Vec2{now.x, now.y};
            c->heading = c->path.heading;
        }
    }
    // The impulse joins the velocity; it is not cleared here.
    c->velocity = add_vec2(c->velocity, c->impulse);

    float e = 0.0f;
    bool fixed_exponent = false;
    const Zone* ship_zone = find_zone(world.ship.pose.ship_zone);
    // In a ship zone without a landscape, every craft gets low drag and an exponent term of 0.
    if (ship_zone && ship_zone->landscape == nullptr) {
        c->low_drag = 1;
    } else if (player_slot) {
        if (!world.ship_outside_zones) e = compute_ship_drag_term(&world.ship, *c);
    } else {
        // Off the floor, an unpooled craft's term comes from its seed: seed 1 gives about 1, seed
        // 16384 about 2, and 32767 gives 3.
        c->low_drag = is_craft_over_floor_cell(*c) ? 1 : 0;
        if (!c->low_drag) {
            if (!c->pooled) e = 1.0f + static_cast<float>(c->seed) * 2.0f / 32767.0f;
            else if (kind == CraftKind::shot) e = 1.0f;
            else fixed_exponent = true;
        }
    }
    float p;
    if (c->pooled && kind == CraftKind::shot) p = e + 0.1f;
    else if (c->pooled || fixed_exponent) p = 0.1f;
    else if (player_slot) p = c->own_drag_exponent ? c->drag_exponent : e + 0.7f;
    else if (flyover_active) p = e + 0.2f;
    else p = e + c->drag_exponent;
    // The drag is (ln(speed + 1) + 1) to the power p. A still craft keeps drag 1, and a speed of
    // about 1.718 with p = 1 gives drag 2, halving the velocity.
    const float drag = std::pow(std::log(measure_length2(c->velocity) + 1.0f) + 1.0f, p);
    c->velocity = scale_vec2(c->velocity, 1.0f / drag);

    Vec2 move = add_vec2(path_move, scale_vec2(c->velocity, time_step));
    const float length = measure_length2(move);
    const float cap = 5.0f * c->radius;
    // With radius 10 the move is capped at 50, and a move under 0.1 is dropped to zero.
    if (length > cap) move = scale_vec2(unit_vec2_of(move), cap);
    else if (length < 0.01f * c->radius) move = Vec2{};
    c->move = move;
}

void count_craft_action_frame(Craft* c, bool line_drawn, bool craft_drawn) {
    if (line_drawn || (!craft_drawn && c->action_active)) ++c->action_timer;
    // The action ends once the timer passes its duration, so it runs for duration + 1 counted
    // frames.
    if (c->action_active && c->action_duration < c->action_timer) {
        c->action_active = 0;
        c->action_timer = 0;
    }
}

void count_undrawn_craft_actions(Zone* z) {
    for (int32_t i = 0; i < z->craft_count; ++i) count_craft_action_frame(&z->craft[i], false, false);
}
