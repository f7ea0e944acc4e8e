// Geometric tests and measures.
#include "math/geometry.h"

#include <algorithm>
#include <cmath>

#include "math/float_convert.h"
#include "math/random_stream.h"

namespace {

Vec2 sub2(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}; }
float len2(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec3 cross3(Vec3 a, Vec3 b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Square root of a squared distance that rounding may have pushed just below zero.
float root_of_square(float sq) { return std::sqrt(std::max(sq, 0.0f)); }

// Distance from point to segment ab in 3D, for degenerate triangles.
float point_segment_distance3(Vec3 point, Vec3 a, Vec3 b) {
    // Projects w onto the segment: f <= 0 puts the nearest point at a, f >= |v|^2 at b, otherwise
    // the squared gap is |w|^2 - f^2 / |v|^2. A zero-length segment gives f = 0 and returns the
    // distance to a, so vv is never a zero divisor.
    Vec3 v = sub3(b, a), w = sub3(point, a);
    float f = dot3(w, v);
    if (f <= 0.0f) return length3(w);
    float vv = dot3(v, v);
    if (f >= vv) return length3(sub3(point, b));
    return root_of_square(dot3(w, w) - f * f / vv);
}

}  // namespace

// The centre is the corner mean and the radius reaches the farthest corner, so all four corners
// lie inside, though the sphere need not be the smallest one.
void compute_quad_bounding_sphere(Vec3 c0, Vec3 c1, Vec3 c2, Vec3 c3, float* radius, Vec3* centre) {
    Vec3 m{(c0.x + c1.x + c2.x + c3.x) * 0.25f, (c0.y + c1.y + c2.y + c3.y) * 0.25f,
           (c0.z + c1.z + c2.z + c3.z) * 0.25f};
    float r = length3(sub3(c0, m));
    r = std::max(r, length3(sub3(c1, m)));
    r = std::max(r, length3(sub3(c2, m)));
    r = std::max(r, length3(sub3(c3, m)));
    *centre = m;
    *radius = r;
}

void compute_triangle_bounding_sphere(Vec3 c0, Vec3 c1, Vec3 c2, float* radius, Vec3* centre) {
    const float third = 0.33333334f;
    Vec3 m{(c0.x + c1.x + c2.x) * third, (c0.y + c1.y + c2.y) * third, (c0.z + c1.z + c2.z) * third};
    float r = length3(sub3(c0, m));
    r = std::max(r, length3(sub3(c1, m)));
    r = std::max(r, length3(sub3(c2, m)));
    *centre = m;
    *radius = r;
}

void scale_quad_about_centre(Vec3* c0, Vec3* c1, Vec3* c2, Vec3* c3, float factor) {
    // The mean is fixed before any corner moves, so every corner scales about the same point as m
    // + factor (c - m).
    Vec3 m{(c0->x + c1->x + c2->x + c3->x) * 0.25f, (c0->y + c1->y + c2->y + c3->y) * 0.25f,
           (c0->z + c1->z + c2->z + c3->z) * 0.25f};
    for (Vec3* c : {c0, c1, c2, c3}) {
        c->x = (c->x - m.x) * factor + m.x;
        c->y = (c->y - m.y) * factor + m.y;
        c->z = (c->z - m.z) * factor + m.z;
    }
}

// Example: start (0, 0), end (2, 0), point (1, 1) give f = 2, vv = 4 and 2 - 4 / 4 = 1, so the
// distance is 1.
float measure_point_segment_distance(Vec2 start, Vec2 end, Vec2 point) {
    Vec2 v = sub2(end, start), w = sub2(point, start);
    float f = dot2(w, v);
    if (f <= 0.0f) return len2(w);
    float vv = dot2(v, v);
    if (f >= vv) return len2(sub2(point, end));
    return root_of_square(dot2(w, w) - f * f / vv);
}

float measure_point_triangle_distance(Vec3 point, Vec3 corner0, Vec3 corner1, Vec3 corner2) {
    // Triangle points are corner0 + s e0 + t e1 with s, t >= 0 and s + t <= 1, and the squared
    // distance is a s^2 + 2b s t + c t^2 + 2d s + 2e t + f. s and t below are its free minimum
    // scaled by det, so the region tests compare against det instead of dividing.
    Vec3 e0 = sub3(corner1, corner0), e1 = sub3(corner2, corner0), dv = sub3(corner0, point);
    float a = dot3(e0, e0), b = dot3(e0, e1), c = dot3(e1, e1);
    float d = dot3(e0, dv), e = dot3(e1, dv), f = dot3(dv, dv);
    float det = std::fabs(a * c - b * b);
    float s = b * e - c * d;
    float t = b * d - a * e;
    float sq;
    // The squared distance at the parameters (s, t), and its least on the edges t = 0 and s = 0.
    auto sq_at = [&](float ps, float pt) {
        return ps * (a * ps + b * pt + 2.0f * d) + pt * (b * ps + c * pt + 2.0f * e) + f;
    };
    auto sq_on_edge0 = [&]() {
        // Least of a s^2 + 2d s + f over s in 0..1: s = 0 when d >= 0, s = 1 when -d >= a, else s
        // = -d / a.
        if (d >= 0.0f) return f;
        if (-d >= a) return a + 2.0f * d + f;
        return d * (-d / a) + f;
    };
    auto sq_on_edge1 = [&]() {
        if (e >= 0.0f) return f;
        if (-e >= c) return c + 2.0f * e + f;
        return e * (-e / c) + f;
    };

    if (s + t <= det) {
        if (s < 0.0f) {
            // d < 0 means the distance still falls moving from corner0 along e0, so that edge is
            // searched; otherwise the edge along e1.
            if (t < 0.0f)  // region 4
                sq = d < 0.0f ? sq_on_edge0() : sq_on_edge1();
            else  // region 3
                sq = sq_on_edge1();
        } else if (t < 0.0f) {  // region 5
            sq = sq_on_edge0();
        } else {  // region 0
            if (det == 0.0f) {
                // Collinear or coincident corners: the nearest edge.
                return std::min({point_segment_distance3(point, corner0, corner1),
                                 point_segment_distance3(point, corner1, corner2),
                                 point_segment_distance3(point, corner2, corner0)});
            }
            // Example: corners (0,0,0), (1,0,0), (0,1,0) and point (0.25, 0.25, 1) give a = c = 1,
            // b = 0, d = e = -0.25, f = 1.125, det = 1 and s = t = 0.25; sq_at yields 1.
            float inv = 1.0f / det;
            s *= inv;
            t *= inv;
            sq = sq_at(s, t);
        }
    } else {
        if (s < 0.0f) {  // region 2
            // tmp1 > tmp0 means the distance falls moving from corner2 towards corner1 along s + t
            // = 1, searched with denom = |e1 - e0|^2 and ending on corner1 when numer >= denom;
            // otherwise the edge s = 0 is searched.
            float tmp0 = b + d, tmp1 = c + e;
            if (tmp1 > tmp0) {
                float numer = tmp1 - tmp0, denom = a - 2.0f * b + c;
                if (numer >= denom) {
                    sq = a + 2.0f * d + f;
                } else {
                    s = numer / denom;
                    t = 1.0f - s;
                    sq = sq_at(s, t);
                }
            } else {
                if (tmp1 <= 0.0f) sq = c + 2.0f * e + f;
                else if (e >= 0.0f) sq = f;
                else sq = e * (-e / c) + f;
            }
        } else if (t < 0.0f) {  // region 6
            // Region 2 mirrored, with s and t, d and e, a and c swapped.
            float tmp0 = b + e, tmp1 = a + d;
            if (tmp1 > tmp0) {
                float numer = tmp1 - tmp0, denom = a - 2.0f * b + c;
                if (numer >= denom) {
                    sq = c + 2.0f * e + f;
                } else {
                    t = numer / denom;
                    s = 1.0f - t;
                    sq = sq_at(s, t);
                }
            } else {
                if (tmp1 <= 0.0f) sq = a + 2.0f * d + f;
                else if (d >= 0.0f) sq = f;
                else sq = d * (-d / a) + f;
            }
        } else {  // region 1
            float numer = c + e - b - d;
            if (numer <= 0.0f) {
                sq = c + 2.0f * e + f;
            } else {
                float denom = a - 2.0f * b + c;
                if (numer >= denom) {
                    sq = a + 2.0f * d + f;
                } else {
                    s = numer / denom;
                    t = 1.0f - s;
                    sq = sq_at(s, t);
                }
            }
        }
    }
    return root_of_square(sq);
}

namespace {

// The closest-point parameters of two segments from their dot products.
void solve_segment_parameters(float a, float b, float c, float d, float e, float* s, float* t) {
    // With w = p0 - q0, s and t are carried as fractions sN / sD and tN / tD so clamps can swap
    // numerators and denominators without dividing; dd is the system's determinant, 0 for parallel
    // segments.
    float dd = a * c - b * b;
    float sN, sD, tN, tD;
    if (static_cast<double>(dd) >= 1e-8) {
        sN = b * e - c * d;
        tN = a * e - b * d;
        sD = dd;
    } else {
        sN = 0.0f;
        tN = e;
        sD = std::fabs(static_cast<double>(dd)) >= 1e-8 ? dd : 1e-7f;
    }
    tD = c;

    // When s is clamped to an end, t becomes that end's projection onto the second segment: e / c
    // for p0, (e + b) / c for p1.
    if (sN < 0.0f) {
        sN = 0.0f;
        tN = e;
    } else if (sN > sD) {
        sN = sD;
        tN = e + b;
    } else {
        tD = sD;
    }

    // Re-solves s for the second segment's end picked by the t clamp, -d / a for q0 and (b - d) /
    // a for q1, clamped to 0..1.
    auto clamp_s = [&](float g) {
        if (g < 0.0f) {
            sN = 0.0f;
        } else if (g > a) {
            sN = sD;
        } else {
            sN = g;
            sD = a;
        }
    };
    // Example: p0 (0,0), p1 (2,0), q0 (1,1), q1 (1,3) give a = c = 4, b = 0, d = e = -2, sN = 8,
    // tN = -8; tN clamps to 0 and clamp_s(2) sets s = 0.5, so the points are (1, 0) and (1, 1).
    if (tN < 0.0f) {
        tN = 0.0f;
        clamp_s(-d);
    } else if (tN > tD) {
        tN = tD;
        clamp_s(-d + b);
    }
    // A first segment of zero length leaves sD = a = 0: its only point is p0.
    *s = sD != 0.0f ? sN / sD : 0.0f;
    *t = tD != 0.0f ? tN / tD : 0.0f;
}

}  // namespace

bool measure_segment_distance2(Vec2 p0, Vec2 p1, Vec2 q0, Vec2 q1, float* distance, float* s,
                               float* t) {
    Vec2 u = sub2(p1, p0), v = sub2(q1, q0), w = sub2(p0, q0);
    solve_segment_parameters(dot2(u, u), dot2(u, v), dot2(v, v), dot2(u, w), dot2(v, w), s, t);
    Vec2 gap{(p0.x + *s * u.x) - (q0.x + *t * v.x), (p0.y + *s * u.y) - (q0.y + *t * v.y)};
    *distance = len2(gap);
    return true;
}

bool measure_segment_distance3(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1, float* distance, float* s,
                               float* t) {
    Vec3 u = sub3(p1, p0), v = sub3(q1, q0), w = sub3(p0, q0);
    solve_segment_parameters(dot3(u, u), dot3(u, v), dot3(v, v), dot3(u, w), dot3(v, w), s, t);
    Vec3 gap{(p0.x + *s * u.x) - (q0.x + *t * v.x), (p0.y + *s * u.y) - (q0.y + *t * v.y),
             (p0.z + *s * u.z) - (q0.z + *t * v.z)};
    *distance = length3(gap);
    return true;
}

bool test_circle_line_contact(Vec2 start, Vec2 motion, Vec2 point, float radius, Vec2* projection,
                              Vec2* foot) {
    // The contact line starts at a1, start pushed radius along the motion, and runs along e, the
    // motion shortened by the radius.
    float mlen = len2(motion);
    Vec2 u;
    if (static_cast<double>(mlen) < 1e-7) {
        normalize_vec2(&u);  // a zero vector: four draws, a random signed unit direction
    } else {
        u = Vec2{motion.x / mlen, motion.y / mlen};
    }
    Vec2 a1{start.x + radius * u.x, start.y + radius * u.y};
    Vec2 e{motion.x - radius * u.x, motion.y - radius * u.y};
    Vec2 w = sub2(point, a1);
    float ee = dot2(e, e);
    if (ee == 0.0f) {
        // The motion is used up by the radius: no line to touch.
        *projection = Vec2{0.0f, 0.0f};
        *foot = Vec2{-w.x, -w.y};
        return false;
    }
    // p is w projected onto e. Contact needs the point within radius of the line, ahead of a1, and
    // no farther than |e| + radius. Example: start (0,0), motion (10,0), radius 1, point (5, 0.5)
    // give e = (9, 0), p = (4, 0), a gap of 0.5 and true.
    float k = dot2(e, w) / ee;
    Vec2 p{k * e.x, k * e.y};
    *projection = p;
    *foot = sub2(p, w);
    return len2(sub2(w, p)) < radius && dot2(p, e) > 0.0f && len2(p) <= len2(e) + radius;
}

bool test_same_direction2(Vec2 p, Vec2 q) {
    // Only the dot product's sign counts; for a too-short vector the random direction drawn for it
    // decides the result.
    normalize_vec2(&q);
    normalize_vec2(&p);
    return dot2(p, q) > 0.0f;
}

bool test_parallel2(Vec2 from, Vec2 direction, Vec2 to) {
    // A cosine beyond 0.99 either way keeps the offset to to within about 8 degrees of the
    // direction line.
    normalize_vec2(&direction);
    Vec2 w = sub2(to, from);
    float wl = len2(w);
    if (static_cast<double>(wl) < 1e-6) return true;
    double cosine = static_cast<double>(w.x / wl * direction.x + w.y / wl * direction.y);
    return cosine < -0.99 || cosine > 0.99;
}

bool test_projections_opposed(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    // n is ab turned a quarter turn, so |pc| and |pd| are the distances of c and d from line ab; a
    // zero-length ab returns true.
    Vec2 n{-(b.y - a.y), b.x - a.x};
    float nn = dot2(n, n);
    if (nn == 0.0f) return true;
    float kc = dot2(n, sub2(c, a)) / nn, kd = dot2(n, sub2(d, a)) / nn;
    Vec2 pc{kc * n.x, kc * n.y}, pd{kd * n.x, kd * n.y};
    bool opposed = static_cast<double>(len2(pc)) >= 1e-4 && static_cast<double>(len2(pd)) >= 1e-4 &&
                   dot2(pc, pd) <= 0.0f;
    return !opposed;
}

bool compute_edge_normal_towards(Vec2 a, Vec2 b, Vec2 target, Vec2* normal) {
    *normal = Vec2{-(b.y - a.y), b.x - a.x};
    normalize_vec2(normal);
    // k is target's signed distance along the left-hand normal; a target on the line gives a zero
    // p, and a random draw then picks the normal.
    float k = dot2(sub2(target, a), *normal);
    Vec2 p{k * normal->x, k * normal->y};
    if (test_same_direction2(p, *normal)) return true;
    normal->x = -normal->x;
    normal->y = -normal->y;
    return false;
}

bool test_point_in_quad2(Vec2 point, Vec2 c0, Vec2 c1, Vec2 c2, Vec2 c3) {
    // corners repeats c0 so the fourth edge closes the loop; each edge keeps the point only when
    // its side matches the corner mean's.
    Vec2 m{(c0.x + c1.x + c2.x + c3.x) * 0.25f, (c0.y + c1.y + c2.y + c3.y) * 0.25f};
    const Vec2 corners[5] = {c0, c1, c2, c3, c0};
    for (int k = 0; k < 4; ++k) {
        Vec2 towards_centre, towards_point;
        compute_edge_normal_towards(corners[k], corners[k + 1], m, &towards_centre);
        compute_edge_normal_towards(corners[k], corners[k + 1], point, &towards_point);
        if (dot2(towards_centre, towards_point) <= 0.0f) return false;
    }
    return true;
}

float measure_angle_between2(Vec2 a, Vec2 b) {
    // acos gives 0..pi; when b leans towards a turned by minus a quarter turn, the result is the
    // full turn less m.
    Vec2 a1 = a;
    rotate_vec2(&a1, -k_quarter_turn);
    // Unit inputs may give a dot product just outside -1..1.
    float m = std::acos(std::clamp(dot2(a, b), -1.0f, 1.0f));
    return dot2(b, a1) > 0.0f ? k_full_turn - m : m;
}

float measure_angle_between2_deg(Vec2 a, Vec2 b) {
    return static_cast<float>(static_cast<double>(measure_angle_between2(a, b)) * (180.0 / M_PI));
}

Vec2 make_random_offset_point(Vec2* out, Vec2 base, Vec2 offset) {
    // The draws come as scale, angle, sign; reordering them changes every point for a given
    // stream.
    float k = 100.0f + static_cast<float>(take_random_int()) * k_random_unit * 100.0f;
    float angle = static_cast<float>(take_random_int()) * k_random_unit * k_quarter_turn;
    if (take_random_sign_flip()) angle = -angle;
    float x = offset.x * k, y = offset.y * k;
    float c = std::cos(angle), s = std::sin(angle);
    *out = Vec2{base.x + (x * c - y * s), base.y + (x * s + y * c)};
    return *out;
}

bool intersect_segments2(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2* out, bool accept_overlap) {
    // s runs along ab and t along cd; rejecting values below 1e-8 excludes a and c. Example: a
    // (0,0), b (2,0), c (1,-1), d (1,1) give den = -4, s = t = 0.5, out (1, 0).
    Vec2 u = sub2(b, a), v = sub2(d, c), w = sub2(c, a);
    float den = v.x * u.y - v.y * u.x;
    if (std::fabs(static_cast<double>(den)) > 1e-7) {
        float inv = 1.0f / den;
        float s = (v.x * w.y - v.y * w.x) * inv;
        float t = (u.x * w.y - u.y * w.x) * inv;
        if (s > 1.0f || s < 1e-8f || t > 1.0f || t < 1e-8f) return false;
        *out = Vec2{a.x + s * u.x, a.y + s * u.y};
        return true;
    }
    float q = (w.y - a.y) * u.x - (w.x - a.x) * u.y;
    if (std::fabs(static_cast<double>(q)) < 1e-8) return false;
    // Near-parallel pairs check only ab's x-range and a 0.1 y tolerance against a.y; c is tried
    // first, and without accept_overlap a c in range returns false before d.
    float lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
    bool near = std::fabs(static_cast<double>(a.y - c.y)) < 0.1 ||
                std::fabs(static_cast<double>(a.y - d.y)) < 0.1;
    if (lo <= c.x && c.x <= hi && near) {
        if (!accept_overlap) return false;
        *out = c;
        return true;
    }
    if (lo <= d.x && d.x <= hi && near && accept_overlap) {
        *out = d;
        return true;
    }
    return false;
}

bool compute_segment_intersection_point(float x1, float y1, float x2, float y2, float x3, float y3,
                                        float x4, float y4, float* x, float* y) {
    // bx = x3 - x4, so its sign tells which of x3, x4 is the low end of the second x-range; the
    // ranges must overlap on x, then on y.
    float ax = x2 - x1, bx = x3 - x4;
    float xlo = std::min(x1, x2), xhi = std::max(x1, x2);
    if (bx > 0.0f) {
        if (xhi < x4 || x3 < xlo) return false;
    } else {
        if (xhi < x3 || x4 < xlo) return false;
    }
    float ay = y2 - y1, by = y3 - y4;
    float ylo = std::min(y1, y2), yhi = std::max(y1, y2);
    if (by > 0.0f) {
        if (yhi < y4 || y3 < ylo) return false;
    } else {
        if (yhi < y3 || y4 < ylo) return false;
    }

    float cx = x1 - x3, cy = y1 - y3;
    // d / f and e / f are the parameters along the first and second segments; the sign-split tests
    // keep both within 0..1 without dividing.
    float f = ay * bx - ax * by;
    float d = by * cx - bx * cy;
    float e = ax * cy - ay * cx;
    if (f > 0.0f) {
        if (d < 0.0f || d > f) return false;
        if (e < 0.0f || e > f) return false;
    } else {
        if (d > 0.0f || d < f) return false;
        if (e > 0.0f || e < f) return false;
    }

    // A zero f gets here only with d and e both zero; a NaN f, failing every comparison, can also
    // get here.
    if (f == 0.0f || std::isnan(f)) {
        *x = (x1 + x3) * 0.5f;
        *y = (y1 + y3) * 0.5f;
        return true;
    }
    int32_t f_int = truncate_to_int32(f);
    float inv = 1.0f / f;
    float num = d * ax;
    float offset = (truncate_to_int32(num) ^ f_int) >= 0 ? f * 0.5f : f * -0.5f;
    *x = inv * (num + offset) + x1;
    num = d * ay;
    offset = (truncate_to_int32(num) ^ f_int) >= 0 ? f * 0.5f : f * -0.5f;
    *y = inv * (num + offset) + y1;
    return true;
}

void rasterize_circle(int cx, int cy, int r, int32_t* grid, int width, int height, int32_t value) {
    if (width <= 0 || height <= 0) return;
    auto plot = [&](int column, int row) {
        column = std::clamp(column, 0, width - 1);
        row = std::clamp(row, 0, height - 1);
        grid[row * width + column] = value;
    };
    plot(cx, cy + r);
    plot(cx, cy - r);
    plot(cx + r, cy);
    plot(cx - r, cy);
    // f is the midpoint decision value and ddx, ddy its running increments; each step plots eight
    // mirrored points. Example: r = 1 steps once to x = 1, y = 0, replotting the first four points
    // only.
    int f = 1 - r, ddx = 0, ddy = -2 * r, x = 0, y = r;
    while (x < y) {
        if (f >= 0) {
            y -= 1;
            ddy += 2;
            f += ddy;
        }
        x += 1;
        ddx += 2;
        f += ddx + 1;
        plot(cx + x, cy + y);
        plot(cx - x, cy + y);
        plot(cx + x, cy - y);
        plot(cx - x, cy - y);
        plot(cx + y, cy + x);
        plot(cx - y, cy + x);
        plot(cx + y, cy - x);
        plot(cx - y, cy - x);
    }
}

Vec3 compute_segment_side_offset(Vec3 p, Vec3 q, float width) {
    Vec3 v = sub3(q, p);
    // w is v nudged 0.2 per axis; when v is a multiple of (1, 1, 1), p == q included, w stays
    // parallel, both cross products vanish and the fallback, not scaled by width, is returned.
    Vec3 w{static_cast<float>(static_cast<double>(v.x) + 0.2),
           static_cast<float>(static_cast<double>(v.y) + 0.2),
           static_cast<float>(static_cast<double>(v.z) + 0.2)};
    Vec3 n = cross3(cross3(v, w), w);
    if (static_cast<double>(length3(n)) > 1e-5) {
        normalize_vec3(&n);
        return Vec3{n.x * width, n.y * width, n.z * width};
    }
    return Vec3{0.01f, 0.01f, 0.01f};
}

void build_segment_quad(Vec3 p, Vec3 q, Vec3* c0, Vec3* c1, Vec3* c2, Vec3* c3, float width) {
    const Vec3 offset = compute_segment_side_offset(p, q, width);
    *c0 = p;
    *c1 = Vec3{p.x + offset.x, p.y + offset.y, p.z + offset.z};
    *c2 = Vec3{q.x + offset.x, q.y + offset.y, q.z + offset.z};
    *c3 = q;
}
