/*
 * Turns the contacts that the ship's zone step left pending into their effects.
 * resolve_player_contacts reads the ship's support record: a pending wall contact opens that wall
 * if the ship's upgrade code matches the wall's three values, and a pending platform contact runs
 * that platform's reaction. Every pending flag and index is then reset, so each recorded contact
 * acts on one step only. A platform reaction checks and rerolls a coded platform's code, picks its
 * kind, and dispatches to markers, bridge destruction, a teleport, a flyover or a burst.
 */
#include "game/player_contacts.h"

#include <cmath>

#include "audio/deck.h"
#include "game/bridge_damage.h"
#include "game/level_flow.h"
#include "game/pickup_markers.h"
#include "hud/particle_emitters.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Values stored in a platform's contact_kind. Any other value falls to the default case and does
// nothing. A random reaction only ever draws 0..2 (markers, counter markers or bridges).
enum ContactReaction : int32_t {
    reaction_markers = 0,
    reaction_counter_markers = 1,
    reaction_bridges = 2,
    reaction_teleport = 10,
    reaction_flyover = 11,
    reaction_burst_push = 12,
    reaction_burst = 13,
    reaction_power = 15,
};

// A platform can be a teleport target only while its collision is on.
bool platform_live(const Platform& p) { return !p.collision_off; }

// A live type-3 platform other than `from`: up to 50 draws, then the first in index order.
int32_t find_teleport_target(const Zone& zone, int32_t from) {
    // The touched platform is excluded, so the ship is never sent back to the pad it just touched.
    auto fits = [&](int32_t i) {
        const Platform& p = zone.platforms[i];
        return i != from && platform_live(p) && p.type == PlatformType::window_pad;
    };
    // With no platforms, the modulo below would divide by zero, so the search ends here.
    if (zone.platform_count <= 0) return -1;
    // Each random probe takes a draw from the shared random stream. If all 50 probes miss, the
    // ordered scan still finds a target whenever one exists.
    for (int tries = 0; tries < 50; ++tries) {
        const int32_t i = take_random_int() % zone.platform_count;
        if (fits(i)) return i;
    }
    for (int32_t i = 0; i < zone.platform_count; ++i)
        if (fits(i)) return i;
    return -1;
}

void teleport_ship(PlayerShip* ship, const Zone& zone, int32_t from) {
    // The sound plays even when no target is found and the ship stays where it is.
    play_game_sound(SoundEffectId::teleport, 10, sfx_steal);
    const int32_t t = find_teleport_target(zone, from);
    if (t < 0) return;
    const Outline& o = zone.platforms[t].outline;
    const OutlineSegment& first = o.segments[0];
    // The length of the first segment's direction vector serves as the target platform's size.
    const float length = std::sqrt(first.direction.x * first.direction.x + first.direction.y * first.direction.y);
    Vec2 m;
    // The normal of the outline's second segment, oriented against the centre, gives the direction
    // in which the ship is placed.
    compute_edge_normal_towards(o.segments[1].start, o.segments[1].end, o.centre, &m);
    // For example, a first-segment length of 40 and a ship radius of 10 give 60 + 15 = 75 from the
    // target's centre. Only x and y are set; velocity and impulse are kept.
    const float reach = length * 1.5f + ship->pose.ship_radius * 1.5f;
    ship->pose.ship_position.x = o.centre.x + m.x * reach;
    ship->pose.ship_position.y = o.centre.y + m.y * reach;
}

// Reactions 12, 13 and 15: the platform bursts once until it revives.
void burst_platform(PlayerShip* ship, Zone* zone, Platform* p, int32_t kind) {
    // triggered latches the burst. end_expired_platform_clears resets cleared and triggered only
    // on emitter platforms whose effect_end_frame has passed.
    if (p->triggered) return;
    play_game_sound(SoundEffectId::burst, 10, sfx_steal);
    p->cleared = 1;
    p->collision_off = 0;
    const Vec2 c = p->outline.centre;
    const float point[3] = {c.x, c.y, zone->header.base_height};
    // A power burst uses 250 particles; the other two kinds use 150.
    spawn_particle_burst(&model_library, point, p->outline.radius, kind == reaction_power ? 250 : 150,
                         BurstMode::sparks, zone->header.zone_index);
    p->triggered = 1;
    // Push and power bursts add 500 of impulse straight away from the platform centre; a plain
    // burst leaves the ship's impulse alone.
    if (kind != reaction_burst) {
        Vec2 away{ship->pose.ship_position.x - c.x, ship->pose.ship_position.y - c.y};
        normalize_vec2(&away);
        ship->pose.ship_impulse.x += away.x * 500.0f;
        ship->pose.ship_impulse.y += away.y * 500.0f;
    }
    if (kind == reaction_power) {
        ship->gauges.powered = 1;
        // For example, at level 2 the ship stays powered for (2 + 8) * 25 = 250 frames.
        ship->gauges.powered_end_frame = frame_counter + static_cast<uint32_t>((level + 8) * 25);
        // A power burst starts no pulse. Its clear lasts (level * 5 + 100) * 2 frames, which is
        // 220 at level 2.
        p->animating = 0;
        p->anim_step = 1;
        p->anim_length = 1;
        p->effect_end_frame = static_cast<int32_t>(frame_counter) + (level * 5 + 100) * 2;
        return;
    }
    p->animating = 1;
    p->anim_step = 0;
    // A plain burst pulses for 15 frames and a push burst for 100. Either clear ends 500 frames
    // later.
    p->anim_length = kind == reaction_burst ? 15 : 100;
    p->effect_end_frame = static_cast<int32_t>(frame_counter) + 500;
}

