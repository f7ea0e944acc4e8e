// Ornamented platforms: bodies crowned with list families (crowns, shells, spheres, ribbon
// chains, bars), the charge strip's walls or heap, and the guarded pad's rings and fans; the
// pulses of the crown and sphere pads flag or kill craft and request dome sprites.
#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/library_objects.h"
#include "models/model_library.h"
#include "models/object_library.h"
#include "models/shapes/shape_library.h"
#include "objects/object_hooks.h"
#include "objects/platform_drawers.h"
#include "objects/platform_drawing.h"
#include "world/hud_sprites.h"
#include "world/world.h"
#include "world/zone.h"

namespace {


// Bundles the values each drawer reads once from the platform and its outline.
struct Look {
    const Platform& p;
    Vec2 c;
    float r;       // radius
    float r8;      // r - r / 8
    int32_t os;    // outline seed
    int32_t ps;    // platform seed
    float size;
    float height;  // the outline's extrusion height
};

Look look_of(const PlatformFrame& f) {
    const Platform& p = *f.platform;
    const float r = p.outline.radius;
    // For example, r = 400 gives r8 = 350.
    return Look{p, p.outline.centre, r, 0.875f * r, p.outline.seed, p.seed, p.size, p.outline.top_height};
}


// Draws a list at a point with a scale and restores the matrix afterwards.
void call_at(Vec2 c, float z, Vec3 scale, int32_t list) {
    push_matrix();
    translate_matrix(c.x, c.y, z);
    scale_matrix(scale.x, scale.y, scale.z);
    call_display_list(list);
    pop_matrix();
}

void draw_ribbon_skirt(const Look& k, bool stepped) {
    push_matrix();
    // The skirt sinks by up to 15 units, varying with the outline seed, and spans 2r. A stepped
    // skirt drops its second ribbon 5 units further.
    translate_matrix(k.c.x, k.c.y, -15.0f * unit_of(k.os));
    scale_matrix(2.0f * k.r, 2.0f * k.r, 1.0f);
    set_gl_color(0.1f, 0.1f, 0.1f);
    call_ribbon_list(k.os);
    if (stepped) translate_matrix(0.0f, 0.0f, -5.0f);
    call_ribbon_list(k.os + 1);
    pop_matrix();
}

// Two half shells under a paired texture: dark, then animated (or the cleared greys).
void draw_textured_shell_pair(const Look& k, int32_t lod, bool cleared_greys) {
    const int32_t field = dense_interference_slot + 2 * positive_mod(k.ps, interference_pairs);
    record_render_op(begin_texgen, nullptr, 0, 0, model_library.texture_ids[field], nullptr, 0);
    set_gl_color(0.2f, 0.2f, 0.2f);
    call_display_list(half_shell_lods[lod]);
    if (cleared_greys) {
        set_gl_color(0.5f, 0.5f, 0.5f);
    } else {
        const float u = unit_of(k.ps) * 6.283f, a0 = animation_phase[0] * 6.283f;
        // Each channel is the absolute value of a sine of a multiple of the seed's phase plus the
        // animation phase, so it stays within 0..1.
        set_gl_color(std::fabs(std::sin(3.0f * u + a0)), std::fabs(std::sin(2.0f * u + a0)), std::fabs(std::sin(u + a0)));
    }
    // The 0.9 scale is left on the matrix, and every caller wraps this function in push_matrix and
    // pop_matrix.
    scale_matrix(0.9f, 0.9f, 0.9f);
    call_display_list(half_shell_lods[lod]);
    record_render_op(end_texgen, nullptr, 0, 0, 0, nullptr, 0);
}

// The fan's turn: against the frame for a low seed, else with it from the fan's own angle.
void turn_with_frame(const Look& k, int32_t j) {
    // The frame counter turns the fan one degree per frame. j gives each fan its own starting
    // angle.
    if (unit_of(k.ps) <= 0.5f)
        rotate_matrix(-static_cast<float>(frame_counter % 360u), 0.0f, 0.0f, 1.0f);
    else
        rotate_matrix(static_cast<float>((static_cast<uint32_t>(j) + frame_counter) % 360u), 0.0f, 0.0f, 1.0f);
}

// Object trails fanned round the centre, turning with the frame; `step` 45 or 90 degrees.
void draw_trail_fan(const Look& k, float grey_range, float base_scale, int32_t step) {
    // A step of 45 gives 8 trails and a step of 90 gives 4. turn = j / 45 lifts each trail 10
    // higher and shrinks it by 0.1r, from base_scale down to base_scale - 0.7r.
    for (int32_t j = 0; j < 360; j += step) {
        const int32_t turn = j / 45;
        Vec3 grey;
        make_random_grey(&grey, 0.2f, grey_range);
        set_gl_color(grey.x, grey.y, grey.z);
        push_matrix();
        translate_matrix(k.c.x, k.c.y, static_cast<float>(turn + 1) * 10.0f);
        turn_with_frame(k, j);
        const float s = base_scale - static_cast<float>(turn) * 0.1f * k.r;
        scale_matrix(s, s, 1.0f);
        draw_object_trail(&model_library, k.ps + turn, k.ps + turn);
        pop_matrix();
    }
}

// The seeded shell chain of a shape at a level: compiled by the platform's set-up for the scene
// worker, on first use where GL may be called.
int32_t seeded_shape_list(int32_t level, int32_t shape) {
    // Where GL calls are allowed, the list is compiled or fetched through the library. Elsewhere,
    // the stored list id is read directly.
    if (gl_calls_allowed()) return shell_chain_list(&model_library, level, shape);
    return model_library.shell_chain_list_ids[level][shape];
}

void request_dome_sprite(const PlatformFrame& f, const Look& k, int32_t lod, float radius) {
    // Fills the next HUD sprite record on every call. Its position is in world space, with the
    // zone origin added, 1 unit above base height.
    HudSpriteRecord& s = *take_hud_sprite_record();
    s.request = 1;
    s.detail = lod;
    s.radius = truncate_to_int32(radius);
    s.segments = 50;
    s.rings = 50;
    s.texture_step = 0.01f;
    s.random_texture_offset = 0;
    s.checker = 0;
    s.texture_scale = 5.0f;
    s.stride_a = 7;
    s.stride_b = 11;
    s.index_offset = k.os;
    s.plain_outline = 1;
    Vec3 colour;
    make_random_vec3(&colour);
    s.outline_colour[0] = colour.x;
    s.outline_colour[1] = colour.y;
    s.outline_colour[2] = colour.z;
    const float* origin = f.zone->header.origin;
    s.position[0] = k.c.x + origin[0];
    s.position[1] = k.c.y + origin[1];
    s.position[2] = f.zone->header.base_height + 1.0f + origin[2];
}

}  // namespace

