// The turtle shape compiler.
#include "models/turtle/turtle_compiler.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "platform/platform.h"

namespace {

// An axis-aligned box grown point by point; while any is false no point has been seen, so the
// first point sets both corners and a box never widened stays all zero.
struct Box {
    bool any = false;
    float lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;

    void widen(float x, float y) {
        if (!any) {
            any = true;
            lo_x = hi_x = x;
            lo_y = hi_y = y;
            return;
        }
        if (x < lo_x) lo_x = x;
        if (x > hi_x) hi_x = x;
        if (y < lo_y) lo_y = y;
        if (y > hi_y) hi_y = y;
    }
};

// Which coordinates of a record count for the box: both ends of a line or stippled line, the four
// corners of a node (not its start) and the start of a point.
void widen_by_segment(Box* box, const TurtleSegment& s, TurtleSegmentKind kind) {
    switch (kind) {
        case turtle_kind_line:
        case turtle_kind_stipple:
            box->widen(s.start[0], s.start[1]);
            box->widen(s.end[0], s.end[1]);
            break;
        case turtle_kind_node:
            for (int c = 0; c < 4; ++c) box->widen(s.corners[2 * c], s.corners[2 * c + 1]);
            break;
        case turtle_kind_point:
            box->widen(s.start[0], s.start[1]);
            break;
    }
}

// The colour goes out before each record's vertices, on a copy, so snapping never changes the
// store; with uncoloured set nothing is emitted and the current GL colour carries over.
void emit_colour(const TurtleSegment& s, uint8_t uncoloured, uint8_t snap_colours) {
    if (uncoloured) return;
    if (deferred_draw_mode) plat::fatal_exit(plat::ExitPlace::turtle_colour_while_recording);
    Vec3 c{s.colour[0], s.colour[1], s.colour[2]};
    if (snap_colours) snap_to_primary_colour(&c);
    glColor3ub(unit_to_byte(c.x), unit_to_byte(c.y), unit_to_byte(c.z));
}

// Each record of one kind in store order: its colour, then what `emit` draws of it.
template <typename Emit>
void emit_kind(const ModelLibrary* library, TurtleSegmentKind kind, uint8_t uncoloured, uint8_t snap_colours,
               Emit emit) {
    // Each call scans the whole store for one kind, so records of that kind keep their store
    // order.
    for (int32_t i = 0; i < library->turtle_segment_count; ++i) {
        const TurtleSegment& s = library->turtle_segments[i];
        if (classify_turtle_segment(s) != kind) continue;
        emit_colour(s, uncoloured, snap_colours);
        emit(s);
    }
}

// Two vertices per record, inside the caller's GL_LINES block.
void emit_line_pair(const TurtleSegment& s) {
    glVertex2f(s.start[0], s.start[1]);
    glVertex2f(s.end[0], s.end[1]);
}

}  // namespace

// A record carrying several flags takes the first match in this order; line_flag is never read, so
// a record with no flags also counts as a line.
TurtleSegmentKind classify_turtle_segment(const TurtleSegment& segment) {
    if (segment.stipple_flag) return turtle_kind_stipple;
    if (segment.point_flag) return turtle_kind_point;
    if (segment.node_flag) return turtle_kind_node;
    return turtle_kind_line;
}

void clear_turtle_segments(ModelLibrary* library) {
    std::memset(library->turtle_segments, 0, sizeof library->turtle_segments);
    library->turtle_segment_count = 0;
}

