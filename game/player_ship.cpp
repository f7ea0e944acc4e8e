/*
 * Keeps the player ship's start state and its gauges. set_player_ship_start resets pose, support
 * and weapon state for a level, and with full it also sets bombs, health and wind. Pickups, health
 * and wind changes, and craft damage clamp each gauge to 0..max and set one of that gauge's two
 * flash timers, gain or loss, clearing the other so only the latest change shows. Damage from
 * craft starts the fan effect and may play the hurt sound. reset_lifts empties the world's lift
 * table for a level build.
 */
#include "game/player_ship.h"

#include <algorithm>

#include "audio/deck.h"
#include "game/craft_kinds.h"
#include "world/pickup_marker.h"
#include "world/world.h"

namespace {

// A flash timer holds the frame at which its flash ends.
constexpr uint32_t flash_frames = 15;

// flash_timers stores each gauge's gain timer directly before its loss timer. Setting one timer
// zeroes its partner.
void flash_gain(PlayerShip* s, int32_t gain_timer) {
    s->gauges.flash_timers[gain_timer] = frame_counter + flash_frames;
    s->gauges.flash_timers[gain_timer + 1] = 0;
}

void flash_loss(PlayerShip* s, int32_t gain_timer) {
    s->gauges.flash_timers[gain_timer + 1] = frame_counter + flash_frames;
    s->gauges.flash_timers[gain_timer] = 0;
}

void change_health(PlayerShip* s, int32_t amount) { s->gauges.health = std::clamp(s->gauges.health + amount, 0, s->gauges.health_max); }

// The fan effect, the hurt sound and the health loss flash.
void start_damage(PlayerShip* s, bool sound) {
    // The fan effect restarts at frame 0 as kind 1 for 10 frames.
    s->gauges.fan_effect_active = 1;
    s->gauges.fan_effect_kind = 1;
    s->gauges.fan_effect_frame = 0;
    s->gauges.fan_effect_length = 10;
    // Without sound there is also no health loss flash; the attractor case sets its own flashes.
    if (!sound) return;
    play_game_sound(SoundEffectId::hurt, 9, sfx_random_rate);
    flash_loss(s, flash_health_gain);
}

}  // namespace

void set_player_ship_start(PlayerShip* s, Vec2 heading, Vec2 position, Vec2 velocity, Vec2 impulse, float radius,
                           bool full) {
    s->pose.ship_heading = heading;
    s->pose.ship_position.x = position.x;
    s->pose.ship_position.y = position.y;
    s->pose.ship_velocity.x = velocity.x;
    s->pose.ship_velocity.y = velocity.y;
    s->pose.ship_impulse.x = impulse.x;
    s->pose.ship_impulse.y = impulse.y;
    s->pose.ship_radius = radius;
    s->weapons.lazer_action_type = 1;
    s->weapons.lazer_active = s->pose.riding = s->pose.turbo = 0;
    // The lazer display ends here without the overlay: its aim ends with it.
    s->weapons.previous_aim_valid = 0;
    s->pose.ship_zone = s->pose.previous_zone = 0;
    s->support.supported = 1;
    s->support.ground_blocked = s->support.over_floor = s->support.on_bridge_or_hub = 0;
    s->support.bridge_index = -1;
    s->pose.in_zone_frame = 0;
    // A new game starts with 10 of 50 bombs, 10000 of 100000 health and 40000 of 100000 wind. A
    // level start without full keeps the current gauges.
    if (full) {
        s->gauges.bombs = 10;
        s->gauges.bombs_max = 50;
        s->gauges.health_max = 100000;
        s->gauges.health = 10000;
        s->gauges.wind_max = 100000;
        s->gauges.wind = 40000;
    }
    s->weapons.next_shot_frame = 0;
    s->pose.trail_cursor = 0;
    s->gauges.powered = 0;
    s->gauges.powered_end_frame = 0;
    // Clears both the gain and the loss flash of every gauge.
    for (uint32_t& t : s->gauges.flash_timers) t = 0;
    s->support.ground_height = 0.0f;
    s->pose.vertical_speed = 0.0f;
    s->weapons.ship_weapon = 0;
    s->pose.ground_factor = 0.0f;
}

