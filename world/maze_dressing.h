// Maze dressing: line pairs become Bridges tied to their hubs, with edge ribbons, gates and
// side-by-side pairing; some two-bridge hubs become bends. Main thread, level build.
#pragma once

#include <cstdint>

#include "world/maze_graph.h"

void dress_maze_bridges(MazeGraph* graph);
// The two kind-4 effects of bridge k (one seed draw for both).
void add_bridge_edge_ribbons(MazeGraph* graph, int32_t k);
// One gate effect; false when the two lines differ in length by more than 100.
bool add_bridge_damage_effect(MazeGraph* graph, int32_t k, int32_t kind);
void bend_random_hubs(MazeGraph* graph);
void bend_hub(MazeGraph* graph, int32_t hub);
