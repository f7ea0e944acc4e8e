/*
 * Runs the ship's weapons and its upward thrust against craft, the maze and the ground.
 * fire_current_weapon, apply_suck_wind and apply_blow_wind choose the zones and call
 * run_player_ship_action once per zone. That call moves the ship, and the stored aim, into the
 * zone's frame, runs the lazer, suck, blow, platform beam or shot, and then restores both. The
 * lazer takes the nearest of a wall, ground or craft hit, leaves a mark in the world's mark ring,
 * and adds seven spread rays while powered. fire_current_weapon stores the aim afterwards for the
 * next frame's craft search. fire_up_thrust and drop_bomb do their own frame conversion.
 */
#include "game/ship_actions.h"

#include <algorithm>
#include <cmath>

#include "audio/deck.h"
#include "game/craft_hits.h"
#include "game/craft_targeting.h"
#include "game/mark_ring.h"
#include "game/platform_drain.h"
#include "game/player_ship.h"
#include "hud/particle_emitters.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "world/broadphase.h"
#include "world/landscape_queries.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

// Set outside this file. A shot is fired only while both it and the fire argument are set.
uint8_t fire_pressed;

namespace {

// Spread ray i is turned from the heading by i times this angle.
constexpr float spread_angle = 0.785375f;

// Drains wind with the same clamp to 0..wind_max and shows the wind loss flash for 15 frames.
void lose_wind(PlayerShip* s, int32_t amount) {
    s->gauges.wind = std::clamp(s->gauges.wind - amount, 0, s->gauges.wind_max);
    s->gauges.flash_timers[flash_wind_loss] = frame_counter + 15;
    s->gauges.flash_timers[flash_wind_gain] = 0;
}

// A touch near a mark grows it; otherwise a new mark from the template.
void leave_mark(Zone* zone, Vec3 at, int32_t kind, bool keyed, int32_t key, Vec3 scale) {
    MarkRing& ring = world_ref->mark_ring;
    const int32_t z = zone->header.zone_index;
    bool grew = false;
    // Every mark in this zone's ring within 0.666 of its size from the point grows one stage. Its
    // size class becomes 8 / limit * (limit - stage), clamped to 0..7; with limit 4 and stage 4
    // falling to 3, that gives 2 * 1 = 2. If any mark grows, no new mark is made.
    for (MarkEntry& e : ring.entries[z]) {
        const float dx = at.x - e.position[0], dy = at.y - e.position[1], dz = at.z - e.position[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) >= 0.666f * e.size) continue;
        e.stage = std::clamp(e.stage - 1, 0, e.stage_limit);
        const float f = e.stage_limit != 0 ? 8.0f / static_cast<float>(e.stage_limit) * static_cast<float>(e.stage_limit - e.stage) : 0.0f;
        e.size_class = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(f), 0, 7));
        grew = true;
    }
    if (grew) return;
    // A new mark is filled into the ring's template with a fresh seed and size 20, then handed to
    // add_mark_to_ring.
    MarkEntry& m = ring.mark_template;
    m.in_use = 0;
    m.keyed = keyed;
    m.kind = kind;
    m.key = key;
    m.seed = take_random_int();
    m.position[0] = at.x, m.position[1] = at.y, m.position[2] = at.z;
    m.scale[0] = scale.x, m.scale[1] = scale.y, m.scale[2] = scale.z;
    m.size = 20.0f;
    m.zone = zone;
    add_mark_to_ring(&ring, m);
}

// A random grey made from the random draw scaled by 1 / 32767, times 0.5 plus 0.2, and capped at
// 1.
float hit_grey() { return std::min(static_cast<float>(take_random_int()) / 32767.0f * 0.5f + 0.2f, 1.0f); }

