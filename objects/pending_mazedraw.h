// Object-renderer entry points the maze, item, grid and marker drawers call; until their
// drawers land here they are declared, and defined empty in pending_mazedraw.cpp.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Bridge;
struct LevelTexture;
struct MarkRing;
struct ModelLibrary;
struct Outline;

// Appends one blended-effect slot and returns its index (-1 when the table is full).
int32_t queue_effect_entry(LevelTexture* table, int32_t kind, const float corners[12], const float colour[3],
                           float alpha, uint8_t unused_byte, const float pair_a[2], const float pair_b[2],
                           int32_t unused, uint8_t own_name, int32_t name_selector, int32_t gl_name, int32_t value,
                           int32_t seed);
// Draws every mark of the zone listed under the key; true when one carries it.
bool draw_marks_with_key(MarkRing* ring, int32_t key, int32_t zone_index);
void draw_bridge_damage_effects(Bridge* bridge, int32_t lod_class, const float (*colour_grid)[3], Vec2 line_a_start,
                                Vec2 line_b_start, Vec2 line_a_end, Vec2 line_b_end, uint8_t lit);
void draw_hub_feature(Outline* outline, uint8_t grid_flag, int32_t unused_a, int32_t unused_b, int32_t unused_c,
                      int16_t selector_a, int16_t selector_b, int16_t selector_c, int32_t lod_class,
                      uint8_t pulse_flag, uint8_t feature_flag, int32_t unused_d, uint8_t zone_style,
                      uint8_t ring_flag);
// The pickup-marker shapes: upgrades (kinds 1..3), bomb (4), health (5).
void draw_marker_stack(const float position[3], float ground_height, const float colour[3], float brightness,
                       int32_t counter);
void draw_wave_marker_part(const float position[3], float ground_height, const float colour[3], const float size[3],
                           int32_t level, int32_t seed);
void draw_marker_lattice(const float position[3], float ground_height, int32_t level, int32_t seed,
                         const float colour[3]);
// The floor grid's trap effects, in the cell's frame.
void draw_ring_puff(const float colour[3], int32_t age, int32_t seed);
void draw_ring_column(const float colour[3], int32_t age, int32_t seed);
// One composite list [level][kind][variant], tinted by colour x factor when `tint` is set.
void call_composite_list(const ModelLibrary* lib, int32_t level, int32_t kind, int32_t variant, uint8_t tint,
                         const float colour[3], float factor);
