// The landscape's textures and mask: four textures made from formulas, the island map and the
// shore; one texture per textured island; the mask display list and its read-back into the
// cells' `masked` flags. Main thread, GL current, deferred drawing off.
#pragma once

#include <cstdint>
#include <thread>

#include "world/landscape.h"

struct Zone;

constexpr int32_t mask_target_side = 1024;

// A cell whose island is kept on the landscape textures: an even island index, at most 49,152
// cells, not textured on its own.
bool test_kept_island_cell(const Landscape& landscape, int32_t index);

// The pattern image of texture 0 (1024 x 1024 RGBA8, pixel (x, y) at 4 (y 1024 + x)).
void make_landscape_pattern(const Landscape& landscape, int32_t seed, uint8_t* image);

// The pattern of texture 0 made on a thread of its own while the main thread goes on. The
// landscape's island ids, cell counts and `textured` flags must not change until it is taken.
struct LandscapePattern {
    std::thread worker;
    uint8_t* image = nullptr;
};
void start_landscape_pattern(const Zone& zone, LandscapePattern* job);

// Creates and uploads the header's landscape_textures[0..3], the pattern taken from `job`
// (started by start_landscape_pattern).
void build_landscape_textures(Zone* zone, LandscapePattern* job);
// Creates island a's texture (its cells in grey 50 (a mod 5 + 1)) and sets its texture_rect
// and centre. `scratch` holds at least 1024 x 1024 RGBA8 pixels (exit 16662 without it).
void build_island_texture(Zone* zone, int32_t island, uint8_t* scratch);

// Compiles the mask list: two layers of four field-textured tiles and, without a maze grid,
// the landscape texture 1 quad and maybe its turned overlay.
void build_mask_list(Zone* zone);
// Draws the mask list into an offscreen 1024 x 1024 target (every state it depends on set
// there and restored after) and sets `masked` on the cells under drawn pixels. Exit 9500 when
// the target cannot be made.
void rasterise_mask_into_landscape(Zone* zone);
// The same from pixels already read back (1024 x 1024 RGBA8, bottom row first).
void mark_masked_cells(Landscape* landscape, const uint8_t* rgba);