// The maze or wall element the lazer met.
void mark_element(PlayerShip* s, Zone* zone, Vec2 hit, int32_t type, int32_t index) {
    const Vec3 at{hit.x, hit.y, s->pose.ship_height};
    const Vec3 blob{50.0f, 50.0f, 50.0f};
    // Bridges and hubs take keyed marks under their ids. Platforms from island to shape_gate are
    // keyed by outline id. Every other element takes an unkeyed kind-2 mark.
    if (type == broadphase_line_a || type == broadphase_line_b) {
        leave_mark(zone, at, 1, true, zone->maze.bridges[index].id, blob);
    } else if (type == broadphase_hub) {
        leave_mark(zone, at, 1, true, zone->maze.hub_outlines[index].id, blob);
    } else if (type == broadphase_platform) {
        Platform& p = zone->platforms[index];
        if (p.type >= PlatformType::island && p.type <= PlatformType::shape_gate) leave_mark(zone, at, 1, true, p.outline.id, blob);
        else leave_mark(zone, at, 2, false, -1, blob);
        // Hitting an appendage platform that is not yet cleared clears that part once.
        if (p.appendage && !p.cleared) {
            play_game_sound(SoundEffectId::part_cleared, 9, sfx_steal);
            clear_platform_part(&p);
        }
    } else {
        leave_mark(zone, at, 2, false, -1, blob);
    }
}

bool run_lazer(PlayerShip* s, Zone* zone, bool fire, Vec3* landscape_hit, bool want_landscape_hit) {
    if (fire) {
        play_game_sound(SoundEffectId::lazer_fire, 9, sfx_steal);
        s->weapons.lazer_frame = 0;
    }
    s->weapons.lazer_active = 1;
    s->weapons.lazer_hit = 0;
    Vec2 heading = s->pose.ship_heading;
    // A zero heading is replaced by a random direction, so the division by hl below does not
    // divide by zero.
    if (measure_length2(heading) < 1e-7f) make_random_vec2(&heading, 1.0f, true);
    const float hl = measure_length2(heading);
    const Vec2 probe{heading.x / hl * s->weapons.lazer_range, heading.y / hl * s->weapons.lazer_range};
    const Vec2 position{s->pose.ship_position.x, s->pose.ship_position.y};
    const int32_t z = zone->header.zone_index;
    Vec2 wall_hit;
    int32_t type = 0, index = -1;
    // wall_hit and ground come back as offsets from the ship's position, so their lengths are
    // distances.
    const bool w_hit = sweep_path_broadphase(*zone, position, probe, s->pose.ship_height, s->pose.ship_radius, &wall_hit, &type,
                                             &index);
    Vec3 ground{probe.x, probe.y, 0.0f};
    const bool g_hit = cast_ship_aim_ray(s, position, probe, &ground, game_mode == GameMode::infection, z);
    if (want_landscape_hit && landscape_hit) *landscape_hit = ground;
    const Vec3 from{position.x, position.y, s->pose.ship_height};
    const Vec3 aim_origin{s->weapons.previous_aim_origin.x, s->weapons.previous_aim_origin.y, s->weapons.previous_aim_height};
    const Vec3 aim{s->weapons.previous_aim_vector.x, s->weapons.previous_aim_vector.y, s->weapons.previous_aim_vertical};
    // The craft search also receives the previous frame's aim and its validity flag.
    const int32_t craft = find_nearest_craft_on_path(zone, from, ground, aim_origin, aim, zone->craft,
                                                     std::max(zone->craft_count, 0), s->weapons.previous_aim_valid);
    const float dw = measure_length2(wall_hit), dg = measure_length2(Vec2{ground.x, ground.y});
    // 0 none, 1 wall, 2 ground
    int winner = 0;
    float best = 0.0f;
    // The nearer of the wall and the ground wins, and a tie goes to the ground.
    if (w_hit && g_hit) winner = dg <= dw ? 2 : 1;
    else if (w_hit) winner = 1;
    else if (g_hit) winner = 2;
    if (winner) best = winner == 1 ? dw : dg;
    bool result = false;
    if (craft >= 0) {
        const Craft& c = zone->craft[craft];
        const float dk = measure_length2(Vec2{c.position.x - position.x, c.position.y - position.y});
        // A craft wins when nothing else was hit or when its centre is nearer. Clearing winner
        // then skips the wall and ground marks.
        if (!winner || dk < best) {
            s->weapons.lazer_hit = 1;
            s->weapons.hit_distance = dk;
            s->weapons.free_lazer_length = dk - c.radius;
            apply_hit_to_craft(&zone->craft[craft], craft_hit_weapon, s->weapons.lazer_damage, Vec2{}, s->gauges.powered);
            winner = 0;
            result = true;
        }
    }
    if (winner == 1) {
        s->weapons.lazer_hit = 1;
        s->weapons.hit_distance = dw;
        const Vec2 h{position.x + wall_hit.x, position.y + wall_hit.y};
        const float g = hit_grey();
        const float colour[3] = {g, g, g};
        const float point[2] = {h.x, h.y};
        emit_particle_ring_wide(point, 10.0f, s->pose.ship_height, colour, z);
        mark_element(s, zone, h, type, index);
        result = true;
    } else if (winner == 2) {
        s->weapons.lazer_hit = 1;
        s->weapons.hit_distance = dg;
        const Vec2 h{position.x + ground.x, position.y + ground.y};
        // Without a landscape, the ground ring sits at height 0.
        const float height = zone->landscape ? get_landscape_cell_height(*zone->landscape, h) : 0.0f;
        const float g = hit_grey();
        const float colour[3] = {g, g, g};
        const float point[2] = {h.x, h.y};
        emit_particle_ring_fast(point, 10.0f, height, colour, z, 1);
        leave_mark(zone, Vec3{h.x, h.y, height}, 2, false, -1, Vec3{30.0f, 30.0f, 70.0f});
        result = true;
    }
    // Powered adds seven rays. Each records its length, to the ground hit or at full range, and
    // can also hit the first craft along it, so several craft can be hit in one call.
    if (!s->gauges.powered) return result;
    static const float spread_colours[3][3] = {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}};
    for (int i = 1; i <= 7; ++i) {
        Vec2 d{heading.x / hl, heading.y / hl};
        rotate_vec2(&d, static_cast<float>(i) * spread_angle);
        const Vec2 pi{d.x * s->weapons.lazer_range, d.y * s->weapons.lazer_range};
        Vec3 bi{};
        const bool hit = cast_ship_aim_ray(s, position, pi, &bi, game_mode == GameMode::infection, z);
        if (!hit) {
            s->weapons.spread_lengths[i - 1] = measure_length2(pi);
        } else {
            s->weapons.lazer_hit = 1;
            result = true;
            s->weapons.spread_lengths[i - 1] = length3(bi);
            const float point[2] = {position.x + bi.x, position.y + bi.y};
            // The ring colour cycles red, yellow and blue through i % 3.
            emit_particle_ring_sparse(point, 10.0f, bi.z + s->pose.ship_height, spread_colours[i % 3], z);
        }
        const Vec2 move = hit ? Vec2{bi.x, bi.y} : pi;
        const int32_t c = find_craft_hit_along_move(zone, position, move, zone->craft, std::max(zone->craft_count, 0),
                                                    true, s->pose.ship_height, bi.z);
        if (c < 0) continue;
        const Craft& k = zone->craft[c];
        s->weapons.free_lazer_length = measure_length2(Vec2{k.position.x - position.x, k.position.y - position.y}) - k.radius;
        apply_hit_to_craft(&zone->craft[c], craft_hit_weapon, s->weapons.lazer_damage, Vec2{}, true);
        result = true;
    }
    return result;
}

