// What the scene worker spends on its parts in a frame: the craft step and the drawers, each
// summed over every call of the frame. Only a benchmark switches the clock on; off, a part
// reads no clock.
#pragma once

#include <cstdint>

#include "platform/platform.h"

enum ScenePart : int32_t {
    part_craft_step,     // step_zone_craft, the player's proxy among the craft
    part_platforms,      // the platform loop of the zone main passes, keyed marks included
    part_craft_drawing,  // draw_craft and its looks
    part_mark_blobs,     // keyed marks and the free marks of pass 2
    part_scatters,       // shrubs, doodles, tethered objects and floor tiles
    part_ground_layers,  // the layered quad stacks
    part_pickups,        // the pickup markers
    part_floor_cells,    // the maze grid's puffs and columns
    scene_part_count
};

// Performance-counter ticks per part, reset by the scene worker at the start of pass 1.
struct ScenePartTimes {
    bool on = false;
    int64_t ticks[scene_part_count] = {};
};
extern ScenePartTimes scene_part_times;

// Adds the ticks of its own scope to a part while the clock is on.
class PartClock {
public:
    explicit PartClock(ScenePart part) : part_(part), start_(scene_part_times.on ? plat::perf_counter() : 0) {}
    ~PartClock() {
        if (scene_part_times.on) scene_part_times.ticks[part_] += plat::perf_counter() - start_;
    }
    PartClock(const PartClock&) = delete;
    PartClock& operator=(const PartClock&) = delete;

private:
    ScenePart part_;
    int64_t start_;
};

// The scene worker, at the start of a frame's pass 1.
inline void reset_scene_part_times() {
    for (int64_t& t : scene_part_times.ticks) t = 0;
}
