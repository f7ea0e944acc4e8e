// The goal point of the goal mode: a free floor cell of the maze grid, a spot in a hub, or a
// spot on the maze. Each chooser writes the World's goal record.
#pragma once

#include <cstdint>

struct World;

// Leaves the goal as it was when no floor cell is free of platforms.
void choose_goal_free_cell(World* w, int32_t zone_index);
bool choose_goal_in_hub(World* w, float size, int32_t zone_index);
bool choose_goal_by_search(World* w, float size, int32_t zone_index);