// Suck (pull towards the ship) or blow (push away); the falloff uses the suck radius in both.
// The suck needs wind left; the blow's caller checks the wind once, and the blow then runs in
// every zone even after it has spent the last of it.
void run_wind(PlayerShip* s, Zone* zone, bool fire, bool blow) {
    // The falloff example: with a suck radius of 100, a craft at 80 gets 1.25 times the strength,
    // and one at 40 gets the cap of 2 times. Each call costs 10 wind per zone.
    if (!blow && s->gauges.wind <= 0) return;
    if (blow) {
        if (fire) s->weapons.blow_frame = 0;
        s->weapons.blow_active = 1;
    } else {
        if (fire) s->weapons.suck_frame = 0;
        s->weapons.suck_active = 1;
    }
    lose_wind(s, 10);
    const float radius = blow ? s->weapons.blow_radius : s->weapons.suck_radius;
    const float strength = blow ? s->weapons.blow_strength : s->weapons.suck_strength;
    const Vec2 ship{s->pose.ship_position.x, s->pose.ship_position.y};
    for (int32_t i = 0; i < zone->craft_count; ++i) {
        Craft& c = zone->craft[i];
        if (c.dead) continue;
        // u points from the craft to the ship, so the suck pulls the craft in; the blow negates
        // it.
        Vec2 u{ship.x - c.position.x, ship.y - c.position.y};
        const float d = measure_length2(u);
        if (d >= radius) continue;
        normalize_vec2(&u);
        const float k = std::clamp(s->weapons.suck_radius / (d + 0.0001f), 0.0f, 2.0f) * strength;
        const float sign = blow ? -1.0f : 1.0f;
        apply_hit_to_craft(&c, blow ? craft_hit_blow : craft_hit_suck, 0, Vec2{u.x * k * sign, u.y * k * sign}, s->gauges.powered);
    }
}

