// Island platforms: the platform raised on each island of a zone's landscape, with its layers,
// slab, shells and cap, the cleared growth, the beam pair with its wandering wave line, and an
// infected island's tentacles, which respawn pool craft towards a near ship and mark cells.
#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "hud/particle_emitters.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "hud/line_effects.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/model_library.h"
#include "models/shapes/curve_table.h"
#include "models/shapes/shape_library.h"
#include "objects/object_hooks.h"
#include "objects/effect_slots.h"
#include "objects/mark_blobs.h"
#include "objects/platform_drawers.h"
#include "objects/platform_drawing.h"
#include "platform/platform.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// The loop below strides by a level-of-detail step, so 50 is the slice count only at the finest
// levels.
constexpr int32_t layer_steps = 50;
constexpr int32_t cleared_chain_pieces = 25;
// This limit is checked once per call, before a batch of up to 250 particles is spawned, so the
// group can exceed it by one batch.
constexpr int32_t dust_particle_limit = 5000;
constexpr int32_t dust_group = 2;
constexpr float respawn_reach = 750.0f;
// Up to 10 random tips are tried per launch, and at most 3 of those tries spawn a craft.
constexpr int32_t respawn_tries = 10;
constexpr int32_t respawns_per_frame = 3;


// Marks the landscape cell under a zone point unless it is marked already.
void mark_cell_under(Landscape* land, Vec2 point) {
    // When the hook is unset, nothing is marked.
    if (object_hooks.mark_ground_under) object_hooks.mark_ground_under(land, point);
}

// The island's parts, or null when a step that needs them has nothing to work with.
const PlatformAppendage* usable_appendage(const Platform& p) {
    const PlatformAppendage* a = p.appendage;
    // part_count must be positive because later steps pick a part mod part_count. hits_max is the
    // denominator of the live fraction taken from hits_left.
    if (!a || a->part_count <= 0 || a->hits_max <= 0) return nullptr;
    return a;
}

// Returns the point at parameter t along a part's curve chain. Each axis of the part's scale is
// multiplied by live, so with live 0.5 every axis is halved around the part's anchor.
Vec3 part_point(const PlatformAppendage& a, int32_t part, float t, float live) {
    const float* s = a.part_scale[part];
    const float* o = a.part_anchor[part];
    Vec3 out;
    eval_curve_chain_point(&model_library, &out, a.parts[part], t, Vec3{live * s[0], live * s[1], live * s[2]},
                           Vec3{o[0], o[1], o[2]});
    return out;
}

// Holds the per-call values shared by the helper functions. The references it carries are valid
// only for the duration of one draw_island_platform call.
struct Island {
    Platform& p;
    Zone& zone;
    Landscape* land;
    const LandscapeIsland& isle;
    Vec2 c;
    float r;
    int32_t ps;
    float top;   // the platform's wall height
    float h;     // top - 20
    float half;  // h / 2
    int32_t lod;
};

