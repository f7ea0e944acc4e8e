// Craft against the maze of their zone: what carries them (bridge, hub, crossing, island),
// the pushes away from bridge edges, hub rims and platform outlines, moving bridges, and the
// walls that cut a planned move short.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Craft;
struct MazeGraph;
struct Outline;
struct OutlineSegment;
struct Zone;

// Support and pushes of every craft of the zone (with `single`, only `start`); the outs (may
// be null) receive what carries the start craft. `test_only` finds support without pushing;
// `require_flags` counts only firm bridges and hubs; `off_level` treats every craft as off
// the maze's level.
void collide_craft_with_maze(MazeGraph* graph, Zone* zone, int32_t start, bool with_player, bool push_player,
                             int32_t* bridge, int32_t* hub, int32_t* island, bool single, bool test_only,
                             bool skip_landscape, bool require_flags, bool off_level);
// Shortens `move` at the first wall, bridge edge, hub rim or platform outline it would cross;
// `hit` tells whether any did.
void move_craft_with_walls(Craft* craft, Zone* zone, Vec2* move, bool* hit);
// Pushes the craft off a bridge edge it touches; a fast approach is an impact, with the
// velocity's part along the edge's normal and the contact point.
void steer_craft_around_segment(Craft* craft, bool* impact, Vec2* impact_vector, Vec2* contact,
                                OutlineSegment* segment);
// Pushes the craft off one segment of a hub or platform outline.
void repel_craft_from_outline_segment(Outline* outline, Craft* craft, int32_t segment);
