/*
 * init_maze_settings resets the record to its defaults, keeping three fields read before the
 * reset, then fills all three hub_grey channels from one unit draw.
 */
#include "world/maze_settings.h"

#include "math/random_stream.h"

MazeSettings* init_maze_settings(MazeSettings* s) {
    const float half_width = s->bridge_half_width;
    const uint8_t rim_on = s->hub_rim_on;
    const float rim_chance = s->hub_rim_chance;
    *s = MazeSettings{};
    s->bridge_half_width = half_width;
    s->hub_rim_on = rim_on;
    s->hub_rim_chance = rim_chance;
    const float grey = take_random_unit();
    s->hub_grey[0] = s->hub_grey[1] = s->hub_grey[2] = grey;
    return s;
}
