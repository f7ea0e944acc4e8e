// The level build: from the current level number to ten built zones, the ship placed, the
// camera set and the level's songs requested; and the change to the next level.
#pragma once

#include <cstdint>

struct World;

// What the build calls of the renderers above it, set by the shell at start-up; unset, the
// step is skipped. `fade_decks` pauses nothing itself: it fades both decks to silence (by
// default deck A, then deck B, blocking for the fade).
struct LevelBuildHooks {
    void (*init_lighting)();
    void (*reset_lighting)();
    void (*reset_particle_pools)();  // the effect pool, then the ambient pool
    void (*fade_decks)();
};
extern LevelBuildHooks level_build_hooks;

// The song both decks play while the zones are built.
constexpr int32_t level_build_song = 6;

// Builds level `level`. Main thread, GL current, every zone slot empty.
void build_level(World* w);
// The level's opening view: eye and target at the origin, so the camera snaps to the ship; the
// low chase at zoom 0.2, or in the infection mode the high chase with the zoom clamped.
void set_level_camera(World* w);
// The song of a level on both decks: 7..10.
int32_t level_song(int32_t level_number);

// The level-completion test of the game frame: the goal reached (goal mode) or the infection
// target met (infection mode).
bool test_level_complete(const World& w);
// Leaves the level's play (`leave_play`), frees the zones, raises the level, builds it and
// begins its play (`begin_play`).
void advance_to_next_level(World* w);
