// Platforms beside the maze: set-up by type (drawing options, lists, contact reaction, the
// infection appendage) and placement (pads, strips along sampled shapes and beside bridges,
// island floors, a free spot for the goal).
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "world/platform_record.h"

struct Zone;

constexpr int32_t platform_append_limit = 398;
constexpr int32_t platform_attempts = 1500;

enum PlatformShapeKind : int32_t {
    platform_round_pad = 3,
    platform_guarded_pad = 6,
    platform_strip = 7,
    platform_island = 8,
};

// An emitter pad, charge strip, guarded pad, island or gate: fields, outline options and
// lists (their draws), then for an island the infection draw.
void setup_platform(Platform* platform, PlatformType type, float size, int32_t zone_index, const float colour[3],
                    const float colour_b[3]);

// Appends a platform of the shape kind when one of 1500 candidates fits; `area` is inset by
// 50 in place. Exit 8899 without point shapes, 16061 when 398 platforms stand.
bool make_platform_outline(Zone* zone, Vec2 a, Vec2 b, int32_t kind, float size, RectRecord* area,
                           int32_t island_index, bool maze_relaxed);
// A point of the arena clear of every platform, from the seeded table (no draws).
bool find_free_platform_spot(const Zone& zone, Vec2* out);
void place_platforms_from_shape(Zone* zone, PlatformType type, int32_t shape_key, int32_t divisor, RectRecord area,
                                float size, float max_length, bool random_size);
void place_platforms_on_bridges_alt(Zone* zone, float size);
void add_platforms_on_islands(Zone* zone);
