// The last step of the maze list build: the outline lists of every live hub, then the rows of
// Items along the bridges (edge rows, long rows, edge scatters, across rows, stretched Items
// and frame rows).
#include <algorithm>
#include <cmath>

#include "math/float_convert.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "objects/height_offsets.h"
#include "platform/platform.h"
#include "scene/maze_build_steps.h"
#include "scene/zone_maze_build.h"
#include "world/outline_lists.h"

namespace {

constexpr double radians_to_degrees = 57.29577951308402;

// The conversion is done in double, then narrowed back to float.
float degrees_of(float radians) { return static_cast<float>(static_cast<double>(radians) * radians_to_degrees); }

// For example, (6, 8) gives 5.
float half_diagonal(Vec2 wh) { return std::sqrt(wh.x * wh.x + wh.y * wh.y) * 0.5f; }

// The turn about z onto the unit direction u, as an axis and an angle in degrees.
void set_heading_turn(Item* item, Vec2 u) {
    // acos gives 0 to π. A downward u mirrors it to k_full_turn minus theta, so headings below the
    // x axis turn the other way. u must be unit length: acos of |u.x| > 1 gives NaN.
    float theta = std::acos(u.x);
    if (u.y < 0.0f) theta = k_full_turn - theta;
    Matrix3 m;
    build_axis_angle_matrix3(&m, Vec3{0.0f, 0.0f, 1.0f}, theta);
    Vec3 axis;
    float angle;
    // The axis and angle come back out of the built matrix, so the Item stores them in the same
    // form as other turns.
    extract_axis_angle(m, &axis, &angle);
    set_item_vec(item->rotation_axis, axis);
    item->rotation_angle = degrees_of(angle);
}

void place_edge_rows(MazeGraph* maze, OutlineSegment* lines, int32_t count) {
    const float z = height_offset_minus_5 - 4.0f;
    for (int32_t k = 0; k < count; ++k) {
        OutlineSegment& line = lines[k];
        if (!line.live) continue;
        // The direction is refreshed before it is measured, so length and u match the current
        // ends.
        refresh_segment_direction(&line);
        const float length = measure_length2(line.direction);
        Vec2 u = line.direction;
        normalize_vec2(&u);
        float fraction = 0.2f;
        for (;;) {
            // Items stand at 0.2, 0.4 and so on of the length while the distance stays below it. A
            // zero-length or NaN line gets none.
            const float distance = fraction * length;
            if (!(distance < length)) break;
            Item item;
            init_item(&item);
            const Vec2 p = add_vec2(line.start, scale_vec2(u, distance));
            set_item_vec(item.position, Vec3{p.x, p.y, z});
            set_item_vec(item.scale, Vec3{0.2f, 0.2f, 0.1f});
            // The radius is the half-diagonal of the group 4 object's size.
            item.radius = half_diagonal(set_item_object(&item, 4, take_random_int() % library_group_objects));
            // Kind 4 is the sandwich in item_drawing with the silhouette and random-dot quads.
            item.draw_kind = 4;
            item.flag_byte = 0;
            item.visible = 1;
            append_zone_item(maze_zone(*maze), item);
            fraction += 0.2f;
        }
    }
}

void place_long_rows(MazeGraph* maze, const MazeSettings& s) {
    for (int32_t i = 0; i < maze->line_count; ++i) {
        if (!maze->lines_a[i].live || maze->bridges[i].gate_moves) continue;
        OutlineSegment& a = maze->lines_a[i];
        OutlineSegment& b = maze->lines_b[i];
        // The longer of the two edges sets the row; ties take a.
        const OutlineSegment& line = measure_distance2(b.end, b.start) > measure_distance2(a.end, a.start) ? b : a;
        const Vec2 d = sub_vec2(line.end, line.start);
        const float length = measure_length2(d);
        // For example, length 1000 gives 1000^0.8 ≈ 251, so Items fall at 251, 502 and 753 before
        // 753 ≥ 749 ends the row. Length 300 gives 96, raised to 200, so one Item stands at 200.
        const float step = std::clamp(std::pow(length, 0.8f), 200.0f, 500.0f);
        // An edge no longer than one step gets no Items.
        if (!(length - step > 0.0f)) continue;
        Vec2 u = d;
        normalize_vec2(&u);
        for (float distance = step;; distance += step) {
            Item item;
            init_item(&item);
            const Vec2 wh = set_item_object(&item, 5, take_random_int() % library_group_objects);
            const Vec2 p = add_vec2(line.start, scale_vec2(u, distance));
            set_item_vec(item.position, Vec3{p.x, p.y, height_offset_plus_5});
            // Each axis is scaled so the object spans bridge_half_width both ways.
            const float sx = s.bridge_half_width / wh.x, sy = s.bridge_half_width / wh.y;
            set_item_vec(item.scale, Vec3{sx, sy, 1.0f});
            item.radius = half_diagonal(wh) * std::max(sx, sy);
            item.flag_byte = 0;
            item.visible = 1;
            append_zone_item(maze_zone(*maze), item);
            // The break comes after the append, so the last Item may stand past length - step.
            if (distance >= length - step) break;
        }
    }
}

void place_edge_scatters(MazeGraph* maze, const MazeSettings& s) {
    for (int32_t i = 0; i < maze->line_count; ++i) {
        const Bridge& br = maze->bridges[i];
        if (!maze->lines_a[i].live || br.gate_moves) continue;
        // Gated bridges scatter at half deck height and always at random heights.
        const float h = br.gated ? s.deck_height * 0.5f : s.deck_height;
        const bool random_height = s.scatter_random_height || br.gated;
        const auto row = [&](OutlineSegment* edge, Vec2 q) {
            scatter_items_along_edge(maze, s.edge_item_size, h, br.id, edge, q, s.scatter_coloured, s.scatter_grounded,
                                     s.scatter_colour, static_cast<int16_t>(s.edge_item_class), random_height,
                                     s.scatter_second_object, s.scatter_second_seeded);
        };
        // Each edge is scattered with the other edge's start as its reference point.
        row(&maze->lines_a[i], maze->lines_b[i].start);
        row(&maze->lines_b[i], maze->lines_a[i].start);
    }
}

void place_across_rows(MazeGraph* maze, const MazeSettings& s) {
    for (int32_t i = 0; i < maze->line_count; ++i) {
        const Bridge& br = maze->bridges[i];
        const OutlineSegment& a = maze->lines_a[i];
        const OutlineSegment& b = maze->lines_b[i];
        if (br.gated || !a.live || !b.live) continue;
        // The row follows the centre line from the mid-start to the mid-end of the bridge.
        const Vec2 m0 = midpoint2(a.start, b.start), m1 = midpoint2(a.end, b.end);
        const Vec2 d = sub_vec2(m1, m0);
        // For example, centre length 1000 and item size 150 give 6 Items, with centres at 75, 225
        // and so on up to 825.
        const int32_t n = truncate_to_int32(measure_length2(d) / s.edge_item_size);
        if (n < 1) continue;
        Vec2 u = d;
        normalize_vec2(&u);
        for (int32_t k = 0; k < n; ++k) {
            Item item;
            init_item(&item);
            const Vec2 p = add_vec2(m0, scale_vec2(u, (static_cast<float>(k) + 0.5f) * s.edge_item_size));
            set_item_vec(item.position, Vec3{p.x, p.y, height_offset_minus_5 + s.deck_height});
            set_heading_turn(&item, u);
            int32_t group = 0;
            // Coloured scatter switches to group 3, the scatter colour and a 50-step pulse with a
            // random phase.
            if (s.scatter_coloured) {
                item.use_colour = 1;
                group = 3;
                set_item_vec(item.colour, s.scatter_colour);
                item.anim_period = 50;
                item.anim_step = take_random_int() % 50;
            }
            const Vec2 wh = set_item_object(&item, group, take_random_int() % library_group_objects);
            // Each Item is one item size long and stretches across the bridge's full width, 2 *
            // half_width.
            const float sx = s.edge_item_size / wh.x, sy = 2.0f * maze->half_width / wh.y;
            set_item_vec(item.scale, Vec3{sx, sy, 1.0f});
            item.radius = half_diagonal(wh) * std::max(sx, sy);
            // The copy offset of (0, 0, 1) makes open_frame's m values lift the copies straight
            // up.
            set_item_vec(item.copy_offset, Vec3{0.0f, 0.0f, 1.0f});
            item.draw_copy = s.scatter_second_object;
            item.copy_composite = s.scatter_second_seeded;
            item.rotate = 1;
            item.flag_byte = 0;
            item.lod_bias = 0;
            item.visible = 1;
            item.draw_kind = static_cast<int16_t>(s.edge_item_class);
            item.id = br.id;
            append_zone_item(maze_zone(*maze), item);
        }
    }
}

void place_stretched_items(MazeGraph* maze, const MazeSettings& s) {
    for (int32_t i = 0; i < maze->line_count; ++i) {
        const Bridge& br = maze->bridges[i];
        if (br.gated) continue;
        const OutlineSegment& a = maze->lines_a[i];
        const OutlineSegment& b = maze->lines_b[i];
        // The roll comes first, so a draw is used for every ungated bridge, live or not.
        if (!roll_chance(0.2f) || !a.live || !b.live) continue;
        Item item;
        init_item(&item);
        set_item_vec(item.position, Vec3{a.start.x, a.start.y, height_offset_minus_5 + s.deck_height + 2.5f});
        Vec2 u = sub_vec2(midpoint2(a.end, b.end), midpoint2(a.start, b.start));
        normalize_vec2(&u);
        set_heading_turn(&item, u);
        item.object_group = 0;
        item.object_index = 0;
        // Kind 10 draws the power curve lists rather than a library object, so group and index
        // stay 0.
        item.draw_kind = 10;
        item.use_colour = 0;
        set_item_vec(item.colour, s.scatter_colour);
        item.anim_period = 50;
        item.anim_step = take_random_int() % 50;
        const float length = measure_distance2(a.end, a.start);
        // The Item is stretched along its heading by a's length and across by the item size.
        set_item_vec(item.scale, Vec3{length, s.edge_item_size, 1.0f});
        item.radius = std::max(length, s.edge_item_size);
        set_item_vec(item.copy_offset, Vec3{0.0f, 0.0f, 1.0f});
        item.rotate = 1;
        item.visible = 1;
        item.id = br.id;
        append_zone_item(maze_zone(*maze), item);
    }
}

void place_frame_rows(MazeGraph* maze, const MazeSettings& s, OutlineSegment* lines, const OutlineSegment* others) {
    const float step = s.edge_item_size / 2.0f;
    const float z = 0.75f * std::sqrt(s.deck_height);
    for (int32_t i = 0; i < maze->line_count; ++i) {
        const Bridge& br = maze->bridges[i];
        const OutlineSegment& line = lines[i];
        if (!line.live || br.gate_moves) continue;
        const Vec2 other_start = others[i].start;
        // The row starts from whichever end of this line is nearer the other line's start; a tie
        // picks the start.
        const bool from_start =
            !(measure_distance2(line.end, other_start) < measure_distance2(line.start, other_start));
        const Vec2 from = from_start ? line.start : line.end, to = from_start ? line.end : line.start;
        const Vec2 d = sub_vec2(to, from);
        const int32_t n = truncate_to_int32(measure_length2(d) / step);
        Vec2 inward;
        compute_edge_normal_towards(from, to, other_start, &inward);
        // Frames stand 4.5 outside the line, against the inward normal.
        const Vec2 out = scale_vec2(inward, -4.5f);
        Vec2 u = d;
        normalize_vec2(&u);
        Vec3 axis;
        float angle;
        Matrix3 work;
        // The axis and angle are worked out once per line and shared by every frame on it.
        compose_quarter_turn_axis_angle(&work, &axis, &angle, u);
        for (int32_t k = 0; k < n; ++k) {
            Item item;
            init_item(&item);
            const Vec2 p = add_vec2(add_vec2(from, scale_vec2(u, (static_cast<float>(k) + 0.5f) * step)), out);
            set_item_vec(item.position, Vec3{p.x, p.y, z});
            set_item_vec(item.rotation_axis, axis);
            item.rotation_angle = degrees_of(angle);
            int32_t group = 1;
            // Colour mode 1 switches to group 3 and kind 2, which pulses and now and then flashes
            // yellow. Otherwise the group is 1 and draw_kind stays as init_item set it.
            if (s.frame_colour_mode == 1) {
                item.use_colour = 1;
                group = 3;
                set_item_vec(item.colour, s.scatter_colour);
                item.draw_kind = 2;
                item.anim_period = 50;
                item.anim_step = take_random_int() % 50;
            }
            const Vec2 wh = set_item_object(&item, group, take_random_int() % library_group_objects);
            // For example, deck height 100 gives frames 13 tall, each half an item size wide.
            const float sx = step / wh.x, sy = 1.3f * std::sqrt(s.deck_height) / wh.y;
            set_item_vec(item.scale, Vec3{sx, sy, 1.0f});
            item.radius = half_diagonal(wh) * std::max(sx, sy);
            item.id = br.id;
            item.rotate = 1;
            item.visible = 1;
            append_zone_item(maze_zone(*maze), item);
        }
    }
}

}  // namespace