void reset_lifts(World* w, float radius) {
    for (Lift& lift : w->lifts) {
        lift.radius = radius;
        lift.in_use = 0;
        lift.current_stop = 0;
        lift.target_stop = 0;
        lift.moving = 0;
        for (LiftStop& stop : lift.stops) {
            stop.valid = 0;
            // An owner of -1 marks a stop that nobody holds.
            stop.owner = -1;
        }
    }
    // With a lift count of 0, the step's lift loop updates nothing until lifts are counted again.
    w->lift_count = 0;
}

void apply_pickup_to_player(PlayerShip* s, int32_t kind, int32_t value) {
    if (kind >= pickup_upgrade_1 && kind <= pickup_upgrade_3) {
        play_game_sound(SoundEffectId::upgrade_pickup, 10, sfx_steal);
        // The counter advances and wraps at 3 * limit, and the level is counter / limit. With
        // limit 4, counters run 0..11: the eighth pickup gives level 2, and the twelfth wraps to
        // counter 0 and level 0. With limit 0, the counter resets on every pickup and the level
        // stays 0.
        int32_t* triple = s->gauges.upgrades[kind - pickup_upgrade_1];  // counter, limit, level
        triple[0] += 1;
        if (triple[0] >= 3 * triple[1]) triple[0] = 0;
        triple[2] = triple[1] != 0 ? triple[0] / triple[1] : 0;
        if (triple[2] > 2) triple[2] = 0;
    } else if (kind == pickup_bomb) {
        play_game_sound(SoundEffectId::bomb_pickup, 10, sfx_steal);
        // A bomb pickup beyond bombs_max is lost, but the gain flash still shows.
        s->gauges.bombs = std::clamp(s->gauges.bombs + 1, 0, s->gauges.bombs_max);
        flash_gain(s, flash_bombs_gain);
    } else if (kind == pickup_health) {
        play_game_sound(SoundEffectId::health_pickup, 10, sfx_steal);
        add_player_health(s, value);
    }
}

void add_player_health(PlayerShip* s, int32_t amount) {
    // A negative amount plays the hurt sound and the loss flash. Zero counts as a gain.
    if (amount < 0) {
        play_game_sound(SoundEffectId::hurt, 9, sfx_random_rate);
        flash_loss(s, flash_health_gain);
    } else {
        flash_gain(s, flash_health_gain);
    }
    change_health(s, amount);
}

void add_wind_energy(PlayerShip* s, int32_t amount) {
    if (amount < 0) flash_loss(s, flash_wind_gain);
    else flash_gain(s, flash_wind_gain);
    s->gauges.wind = std::clamp(s->gauges.wind + amount, 0, s->gauges.wind_max);
}

void apply_craft_hit_to_player(PlayerShip* s, const Craft* craft) {
    const CraftKindRules* rules = find_craft_kind_rules(craft->kind);
    // Only craft kinds whose rules have beams hurt the ship. A kind with no rules does nothing.
    if (!rules || !rules->beams) return;
    start_damage(s, true);
    change_health(s, -50);
}

void apply_damage_event_to_player(PlayerShip* s, const Craft* craft) {
    // An attractor's touch costs 50 wind and one bomb but no health, and plays no sound.
    if (craft->kind == CraftKind::attractor) {
        start_damage(s, false);
        s->gauges.wind = std::clamp(s->gauges.wind - 50, 0, s->gauges.wind_max);
        flash_loss(s, flash_wind_gain);
        s->gauges.bombs = std::clamp(s->gauges.bombs - 1, 0, s->gauges.bombs_max);
        flash_loss(s, flash_bombs_gain);
        return;
    }
    const CraftKindRules* rules = find_craft_kind_rules(craft->kind);
    if (!rules || rules->contact_damage == 0) return;
    // A fleer hurts the ship only while its appearance is radial_rings.
    if (craft->kind == CraftKind::fleer && craft->craft_appearance != static_cast<int32_t>(CraftLook::radial_rings))
        return;
    start_damage(s, true);
    change_health(s, -rules->contact_damage);
}
