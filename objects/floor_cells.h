// Floor-cell effects of the maze grid (a puff of ten circles, a column of 150) inside the
// frame the floor-grid drawer sets up for a cell, and the object-swarm lists of the items.
// Both cell effects loop every 50 frames of age; their layouts come from the SeededTable.
#pragma once

#include <cstdint>

struct ModelLibrary;

// Ten circles within +-0.5 of the cell centre, darkening and shrinking as age runs to 49.
void draw_ring_puff(const float colour[3], int32_t age, int32_t seed);
// Ten layers of 15 circles stacked up to 18 units, sinking as age grows.
void draw_ring_column(const float colour[3], int32_t age, int32_t seed);
// The swarm list of level l (clamped 0..7), kind k mod 7 (5 and 6 read as 0) and variant
// v mod 50; tinted sets the colour to factor x colour first.
void call_composite_list(const ModelLibrary* lib, int32_t level, int32_t kind, int32_t variant, uint8_t tinted,
                         const float colour[3], float factor);
