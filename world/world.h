// The static game state: the World record and the program-wide values kept beside it. A plain
// record header: the generators, the drawers and the game frame read it; the level build
// resets it piecewise.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "math/key_path.h"
#include "math/vector_math.h"
#include "world/craft_records.h"
#include "world/zone_recipes.h"

struct Zone;

constexpr int32_t world_grid_side = 128;
constexpr int32_t lift_capacity = 100;
constexpr int32_t lift_count_limit = 99;
constexpr int32_t lift_stop_count = 10;
constexpr int32_t target_marker_capacity = 100;
constexpr int32_t mark_ring_slots = 400;
constexpr int32_t ship_trail_length = 250;

struct ShipTrailPoint {
    float x, y;
    float colour[3];
};

// Gauge flashes: frame numbers up to which a gain or a loss shows.
enum ShipFlash : int32_t {
    flash_health_gain,
    flash_health_loss,
    flash_bombs_gain,
    flash_bombs_loss,
    flash_wind_gain,
    flash_wind_loss,
    ship_flash_count,
};

// The player's ship in four parts, each reset as a whole where play resets it.
// Where the ship is and how it moves: its pose, its motion, its zone, a lift ride and the trail.
struct ShipPose {
    Vec2 ship_position;
    float ship_height = 0.0f;
    Vec2 ship_velocity;
    Vec2 ship_impulse;
    Vec2 ship_heading;
    Vec2 ship_previous_heading;
    float vertical_speed = 0.0f;
    float ship_radius = 0.0f;
    float ground_factor = 0.0f;
    float tilt_axis[3] = {};
    float tilt_angle = 0.0f;
    int32_t ship_zone = 0;
    int32_t previous_zone = 0;
    uint8_t in_zone_frame = 0;
    uint8_t turbo = 0, turbo_reverse = 0;
    uint8_t airborne = 0;
    uint8_t riding = 0;
    uint8_t ship_move_in_progress = 0;
    KeyPath path;
    Vec3 previous_path_position;
    ShipTrailPoint trail[ship_trail_length] = {};
    int32_t trail_cursor = 0;
    // Player overlay: the tilt of the last four frames, slot frame_counter & 3.
    float tilt_axis_history[4][3] = {};
    float tilt_angle_history[4] = {};
};

// What holds the ship up, and what it touched this frame.
struct ShipSupport {
    float ground_height = 0.0f;
    uint8_t supported = 0;
    uint8_t ground_blocked = 0;
    uint8_t over_floor = 0;
    uint8_t on_island = 0;
    uint8_t on_bridge_or_hub = 0;
    int32_t bridge_index = -1;
    int32_t hub_index = -1;
    int32_t island_index = -1;
    uint8_t wall_contact_pending = 0;
    uint8_t platform_contact_pending = 0;
    int32_t contact_platform = 0, contact_platform_segment = 0;
    int32_t contact_wall = 0, contact_wall_segment = 0;
    int32_t contact_zone = 0;
};

// What the HUD shows: the stores, the upgrades, the flashes of gains and losses, the hurt fan.
struct ShipGauges {
    int32_t bombs = 0, bombs_max = 0;
    int32_t health_max = 0, health = 0;
    int32_t wind_max = 0, wind = 0;
    int32_t upgrades[3][3] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};  // per triple: counter, limit, level
    uint32_t flash_timers[ship_flash_count] = {};
    uint8_t fan_effect_active = 0;
    int32_t fan_effect_kind = 0, fan_effect_frame = 0, fan_effect_length = 0;
    uint8_t powered = 0;
    uint32_t powered_end_frame = 0;
};

