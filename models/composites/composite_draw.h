// Drawing calls of the composite lists built from library objects on the first frame. Each
// works in both modes of the GL command layer unless it says otherwise.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "math/vector_math.h"
#include "models/model_library.h"

// ---- Mirrored objects ---------------------------------------------------------------------
// Calls tile variant mod 150 at level 0..7 (clamped): the plain bank, or the coloured bank
// after set_gl_color(colour x scale). Callers pass variant >= 0.
void draw_mirrored_object(const ModelLibrary* lib, int32_t variant, int32_t level, bool coloured,
                          const float colour[3], float scale);

// ---- Trails, scatters and swarms ----------------------------------------------------------
struct TrailWalk {
    int32_t count;         // steps, clamped to 0..10,000
    int32_t group;         // library group of the objects
    float size;            // object width and height
    bool use_random;       // steps from the random stream, else from the seeded table
    int32_t seed;          // seeded mode: the first key
    bool clamp;            // keep the walk in -0.5 .. 0.5
    Vec2 start;
    bool sparse_flips;     // only steps whose flip draw is a multiple of flip_divisor turn
    int32_t flip_divisor;  // nonzero when sparse_flips is set
    bool objects_after;    // centre the walk on its box, then place the objects
    bool colour_line;
    Vec3 colour;           // the line's colour when colour_line is set
};
// Draws one walk (a line strip and an object at impostor level 1 per step) and writes its
// bounds. The line strip goes to GL directly, only on the GL thread; it is never recorded.
// Uses the library's one scratch path: one walk at a time.
void draw_object_trail_path(ModelLibrary* lib, const TrailWalk& walk, RectRecord* bounds);
// Calls trail (set mod 5, item mod 40) scaled to fill -0.5 .. 0.5. Callers pass set, item >= 0.
void draw_object_trail(const ModelLibrary* lib, int32_t set, int32_t item);
// count objects at seeded offsets: the same seed gives the same scatter. No draws.
void draw_object_scatter(const ModelLibrary* lib, int32_t count, int32_t style, int32_t group, float size,
                         int32_t seed);

// Row and column counters of the swarm reads; draw_object_swarm advances both by 9 per object.
extern uint32_t swarm_key_counters[2];
// count objects of size 0.3 at seeded offsets, each turned about its own seeded axis.
void draw_object_swarm(const ModelLibrary* lib, int32_t count, int32_t style, int32_t group);

// ---- Pieces and ribbons -------------------------------------------------------------------
// Eight piece lists as rungs from edge r -> p to edge s -> q; level and group clamped to 0..6.
void draw_piece_chain(const ModelLibrary* lib, Vec2 p, Vec2 q, Vec2 r, Vec2 s, int32_t level, int32_t group,
                      int32_t seed);

// ---- Spiral clusters ----------------------------------------------------------------------
// 76 library objects of width x height along eight turns of a helix of radius 0.5 rising by
// about 1, each turned about a seeded axis; objects and turns keyed from seed.
void draw_spiral_cluster(const ModelLibrary* lib, int32_t group, int32_t style, int32_t seed, float width,
                         float height);

// ---- Branching structures -----------------------------------------------------------------
struct BranchStyle {
    bool no_decorations;
    int32_t max_depth;
    int32_t count;  // siblings per level
    float turn_angle;
    Vec3 turn_axis;
    bool ribbons;   // quads 0.01 wide and two library objects per branch end, else lines
    Vec3 object_colour;
    bool repick_group;
};
// Draws `count` branches from position, then their children down to max_depth. position's z
// is held to -1..1 in place; the two colours are darkened in place as siblings are drawn;
// with repick_group the object group is drawn anew at every branch end. Branches go to GL
// directly: compile on the GL thread.
void draw_branching_structure(const ModelLibrary* lib, Vec3* position, float length, Vec3 decor_scale,
                              int32_t depth, const BranchStyle& style, Vec3* branch_colour, Vec3* disc_colour,
                              int32_t object_group);
