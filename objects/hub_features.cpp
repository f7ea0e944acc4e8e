/*
 * Draws a maze hub's moving and mode-dependent decorations from one outline record. view_hub first
 * copies the fields it needs into a HubView. In the infection mode with rim_models set and u_seed
 * below 0.5, either pass first draws 24 rim models. The marker pass draws the code panel, the fan
 * marker and the point ring, then bumps the outline's draw counter. The feature pass draws the
 * band column, a bent hub's burst and the branch column as the outline's flags select. Animation
 * comes from animation_phase entries 1 and 2 and the draw counter, and a bent hub also takes draws
 * from the random stream.
 */
#include "objects/hub_features.h"

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/cell_grid.h"
#include "objects/height_offsets.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int32_t rim_model_count = 24;
constexpr float rim_pair_angle = 0.3926875f;  // 6.283 / 16
constexpr int32_t burst_particles = 10;
constexpr int32_t burst_trails = 8;
constexpr int32_t burst_near_lod = 4;  // rising particles and trails only nearer than this
// Point ring levels 0..8 each index point_ring_lists.
constexpr int32_t point_ring_last_lod = 8;

// The Part's fields of a hub outline, read from the outline record.
struct HubView {
    float r;
    Vec2 c;
    int32_t seed;
    float u_seed;  // u(seed)
    bool circular, band_column, branch_column, band_flag, fan_flag, bent_hub;
    float column_top, column_base;
    int32_t fan_list;
};

HubView view_hub(const Outline& o) {
    HubView v;
    v.r = o.radius;
    v.c = o.centre;
    v.seed = o.seed;
    v.u_seed = unit_from_draw(o.seed);
    v.circular = o.round != 0;
    v.branch_column = o.hub_decor != 0;
    v.band_column = o.hub_rim_decor != 0;
    v.band_flag = o.helix_band != 0;
    v.fan_flag = o.spoke_fan != 0;
    // A hub counts as bent only when it is blocked with block kind 2.
    v.bent_hub = o.blocked != 0 && o.block_kind == 2;
    v.column_top = o.helix_top;
    v.column_base = o.top_height;
    v.fan_list = o.list_ids[outline_fan_list];
    return v;
}

float key_unit(int32_t k) { return unit_from_draw(seeded_value(k)); }
// Adding 1 to u or phase shifts the wave by one full 6.283 cycle; the result lies in -1..1.
float wave(float u, float phase) { return std::sin(6.283f * u + 6.283f * phase); }
void colour(const float rgb[3]) { set_gl_color(rgb[0], rgb[1], rgb[2]); }

void draw_rim_models(const HubView& h, int32_t lod) {
    const float phase1 = animation_phase[1], phase2 = animation_phase[2];
    // Example: lod 0 uses shell 3, and lod 4 or more uses shell 7.
    const int32_t list = wedge_shell_lods[std::clamp(lod + 3, 0, 7)];
    const float x_sign = (h.seed & 1) ? 1.0f : -1.0f;
    const float r = h.r;
    for (int32_t i = 0; i < rim_model_count; ++i) {
        // Models 2k and 2k + 1 share a position, so the 12 pairs cover angles 0 to 11 × 0.3927 ≈
        // 4.32 radians, not a full circle.
        const float a = static_cast<float>(i / 2) * rim_pair_angle;
        const Vec3 p{h.c.x + r * std::cos(a), h.c.y + r * std::sin(a), -25.0f};
        const int32_t t = seeded_value(h.seed + i);
        Vec3 v{static_cast<float>(t), std::sqrt(static_cast<float>(t)), std::fabs(wave(h.u_seed, phase2))};
        const float v_length = std::sqrt(dot3(v, v));
        // Normalisation is skipped for a near-zero vector, as it is for the warped direction
        // below.
        if (v_length > 1e-5f) v = Vec3{v.x / v_length, v.y / v_length, v.z / v_length};
        const float s = std::fabs(wave(unit_from_draw(t), phase1));
        Vec3 arg{-6.283f * s * v.x, -6.283f * s * v.y, -6.283f * s * v.z};
        Vec3 w1, w2;
        warp_direction(&w1, 0, &arg, s);
        warp_direction(&w2, 0, &w1, s);
        const float w_length = std::sqrt(dot3(w2, w2));
        const Vec3 d = w_length < 1e-5f ? v : Vec3{w2.x / w_length, w2.y / w_length, w2.z / w_length};
        Vec3 scale;
        float g;
        bool turn = false;
        // Even models are dark grey (0.3) and every fourth is turned a quarter about z; odd models
        // are light grey (0.7). Example: r = 40, d.x = 0.5 and an odd seed give even models a
        // scale of (30, 10, 10).
        if (i % 2 == 0) {
            g = 0.3f;
            turn = i % 4 == 0;
            scale = (h.seed & 1) ? Vec3{0.5f * r + 0.5f * r * d.x, 10.0f, 10.0f}
                                 : Vec3{0.25f * r + 0.5f * r * x_sign * d.x, r / 3.0f + r / 3.0f * x_sign * d.x, 10.0f};
        } else {
            g = 0.7f;
            scale = Vec3{r / 3.0f + r / 3.0f * x_sign * d.y, 0.25f * r + 0.5f * r * x_sign * d.z, 10.0f};
        }
        draw_oriented_model(list, p, scale, Vec3{0.0f, 0.0f, 1.0f}, k_quarter_turn, turn, Vec3{g, g, g}, 0, 1.0f,
                            false);
    }
}