// The weapons: the lazer and its aim, the suck and the blow, the emitter's shots.
struct ShipWeapons {
    int32_t ship_weapon = 0;  // 0 lazer, 1 emitter
    float lazer_range = 1000.0f;
    uint8_t lazer_hit = 0;
    int32_t lazer_damage = 10;
    float free_lazer_length = 1000.0f;
    float spread_lengths[7] = {};
    float hit_distance = 0.0f;
    uint8_t previous_aim_valid = 0;
    Vec2 previous_aim_vector;
    Vec2 previous_aim_origin;
    float previous_aim_height = 0.0f;
    float previous_aim_vertical = 0.0f;
    float blow_radius = 500.0f, blow_strength = 1000.0f;
    float suck_radius = 500.0f, suck_strength = 100.0f;
    int32_t lazer_frame = 0, suck_frame = 0, blow_frame = 0;
    uint32_t next_shot_frame = 0;
    uint8_t lazer_active = 0, suck_active = 0, blow_active = 0;
    Vec3 aim_ray_origin, aim_ray_direction;
    int32_t lazer_action_type = 0;
};

struct PlayerShip {
    ShipPose pose;
    ShipSupport support;
    ShipGauges gauges;
    ShipWeapons weapons;
};

struct LiftStop {
    uint8_t valid;
    float point[3];  // zone-local in the stop's zone
    float radius;
    int32_t owner;   // the hub, -1 none
};

// Stop i of a lift is its place in zone i.
struct Lift {
    KeyPath path;
    float from_point[3];
    float to_point[3];
    int32_t target_stop;
    float to_radius;
    float from_radius;
    uint8_t moving;
    int32_t current_stop;
    float radius;
    uint8_t in_use;
    int32_t colour_seed;
    LiftStop stops[lift_stop_count];
};

struct TargetMarker {
    int32_t zone;
    int32_t hub;
    int32_t kind;
    float scale;
    float position[3];
    uint8_t active;
};

struct Goal {
    float position[2];
    float radius;  // 20..50 once chosen
    float height;
    int32_t zone;
    uint8_t valid;
};

struct MarkEntry {
    uint8_t in_use;
    uint8_t keyed;
    int32_t kind;
    int32_t seed;
    float position[3];
    float scale[3];
    float size;
    int32_t stage;
    int32_t stage_limit;
    int32_t key;
    Zone* zone;
    uint8_t size_class;
};

// Per zone, a ring of 400 marks; keyed marks are also listed by key.
struct MarkRing {
    int32_t keyed_counts[zone_count];
    MarkEntry entries[zone_count][mark_ring_slots];
    int32_t next_slots[zone_count];
    std::multimap<int32_t, int32_t> key_indexes[zone_count];
    int32_t mark_blob_lists[8][32];
    int32_t curve_blob_lists[8][256];  // the landscape's markers reach past 32
    MarkEntry mark_template;
};

constexpr int32_t creature_capacity = 100;
constexpr int32_t creature_program_cells = 20;

struct Creature {
    uint8_t active;
    int32_t cell;  // the program cell it runs next
    float points[8][3];
    // particles
    float centre[3] = {};  // the point particle kinds 14, 15 and 31 stand at; the origin until a step moves it
};

// The creatures the simulation worker animates each frame: a header of eight points (the
// ship's position and heading, alternately), their programs and the creatures.
struct CreatureSet {
    float header[8][3];
    int32_t programs[creature_capacity][creature_program_cells];
    Creature creatures[creature_capacity];
};

// The camera's view types (`camera_type`), by what the view shows. A World starts with
// `start` (no view of its own: the camera loads the identity); `none` is only ever saved.
enum class CameraType : int32_t {
    none = 0,
    start = 1,
    high_chase = 4,      // smoothed from call to call, as are the two below
    low_chase = 5,
    very_low_chase = 6,  // the view of a holding bridge
    turning_down = 7,    // straight down, turning with the ship (a fly-over of kind 1)
    behind_down = 8,     // steeply down from just behind (the other fly-overs)
    top_view = 10,
};

// How a level is played (`game_mode`): hit the targets and reach the goal, or clear the
// infected islands. Every level build sets the infection mode.
enum class GameMode : int16_t {
    goal = 0,
    infection = 1,
};

