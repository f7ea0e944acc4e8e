// The moving vehicles of a zone and the spawn templates they are made from. Plain records:
// the zone build writes them, the game simulation moves them, the object renderers draw them.
#pragma once

#include <cstdint>

#include "math/key_path.h"
#include "math/vector_math.h"

struct Zone;

constexpr int32_t craft_event_capacity = 7;
constexpr int32_t zone_craft_capacity = 302;  // 300 placed, one more for the player's proxy
constexpr int32_t zone_actor_limit = 300;
constexpr int32_t craft_kind_ring = 7;

// The behaviour classes of Craft::kind that play tells apart; the templates hold the numbers
// (the field stays an integer: other values are craft without a behaviour of their own).
enum class CraftKind : int32_t {
    wanderer = 1,
    beamer = 2,
    absorbable = 3,
    chaser = 4,
    fleer = 5,
    attractor = 6,
    platform_ring = 7,
    shot = 8,
    player_slot = 666,
};

// An action request: a craft's event slot, and the extra block of every path key.
struct CraftEvent {
    uint8_t done;
    uint8_t live;
    int32_t kind;  // -1 empty; 1 starts a beam action
    int32_t mode;
    int32_t duration;
    Vec2 vector;
};

struct Craft {
    Vec2 recent_positions[4];
    uint8_t recent_ring_full;
    int32_t recent_ring_index;
    float scale_target;
    float scale;
    float scale_base;
    float scale_step;
    float rest_rate;
    uint8_t scale_hold;
    int32_t craft_appearance;
    int32_t kind;  // a CraftKind
    uint8_t pooled;         // a ring craft of the zone's pool
    uint8_t template_byte;  // copied, not read
    int32_t reward_kind;
    int32_t path_shape;
    uint8_t action_active;
    int32_t action_duration;
    int32_t action_timer;
    int32_t action_mode;
    Vec2 action_vector;
    CraftEvent events[craft_event_capacity];
    Zone* zone;
    int32_t slot_index;
    float radius;
    float height;
    float ground_height;
    float minimum_ground;
    Vec2 position;
    Vec2 velocity;
    Vec2 impulse;
    Vec2 heading;
    float drag_exponent;
    float template_values[3];
    uint8_t own_drag_exponent;
    int32_t health;
    int32_t max_health;
    float colour[3];
    KeyPath path;  // each key's seven values are a CraftEvent
    Vec2 move;
    int32_t seed;
    uint8_t settled;
    float move_fraction;
    uint8_t wall_held;
    uint8_t dead;
    uint8_t shows_health;  // drawn by health / max_health
    int32_t hit_flash_frame;
    Vec3 previous_path_position;
    uint8_t hit_flash;
    uint8_t death_animating;
    uint8_t supported;
    uint8_t on_island;
    uint8_t on_bridge_or_hub;
    uint8_t ground_blocked;
    uint8_t low_drag;
    int32_t bridge_index;
    int32_t hub_index;
    int32_t island_index;
    int32_t respawn_frame;
    int32_t respawn_delay;
    uint8_t held;
    uint8_t dying;
    int32_t dying_counter;
    float sink_offset;
    int32_t hit_type;
    uint8_t death_pending;
    int32_t death_length;
    int32_t death_frame;
    int32_t death_style;
    uint8_t fan_active;  // the appear effect
    int32_t fan_step;
    int32_t fan_steps;
    uint8_t path_moves_craft;
    uint8_t path_turns_craft;
    uint8_t following_path;
};

// A craft spawn template: what the zone build turns into craft i of its zone.
struct ZoneActor {
    int32_t kind;  // a CraftKind
    int32_t respawn_delay;
    uint8_t ring_reserved;
    uint8_t aux_flag;
    int32_t reward_kind;
    uint8_t shows_damage;
    int32_t appearance;
    int32_t path_shape;
    Zone* zone;
    int32_t slot_index;
    float radius;
    float height;
    float position[2];
    float velocity[2];
    float aux_pair[2];
    float motion_factors[4];
    int32_t health;
    int32_t health_max;
    float colour[3];
    int32_t behaviour[6];  // cleared by the World's construction, read by the game simulation
};

inline CraftEvent empty_craft_event() {
    CraftEvent e{};
    e.kind = -1;
    return e;
}

// Key values 0..6 read as a CraftEvent: value 0 holds the done and live bytes, value 1 the kind.
constexpr int craft_event_kind_value = 1;

// The path with no keys: what every craft path starts from.
inline void reset_craft_path(KeyPath* path) {
    path->finished = 0;
    path->time = 0.0f;
    path->key_count = 0;
    path->current_key = 0;
    path->position = Vec3{};
    path->heading = Vec2{};
    for (KeyValue& v : path->values) v.i = 0;
    path->values[craft_event_kind_value].i = -1;
}

// The constructor of a craft slot; no draws.
inline Craft* init_craft_record(Craft* c) {
    *c = Craft{};
    c->scale_target = c->scale = c->scale_base = 1.0f;
    c->scale_step = 0.01f;
    c->rest_rate = 0.003f;
    c->action_duration = -1;
    for (CraftEvent& e : c->events) e = empty_craft_event();
    for (PathKey& k : c->path.keys) {
        k = PathKey{};
        k.values[craft_event_kind_value].i = -1;
    }
    c->path.key_count = -1;
    c->path.values[craft_event_kind_value].i = -1;
    return c;
}
