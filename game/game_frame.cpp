#include "game/game_frame.h"

#include "audio/deck.h"
#include "game/level_build.h"
#include "hud/text_items.h"
#include "world/world.h"

void restart_game(World*) {
    plat::enter(&deck_a.song_request_lock);
    level = 0;
    post_song_request(&deck_a, 0);
    post_song_request(&deck_b, 0);
    plat::leave(&deck_a.song_request_lock);
}

// The simulation and scene passes come with the game simulation; the frame's text items
// (scroll lines among them) are drawn after them, then the frame is counted and the level
// tested for completion.
void run_game_frame(World* w) {
    draw_text_items();
    frame_counter += 1;
    if (test_level_complete(*w)) advance_to_next_level(w);
}