void draw_crown_platform(const PlatformFrame& f) {
    Platform& p = *f.platform;
    const Look k = look_of(f);
    if (!platform_in_frustum(f, std::max(2.0f * k.r, k.height)) || platform_beyond(f, 20000.0f)) return;
    const int32_t lod = platform_lod(f, 8, 7000.0f, 1000.0f);
    draw_body_ending(&p, false);
    if (!p.cleared) {
        // pulse lies within 0..1. It turns the crown by up to 360 degrees and stretches its height
        // from a quarter of size to half of size.
        const float pulse = std::fabs(std::sin(unit_of(k.os) * 6.283f + animation_phase[1] * 6.283f));
        push_matrix();
        translate_matrix(k.c.x, k.c.y, 0.0f);
        rotate_matrix(pulse * 360.0f, 0.0f, 0.0f, 1.0f);
        scale_matrix(0.25f * k.r, 0.25f * k.r, 0.25f * k.size * (pulse + 1.0f));
        call_branching_list(&model_library, positive_mod(k.os, 5), k.os, 2);
        pop_matrix();
        draw_ribbon_skirt(k, false);
        call_at(k.c, 1.0f, Vec3{k.r8, k.r8, k.r8}, half_shell_lods[lod]);
        push_matrix();
        translate_matrix(k.c.x, k.c.y, 1.0f);
        rotate_matrix(static_cast<float>((frame_counter + static_cast<uint32_t>(k.ps)) % 360u), 0.0f, 0.0f, 1.0f);
        scale_matrix(1.2f * k.r8, 1.2f * k.r8, 1.2f * k.r8);
        draw_textured_shell_pair(k, lod, false);
        pop_matrix();
    } else {
        draw_ribbon_skirt(k, true);
        call_at(k.c, 0.0f, Vec3{k.r8, k.r8, k.r8}, half_shell_lods[lod]);
    }
    if (p.animating) {
        // The radius is 4.5r plus 4r times a seeded value of the outline seed. For example, with r
        // = 100 and a value of 0.5, the radius is 650.
        const float radius = seeded_unit_value(&model_library, static_cast<uint32_t>(k.os), 0) * k.r * 4.0f + k.r * 4.5f;
        request_dome_sprite(f, k, lod, radius);
        if (object_hooks.run_holding_pulse) object_hooks.run_holding_pulse(f.zone, &p, k.c, radius);
    }
}

