/*
 * Draws the damage effects of one bridge and advances their counters each frame.
 * draw_bridge_damage_effects builds one gate quad from the four line ends, then walks the live
 * effects, wraps each frame counter and hands each effect by kind to the burst, half-cylinder,
 * lit-gate, plain-gate or end-cap drawer. The level of detail is one value shared by the whole
 * loop: the lit and plain gate drawers raise it for near gates and write it back, so later effects
 * of the same bridge start from the raised value. The gate drawers switch lighting and fog off and
 * back on in matching pairs.
 */
#include "objects/bridge_effects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/height_offsets.h"
#include "view/lighting.h"
#include "world/maze_graph.h"
#include "world/world.h"

namespace {

// Each component is 1/√3, so the burst's turning axis along the diagonal has unit length.
constexpr float inverse_sqrt3 = 0.57735026f;
constexpr int32_t gate_light_preset = 4;
constexpr float lit_gate_near = 600.0f;
constexpr float plain_gate_near = 400.0f;
constexpr float tall_gate = 500.0f;
constexpr float gate_window = 0.3f;

struct GateQuad {
    Vec3 c[4];
    Vec2 m1, m2;
    float span;  // |M1 - M2|
};

GateQuad make_gate_quad(const Bridge& bridge, Vec2 a_start, Vec2 b_start, Vec2 a_end, Vec2 b_end) {
    const float z = height_offset_plus_5;
    // The two middle corners take b's ends in the order set by same_direction, and m1 and m2 are
    // the midpoints of the quad's edges a_start–second and a_end–third.
    const Vec2 second = bridge.same_direction ? b_start : b_end;
    const Vec2 third = bridge.same_direction ? b_end : b_start;
    GateQuad g;
    g.c[0] = Vec3{a_start.x, a_start.y, z};
    g.c[1] = Vec3{second.x, second.y, z};
    g.c[2] = Vec3{third.x, third.y, z};
    g.c[3] = Vec3{a_end.x, a_end.y, z};
    g.m1 = Vec2{(a_start.x + second.x) * 0.5f, (a_start.y + second.y) * 0.5f};
    g.m2 = Vec2{(a_end.x + third.x) * 0.5f, (a_end.y + third.y) * 0.5f};
    const float dx = g.m1.x - g.m2.x, dy = g.m1.y - g.m2.y;
    g.span = std::sqrt(dx * dx + dy * dy);
    return g;
}

Vec3 gate_colour(const DamageEffect& e, const float (*grid)[3]) {
    // Picks the diagonal cell (k, k) of the grid. For example, seed 237 gives k = 37 and cell 37 ×
    // colour_grid_side + 37.
    const int32_t k = e.seed % 100;
    const float* cell = grid[k * colour_grid_side + k];
    return Vec3{cell[0], cell[1], cell[2]};
}

// Push, translate to the effect and turn it by its axis and angle.
void push_effect_frame(const DamageEffect& e) {
    push_matrix();
    translate_matrix(e.position.x, e.position.y, e.position.z);
    rotate_matrix(static_cast<float>(e.angle * k_radians_to_degrees_d), e.axis.x, e.axis.y, e.axis.z);
}

// Four random-window quads with one texture are laid over the same gate corners: the given colour
// first, then white, light grey and mid grey.
void emit_gate_windows(const GateQuad& g, Vec3 first_colour) {
    const uint32_t texture = static_cast<uint32_t>(model_library.texture_ids[white_dots_slot]);
    const Vec3 colours[4] = {first_colour, {1.0f, 1.0f, 1.0f}, {0.8f, 0.8f, 0.8f}, {0.5f, 0.5f, 0.5f}};
    for (const Vec3& c : colours) emit_quad_random_window(texture, g.c[0], g.c[1], g.c[2], g.c[3], gate_window, c);
}

void draw_half_cylinder_gate(const DamageEffect& e, int32_t lod) {
    disable_lighting_guarded();
    set_gl_color(0.0f, 0.0f, 0.0f);
    push_effect_frame(e);
    scale_matrix(e.scale.x, e.scale.y, e.scale.z);
    call_display_list(half_cylinder_lods[lod]);
    pop_matrix();
    enable_lighting_guarded();
}

void draw_lit_gate(const Bridge& bridge, const DamageEffect& e, const GateQuad& g, Vec3 colour, int32_t* lod) {
    disable_gl_cap(GL_FOG);
    // Example: lod 3, span 400 and bridge seed 5 give 3 + 2 + 2 = 7. The result is written back,
    // so later effects in this loop start from it.
    int32_t l = *lod;
    if (g.span < lit_gate_near) l += 2;
    l = std::clamp(l + bridge.seed % 3, 0, 7);
    *lod = l;
    set_gl_color4(0.0f, 0.0f, 0.0f, 1.0f);
    float centre[3] = {g.m1.x, g.m1.y, height_offset_plus_5};
    const float second[3] = {g.m2.x, g.m2.y, height_offset_plus_5};
    const float light_colour[3] = {colour.x, colour.y, colour.z};
    apply_lighting_preset(&world, gate_light_preset, centre, second, 1.0f, e.seed, light_colour, 0);
    // Gates with a z scale above 500 use the second set of band lists.
    const int32_t list = e.scale.z <= tall_gate ? band_cylinder_lods_a[l] : band_cylinder_lods_b[l];
    push_effect_frame(e);
    scale_matrix(e.scale.x, 0.5f * e.scale.y, e.scale.z);
    // This direct copy turns one degree per frame and the recorded lattice copy below turns two,
    // both offset by the seed.
    rotate_matrix(static_cast<float>((static_cast<int64_t>(frame_counter) + e.seed) % 360), 0.0f, 0.0f, 1.0f);
    call_display_list(list);
    pop_matrix();
    push_effect_frame(e);
    scale_matrix(1.1f * e.scale.x, 0.55f * e.scale.y, 0.8f * e.scale.z);
    rotate_matrix(static_cast<float>((e.seed + 2 * static_cast<int64_t>(frame_counter)) % 360), 0.0f, 0.0f, 1.0f);
    // The recorded lattice pass fills the quad command at quad_record_index in place: black,
    // opaque, alpha-tested, no corner colours, lattice texture.
    QuadCommand& q = quad_list[quad_record_index];
    q.color[0] = q.color[1] = q.color[2] = 0.0f;
    q.alpha = 1.0f;
    q.alpha_test = 1;
    q.use_corner_colors = 0;
    q.texture = static_cast<uint32_t>(model_library.texture_ids[lattice_slot]);
    record_render_op(draw_textured_list, &q, 0, list, 0, nullptr, 0);
    pop_matrix();
    // The attribute pop is recorded only in deferred mode.
    if (deferred_draw_mode) record_render_op(pop_attrib, nullptr, 0, 0, 0, nullptr, 0);
    disable_lighting_guarded();
    emit_gate_windows(g, colour);
    enable_lighting_guarded();
    enable_gl_cap(GL_FOG);
}

void draw_plain_gate(const GateQuad& g, int32_t* lod) {
    disable_lighting_guarded();
    disable_gl_cap(GL_FOG);
    // The near test runs before the clamp, so a raised level above 7 is cut back to 7 and kept for
    // later effects.
    if (g.span < plain_gate_near) *lod += 2;
    set_gl_color4(1.0f, 1.0f, 1.0f, 1.0f);
    emit_gate_windows(g, Vec3{1.0f, 1.0f, 1.0f});
    *lod = std::clamp(*lod, 0, 7);
    enable_lighting_guarded();
    enable_gl_cap(GL_FOG);
}

void draw_end_cap(const DamageEffect& e) {
    enable_gl_cap(GL_STENCIL_TEST);
    push_effect_frame(e);
    set_gl_color(0.0f, 0.0f, 1.0f);
    scale_matrix(e.scale.x, e.scale.y, e.scale.z);
    // The ribbon list steps once per frame through a cycle of 20, under the stencil test switched
    // on only for this call.
    call_display_list(ripple_ribbon_lists[frame_counter % 20]);
    pop_matrix();
    disable_gl_cap(GL_STENCIL_TEST);
}

}  // namespace

