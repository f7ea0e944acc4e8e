// The zone build: from a zone's recipe to a built zone (maze, lift stops, craft, platforms,
// items, markers, landscape, grids, lists) and the level's goal point.
#pragma once

#include <cstdint>

#include "math/rect.h"

struct MazeGraph;
struct World;
struct Zone;
struct ZoneActor;

// The maze list builders of the scene renderer, set by the shell at start-up (the platform
// bodies go through the outline lists' body drawer). Unset, the zone build only resets the
// maze for its build (no colour scheme, no draws) and compiles no maze lists.
struct ZoneListBuilders {
    void (*begin_zone_maze_build)(MazeGraph* graph, const RectRecord& arena, int32_t zone_index);
    void (*draw_or_build_zone_maze)(MazeGraph* graph, uint8_t mode);  // the build passes mode 0
};
extern ZoneListBuilders zone_list_builders;

// Run after each step of a level build with the step's name and its zone (-1 for the level's
// own steps): a benchmark's clock, set by no one in the program.
extern void (*level_build_step_probe)(const char* step, int32_t zone);
inline void mark_level_build_step(const char* step, int32_t zone) {
    if (level_build_step_probe) level_build_step_probe(step, zone);
}

// Builds zones first .. first + count - 1 from their recipes. Exits 118295 (no zones),
// 4433651 (past zone 9), 345 (a layout above 12).
void build_zones(World* w, int32_t first, int32_t count, bool choose_goal, bool reserved_a, bool reserved_b,
                 uint8_t landscape_variant);
// The tail of one zone: craft placed from the templates, the broad-phase grid, the landscape
// with its island platforms, the maze grid and the mask.
void finish_zone_build(Zone* zone, const ZoneActor* templates);
