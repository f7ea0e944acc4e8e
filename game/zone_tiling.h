// The zone tiling of the infection mode: the ten zones laid over the visible cells of the
// 128 x 128 world square, kept on their cells while those stay in view, re-rolled half of the
// time when they take a new cell, and thinned to the four nearest the eye.
#pragma once

#include <cstdint>

struct World;
struct Zone;

// Most cells queued for a zone in one frame.
constexpr int32_t pending_cell_limit = 9;

// Main thread, infection mode, after the frustum planes of the frame: the placed flags and
// origins of the zones, the cell table and the pending cells.
void tile_zones(World* w);
// A re-rolled zone shown as built again: its header, platform count and broad-phase counts of
// the moment of the re-roll.
void restore_rerolled_zone(Zone* z);
// Places zone k on cell (i, j): its origin moves its arena rectangle onto the cell.
void place_zone_on_cell(World* w, int32_t k, int32_t i, int32_t j);
