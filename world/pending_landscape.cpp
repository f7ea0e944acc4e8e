// Stand-ins for the landscape's operations until its own files are in: the build makes no
// landscape, so the mask has nothing to mark; the two lookups follow the landscape's rules.
#include "world/pending_landscape.h"

#include <algorithm>
#include <cmath>

#include "math/float_convert.h"
#include "world/zone.h"

namespace {

// Non-finite or negative values give cell 0, and anything past the grid gives 1023. For example,
// 1030.5 gives 1023.
int32_t clamp_cell_index(float v) {
    const int32_t i = truncate_to_int32(v);
    if (!std::isfinite(v) || i < 0) return 0;
    return std::min(i, landscape_side - 1);
}

float scaled_ground_height(const Landscape* l, Vec2 p, const float* r, float scale, float offset) {
    // Maps x from r[0] over width |r[4] - r[0]|, and y from r[7] over |r[1] - r[7]|, onto 1024
    // cells each.
    const float i = (p.x - r[0]) * (1.0f / std::fabs(r[4] - r[0])) * 1024.0f;
    const float j = (p.y - r[7]) / std::fabs(r[1] - r[7]) * 1024.0f;
    const int32_t index = clamp_cell_index(i) * landscape_side + clamp_cell_index(j);
    // Cells without the ground flag count as height 0.
    if (!(l->cells[index].flags & landscape_ground)) return 0.0f;
    const float h = scale * l->heights[index];
    // Heights below |offset| give 0. For example, scale 2, height 5 and offset -3 give 10, then 7.
    if (h < std::fabs(offset)) return 0.0f;
    return std::max(h + offset, 0.0f);
}

}  // namespace

// Leaves zone->landscape null; flat is not read.
void pending_build_landscape(Zone* zone, bool) { zone->landscape = nullptr; }

void pending_free_landscape_gl(Landscape*) {}

float sample_landscape_height(const Landscape* l, Vec2 p, float radius, const float rect[8], float scale, float offset,
                              bool mean) {
    // Samples the point and one point radius away along each of +x, -x, +y and -y.
    const Vec2 points[5] = {p, {p.x + radius, p.y}, {p.x - radius, p.y}, {p.x, p.y + radius}, {p.x, p.y - radius}};
    float h[5];
    for (int k = 0; k < 5; ++k) h[k] = scaled_ground_height(l, points[k], rect, scale, offset);
    // Non-ground samples count as 0 in both the mean and the maximum.
    if (mean) return (h[4] + h[3] + h[2] + h[1] + h[0]) * 0.2f;
    return *std::max_element(h, h + 5);
}

void get_landscape_cell_coords(const Landscape* l, Vec2 p, int32_t* i, int32_t* j) {
    // Uses the same cell mapping as scaled_ground_height, with the landscape's own rectangle.
    const float* r = l->rect;
    *i = clamp_cell_index((p.x - r[0]) / std::fabs(r[4] - r[0]) * 1024.0f);
    *j = clamp_cell_index((p.y - r[7]) / std::fabs(r[1] - r[7]) * 1024.0f);
}

void pending_build_mask_list(Zone*) {}

void pending_rasterise_mask_into_landscape(Zone*) {}