bool centre_turtle_shape(ModelLibrary* library, int32_t min_segments, RectRecord* bounds) {
    const int32_t n = library->turtle_segment_count;
    TurtleSegment* segments = library->turtle_segments;
    // Too few records: the store is emptied and bounds is left unwritten.
    if (n < min_segments) {
        clear_turtle_segments(library);
        return false;
    }
    // Centroid of the flagged records' points: a line counts both ends.
    float sum[3] = {0, 0, 0};
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TurtleSegment& s = segments[i];
        // Records with no flag add nothing to the centroid but are still shifted below. Example: a
        // line (0,0)-(10,0) and a point (4,3) give sum (14,3) over 3 points, centroid (4.67,1).
        if (!(s.line_flag || s.node_flag || s.stipple_flag || s.point_flag)) continue;
        for (int c = 0; c < 3; ++c) sum[c] += s.start[c];
        ++count;
        if (s.line_flag || s.stipple_flag) {
            for (int c = 0; c < 3; ++c) sum[c] += s.end[c];
            ++count;
        }
    }
    const float inverse = 1.0f / float(count);
    const float centroid[3] = {sum[0] * inverse, sum[1] * inverse, sum[2] * inverse};
    bool present[4] = {false, false, false, false};
    for (int32_t i = 0; i < n; ++i) {
        TurtleSegment& s = segments[i];
        // Every record's start and end move, whatever its kind; node corners have only x and y.
        for (int c = 0; c < 3; ++c) {
            s.start[c] -= centroid[c];
            s.end[c] -= centroid[c];
        }
        if (s.node_flag) {
            for (int c = 0; c < 4; ++c) {
                s.corners[2 * c] -= centroid[0];
                s.corners[2 * c + 1] -= centroid[1];
            }
        }
        // Kinds present are noted so the box loop skips kinds with no records.
        present[classify_turtle_segment(s)] = true;
    }
    // The box, kinds visited in the order lines, nodes, stippled lines, points.
    Box box;
    const TurtleSegmentKind order[4] = {turtle_kind_line, turtle_kind_node, turtle_kind_stipple, turtle_kind_point};
    for (TurtleSegmentKind kind : order) {
        if (!present[kind]) continue;
        for (int32_t i = 0; i < n; ++i)
            if (classify_turtle_segment(segments[i]) == kind) widen_by_segment(&box, segments[i], kind);
    }
    // The box centre; the corners are then stored about the origin as c0 top-left, c1 bottom-left,
    // c2 top-right, c3 bottom-right. Example: x 10..70 and y -5..35 give centre (40,15), c0
    // (-30,20) and c3 (30,-20).
    const float bx = (box.lo_x + box.hi_x) / 2.0f;
    const float by = (box.lo_y + box.hi_y) / 2.0f;
    bounds->c0 = Vec2{box.lo_x - bx, box.hi_y - by};
    bounds->c1 = Vec2{box.lo_x - bx, box.lo_y - by};
    bounds->c2 = Vec2{box.hi_x - bx, box.hi_y - by};
    bounds->c3 = Vec2{box.hi_x - bx, box.lo_y - by};
    // This pass moves only x and y of start and end; node corners stay relative to the centroid.
    for (int32_t i = 0; i < n; ++i) {
        TurtleSegment& s = segments[i];
        s.start[0] -= bx;
        s.start[1] -= by;
        s.end[0] -= bx;
        s.end[1] -= by;
    }
    // The narrower side decides. Example: a 60 x 40 box fails a minimum side of 50, and the store
    // is cleared.
    const float width = std::fabs(box.hi_x - box.lo_x);
    const float height = std::fabs(box.hi_y - box.lo_y);
    if ((width < height ? width : height) < k_turtle_shape_min_side) {
        clear_turtle_segments(library);
        return false;
    }
    return true;
}

int32_t compile_turtle_shape(ModelLibrary* library, int32_t min_segments, int32_t group, int32_t index,
                             uint8_t uncoloured, uint8_t snap_colours) {
    RectRecord bounds;
    if (!centre_turtle_shape(library, min_segments, &bounds)) return 0;
    // Kinds are recounted from the store as centre_turtle_shape left it.
    bool present[4] = {false, false, false, false};
    for (int32_t i = 0; i < library->turtle_segment_count; ++i)
        present[classify_turtle_segment(library->turtle_segments[i])] = true;

    int32_t id = 0;
    // open_shape_list writes the new list's id into id, which is returned at the end.
    open_shape_list(&id);
    const auto kind_of = [&](TurtleSegmentKind kind, auto emit) {
        emit_kind(library, kind, uncoloured, snap_colours, emit);
    };
    if (present[turtle_kind_line]) {
        glBegin(GL_LINES);
        kind_of(turtle_kind_line, emit_line_pair);
        glEnd();
    }
    // Nodes sit outside any glBegin block because matrix calls and list calls are not allowed
    // between glBegin and glEnd; each node calls its own list at its start.
    if (present[turtle_kind_node]) {
        kind_of(turtle_kind_node, [](const TurtleSegment& s) {
            push_matrix();
            translate_matrix(s.start[0], s.start[1], s.start[2]);
            call_display_list(s.list_id);
            pop_matrix();
        });
    }
    if (present[turtle_kind_stipple]) {
        // Factor 1 with pattern 0xAAAA alternates single pixels on and off; stippling is on only
        // for this block.
        enable_gl_cap(GL_LINE_STIPPLE);
        glLineStipple(1, 0xAAAA);
        glBegin(GL_LINES);
        kind_of(turtle_kind_stipple, emit_line_pair);
        glEnd();
        disable_gl_cap(GL_LINE_STIPPLE);
    }
    if (present[turtle_kind_point]) {
        glBegin(GL_POINTS);
        kind_of(turtle_kind_point, [](const TurtleSegment& s) { glVertex2f(s.start[0], s.start[1]); });
        glEnd();
    }
    close_shape_list();
    // A slot outside the library's range only skips storing the bounds; the list id is still
    // returned.
    const int32_t slot = group * library_group_objects + index;
    if (slot >= 0 && slot < library_object_slots) library->object_bounds[slot] = bounds;
    // The store is emptied on success too, ready for the next run.
    clear_turtle_segments(library);
    return id;
}
