// The level flow: the restart to the title, what every way into and out of play sets back, the
// song requests of both decks, the zone fly-over and the view-ray pick of the maze element under
// the camera's line of sight.
#pragma once

#include <cstdint>

struct World;

// Under deck A's song_request_lock: level 0, song 0 on both decks. The caller, the frame
// state machine, has put itself back on the title first.
void restart_game(World* w);
// What every way into play sets back, each after its own steps: a new game and the next level
// once their level is built, the return to the title as it starts. No pause, and no hold-off:
// one taken from the old frame counter keeps P from resuming until the counter, started again
// at 0, passes it. No restart pending. No key tapped but not read: it was meant for another
// screen (the title, the level before, the build); a key still held reads as held.
void begin_play();
// What every way out of a level's play ends before its zones are freed, the next level's build
// and the return to the title alike: a running fly-over, whose saved pose and camera belong to
// the level left; a bridge's hold on the camera, which would keep the camera keys and the bomb
// blocked in the next level.
void leave_play(World* w);
// Ends a bridge's hold on the camera: the camera saved when it began comes back.
void end_camera_hold(World* w);
// Main thread: song `song_a` on deck A and `song_b` on deck B, under deck A's lock.
void request_song_both_decks(World* w, int32_t song_a, int32_t song_b);
// Scene worker: the fly-over camera (type 7 on even levels, 8 on odd), the ship's pose kept (its
// position in world coordinates).
void start_zone_flyover(World* w);
// Ends a running fly-over: the ship's saved pose and camera back, culling on, hold off.
void end_zone_flyover(World* w);
// Main thread, after the frustum: the ids of the bridges and hubs under the view ray that
// meet each active zone's base plane within 250 of the eye, into picked_keys.
void pick_maze_element_on_view_ray(World* w);

// The fly-over flag, shared with the frame state machine's restart.
extern uint8_t flyover_active;
