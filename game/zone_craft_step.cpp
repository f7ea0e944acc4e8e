/*
 * Advances every craft of one zone by one step. First come the spawner-driven swirl and radial
 * forces, an optional point force and maze collision. Then come per-craft AI and motion, pair
 * bounces, wall-limited moves, a swept collision pass, committing the moves, pair contacts and
 * respawns. Last come near-point respawns, projectiles, platform ring fire and goal-mode blob
 * kills. Each craft's move vector is the shared state: forces and AI fill it, the wall and
 * collision passes trim it, and apply_moves adds it to the position and clears it. The player,
 * when present, sits in one slot and skips the recent-position ring and the fall of unsupported
 * craft.
 */
#include "game/zone_craft_step.h"

#include <cmath>

#include "game/craft_contacts.h"
#include "game/craft_maze.h"
#include "game/craft_motion.h"
#include "game/craft_respawn.h"
#include "game/bridge_damage.h"
#include "game/craft_hits.h"
#include "game/ship_motion.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "objects/part_clock.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/maze_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Tries given to the maze spawn picker per respawn attempt; a failed pick leaves the craft dead
// until a later step tries again.
constexpr int32_t maze_spawn_tries = 100;

// A period of 0 (as a spawner is built) never starts a run.
void schedule_spawner(CraftSpawner* s, bool enabled, int32_t step) {
    // A run starts only on steps that are a multiple of the period, e.g. period 50 starts runs on
    // steps 50, 100 and so on, and each start resets run_step even while a run is still active.
    if (!enabled || s->period <= 0 || step % s->period != 0) return;
    s->active = 1;
    s->run_step = 0;
}

// One counted step of an active run: false when the run has just ended.
bool count_spawner_step(CraftSpawner* s) {
    // run_step counts from 1, so with run_length 3 the counted steps 1, 2 and 3 return true and
    // the fourth clears active; the scheduling step itself is counted, since the caller counts
    // right after scheduling.
    if (!s->active || s->period <= 0) return false;
    s->run_step += 1;
    if (s->run_step > s->run_length) {
        s->active = 0;
        return false;
    }
    return true;
}

// Zero when the zone has no landscape, its variant is 0 or none is built; otherwise the sample
// uses the craft's radius plus 5 and the height scale clamped to 0..1000.
float ground_under(const Zone& z, const Craft& c, bool player) {
    if (!z.header.has_landscape || !z.header.landscape_variant || z.landscape == nullptr) return 0.0f;
    const Landscape& l = *z.landscape;
    return sample_landscape_height(l, c.position, c.radius + 5.0f, z.header.arena_rect,
                                   std::fmin(std::fmax(l.height_scale, 0.0f), 1000.0f), -50.0f, player);
}

// Velocity becomes the displacement actually applied after the wall and collision passes, and move
// is cleared for the next step; shots have their ground height raised to their minimum_ground.
void apply_moves(Zone* z, int32_t player_slot) {
    for (int32_t i = 0; i < z->craft_count; ++i) {
        Craft& c = z->craft[i];
        if (c.dead) continue;
        c.position = add_vec2(c.position, c.move);
        const bool player = i == player_slot;
        if (!player) {
            c.recent_positions[c.recent_ring_index] = c.position;
            // recent_ring_full is set on the first wrap and stays set until a respawn clears it.
            if (++c.recent_ring_index >= craft_recent_positions) {
                c.recent_ring_index = 0;
                c.recent_ring_full = 1;
            }
        }
        c.velocity = c.move;
        c.move = Vec2{};
        c.ground_height = ground_under(*z, c, player);
        if (c.kind == CraftKind::shot && c.ground_height < c.minimum_ground)
            c.ground_height = c.minimum_ground;
    }
}

// A spot for a dead craft: on the maze clear of every craft, or anywhere in a landscape arena.
bool pick_respawn_point(Zone* z, const Craft& c, Vec2* point) {
    const RectRecord& a = z->header.arena_rect;
    // Landscape arenas take a uniform point inset by the radius on each side (x from c0.x, y from
    // c3.y), with no check against other craft.
    if (z->header.has_landscape) {
        const float width = rect_width(a), height = rect_height(a);
        point->x = a.c0.x + c.radius + take_random_unit() * (width - 2.0f * c.radius);
        point->y = a.c3.y + c.radius + take_random_unit() * (height - 2.0f * c.radius);
        return true;
    }
    int32_t owner, index;
    uint8_t on_bridge, on_hub;
    if (!pick_maze_spawn_point(z->maze, maze_spawn_tries, point, c.radius, false, true, true, &owner, &on_bridge, &on_hub,
                               &index))
        return false;
    // Any craft closer than 1.3 times the summed radii by measure_distance2 rejects the point, the
    // dead craft's own last position and other dead craft included; one rejection ends the attempt
    // for this step.
    for (int32_t j = 0; j < z->craft_count; ++j)
        if (measure_distance2(*point, z->craft[j].position) < 1.3f * (c.radius + z->craft[j].radius)) return false;
    return true;
}

