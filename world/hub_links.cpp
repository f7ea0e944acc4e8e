// Hub placement and bridge linking.
#include <algorithm>
#include <cmath>

#include "math/geometry.h"
#include "world/maze_layout.h"

namespace {

constexpr int32_t hub_outline_sides = 15;
// A new hub is refused when more than 8 live hubs lie within this distance of it.
constexpr float hub_neighbourhood = 1500.0f;
constexpr int32_t hub_neighbourhood_most = 8;
constexpr float longest_link = 1000.0f;
// Compared with the dot product of unit directions, so any value above 0.5 means an angle under 60
// degrees.
constexpr float spoke_separation = 0.5f;

// Checks against the slot capacity, not against the current hub_count.
bool valid_hub(int32_t h) { return h >= 0 && h < hub_slot_capacity; }

// False when a live spoke of the hub lies within 60 degrees of the new direction.
bool spokes_allow(const Hub& hub, Vec2 direction) {
    if (hub.neighbour_total >= hub_link_capacity) return false;
    for (int32_t s = 0; s < hub.neighbour_total; ++s)
        if (hub.spokes[s].live && dot2(hub.spokes[s].direction, direction) > spoke_separation) return false;
    return true;
}

// The spoke runs from the other hub's centre to this one. The caller has already checked that the
// table has room, through spokes_allow.
void append_neighbour(Hub* hub, int32_t other, Vec2 from, Vec2 to, Vec2 direction) {
    OutlineSegment& s = hub->spokes[hub->neighbour_total];
    s.start = from;
    s.end = to;
    s.direction = direction;
    s.live = 1;
    hub->neighbours[hub->neighbour_total] = static_cast<int16_t>(other);
    ++hub->neighbour_total;
}

}  // namespace

// Writes slot hub_count and returns it. The outline and the hub record share the same centre and
// radius, so later tests can use either one.
int32_t add_hub(MazeGraph* g, Vec2 centre, float radius) {
    const int32_t i = g->hub_count;
    Outline& o = g->hub_outlines[i];
    make_polygon_outline(&o, centre, hub_outline_sides, radius, g->zone_index);
    Hub& h = g->hubs[i];
    h.centre = centre;
    h.live = 1;
    h.radius = radius;
    o.centre = centre;
    o.radius = radius;
    g->hub_count = std::min(g->hub_count + 1, hub_count_limit);
    return i;
}

bool test_hub_fits(const MazeGraph& g, Vec2 p, float r, float k, float w) {
    for (int32_t i = 0; i < g.hub_count; ++i) {
        const Hub& h = g.hubs[i];
        if (h.live && measure_distance2(p, h.centre) < (r + h.radius) * k) return false;
    }
    int32_t near = 0;
    for (int32_t i = 0; i < g.hub_count; ++i)
        if (g.hubs[i].live && measure_distance2(p, g.hubs[i].centre) < hub_neighbourhood) ++near;
    if (near > hub_neighbourhood_most) return false;
    const float line_clearance = r * k + 2.0f * w;
    for (int32_t j = 0; j < g.line_count; ++j) {
        const OutlineSegment& a = g.lines_a[j];
        const OutlineSegment& b = g.lines_b[j];
        if (a.live && measure_point_segment_distance(a.start, a.end, p) < line_clearance &&
            measure_point_segment_distance(b.start, b.end, p) < line_clearance)
            return false;
    }
    for (int32_t c = 0; c < g.crossing_count; ++c) {
        if (!g.crossings[c].live) continue;
        Vec2 centre;
        const float reach = measure_crossing_reach(g.crossings[c], &centre);
        if (measure_distance2(p, centre) < r * k + reach) return false;
    }
    return true;
}

// The two hubs being linked are skipped. Every other live hub, with its radius widened by 2w, must
// not touch the line from p toward q.
bool test_bridge_clear_of_hubs(const MazeGraph& g, Vec2 p, Vec2 q, int32_t a, int32_t b, float w) {
    for (int32_t i = 0; i < g.hub_count; ++i) {
        const Hub& h = g.hubs[i];
        if (!h.live || i == a || i == b) continue;
        Vec2 foot, offset;
        if (test_circle_line_contact(p, sub_vec2(q, p), h.centre, 2.0f * w + h.radius, &foot, &offset)) return false;
    }
    return true;
}

bool test_bridge_clear_of_crossings(const MazeGraph& g, Vec2 p, Vec2 q, float w) {
    for (int32_t c = 0; c < g.crossing_count; ++c) {
        if (!g.crossings[c].live) continue;
        Vec2 centre;
        const float reach = measure_crossing_reach(g.crossings[c], &centre);
        if (measure_point_segment_distance(p, q, centre) < 2.5f * w + reach) return false;
    }
    return true;
}