void draw_band_column(const HubView& h, const Outline& o, int32_t u_lod, uint8_t zone_built) {
    const float phase1 = animation_phase[1];
    // top is taken as a magnitude, so a negative helix top still stands above the base.
    const float top = std::fabs(h.column_top), base = h.column_base, height = top - base;
    const float r8 = 0.8f * h.r;
    const float turn = static_cast<float>(h.seed % 360);
    // The ring is chosen from 20 sets by seed and the cluster by u_lod.
    const int32_t ring = model_library.ring_list_ids[h.seed % 20][u_lod];
    const int32_t cluster = model_library.spiral_cluster_list_ids[u_lod][0];
    if (game_mode == GameMode::infection) {
        // u_seed stretches the infection column's height by a factor 1 + u_seed. In this mode the
        // cluster spins with the phase while the ring stays still.
        const float f = 1.0f + h.u_seed;
        push_matrix();
        translate_matrix(h.c.x, h.c.y, 0.5f * top * f + 0.5f * base);
        scale_matrix(r8, r8, height * f);
        set_gl_grey(0.2f);
        call_display_list(band_cylinder_lods_a[u_lod]);
        pop_matrix();
        push_matrix();
        translate_matrix(h.c.x, h.c.y, base);
        rotate_matrix(turn + 360.0f * phase1, 0.0f, 0.0f, 1.0f);
        scale_matrix(r8, r8, height * f);
        colour(o.feature_colour);
        call_display_list(cluster);
        pop_matrix();
        push_matrix();
        translate_matrix(h.c.x, h.c.y, base);
        scale_matrix(r8, r8, height * f);
        colour(o.feature_colour);
        call_display_list(ring);
        pop_matrix();
        return;
    }
    // A built zone scales the column height by key_unit(seed) + 0.2; an unbuilt zone keeps full
    // height.
    const float q = zone_built ? key_unit(h.seed) + 0.2f : 1.0f;
    const float w = h.u_seed;
    // Example: w = 0.5 in a built zone spins, takes the full ring and uses cylinder u_lod + seed %
    // 6. w = 0.5 unbuilt stays still with no ring. w ≥ 0.75 always uses cylinder 0.
    const bool spin = (w < 0.8f && zone_built) || w < 0.25f;
    const bool full = w < 0.8f && zone_built;
    const int32_t band = w >= 0.75f ? 0 : std::clamp(u_lod + h.seed % 6, 0, 7);
    push_matrix();
    translate_matrix(h.c.x, h.c.y, 0.5f * top * q + 0.5f * base);
    rotate_matrix(spin ? turn + 360.0f * phase1 : turn, 0.0f, 0.0f, 1.0f);
    scale_matrix(r8, r8, height * q);
    set_gl_grey(0.2f * w);
    call_display_list(band_cylinder_lods_a[band]);
    pop_matrix();
    auto turned_list = [&](float sxy, float sz, int32_t list) {
        push_matrix();
        translate_matrix(h.c.x, h.c.y, base);
        rotate_matrix(turn + 360.0f * phase1, 0.0f, 0.0f, 1.0f);
        scale_matrix(sxy, sxy, sz);
        colour(o.feature_colour);
        call_display_list(list);
        pop_matrix();
    };
    turned_list(r8, height, cluster);
    if (full)
        turned_list(r8, height * q, ring);
    else if (w < 0.25f)
        turned_list(1.2f * h.r, height, ring);
}

