// The recipe of each zone (which maze, how many craft, markers and platforms, how high the
// ground rises), the per-zone play state beside it, and the level-wide settings of the two
// world types.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "world/maze_settings.h"

struct World;

struct ZoneParams {
    float origin[3];
    uint8_t has_maze_grid;
    uint8_t has_landscape;
    uint8_t respawn_dead_craft;
    int32_t population_kind;
    int32_t decoration_kind;
    int32_t maze_layout;
    int32_t zone_style;
    int32_t spawner_kind;
    int32_t actor_count;
    int32_t counter_marker_count;
    int32_t bomb_marker_count;
    // Platforms of each pad type to try; the zone build places the emitter and guarded pads.
    int32_t sphere_pad_count;
    int32_t emitter_pad_count;
    int32_t shell_pad_count;
    int32_t guarded_pad_count;
    RectRecord arena_rect;
    float base_height;
    float height_scale;
    int32_t hub_mode;
    int32_t hub_count;
    MazeSettings maze_settings;
};

struct ZoneState {
    float base_height = 0.0f;
    uint8_t active = 0;
    int32_t build_state = 2;  // 2 after a reset, 1 once built
    uint8_t craft_maze_collision = 0;
    uint8_t shown = 0;
    uint8_t holds_player = 0;
    float arena_radius = 0.0f;
    RectRecord arena_rect{};
    int32_t zone_style = 0;
};

// The fragment program's `prog` selectors of one zone.
struct ZoneShaderRow {
    int32_t maze_prog;
    int32_t platform_prog;
    int32_t zone_prog;
    int32_t platform_detail_prog;
};

constexpr int32_t zone_count = 10;
constexpr int32_t difficulty_value_count = 9;
constexpr int32_t world_type_even = 10;
constexpr int32_t world_type_odd = 11;
constexpr int32_t recipe_hub_mode = 3;

extern ZoneShaderRow zone_shader_table[zone_count];
// Selections of the current world type read by the renderers (the base and the worker's
// `prog` values are the GL layer's current_shader_state).
extern int32_t flatten_clearing_count;
extern int32_t flatten_line_count;
extern uint8_t maze_extras_flag;
// The maze's effect programs come from the second bank (100 + ...) while set; the world type
// settings clear it, as neither world type takes that bank.
extern uint8_t bridge_program_bank_flag;
// An island can get its own texture below the first count; a fill of the second or fewer is
// no island.
extern int32_t island_size_limits[2];

// Clears every selector of the ten rows (program start).
void init_zone_shader_table();

// Recipe zero, its maze settings initialised (their draws), then the template's extra bridge
// decoration draw. Resets the zone's state.
void reset_zone_recipe(World* w, int32_t k);
void reset_zone_state(ZoneState* state);
// The nine difficulty values of the current level.
void write_difficulty_values(World* w);
// The world type's selections, world rectangle and lifts' speed value (returned).
float apply_world_type_settings(World* w);
// Fills recipe k of the current world type with its draws; returns the landscape variant the
// zone build gets.
uint8_t fill_zone_recipe(World* w, int32_t k);

// Two draws.
int32_t pick_actor_count(const World* w);
// draw mod a, b, c into the type 7, 5 and 6 counts; a bound of 0 or less writes 0, no draw.
void pick_zone_variants(ZoneParams* params, int32_t a, int32_t b, int32_t c);
// Counts the textured islands that carry an infected platform.
void count_infection_target(World* w);