void run_platform_beam(PlayerShip* s, Zone* zone, Vec2 start, Vec2 end) {
    const Vec2 position{s->pose.ship_position.x, s->pose.ship_position.y};
    // Three sample points, at a quarter, half and three quarters of start to end, are each cast
    // from the ship, so one craft can be hit up to three times.
    for (float t : {0.25f, 0.5f, 0.75f}) {
        const Vec2 q{start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t};
        const int32_t c = find_craft_hit_along_move(zone, position, Vec2{q.x - position.x, q.y - position.y},
                                                    zone->craft, std::max(zone->craft_count, 0), false, 0.0f, 0.0f);
        if (c < 0) continue;
        const Craft& k = zone->craft[c];
        s->weapons.free_lazer_length = measure_length2(Vec2{k.position.x - position.x, k.position.y - position.y}) - k.radius;
        apply_hit_to_craft(&zone->craft[c], craft_hit_weapon, s->weapons.lazer_damage, Vec2{}, true);
    }
}

void run_shot(PlayerShip* s, Zone* zone) {
    if (zone->ring_pool_count <= 0) return;
    // The ring pool cursor cycles through the reserved shot slots. A slot whose shot is still
    // alive is first turned into particles, then reused.
    const int32_t slot = zone->ring_pool[zone->ring_pool_cursor % static_cast<uint32_t>(zone->ring_pool_count)];
    Craft& c = zone->craft[slot];
    if (!c.dead) emit_craft_particle(&c);
    const float reach = s->pose.ship_radius + 15.0f;
    // The shot starts 15 beyond the ship's radius along its heading, with the ship's velocity plus
    // an impulse of 500.
    c.position = Vec2{s->pose.ship_position.x + s->pose.ship_heading.x * reach, s->pose.ship_position.y + s->pose.ship_heading.y * reach};
    c.velocity = s->pose.ship_velocity;
    c.dead = c.dying = 0;
    c.health = c.max_health;
    c.height = zone->header.base_height;
    c.minimum_ground = s->pose.ship_height;
    c.impulse = Vec2{s->pose.ship_heading.x * 500.0f, s->pose.ship_heading.y * 500.0f};
    c.kind = CraftKind::shot;
    // Advancing the cursor makes the next shot take the next slot.
    zone->ring_pool_cursor += 1;
    play_game_sound(SoundEffectId::launch, 9, sfx_random_rate | sfx_steal);
}

bool zone_in_play(const World& w, int32_t k) { return w.zone_slots[k] && w.zone_states[k].active; }

}  // namespace