struct World {
    uint8_t camera_hold;
    uint8_t culling_off;
    float draw_origin[3];
    uint8_t draw_origin_set;
    CameraType camera_type;
    CameraType saved_camera_type;
    std::set<int32_t> picked_keys;
    uint8_t ship_outside_zones;
    uint8_t ship_was_outside_zones;
    uint8_t ship_frozen;
    int32_t held_bridge;
    int32_t held_bridge_zone;
    int32_t last_lift_zone;
    float flyover_saved_position[2];
    float flyover_saved_height;
    int32_t flyover_saved_zone;
    int32_t flyover_target_states[3];
    int32_t flyover_kind;
    uint8_t camera_held_by_bridge;
    int32_t world_type;
    float world_tint[3];
    uint8_t welcome_shown;
    uint32_t welcome_end_frame;
    uint8_t game_over_shown;
    uint32_t game_over_end_frame;
    uint8_t point_force_active;
    float point_force_position[2];
    float lowest_zone_base;
    RectRecord world_rectangle;

    int32_t zone_cell_table[world_grid_side][world_grid_side];  // [column][row], -1 none
    int32_t pending_cells[zone_count][2];
    ZoneParams zone_params[zone_count];
    float fog_colour[4];
    float fog_start, fog_end, fog_density;
    ZoneState zone_states[zone_count];
    Zone* zone_slots[zone_count];
    PlayerShip ship;
    Lift lifts[lift_capacity];
    int32_t lift_count;
    int32_t target_marker_count;
    TargetMarker target_markers[target_marker_capacity];
    // frame
    CreatureSet creature_set;
    int32_t infection_candidates;
    int32_t infections_destroyed;
    int32_t infections_target;
    int32_t bridge_blast_base;
    int32_t wind_absorb_base;
    float actor_chance_base;  // the strong-craft base chance
    Goal goal;
    ZoneActor zone_actors[zone_count][zone_actor_limit];
    int32_t difficulty_values[difficulty_value_count];
    MarkRing mark_ring;
};

extern World world;
// The address of the one World, for threads and callbacks.
extern World* world_ref;

// Program-wide values of the game, beside the World.
extern int32_t level;
extern GameMode game_mode;
extern uint32_t frame_counter;    // game frames since the level build or a restart
extern uint8_t game_paused;       // the pause key's toggle: the ship is frozen
extern uint32_t pause_holdoff_frame;  // P resumes only once frame_counter has passed it
extern uint8_t restart_request;   // the game-over banner ran out: run_frame restarts

// camera
// The last view: its eye and target (distance culling, level of detail, picking), and the
// eye and target that the high chase last loaded (its view hold; never reset).
extern Vec3 eye_position;
extern Vec3 look_at_point;
extern Vec3 last_view_eye;
extern Vec3 last_view_target;

// The program's records, first of all at start-up, in this order: the World (its lifts' and
// marks' seeds draw from the generator as the thread starts it), then the model library
// (which seeds the generator with 1 for its table). Each is released at exit.
void construct_program_records();
// The first of the two steps alone.
void construct_program_world();

// Construction of the World and of the records in it (the lifts' colour seeds and the marks'
// seeds are draws).
World* construct_world(World* w);
PlayerShip* init_player_ship(PlayerShip* ship);
Lift* init_lift(Lift* lift);
void construct_mark_rings(MarkRing* ring);
// Every creature inactive, the header and the programs cleared.
void construct_creature_set(CreatureSet* set);
// One frame of the active creatures (simulation worker); `every50` on every 50th frame.
void animate_creature_set(CreatureSet* set, bool every50);
// Empties every zone's ring; the seeds stay.
void reset_mark_rings(MarkRing* ring);
// Process exit: erases the key indexes.
void destroy_mark_rings(MarkRing* ring);
