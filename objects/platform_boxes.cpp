// Box and pad platforms: the boxes whose first four outline segments become textured walls
// with the delayed screen image and the code panel, and the pad of layered window quads.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "objects/cell_grid.h"
#include "objects/platform_drawers.h"
#include "world/zone.h"

namespace {

// Walls are built on outline segments 0..3 only, and make_wall_side indexes the segments directly,
// so a box outline needs at least four segments.
constexpr int32_t box_walls = 4;
constexpr uint32_t code_panel_seed = 6234;
constexpr int32_t screen_image_job = 0;

// Clamps a quarter of the height to 30..80: height 200 gives 50, 40 gives 30 and 400 gives 80.
float panel_scale(float height) { return std::clamp(0.25f * height, 30.0f, 80.0f); }

// place_panel pushes the matrix and pop_matrix closes that push; the z scale of 1 keeps the grid
// flat while x and y grow by k. The grid takes the fixed seed and the platform's three code
// values, so a given platform always shows the same cells.
void draw_code_panel(const Platform& p, Vec2 point, float z, float heading) {
    const float k = panel_scale(p.outline.top_height);
    place_panel(point, z, heading);
    scale_matrix(k, k, 1.0f);
    draw_cell_grid(code_panel_seed, p.code[0], p.code[1], p.code[2]);
    pop_matrix();
}

// The screen read-back of ten frames ago as points at the box's level of detail.
void draw_screen_image(const WallSide& w, float height, int32_t lod, bool pop_first) {
    // Centred on the wall's middle at 0.6 of the height, scaled by half the height and half the
    // wall length.
    place_panel(w.middle, 0.6f * height, w.heading);
    scale_matrix(0.5f * height, 0.5f * w.length, 1.0f);
    disable_lighting_guarded();
    // Records a job_lod_points op with the level narrowed to a byte rather than drawing here, so
    // the image follows the recorded pass's order.
    record_render_op(job_lod_points, nullptr, static_cast<uint8_t>(lod), 1, screen_image_job, nullptr, 0);
    // Screen boxes (type1) pop the matrix before turning lighting back on and the other box type
    // does the reverse; either way the call ends with the matrix popped and lighting enabled.
    if (pop_first) {
        pop_matrix();
        enable_lighting_guarded();
    } else {
        enable_lighting_guarded();
        pop_matrix();
    }
}

// The tint of walls 1 and 3 (odd) and walls 0 and 2 (even).
struct BoxColours {
    Vec3 odd, even;
};

}  // namespace

void draw_box_platform(const PlatformFrame& f) {
    Platform& p = *f.platform;
    const float h = p.outline.top_height;
    // A culled box draws nothing at all, not even the body list: either it is outside the frustum
    // for a radius of max(height, outline radius) or it is more than 25000 from the eye.
    if (!platform_in_frustum(f, std::max(h, p.outline.radius)) || platform_beyond(f, 25000.0f)) return;
    // The level is computed once and shared by both screen images.
    const int32_t lod = platform_lod(f, 8, 2000.0f, 1000.0f);
    const bool type1 = p.type == PlatformType::screen_box;
    // screen_box tints every wall white; screen_box_b, the other type sent here, gives red odd
    // walls and blue even walls.
    const BoxColours colours = type1 ? BoxColours{Vec3{1, 1, 1}, Vec3{1, 1, 1}} : BoxColours{Vec3{1, 0, 0}, Vec3{0, 0, 1}};
    for (int32_t i = 0; i < box_walls; ++i) {
        const WallSide w = make_wall_side(p, i, h);
        Vec3 c[4];
        wall_corners(w, 0.0f, c);
        const bool odd = (i & 1) != 0;
        // Odd walls take the white-dots texture and even walls the black-dots one, so the pattern
        // alternates around the box.
        emit_quad_jittered(slot_texture(odd ? white_dots_slot : black_dots_slot), c[0], c[1], c[2], c[3],
                           odd ? colours.odd : colours.even);
        // Only walls 1 and 3 carry the screen image and the code panel.
        if (!odd) continue;
        draw_screen_image(w, h, lod, type1);
        // middle minus step_in lies 5 outside the segment, 10 beyond the wall face, so the panel
        // stands clear of the wall.
        const Vec2 outside{w.middle.x - w.step_in.x, w.middle.y - w.step_in.y};
        // The panel's height clamps up to 150, but its scale from panel_scale stops at 80: height
        // 400 gives z 100 and scale 80.
        draw_code_panel(p, outside, std::clamp(0.25f * h, 30.0f, 150.0f), w.heading);
    }
    // Drawn last, after the walls, with the near body list.
    draw_body_ending(&p, false);
}

