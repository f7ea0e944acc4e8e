// Rectangle records.
#include "math/rect.h"

#include <algorithm>
#include <cmath>

#include "math/random_stream.h"

// Any two opposite corners, in either order, give the same record. For example, (3,1) and (1,4)
// yield c0 (1,4), c1 (1,1), c2 (3,4), c3 (3,1).
void make_rect(RectRecord* out, float x0, float y0, float x1, float y1) {
    float xmin = std::min(x0, x1), xmax = std::max(x0, x1);
    float ymin = std::min(y0, y1), ymax = std::max(y0, y1);
    out->c0 = Vec2{xmin, ymax};
    out->c1 = Vec2{xmin, ymin};
    out->c2 = Vec2{xmax, ymax};
    out->c3 = Vec2{xmax, ymin};
}

void make_square_around(RectRecord* out, Vec2 centre, float half_size) {
    make_rect(out, centre.x - half_size, centre.y - half_size, centre.x + half_size,
              centre.y + half_size);
}

void make_random_rect(RectRecord* out, float max_side, float min_side, float spread) {
    Vec2 p, s;
    make_random_vec2(&p, spread, true);
    // Side draws have magnitude 0..max_side-min_side. Adding min_side away from zero below puts
    // each side's length in min_side..max_side; with max 5 and min 2, a draw of -1.5 becomes -3.5.
    make_random_vec2(&s, max_side - min_side, true);
    // -0 >= 0 holds, so a negative zero is pushed towards larger values too.
    s.x = s.x >= 0.0f ? s.x + min_side : s.x - min_side;
    s.y = s.y >= 0.0f ? s.y + min_side : s.y - min_side;
    // make_rect reorders the corners, so a negative side extends left or down from p.
    make_rect(out, p.x, p.y, p.x + s.x, p.y + s.y);
}

float measure_rect_max_extent(const RectRecord& r) {
    return std::max(rect_width(r), rect_height(r));
}

float compute_rect_centre_radius(const RectRecord& r) {
    // On an axis-aligned record c0.x is xmin and c3.y is ymin, so this is the midpoint. The result
    // is half the diagonal, e.g. 5 for a 6 by 8 rectangle.
    Vec2 centre{r.c0.x + rect_width(r) * 0.5f, r.c3.y + rect_height(r) * 0.5f};
    float radius = 0.0f;
    for (Vec2 c : {r.c0, r.c1, r.c2, r.c3}) {
        float dx = c.x - centre.x, dy = c.y - centre.y;
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
    }
    return radius;
}

RectRecord compute_rect_grid_cell(const RectRecord& r, RectRecord* out, int n, int i, int j) {
    *out = RectRecord{};
    // i and j are not clamped, so indices outside 0..n-1 give cells beyond the rectangle.
    if (n < 1) n = 1;  // no cells of a zero split
    float inv = 1.0f / static_cast<float>(n);
    float w = rect_width(r) * inv;
    float h = inv * rect_height(r);
    float fi = static_cast<float>(i), fj = static_cast<float>(j);
    // Worked: for a 10 by 10 rectangle from (0,0) with n 2, i 1 and j 0, w = h = 5. That gives c0
    // (5,10), c1 (5,5), c2 (10,10) and c3 (10,5).
    out->c0 = Vec2{r.c0.x + fi * w, r.c0.y - fj * h};
    out->c1 = Vec2{r.c0.x + fi * w, r.c0.y - (fj + 1.0f) * h};
    out->c2 = Vec2{r.c0.x + (fi + 1.0f) * w, r.c2.y - fj * h};
    out->c3 = Vec2{r.c0.x + (fi + 1.0f) * w, r.c2.y - (fj + 1.0f) * h};
    return *out;
}

void rotate_rect(RectRecord* r, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    // The turn is about the origin, not the centre, so a rectangle away from the origin is moved
    // as well as turned.
    for (Vec2* p : {&r->c0, &r->c1, &r->c2, &r->c3}) {
        float x = p->x * c - p->y * s;
        float y = p->x * s + p->y * c;
        *p = Vec2{x, y};
    }
}

Vec2 pick_random_point_in_rect(const RectRecord& r, Vec2* out, float margin_x, float margin_y) {
    *out = Vec2{};
    float ux = static_cast<float>(take_random_int()) * k_random_unit;
    float uy = static_cast<float>(take_random_int()) * k_random_unit;
    // The margin widens the span by half of itself on each side, and a negative margin narrows it.
    out->x = (r.c0.x - margin_x * 0.5f) + ux * (rect_width(r) + margin_x);
    out->y = (r.c3.y - margin_y * 0.5f) + uy * (rect_height(r) + margin_y);
    return *out;
}

bool test_point_in_rect_margin(const RectRecord& r, float margin, Vec2 p) {
    // Bounds are inclusive. A margin larger than half a side makes lo exceed hi, so every point
    // fails.
    float xlo = std::min(r.c0.x, r.c2.x) + margin, xhi = std::max(r.c0.x, r.c2.x) - margin;
    float ylo = std::min(r.c0.y, r.c1.y) + margin, yhi = std::max(r.c0.y, r.c1.y) - margin;
    return xlo <= p.x && p.x <= xhi && ylo <= p.y && p.y <= yhi;
}
