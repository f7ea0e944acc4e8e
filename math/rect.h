// The 2D rectangle record: four corners in a fixed order,
// c0 (xmin, ymax), c1 (xmin, ymin), c2 (xmax, ymax), c3 (xmax, ymin).
#pragma once

#include <cmath>

#include "math/vector_math.h"

struct RectRecord {
    Vec2 c0, c1, c2, c3;
};

// The sides' lengths (the corners' order fixes which way up the rectangle lies). The height
// runs from c0 to c1, which is c0 to c3 on every record these measure: all are axis-aligned
// (c1 and c3 share their y); turned rectangles are read only by their corners.
inline float rect_width(const RectRecord& r) { return std::fabs(r.c2.x - r.c0.x); }
inline float rect_height(const RectRecord& r) { return std::fabs(r.c0.y - r.c1.y); }

void make_rect(RectRecord* out, float x0, float y0, float x1, float y1);
void make_square_around(RectRecord* out, Vec2 centre, float half_size);
// Eight draws; each side between min_side and max_side from a corner within +-spread.
void make_random_rect(RectRecord* out, float max_side, float min_side, float spread);
float measure_rect_max_extent(const RectRecord& rect);
float compute_rect_centre_radius(const RectRecord& rect);
// Cell (column i from xmin, row j down from the top) of an n x n split.
RectRecord compute_rect_grid_cell(const RectRecord& rect, RectRecord* out, int n, int i, int j);
// Turns every corner about the origin.
void rotate_rect(RectRecord* rect, float angle);
// Two draws.
Vec2 pick_random_point_in_rect(const RectRecord& rect, Vec2* out, float margin_x, float margin_y);
bool test_point_in_rect_margin(const RectRecord& rect, float margin, Vec2 point);