void draw_beam_pair(Island& s) {
    Platform& p = s.p;
    const Vec2 a{p.beam_a[0], p.beam_a[1]}, b{p.beam_b[0], p.beam_b[1]};
    const int32_t* stacks = model_library.object_stack_lists[s.lod][5];
    push_matrix();
    translate_matrix(a.x, a.y, 0.0f);
    // Both feet are 2.1 times half tall, which is just above the height of the wave line's source.
    scale_matrix(30.0f, 30.0f, 2.1f * s.half);
    call_display_list(stacks[positive_mod(s.ps, 8)]);
    pop_matrix();
    push_matrix();
    translate_matrix(b.x, b.y, 0.0f);
    scale_matrix(30.0f, 30.0f, 2.1f * s.half);
    // The + 808 gives the second foot a seed offset from the first, so the two feet usually pick
    // different stack variants.
    call_display_list(stacks[positive_mod(s.ps + 808, 8)]);
    pop_matrix();

    const Vec2 mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    Vec2 d;
    make_unit_vec2(Vec2{a.x - b.x, a.y - b.y}, &d);
    Vec2 m;
    // m is the edge normal pointing towards the island centre. It is used negated below, so the
    // wave points and the panel lie outward of the pair.
    compute_edge_normal_towards(a, b, s.c, &m);
    const float angle = measure_angle_between2_deg(Vec2{1.0f, 0.0f}, d);
    // A progress below -0.5 marks an unset wave, as on a fresh platform. Both ends start at one
    // random point. Below 1, progress advances 0.033 per call, which takes 31 calls. At 1 or
    // above, the old target becomes the start and a new target is picked.
    if (p.wave_progress < -0.5f) {
        Vec2 q;
        make_random_offset_point(&q, mid, Vec2{-m.x, -m.y});
        p.wave_from[0] = p.wave_to[0] = q.x;
        p.wave_from[1] = p.wave_to[1] = q.y;
        p.wave_progress = 0.0f;
    } else if (p.wave_progress < 1.0f) {
        p.wave_progress += 0.033f;
    } else {
        p.wave_from[0] = p.wave_to[0];
        p.wave_from[1] = p.wave_to[1];
        Vec2 q;
        make_random_offset_point(&q, mid, Vec2{-m.x, -m.y});
        p.wave_to[0] = q.x;
        p.wave_to[1] = q.y;
        p.wave_progress = 0.0f;
    }
    const Vec2 target{p.wave_from[0] + (p.wave_to[0] - p.wave_from[0]) * p.wave_progress,
                      p.wave_from[1] + (p.wave_to[1] - p.wave_from[1]) * p.wave_progress};
    // The line runs from the middle of the pair at height half down to the moving target on the
    // ground.
    const float from3[3] = {mid.x, mid.y, s.half}, to3[3] = {target.x, target.y, 0.0f};
    emit_wave_line_effect(from3, to3, static_cast<int32_t>(frame_counter % 100u));
    // On about 5 percent of frames, a cell within 20 units of the wave's target is marked.
    if (roll_chance(0.05f)) {
        Vec2 jitter;
        make_random_vec2(&jitter, 20.0f, true);
        mark_cell_under(s.land, Vec2{target.x + jitter.x, target.y + jitter.y});
    }
    // The screen or panel stands 8 outward of the middle, facing along the pair.
    const Vec2 outside{mid.x - 8.0f * m.x, mid.y - 8.0f * m.y};
    const float span = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
    // An even seed draws a shell and a green mirrored object. An odd seed draws three grey
    // mirrored objects and four coloured quads.
    if ((s.ps & 1) == 0) {
        place_panel(mid, s.half, angle);
        // The negative z factor turns the half shell upside down.
        scale_matrix(30.0f, 30.0f, -30.0f);
        set_gl_color(1.0f, 1.0f, 1.0f);
        call_display_list(half_shell_lods[2]);
        scale_matrix(1.1f, 1.1f, 1.1f);
        // Interference textures come in pairs, so the slot steps by 2 from
        // dense_interference_slot, once per seed mod interference_pairs.
        const int32_t field = dense_interference_slot + 2 * positive_mod(s.ps, interference_pairs);
        record_render_op(begin_texgen, nullptr, 0, 0, model_library.texture_ids[field], nullptr, 0);
        call_display_list(half_shell_lods[0]);
        pop_matrix();
        record_render_op(end_texgen, nullptr, 0, 0, 0, nullptr, 0);
        place_panel(outside, s.half, angle);
        scale_matrix(s.half, span, 1.0f);
        // The point level is two coarser than the island's lod, kept within 0..8.
        record_render_op(job_lod_points, nullptr, static_cast<uint8_t>(std::clamp(s.lod + 2, 0, 8)), 1, 0, nullptr, 0);
        static const float green[3] = {0.0f, 1.0f, 0.0f};
        draw_mirrored_object(&model_library, s.ps, 0, true, green, 1.0f);
        pop_matrix();
        record_render_op(end_texgen, nullptr, 0, 0, 0, nullptr, 0);
    } else {
        place_panel(outside, s.half, angle);
        scale_matrix(s.half, span, 1.0f);
        static const float greys[3] = {0.3f, 0.8f, 0.5f};
        for (int32_t v = 0; v < 3; ++v) {
            const float grey[3] = {greys[v], greys[v], greys[v]};
            draw_mirrored_object(&model_library, s.ps + v, 0, true, grey, 1.0f);
        }
        pop_matrix();
        // The four quads share the same corners. With depth writes on, the first quad could hide
        // the other three.
        disable_depth_write();
        const Vec2 front{mid.x - 12.0f * m.x, mid.y - 12.0f * m.y};
        // The quad is 50 wide along the pair and 70 tall, centred at half and standing 12 units
        // outward of the middle.
        const Vec3 c1{front.x + 25.0f * d.x, front.y + 25.0f * d.y, s.half + 35.0f};
        const Vec3 c2{front.x - 25.0f * d.x, front.y - 25.0f * d.y, s.half + 35.0f};
        const Vec3 c3{c2.x, c2.y, s.half - 35.0f};
        const Vec3 c4{c1.x, c1.y, s.half - 35.0f};
        static const Vec3 colours[4] = {{0, 0, 1}, {0.2f, 0.2f, 0.2f}, {1, 0, 0}, {0, 1, 0}};
        // o steps through 0..3 once every 8 frames. Each quad's orientation, (o + i) mod 4,
        // therefore cycles among the four colours.
        const int32_t o = static_cast<int32_t>((frame_counter >> 3) & 3u);
        for (int32_t i = 0; i < 4; ++i) emit_quad_oriented((o + i) % 4, s.isle.texture, c1, c2, c3, c4, colours[i], 1.0f);
        enable_depth_write();
    }
}

