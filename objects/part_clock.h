// What the scene worker spends on its parts in a frame: the craft step and the drawers, each
// summed over every call of the frame. Only a benchmark switches the clock on; off, a part
// reads no clock. A test may switch on the span log instead: the queue entries and array ops
// that each drawer call recorded, with the object it drew.
#pragma once

#include <cstdint>

#include "gl/render_queue.h"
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
    part_hubs,           // the maze's hubs: outlines, features and keyed marks
    part_bridge_walls,   // the maze's bridges: edge walls, details and keyed marks
    scene_part_count
};

// Performance-counter ticks per part, reset by the scene worker at the start of pass 1.
struct ScenePartTimes {
    bool on = false;
    int64_t ticks[scene_part_count] = {};
};
extern ScenePartTimes scene_part_times;

// One drawer call that recorded something: the object it drew (a Platform, Craft, MarkEntry,
// PickupMarker, Hub or Bridge), its queue entries [first_op, end_op) and its array ops
// [first_array_op, end_array_op). Spans of different parts nest (a platform's keyed marks).
struct ScenePartSpan {
    ScenePart part;
    const void* object;
    uint32_t first_op, end_op;
    uint32_t first_array_op, end_array_op;
};

constexpr int32_t scene_part_span_capacity = 8192;

// Written by the recording thread while `on`; the spans past the capacity are only counted.
struct ScenePartLog {
    bool on = false;
    int32_t count = 0;
    int32_t dropped = 0;
    ScenePartSpan spans[scene_part_span_capacity];
};
extern ScenePartLog scene_part_log;

// Adds the ticks of its own scope to a part while the clock is on, and logs the scope's span
// for `object` while the span log is on.
class PartClock {
public:
    explicit PartClock(ScenePart part, const void* object = nullptr)
        : part_(part),
          object_(object),
          start_(scene_part_times.on ? plat::perf_counter() : 0),
          first_op_(scene_part_log.on ? queue_length.load(std::memory_order_relaxed) : 0),
          first_array_op_(array_op_count) {}
    ~PartClock() {
        if (scene_part_times.on) scene_part_times.ticks[part_] += plat::perf_counter() - start_;
        if (scene_part_log.on) log_span();
    }
    PartClock(const PartClock&) = delete;
    PartClock& operator=(const PartClock&) = delete;

private:
    void log_span() const;
    ScenePart part_;
    const void* object_;
    int64_t start_;
    uint32_t first_op_, first_array_op_;
};

// The scene worker, at the start of a frame's pass 1.
inline void reset_scene_part_times() {
    for (int64_t& t : scene_part_times.ticks) t = 0;
}