bool run_player_ship_action(PlayerShip* s, int32_t type, Zone* zone, bool fire, Vec2 beam_start, Vec2 beam_end,
                            Vec3* landscape_hit, bool want_landscape_hit) {
    // Actions run for every shown zone: the ship is measured in this zone's frame, and so is the
    // last aim, which the lazer keeps in world coordinates (it fires on the main thread only).
    const bool in_world = !s->pose.in_zone_frame;
    const float* origin = zone->header.origin;
    const float saved[2] = {s->pose.ship_position.x, s->pose.ship_position.y};
    // The ship's x and y, and a valid previous aim held in world coordinates, are shifted into
    // this zone's frame. Both are undone in reverse after the switch, so callers always see the
    // original values.
    s->pose.ship_position = get_ship_position_in_zone(s->pose, *zone);
    if (in_world && s->weapons.previous_aim_valid)
        s->weapons.previous_aim_origin.x -= origin[0], s->weapons.previous_aim_origin.y -= origin[1];
    bool result = false;
    switch (type) {
    case ship_action_lazer:
        result = run_lazer(s, zone, fire, landscape_hit, want_landscape_hit);
        break;
    case ship_action_suck:
        run_wind(s, zone, fire, false);
        break;
    case ship_action_blow:
        run_wind(s, zone, fire, true);
        break;
    case ship_action_platform_beam:
        run_platform_beam(s, zone, beam_start, beam_end);
        break;
    case ship_action_shot:
        run_shot(s, zone);
        break;
    default:
        break;
    }
    s->pose.ship_position.x = saved[0], s->pose.ship_position.y = saved[1];
    if (in_world && s->weapons.previous_aim_valid)
        s->weapons.previous_aim_origin.x += origin[0], s->weapons.previous_aim_origin.y += origin[1];
    return result;
}

void fire_current_weapon(World* w, bool fire) {
    PlayerShip* s = &w->ship;
    Vec3 ground{};
    // Weapon 1 fires shots; every other value uses the lazer action.
    const bool lazer = s->weapons.ship_weapon != 1;
    // Outside the zones, the lazer runs against zone slot 0.
    if (w->ship_outside_zones && lazer && w->zone_slots[0])
        run_player_ship_action(s, s->weapons.lazer_action_type, w->zone_slots[0], fire, Vec2{}, Vec2{}, &ground, true);
    bool hit = false;
    int32_t ships_zone = -1;
    for (int32_t k = 0; k < zone_count; ++k) {
        if (!zone_in_play(*w, k) || !w->zone_states[k].holds_player) continue;
        ships_zone = k;
        if (!lazer) {
            // Shots fire at most every 2 frames, only in the ship's zone. The return skips the aim
            // update below.
            if (fire && fire_pressed && frame_counter >= s->weapons.next_shot_frame) {
                s->weapons.next_shot_frame = frame_counter + 2;
                run_player_ship_action(s, ship_action_shot, w->zone_slots[k], fire, Vec2{}, Vec2{}, nullptr, false);
            }
            return;
        }
        hit = run_player_ship_action(s, s->weapons.lazer_action_type, w->zone_slots[k], fire, Vec2{}, Vec2{}, &ground, true);
        break;
    }
    // In infection mode, a miss in the ship's zone is retried in other shown zones until one hits.
    // These calls do not overwrite ground.
    if (game_mode == GameMode::infection && !hit) {
        for (int32_t k = 0; k < zone_count && !hit; ++k) {
            if (!zone_in_play(*w, k) || !w->zone_states[k].shown || k == ships_zone) continue;
            hit = run_player_ship_action(s, s->weapons.lazer_action_type, w->zone_slots[k], fire, Vec2{}, Vec2{}, &ground,
                                         false);
        }
    }
    // The aim is stored after the positions are restored, so it stays in world coordinates. Its
    // length is the hit distance, or the free lazer length on a miss.
    s->weapons.previous_aim_valid = 1;
    s->weapons.previous_aim_origin = s->pose.ship_position;
    s->weapons.previous_aim_height = s->pose.ship_height;
    s->weapons.previous_aim_vertical = ground.z;
    const float length = s->weapons.lazer_hit ? s->weapons.hit_distance : s->weapons.free_lazer_length;
    s->weapons.previous_aim_vector = Vec2{s->pose.ship_heading.x * length, s->pose.ship_heading.y * length};
}

void apply_suck_wind(World* w) {
    if (w->ship.gauges.wind <= 0) return;
    play_game_sound(SoundEffectId::wind, 9, sfx_random_rate | sfx_steal);
    for (int32_t k = 0; k < zone_count; ++k) {
        if (!zone_in_play(*w, k)) continue;
        // In infection mode every shown zone is sucked; otherwise only the zone that holds the
        // player.
        if (game_mode == GameMode::infection ? !w->zone_states[k].shown : !w->zone_states[k].holds_player) continue;
        run_player_ship_action(&w->ship, ship_action_suck, w->zone_slots[k], true, Vec2{}, Vec2{}, nullptr, false);
    }
}

