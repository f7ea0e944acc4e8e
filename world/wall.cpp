#include "world/wall.h"

#include "math/random_stream.h"

Wall* init_wall(Wall* wall) {
    for (OutlineSegment& s : wall->segments) s = OutlineSegment{};
    for (Vec2& p : wall->posts) p = Vec2{};
    const int32_t a = take_random_int();
    wall->seed = a;
    wall->open = 0;
    wall->segment_count = 0;
    wall->post_count = 0;
    wall->height = 0.0f;
    wall->code[0] = a % 3 + 1;
    wall->code[1] = take_random_int() % 3 + 1;
    wall->code[2] = take_random_int() % 3 + 1;
    return wall;
}
