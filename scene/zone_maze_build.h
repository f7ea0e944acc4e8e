// The level build's maze steps of the scene renderer: the zone's colour scheme and grid, the
// maze's display lists (minimap, bridge bodies, pair connectors, edges, crossings, details and
// hub outlines) and the Items along the bridges.
//
// Main thread only, during the level build, with deferred drawing off: the GL calls go straight
// into the display list being compiled. Every random value comes from the random stream in the
// order written here, so the same level code gives the same lists and Items.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "math/vector_math.h"

struct MazeGraph;
struct OutlineSegment;


// ---- Zone maze build steps ------------------------------------------------------------------

// Before the maze layout: counters, widths, arena, and the colour grid in the scheme of the
// zone's style (one draw, then 20,000 draws for styles 1..7, else 30,000).
void begin_zone_maze_build(MazeGraph* maze, const RectRecord& arena, int32_t zone_index);
// Mode 1: two draws per cell (brightness 0.2..1, then one of the three scheme colours);
// other modes: three draws per cell, a random colour. The seed is not used.
void fill_zone_colour_grid(float (*grid)[3], const float scheme[9], int32_t seed, int32_t mode);
// The maze as a unit-square map into maze_minimap_list: hub discs and bridge strokes.
// Exit 9499 when a list is already being compiled.
void build_maze_minimap_list(MazeGraph* maze);
// One bridge edge (entry `index` of a line array) as a wall of quads, with a cap quad and
// posts of one straight and one jittered line each (eight draws per post).
void draw_bridge_wall_strip(OutlineSegment* lines, int32_t index, bool layered, bool cap, bool posts, float h,
                            Vec3 start_colour, Vec3 end_colour);
// Rows of short strokes across the segment p0-p1 along the unit normal n. A segment shorter
// than 1e-7 draws nothing and takes four draws.
// Ramped: one draw for the ramp's direction, four per stroke; strokes at height z, coloured
// by the ramp when colour_flag is set.
void draw_fringe_strokes_ramped(Vec2 p0, Vec2 p1, Vec2 n, float z, float length, float step, float jitter,
                                bool colour_flag, Vec3 colour);
// Tinted: five draws per stroke, strokes at height 0 tinted from grey 0.3 towards the colour.
void draw_fringe_strokes_tinted(Vec2 p0, Vec2 p1, Vec2 n, float length, float step, float jitter, Vec3 colour);

// ---- Maze list build ------------------------------------------------------------------------

// Mode 0 compiles the maze's display lists and places its bridge Items, in the order of the
// steps below; mode 1 is the per-frame draw of the zone pass.
void draw_or_build_zone_maze(MazeGraph* maze, uint8_t mode);

// ---- Maze per-frame draw --------------------------------------------------------------------

// Scene worker, recording, inside the zone's main pass with draw_origin set: revives the
// bridges, hubs and crossings whose timers ran out, culls every element, picks near or far
// lists and detail levels, and records the decoration that changes every frame.
void draw_zone_maze(MazeGraph* maze);

// The steps of the build in their order. The detail lists read the corner tables the edge
// lists fill; every step opens its lists under list_compile_guard (exit 9499).
void build_cached_bridge_lists(MazeGraph* maze);  // only while maze_extras_flag is set
void clear_bridge_corner_tables();
void build_bridge_body_lists(MazeGraph* maze);
void build_pair_connector_lists(MazeGraph* maze);
void build_bridge_edge_lists(MazeGraph* maze);
void build_crossing_lists(MazeGraph* maze);
void build_bridge_detail_lists(MazeGraph* maze);
// Exit 48611 for a live hub that is both a lift stop and bent.
void build_hub_outline_lists(MazeGraph* maze);
void place_bridge_items(MazeGraph* maze);

// One row of upright library objects along an edge segment (its direction is rewritten),
// facing along it, half a unit off the line away from q, appended to the maze's zone.
// Per Item: the seed, the animation phase when coloured, the object, the height when
// random_height is set.
void scatter_items_along_edge(MazeGraph* maze, float spacing, float h, int32_t key, OutlineSegment* edge, Vec2 q,
                              bool coloured, bool grounded, Vec3 colour, int16_t kind, bool random_height,
                              bool second_object, bool second_object_seeded);
