// The Items a body lines its outline's segments with: small group-3 objects stood upright
// along each segment, appended to the outline's zone while its body list is compiled.
#include <algorithm>
#include <cmath>

#include "math/geometry.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "objects/height_offsets.h"
#include "objects/platform_body_steps.h"
#include "world/zone.h"

namespace {

// Turns the radian angle from compose_quarter_turn_axis_angle into the degrees stored in
// rotation_angle.
constexpr double degrees_per_radian = 57.29577951308402;

// A small outline's look: sparse keeps only segments whose index is a multiple of three unless the
// outline is bent, and kind_4 gives every item draw kind 4 instead of 0.
struct RimStyle {
    bool sparse;  // only every third segment (unless the outline is bent)
    bool kind_4;
};

// Takes no random draw for a radius of 200 or more. It takes one draw when that draw is 0.66 or
// above (neither flag), and two otherwise, the second setting kind_4 half the time.
RimStyle choose_rim_style(float radius) {
    if (!(radius < 200.0f)) return RimStyle{false, false};
    if (unit_from_draw(take_random_int()) >= 0.66f) return RimStyle{false, false};
    return RimStyle{true, unit_from_draw(take_random_int()) < 0.5f};
}

}  // namespace

void add_outline_items(const BodyBuild& b) {
    Outline& o = *b.outline;
    // Only bent outlines, or blocked ones of a block kind other than 2, get items; the return
    // comes before any random draw.
    if (!((o.blocked && o.block_kind != 2) || o.bent)) return;
    const RimStyle style = choose_rim_style(o.radius);
    // Items per segment come from the first segment's length: length 30 gives 6, length 80 clamps
    // to 10 and length 3 to 1; a small outline with neither flag set uses 3.
    float n = std::clamp(measure_length2(o.segments[0].direction) * 0.2f, 1.0f, 10.0f);
    if (o.radius < 200.0f && !style.sparse && !style.kind_4) n = 3.0f;
    const float h = o.top_height;
    for (int32_t i = 0; i < o.segment_count; ++i) {
        OutlineSegment& seg = o.segments[i];
        if (!seg.live) continue;
        if (style.sparse && i % 3 != 0 && !o.bent) continue;
        refresh_segment_direction(&seg);
        const Vec2 d = seg.direction;
        const float length = measure_length2(d);
        // A segment shorter than 1e-7 takes a random direction here, so even a segment skipped
        // below can consume a draw.
        const Vec2 e = unit_direction_or_random(d);
        // The nearer end is a, with ties going to the start; the normal of a towards far_end
        // points at the centre, and its negation becomes each item's copy_offset.
        const bool start_nearer = !(measure_distance2(seg.end, o.centre) < measure_distance2(seg.start, o.centre));
        const Vec2 a = start_nearer ? seg.start : seg.end, far_end = start_nearer ? seg.end : seg.start;
        Vec2 inward;
        compute_edge_normal_towards(a, far_end, o.centre, &inward);
        if (length <= 1.0f) continue;
        const float step = length / n;
        float t = step;
        Vec3 axis;
        float angle;
        Matrix3 work;
        compose_quarter_turn_axis_angle(&work, &axis, &angle, e);
        // Items start one step from seg.start, and the loop stops after the item whose offset
        // reaches the length: length 30 with n 6 places six items at 5, 10, ..., 30.
        for (int32_t j = 0;; ++j) {
            const Vec2 offset = scale_vec2(e, t);
            t += step;
            Item item;
            init_item(&item);
            const Vec2 p = add_vec2(seg.start, offset);
            item.position[0] = p.x;
            item.position[1] = p.y;
            item.position[2] = h * 0.5f + height_offset_minus_5 - 4.0f;
            item.rotation_axis[0] = axis.x, item.rotation_axis[1] = axis.y, item.rotation_axis[2] = axis.z;
            item.copy_offset[0] = -inward.x, item.copy_offset[1] = -inward.y, item.copy_offset[2] = 0.0f;
            item.rotation_angle = static_cast<float>(static_cast<double>(angle) * degrees_per_radian);
            item.object_index = static_cast<int16_t>(take_random_int() % library_group_objects);
            const RectRecord& bounds = model_library.object_bounds[3 * library_group_objects + item.object_index];
            item.corners = bounds;
            const float w = rect_width(bounds), bh = rect_height(bounds);
            const float dy = 0.5f * bh + bounds.c1.y - bounds.c0.y;
            item.radius = std::sqrt(dy * dy + 0.5f * w * (0.5f * w));
            item.scale[0] = step / w;
            item.scale[1] = h / bh;
            item.scale[2] = 1.0f;
            // Every item takes a grey draw in 0.1..0.2; even items of a bent outline take a second
            // draw, replacing it with 0.6..1.
            float g = std::min(unit_from_draw(take_random_int()) * 0.1f + 0.1f, 1.0f);
            if (j % 2 == 0 && o.bent) g = std::min(unit_from_draw(take_random_int()) + 0.6f, 1.0f);
            item.colour[0] = item.colour[1] = item.colour[2] = g;
            item.id = o.id;
            item.object_group = 3;
            item.draw_kind = style.kind_4 ? 4 : 0;
            item.use_colour = 1;
            item.rotate = 1;
            item.visible = 1;
            item.flag_byte = 0;
            append_zone_item(find_zone(o.owner_zone), item);
            if (!(measure_length2(offset) < length)) break;
        }
    }
}
