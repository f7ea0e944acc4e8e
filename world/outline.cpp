/*
 * Builds and tests the segment outlines that border hubs and bridges. init_outline sets defaults,
 * a seed and an id; make_polygon_outline and make_rect_outline then fill the segments, centre and
 * radius that the point, outline and quad crossing tests read. merge_joined_segments and
 * clip_outline_segments edit an outline in place: merging joins end-to-end segments, and clipping
 * kills or trims segments inside a corridor between two lines, moving the lines' starts to where
 * they cross it. Dead segments stay in the array with live 0, and the tests skip them.
 */
#include "world/outline.h"

#include <algorithm>
#include <cmath>

#include "math/geometry.h"
#include "math/random_stream.h"

int32_t object_id_counter = 8;

float measure_length2(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Outline* init_outline(Outline* o) {
    *o = Outline{};  // segments zero with live 1
    o->show_top = 1;
    o->feature_colour[0] = o->feature_colour[1] = o->feature_colour[2] = 0.8f;
    // The clamp keeps the seed within 1..32767, never 0; a draw of 40000 stores 32767.
    o->seed = std::clamp(take_random_int(), 1, 32767);
    o->id = take_object_id();
    return o;
}

void make_polygon_outline(Outline* o, Vec2 centre, int32_t sides, float radius, int32_t owner_zone) {
    // Sides are held to 0..100; with 0 the step is infinite, stop is not a positive number and no
    // segment is made.
    const int32_t n = std::clamp(sides, 0, 100);
    o->round = 1;
    o->sides = n;
    o->owner_zone = owner_zone;
    o->segment_count = 0;
    o->radius = radius;
    o->centre = centre;
    const float step = k_full_turn / static_cast<float>(n);
    // Stopping half a step short of a full turn keeps rounding in a from adding an extra segment;
    // 15 sides make 15 segments, the first starting at centre + (0, radius).
    const float stop = k_full_turn - step / 2.0f;
    if (!(stop > 0.0f)) return;
    float a = 0.0f;
    // The body runs at least once when stop is positive, and the capacity check ends it early for
    // more sides than outline_segment_capacity.
    do {
        OutlineSegment& s = o->segments[o->segment_count++];
        s.start = Vec2{std::sin(a) * radius + centre.x, std::cos(a) * radius + centre.y};
        s.end = Vec2{std::sin(a + step) * radius + centre.x, std::cos(a + step) * radius + centre.y};
        refresh_segment_direction(&s);
        a += step;
    } while (a < stop && o->segment_count < outline_segment_capacity);
}

// A four-segment rectangle round p->q, half-width w, each end pushed out by the unit u. p = (0,
// 0), q = (10, 0), w = 2 give corners (11, 2), (11, -2), (-1, -2), (-1, 2), centre (5, 0) and
// radius about 6.32.
void make_rect_outline(Outline* o, Vec2 p, Vec2 q, float w, int32_t owner_zone) {
    o->round = 0;
    o->sides = 4;
    o->segment_count = 4;
    o->owner_zone = owner_zone;
    o->centre = Vec2{(p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f};
    Vec2 u = sub_vec2(q, p);
    normalize_vec2(&u);
    Vec2 n{-(q.y - p.y), q.x - p.x};
    normalize_vec2(&n);
    n = scale_vec2(n, w);
    const Vec2 c[4] = {add_vec2(add_vec2(q, n), u), add_vec2(sub_vec2(q, n), u),
                       sub_vec2(sub_vec2(p, n), u), sub_vec2(add_vec2(p, n), u)};
    // radius ends as the farthest corner's distance from the centre.
    o->radius = 0.0f;
    for (int k = 0; k < 4; ++k) {
        OutlineSegment& s = o->segments[k];
        s.start = c[k];
        s.end = c[(k + 1) % 4];
        refresh_segment_direction(&s);
        s.live = 1;
        o->radius = std::max(o->radius, measure_distance2(c[k], o->centre));
    }
}

bool test_point_near_outline(const Outline& o, Vec2 point, float clearance) {
    for (int32_t i = 0; i < o.segment_count; ++i) {
        const OutlineSegment& s = o.segments[i];
        if (!s.live) continue;
        // The round test sits inside the loop, so it is reached only when a live segment exists.
        if (o.round && measure_distance2(point, o.centre) < clearance + o.radius) return true;
        if (measure_point_segment_distance(s.start, s.end, point) < clearance) return true;
    }
    return false;
}

// Pairwise over live segments, with no containment test: an outline wholly inside the other
// returns false.
bool test_outlines_intersect(const Outline& a, const Outline& b) {
    Vec2 hit;
    for (int32_t i = 0; i < a.segment_count; ++i) {
        const OutlineSegment& s = a.segments[i];
        if (!s.live) continue;
        for (int32_t j = 0; j < b.segment_count; ++j) {
            const OutlineSegment& t = b.segments[j];
            if (t.live && intersect_segments2(s.start, s.end, t.start, t.end, &hit, true)) return true;
        }
    }
    return false;
}

bool test_outline_crosses_quad(const Outline& o, const Vec2 c[4]) {
    // The ring walks c0, c2, c3, c1, so c0 and c3 are opposite corners, as are c1 and c2; only
    // edge crossings count, so an outline wholly inside the quad returns false.
    const Vec2 ring[5] = {c[0], c[2], c[3], c[1], c[0]};
    Vec2 hit;
    for (int32_t i = 0; i < o.segment_count; ++i) {
        const OutlineSegment& s = o.segments[i];
        if (!s.live) continue;
        for (int k = 0; k < 4; ++k)
            if (intersect_segments2(s.start, s.end, ring[k], ring[k + 1], &hit, true)) return true;
    }
    return false;
}

namespace {

// Ends closer than 0.001 count as one point.
bool points_joined(Vec2 a, Vec2 b) { return static_cast<double>(measure_distance2(a, b)) < 0.001; }

// The straight segment over the shared end of i and j; false when they share none.
bool find_merged_segment(const OutlineSegment& i, const OutlineSegment& j, Vec2* from, Vec2* to) {
    // The merged segment spans the two unshared ends; checks run start-start, start-end,
    // end-start, end-end and the first match wins.
    if (points_joined(i.start, j.start)) *from = i.end, *to = j.end;
    else if (points_joined(i.start, j.end)) *from = i.end, *to = j.start;
    else if (points_joined(i.end, j.start)) *from = i.start, *to = j.end;
    else if (points_joined(i.end, j.end)) *from = i.start, *to = j.start;
    else return false;
    return true;
}

// Each merge overwrites i with the joined segment, moves the last segment into j's slot, marks the
// vacated last slot dead and restarts j at i + 1, since i's ends and direction changed and earlier
// slots may now join it.
void merge_pass(Outline* o, float threshold) {
    for (int32_t i = 0; i < o->segment_count; ++i) {
        if (!o->segments[i].live) continue;
        int32_t j = i + 1;
        while (j < o->segment_count) {
            OutlineSegment& si = o->segments[i];
            const OutlineSegment& sj = o->segments[j];
            Vec2 from, to;
            // The test takes |dot|, so opposite directions merge as readily as equal ones.
            if (!sj.live || !(std::fabs(dot2(si.direction, sj.direction)) > threshold) ||
                !find_merged_segment(si, sj, &from, &to)) {
                ++j;
                continue;
            }
            si.start = from;
            si.end = to;
            refresh_segment_direction(&si);
            --o->segment_count;
            o->segments[j] = o->segments[o->segment_count];
            o->segments[o->segment_count].live = 0;
            j = i + 1;
        }
    }
}

// Which side of a line a point lies on, measured along a unit normal from the line's start.
float side_of(Vec2 point, Vec2 line_start, Vec2 normal) { return dot2(sub_vec2(point, line_start), normal); }

// Orients the line so its start is the end nearer centre; ahead_of and the corridor test rely on
// that.
void turn_to_start_near(OutlineSegment* line, Vec2 centre) {
    if (measure_distance2(line->end, centre) < measure_distance2(line->start, centre)) std::swap(line->start, line->end);
    refresh_segment_direction(line);
}

// Appends from -> to, counted only when longer than min_length; a full outline takes no more.
void append_clip_piece(Outline* o, Vec2 from, Vec2 to, double min_length) {
    // A full outline drops the piece; a too-short piece is written but not counted, so the next
    // append reuses its slot.
    if (o->segment_count >= outline_segment_capacity) return;
    OutlineSegment& s = o->segments[o->segment_count];
    s.start = from;
    s.end = to;
    refresh_segment_direction(&s);
    s.live = 1;
    if (static_cast<double>(measure_length2(s.direction)) > min_length) ++o->segment_count;
}

// True when point lies past the perpendicular through line.start, on line.end's side.
bool ahead_of(const OutlineSegment& line, Vec2 point) {
    return dot2(sub_vec2(line.end, line.start), sub_vec2(point, line.start)) > 0.0f;
}

// A segment crossed by one line only: the end that lies on the line or inside the corridor
// moves to the crossing, and the line starts there.
void clip_at_single_crossing(OutlineSegment* s, OutlineSegment* line, Vec2 inner, Vec2 x) {
    const float ks = dot2(sub_vec2(s->start, x), inner);
    const float ke = dot2(sub_vec2(s->end, x), inner);
    const bool start_on_line = std::fabs(static_cast<double>(ks)) < 1e-4;
    const bool end_on_line = std::fabs(static_cast<double>(ke)) < 1e-4;
    // Moves start when it lies on the line or, with the end off the line, on the inner side (ks >=
    // 0); otherwise moves end. Either way the line is shortened to begin at x.
    if (start_on_line || (!end_on_line && ks >= 0.0f)) s->start = x;
    else s->end = x;
    refresh_segment_direction(s);
    line->start = x;
}

}  // namespace

void merge_joined_segments(Outline* o) {
    merge_pass(o, 0.01f);
    merge_pass(o, 0.8f);
}

// Cuts the outline where the corridor between lines a and b enters it, centre being the outline's
// centre, and shortens a and b to start at their crossings. w only probes which side of a the line
// b lies on.
void clip_outline_segments(Outline* o, OutlineSegment* a, OutlineSegment* b, float w, Vec2 centre) {
    turn_to_start_near(a, centre);
    turn_to_start_near(b, centre);
    Vec2 n{-(a->end.y - a->start.y), a->end.x - a->start.x};
    normalize_vec2(&n);
    Vec2 inner_a = n, inner_b{-n.x, -n.y};
    // inner_a must point from a toward b: whichever of a.start plus or minus w n lies nearer
    // b.start picks the sign, and inner_b is its opposite.
    if (measure_distance2(b->start, add_vec2(a->start, scale_vec2(n, w))) >
        measure_distance2(b->start, sub_vec2(a->start, scale_vec2(n, w)))) {
        inner_a = Vec2{-n.x, -n.y};
        inner_b = n;
    }
    for (int32_t i = 0; i < o->segment_count; ++i) {
        OutlineSegment& s = o->segments[i];
        if (!s.live) continue;
        const bool inside = side_of(s.start, a->start, inner_a) > 0.0f && side_of(s.end, a->start, inner_a) > 0.0f &&
                            side_of(s.start, b->start, inner_b) > 0.0f && side_of(s.end, b->start, inner_b) > 0.0f &&
                            ahead_of(*a, s.start) && ahead_of(*a, s.end) && ahead_of(*b, s.start) &&
                            ahead_of(*b, s.end);
        // A segment with both ends between the lines and ahead of both starts lies inside the
        // corridor and dies.
        if (inside) {
            s.live = 0;
            continue;
        }
        Vec2 xa, xb;
        const bool crosses_a = intersect_segments2(s.start, s.end, a->start, a->end, &xa, false);
        const bool crosses_b = intersect_segments2(s.start, s.end, b->start, b->end, &xb, false);
        // When both lines cross one segment, it is replaced by two pieces, the end nearer xa
        // joined to xa and the other end to xb; the lines start at the crossings and the remaining
        // segments are left untouched.
        if (crosses_a && crosses_b) {
            s.live = 0;
            const bool start_nearer = measure_distance2(s.start, xa) < measure_distance2(s.end, xa);
            const Vec2 near_end = start_nearer ? s.start : s.end;
            const Vec2 far_end = start_nearer ? s.end : s.start;
            append_clip_piece(o, near_end, xa, 1e-4);
            append_clip_piece(o, far_end, xb, 0.001);
            a->start = xa;
            b->start = xb;
            return;
        }
        if (crosses_a) clip_at_single_crossing(&s, a, inner_a, xa);
        else if (crosses_b) clip_at_single_crossing(&s, b, inner_b, xb);
        // Both lines' directions are refreshed after every segment, even when neither crossed it.
        refresh_segment_direction(a);
        refresh_segment_direction(b);
    }
}
