// What the zone build uses of the landscape, until the landscape's own files are in: the
// record's fields read here and the operations called, with the names the landscape uses.
#pragma once

#include <cstdint>

#include "math/rect.h"

struct Zone;

constexpr int32_t landscape_side = 1024;
constexpr int32_t landscape_cell_count = landscape_side * landscape_side;
constexpr int32_t landscape_island_capacity = 256;
constexpr int32_t landscape_overflow_capacity = 1500;
constexpr int32_t island_texture_capacity = 256;

enum LandscapeCellFlag : uint8_t {
    landscape_ground = 0x01,
    landscape_flattened = 0x02,
    landscape_shore = 0x04,
    landscape_outline_overflow = 0x08,
    landscape_masked = 0x10,
    landscape_blocked = 0x20,
    landscape_marked = 0x40,
};

struct LandscapeCell {
    uint8_t flags;
    uint8_t detail_flags;
};

struct LandscapeIsland {
    int32_t min_cell[2];
    int32_t max_cell[2];
    float rect[8];
    float texture_rect[8];
    uint8_t textured;
    uint8_t decorated;
    int16_t reserved[2];
    uint32_t texture;
    int32_t platform_index;
    uint32_t lists[8];
    uint32_t lists_b[8];
    float centre[3];
    float radius;
    float platform_size;
    float decoration_size;
    int32_t seed;
    int32_t size_class;
};

struct LandscapeCellIndex {
    int32_t i, j;
};

// Cell (i, j) at i x 1024 + j; i along x from the arena's low x, j along y from its low y.
struct Landscape {
    LandscapeCell cells[landscape_cell_count];
    uint8_t relief;
    float height_offset;
    float height_scale;
    float rect[8];
    float heights[landscape_cell_count];
    int16_t island_ids[landscape_cell_count];
    LandscapeIsland islands[landscape_island_capacity];
    int16_t island_count;
    LandscapeCellIndex overflow_cells[landscape_overflow_capacity];
    int32_t overflow_cell_count;
    uint32_t island_textures[island_texture_capacity];  // GL names of the textured islands, in order made
    int32_t island_texture_count;
    Zone* zone;
};

// Makes zone->landscape (flat: no relief). Placeholder: makes none.
void pending_build_landscape(Zone* zone, bool flat);
// The landscape's GL objects and buffers; the caller then deletes it.
void pending_free_landscape_gl(Landscape* landscape);
// The largest (or, with mean, the mean) of five scaled ground heights round the point.
float sample_landscape_height(const Landscape* landscape, Vec2 point, float radius, const float rect[8], float scale,
                              float offset, bool mean);
// The clamped cell of a point in the landscape's own rectangle.
void get_landscape_cell_coords(const Landscape* landscape, Vec2 point, int32_t* i, int32_t* j);
// The zone's mask list, and its read-back into the landscape's masked flags.
void pending_build_mask_list(Zone* zone);
void pending_rasterise_mask_into_landscape(Zone* zone);
