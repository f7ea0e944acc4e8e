// The zone record as far as the landscape build reads and writes it: the header, the maze, the
// platforms and the landscape, and the level-wide values the landscape build takes from the
// level build.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "world/maze_graph.h"
#include "world/platform_record.h"

struct Landscape;

struct ZoneHeader {
    int32_t seed;  // 1..32767
    int32_t aux_seed;
    float base_height;
    float height_scale;
    int32_t zone_index;
    int32_t decoration_kind;
    uint32_t landscape_textures[4];
    uint32_t mask_list;
    int32_t decoration_cycle;
    uint8_t mask_overlay;
    int32_t mask_overlay_orientation;  // 1..3 with the overlay
    uint8_t swirl_enabled;
    uint8_t radial_enabled;
    float arena_radius;
    uint8_t respawn_dead_craft;
    uint8_t has_maze_grid;
    uint8_t has_landscape;
    uint8_t landscape_variant;
    uint8_t small_craft;
    float arena_centre[2];
    RectRecord arena_rect;
    float origin[3];
    uint8_t near_respawn_enabled;
    float near_respawn_chance;
    int32_t near_respawn_count;
    int32_t near_respawn_radius;
    int32_t ring_fire_period;
    int32_t craft_respawn_delay;
    uint8_t hub_feature_flag;
};

constexpr int32_t zone_platform_capacity = 400;

struct Zone {
    ZoneHeader header;
    MazeGraph maze;
    Landscape* landscape;  // owned; null until the landscape build
    Platform platforms[zone_platform_capacity];
    int32_t platform_count;
};

// Level-wide values the level build writes: the largest island that may be textured (cells,
// exclusive) and the largest flood fill that is not kept as an island; the random clearings and
// lines of the flattening.
extern int32_t island_size_limits[2];
extern int32_t flatten_clearing_count;
extern int32_t flatten_line_count;