void build_hub_outline_lists(MazeGraph* maze) {
    // The tint choice and colour are taken once and shared by all hubs. The colour is 40% of one
    // grid colour.
    const bool tint = roll_chance(0.5f);
    const Vec3 cell = take_random_grid_colour(*maze);
    const float colour[3] = {cell.x * 0.4f, cell.y * 0.4f, cell.z * 0.4f};
    for (int32_t i = 0; i < maze->hub_count; ++i) {
        Hub& hub = maze->hubs[i];
        if (!hub.live) continue;
        hub.marks_flag = 1;
        const bool lift_stop = hub.lift_stop != 0, bent = hub.bent != 0;
        // The two kinds exclude each other, so a hub that is both ends the program.
        if (lift_stop && bent) plat::fatal_exit(plat::ExitPlace::hub_lift_stop_and_bent);
        // A lift stop has a band and no tall sides; a bent hub has tall sides and nothing more.
        const bool tall_sides = !lift_stop, centre_object = !bent, edge_lines = !lift_stop && !bent;
        // The near list (the second body list), then the far list.
        for (bool second_list : {true, false})
            build_outline_lists(&maze->hub_outlines[i], tint, colour, tall_sides, centre_object, lift_stop, second_list,
                                edge_lines);
    }
}

void place_bridge_items(MazeGraph* maze) {
    const MazeSettings& s = maze->settings;
    if (s.edge_item_flag) {
        // Edge B rows use line_count_b rather than line_count.
        place_edge_rows(maze, maze->lines_a, maze->line_count);
        place_edge_rows(maze, maze->lines_b, maze->line_count_b);
    }
    if (s.long_item_flag) place_long_rows(maze, s);
    if (s.edge_items) place_edge_scatters(maze, s);
    if (s.wall_cap_flag) place_across_rows(maze, s);
    // Stretched Items need no flag and are always placed.
    place_stretched_items(maze, s);
    if (s.edge_strips) {
        // Each side is placed with the other side as its reference, so both rows stand outside the
        // bridge.
        place_frame_rows(maze, s, maze->lines_a, maze->lines_b);
        place_frame_rows(maze, s, maze->lines_b, maze->lines_a);
    }
}