// One burst particle: rising (vz >= 0) or falling, with its colour pair from s[first..].
void spawn_burst_particle(const HubView& h, const Outline& o, bool rising, const float s[12]) {
    // An owner index outside the zone slots falls back to base height 0.
    const Zone* zone = (o.owner_zone >= 0 && o.owner_zone < zone_count) ? world.zone_slots[o.owner_zone] : nullptr;
    const float base_height = zone ? zone->header.base_height : 0.0f;
    Particle p{};
    p.kind = ParticleKind::sprite;
    p.seed = std::clamp(take_random_int(), 1, 32767);
    // Rising particles start 0 to 5 units above the base (±2). Falling ones start near 1.25 times
    // the column base (±5).
    p.velocity[2] = (rising ? 20.0f : -20.0f) * take_random_unit();
    p.position[0] = h.c.x + take_random_signed(10.0f);
    p.position[1] = h.c.y + take_random_signed(10.0f);
    if (rising) {
        const float lift = take_random_signed(2.0f);
        p.position[2] = base_height + lift + 5.0f * take_random_unit();
    } else {
        p.position[2] = base_height + 1.25f * h.column_base + take_random_signed(5.0f);
    }
    Vec2 xy;
    make_random_vec2(&xy, 2.0f, true);
    p.velocity[0] = xy.x;
    p.velocity[1] = xy.y;
    const int32_t first = rising ? 0 : 6;
    for (int32_t k = 0; k < 3; ++k) {
        // The waves can be negative, so their magnitudes are taken. Rising particles read s[0..5]
        // and falling ones s[6..11].
        p.colour[k] = std::fabs(s[first + k]);
        p.blend_colour[k] = std::fabs(s[first + 3 + k]);
    }
    p.life = 1.0f;
    p.decay = 0.02f;
    p.child_threshold = 0.5f;
    p.random_turn = 1;
    p.group = -1;
    spawn_particle(&ambient_particles, &p, o.owner_zone);
}

void draw_bent_hub_burst(const HubView& h, const Outline& o, int32_t lod) {
    float s[12];
    // The twelve waves are fixed per call, so every particle of one burst shares its colour pair.
    for (int32_t k = 0; k < 12; ++k) s[k] = wave(key_unit(h.seed + k), animation_phase[1]);
    const bool near = lod < burst_near_lod;
    // Near hubs (lod below 4) add rising particles and trails; farther ones spawn only the 10
    // falling particles.
    if (near)
        for (int32_t i = 0; i < burst_particles; ++i) spawn_burst_particle(h, o, true, s);
    for (int32_t i = 0; i < burst_particles; ++i) spawn_burst_particle(h, o, false, s);
    if (!near) return;
    // All trails share one grey (0.2 to 1) and one random axis; each gets its own height, angle
    // and random set and item.
    const float g = std::min(1.0f, take_random_unit() + 0.2f);
    const float ax = take_random_signed(1.0f);
    const float ay = take_random_signed(1.0f);
    const float az = take_random_signed(1.0f);
    Vec3 axis{ax, ay, az};
    normalize_vec3(&axis);
    set_gl_grey(g);
    for (int32_t i = 0; i < burst_trails; ++i) {
        push_matrix();
        translate_matrix(h.c.x, h.c.y, 1.5f * h.column_base * take_random_unit() + 5.0f);
        rotate_matrix(360.0f * take_random_unit(), axis.x, axis.y, axis.z);
        scale_matrix(40.0f, 40.0f, 1.0f);
        const int32_t item = take_random_int();
        const int32_t set = take_random_int();
        draw_object_trail(&model_library, set, item);
        pop_matrix();
    }
}

void draw_branch_column(const HubView& h, uint8_t zone_built) {
    float v = h.column_top - h.column_base;
    // A span under 1, including a negative one, falls back to the column base as the height.
    if (v < 1.0f) v = h.column_base;
    // Example: top 30 and base 10 give 20; in a built zone with u_seed 0.5 this becomes 10.2.
    if (zone_built) v = h.u_seed * v + 0.2f;
    push_matrix();
    translate_matrix(h.c.x, h.c.y, 0.5f * v + h.column_base + height_offset_plus_5);
    // The width pulses between 0.5 r and 0.6 r.
    const float e = (1.0f + 0.2f * std::fabs(wave(h.u_seed, animation_phase[2]))) * 0.5f * h.r;
    scale_matrix(e, e, 0.5f * v);
    call_display_list(model_library.branching_list_ids[0][0][h.seed % 30]);
    pop_matrix();
}

