// Zone-side state of the maze and platform list builders.
#include "world/maze_build_state.h"

#include <algorithm>

#include "math/random_stream.h"

ZoneMazeSide zone_maze_sides[maze_zone_count];
float world_tint[3] = {0.0f, 0.0f, 0.0f};
float fog_colour[3] = {0.0f, 0.0f, 0.0f};
uint8_t maze_extras_flag = 0;

void (*begin_zone_maze_build_hook)(MazeGraph*, const RectRecord&, int32_t) = nullptr;
void (*draw_or_build_zone_maze_hook)(MazeGraph*, uint8_t) = nullptr;

Item* init_item(Item* item) {
    *item = Item{};
    item->radius = -1.0f;
    item->object_group = -1;
    item->object_index = -1;
    item->id = -1;
    item->draw_kind = 0;
    item->grid_cell = 9999;
    item->seed = std::clamp(take_random_int(), 1, 32767);
    return item;
}

const ZoneMazeSide& zone_side_of(int32_t zone_index) {
    static const ZoneMazeSide empty{};
    return zone_index >= 0 && zone_index < maze_zone_count ? zone_maze_sides[zone_index] : empty;
}

bool append_zone_item(int32_t zone_index, const Item& item) {
    if (zone_index < 0 || zone_index >= maze_zone_count) return false;
    ZoneMazeSide& z = zone_maze_sides[zone_index];
    if (!z.items || z.item_count >= zone_item_capacity) return false;
    z.items[z.item_count++] = item;
    return true;
}
