// A row of upright library objects along one bridge edge.
#include <algorithm>
#include <cmath>

#include "math/float_convert.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "scene/maze_build_steps.h"
#include "scene/zone_maze_build.h"

// Looks up the bounds at flat index group * library_group_objects + index. For example, group 3
// and index 2 give slot 3 * library_group_objects + 2. The returned width and height let the
// caller scale the object to a wanted size.
Vec2 set_item_object(Item* item, int32_t group, int32_t index) {
    item->object_group = static_cast<int16_t>(group);
    item->object_index = static_cast<int16_t>(index);
    item->corners = model_library.object_bounds[group * library_group_objects + index];
    const RectRecord& b = item->corners;
    return Vec2{rect_width(b), rect_height(b)};
}

void set_item_vec(float out[3], Vec3 v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Places truncate(edge length / spacing) items, each centred in its own spacing-long slot. For
// example, length 1000 and spacing 300 give 3 items, at 150, 450 and 750 along the edge. n is the
// edge normal turned to point towards q. Each item sits half a unit off the edge, on the side away
// from q. copy_offset is minus the part of (q - start) that lies across the edge.
void scatter_items_along_edge(MazeGraph* maze, float spacing, float h, int32_t key, OutlineSegment* edge, Vec2 q,
                              bool coloured, bool grounded, Vec3 colour, int16_t kind, bool random_height,
                              bool second_object, bool second_object_seeded) {
    refresh_segment_direction(edge);
    const Vec2 d = edge->direction;
    const int32_t count = truncate_to_int32(measure_length2(d) / spacing);
    Vec2 n{-d.y, d.x};
    normalize_vec2(&n);
    const Vec2 to_q = sub_vec2(q, edge->start);
    const Vec2 p = scale_vec2(n, dot2(n, to_q));
    // p is the same whichever way n points, so this test only turns n to q's side and leaves the
    // offset unchanged.
    if (!test_same_direction2(p, n)) n = Vec2{-n.x, -n.y};
    const Vec3 offset{-p.x, -p.y, 0.0f};
    // An edge shorter than spacing gives a count of 0 and appends nothing, though the edge
    // direction has already been refreshed.
    if (count <= 0) return;
    Vec2 u = d;
    normalize_vec2(&u);
    Vec3 axis;
    float angle;
    Matrix3 work;
    compose_quarter_turn_axis_angle(&work, &axis, &angle, u);
    // Converts the radian angle to degrees, using 180/π.
    const float degrees = static_cast<float>(static_cast<double>(angle) * 57.29577951308402);
    for (int32_t i = 0; i < count; ++i) {
        Item item{};
        const float along = static_cast<float>(i) * spacing + spacing / 2.0f;
        const Vec2 xy = sub_vec2(add_vec2(edge->start, scale_vec2(u, along)), scale_vec2(n, 0.5f));
        item.seed = std::clamp(take_random_int(), 1, 32767);
        // The animation step is drawn modulo 50, matching the anim_period of 50 given to coloured
        // items below.
        if (coloured) item.anim_step = take_random_int() % 50;
        const Vec2 wh = set_item_object(&item, coloured ? 3 : 1, take_random_int() % library_group_objects);
        // With random_height on, one draw lowers the height by up to half of h. For example, h 100
        // and a unit of 0.5 give 75.
        const float height = random_height ? h - unit_from_draw(take_random_int()) * h * 0.5f : h;
        // Stretches the object so its width fills the slot and its height matches height. For
        // example, spacing 200 over a width of 50 gives sx 4.
        const float sx = spacing / wh.x, sy = height / wh.y;
        set_item_vec(item.scale, Vec3{sx, sy, 1.0f});
        // The radius is half the bounds' diagonal times the larger scale. Bounds of 6 by 8 give 5
        // × max(sx, sy).
        item.radius = std::sqrt(wh.x / 2.0f * (wh.x / 2.0f) + wh.y / 2.0f * (wh.y / 2.0f)) * std::max(sx, sy);
        // Grounded items are centred at z -5. The others are lifted by half their height so their
        // base rests at -5.
        set_item_vec(item.position, Vec3{xy.x, xy.y, grounded ? -5.0f : -5.0f + height / 2.0f});
        set_item_vec(item.rotation_axis, axis);
        set_item_vec(item.copy_offset, offset);
        item.rotation_angle = degrees;
        item.id = key;
        if (coloured) set_item_vec(item.colour, colour);
        item.use_colour = coloured ? 1 : 0;
        item.draw_copy = second_object ? 1 : 0;
        item.copy_composite = second_object_seeded ? 1 : 0;
        item.rotate = 1;
        item.flag_byte = 0;
        item.lod_bias = 0;
        item.visible = 1;
        item.anim_period = coloured ? 50 : 0;
        item.draw_kind = kind;
        item.grid_cell = 9999;
        append_zone_item(maze_zone(*maze), item);
    }
}