void draw_cleared_growth(Island& s) {
    Platform& p = s.p;
    // grown is the fraction anim_step / anim_length. It raises the column and the chains as the
    // step advances.
    const float grown = counter_fraction(p.anim_step, p.anim_length);
    const float* origin = s.zone.header.origin;
    // The first three values are the island centre in world space, with the zone origin added. The
    // next three are the extents 1.1r, 1.1r and a height of up to 1.2 times top.
    const float corners[12] = {s.c.x + origin[0], s.c.y + origin[1], s.zone.header.base_height + origin[2],
                               1.1f * s.r,        1.1f * s.r,        1.2f * grown * s.top};
    static const float black[3] = {0.0f, 0.0f, 0.0f};
    queue_effect_entry(&model_library.level_texture, 1, corners, black, 0.5f, true, 0, p.outline.list_ids[outline_wall_list], 0);
    // While the growth runs, every third step sends a burst of 100 particles from a random point
    // within half the radius of the centre.
    if (p.anim_step < p.anim_length && p.anim_step % 3 == 0) {
        Vec2 v;
        make_random_vec2(&v, 0.5f * s.r, false);
        Vec2 unused;
        // A signed value of up to 0.5 top is shifted up by 0.5 top, so z falls between 0 and top.
        const float z = make_random_signed_value(&unused, 0.5f * s.top, false) + 0.5f * s.top;
        const float point[3] = {s.c.x + v.x, s.c.y + v.y, z};
        emit_object_particles(point, 100, s.r, 1, p.zone_index);
    }
    push_shader_state(50, 1, 0.0f, 0.0f);
    for (int32_t k = 0; k < cleared_chain_pieces; ++k) {
        Vec3 colour;
        make_random_vec3(&colour);
        set_gl_color(colour.x, colour.y, colour.z);
        // seeded_value(k) fixes each piece to the same segment start on every frame, while its
        // colour is drawn anew each call.
        const OutlineSegment& seg = p.outline.segments[positive_mod(seeded_value(k), p.outline.segment_count)];
        push_matrix();
        translate_matrix(seg.start.x, seg.start.y, s.zone.header.base_height);
        scale_matrix(15.0f, 15.0f, 0.666f * grown * s.top);
        call_display_list(model_library.curve_chain_lists_a[positive_mod(k + s.ps, 20)][1]);
        pop_matrix();
    }
    pop_shader_state();
    // The step advances once per call and stops at anim_length. A negative length clamps the step
    // to 0.
    p.anim_step = std::clamp(p.anim_step + 1, 0, std::max(p.anim_length, 0));
}

