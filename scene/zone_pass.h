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
// the main pass (scenery 1) and the craft pass (scenery 0). The player-zone flag is the zone's
// step-with-player byte. Sets draw_origin to the zone's origin and clears it afterwards.
// Exit 73461 for a landscape zone without its Landscape.
void draw_zone_pass(Zone* zone, uint8_t scenery, uint8_t player_zone, uint8_t pre_pass);
// Scene worker, second pass, after the half worker: the frame's effect slots. Exits 3412 and
// 3413 through the lighting guard.
void draw_blended_effects(LevelTexture* texture);

// What the craft pass reaches above this folder; the shell sets it at start-up.
struct ZonePassHooks {
    // The platform drain near the ship, for the zone that holds it.
    void (*update_platforms_near_player)(Zone* zone) = nullptr;
};
extern ZonePassHooks zone_pass_hooks;
