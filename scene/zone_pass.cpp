/*
 * Draws one zone inside its own frame. begin_zone_frame moves to the zone origin and records it in
 * the world's draw_origin; draw_zone_pass then runs the pre-pass, the main pass or the craft pass;
 * end_zone_frame clears the origin and pops the matrix. The pre-pass draws the landscape tiles
 * that pass the frustum test, choosing a level of detail by distance, and records each tile's
 * visible flag, which the main pass reads to draw surfaces only for those tiles. It then lays two
 * blended wave overlays over the arena. Rectangle helpers grow or move arenas, small recorders
 * queue blend and stencil ops, and draw_blended_effects draws a level texture's live effect slots
 * with blending.
 */
#include "scene/zone_pass.h"
#include "math/rect.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "math/float_convert.h"
#include "models/model_library.h"
#include "models/textures/level_texture.h"
#include "objects/craft_drawing.h"
#include "objects/effect_slots.h"
#include "objects/platform_drawing.h"
#include "platform/exit_codes.h"
#include "platform/platform.h"
#include "view/culling.h"
#include "scene/item_drawing.h"
#include "scene/marker_drawing.h"
#include "scene/maze_grid_drawing.h"
#include "scene/zone_pass_parts.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// 0..7 by the eye distance of a zone-local point beyond 1,600 units, 250 units a level.
int32_t tile_level(const World* w, const float p[3]) {
    // Distance beyond 1600, with negative or NaN results treated as 0. For example, an eye
    // distance of 2350 gives 750 and level 3; far tiles are capped at the last level.
    float d = get_eye_distance(w, p) - 1600.0f;
    if (!(d >= 0.0f)) d = 0.0f;
    return std::clamp(truncate_to_int32(d * 0.004f), 0, landscape_lod_count - 1);
}

// The tile loop of the pre-pass. Normal tiles draw the pattern tiles scaled in z by 2 and take
// their edge copies one tile further on.
void draw_landscape_tiles(World* w, const Zone& z, Landscape* l, bool rerolled, bool mask_changed) {
    const ZoneHeader& h = z.header;
    const ZoneTileFrame f = zone_tile_frame(h.arena_rect);
    for (int32_t i = 0; i < landscape_tile_row; ++i)
        for (int32_t j = 0; j < landscape_tile_row; ++j) {
            const int32_t t = i * landscape_tile_row + j;
            // Cleared first, so a culled tile stays hidden in the main pass.
            l->landscape_tile_visible[t] = 0;
            const float cx = tile_centre_x(f, i), cy = tile_centre_y(f, j);
            const float p[3] = {cx, cy, h.base_height};
            // A culled tile skips everything, including its edge copy.
            if (!test_sphere_in_frustum(w, p, f.radius)) continue;
            const int32_t lod = tile_level(w, p);
            call_display_list(static_cast<int32_t>(l->tile_lists[lod][t]));
            l->landscape_tile_visible[t] = 1;
            // When draw_pre_pass masked red, the mask is opened for this list and then set back to
            // (0, 1, 1, 1).
            if ((i + j) % 5 == 0) {
                if (mask_changed) set_color_mask(1, 1, 1, 1);
                if (!rerolled) {
                    push_matrix();
                    scale_matrix(1.0f, 1.0f, 2.0f);
                }
                call_display_list(static_cast<int32_t>(l->tile_lists_b[0][t]));
                if (!rerolled) pop_matrix();
                if (mask_changed) set_color_mask(0, 1, 1, 1);
            }
            // Pattern tile k is the diagonal entry k,k of this level's lists. Its centre offset kf
            // matches tile_centre_x and tile_centre_y, so the translation moves it to this tile,
            // less o, which is a little over 100.
            const int32_t k = (h.seed + i + j + (rerolled ? 0 : 1)) % 8;
            if ((i == 0 || j == 0) && k % 2 == 0) {
                const float o = static_cast<float>(h.seed + i + j) * 0.0045777764f + 100.0f;
                const float kf = static_cast<float>(k) * 0.125f + 0.0625f;
                push_matrix();
                translate_matrix(cx - (f.xmin + kf * f.width) - o, cy - (f.ymin + kf * f.height) - o, 0.0f);
                call_display_list(static_cast<int32_t>(l->tile_lists[lod][k * landscape_tile_row + k]));
                pop_matrix();
            }
        }
}

// One blended overlay of the wave texture over the arena at height 100.
void draw_wave_overlay(const RectRecord& r, int32_t program, int32_t quarter_turns) {
    // White corners at height 100 with the wave texture; quarter_turns rotates the texture on the
    // quad.
    const Vec3 white{1.0f, 1.0f, 1.0f};
    push_shader_state(program, 1, 0.0f, 0.0f);
    append_quad_command_rotated(r, white, white, white, white, 100.0f,
                                static_cast<uint32_t>(model_library.texture_ids[wave_slot]), 2.0f, 0,
                                quarter_turns);
    pop_shader_state();
}