void apply_blow_wind(World* w) {
    if (w->ship.gauges.wind <= 0) return;
    const bool infection = game_mode == GameMode::infection;
    play_game_sound(infection ? SoundEffectId::wind : SoundEffectId::blast, 9, sfx_random_rate | sfx_steal);
    for (int32_t k = 0; k < zone_count; ++k) {
        if (!zone_in_play(*w, k)) continue;
        // Outside infection mode, this plays the blast sound and runs the suck action. In
        // infection mode it runs the blow in every shown zone.
        if (infection ? !w->zone_states[k].shown : !w->zone_states[k].holds_player) continue;
        run_player_ship_action(&w->ship, infection ? ship_action_blow : ship_action_suck, w->zone_slots[k], true,
                               Vec2{}, Vec2{}, nullptr, false);
    }
}

void fire_up_thrust(PlayerShip* s) {
    // Thrust needs more than 100 wind. It costs 200 wind and adds 40 to the vertical speed.
    if (s->gauges.wind <= 100) return;
    Matrix3 turn;
    build_axis_angle_matrix3(&turn, Vec3{s->pose.tilt_axis[0], s->pose.tilt_axis[1], s->pose.tilt_axis[2]}, s->pose.tilt_angle);
    // The jet points along the negated third column of the tilt rotation.
    const float jet[3] = {-turn.m[2], -turn.m[5], -turn.m[8]};
    const float speed = static_cast<float>(take_random_int()) / 32767.0f + 1.0f;
    // The controls call it on the main thread, with the ship in world coordinates.
    if (!s->pose.in_zone_frame) {
        const float origin[3] = {s->pose.ship_position.x, s->pose.ship_position.y, s->pose.ship_height};
        emit_particle_spiral(origin, jet, s->pose.ship_radius * 1.25f, speed * 50.0f, 5.0f, 5.0f, -1, false);
    } else {
        // The ship's zone index is clamped before the slot is read. A missing zone leaves the
        // origin unshifted.
        const Zone* zone = world_ref->zone_slots[std::clamp(s->pose.ship_zone, 0, zone_count - 1)];
        const float* o = zone ? zone->header.origin : nullptr;
        const float origin[3] = {s->pose.ship_position.x - (o ? o[0] : 0.0f), s->pose.ship_position.y - (o ? o[1] : 0.0f),
                                 s->pose.ship_height - (o ? o[2] : 0.0f)};
        emit_particle_spiral(origin, jet, s->pose.ship_radius * 1.25f, speed * 50.0f, 5.0f, 5.0f, s->pose.ship_zone, true);
    }
    lose_wind(s, 200);
    s->pose.vertical_speed += 40.0f;
}

void drop_bomb(PlayerShip* s) {
    World* w = world_ref;
    // There are no bombs outside the zones or while the camera is held.
    if (w->ship_outside_zones || w->camera_hold) return;
    if (s->gauges.bombs <= 0) return;
    Zone* zone = w->zone_slots[std::clamp(s->pose.ship_zone, 0, zone_count - 1)];
    if (!zone) return;
    const bool shift = !s->pose.in_zone_frame;
    const float saved[2] = {s->pose.ship_position.x, s->pose.ship_position.y};
    // A ship held in world coordinates is moved into its zone's frame for the blast and restored
    // afterwards.
    if (shift) s->pose.ship_position.x -= zone->header.origin[0], s->pose.ship_position.y -= zone->header.origin[1];
    s->gauges.flash_timers[flash_bombs_loss] = frame_counter + 15;
    s->gauges.flash_timers[flash_bombs_gain] = 0;
    s->gauges.bombs = std::clamp(s->gauges.bombs - 1, 0, s->gauges.bombs_max);
    const float point[3] = {s->pose.ship_position.x, s->pose.ship_position.y, s->pose.ship_height};
    emit_object_particles(point, 300, 500.0f, 0, zone->header.zone_index);
    // The blast and its particles reach 500 around the ship.
    apply_bomb_blast(zone, s->pose.ship_position, 500.0f, true, true);
    play_game_sound(SoundEffectId::blast, 10, sfx_steal);
    if (shift) s->pose.ship_position.x = saved[0], s->pose.ship_position.y = saved[1];
}
