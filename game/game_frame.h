// The game frame's entry points and the restart to the title.
#pragma once

struct World;

// Under deck A's song_request_lock: level 0, song 0 on both decks. The caller, the frame
// state machine, has put itself back on the title first.
void restart_game(World* w);
// The game frame proper: simulation, the two recorded scene passes, HUD, text items.
void run_game_frame(World* w);