void draw_pre_pass(World* w, Zone* z, uint8_t scenery) {
    const ZoneHeader& h = z->header;
    // On even levels, red writes are off while the tiles draw.
    const bool mask_changed = level % 2 == 0;
    if (mask_changed) set_color_mask(0, 1, 1, 1);
    if (h.has_landscape && scenery) {
        // A zone flagged with a landscape but lacking one ends the program.
        if (!z->landscape) plat::fatal_exit(plat::ExitPlace::zone_pass_without_landscape);
        push_shader_state(0, 0, 0.0f, 0.0f);
        push_matrix();
        // The z stretch for rerolled zones: 3.332 when the seed is a multiple of 5 (for example
        // 10), else 2.
        if (z->rerolled) scale_matrix(1.0f, 1.0f, h.seed % 5 == 0 ? 2.0f * 1.666f : 2.0f);
        draw_landscape_tiles(w, *z, z->landscape, z->rerolled != 0, mask_changed);
        pop_matrix();
        pop_shader_state();
    }
    if (mask_changed) set_color_mask(1, 1, 1, 1);

    // Both overlays are drawn with depth writes off, programs 600 then 601, and the second is
    // turned a quarter. Blend mode 0 and depth writes are restored after.
    enable_gl_cap(GL_BLEND);
    disable_depth_write();
    record_blend_mode(2);
    push_matrix();
    draw_wave_overlay(h.arena_rect, 600, 0);
    record_blend_mode(3);
    draw_wave_overlay(h.arena_rect, 601, 1);
    pop_matrix();
    disable_gl_cap(GL_BLEND);
    record_blend_mode(0);
    enable_depth_write();
}

}  // namespace

// For example, an 800-wide arena gives an eighth of 100 and a half diagonal of about 70.7; times
// 0.8 this makes a radius of about 56.6. xmin comes from c0.x and ymin from c3.y.
ZoneTileFrame zone_tile_frame(const RectRecord& r) {
    ZoneTileFrame f;
    f.width = rect_width(r);
    f.height = rect_height(r);
    f.xmin = r.c0.x;
    f.ymin = r.c3.y;
    const float eighth = std::max(f.width, f.height) / 8.0f;
    f.radius = 0.8f * 0.5f * std::sqrt(2.0f * (eighth * eighth));
    return f;
}

// Tile i's centre lies at (i + 0.5)/8 of the width; for example, width 800 and i 0 give xmin + 50.
float tile_centre_x(const ZoneTileFrame& f, int32_t i) {
    return f.xmin + static_cast<float>(i) * 0.125f * f.width + 0.0625f * f.width;
}
float tile_centre_y(const ZoneTileFrame& f, int32_t j) {
    return f.ymin + static_cast<float>(j) * 0.125f * f.height + 0.0625f * f.height;
}

void record_blend_mode(int32_t mode) { record_render_op(blend_func, nullptr, 0, 0, mode, nullptr, 0); }

// The four corners, in the order c1, c0, c2, c3, are packed as 12 bytes each, so
// render_op_extra_size must hold at least 48.
void record_stencil_pass(int32_t code, uint32_t texture, const RectRecord& r, float z) {
    uint8_t extra[render_op_extra_size] = {};
    const Vec2 corners[4] = {r.c1, r.c0, r.c2, r.c3};
    for (int k = 0; k < 4; ++k) {
        const float p[3] = {corners[k].x, corners[k].y, z};
        std::memcpy(extra + 12 * k, p, sizeof p);
    }
    record_render_op(stencil_pass, nullptr, 0, static_cast<int32_t>(texture), code, extra, 1);
}

// Corner signs are fixed: c0 -x+y, c1 -x-y, c2 +x+y, c3 +x-y. For a rectangle laid out that way,
// each side grows by 2*by.
RectRecord grow_rect(const RectRecord& r, float by) {
    RectRecord g = r;
    g.c0 = Vec2{r.c0.x - by, r.c0.y + by};
    g.c1 = Vec2{r.c1.x - by, r.c1.y - by};
    g.c2 = Vec2{r.c2.x + by, r.c2.y + by};
    g.c3 = Vec2{r.c3.x + by, r.c3.y - by};
    return g;
}

// Shifts all four corners by the same dx, dy.
RectRecord move_rect(const RectRecord& r, float dx, float dy) {
    RectRecord m = r;
    for (Vec2* c : {&m.c0, &m.c1, &m.c2, &m.c3}) {
        c->x += dx;
        c->y += dy;
    }
    return m;
}

// The matrix moves to origin x and y but to base_height in z, while draw_origin takes all three
// origin values. Each call must be paired with end_zone_frame.
void begin_zone_frame(Zone* zone) {
    World* w = world_ref;
    const ZoneHeader& h = zone->header;
    select_modelview_matrix();
    push_matrix();
    translate_matrix(h.origin[0], h.origin[1], h.base_height);
    for (int k = 0; k < 3; ++k) w->draw_origin[k] = h.origin[k];
    w->draw_origin_set = 1;
}

