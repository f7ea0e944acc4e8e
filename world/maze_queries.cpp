/*
 * Answers placement and collision questions against a built MazeGraph. Pair k of lines_a and
 * lines_b bounds bridge k as a quad, hubs are circles with rim outlines, and crossings have a
 * centre and a reach. test_point_on_bridge underlies the point, spawn and outline tests, and only
 * pick_maze_spawn_point takes random draws. The point and circle tests return false at once on a
 * graph with no live bridges and no hubs.
 */
#include "world/maze_queries.h"

#include <algorithm>
#include <cmath>

#include "math/geometry.h"
#include "math/random_stream.h"

namespace {

bool maze_is_empty(const MazeGraph& g) { return g.live_bridge_count == 0 && g.hub_count == 0; }

float distance_to_line(const OutlineSegment& s, Vec2 p) { return measure_point_segment_distance(s.start, s.end, p); }

// True when any live segment of o meets the line.
bool segments_hit(const OutlineSegment& line, const Outline& o) {
    Vec2 hit;
    for (int32_t i = 0; i < o.segment_count; ++i) {
        const OutlineSegment& s = o.segments[i];
        if (s.live && intersect_segments2(line.start, line.end, s.start, s.end, &hit, true)) return true;
    }
    return false;
}

}  // namespace

bool test_point_on_bridge(const MazeGraph& g, Vec2 p, int32_t k) {
    const OutlineSegment& a = g.lines_a[k];
    const OutlineSegment& b = g.lines_b[k];
    // c is the mean of the four endpoints, the inside reference for all four edge tests.
    const Vec2 c{(a.start.x + a.end.x + b.start.x + b.end.x) / 4.0f, (a.start.y + a.end.y + b.start.y + b.end.y) / 4.0f};
    // When a.start is no nearer b.start than b.end, the lines run opposite ways, so a.start pairs
    // with b.end to form the quad's cross edges; otherwise start pairs with start.
    const bool opposite = measure_distance2(a.start, b.start) >= measure_distance2(a.start, b.end);
    const Vec2 first_to = opposite ? b.end : b.start;
    const Vec2 second_to = opposite ? b.start : b.end;
    return test_projections_opposed(a.start, first_to, c, p) && test_projections_opposed(a.end, second_to, c, p) &&
           test_projections_opposed(a.start, a.end, c, p) && test_projections_opposed(b.start, b.end, c, p);
}

bool test_point_on_maze(const MazeGraph& g, Vec2 p, float r) {
    if (maze_is_empty(g)) return false;
    for (int32_t i = 0; i < g.bridge_count; ++i) {
        // A bridge point counts only with more than r clearance from both edge lines; e.g. r = 5
        // rejects a point 4 from lines_a.
        if (g.bridges[i].live && test_point_on_bridge(g, p, i) && distance_to_line(g.lines_a[i], p) > r &&
            distance_to_line(g.lines_b[i], p) > r)
            return true;
    }
    for (int32_t j = 0; j < g.hub_count; ++j) {
        const Hub& h = g.hubs[j];
        const Outline& o = g.hub_outlines[j];
        // Hubs use the outline's centre and radius with 2r slack: radius 50 and r = 10 accept
        // points nearer than 30. Lift stops never count.
        if (h.live && !h.lift_stop && measure_distance2(p, o.centre) < o.radius - 2.0f * r) return true;
    }
    return false;
}

bool test_circle_hits_maze(const MazeGraph& g, Vec2 p, float r, bool include_lift_stops) {
    if (maze_is_empty(g)) return false;
    for (int32_t i = 0; i < g.bridge_count; ++i) {
        if (!g.bridges[i].live) continue;
        if (distance_to_line(g.lines_a[i], p) <= r || distance_to_line(g.lines_b[i], p) <= r) return true;
    }
    for (int32_t j = 0; j < g.hub_count; ++j) {
        const Hub& h = g.hubs[j];
        if (!h.live || (h.lift_stop && !include_lift_stops)) continue;
        const float d = measure_distance2(p, h.centre);
        // Only a circle straddling the rim counts: radius 50 and r = 10 hit for centre distances
        // strictly between 40 and 60, so a circle wholly inside the hub misses.
        if (h.radius - r < d && d < h.radius + r) return true;
    }
    for (int32_t c = 0; c < g.crossing_count; ++c) {
        if (!g.crossings[c].live) continue;
        Vec2 centre;
        const float reach = measure_crossing_reach(g.crossings[c], &centre);
        // Each live crossing acts as a solid disc of its reach.
        if (measure_distance2(p, centre) < reach + r) return true;
    }
    return false;
}