void run_platform_reaction(PlayerShip* ship, Zone* zone, int32_t index) {
    Platform* p = &zone->platforms[index];
    // A coded platform reacts only to a matching ship. Its code is then rerolled to three values
    // in 1..3, which may repeat the old ones.
    if (p->coded) {
        if (!ship_code_matches(*ship, p->code)) return;
        for (int32_t& v : p->code) v = take_random_int() % 3 + 1;
        play_game_sound(SoundEffectId::code_match, 10, sfx_steal);
    }
    // A random reaction draws a new kind on every contact.
    int32_t kind = p->random_reaction ? take_random_int() % 3 : p->contact_kind;
    RectRecord around;
    // Markers are spawned around the ship inside a square built with size 200.
    make_square_around(&around, ship->pose.ship_position, 200.0f);
    const int32_t z = zone->header.zone_index;
    PickupMarkerPool* pool = &zone->marker_pool;
    switch (kind) {
    case reaction_markers:
        // Reactions 0 and 1 spawn nothing once the platform is triggered.
        if (p->triggered) break;
        spawn_counter_markers(pool, take_random_int() % 30, z, true, around);
        // Normally 10 bomb markers are spawned. When roll_chance(0.1f) succeeds, 150 are spawned
        // instead, with the fourth argument false.
        if (!roll_chance(0.1f)) spawn_bomb_markers(pool, 10, z, true, around);
        else spawn_bomb_markers(pool, 150, z, false, around);
        break;
    case reaction_counter_markers:
        if (!p->triggered) spawn_counter_markers(pool, take_random_int() % 30 + 5, z, true, around);
        break;
    case reaction_bridges: {
        const int32_t n = zone->maze.bridge_count;
        if (n <= 0) break;
        // The call count is floor(sqrt(n)) * 3. For example, 10 bridges give 3 * 3 = 9 calls with
        // random indices, which may repeat.
        const int32_t times = static_cast<int32_t>(std::sqrt(static_cast<double>(n))) * 3;
        for (int32_t i = 0; i < times; ++i) destroy_bridge(zone, take_random_int() % n, true);
        break;
    }
    case reaction_teleport:
        teleport_ship(ship, *zone, index);
        break;
    case reaction_flyover:
        start_zone_flyover(world_ref);
        break;
    case reaction_burst_push:
    case reaction_burst:
    case reaction_power:
        burst_platform(ship, zone, p, kind);
        break;
    default:
        break;
    }
}

}  // namespace

// upgrades[i][2] is the level of upgrade i. Code values are level + 1, so levels 0..2 match codes
// 1..3, and all three must match.
bool ship_code_matches(const PlayerShip& ship, const int32_t code[3]) {
    for (int i = 0; i < 3; ++i)
        if (ship.gauges.upgrades[i][2] + 1 != code[i]) return false;
    return true;
}

void resolve_player_contacts(PlayerShip* ship) {
    const int32_t z = ship->support.contact_zone;
    // A contact zone that is out of range or has an empty slot runs no reaction, but the pending
    // state below is still cleared.
    Zone* zone = (z >= 0 && z < zone_count) ? world_ref->zone_slots[z] : nullptr;
    if (zone && ship->support.wall_contact_pending) {
        Wall& wall = zone->walls[ship->support.contact_wall];
        if (ship_code_matches(*ship, wall.code)) {
            wall.open = 1;
            play_game_sound(SoundEffectId::code_match, 9, sfx_steal);
        }
    }
    if (zone && ship->support.platform_contact_pending) run_platform_reaction(ship, zone, ship->support.contact_platform);
    // Clearing after both reactions means a contact seen once acts once. contact_zone also returns
    // to 0.
    ship->support.wall_contact_pending = ship->support.platform_contact_pending = 0;
    ship->support.contact_wall = ship->support.contact_wall_segment = 0;
    ship->support.contact_platform = ship->support.contact_platform_segment = 0;
    ship->support.contact_zone = 0;
}