// Clears the origin before popping the matrix that begin_zone_frame pushed.
void end_zone_frame() {
    World* w = world_ref;
    w->draw_origin_set = 0;
    for (float& c : w->draw_origin) c = 0.0f;
    pop_matrix();
}

// Markers are skipped for rerolled zones; every craft is drawn under shader state 0.
void draw_zone_craft_pass(Zone* z) {
    push_shader_state(0, 0, 0.0f, 0.0f);
    if (!z->rerolled) draw_pickup_markers(&z->marker_pool);
    for (int32_t i = 0; i < z->craft_count; ++i) draw_craft(z->craft[i]);
    pop_shader_state();
}

// pre_pass takes precedence over scenery; with neither, only the craft pass runs.
void draw_zone_pass(Zone* zone, uint8_t scenery, uint8_t player_zone, uint8_t pre_pass) {
    begin_zone_frame(zone);
    if (pre_pass)
        draw_pre_pass(world_ref, zone, scenery);
    else if (scenery)
        draw_zone_main_pass(zone, player_zone);
    else
        draw_zone_craft_pass(zone);
    end_zone_frame();
}

// The loop is capped at effect_slot_capacity, whatever effect_count claims. Lighting and depth
// writes are off for the whole loop.
void draw_blended_effects(LevelTexture* texture) {
    enable_gl_cap(GL_BLEND);
    disable_lighting_guarded();
    disable_depth_write();
    const int32_t count = std::min(texture->effect_count, effect_slot_capacity);
    for (int32_t n = 0; n < count; ++n) {
        const EffectSlot& s = texture->effect_slot_table[n];
        if (!s.live) continue;
        const Vec3 q1{s.corners[0], s.corners[1], s.corners[2]};
        const Vec3 q2{s.corners[3], s.corners[4], s.corners[5]};
        const Vec3 q3{s.corners[6], s.corners[7], s.corners[8]};
        const Vec3 q4{s.corners[9], s.corners[10], s.corners[11]};
        const Vec3 colour{s.colour[0], s.colour[1], s.colour[2]};
        switch (static_cast<EffectSlotKind>(s.kind)) {
            case EffectSlotKind::seeded_quad:
                emit_quad_seeded_window(seeded_value, static_cast<uint32_t>(s.gl_name), q1, q2, q3, q4, 0.1f,
                                        s.seed + 1, colour, s.alpha);
                break;
            case EffectSlotKind::textured_list:
            case EffectSlotKind::detail_list: {
                // The detail kind uses shader 1 and the library's detail texture; the textured
                // kind uses the texture's name_b.
                const bool grey = s.kind == static_cast<int32_t>(EffectSlotKind::detail_list);
                if (grey) push_shader_state(1, 1, 0.0f, 0.0f);
                set_gl_color4(colour.x, colour.y, colour.z, s.alpha);
                // For list kinds, corner q1 is the translation and q2 the per-axis scale.
                push_matrix();
                translate_matrix_vec3(q1);
                scale_matrix_vec3(q2);
                record_render_op(begin_texgen, nullptr, 0, 0,
                                 grey ? model_library.detail_texture_4096 : texture->texture_name_b, nullptr, 0);
                call_display_list(s.gl_name);
                pop_matrix();
                record_render_op(end_texgen, nullptr, 0, 0, 0, nullptr, 0);
                if (grey) pop_shader_state();
                break;
            }
            case EffectSlotKind::shaded_quad: {
                // The level's base program, not the worker's pushed around this pass.
                const int32_t base = current_shader_state.base_prog_value;
                push_shader_state(base, base != 0 ? 1 : 0, 0.0f, 0.0f);
                QuadCommand& q = quad_list[quad_record_index];
                // Corners are stored in the order q1, q3, q4, q2, giving uv (0,0) to q1, (1,1) to
                // q3, (1,0) to q4 and (0,1) to q2.
                const Vec3 order[4] = {q1, q3, q4, q2};
                const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
                for (int k = 0; k < 4; ++k) {
                    q.corners[k][0] = order[k].x;
                    q.corners[k][1] = order[k].y;
                    q.corners[k][2] = order[k].z;
                    q.texcoords[k][0] = uv[k][0];
                    q.texcoords[k][1] = uv[k][1];
                }
                q.alpha_test = 0;
                q.use_corner_colors = 0;
                q.color[0] = colour.x;
                q.color[1] = colour.y;
                q.color[2] = colour.z;
                q.alpha = s.alpha;
                q.texture = static_cast<uint32_t>(s.gl_name);
                record_render_op(draw_quad, &q, 0, 0, 0, nullptr, 0);
                pop_shader_state();
                break;
            }
            default:
                break;
        }
    }
    // Undoes the setup in reverse order.
    enable_depth_write();
    enable_lighting_guarded();
    disable_gl_cap(GL_BLEND);
}
