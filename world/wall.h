// Free-standing walls of a zone. No level build makes one, but every zone initialises 25, and
// their draws are part of the build's sequence.
#pragma once

#include <cstdint>

#include "world/outline.h"

constexpr int32_t wall_segment_capacity = 50;
constexpr int32_t wall_post_capacity = 100;

struct Wall {
    uint8_t open = 0;  // the wall is down
    int32_t segment_count = 0;
    int32_t post_count = 0;
    float height = 0.0f;
    int32_t code[3] = {0, 0, 0};  // each 1..3
    int32_t seed = 0;
    OutlineSegment segments[wall_segment_capacity] = {};
    Vec2 posts[wall_post_capacity] = {};
};

// Three draws: the seed (and first code part), then the other two code parts.
Wall* init_wall(Wall* wall);