void draw_core_platform(const PlatformFrame& f) {
    Platform& p = *f.platform;
    const Look k = look_of(f);
    if (!platform_in_frustum(f, std::max(2.5f * k.r, k.size)) || platform_beyond(f, 20000.0f)) return;
    int32_t lod_a = platform_lod(f, 8, 7000.0f, 1000.0f);
    // lod_b switches detail at a nearer distance than lod_a. It is raised by one and kept within
    // 1..7.
    int32_t lod_b = std::clamp(platform_lod(f, 8, 2500.0f, 1000.0f) + 1, 1, 7);
    // Platforms with a radius below 200 draw both lods two steps coarser, capped at 7.
    if (k.r < 200.0f) {
        lod_a = std::min(lod_a + 2, 7);
        lod_b = std::min(lod_b + 2, 7);
    }
    draw_body_ending(&p, false);
    push_matrix();
    translate_matrix(k.c.x, k.c.y, -15.0f * unit_of(k.os));
    scale_matrix(2.0f * k.r, 2.0f * k.r, 25.0f);
    static const float chain_grey[3] = {0.8f, 0.8f, 0.8f};
    call_ribbon_chain_list(&model_library, lod_b, seeded_value(k.os), k.os, chain_grey);
    pop_matrix();
    const int32_t shape = positive_mod(k.ps, 20);
    const int32_t chain = shell_pad_chain_shape(p);
    // A negative chain shape falls back to the ring list of the seed's shape. Otherwise the seeded
    // shell chain is drawn.
    const int32_t core = chain < 0 ? model_library.ring_list_ids[shape][lod_a] : seeded_shape_list(lod_a, chain);
    call_at(k.c, 0.5f * k.size, Vec3{k.r8, k.r8, 0.5f * k.size}, core);
    push_matrix();
    translate_matrix(k.c.x, k.c.y, 1.0f);
    scale_matrix(0.98f * k.r8, 0.98f * k.r8, 0.5f * k.size);
    call_display_list(model_library.tile_column_list_ids[lod_a][shape]);
    // This scale composes with the one above, so the prism is 0.049 r8 wide.
    scale_matrix(0.05f, 0.05f, 1.0f);
    call_display_list(octagon_prism_list[0]);
    pop_matrix();
    push_matrix();
    translate_matrix(k.c.x, k.c.y, 1.0f);
    rotate_matrix(static_cast<float>((frame_counter + static_cast<uint32_t>(k.ps)) % 360u), 0.0f, 0.0f, 1.0f);
    scale_matrix(0.98f * k.r8, 0.98f * k.r8, 0.4f * k.size);
    draw_textured_shell_pair(k, lod_a, p.cleared != 0);
    pop_matrix();
    // Near lods (0..3) get 8 trails and farther lods get 4.
    draw_trail_fan(k, 0.5f, k.r, lod_a <= 3 ? 45 : 90);
}

