// What the maze and platform list builders read and write of a zone beyond its MazeGraph:
// per zone index its style, textures and item store; the level's tint, fog colour and
// bridge-effects switch; the Item record; and the hooks through which the zone build reaches
// the list builders of the scene renderer above this folder.
#pragma once

#include <cstdint>

#include "math/rect.h"

struct MazeGraph;

constexpr int32_t zone_item_capacity = 50000;
constexpr int32_t maze_zone_count = 10;

// A placed library object or floor quad of a zone.
struct Item {
    float position[3];       // zone-local; z above the zone's base height
    float rotation_axis[3];
    float copy_offset[3];    // the copy's offset (draw_copy), or the item's normal
    float rotation_angle;    // degrees, applied when rotate is set
    RectRecord corners;      // the object's bounds, or a floor quad's corners
    float radius;
    int16_t object_group;
    int16_t object_index;
    int32_t seed;
    int32_t id;              // the owner's id for the rows of the list builds
    float colour[3];
    float scale[3];
    uint8_t use_colour;
    uint8_t draw_copy;
    uint8_t copy_composite;
    uint8_t rotate;
    uint8_t flag_byte;
    uint8_t lod_bias;
    uint8_t visible;
    int32_t anim_step;
    int32_t anim_period;
    int16_t draw_kind;
    int16_t grid_cell;       // 9999 until binned
};

// One draw for the seed, clamped to 1..32767; radius -1, group, index and id -1, cell 9999.
Item* init_item(Item* item);

struct ZoneMazeSide {
    MazeGraph* maze;                      // the zone's maze (colour grid)
    int32_t zone_style;                   // picks the colour scheme
    int32_t zone_texture;                 // the second of the zone header's textures
    const int32_t* island_texture_names;  // the landscape's; null without one
    int32_t island_texture_count;
    Item* items;                          // zone_item_capacity records
    int32_t item_count;
};
extern ZoneMazeSide zone_maze_sides[maze_zone_count];
// The side of a zone index; an index outside the ten reads an empty side.
const ZoneMazeSide& zone_side_of(int32_t zone_index);

// False, and nothing stored, when the zone has no store or holds zone_item_capacity items.
bool append_zone_item(int32_t zone_index, const Item& item);

// Level-wide values the builders read (black at present; the switch by world type).
extern float world_tint[3];
extern float fog_colour[3];
extern uint8_t maze_extras_flag;

// Set by the shell at start-up; without them the zone build draws nothing for its maze.
extern void (*begin_zone_maze_build_hook)(MazeGraph* maze, const RectRecord& arena, int32_t zone_index);
extern void (*draw_or_build_zone_maze_hook)(MazeGraph* maze, uint8_t mode);
