// Tracing the geometry of outline lists: strip and disc tops, helix bands, convex walls.
#include <algorithm>
#include <cmath>

#include "math/float_convert.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "platform/platform.h"
#include "world/outline_lists.h"

namespace {

// Appends one op; primitive is 0 for these ops, and coordinates not given are 0.
void put(OutlineDrawing* d, OutlineDrawCode code, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
    d->ops.push_back(OutlineDrawOp{code, 0, {x, y, z}});
}
void put_begin(OutlineDrawing* d, OutlinePrimitive primitive) {
    d->ops.push_back(OutlineDrawOp{OutlineDrawCode::begin, primitive, {}});
}

// One corner of a strip quad: which crossing, its offset and its texture coordinate.
struct StripCorner {
    // second picks the second crossing, dx and dy are added to the vertex, and s and t become its
    // texture coordinate.
    bool second;
    float dx, dy, s, t;
};
// Pass 0 scans vertical lines, so its quad joins the two crossings and widens them 2 units along
// +x. Pass 1 scans horizontal lines and widens along +y.
constexpr StripCorner pass_corners[2][4] = {
    {{false, 0, 0, 0, 0}, {true, 0, 0, 1, 0}, {true, 2, 0, 1, 1}, {false, 2, 0, 0, 1}},
    {{false, 0, 0, 0, 0}, {false, 0, 2, 1, 0}, {true, 0, 2, 1, 1}, {true, 0, 0, 0, 1}},
};

// plain adds no colour ops; grey adds one random grey before each corner; jitter moves the
// crossings before each corner.
enum class StripShade { plain, grey, jitter };

// Moves h1 and/or h2 by a tenth of the radius along their joining line (three draws).
void jitter_crossings(Vec2* h1, Vec2* h2, float radius) {
    // The move runs along h2 to h1, one sign draw may flip it, and each crossing then moves with
    // its own draw. Called once per corner on the same pair, the moves add up over a quad's four
    // corners.
    Vec2 d = sub_vec2(*h1, *h2);
    normalize_vec2(&d);
    d = scale_vec2(d, 0.1f * radius);
    if (take_random_unit() > 0.5f) d = Vec2{-d.x, -d.y};
    if (take_random_unit() > 0.5f) *h1 = add_vec2(*h1, d);
    if (take_random_unit() > 0.5f) *h2 = add_vec2(*h2, d);
}

// Two passes of a scan line across the square round centre; each position that crosses two
// segments gives one quad between the first two crossings.
void trace_strip_passes(const OutlineSegment* segments, int32_t count, int32_t n, Vec2 centre, float radius,
                        StripShade shade, OutlineDrawing* out) {
    // The scan square reaches 10% beyond the radius on each side. For radius 100 and n 20: f 110,
    // span 220, step 11, and about 20 line positions per pass.
    const float f = 1.1f * radius;
    const float span = 2.2f * radius;
    const float step = span / static_cast<float>(n);
    for (int pass = 0; pass < 2; ++pass) {
        Vec2 from = pass == 0 ? Vec2{centre.x - f, centre.y + f} : Vec2{centre.x + f, centre.y - f};
        Vec2 to = Vec2{centre.x - f, centre.y - f};
        const Vec2 move = pass == 0 ? Vec2{step, 0.0f} : Vec2{0.0f, step};
        for (float moved = 0.0f; moved < span; moved += step) {
            Vec2 h[2];
            int found = 0;
            // Only the first two crossings in segment order are used, not the nearest; any further
            // crossing of a concave shape is ignored.
            for (int32_t i = 0; i < count && found < 2; ++i)
                if (intersect_segments2(from, to, segments[i].start, segments[i].end, &h[found], false)) ++found;
            // A position with fewer than two crossings adds nothing.
            if (found == 2) {
                put_begin(out, outline_quads);
                for (const StripCorner& c : pass_corners[pass]) {
                    if (shade == StripShade::jitter) jitter_crossings(&h[0], &h[1], radius);
                    if (shade == StripShade::grey) {
                        // The grey lies between 0 and 0.35.
                        const float g = take_random_unit() * 0.35f;
                        put(out, OutlineDrawCode::colour, g, g, g);
                    }
                    const Vec2 p = c.second ? h[1] : h[0];
                    put(out, OutlineDrawCode::texcoord, c.s, c.t);
                    put(out, OutlineDrawCode::vertex, p.x + c.dx, p.y + c.dy, 0.0f);
                }
                put(out, OutlineDrawCode::end);
            }
            // Both ends move together, so the scan line stays parallel to its first position.
            from = add_vec2(from, move);
            to = add_vec2(to, move);
        }
    }
}

}  // namespace

