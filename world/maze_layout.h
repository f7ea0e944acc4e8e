// Laying out a zone's maze: hub placement and linking, the layout generators and the crossing
// split. Main thread, during the level build; every draw comes from the random stream.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "world/maze_graph.h"

// ---- Hubs and links ------------------------------------------------------------------------

// Adds a live hub with a 15-sided outline; returns the slot written. With 99 hubs counted the
// count stays 99 and slot 99 is rewritten.
int32_t add_hub(MazeGraph* graph, Vec2 centre, float radius);
bool test_hub_fits(const MazeGraph& graph, Vec2 point, float radius, float spacing_factor, float half_width);
bool test_bridge_clear_of_hubs(const MazeGraph& graph, Vec2 p, Vec2 q, int32_t a, int32_t b, float half_width);
bool test_bridge_clear_of_crossings(const MazeGraph& graph, Vec2 p, Vec2 q, float half_width);
// Writes the spokes and neighbour entries when the pair may be joined.
bool join_hub_neighbours(MazeGraph* graph, int32_t a, int32_t b);
// Joins hubs a and b by a bridge when every rule allows it; a refusal leaves no trace.
void link_hubs(MazeGraph* graph, int32_t a, int32_t b, float half_width);
// The first live hub of every connected group becomes a lift stop.
void label_hub_components(MazeGraph* graph);
void mark_hub_component(MazeGraph* graph, int32_t hub);
// Directions of live line pairs; a pair with a line shorter than 0.001 dies.
void update_bridge_lines(MazeGraph* graph);
// Hubs without a neighbour stop being live.
void drop_unlinked_hubs(MazeGraph* graph);

// ---- Crossings ------------------------------------------------------------------------------

// Stores the bridge piece a0->a1 / b0->b1, cutting it and the pairs it meets where they cross.
// Pairs skip1..skip3 are not examined. Returns the stored pair's index, or -1 when it was cut.
int32_t split_bridge_at_crossings(MazeGraph* graph, Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1, int32_t skip1,
                                  int32_t skip2, int32_t skip3);

// ---- Sources the generators read --------------------------------------------------------------

// The sampled point-shape store.
struct MazeShapeSource {
    int32_t (*sample_count)();
    int32_t (*point_count)(int32_t shape);
    Vec2 (*point)(int32_t shape, int32_t index);  // x and y of a sample point
    RectRecord (*bounds)(int32_t shape);
};

// One bent curve: 250 arc-length parameters (the first 0) and its cubic Hermite data.
struct MazeCurvePiece {
    const float* arc_params;
    Vec2 p0, p1, m0, m1;
};
// slot = (start direction x 8 + end direction) x 48 + piece; false when the slot has no curve.
struct MazeCurveSource {
    bool (*piece)(int32_t slot, MazeCurvePiece* out);
};

// The model library's store and curve table (tests may point them at fixtures); a
// generator without its source places no hubs (it still draws).
extern const MazeShapeSource* maze_shape_source;
extern const MazeCurveSource* maze_curve_source;

// ---- Generators --------------------------------------------------------------------------------

void layout_hubs_on_shape(MazeGraph* graph, RectRecord rect, int32_t shape_key, int32_t n, float r, float w,
                          bool mirror);
void layout_hubs_random_walk(MazeGraph* graph, float r, int32_t n, float w);
void layout_hubs_mirrored_halves(MazeGraph* graph, int32_t n, float r, float w);
void layout_hubs_shape_and_mirror(MazeGraph* graph, int32_t n, float r, float w);
void layout_hubs_along_curves(MazeGraph* graph, float r, int32_t n, float w);
// The zone build's choice by layout kind (5, 6, 8, 9 or 12; any other lays out nothing), with
// the hub radius and bridge half-width of the graph's settings, over its arena. Kind 5 draws its
// shape key first; kinds 8 and 9 take one draw that they do not use.
void lay_out_maze_by_kind(MazeGraph* graph, int32_t kind, int32_t hub_target);

// The Hermite point of a curve piece at t (x and y).
Vec2 evaluate_curve_piece(const MazeCurvePiece& piece, float t);
