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
constexpr int32_t craft_recent_positions = 4;  // the ring of positions after the last steps

// What a craft does (Craft::kind, ZoneActor::kind): the populations place kinds 1..5, the ring
// pool kind 7, the emitter and the platforms' rings shots and ring craft; `none` is an empty slot.
enum class CraftKind : int32_t {
    none = 0,
    wanderer = 1,
    beamer = 2,
    absorbable = 3,     // the suck takes it in for wind
    chaser = 4,
    fleer = 5,          // flees the ship; kills craft of other kinds it meets
    attractor = 6,
    platform_ring = 7,  // the zone's ring pool
    shot = 8,
    player_slot = 666,  // the ship's stand-in during its zone's step
};

// How a craft is drawn (Craft::craft_appearance, ZoneActor::appearance). A new look adds its
// number here, its template in the zone population (world/zone_population.cpp) and its arm in
// the craft drawer (objects/craft_drawing.cpp); other numbers draw a plain disc.
enum class CraftLook : int32_t {
    ringed_disc = 1,
    tilted_ring = 2,
    black_disc = 3,
    ends_process = 4,
    impostor = 5,
    sized_impostor = 6,
    branching = 7,
    spiral_sphere = 8,
    arch = 9,
    star = 10,
    ribbons = 11,
    spinning_impostors = 12,
    ribbon_circle = 13,
    radial_rings = 14,  // the strong fleer
};

// What last hit a craft (Craft::hit_type); `none` before any hit.
enum CraftHitType : int32_t {
    craft_hit_none = 0,
    craft_hit_weapon = 1,
    craft_hit_flash = 2,
    craft_hit_suck = 3,
    craft_hit_blow = 4,
};

// Death styles a kill requests of the craft drawer (Craft::death_style).
enum CraftDeathStyle : int32_t {
    craft_death_plain = 0,
    craft_death_ring = 1,
};

// The kind of a craft event (CraftEvent::kind).
enum CraftEventKind : int32_t {
    craft_event_empty = -1,
    craft_event_beam = 1,  // starts a beam action
};

// An action request: a craft's event slot, and the extra block of every path key.
struct CraftEvent {
    uint8_t done;
    uint8_t live;
    int32_t kind;  // a CraftEventKind; the path's keys may hold any value
    int32_t mode;
    int32_t duration;
    Vec2 vector;
};

struct Craft {
    Vec2 recent_positions[craft_recent_positions];
    uint8_t recent_ring_full;
    int32_t recent_ring_index;
    float scale_target;
    float scale;
    float scale_base;
    float scale_step;
    float rest_rate;
    uint8_t scale_hold;
    int32_t craft_appearance;  // a CraftLook
    CraftKind kind;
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
    CraftHitType hit_type;
    uint8_t death_pending;
    int32_t death_length;
    int32_t death_frame;
    CraftDeathStyle death_style;
    uint8_t fan_active;  // the appear effect
    int32_t fan_step;
    int32_t fan_steps;
    uint8_t path_moves_craft;
    uint8_t path_turns_craft;
    uint8_t following_path;
};

// A craft spawn template: what the zone build turns into craft i of its zone.
struct ZoneActor {
    CraftKind kind;
    int32_t respawn_delay;
    uint8_t ring_reserved;
    uint8_t aux_flag;
    int32_t reward_kind;
    uint8_t shows_damage;
    CraftLook appearance;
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
    e.kind = craft_event_empty;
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