void draw_tentacles(Island& s, const PlatformAppendage& a, float live) {
    push_shader_state(55, 1, 0.0f, 0.0f);
    for (int32_t i = 0; i < a.part_count; ++i) {
        const float* sc = a.part_scale[i];
        const float* o = a.part_anchor[i];
        const Vec3 scale{live * sc[0], live * sc[1], live * sc[2]};
        set_gl_color(0.666f, 0.666f, 0.666f);
        // Each part is drawn twice, grey at 10 and white at 20 above its anchor. The white copy
        // lies over the grey one.
        draw_curve_chain(&model_library, a.parts[i], Vec3{o[0], o[1], o[2] + 10.0f}, scale, 0);
        set_gl_color(1.0f, 1.0f, 1.0f);
        draw_curve_chain(&model_library, a.parts[i], Vec3{o[0], o[1], o[2] + 20.0f}, scale, 0);
        // The disc marks the tip at t = 4, lifted to half + 10. A dark disc of 25 is drawn first,
        // then a white disc of 10 sits 3.33 above it.
        Vec3 tip = part_point(a, i, 4.0f, live);
        tip.z = s.half + 10.0f;
        set_gl_color(0.1f, 0.1f, 0.1f);
        draw_list_at_point(disc_list[0], tip, Vec3{25.0f, 25.0f, 1.0f});
        tip.z += 3.33f;
        set_gl_color(1.0f, 1.0f, 1.0f);
        draw_list_at_point(disc_list[0], tip, Vec3{10.0f, 10.0f, 1.0f});
    }
    pop_shader_state();
}

void spawn_dust(Island& s, float gone) {
    if (ambient_particles.group_live[dust_group] >= dust_particle_limit) return;
    // The count grows with damage. For example, live 0.6 gives gone 0.4, which gives 100
    // particles, and an undamaged island spawns none.
    const int32_t count = static_cast<int32_t>(gone * 250.0f);
    for (int32_t j = 0; j < count; ++j) {
        Particle d{};
        reset_particle_record(&d);
        d.alive = 1;
        d.kind = ParticleKind::sprite;
        d.zone = s.p.zone_index;
        d.group = dust_group;
        // Dust rises within 10 units of the midpoint of a random outline segment, near base
        // height.
        const OutlineSegment& seg = s.p.outline.segments[positive_mod(take_random_int(), s.p.outline.segment_count)];
        Vec2 unused;
        const float dx = make_random_signed_value(&unused, 10.0f, true);
        const float dy = make_random_signed_value(&unused, 10.0f, true);
        d.position[0] = (seg.start.x + seg.end.x) * 0.5f + dx;
        d.position[1] = (seg.start.y + seg.end.y) * 0.5f + dy;
        d.position[2] = make_random_signed_value(&unused, 5.0f, true) + s.zone.header.base_height;
        Vec2 v;
        make_random_vec2(&v, 2.0f, true);
        d.velocity[0] = v.x;
        d.velocity[1] = v.y;
        d.velocity[2] = make_random_signed_value(&unused, 25.0f, false);
        // Particles alternate between white fading to black and black fading to white, so half of
        // each batch is of each kind.
        const float dark = (j & 1) ? 1.0f : 0.0f;
        for (int k = 0; k < 3; ++k) {
            d.colour[k] = dark;
            d.blend_colour[k] = 1.0f - dark;
        }
        d.life = 1.0f;
        d.decay = 0.02f;
        d.follows_landscape = 0;
        spawn_particle(&ambient_particles, &d, s.p.zone_index);
    }
}

