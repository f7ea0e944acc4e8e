// The crossing split: a new bridge piece that meets a stored pair cuts both into pieces and
// records the meeting place as a Crossing.
#include <algorithm>
#include <utility>

#include "math/geometry.h"
#include "world/maze_layout.h"

namespace {

// Mended: a full table drops the crossing instead of writing past its last slot.
void record_crossing(MazeGraph* g, Vec2 c0, Vec2 c1, Vec2 c2, Vec2 c3, bool three_corners) {
    if (g->crossing_count >= crossing_capacity) return;
    Crossing& c = g->crossings[g->crossing_count];
    c.live = 1;
    c.three_corners = three_corners ? 1 : 0;
    c.corners[0] = c0;
    c.corners[1] = c1;
    c.corners[2] = c2;
    c.corners[3] = c3;
    ++g->crossing_count;
}

// The end of s -> e farther from x; s on a tie.
Vec2 farther_end(Vec2 s, Vec2 e, Vec2 x) { return measure_distance2(s, x) >= measure_distance2(e, x) ? s : e; }

Vec2 midpoint_of(Vec2 a, Vec2 b) { return Vec2{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

// Foot of the perpendicular from m onto the line through s and e.
Vec2 perpendicular_foot(Vec2 m, Vec2 s, Vec2 e) {
    const Vec2 d = sub_vec2(e, s);
    const float dd = dot2(d, d);
    if (dd == 0.0f) return s;
    return add_vec2(s, scale_vec2(d, dot2(sub_vec2(m, s), d) / dd));
}

void append_line(OutlineSegment* lines, int32_t* count, uint8_t* walls, Vec2 from, Vec2 to) {
    OutlineSegment& s = lines[*count];
    s.start = from;
    s.end = to;
    refresh_segment_direction(&s);
    s.live = 1;
    *walls = 1;
    *count = std::min(*count + 1, bridge_line_count_limit);
}

// The new bridge ends inside the old pair, entering through `side`; `far` is its other line.
// x_new1 and x_new2 are where the new lines cross `side`.
void split_junction(MazeGraph* g, int32_t j, Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1, Vec2 x_new1, Vec2 x_new2,
                    OutlineSegment side, OutlineSegment far) {
    const Vec2 e1 = farther_end(a0, a1, x_new1);
    const Vec2 e2 = farther_end(b0, b1, x_new2);
    g->lines_a[j].live = g->lines_b[j].live = 0;
    const int32_t k1 = split_bridge_at_crossings(g, e1, x_new1, e2, x_new2, -1, -1, -1);
    const Vec2 f = perpendicular_foot(midpoint_of(x_new1, x_new2), far.start, far.end);
    const int32_t k2 = split_bridge_at_crossings(g, side.start, x_new1, far.start, f, k1, -1, -1);
    record_crossing(g, x_new1, x_new2, f, Vec2{}, true);
    split_bridge_at_crossings(g, side.end, x_new2, far.end, f, k1, k2, -1);
}

}  // namespace

int32_t split_bridge_at_crossings(MazeGraph* g, Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1, int32_t skip1, int32_t skip2,
                                  int32_t skip3) {
    const int32_t n = g->line_count;
    for (int32_t j = 0; j < n; ++j) {
        if (!g->lines_a[j].live || !g->lines_b[j].live || j == skip1 || j == skip2 || j == skip3) continue;
        OutlineSegment old_a = g->lines_a[j], old_b = g->lines_b[j];
        Vec2 x1, x2, x3, x4;
        bool c1 = intersect_segments2(a0, a1, old_a.start, old_a.end, &x1, true);
        bool c2 = intersect_segments2(a0, a1, old_b.start, old_b.end, &x2, true);
        bool c3 = intersect_segments2(b0, b1, old_a.start, old_a.end, &x3, true);
        bool c4 = intersect_segments2(b0, b1, old_b.start, old_b.end, &x4, true);
        if (c1 && c3 && !c2 && !c4) {
            split_junction(g, j, a0, a1, b0, b1, x1, x3, old_a, old_b);
            return -1;
        }
        if (c2 && c4 && !c1 && !c3) {
            split_junction(g, j, a0, a1, b0, b1, x2, x4, old_b, old_a);
            return -1;
        }
        if (!c1) continue;
        // Name the points so that old line A is the one new line 1 meets first from a0, and X1
        // the crossing nearer old A's start.
        if (c2 && measure_distance2(a0, x1) > measure_distance2(a0, x2)) {
            std::swap(old_a, old_b);
            std::swap(x1, x2);
            std::swap(x3, x4);
            std::swap(c1, c2);
            std::swap(c3, c4);
        }
        if (c3 && measure_distance2(old_a.start, x1) > measure_distance2(old_a.start, x3)) {
            std::swap(a0, b0);
            std::swap(a1, b1);
            std::swap(x1, x3);
            std::swap(x2, x4);
            std::swap(c1, c3);
            std::swap(c2, c4);
        }
        if (!(c1 && c2 && c3 && c4)) continue;
        record_crossing(g, x1, x2, x4, x3, false);
        g->lines_a[j].live = g->lines_b[j].live = 0;
        const int32_t k1 = split_bridge_at_crossings(g, a0, x1, b0, x3, -1, -1, -1);
        const int32_t k2 = split_bridge_at_crossings(g, b1, x4, a1, x2, k1, -1, -1);
        const int32_t k3 = split_bridge_at_crossings(g, x1, old_a.start, x2, old_b.start, k1, k2, -1);
        split_bridge_at_crossings(g, old_a.end, x3, old_b.end, x4, k1, k2, k3);
        return -1;
    }
    append_line(g->lines_a, &g->line_count, &g->walls_a, a0, a1);
    append_line(g->lines_b, &g->line_count_b, &g->walls_b, b0, b1);
    return g->line_count_b - 1;
}
