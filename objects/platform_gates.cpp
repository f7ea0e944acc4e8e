// Gate platforms: a gate on the platform's second outline segment, with the platform's marks,
// a lower and an upper beam of object stacks, a textured window, the body and four nested
// square frames; the shape gate adds a spike ring and three fans of curve chains.
#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/mark_blobs.h"
#include "objects/platform_drawers.h"
#include "objects/platform_drawing.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Each frame is drawn a little wider and longer than the one before it, so the four frames nest.
constexpr int32_t gate_frames = 4;
// The fans are turned 120 degrees apart, so three of them close the full circle.
constexpr int32_t gate_fans = 3;
constexpr int32_t fan_copies = 8;


// Frame colours by a seeded value mod 4: white, dark red, dark green, dark blue.
constexpr float frame_colours[4][3] = {{1, 1, 1}, {0.4f, 0, 0}, {0, 0.4f, 0}, {0, 0, 0.4f}};

}  // namespace

void draw_gate_platform(const PlatformFrame& f) {
    Platform& p = *f.platform;
    const bool shape_gate = p.type == PlatformType::shape_gate;
    const Vec2 c = p.outline.centre;
    const float height = p.outline.top_height;
    const int32_t os = p.outline.seed, ps = p.seed;
    // The culling radius is the larger of the outline radius and the height, so a tall gate on a
    // narrow outline is still tested by its full extent.
    if (!platform_in_frustum(f, std::max(p.outline.radius, height)) || platform_eye_distance(f) > 20000.0f) return;
    push_shader_state(0, 1, 0.0f, 0.0f);
    draw_marks_with_key(&world.mark_ring, p.outline.id, p.zone_index);
    pop_shader_state();
    push_shader_state(1, 1, 0.0f, 0.0f);
    set_gl_color(0.0f, 1.0f, 0.0f);

    // The gate spans the outline's second segment. d points from the segment's end back to its
    // start, so stacks anchored at the end reach along the segment.
    const OutlineSegment& seg = p.outline.segments[1];
    const Vec2 d{seg.start.x - seg.end.x, seg.start.y - seg.end.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A segment of no length has no direction: the gate stands along +x.
    const Vec2 g = length > 0.0f ? Vec2{d.x / length, d.y / length} : Vec2{1.0f, 0.0f};
    Vec3 axis;
    float angle = 0.0f;
    // This is the rotation that takes +z onto g. Because the scale is applied after translate and
    // rotate, the stack's model z axis is stretched by length and then turned onto the segment.
    compute_axis_angle_between(Vec3{0.0f, 0.0f, 1.0f}, Vec3{g.x, g.y, 0.0f}, &axis, &angle);
    const float turn = angle * k_radians_to_degrees;
    // facing is the angle in degrees from +y to g. The frames below are turned by it about z, so
    // their y axis, which is scaled by length, lies along the gate.
    const float facing = measure_angle_between2_deg(Vec2{0.0f, 1.0f}, g);
    // positive_mod keeps the stack variant in 0..7 even when the seed is negative. For example, os
    // = -5 gives -2, which maps to 6.
    const int32_t stack = positive_mod(os + 3, 8);

    push_matrix();
    translate_matrix(seg.end.x, seg.end.y, -5.0f);
    rotate_matrix(turn, axis.x, axis.y, axis.z);
    scale_matrix(50.0f, 50.0f, length);
    call_display_list(model_library.object_stack_lists[2][5][stack]);
    // This scale composes with the one above, so the second stack is 60 by 60 wide with the same
    // length.
    scale_matrix(1.2f, 1.2f, 1.0f);
    call_display_list(model_library.object_stack_lists[6][3][stack]);
    pop_matrix();

    push_matrix();
    translate_matrix(seg.end.x, seg.end.y, height);
    rotate_matrix(turn, axis.x, axis.y, axis.z);
    // The upper beam is 70 by 250 on a plain gate. On a shape gate it is 60 by 60 (50 times 1.2)
    // for an even seed and 70 by 70 for an odd seed.
    if (!shape_gate) {
        scale_matrix(70.0f, 250.0f, length);
    } else if ((ps & 1) == 0) {
        scale_matrix(50.0f, 50.0f, length);
        scale_matrix(1.2f, 1.2f, 1.0f);
    } else {
        scale_matrix(70.0f, 70.0f, length);
    }
    call_display_list(model_library.object_stack_lists[6][1][stack]);
    pop_matrix();

    // The window fills the gate: the wall of segment 1, 3 units in instead of 5.
    const WallSide w = make_wall_side(p, 1, height);
    Vec3 corners[4];
    wall_corners(w, -0.4f, corners);
    const float size = shape_gate ? 0.1f : 2.0f;
    // A shape gate offsets its window texture by half of two seeded values, from ps and ps + 1, so
    // the offset is fixed per platform. Plain gates use a fixed offset of 0.25 and 0.
    const float u = shape_gate ? 0.5f * seeded_unit_value(&model_library, static_cast<uint32_t>(ps), 0) : 0.25f;
    const float v = shape_gate ? 0.5f * seeded_unit_value(&model_library, static_cast<uint32_t>(ps + 1), 0) : 0.0f;
    emit_quad_window_oriented(positive_mod(ps, 4), slot_texture(wave_slot), corners[0], corners[1], corners[2], corners[3],
                              size, Vec3{0.2f, 0.2f, 0.2f}, u, v);
    draw_body_ending(&p, false);
    pop_shader_state();

    for (int32_t k = 0; k < gate_frames; ++k) {
        const int32_t texture = model_library.texture_ids[pick_paired_texture_slot(false, true, seeded_value(k) + ps)];
        push_matrix();
        translate_matrix(c.x, c.y, 0.0f);
        rotate_matrix(facing, 0.0f, 0.0f, 1.0f);
        // For k = 0..3 the widths are 15, 17.5, 20 and 22.5, and the lengths are length + 8, +16,
        // +24 and +32. The height is raised by 50 on a shape gate and by 20 otherwise.
        scale_matrix(15.0f + 2.5f * static_cast<float>(k), length + 8.0f * static_cast<float>(k + 1),
                     height + (shape_gate ? 50.0f : 20.0f));
        record_render_op(begin_texgen, nullptr, 0, 0, texture, nullptr, 0);
        // The frame colour is one of the four frame_colours rows, chosen by the seeded value of ps
        // + 808 + k mod 4.
        const float* colour = frame_colours[positive_mod(seeded_value(ps + 808 + k), 4)];
        set_gl_color(colour[0], colour[1], colour[2]);
        call_display_list(square_frame_list[0]);
        pop_matrix();
        record_render_op(end_texgen, nullptr, 0, 0, 0, nullptr, 0);
    }
    // Everything below this line is drawn only for the shape gate.
    if (!shape_gate) return;
    push_matrix();
    translate_matrix(c.x, c.y, 0.0f);
    // The negative z factor mirrors the ring list, so its height runs downward from the centre.
    scale_matrix(20.0f, 20.0f, -200.0f);
    call_display_list(model_library.ring_list_ids[positive_mod(ps, 20)][6]);
    pop_matrix();
    push_shader_state(50, 1, 0.0f, 0.0f);
    // sway lies between 0 and 20 degrees. It is shared by all three fans, so they swing together.
    const float sway = std::fabs(std::sin(unit_of(ps) * 6.283f + animation_phase[1] * 6.283f)) * 20.0f;
    for (int32_t k = 0; k < gate_fans; ++k) {
        Vec3 colour;
        make_random_vec3(&colour);
        set_gl_color(colour.x, colour.y, colour.z);
        push_matrix();
        translate_matrix(c.x, c.y, 50.0f);
        rotate_matrix(sway + 120.0f * static_cast<float>(k), 0.0f, 0.0f, 1.0f);
        for (int32_t copy = 0; copy < fan_copies; ++copy) {
            push_matrix();
            scale_matrix(66.0f, 66.0f, 66.0f);
            call_display_list(model_library.curve_chain_lists_a[positive_mod(ps, 20)][1]);
            pop_matrix();
        }
        pop_matrix();
    }
    pop_shader_state();
}