// Both directions are checked before either spoke is appended, so a refusal leaves both hubs
// unchanged. Each hub stores the direction pointing from its partner toward itself.
bool join_hub_neighbours(MazeGraph* g, int32_t a, int32_t b) {
    Hub& ha = g->hubs[a];
    Hub& hb = g->hubs[b];
    if (measure_distance2(ha.centre, hb.centre) > longest_link) return false;
    Vec2 da = sub_vec2(ha.centre, hb.centre);
    normalize_vec2(&da);
    Vec2 db = sub_vec2(hb.centre, ha.centre);
    normalize_vec2(&db);
    if (!spokes_allow(ha, da) || !spokes_allow(hb, db)) return false;
    append_neighbour(&ha, b, hb.centre, ha.centre, da);
    append_neighbour(&hb, a, ha.centre, hb.centre, db);
    return true;
}

// The order matters. The hubs are first recorded as neighbours, then the two bridge lines are
// offset, clipped to each hub outline and split at crossings. link_count grows only once all the
// checks and the join have succeeded.
void link_hubs(MazeGraph* g, int32_t a, int32_t b, float w) {
    if (a == b || g->link_count >= hub_links_limit || !valid_hub(a) || !valid_hub(b)) return;
    if (!g->hubs[a].live || !g->hubs[b].live) return;
    const Vec2 p = g->hubs[a].centre, q = g->hubs[b].centre;
    if (!test_bridge_clear_of_hubs(*g, p, q, a, b, w) || !test_bridge_clear_of_crossings(*g, p, q, w) ||
        !join_hub_neighbours(g, a, b))
        return;
    // n is p->q turned left. For p = (0,0) and q = (10,0), n = (0,1), so l1 runs along y = w and
    // l2 along y = -w.
    Vec2 n{-(q.y - p.y), q.x - p.x};
    normalize_vec2(&n);
    const Vec2 offset = scale_vec2(n, w);
    OutlineSegment l1{add_vec2(p, offset), add_vec2(q, offset), {}, 1};
    OutlineSegment l2{sub_vec2(p, offset), sub_vec2(q, offset), {}, 1};
    refresh_segment_direction(&l1);
    refresh_segment_direction(&l2);
    clip_outline_segments(&g->hub_outlines[a], &l1, &l2, w, p);
    // The directions are refreshed after each clip because the clip moves the line ends.
    refresh_segment_direction(&l1);
    refresh_segment_direction(&l2);
    clip_outline_segments(&g->hub_outlines[b], &l1, &l2, w, q);
    refresh_segment_direction(&l1);
    refresh_segment_direction(&l2);
    split_bridge_at_crossings(g, l1.start, l1.end, l2.start, l2.end, -1, -1, -1);
    ++g->link_count;
}

// A recursive depth-first walk, one call level per hub along a chain. Dead hubs are neither marked
// nor passed through.
void mark_hub_component(MazeGraph* g, int32_t m) {
    Hub& h = g->hubs[m];
    if (!h.live) return;
    h.visited = 1;
    for (int32_t k = 0; k < h.neighbour_total; ++k)
        if (!g->hubs[h.neighbours[k]].visited) mark_hub_component(g, h.neighbours[k]);
}

// The first live hub in index order of each connected group becomes its lift stop, so each group
// gets exactly one.
void label_hub_components(MazeGraph* g) {
    for (int32_t i = 0; i < g->hub_count; ++i) g->hubs[i].visited = g->hubs[i].lift_stop = 0;
    for (int32_t i = 0; i < g->hub_count; ++i) {
        Hub& h = g->hubs[i];
        if (!h.live || h.visited) continue;
        h.lift_stop = 1;
        h.visited = 1;
        for (int32_t k = 0; k < h.neighbour_total; ++k)
            if (!g->hubs[h.neighbours[k]].visited) mark_hub_component(g, h.neighbours[k]);
    }
}

void update_bridge_lines(MazeGraph* g) {
    for (int32_t k = 0; k < g->line_count; ++k) {
        OutlineSegment& a = g->lines_a[k];
        OutlineSegment& b = g->lines_b[k];
        if (!a.live || !b.live) continue;
        refresh_segment_direction(&a);
        refresh_segment_direction(&b);
        // A pair is dropped when either line's refreshed direction falls below length 0.001.
        if (static_cast<double>(measure_length2(a.direction)) < 0.001 ||
            static_cast<double>(measure_length2(b.direction)) < 0.001)
            a.live = b.live = 0;
    }
}

// neighbour_total counts every spoke appended, live or not.
void drop_unlinked_hubs(MazeGraph* g) {
    for (int32_t i = 0; i < g->hub_count; ++i)
        if (g->hubs[i].neighbour_total == 0) g->hubs[i].live = 0;
}
