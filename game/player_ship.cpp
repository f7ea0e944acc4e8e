#include "game/player_ship.h"

#include "world/world.h"

void set_player_ship_start(PlayerShip* s, Vec2 heading, Vec2 position, Vec2 velocity, Vec2 impulse, float radius,
                           bool full) {
    s->ship_heading = heading;
    s->ship_position[0] = position.x;
    s->ship_position[1] = position.y;
    s->ship_velocity[0] = velocity.x;
    s->ship_velocity[1] = velocity.y;
    s->ship_impulse[0] = impulse.x;
    s->ship_impulse[1] = impulse.y;
    s->ship_radius = radius;
    s->lazer_action_type = 1;
    s->lazer_active = s->riding = s->turbo = 0;
    s->ship_zone = s->previous_zone = 0;
    s->supported = 1;
    s->ground_blocked = s->over_floor = s->on_bridge_or_hub = 0;
    s->bridge_index = -1;
    s->in_zone_frame = 0;
    if (full) {
        s->bombs = 10;
        s->bombs_max = 50;
        s->health_max = 100000;
        s->health = 10000;
        s->wind_max = 100000;
        s->wind = 40000;
    }
    s->next_shot_frame = 0;
    s->trail_cursor = 0;
    s->powered = 0;
    s->powered_end_frame = 0;
    for (uint32_t& t : s->flash_timers) t = 0;
    s->ground_height = 0.0f;
    s->vertical_speed = 0.0f;
    s->ship_weapon = 0;
    s->ground_factor = 0.0f;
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
            stop.owner = -1;
        }
    }
    w->lift_count = 0;
}