void draw_markers(const HubView& h, Outline* o, uint8_t panel, const int32_t codes[3], int32_t lod,
                  uint8_t point_ring) {
    if (panel) {
        push_matrix();
        translate_matrix(h.c.x, h.c.y, 10.0f);
        // The panel turns one degree per marker pass, offset by the seed.
        rotate_matrix(static_cast<float>(o->draw_counter % 360 + h.seed), 0.0f, 0.0f, 1.0f);
        scale_matrix(0.5f * h.r, 0.5f * h.r, 1.0f);
        draw_cell_grid(static_cast<uint32_t>(h.seed), codes[0], codes[1], codes[2]);
        pop_matrix();
    }
    // The fan needs a round hub with both flags set, u_seed below 0.33, and a hub that is not
    // bent.
    if (h.circular && h.band_flag && h.fan_flag && h.u_seed < 0.33f && !h.bent_hub) {
        push_matrix();
        translate_matrix(h.c.x, h.c.y, h.column_base);
        rotate_matrix(static_cast<float>((o->draw_counter + h.seed) % 360), 0.0f, 0.0f, 1.0f);
        call_display_list(h.fan_list);
        pop_matrix();
    }
    if (point_ring && lod >= 0 && lod <= point_ring_last_lod) {
        // The grey pulses between 0.5 and 1.
        const float g = std::clamp(std::fabs(0.5f * std::sin(6.283f * (h.u_seed + animation_phase[1]))) + 0.5f, 0.0f, 1.0f);
        set_gl_grey(g);
        push_matrix();
        translate_matrix(h.c.x, h.c.y, height_offset_plus_5 + 2.0f);
        rotate_matrix(static_cast<float>(h.seed % 360), 0.0f, 0.0f, 1.0f);
        scale_matrix(2.0f * h.r, 2.0f * h.r, 1.0f);
        call_display_list(point_ring_lists[lod]);
        pop_matrix();
    }
    // The counter advances on every marker pass, whatever was drawn.
    o->draw_counter += 1;
}

}  // namespace

void draw_oriented_model(int32_t list, Vec3 position, Vec3 scale, Vec3 axis, float angle, bool rotate, Vec3 colour,
                         int32_t texture, float alpha, bool blend) {
    push_matrix();
    translate_matrix(position.x, position.y, position.z);
    // angle is in radians and is converted to degrees for the matrix rotation.
    if (rotate) rotate_matrix(static_cast<float>(angle * k_radians_to_degrees_d), axis.x, axis.y, axis.z);
    scale_matrix(scale.x, scale.y, scale.z);
    // The begin and end ops are recorded as a matching pair, blended or not, around the list.
    record_render_op(blend ? begin_blend_texgen : begin_texgen, nullptr, 0, 0, texture, nullptr, 0);
    if (blend)
        set_gl_color4(colour.x, colour.y, colour.z, alpha);
    else
        set_gl_color(colour.x, colour.y, colour.z);
    call_display_list(list);
    record_render_op(blend ? end_blend_texgen : end_texgen, nullptr, 0, 0, 0, nullptr, 0);
    pop_matrix();
}

void draw_hub_feature(Outline* outline, uint8_t panel, int32_t code1, int32_t code2, int32_t code3, int32_t lod,
                      uint8_t point_ring, uint8_t feature_pass, uint8_t zone_built, uint8_t rim_models) {
    const HubView h = view_hub(*outline);
    if (game_mode == GameMode::infection && rim_models && h.u_seed < 0.5f) draw_rim_models(h, lod);
    if (!feature_pass) {
        const int32_t codes[3] = {code1, code2, code3};
        draw_markers(h, outline, panel, codes, lod, point_ring);
        return;
    }
    // The feature pass clamps lod to 1..7; lod 0 uses 1.
    const int32_t u_lod = lod < 1 ? 1 : std::min(lod, 7);
    if (h.band_column) draw_band_column(h, *outline, u_lod, zone_built);
    if (h.bent_hub) draw_bent_hub_burst(h, *outline, lod);
    if (h.branch_column) draw_branch_column(h, zone_built);
}
