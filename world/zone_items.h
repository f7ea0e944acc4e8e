// The items of a zone: library objects and flat quads scattered over it, with no behaviour of
// their own, and the 32 x 32 grid that bins them for drawing.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "math/vector_math.h"

struct Zone;

constexpr int32_t item_capacity = 50000;
constexpr int16_t item_unbinned = 9999;
constexpr int16_t item_kind_debris = 9;
constexpr int16_t item_kind_floor_quad = 88;
constexpr int32_t item_grid_side = 32;
constexpr int32_t item_grid_cells = item_grid_side * item_grid_side;

struct Item {
    float position[3];       // z above the zone's floor
    float rotation_axis[3];
    float copy_offset[3];    // the extra copy stands at position + 5 x copy_offset
    float rotation_angle;    // degrees
    RectRecord corners;      // object bounds, or the quad's corners in zone coordinates
    float radius;
    int16_t object_group;    // -1 none
    int16_t object_index;    // quads: the texture is this mod 6
    int32_t seed;            // 1..32767
    int32_t id;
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
    int16_t grid_cell;  // 0..1023 once binned, else 9999
};

// The item grid of the scene renderer, kept in the zone.
struct ItemGrid {
    int32_t cell_item_count[item_grid_cells];
    float cell_max_radius[item_grid_cells];
    uint8_t cell_visible[item_grid_cells];
};

// Resets the item and draws its seed (one draw, clamped to 1..32767).
Item* init_item(Item* item);
// The reset without the draw; the seed is the draw the caller took.
void reset_item(Item* item, int32_t seed_draw);

// Appends an item; a full store, or no zone, drops it.
void append_zone_item(Zone* zone, const Item& item);

// A burst around a lift stop: mode 0 debris rings (one draw, then four per item), mode 1 a
// rosette of 30 floor quads (five draws each).
void spawn_items(Zone* zone, Vec2 centre, float radius, int32_t per_ring, int32_t rings, int32_t mode);

// Ascending by grid cell, unbinned last, by exchanges: each exchange takes one draw. Returns
// the number of exchanges.
int64_t sort_items_by_cell(Zone* zone);
// The same order and count by the plain quadratic loop; kept for the tests.
int64_t sort_items_by_cell_reference(Zone* zone);

// Bins every unbinned item into the first grid cell near enough, sorts and counts per cell.
void bin_zone_items(Zone* zone);
// The grid margin: max(1.5 x the maze's item height, the larger arena side / 32).
float measure_item_grid_margin(const Zone& zone);
// The centre of grid cell column x 32 + row: rows run down from the arena's largest y.
Vec2 measure_item_cell_centre(const Zone& zone, int32_t cell);