void draw_damage_burst(Vec3 position, Vec3 scale, int32_t counter, int32_t period) {
    // Example: counter 15 with period 60 gives a 90 degree turn.
    const float turn = period != 0 ? 360.0f * static_cast<float>(counter) / static_cast<float>(period) : 0.0f;
    push_matrix();
    translate_matrix(position.x, position.y, position.z);
    rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
    rotate_matrix(turn, inverse_sqrt3, inverse_sqrt3, inverse_sqrt3);
    scale_matrix(scale.x, scale.y, scale.z);
    set_gl_color(0.8f, 0.8f, 0.8f);
    call_display_list(burst_lines_list[0]);
    call_display_list(yellow_point_ring_list[0]);
    pop_matrix();
}

void draw_bridge_damage_effects(Bridge* bridge, int32_t lod, const float (*colour_grid)[3], Vec2 a_start, Vec2 b_start,
                                Vec2 a_end, Vec2 b_end, uint8_t lit) {
    // count is capped at damage_effect_capacity, so a larger effect_count never reads past the
    // array.
    if (bridge->effect_count < 1) return;
    const int32_t count = std::min(bridge->effect_count, damage_effect_capacity);
    const GateQuad gate = make_gate_quad(*bridge, a_start, b_start, a_end, b_end);
    // The lod is clamped once here and then shared by every effect in the loop.
    int32_t l = std::clamp(lod, 0, 7);
    for (int32_t i = 0; i < count; ++i) {
        DamageEffect& e = bridge->effects[i];
        if (!e.active) continue;
        // The increment goes through unsigned arithmetic, so it cannot overflow signed. The
        // counter runs 0..period inclusive: with period 30, frame 30 becomes 31 and wraps to 0,
        // and a negative result becomes the period.
        const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(e.frame) + 1u);
        e.frame = next < 0 ? e.period : next > e.period ? 0 : next;
        switch (e.kind) {
            case damage_hit_mark: draw_damage_burst(e.position, e.scale, e.frame, e.period); break;
            case damage_gate_standing: draw_half_cylinder_gate(e, l); break;
            case damage_gate_kind2: draw_lit_gate(*bridge, e, gate, gate_colour(e, colour_grid), &l); break;
            case damage_gate_kind3: draw_plain_gate(gate, &l); break;
            case damage_edge_ribbon:
                if (lit) draw_end_cap(e);
                break;
            default: break;
        }
    }
}