void draw_pad_platform(const PlatformFrame& f) {
    Platform& p = *f.platform;
    const int32_t s = p.outline.seed;
    const float (*grid)[3] = f.zone->maze.zone_colour_grid;
    // Row s mod 100 with columns s + 1 and s + 808 mod 100: seed 250 reads row 50, columns 51 and
    // 58.
    const float* a = grid[(s % 100) * 100 + (s + 1) % 100];
    const float* b = grid[(s % 100) * 100 + (s + 808) % 100];
    const float h = p.outline.top_height;
    if (!platform_in_frustum(f, std::max(p.outline.radius, h)) || platform_beyond(f, 20000.0f)) return;
    const uint32_t shapes = slot_texture(thinned_shapes_slot);
    // Segments 0 and 2 get black shaped windows at scale 0.35, seeded by the outline seed, so
    // their pattern does not change from frame to frame.
    for (int32_t i : {0, 2}) {
        const WallSide w = make_wall_side(p, i, h);
        Vec3 c[4];
        wall_corners(w, 0.0f, c);
        emit_quad_seeded_window(seeded_value, shapes, c[0], c[1], c[2], c[3], 0.35f, s, Vec3{0, 0, 0}, 1.0f);
    }
    // The layer plane: segment 1's wall moved in to the middle of the pad.
    const WallSide plane = make_wall_side(p, 1, h);
    // Segment 2 spans the pad, so half its length less 5 puts the layers mid-pad: a length of 110
    // gives depth 50.
    const OutlineSegment& across = p.outline.segments[2];
    const float dx = across.end.x - across.start.x, dy = across.end.y - across.start.y;
    const float depth = 0.5f * std::sqrt(dx * dx + dy * dy) - 5.0f;
    // step_in is 5 long, so 0.2 of it is one unit.
    const Vec2 m{plane.step_in.x * 0.2f, plane.step_in.y * 0.2f};  // the unit inward normal
    // A per-seed phase offset so pads with different seeds pulse out of step.
    const float ph = seeded_unit_value(&model_library, static_cast<uint32_t>(s + 1), 0) * 6.283f;
    // p1 pulses once per cycle of phase 1 in 0..1; p2 below runs at twice the rate on phase 2,
    // computed in double.
    const float p1 = std::clamp(std::fabs(std::sin(animation_phase[1] * 6.283f + ph)), 0.0f, 1.0f);
    const float p2 = std::clamp(static_cast<float>(std::fabs(std::sin(static_cast<double>(animation_phase[2] * 12.566f + ph)))), 0.0f, 1.0f);
    const float wv = animation_phase[3] * 6.283f + ph;
    // Builds a layer: the plane's corners are taken back onto the outline (k = -1), then moved
    // depth + offset units inwards. reversed lists the corners backwards, flipping the winding so
    // alternate layers face the other way.
    auto layer = [&](float offset, bool reversed, Vec3 out[4]) {
        // On the outline itself (not 5 in), then depth in along m, each layer 2.5 more.
        Vec3 c[4];
        wall_corners(plane, -1.0f, c);
        const float k = depth + offset;
        for (int i = 0; i < 4; ++i) c[i] = Vec3{c[i].x + m.x * k, c[i].y + m.y * k, c[i].z};
        for (int i = 0; i < 4; ++i) out[i] = reversed ? c[3 - i] : c[i];
    };
    Vec3 c[4];
    // The window scale breathes with p2 between 0.005 and 0.035.
    const float fine = p2 * 0.03f + 0.005f;
    layer(0.0f, false, c);
    emit_quad_seeded_window(seeded_value, shapes, c[0], c[1], c[2], c[3], fine, s, Vec3{a[0] * p1, a[1], a[2]}, 1.0f);
    // One random draw per drawn frame, so the white dots reseed each frame and this draw shifts
    // every later draw in the shared stream.
    const int32_t key = take_random_int();
    emit_quad_seeded_window(seeded_value, slot_texture(white_dots_slot), c[0], c[1], c[2], c[3], 0.25f, key,
                            Vec3{p1, p1, 0.0f}, 1.0f);
    // 2.5 further in and reversed, tinted by the second grid colour with its blue pulsed by p1.
    layer(2.5f, true, c);
    emit_quad_seeded_window(seeded_value, shapes, c[0], c[1], c[2], c[3], fine, s, Vec3{b[0], b[1], b[2] * p1}, 1.0f);
    // wu and wvv trace a circle within 0.01..0.99, moving the window offset of the next two
    // layers.
    const float wu = std::sin(wv) * 0.49f + 0.5f, wvv = std::cos(wv) * 0.49f + 0.5f;
    const float small = p2 * 0.02f + 0.0015f;
    layer(5.0f, false, c);
    emit_quad_window(shapes, c[0], c[1], c[2], c[3], small, Vec3{0, 0, 0}, wu, wvv);
    layer(7.5f, true, c);
    emit_quad_window(shapes, c[0], c[1], c[2], c[3], small, Vec3{0, 0, 0}, wu, wvv);
    const Vec3 grey{0.2f, 0.2f, 0.2f};
    // Grey lattices close the stack at 10 beyond it and 2.5 in front of the first layer.
    for (float offset : {10.0f, -2.5f}) {
        layer(offset, false, c);
        emit_quad_window(slot_texture(lattice_slot), c[0], c[1], c[2], c[3], 0.125f, grey, 0.25f, 0.0f);
    }
    draw_body_ending(&p, false);
}