// For example, radius 10000 gives 2 x 100 = 200, cut to 80.
int32_t count_disc_strips(float radius) {
    return std::clamp(2 * truncate_to_int32(std::sqrt(radius)), 20, 80);
}

void count_top_strips(float radius, int32_t* plain, int32_t* shaded) {
    // The bounds are inclusive: radius 100 gives 20/20, 150 gives 90/90, and 120 gives 40 plain
    // and 45 shaded.
    if (radius <= 100.0f) {
        *plain = *shaded = 20;
    } else if (radius >= 150.0f) {
        *plain = *shaded = 90;
    } else {
        *plain = 40;
        *shaded = 45;
    }
}

void make_scan_polygon(const Outline& o, ScanPolygon* polygon) {
    // With sides 0 the polygon has no segments, so disc tops traced against it are empty.
    const int32_t n = std::clamp(o.sides, 0, scan_polygon_capacity);
    const float step = k_full_turn / static_cast<float>(n);
    float a = 0.0f;
    for (int32_t k = 0; k < n; ++k, a += step) {
        OutlineSegment& s = polygon->segments[k];
        // x from sin and y from cos put the first corner at the top, and the corners run
        // clockwise. Each end is computed from a + step rather than taken from the next start.
        s.start = Vec2{std::sin(a) * o.radius + o.centre.x, std::cos(a) * o.radius + o.centre.y};
        s.end = Vec2{std::sin(a + step) * o.radius + o.centre.x, std::cos(a + step) * o.radius + o.centre.y};
        refresh_segment_direction(&s);
        s.live = 1;
    }
    polygon->segment_count = n;
}

void trace_outline_strips(const Outline& o, int32_t n, Vec2 centre, float radius, bool shaded, OutlineDrawing* out) {
    // Every segment up to segment_count is scanned, whether live or not.
    trace_strip_passes(o.segments, o.segment_count, n, centre, radius, shaded ? StripShade::grey : StripShade::plain,
                       out);
}

void trace_outline_disc(int32_t n, Vec2 centre, float radius, const ScanPolygon& polygon, bool jitter,
                        OutlineDrawing* out) {
    trace_strip_passes(polygon.segments, polygon.segment_count, n, centre, radius,
                       jitter ? StripShade::jitter : StripShade::plain, out);
}