void draw_sphere_platform(const PlatformFrame& f) {
    Platform& p = *f.platform;
    const Look k = look_of(f);
    if (!platform_in_frustum(f, std::max(2.0f * k.r, k.size)) || platform_beyond(f, 20000.0f)) return;
    const int32_t lod = platform_lod(f, 8, 7000.0f, 1000.0f);
    // The sphere height stays between size / 3 and size. For example, with size 90 and a unit
    // value of 0.2, 16.2 is raised to 30.
    const float t = std::clamp(unit_of(k.os) * k.size * 0.9f, k.size / 3.0f, k.size);
    auto crown = [&] {
        push_matrix();
        translate_matrix(k.c.x, k.c.y, 0.0f);
        scale_matrix(0.25f * k.r, 0.25f * k.r, 0.5f * t);
        call_branching_list(&model_library, positive_mod(k.os, 5), k.os, 1);
        pop_matrix();
    };
    draw_body_ending(&p, false);
    // A cleared pad swaps the draw order, uses a stepped skirt and drops the sphere to z = 0.
    if (!p.cleared) {
        crown();
        draw_ribbon_skirt(k, false);
        call_at(k.c, 1.0f, Vec3{k.r8, k.r8, t}, noisy_sphere_lods[lod]);
    } else {
        draw_ribbon_skirt(k, true);
        crown();
        call_at(k.c, 0.0f, Vec3{k.r8, k.r8, t}, noisy_sphere_lods[lod]);
    }
    if (p.animating) {
        const float fraction = counter_fraction(p.anim_step, p.anim_length);
        const float reach = std::max(k.r + k.size, k.r + k.height);
        // The pulse grows from r to r + reach as the step runs. For example, with r = 100, size 50
        // and height 80, reach is 180, so the radius is 190 at half way.
        const float radius = reach * fraction + k.r;
        Vec3 colour;
        make_random_vec3(&colour);
        set_gl_color(colour.x, colour.y, colour.z);
        push_matrix();
        translate_matrix(k.c.x, k.c.y, 10.0f);
        rotate_matrix(fraction * 720.0f, 0.0f, 0.0f, 1.0f);
        scale_matrix(radius, radius, 1.0f);
        call_ribbon_list(k.os + 666);
        pop_matrix();
        // The hook is given the same radius as the ribbon drawn, so the visible ring matches the
        // pulse's reach.
        if (object_hooks.run_killing_pulse) object_hooks.run_killing_pulse(f.zone, &p, k.c, radius);
    }
}

void draw_bar_platform(const PlatformFrame& f) {
    Platform& p = *f.platform;
    const Look k = look_of(f);
    if (!platform_in_frustum(f, std::max(2.0f * k.r + k.height, k.height + k.size)) || platform_beyond(f, 20000.0f))
        return;
    const float s = std::max(k.size, k.height);
    const float length = 0.9f * s;
    Vec2 longest{1.0f, 0.0f};
    float best = -1.0f;
    // The longest segment is found by squared length. Ties keep the first segment, and with no
    // segments the bars lie along +x.
    for (int32_t i = 0; i < p.outline.segment_count; ++i) {
        const OutlineSegment& g = p.outline.segments[i];
        const Vec2 d{g.end.x - g.start.x, g.end.y - g.start.y};
        const float l = d.x * d.x + d.y * d.y;
        if (l > best) {
            best = l;
            longest = d;
        }
    }
    normalize_vec2(&longest);
    Matrix3 work;
    Vec3 axis;
    float angle = 0.0f;
    compose_quarter_turn_axis_angle(&work, &axis, &angle, longest);
    draw_body_ending(&p, false);
    for (int32_t level = 1; level <= 4; ++level) {
        const float pulse = std::fabs(std::sin(unit_of(k.os) * 6.283f + animation_phase[1] * 6.283f));
        push_matrix();
        // The four levels sit at z = 0, 0.5s, s and 1.5s.
        translate_matrix(k.c.x, k.c.y, static_cast<float>(level) * 0.5f * s - 0.5f * s);
        rotate_matrix(angle * k_radians_to_degrees, axis.x, axis.y, axis.z);
        scale_matrix(1.9f * k.r, length, 1.0f);
        call_display_list(textured_bar_lists[positive_mod(k.os, 10)]);
        // The second bar narrows to 1 - 0.5 pulse in x and widens to 0.5 + 0.5 pulse in y.
        scale_matrix(1.0f - 0.5f * pulse, 0.5f * pulse + 0.5f, 1.0f);
        call_display_list(textured_bar_lists[positive_mod(2 * k.os, 10)]);
        pop_matrix();
    }
    push_matrix();
    translate_matrix(k.c.x, k.c.y, -15.0f * unit_of(k.os));
    scale_matrix(2.0f * k.r, 2.0f * k.r, 1.0f);
    set_gl_color(0.1f, 0.1f, 0.1f);
    // These ribbons match draw_ribbon_skirt's unstepped skirt but are drawn straight from
    // ribbon_lists.
    call_display_list(ribbon_lists[positive_mod(k.os, 20)]);
    call_display_list(ribbon_lists[positive_mod(k.os + 1, 20)]);
    pop_matrix();
}

