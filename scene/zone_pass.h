// The zone scene passes of the scene worker and the blended effects after them.
#pragma once

#include <cstdint>

struct Zone;
struct RectRecord;

// The 8 x 8 tiles of an arena rectangle: tile (i, j), i along x, centred at
// (xmin + (i / 8 + 1 / 16) W, ymin + (j / 8 + 1 / 16) H), its sphere of radius 0.8 times half
// the diagonal of a square tile of the larger side.
struct ZoneTileFrame {
    float xmin, ymin, width, height, radius;
};
ZoneTileFrame zone_tile_frame(const RectRecord& r);
float tile_centre_x(const ZoneTileFrame& f, int32_t i);
float tile_centre_y(const ZoneTileFrame& f, int32_t j);
struct LevelTexture;

// One zone's pass, recorded with deferred_draw_mode set: the pre-pass (scenery 1, pre-pass 1),
// the main pass (scenery 1) and the craft pass (scenery 0), each inside the zone's frame. The
// player-zone flag is the zone's step-with-player byte (the main pass reads it). Exit 73461 for
// a landscape zone without its Landscape.
void draw_zone_pass(Zone* zone, uint8_t scenery, uint8_t player_zone, uint8_t pre_pass);
// The frame a zone's passes draw in: begin selects the modelview matrix, pushes the zone's
// translation (its origin at its base height) and sets draw_origin to the zone's origin; end
// clears draw_origin and pops. The scene worker's craft pass runs the game's platform drain of
// the ship's zone inside it, after the zone's craft.
void begin_zone_frame(Zone* zone);
void end_zone_frame();
// The first platform the main pass draws: past the kept ones in a re-rolled zone, else 0.
int32_t first_drawn_platform(const Zone& zone);
// The craft pass inside the zone's frame: the pickup markers (not for a re-rolled zone), then
// draw_craft for every craft in index order.
void draw_zone_craft_pass(Zone* zone);
// Scene worker, second pass, after the half worker: the frame's effect slots. Exits 3412 and
// 3413 through the lighting guard.
void draw_blended_effects(LevelTexture* texture);