// Returns false when the ship is out of reach: the tentacle marks wait for a nearer ship. The
// ship is measured in the island's zone's frame, whichever zone holds it.
bool respawn_towards_ship(Island& s, const PlatformAppendage& a, float live) {
    const Vec2 ship = get_ship_position_in_zone(s.zone);
    Vec2 v{ship.x - s.c.x, ship.y - s.c.y};
    if (std::sqrt(v.x * v.x + v.y * v.y) > respawn_reach) return false;
    normalize_vec2(&v);
    int32_t made = 0;
    // The loop ends after 10 attempts or after 3 launches, whichever comes first.
    for (int32_t attempt = 0; attempt < respawn_tries && made < respawns_per_frame; ++attempt) {
        const int32_t part = positive_mod(take_random_int(), a.part_count);
        const Vec3 tip = part_point(a, part, 4.0f, live);
        const Vec2 at{tip.x, tip.y};
        const float dx = at.x - s.c.x, dy = at.y - s.c.y;
        // A tip must lie inside the arena rectangle with a margin of 30, and at least r from the
        // centre, which is outside the island.
        if (!test_point_in_rect_margin(s.zone.header.arena_rect, 30.0f, at) || std::sqrt(dx * dx + dy * dy) < s.r)
            continue;
        Vec2 to_ship{ship.x - at.x, ship.y - at.y}, w;
        normalize_vec2_or_x(&to_ship, &w);
        // Only tips whose direction to the ship agrees with the centre's direction to it (positive
        // dot product) launch. Tips on the far side of the island are skipped.
        if (dot2(w, v) <= 0.0f) continue;
        const float point[3] = {at.x, at.y, s.half};
        const float dir[2] = {w.x, w.y};
        if (object_hooks.respawn_next_pool_craft) object_hooks.respawn_next_pool_craft(&s.zone, point, dir, 500.0f, dir, 0);
        ++made;
        // Each launch adds three spoke fans near the tip, with life 1 falling by 0.05 per step.
        for (int32_t k = 0; k < 3; ++k) {
            Particle e{};
            reset_particle_record(&e);
            e.alive = 1;
            e.spawns_child = 0;
            e.kind = ParticleKind::spoke_fan;
            e.zone = s.p.zone_index;
            Vec2 jitter;
            make_random_vec2(&jitter, 10.0f, true);
            e.position[0] = at.x + jitter.x;
            e.position[1] = at.y + jitter.y;
            e.position[2] = s.half;
            Vec3 colour;
            pick_bright_colour(&colour);
            e.colour[0] = colour.x;
            e.colour[1] = colour.y;
            e.colour[2] = colour.z;
            e.list = e.list2 = 0;
            e.life = 1.0f;
            e.decay = 0.05f;
            e.scale[0] = 30.0f;
            e.scale[1] = 30.0f;
            e.scale[2] = 20.0f;
            spawn_particle(&effect_particles, &e, s.p.zone_index);
        }
    }
    // This returns true whenever the ship is in reach, even if none of the tries launched a craft.
    return true;
}

}  // namespace