bool pick_maze_spawn_point(const MazeGraph& g, int32_t tries, Vec2* point, float r, bool skip_lift_stops,
                           bool allow_bridges, bool allow_hubs, int32_t* owner_id, uint8_t* on_bridge,
                           uint8_t* on_hub, int32_t* index) {
    *point = Vec2{};
    *owner_id = 0;
    *on_bridge = *on_hub = 0;
    *index = 0;
    if (tries <= 0 || (g.line_count == 0 && g.hub_count == 0)) return false;
    // With bridges allowed but hubs not, odd tries take no draw and find nothing; with neither
    // allowed no try can succeed.
    for (int32_t t = 1; t <= tries; ++t) {
        if (allow_bridges && t % 2 == 0 && g.line_count > 0) {
            // The index is drawn over line_count and used for bridges, lines_a and lines_b alike;
            // a dead bridge still spends the try.
            const int32_t k = take_random_int() % g.line_count;
            const Bridge& br = g.bridges[k];
            if (!br.live) continue;
            const OutlineSegment& a = g.lines_a[k];
            const OutlineSegment& b = g.lines_b[k];
            const float longer = std::max(measure_distance2(a.end, a.start), measure_distance2(b.end, b.start));
            Vec2 offset;
            make_random_vec2(&offset, longer / 2.0f, true);
            const Vec2 p = add_vec2(br.midpoint, offset);
            // Clearance here is 1.1r, stricter than the r of test_point_on_maze.
            if (test_point_on_bridge(g, p, k) && distance_to_line(a, p) > 1.1f * r && distance_to_line(b, p) > 1.1f * r) {
                *point = p;
                *owner_id = br.id;
                *on_bridge = 1;
                *index = k;
                return true;
            }
        } else if (allow_hubs && g.hub_count > 0) {
            const int32_t j = take_random_int() % g.hub_count;
            const Hub& h = g.hubs[j];
            if (!h.live || (h.lift_stop && skip_lift_stops)) continue;
            // The polar draw can land up to radius - r out, but only points nearer than radius -
            // 2.1r are kept: radius 50 and r = 10 draw up to 40 and keep under 29.
            const float rho = unit_from_draw(take_random_int()) * (h.radius - r);
            const float theta = unit_from_draw(take_random_int()) * k_full_turn;
            const Vec2 p{h.centre.x + rho * std::cos(theta), h.centre.y + rho * std::sin(theta)};
            if (measure_distance2(p, h.centre) < h.radius - 2.1f * r) {
                *point = p;
                *owner_id = g.hub_outlines[j].id;
                *on_hub = 1;
                *index = j;
                return true;
            }
        }
    }
    return false;
}

bool test_outline_against_maze(const MazeGraph& g, const Outline& o, bool no_hub_circle, bool no_bridge_area) {
    for (int32_t k = 0; k < g.line_count; ++k)
        if (g.lines_a[k].live && segments_hit(g.lines_a[k], o)) return true;
    for (int32_t k = 0; k < g.line_count_b; ++k)
        if (g.lines_b[k].live && segments_hit(g.lines_b[k], o)) return true;
    if (!no_bridge_area) {
        for (int32_t k = 0; k < g.bridge_count; ++k) {
            if (!g.bridges[k].live) continue;
            for (int32_t i = 0; i < o.segment_count; ++i) {
                const OutlineSegment& s = o.segments[i];
                if (s.live && (test_point_on_bridge(g, s.start, k) || test_point_on_bridge(g, s.end, k))) return true;
            }
        }
    }
    for (int32_t j = 0; j < g.hub_count; ++j) {
        // A hub is skipped only when it is neither live nor a lift stop, so a dead lift stop is
        // still tested.
        if (!g.hubs[j].live && !g.hubs[j].lift_stop) continue;
        const Outline& rim = g.hub_outlines[j];
        // Hub circles hit when the centre distance is below the sum of the two radii.
        if (!no_hub_circle && measure_distance2(o.centre, rim.centre) < o.radius + rim.radius) return true;
        for (int32_t i = 0; i < rim.segment_count; ++i)
            if (rim.segments[i].live && segments_hit(rim.segments[i], o)) return true;
    }
    return false;
}