void trace_outline_helix(const Outline& o, bool strip_off, OutlineDrawing* out) {
    // The helix falls from z 0 to depth, round the origin rather than o.centre. For example,
    // helix_top 10 and top_height 4 give depth -8; pitch 4 gives z_step 2, so the points lie at z
    // -2, -4, -6 and -8.
    const float depth = -std::fabs(o.helix_top - 0.5f * o.top_height);
    const float z_step = std::fabs(depth) / o.helix_pitch;
    const float turn_step = k_full_turn / static_cast<float>(o.sides);
    std::vector<Vec3> points;
    float t = 0.0f, z = 0.0f;
    for (;;) {
        const float lowered = z - z_step;
        // A step too small to lower z would never end the walk.
        const bool stalled = lowered == z && !points.empty();
        // The first point is always kept. With depth 0, z_step is 0 and the walk stops after that
        // one point.
        z = lowered;
        points.push_back(Vec3{std::sin(t) * o.radius, std::cos(t) * o.radius, z});
        t += turn_step;
        // t stays within one full turn, and each point advances it by one side's angle.
        if (t > k_full_turn) t -= k_full_turn;
        // The negated test also ends the walk when z or depth is NaN.
        if (!(z > depth) || stalled) break;
    }
    // All three colour draws are taken even when strip_off or a zero depth skips the drawing, so
    // the random count stays at three.
    const float g1 = take_random_unit() * 0.6f + 0.1f;
    put(out, OutlineDrawCode::colour, g1, g1, g1);
    if (!strip_off) {
        put_begin(out, outline_quad_strip);
        for (const Vec3& p : points) {
            put(out, OutlineDrawCode::vertex, p.x, p.y, p.z);
            // The band hangs 5 units below the helix line.
            put(out, OutlineDrawCode::vertex, p.x, p.y, p.z - 5.0f);
        }
        put(out, OutlineDrawCode::end);
    }
    const float g2 = take_random_unit() * 0.6f + 0.1f;
    // The second colour has no blue.
    put(out, OutlineDrawCode::colour, g2, g2, 0.0f);
    if (depth < 0.0f)
        for (const Vec3& p : points) put(out, OutlineDrawCode::disc_at, p.x, p.y, p.z);
    const float g3 = take_random_unit() * 0.6f + 0.1f;
    put(out, OutlineDrawCode::colour, g3, g3, g3);
    if (depth < 0.0f) {
        put_begin(out, outline_line_strip);
        for (const Vec3& p : points) put(out, OutlineDrawCode::vertex, p.x, p.y, p.z);
        put(out, OutlineDrawCode::end);
    }
}

namespace {

// End points past 400 are dropped.
constexpr int32_t hull_point_capacity = 400;

// Unit vector, or nothing for a zero one.
bool unit_of(Vec2 v, Vec2* out) {
    const float len = measure_length2(v);
    if (static_cast<double>(len) < 1e-7) return false;
    *out = Vec2{v.x / len, v.y / len};
    return true;
}

// Gift-wrapping from the lowest point; returns the number of hull points, moved to the front.
int32_t wrap_hull(Vec2* pts, int32_t count) {
    int32_t lowest = 0, top = 0;
    for (int32_t i = 1; i < count; ++i) {
        if (pts[i].y < pts[lowest].y || (pts[i].y == pts[lowest].y && pts[i].x > pts[lowest].x)) lowest = i;
        if (pts[i].y > pts[top].y || (pts[i].y == pts[top].y && pts[i].x < pts[top].x)) top = i;
    }
    const Vec2 top_point = pts[top];
    std::swap(pts[0], pts[lowest]);
    const Vec2 start = pts[0];
    int32_t hull = 1;
    Vec2 reference{1.0f, 0.0f};
    bool upper = false;
    while (hull < count) {
        const Vec2 current = pts[hull - 1];
        int32_t best = -1;
        float best_angle = 0.0f, best_distance = 0.0f;
        // The start point is a candidate on the way down.
        for (int32_t i = upper ? 0 : hull; i < count; ++i) {
            // Placed points 1 to hull-1 are never taken again; on the way up only index 0 and
            // unplaced points compete.
            if (i > 0 && i < hull) continue;
            Vec2 u;
            if (!unit_of(sub_vec2(pts[i], current), &u)) continue;
            const float angle = std::acos(std::clamp(dot2(u, reference), -1.0f, 1.0f));
            const float distance = measure_distance2(pts[i], current);
            if (best < 0 || angle < best_angle || (angle == best_angle && distance > best_distance)) {
                best = i;
                best_angle = angle;
                best_distance = distance;
            }
        }
        // This happens only when every remaining point coincides with the current one.
        if (best < 0) plat::fatal_exit(plat::ExitPlace::outline_hull_stuck);
        // The walk ends on returning to the start, or when every point is placed.
        if (best == 0) break;
        // The chosen point is swapped into slot hull, so the hull stays a prefix of pts.
        std::swap(pts[hull], pts[best]);
        const Vec2 reached = pts[hull++];
        Vec2 next;
        // Reaching any point with the top point's exact y switches to the upper chain, and the
        // walk never switches back.
        if (!upper && reached.y == top_point.y) {
            upper = true;
            reference = Vec2{-1.0f, 0.0f};
        } else if (unit_of(sub_vec2(reached, upper ? top_point : start), &next)) {
            // At the top point itself the reference stays as it was.
            reference = next;
        }
    }
    return hull;
}

}  // namespace