void respawn_dead_craft(Zone* z) {
    for (int32_t i = 0; i < z->craft_count; ++i) {
        Craft& c = z->craft[i];
        if (!c.dead || c.death_animating || c.death_pending || c.pooled) continue;
        // respawn_frame is compared unsigned against frame_counter, so a negative value reads as a
        // very large frame and the craft keeps waiting.
        if (static_cast<uint32_t>(c.respawn_frame) > frame_counter || !z->header.respawn_dead_craft) continue;
        Vec2 p;
        if (!pick_respawn_point(z, c, &p)) continue;
        c.velocity = c.impulse = Vec2{};
        c.health = c.max_health;
        c.height = z->header.base_height;
        c.dead = 0;
        c.position = p;
        c.scale_target = c.scale_base;
        c.scale_step = c.rest_rate;
        c.hit_flash = c.death_animating = c.dying = 0;
        c.supported = 1;
        c.on_bridge_or_hub = 0;
        c.dying_counter = 0;
        c.sink_offset = 0.0f;
        c.hit_flash_frame = 0;
        c.death_frame = 0;
        c.scale_hold = 1;
        c.fan_active = 1;
        c.fan_step = 0;
        c.fan_steps = 10;
        c.recent_ring_index = 0;
        c.recent_ring_full = 0;
    }
}

}  // namespace

void step_zone_craft(Zone* z, int32_t player_slot, bool with_player) {
    const PartClock clock(part_craft_step);
    // A slot outside 0..craft_count-1 drops the player, and without the player the slot becomes -1
    // so no index matches it.
    with_player = with_player && player_slot >= 0 && player_slot < z->craft_count;
    if (!with_player) player_slot = -1;
    PlayerShip& ship = world.ship;
    Craft* slot = with_player ? &z->craft[player_slot] : nullptr;
    const int32_t n = z->craft_count;

    // settled and wall_held are cleared before any pass, so they only report this step's contacts.
    for (int32_t i = 0; i < n; ++i) z->craft[i].settled = z->craft[i].wall_held = 0;
    z->craft_step_count += 1;
    z->decoration_step_count += 1;

    schedule_spawner(&z->swirl_spawner, z->header.swirl_enabled, z->craft_step_count);
    schedule_spawner(&z->radial_spawner, z->header.radial_enabled, z->craft_step_count);
    if (count_spawner_step(&z->swirl_spawner))
        apply_swirl_force(z, z->craft, n, &z->swirl_spawner, player_slot, with_player);
    if (count_spawner_step(&z->radial_spawner))
        apply_radial_force(z, z->craft, n, &z->radial_spawner, player_slot, with_player);
    if (world.point_force_active && with_player)
        apply_point_force(z, z->craft, n, Vec2{world.point_force_position[0], world.point_force_position[1]}, 0.0f,
                          player_slot);

    // Maze collision runs only when the zone index is in range and its zone state enables it; the
    // player takes part unless the ship is airborne.
    const int32_t k = z->header.zone_index;
    if (k >= 0 && k < zone_count && world.zone_states[k].craft_maze_collision)
        collide_craft_with_maze(&z->maze, z, player_slot, with_player, with_player && !ship.pose.airborne, nullptr, nullptr,
                                nullptr, false, false, false, false, false);

    // Read only with the player's slot, which only the ship's own zone steps with: the ship is
    // local to this zone then.
    const Vec2 ship_position{ship.pose.ship_position.x, ship.pose.ship_position.y};
    for (int32_t i = 0; i < n; ++i) {
        Craft& c = z->craft[i];
        if (c.dead) continue;
        const bool player = i == player_slot;
        // Unsupported, unpooled non-player craft start dying here; supported is set again only on
        // respawn.
        if (!c.pooled && !c.supported && !c.dying && !player) {
            c.dying = 1;
            c.sink_offset = 0.0f;
            c.dying_counter = 1;
        }
        step_craft_ai(&c, with_player, slot, ship_position, ship.pose.ship_height, ship.pose.ship_radius);
        integrate_craft_motion(&c, player);
        // Impulse acts for one step only; a held craft loses this step's move and is released.
        c.impulse = Vec2{};
        if (c.held) {
            c.move = Vec2{};
            c.held = 0;
        }
    }

    bounce_craft_pairs(z, with_player, player_slot);

    for (int32_t i = 0; i < n; ++i) {
        Craft& c = z->craft[i];
        if (c.dead) continue;
        bool hit = false;
        // The player's slot goes through the ship's wall mover, other craft through the craft
        // mover; both trim the move in place.
        if (i == player_slot) move_player_ship_with_walls(&ship, z, &c.move);
        else move_craft_with_walls(&c, z, &c.move, &hit);
    }

    uint8_t airborne = 0;
    // The player's dying flag is cleared for the swept pass and put back afterwards, so that pass
    // sees the player as not dying.
    if (slot) airborne = slot->dying, slot->dying = 0;
    collide_craft_swept(z, with_player, player_slot);
    if (slot) slot->dying = airborne;

    // Moves are committed only after every pass that trims them; contacts and respawns follow so
    // they see final positions.
    apply_moves(z, player_slot);
    contact_craft_pairs(z, z->craft, n, player_slot, with_player);
    respawn_dead_craft(z);

    // The random draw happens before the with_player test, so the stream advances whenever the
    // feature is enabled, with or without the player.
    if (z->header.near_respawn_enabled && take_random_unit() < z->header.near_respawn_chance && with_player)
        respawn_craft_near_point(z, z->header.near_respawn_count, z->header.near_respawn_radius, ship_position,
                                 ship.pose.ship_heading, player_slot, with_player);
    resolve_projectile_craft(z, with_player, player_slot);
    const int32_t period = z->header.ring_fire_period;
    // Ring fire follows the global frame counter, not the zone's step count; a period of 0 or less
    // disables it.
    if (period > 0 && frame_counter % static_cast<uint32_t>(period) == 0) fire_platform_craft_rings(z);
    if (game_mode == GameMode::goal && z->header.has_maze_grid) kill_craft_on_blob_cells(z);
}
