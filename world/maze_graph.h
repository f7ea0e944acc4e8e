// The maze of a zone: round hubs joined by bridges, each bridge drawn and collided as two edge
// lines, crossings where bridges meet, and the damage effects on each bridge.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "world/maze_settings.h"
#include "world/outline.h"

constexpr int32_t hub_slot_capacity = 100;
constexpr int32_t hub_count_limit = 99;
constexpr int32_t hub_link_capacity = 10;  // spokes, neighbours and bridge ids per hub
constexpr int32_t bridge_capacity = 4000;
constexpr int32_t bridge_line_count_limit = 3998;
constexpr int32_t crossing_capacity = 3000;
constexpr int32_t damage_effect_capacity = 25;
constexpr int32_t hub_links_limit = 75;
constexpr int32_t colour_grid_side = 100;

struct Hub {
    OutlineSegment spokes[hub_link_capacity] = {};  // per neighbour, pointing into this hub; live 1
    int16_t neighbours[hub_link_capacity] = {};
    int16_t bridge_ids[hub_link_capacity] = {};
    int16_t bridge_total = 0;
    int16_t neighbour_total = 0;
    Vec2 centre{};
    float radius = 50.0f;
    float height = 0.0f;
    float bound_radius = 50.0f;
    uint8_t live = 0;
    uint8_t visited = 0;
    uint8_t rim_open = 0;
    uint8_t firm_floor = 0;
    uint8_t lift_stop = 0;
    int32_t component = 0;
    uint8_t bent = 0;
    uint8_t marks_flag = 0;  // set by the maze list build on every live hub
    // maze drawing: culling, picking, dressing and revival of the per-frame draw (the hub is
    // culled at its height with its bound radius)
    uint8_t culled = 0;
    // Skips the element for one drawn frame when set. Nothing sets it: the view-ray pick names
    // what it picks in World::picked_keys, which the item drawer reads.
    uint8_t view_picked = 0;
    uint8_t ring_flag = 0;
    uint8_t grid_flag = 0;
    uint8_t pulse_flag = 0;
    uint8_t disc_flag = 0;
    int16_t feature_selectors[3] = {0, 0, 0};
    float disc_colour[3] = {0.0f, 0.0f, 0.0f};
    uint8_t down = 0;  // blown down until frame_counter passes revive_frame
    uint8_t revived = 0;
    uint8_t blocked = 0;
    int32_t revive_frame = 0;
    // coded hubs
    int32_t kind = 0;  // only kind 1 opens
    uint8_t coded = 0;
    int16_t code[3] = {0, 0, 0};  // each 1..3
    uint8_t destroyed = 0;  // blown down by a bomb: its rim no longer repels craft
};

// Kinds of DamageEffect.
enum DamageEffectKind : int32_t {
    damage_hit_mark = 0,
    damage_gate_standing = 1,
    damage_gate_kind2 = 2,
    damage_gate_kind3 = 3,
    damage_edge_ribbon = 4,
};

struct DamageEffect {
    uint8_t active;
    int32_t kind;
    int32_t frame;
    int32_t period;
    Vec3 position;
    Vec3 scale;
    Vec3 axis;
    float angle;
    int32_t seed;
};

