/*
 * Defines the frame's part timers and span log. A PartClock's span is appended only when its scope
 * recorded queue entries or array ops, and spans past the capacity are counted as dropped.
 */
#include "objects/part_clock.h"

ScenePartTimes scene_part_times;
ScenePartLog scene_part_log;

void PartClock::log_span() const {
    const uint32_t end_op = queue_length.load(std::memory_order_relaxed);
    if (end_op == first_op_ && array_op_count == first_array_op_) return;
    ScenePartLog& log = scene_part_log;
    if (log.count == scene_part_span_capacity) {
        ++log.dropped;
        return;
    }
    log.spans[log.count++] = ScenePartSpan{part_, object_, first_op_, end_op, first_array_op_, array_op_count};
}
