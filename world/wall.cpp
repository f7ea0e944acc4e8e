/*
 * Resets a wall and takes three draws: the first is the seed and first code part, each part draw %
 * 3 + 1.
 */
#include "world/wall.h"

#include "math/random_stream.h"

Wall* init_wall(Wall* wall) {
    *wall = Wall{};
    const int32_t a = take_random_int();
    wall->seed = a;
    wall->code[0] = a % 3 + 1;
    wall->code[1] = take_random_int() % 3 + 1;
    wall->code[2] = take_random_int() % 3 + 1;
    return wall;
}
