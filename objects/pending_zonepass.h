// Object renderers that the zone passes call; until they land here they are declared, and
// defined empty in pending_zonepass.cpp.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "math/vector_math.h"

struct Craft;
struct LevelTexture;
struct Platform;

void draw_craft(Craft& craft);
void draw_platform(Platform* platform);
// The turning ring of ten band strips of a zone's radial spawner.
void draw_band_ring(Vec2 position, Vec3 scale, Vec3 colour, int32_t step, int32_t period);
void draw_floor_at_height(Vec2 position);
void scatter_doodle_shrubs(Vec3 colour, int32_t count, const RectRecord& rect, bool tall, bool flip);
void scatter_swaying_doodles(Vec3 colour, const RectRecord& rect);
void scatter_tethered_objects(Vec3 colour, const RectRecord& rect);
void scatter_tethered_impostors(const float (*colour_grid)[3], const RectRecord& rect);
void draw_layered_quad_stack(int32_t row, const RectRecord& rect, const float edge_colour[3],
                             const uint32_t layer_textures[8], int32_t layers, uint32_t border_texture,
                             bool with_border);
// Appends one blended-effect slot; the GL name is own_name when use_own_name is set, else the
// level texture's name A or B by the parity of texture_select. Returns the slot's index.
int32_t queue_effect_entry(LevelTexture* table, int32_t kind, const float corners[12], const float colour[3],
                           float alpha, bool use_own_name, int32_t texture_select, int32_t own_name, int32_t seed);
