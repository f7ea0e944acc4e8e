// Craft drawing: one craft by its look, with the timers that belong to its picture (the appear
// animation after a respawn, the hit ring, the line effect) and its death played through to
// the reward. The craft pass of a drawn zone calls draw_craft on the scene worker for each
// craft in index order, recording, with the zone's frame on the matrix stack and the World's
// draw_origin at the zone's origin.
#pragma once

#include <cstdint>

struct Craft;
struct World;

// What draw_craft asks of the layers above it; the shell sets both at start-up.
struct CraftDrawHooks {
    // The frustum test (adds draw_origin to the point, passes while culling is off). Unset:
    // every craft within the eye limit is in view.
    bool (*sphere_in_frustum)(World* w, float point[3], float radius) = nullptr;
    // Score, reward and pickups of a craft whose death has played through. Unset: nothing.
    void (*award_destruction)(Craft* craft) = nullptr;
};
extern CraftDrawHooks craft_draw_hooks;

// Farther than this from the eye a craft is culled.
constexpr float craft_eye_limit = 8000.0f;

// 0 up to 500 from the eye, then one class per 500 units, 5 beyond 2500.
int32_t craft_distance_class(float distance);

// Draws one craft and runs its picture's timers; writes its scale, appear, hit-ring, line and
// death fields and, when its death has played through, its respawn frame.
void draw_craft(Craft& craft);

// The look selected by craft_appearance at the current matrix (the zone frame raised by the
// bob), for distance class L and the seed of the craft's zone. Look 4 ends the process.
void draw_craft_look(Craft& craft, int32_t distance_class, int32_t zone_seed);
