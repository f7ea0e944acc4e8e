// The turtle shape compiler: centres, measures and tests the segments of one turtle run and
// compiles them into one display list. The store is empty after every call.
#pragma once

#include <cstdint>

#include "math/rect.h"
#include "models/model_library.h"

// Fewest recorded segments and narrowest box side an accepted shape has.
constexpr float k_turtle_shape_min_side = 50.0f;

enum TurtleSegmentKind : uint8_t { turtle_kind_line, turtle_kind_node, turtle_kind_stipple, turtle_kind_point };

// Stippled before point before node; a record with none of those counts as a line.
TurtleSegmentKind classify_turtle_segment(const TurtleSegment& segment);

// Every field of every record 0, and the count 0.
void clear_turtle_segments(ModelLibrary* library);

// The data steps without GL: count test, centring on the centroid, the bounding box moved
// to the origin (written to `bounds`) and the size test. False when the shape is rejected;
// the store is then cleared. On success the store holds the moved records.
bool centre_turtle_shape(ModelLibrary* library, int32_t min_segments, RectRecord* bounds);

// centre_turtle_shape, then a GL_COMPILE list of lines, nodes, stippled lines and points in
// that order. Returns the list id and stores the bounds at object_bounds[group x 150 +
// index], or 0 when rejected. Main thread, recording off (exit 734837 at a colour
// otherwise); exit 9499 when a list is already open.
int32_t compile_turtle_shape(ModelLibrary* library, int32_t min_segments, int32_t group, int32_t index,
                             uint8_t uncoloured, uint8_t snap_colours);
