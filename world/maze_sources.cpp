// The layouts read the model library's point-shape store and bent-curve table.
#include "models/model_library.h"
#include "world/maze_layout.h"

namespace {

int32_t store_sample_count() { return model_library.sample_count; }
// No range check here; layout_hubs_on_shape reaches this with key % sample_count.
int32_t store_point_count(int32_t shape) { return model_library.sample_point_counts[shape]; }
Vec2 store_point(int32_t shape, int32_t index) {
    const SamplePoint& p = model_library.sample_points[shape][index];
    return Vec2{p.x, p.y};
}
RectRecord store_bounds(int32_t shape) { return model_library.sample_bounds[shape]; }

// A slot whose lists were never compiled has no curve yet.
bool table_piece(int32_t slot, MazeCurvePiece* out) {
    // Slots outside the table are refused before it is indexed.
    if (slot < 0 || slot >= k_curve_slot_count) return false;
    const CurveSlot& c = model_library.curve_slots[slot];
    if (c.list_ids[0] == 0) return false;
    *out = MazeCurvePiece{c.arc_params_2d,
                          Vec2{c.start_point.x, c.start_point.y},
                          Vec2{c.end_point.x, c.end_point.y},
                          Vec2{c.start_tangent.x, c.start_tangent.y},
                          Vec2{c.end_tangent.x, c.end_tangent.y}};
    // Aggregate order puts the start and end points in p0 and p1 and the start and end tangents in
    // m0 and m1.
    return true;
}

const MazeShapeSource store_source{store_sample_count, store_point_count, store_point, store_bounds};
const MazeCurveSource table_source{table_piece};

}  // namespace

// Default targets; reassigning these pointers redirects every layout's shape and curve reads.
const MazeShapeSource* maze_shape_source = &store_source;
const MazeCurveSource* maze_curve_source = &table_source;
