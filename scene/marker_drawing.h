// The per-zone marker drawers of the zone pass: the live pickup markers of a zone (craft
// pass, lighting off) and the landscape cells that play has marked (main pass). Scene
// worker, recording.
#pragma once

#include <cstdint>

struct Landscape;
struct PickupMarkerPool;

// Every live marker of the pool, inside the lighting-off guard (exits 3412 and 3413).
void draw_pickup_markers(PickupMarkerPool* pool);
// One marker by its kind: frustum test, cut at 8,000 from the eye, detail level by distance.
// Advances the marker's counter when drawn.
void draw_pickup_marker(PickupMarkerPool* pool, int32_t slot);
// The detail level of a bomb (3..9) or health (0..7) marker at an eye distance.
int32_t choose_pickup_marker_level(int32_t kind, float distance);
// The used entries of the marked-cell ring as small lattice tiles (one draw each).
void draw_marked_landscape_cells(Landscape* landscape);
