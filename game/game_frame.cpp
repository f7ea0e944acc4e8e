#include "game/game_frame.h"

#include "audio/deck.h"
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
// (scroll lines among them) are drawn after them.
void run_game_frame(World*) { draw_text_items(); }
