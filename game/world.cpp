/*
 * Global world and level; restarting goes to the title at level 0 and requests song 0 on both
 * decks.
 */
#include "game/world.h"

#include "app/frame_state.h"
#include "audio/deck.h"

World world;
int32_t level;

void restart_game(World*) {
    plat::enter(&deck_a.song_request_lock);
    title_mode = 1;
    level = 0;
    post_song_request(&deck_a, 0);
    post_song_request(&deck_b, 0);
    plat::leave(&deck_a.song_request_lock);
}

void run_game_frame(World*) {}