void draw_strip_platform(const PlatformFrame& f) {
    Platform& p = *f.platform;
    const Look k = look_of(f);
    if (!platform_in_frustum(f, std::max(k.height, k.r))) return;
    const float d = platform_eye_distance(f);
    if (d > 15000.0f) return;
    if (p.cleared) {
        // Six heaps widen by r / 3 each, starting from zero width for heap 0.
        const int32_t lod = platform_lod(f, 6, 5000.0f, 2000.0f);
        for (int32_t heap = 0; heap < 6; ++heap) {
            push_matrix();
            translate_matrix(k.c.x, k.c.y, -5.0f);
            // About a third of the heaps get a random rust tone of (x, x / 2, 0). The rest are
            // dark.
            if (roll_chance(0.33f)) {
                Vec2 v;
                const float x = make_random_signed_value(&v, 1.0f, false);
                set_gl_color(x, 0.5f * x, 0.0f);
            } else {
                set_gl_color(0.1f, 0.1f, 0.1f);
            }
            const float w = static_cast<float>(heap) * k.r / 3.0f;
            draw_library_object(&model_library, lod + 1, 3, positive_mod(k.os + heap, library_group_objects), w, w);
            pop_matrix();
        }
        return;
    }
    // Each of the four wall sides gets a new random colour every frame.
    for (int32_t i = 0; i < 4; ++i) {
        const WallSide w = make_wall_side(p, i, k.height);
        Vec3 c[4];
        wall_corners(w, 0.0f, c);
        Vec3 colour;
        make_random_vec3(&colour);
        emit_quad_jittered(slot_texture(random_cells_slot), c[0], c[1], c[2], c[3], colour);
    }
    // Beyond 5000 from the eye, the body is drawn with its flag set.
    draw_body_ending(&p, d > 5000.0f);
}

void draw_ring_platform(const PlatformFrame& f) {
    const Look k = look_of(f);
    if (!platform_in_frustum(f, std::max(2.5f * k.r, k.size)) || platform_beyond(f, 20000.0f)) return;
    int32_t lod = platform_lod(f, 8, 7000.0f, 1000.0f);
    if (k.r < 200.0f) lod = std::min(lod + 2, 7);
    for (int32_t ring = 0; ring < 3; ++ring) {
        const float v = seeded_unit_value(&model_library, static_cast<uint32_t>(k.ps + ring), 0);
        // Each of the three rings has its own seeded width, (v + 0.5) times 2 r8, and rings rise
        // by half the size per step.
        const float s = (v + 0.5f) * 2.0f * k.r8;
        push_matrix();
        translate_matrix(k.c.x, k.c.y, static_cast<float>(ring) * 0.5f * k.size);
        scale_matrix(s, s, 0.6f * k.size);
        call_display_list(model_library.ring_list_ids[positive_mod(k.ps + ring, 20)][lod]);
        pop_matrix();
    }
    push_matrix();
    translate_matrix(k.c.x, k.c.y, 1.0f);
    scale_matrix(0.98f * k.r8, 0.98f * k.r8, 0.5f * k.size);
    scale_matrix(0.05f, 0.05f, 1.0f);
    // std::abs keeps the last argument at 0 or 1, since ps % 2 is -1 for odd negative seeds.
    call_branching_list(&model_library, positive_mod(k.ps, 5), k.ps, std::abs(k.ps % 2));
    pop_matrix();
    draw_trail_fan(k, 1.0f, 3.0f * k.r, 45);
    static constexpr float flips[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    // This draws 12 point rings (turn 0..11). Each shrinks by r / 14, so the last is about 1.71r
    // across, and the mirroring cycles through flips every four rings.
    for (int32_t j = 0, turn = 0; j < 540; j += 45, ++turn) {
        Vec3 grey;
        make_random_grey(&grey, 0.2f, 1.0f);
        set_gl_color(grey.x, grey.y, grey.z);
        push_matrix();
        translate_matrix(k.c.x, k.c.y, static_cast<float>(turn + 1) * 10.0f);
        turn_with_frame(k, j);
        const float s = 2.5f * k.r - static_cast<float>(turn) * k.r / 14.0f;
        scale_matrix(flips[turn % 4][0] * s, flips[turn % 4][1] * s, 1.0f);
        // The lod is clamped to 0..8 to index point_ring_lists.
        call_display_list(point_ring_lists[std::clamp(lod, 0, 8)]);
        pop_matrix();
    }
}