struct Bridge {
    int32_t id = 0;
    uint8_t live = 0;
    uint8_t conveyor = 0;
    uint8_t same_direction = 0;
    uint8_t gated = 0;
    uint8_t gate_moves = 0;
    int32_t gate_kind = 0;
    uint8_t destroyed = 0;
    int32_t revive_frame = 0;
    uint8_t revived = 0;
    Vec2 gate_travel{};
    int32_t carry_stamp = 0;
    int32_t list_ids[7] = {-1, -1, -1, -1, -1, -1, -1};  // -1 = none
    int32_t decor_kind = 0;
    int32_t hit_points = 500;
    float bound_radius = 1.0f;
    int32_t max_hit_points = 500;
    Vec2 midpoint{};
    float height = 0.0f;
    int32_t seed = 0;
    uint8_t ends_free = 1;
    uint8_t one_end = 0;
    int32_t first_hub = -1;
    uint8_t both_ends = 0;
    int32_t hub_a = -1;
    int32_t hub_b = -1;
    uint8_t firm_floor = 0;
    uint8_t paired = 0;
    int16_t partner = -1;  // the paired bridge, -1 = none
    uint8_t drawable = 0;  // has an edge list
    uint8_t hold_camera = 0;  // goal mode: standing on it holds the camera (type 6)
    Vec3 pair_centre{};  // bounding sphere of the pair connector's top
    float pair_radius = 0.0f;
    DamageEffect effects[damage_effect_capacity] = {};
    int32_t effect_count = 0;
    // maze drawing: light, picking, level of detail and culling of the per-frame draw
    uint8_t lit = 0;
    // Skips the element for one drawn frame when set. Nothing sets it: the view-ray pick names
    // what it picks in World::picked_keys, which the item drawer reads.
    uint8_t view_picked = 0;
    int32_t lod_class = 0;
    uint8_t culled = 0;
};

struct Crossing {
    int32_t list_id = -1;  // -1 = none
    uint8_t three_corners = 0;
    uint8_t live = 0;
    Vec2 corners[4] = {};
    uint8_t drawn = 0;  // the list is drawn; set when it is compiled
    uint8_t state = 0;
    // a crossing blown down by a bomb is pending; it is revealed once frame_counter passes
    // reveal_frame
    uint8_t pending = 0;
    int32_t reveal_frame = 0;
};

struct MazeGraph {
    int32_t zone_index;
    int32_t hub_count;
    int32_t crossing_count;
    MazeSettings settings;
    Crossing crossings[crossing_capacity];
    Outline hub_outlines[hub_slot_capacity];
    Hub hubs[hub_slot_capacity];
    int32_t component_count;
    int32_t collision_stamp;
    float half_width;
    float hub_radius;
    float wide_search_width;  // 4 x half_width, set when a maze build starts
    int32_t line_count;
    uint8_t walls_a;
    OutlineSegment lines_a[bridge_capacity];
    int32_t line_count_b;
    uint8_t walls_b;
    OutlineSegment lines_b[bridge_capacity];
    Bridge bridges[bridge_capacity];
    int32_t bridge_count;
    int32_t live_bridge_count;
    int32_t maze_list;          // -1 = none
    int32_t maze_minimap_list;  // from glGenLists at construction
    RectRecord arena;
    float zone_colour_grid[colour_grid_side * colour_grid_side][3];
    int32_t link_count;
};

// One draw.
Hub* init_hub(Hub* hub);
// 26 draws: one seed per damage effect, then the bridge seed; a new object id. hold_camera and
// the drawing fields keep their values.
Bridge* init_bridge(Bridge* bridge);

// The records of construct_maze_graph without its display list: 104,201 draws, no GL.
MazeGraph* init_maze_graph_records(MazeGraph* graph);
// init_maze_graph_records, then maze_minimap_list = glGenLists(1). Main thread, GL current.
MazeGraph* construct_maze_graph(MazeGraph* graph);

// The start of a zone's maze build: zone index, arena, counters cleared, widths and radius from
// the settings, walls on, no maze list.
void reset_maze_for_build(MazeGraph* graph, const RectRecord& arena, int32_t zone_index);

// Removes the hit marks of a destroyed bridge (one draw each); gates and ribbons stay.
void prune_damage_effects(Bridge* bridge);

// The display lists delete_maze_graph_lists frees, in its order; returns their number.
// `out` holds room for every list a maze can own.
constexpr int32_t maze_graph_list_capacity =
    2 + bridge_capacity * 7 + hub_slot_capacity * 7 + crossing_capacity;
int32_t collect_maze_graph_lists(const MazeGraph& graph, int32_t* out);
// Zone teardown, main thread with GL current.
void delete_maze_graph_lists(MazeGraph* graph);

// Centre of a crossing (mean of its three or four corners) and its reach (largest corner
// distance from that centre).
float measure_crossing_reach(const Crossing& crossing, Vec2* centre);