bool trace_outline_wall(Outline* o, bool no_opening, OutlineDrawing* out) {
    if (o->segment_count == 0) return false;
    // Cleared first so each call picks its opening afresh; it stays cleared if the call later
    // returns false.
    o->has_opening = 0;
    Vec2 pts[hull_point_capacity];
    int32_t count = 0;
    for (int32_t i = 0; i < o->segment_count; ++i) {
        const OutlineSegment& s = o->segments[i];
        if (!s.live) continue;
        const int32_t before = count;
        for (Vec2 p : {s.start, s.end}) {
            bool seen = false;
            // Duplicates are looked up only among points from earlier segments, so a segment's two
            // ends are never compared with each other. Points closer than 0.1 count as one.
            for (int32_t k = 0; k < before && !seen; ++k) seen = static_cast<double>(measure_distance2(p, pts[k])) < 0.1;
            if (!seen && count < hull_point_capacity) pts[count++] = p;
        }
    }
    // All segments dead.
    if (count == 0) return false;
    const int32_t hull = wrap_hull(pts, count);
    Vec2 sum{};
    for (int32_t k = 0; k < hull; ++k) sum = add_vec2(sum, pts[k]);
    // The centre is the mean of the hull points, and the radius is the farthest hull point from
    // it.
    o->centre = Vec2{sum.x / static_cast<float>(hull), sum.y / static_cast<float>(hull)};
    o->radius = 0.0f;
    for (int32_t k = 0; k < hull; ++k) o->radius = std::max(o->radius, measure_distance2(pts[k], o->centre));
    put_begin(out, outline_quads);
    for (int32_t k = 0; k < hull; ++k) {
        const Vec2 s = pts[k], e = pts[(k + 1) % hull];
        const float length = measure_distance2(s, e);
        // The first edge in hull order of length 100 or more becomes the opening and is not drawn;
        // later long edges are drawn.
        if (length >= 100.0f && !no_opening && !o->has_opening) {
            o->opening[0] = s.x;
            o->opening[1] = s.y;
            o->opening[2] = e.x;
            o->opening[3] = e.y;
            o->has_opening = 1;
            continue;
        }
        // Edges of length 1 or less, or NaN, are skipped.
        if (!(length > 1.0f)) continue;
        // Perpendicular to the edge, turned towards the centre.
        Vec2 normal{-(e.y - s.y) / length, (e.x - s.x) / length};
        if (dot2(normal, sub_vec2(o->centre, s)) < 0.0f) normal = Vec2{-normal.x, -normal.y};
        put(out, OutlineDrawCode::normal, normal.x, normal.y, 0.0f);
        // Vertices are scaled to a unit radius round the centre, with the wall running from z 0 to
        // 1. Each quad goes bottom start, top start, top end, bottom end.
        const Vec2 ls{(s.x - o->centre.x) / o->radius, (s.y - o->centre.y) / o->radius};
        const Vec2 le{(e.x - o->centre.x) / o->radius, (e.y - o->centre.y) / o->radius};
        put(out, OutlineDrawCode::vertex, ls.x, ls.y, 0.0f);
        put(out, OutlineDrawCode::vertex, ls.x, ls.y, 1.0f);
        put(out, OutlineDrawCode::vertex, le.x, le.y, 1.0f);
        put(out, OutlineDrawCode::vertex, le.x, le.y, 0.0f);
    }
    put(out, OutlineDrawCode::end);
    return true;
}
