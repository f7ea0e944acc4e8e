// Scenery scattered anew every frame from the SeededTable over a zone's arena rectangle, so it
// is the same on every frame: line-doodle shrubs, swaying doodles, library objects (or their
// impostors) floating on five tethers, the band ring of a craft spawner and the floor tiles.
// Scene worker, recording, in the zone's frame. Only the band ring draws from the stream.
#pragma once

#include <cstdint>

struct RectRecord;

// `count` doodles over the arena; tall ones up to four times as high; flip stands them down.
void scatter_doodle_shrubs(const float colour[3], int32_t count, const RectRecord& arena, bool tall, bool flip);
// 1000 doodles whose heights sway with the third animation phase.
void scatter_swaying_doodles(const float colour[3], const RectRecord& arena);
// 160 group-5 library objects 50 x 50, floating 30..155 high, each on five tethers.
void scatter_tethered_objects(const float colour[3], const RectRecord& arena);
// The same with group-6 impostors coloured from the zone's colour grid (10,000 cells,
// indexed by seeded values brought inside it modulo its size).
void scatter_tethered_impostors(const float (*colour_table)[3], const RectRecord& arena);
// Ten band strips turning once per spawner period and swelling twice; 20 draws.
void draw_band_ring(const float position[2], const float scale[3], const float colour[3], int32_t step,
                    int32_t period);
// The floor tiles at the floor height under the point.
void draw_floor_at_height(const float position[2]);
// 8 x 8 group-4 library objects 2000 apart from the current origin.
void draw_floor_tiles();
