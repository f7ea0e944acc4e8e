// The maze grid's floor on the scene worker: every cell follows the colour of a ten-frame-old
// snapshot of the screen centre, brightens near the ship and draws by its state; with traps
// set the ship's cell resets its column, blob cells throw the ship elsewhere and the two trap
// cells hurt it.
#pragma once

#include <cstdint>

struct Zone;

// Main pass of a zone with a maze grid; `traps` is clear in the infection mode.
void draw_maze_grid(Zone* zone, uint8_t traps);

// Health a trap cell takes from the ship each frame it stands on it.
constexpr int32_t maze_trap_damage = 500;