void draw_island_platform(const PlatformFrame& f) {
    Platform& p = *f.platform;
    Landscape* land = f.zone->landscape;
    // An island platform cannot be drawn without its zone's landscape, so this exits fatally.
    if (!land) plat::fatal_exit(plat::ExitPlace::island_platform_without_landscape);
    // Island placement always gives the platform its island's index; a record without one (-1,
    // as a fresh platform has) has no island to draw, and reading outside the table is worse.
    if (p.island_index < 0 || p.island_index >= island_slot_capacity) return;
    const LandscapeIsland& isle = land->islands[p.island_index];
    // Culling and lod use the island centre at base height, not the platform's own frame.
    const PlatformFrame view{f.platform, f.zone, Vec3{isle.centre[0], isle.centre[1], f.zone->header.base_height}};
    if (!platform_in_frustum(view, isle.radius) || platform_beyond(view, 20000.0f)) return;
    const int32_t lod = platform_lod(view, 8, 2000.0f, 500.0f);
    const int32_t lod1 = std::min(lod + 1, 7), lod3 = std::min(lod + 3, 7), lod5 = std::min(lod + 5, 7);
    // step is 1 for lod 0 or 1, giving 50 slices. Lod 6 gives a step of 4, which gives 13 slices
    // (k = 0, 4, ..., 48).
    const int32_t step = lod / 2 + 1;

    push_shader_state(0, 1, 0.0f, 0.0f);
    draw_marks_with_key(&world.mark_ring, p.outline.id, p.zone_index);
    pop_shader_state();
    // This fatal check comes after the marks have been drawn. It guards the later picks of a
    // segment mod segment_count.
    if (p.outline.segment_count == 0) plat::fatal_exit(plat::ExitPlace::island_platform_without_segments);

    // With a wall height of 220, h is 200 and half is 100, so the beam pair's height test (above
    // 80) passes.
    Island s{p, *f.zone, land, isle, p.outline.centre, p.outline.radius, p.seed, p.wall_height,
             p.wall_height - 20.0f, 0.5f * (p.wall_height - 20.0f), lod};
    // The zone index is clamped to a valid row of the shader table.
    const int32_t row = std::clamp(p.zone_index, 0, zone_count - 1);
    push_shader_state(zone_shader_table[row].platform_detail_prog, 1, 0.0f, 0.0f);
    const Vec3 colour{p.colour[0], p.colour[1], p.colour[2]};
    const RectRecord& rect = isle.rect;
    for (int32_t k = 0; k < layer_steps; k += step) {
        // Slices run from z = h down towards the base. For example, with h = 200 and step 1 the
        // slices sit at 200, 196, ..., 4.
        const float z = 0.02f * s.h * static_cast<float>(layer_steps - k);
        emit_quad(isle.texture, Vec3{rect.c0.x, rect.c0.y, z}, Vec3{rect.c2.x, rect.c2.y, z},
                  Vec3{rect.c3.x, rect.c3.y, z}, Vec3{rect.c1.x, rect.c1.y, z}, colour, 1.0f);
    }
    push_matrix();
    call_display_list(p.outline.list_ids[outline_body_list]);
    translate_matrix(0.0f, 0.0f, s.h);
    // The island slab starts at h and is scaled by 20 in z, which is the 20 that h sits below top.
    scale_matrix(1.0f, 1.0f, 20.0f);
    call_display_list(static_cast<int32_t>(isle.lists[lod1]));
    pop_matrix();
    // The swaying shells are drawn only at the nearer lods. The two shells sit ±5 from the centre
    // at half height and turn in opposite directions by w turns.
    if (lod < 4) {
        const float w = std::sin(unit_of(s.ps) * 6.283f + animation_phase[2] * 6.283f);
        const int32_t shell_levels[2] = {lod3, lod5};
        for (int32_t side = 0; side < 2; ++side) {
            Vec2 offset{side == 0 ? 5.0f : -5.0f, 0.0f};
            rotate_vec2(&offset, (side == 0 ? w : -w) * 6.283f);
            Vec3 grey;
            make_random_grey(&grey, 0.5f, 1.0f);
            set_gl_color(grey.x, grey.y, grey.z);
            push_matrix();
            translate_matrix(offset.x, offset.y, s.half);
            scale_matrix(1.0f, 1.0f, s.h);
            call_display_list(static_cast<int32_t>(isle.lists_b[shell_levels[side]]));
            pop_matrix();
        }
    }
    // An even seed caps the island with a paired texture chosen from the seed. An odd seed uses
    // the 4096 detail texture.
    const int32_t cap_texture = (s.ps & 1) == 0
                                    ? model_library.texture_ids[pick_paired_texture_slot(false, true, s.ps)]
                                    : model_library.detail_texture_4096;
    push_matrix();
    translate_matrix(s.c.x, s.c.y, 0.0f);
    scale_matrix(1.1f * s.r, 1.1f * s.r, s.h);
    record_render_op(begin_texgen, nullptr, 0, 0, cap_texture, nullptr, 0);
    set_gl_color(1.0f, 1.0f, 1.0f);
    call_display_list(p.outline.list_ids[outline_wall_list]);
    pop_matrix();
    record_render_op(end_texgen, nullptr, 0, 0, 0, nullptr, 0);
    if (p.cleared) draw_cleared_growth(s);
    // No level build sets beam_pair or its feet: it stays 0, and neither the pair nor its wave line is drawn.
    if (p.beam_pair && s.half > 80.0f) draw_beam_pair(s);
    pop_shader_state();

    // The infected island's parts: skipped without parts to draw or count with.
    const PlatformAppendage* a = usable_appendage(p);
    if (!a) return;
    // live is the fraction of hits left, and gone is its complement. Both scale the tentacles, the
    // dust and the marking below.
    const float live = counter_fraction(a->hits_left, a->hits_max), gone = 1.0f - live;
    draw_tentacles(s, *a, live);
    spawn_dust(s, gone);
    // Launches happen every launch_period frames, offset by the seed. For example, with period 60
    // and seed 7, a launch frame is any frame where the counter mod 60 equals 53.
    if (a->launch_period > 0 && !p.cleared &&
        (static_cast<uint32_t>(s.ps) + frame_counter) % static_cast<uint32_t>(a->launch_period) == 0 &&
        !respawn_towards_ship(s, *a, live))
        return;
    // The chance of marking a cell equals gone. For example, gone 0.25 marks on about a quarter of
    // frames, at a random parameter along a random part.
    if (roll_chance(gone) && !p.cleared) {
        const int32_t part = positive_mod(take_random_int(), a->part_count);
        Vec2 unused;
        const float t = make_random_signed_value(&unused, 4.0f, false);
        const Vec3 at = part_point(*a, part, t, live);
        mark_cell_under(land, Vec2{at.x, at.y});
    }
}