void draw_double_box_platform(const PlatformFrame& f) {
    Platform& p = *f.platform;
    const float h = p.outline.top_height;
    // The same culling as the box drawer, but with a 20000 limit.
    if (!platform_in_frustum(f, std::max(p.outline.radius, h)) || platform_beyond(f, 20000.0f)) return;
    const uint32_t shapes = slot_texture(thinned_shapes_slot);
    const Vec3 white{1, 1, 1}, black{0, 0, 0};
    for (int32_t i = 0; i < box_walls; ++i) {
        const WallSide w = make_wall_side(p, i, h);
        const bool odd = (i & 1) != 0;
        Vec3 outer[4], inner[4];
        wall_corners(w, 0.0f, outer);
        // k = 1 puts the inner face 5 further in than the outer one.
        wall_corners(w, 1.0f, inner);
        emit_quad_seeded_window(seeded_value, shapes, outer[0], outer[1], outer[2], outer[3], 0.25f, p.outline.seed,
                                odd ? white : black, 1.0f);
        // The inner face lists its corners reversed so it faces inwards, and takes the opposite
        // colour, so each wall is white on one face and black on the other.
        emit_quad_seeded_window(seeded_value, shapes, inner[3], inner[2], inner[1], inner[0], 0.25f, p.outline.seed,
                                odd ? black : white, 1.0f);
        // Unlike the screen box, the panel sits on the wall's middle at a quarter of the height
        // with no upper clamp, while its scale still clamps to 30..80.
        if (odd) draw_code_panel(p, w.middle, 0.25f * h, w.heading);
    }
    draw_body_ending(&p, false);
}
