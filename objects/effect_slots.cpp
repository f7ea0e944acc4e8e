#include "objects/effect_slots.h"

#include <cstring>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "models/model_library.h"

namespace {

constexpr float seeded_window = 0.1f;

Vec3 corner(const EffectSlot& s, int32_t k) { return Vec3{s.corners[3 * k], s.corners[3 * k + 1], s.corners[3 * k + 2]}; }

void draw_list_slot(const EffectSlot& s, int32_t texture) {
    set_gl_color4(s.colour[0], s.colour[1], s.colour[2], s.alpha);
    push_matrix();
    translate_matrix(s.corners[0], s.corners[1], s.corners[2]);
    scale_matrix(s.corners[3], s.corners[4], s.corners[5]);
    record_render_op(begin_texgen, nullptr, 0, 0, texture, nullptr, 0);
    call_display_list(s.gl_name);
    pop_matrix();
    record_render_op(end_texgen, nullptr, 0, 0, 0, nullptr, 0);
}

// Corners A, B, C, D drawn in that order with coordinates (0,0), (0,1), (1,1), (1,0).
void draw_shaded_quad(const EffectSlot& s) {
    QuadCommand& q = quad_list[quad_record_index];
    static constexpr int32_t drawn_slot[4] = {0, 2, 1, 3};  // A, B, C, D into c0, c2, c1, c3
    static constexpr float coords[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t c = drawn_slot[k];
        std::memcpy(q.corners[c], s.corners + 3 * k, sizeof q.corners[c]);
        q.texcoords[c][0] = coords[k][0];
        q.texcoords[c][1] = coords[k][1];
    }
    std::memcpy(q.color, s.colour, sizeof q.color);
    q.alpha = s.alpha;
    q.alpha_test = 0;
    q.use_corner_colors = 0;
    q.texture = static_cast<uint32_t>(s.gl_name);
    record_render_op(draw_quad, &q, 0, 0, 0, nullptr, 0);
}

}  // namespace

int32_t queue_effect_entry(LevelTexture* table, int32_t kind, const float corners[12], const float colour[3],
                           float alpha, bool use_own_name, int32_t texture_select, int32_t own_name, int32_t seed) {
    const int32_t index = table->effect_count;
    if (index < 0 || index >= effect_slot_limit) return -1;
    EffectSlot& s = table->effect_slot_table[index];
    std::memcpy(s.corners, corners, sizeof s.corners);
    std::memcpy(s.colour, colour, sizeof s.colour);
    s.alpha = alpha;
    s.live = 1;
    s.gl_name = use_own_name ? own_name : (texture_select % 2 == 1 ? table->texture_name_b : table->texture_name_a);
    s.seed = seed;
    s.kind = kind;
    table->effect_count = index + 1;
    return index;
}

void clear_effect_slots(LevelTexture* table) { table->effect_count = 0; }

void draw_effect_slot(const LevelTexture* table, const EffectSlot& s) {
    switch (static_cast<EffectSlotKind>(s.kind)) {
        case EffectSlotKind::seeded_quad:
            emit_quad_seeded_window(seeded_value, static_cast<uint32_t>(s.gl_name), corner(s, 0), corner(s, 1),
                                    corner(s, 2), corner(s, 3), seeded_window, s.seed + 1,
                                    Vec3{s.colour[0], s.colour[1], s.colour[2]}, s.alpha);
            break;
        case EffectSlotKind::textured_list: draw_list_slot(s, table->texture_name_b); break;
        case EffectSlotKind::shaded_quad: {
            const int32_t prog = current_shader_state.effects_prog_value;
            push_shader_state(prog, prog != 0 ? 1 : 0, 0.0f, 0.0f);
            draw_shaded_quad(s);
            pop_shader_state();
            break;
        }
        case EffectSlotKind::detail_list:
            push_shader_state(1, 1, 0.0f, 0.0f);
            draw_list_slot(s, model_library.detail_texture_4096);
            pop_shader_state();
            break;
        default: break;
    }
}
