// The platform body: entry, order of the build steps, and the steps that shape its sides
// (bands, quad stack, hair lines, top or crown, base, corner lines, posts).
#include "objects/platform_body.h"

#include <GL/gl.h>

#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "math/random_stream.h"
#include "gl/render_queue.h"
#include "models/library_objects.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/height_offsets.h"
#include "objects/platform_body_steps.h"
#include "world/maze_graph.h"
#include "world/zone.h"

namespace {

// Emits one vertex at the outline point p, raised to height z, inside the caller's glBegin.
void vertex(Vec2 p, float z) { glVertex3f(p.x, p.y, z); }

// A grey computed in double precision and stored as a float.
float band_grey(double g, float s) { return static_cast<float>(g - static_cast<double>(s)); }

// Every live segment's bands go in one GL_QUADS batch. There is always a 5-unit band at the foot,
// one at 50 for tall bands on an unblocked outline, and one at 100 as well when no crown is drawn.
// A dark band sits under the top when there is no crown and the outline has a top rim or tall
// bands; s darkens only the lower bands.
void draw_side_bands(const BodyBuild& b, float s) {
    const Outline& o = *b.outline;
    const float base = height_offset_plus_10, h = o.top_height;
    const bool band_50 = b.tall_bands && !o.blocked;
    const bool band_100 = band_50 && !b.crown_active;
    const bool top_band = !b.crown_active && (o.top_rim || b.tall_bands);
    // The greys alternate g_p, g_q, g_p, g_q round the quad, so opposite corners share a grey and
    // the band shades across its diagonal.
    const auto band = [&](Vec2 p, Vec2 q, float z0, float z1, float g_p, float g_q) {
        set_gl_grey(g_p), vertex(p, z0 + base);
        set_gl_grey(g_q), vertex(q, z0 + base);
        set_gl_grey(g_p), vertex(q, z1 + base);
        set_gl_grey(g_q), vertex(p, z1 + base);
    };
    glBegin(GL_QUADS);
    for (int32_t i = 0; i < o.segment_count; ++i) {
        const OutlineSegment& seg = o.segments[i];
        if (!seg.live) continue;
        band(seg.start, seg.end, 0.0f, 5.0f, band_grey(0.8, s), band_grey(0.65, s));
        if (band_50) band(seg.start, seg.end, 50.0f, 55.0f, band_grey(0.5, s), band_grey(0.4, s));
        if (band_100) band(seg.start, seg.end, 100.0f, 105.0f, band_grey(0.4, s), band_grey(0.3, s));
        if (top_band) band(seg.start, seg.end, h - 5.0f, h, 0.0f, 0.15f);
    }
    glEnd();
}

// The stack's corners are the starts of segments 0 to 3 on the ground, live or not, and the
// outline's seed feeds emit_quad_stack.
void draw_quad_stack(const BodyBuild& b) {
    const Outline& o = *b.outline;
    Vec3 c[4];
    for (int k = 0; k < 4; ++k) c[k] = Vec3{o.segments[k].start.x, o.segments[k].start.y, 0.0f};
    emit_quad_stack(seeded_value, static_cast<uint32_t>(model_library.small_texture_ids[frayed_shapes_slot]), c[0],
                    c[1], c[2], c[3], 0.2f, o.seed, Vec3{0.5f, 0.5f, 0.5f}, 60, 0.3f, 5.0f);
}

// Two signed draws times j: the first moves y, the second x.
Vec2 take_hair_offset(float j) {
    const float dy = take_random_signed(1.0f) * j;
    const float dx = take_random_signed(1.0f) * j;
    return Vec2{dx, dy};
}

void draw_hair_lines(const BodyBuild& b) {
    Outline& o = *b.outline;
    // A hair point gets a second hair at the top only on a rimmed outline without a crown.
    const bool full_height = o.top_rim && !b.crown_active;
    for (int32_t i = 0; i < o.segment_count; ++i) {
        OutlineSegment& seg = o.segments[i];
        if (!seg.live) continue;
        refresh_segment_direction(&seg);
        const float length = measure_length2(seg.direction);
        const Vec2 e = unit_direction_or_random(seg.direction);
        // k is the spacing of the hairs, and divided by the root of the length it gives their
        // spread: length 100 gives k ≈ 4.62 and j ≈ 0.46, so 22 hairs at t = 0, 4.62, ..., about
        // 97.
        const float k = std::log(length + 1.0f);
        if (!(k > 0.0f)) continue;  // a zero-length segment draws nothing
        const float j = k / std::sqrt(length);
        glBegin(GL_LINES);
        for (float t = 0.0f; t <= length; t += k) {
            const Vec2 x = add_vec2(seg.start, scale_vec2(e, t));
            // Each hair takes one grey draw, two discarded draws and two offset draws, plus two
            // more on full-height outlines; dropping the discarded pair would shift every later
            // random look.
            set_gl_grey(0.2f + take_random_signed(1.0f) * 0.3f);
            vertex(x, 0.0f);
            take_random_int();
            take_random_int();
            const Vec2 d = take_hair_offset(j);
            vertex(add_vec2(x, d), height_offset_minus_5 + 25.0f);
            if (full_height) {
                vertex(x, o.top_height);
                vertex(add_vec2(x, take_hair_offset(j)), o.top_height + 25.0f);
            }
        }
        glEnd();
    }
}

// Object-linear generation then gives s = a·(x + z) + 1 and t = a·(y + z) + 1, so a larger a
// repeats the texture more often over the shell.
void set_object_planes(float a) {
    const float s_plane[4] = {a, 0.0f, a, 1.0f};
    const float t_plane[4] = {0.0f, a, a, 1.0f};
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s_plane);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t_plane);
}

void bind(int32_t texture) { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture)); }

// Texturing is switched through the render queue as a recorded op, while the other GL state here
// is set directly.
void texturing(bool on) { record_render_op(on ? texture_on : texture_off, nullptr, 0, 0, 0, nullptr, 0); }

// The unit value of a SeededTable entry, negated by the entry at key + entry when above 0.5.
float seeded_signed_unit(int32_t key) {
    const int32_t v = seeded_value(key);
    const float u = unit_from_draw(v);
    return unit_from_draw(seeded_value(key + v)) > 0.5f ? -u : u;
}

void draw_crown_objects(const BodyBuild& b, float h6, float third) {
    const Outline& o = *b.outline;
    const float r = o.radius;
    if (o.seed % 2 == 0) set_gl_color(1.0f, 1.0f, 0.0f);
    else set_gl_color(1.0f, 0.0f, 0.0f);
    const float z0 = h6 + 2.5f;
    // Far bodies scatter 50 objects of style 6 and near ones 100 of style 4, tinted yellow for an
    // even seed and red otherwise.
    const int32_t n = b.far ? 50 : 100, style = b.far ? 6 : 4;
    const float scale = static_cast<float>(1.33 * static_cast<double>(r));
    // The size falls inversely with the radius: radius 50 gives 5 / 69 ≈ 0.072.
    const float size = 5.0f / (1.38f * r);
    uint32_t key = static_cast<uint32_t>(seeded_value(o.seed));
    for (int32_t i = 0; i < n; ++i) {
        Vec3 v{seeded_signed_unit(static_cast<int32_t>(key)), seeded_signed_unit(static_cast<int32_t>(key + 1)),
               seeded_signed_unit(static_cast<int32_t>(key + 2))};
        const float q = seeded_signed_unit(static_cast<int32_t>(key + 3)) * k_full_turn;
        normalize_vec3(&v);
        const float cq = std::cos(q), sq = std::sin(q), one = 1.0f - cq;
        // p is the x axis turned by q about the unit axis v, that is the first column of the
        // rotation matrix, with its height made non-negative so no object sits below z0.
        const Vec3 p{cq + one * v.x * v.x, one * v.x * v.y + sq * v.z, std::fabs(one * v.x * v.z - sq * v.y)};
        const uint32_t next = key + 4;
        // Each object advances the key by 4 to 20 entries; the extra amount is read from the table
        // at the square of key + 4.
        key += 4 + static_cast<uint32_t>(seeded_value(static_cast<int32_t>(next * next))) % 17;
        push_matrix();
        translate_matrix(o.centre.x, o.centre.y, z0);
        scale_matrix(scale, scale, third);
        translate_matrix_vec3(p);
        draw_library_object(&model_library, style, 3, o.seed + i, size, size);
        pop_matrix();
    }
}

void draw_crown(const BodyBuild& b) {
    const Outline& o = *b.outline;
    const float h = o.top_height, r = o.radius;
    const int32_t base = b.far ? 3 : 0;
    const float h6 = h - h * 0.16666667f, third = h * 0.33333334f;
    const float scale = static_cast<float>(1.33 * static_cast<double>(r));
    const int32_t* tex = model_library.texture_ids;
    // Near bodies first draw a black half shell, LOD 6 at 1.25 times the radius, with stencil
    // testing on; far bodies skip it.
    if (!b.far) {
        glEnable(GL_STENCIL_TEST);
        set_gl_grey(0.0f);
        push_matrix();
        translate_matrix(o.centre.x, o.centre.y, h6);
        scale_matrix(1.25f * r, 1.25f * r, third);
        call_display_list(half_shell_lods[6]);
        pop_matrix();
        glDisable(GL_STENCIL_TEST);
    }
    // Alpha test, texturing and object-linear generation are on for both branches and are all
    // switched off again at the end.
    glEnable(GL_ALPHA_TEST);
    texturing(true);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    // Half the seeds draw a single dim interference shell; the others draw a tinted wedge shell,
    // two textured half shells and the scattered objects.
    if (unit_from_draw(seeded_value(o.seed)) > 0.5f) {
        // The interference texture steps two slots per pair and is chosen by the seed modulo
        // interference_pairs.
        bind(tex[dense_interference_slot + 2 * (o.seed % interference_pairs)]);
        set_object_planes(1.5f);
        set_gl_grey(0.2f);
        push_matrix();
        translate_matrix(o.centre.x, o.centre.y, h6);
        scale_matrix(scale, scale, third);
        call_display_list(half_shell_lods[base]);
        pop_matrix();
    } else {
        set_object_planes(0.5f);
        // Fields and twins of the first pairs by their offset from its first slot.
        constexpr int32_t i = interference_slot;
        static const int32_t pairs[5][2] = {{grid_specks_slot, tiny_dots_slot},
                                            {frayed_shapes_slot, i + 3},
                                            {i, i + 4},
                                            {silhouette_slot, grid_specks_slot},
                                            {silhouette_slot, i + 11}};
        const int32_t* pair = pairs[o.seed % 5];
        // The tint is the zone colour grid's diagonal cell (m, m): seed 1234 gives m 34 and cell
        // 3434. A cell whose channels sum to under 0.5 leaves the mid grey.
        const int32_t m = o.seed % 100;
        const Zone* zone = find_zone(o.owner_zone);
        const MazeGraph* maze = zone ? &zone->maze : nullptr;
        Vec3 k{0.5f, 0.5f, 0.5f};
        if (maze) {
            const float* cell = maze->zone_colour_grid[m * 100 + m];
            if (!(cell[0] + cell[1] + cell[2] < 0.5f)) k = Vec3{cell[0], cell[1], cell[2]};
        }
        push_matrix();
        translate_matrix(o.centre.x, o.centre.y, h6);
        scale_matrix(scale, scale, third);
        set_gl_color(k.x, k.y, k.z);
        bind(tex[dense_interference_slot + 2 * (o.seed % interference_pairs)]);
        call_display_list(wedge_shell_lods[base + 1]);
        // The inner shells shrink to 0.97 and then 0.97 × 0.77 ≈ 0.75 of the wedge's width, and
        // the last one is also 1.25 times as tall.
        scale_matrix(0.97f, 0.97f, 1.0f);
        set_gl_grey(0.2f);
        bind(tex[pair[0]]);
        call_display_list(half_shell_lods[base + 1]);
        bind(tex[pair[1]]);
        set_gl_grey(0.5f);
        scale_matrix(0.77f, 0.77f, 1.25f);
        call_display_list(half_shell_lods[base + 1]);
        pop_matrix();
        // Texturing goes off before the crown objects, so they are drawn untextured while the
        // generation modes stay enabled.
        texturing(false);
        draw_crown_objects(b, h6, third);
    }
    texturing(false);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_ALPHA_TEST);
}

void draw_top_or_crown(const BodyBuild& b) {
    const Outline& o = *b.outline;
    // The flat shaded top shows only on a rimmed, unblocked outline without a crown; a crown
    // replaces it, and other outlines get neither.
    if (o.top_rim && !o.blocked && !b.crown_active) {
        set_gl_grey(0.0f);
        push_matrix();
        translate_matrix(0.0f, 0.0f, o.top_height);
        call_display_list(o.list_ids[outline_shaded_top_list]);
        pop_matrix();
    } else if (b.crown_active) {
        draw_crown(b);
    }
}

void draw_base(const BodyBuild& b) {
    const Outline& o = *b.outline;
    // Blocked outlines get a light grey base and others a black one, both lowered by
    // height_offset_minus_5.
    set_gl_grey(o.blocked ? 0.6f : 0.0f);
    push_matrix();
    translate_matrix(0.0f, 0.0f, height_offset_minus_5);
    call_display_list(o.list_ids[outline_plain_top_list]);
    pop_matrix();
}

void draw_corner_lines(const BodyBuild& b) {
    const Outline& o = *b.outline;
    // Each live corner gets three lines. The first goes straight up to the top, or to half height
    // without a rim. The second rises from a random offset to full height, and the third slants
    // between two further offsets, so each corner takes three random vectors.
    const float top = o.top_rim ? o.top_height : o.top_height / 2.0f;
    glBegin(GL_LINES);
    set_gl_grey(0.0f);
    for (int32_t i = 0; i < o.segment_count; ++i) {
        const OutlineSegment& seg = o.segments[i];
        if (!seg.live) continue;
        const Vec2 p = seg.start;
        vertex(p, 0.0f);
        vertex(p, top);
        Vec2 o1, o2, o3;
        make_random_vec2(&o1, 1.0f, true);
        vertex(add_vec2(p, o1), 0.0f);
        vertex(add_vec2(p, o1), o.top_height);
        make_random_vec2(&o2, 1.0f, true);
        make_random_vec2(&o3, 1.0f, true);
        vertex(add_vec2(p, o2), 0.0f);
        vertex(add_vec2(p, o3), o.top_height);
    }
    glEnd();
}

void draw_posts(const BodyBuild& b) {
    Outline& o = *b.outline;
    // Posts stand on every second segment, and the last one is skipped when the count is odd: with
    // 5 segments, posts can go only on 0 and 2. Each also needs the segment to be at least 15
    // long.
    for (int32_t i = 0; i < o.segment_count; i += 2) {
        if (i + 1 == o.segment_count) continue;
        OutlineSegment& seg = o.segments[i];
        if (!seg.live) continue;
        refresh_segment_direction(&seg);
        if (!(measure_length2(seg.direction) >= 15.0f)) continue;
        set_gl_color(0.15f, 0.0f, 0.0f);
        push_matrix();
        translate_matrix(seg.start.x, seg.start.y, 0.0f);
        scale_matrix(5.0f, 5.0f, o.top_height * 0.5f);
        call_display_list(tube_list[0]);
        pop_matrix();
    }
}

}  // namespace

// A direction shorter than 1e-7 is replaced by a random unit vector before normalizing; a draw is
// taken only in that case.
Vec2 unit_direction_or_random(Vec2 direction) {
    Vec2 e = direction;
    if (static_cast<double>(measure_length2(e)) < 1e-7) make_random_vec2(&e, 1.0f, true);
    normalize_vec2(&e);
    return e;
}

void draw_platform_body(Outline* outline, bool list_mode, bool plain_floor, const float colour[3], bool tall_bands,
                        bool top_object, bool far, bool corner_lines) {
    Outline& o = *outline;
    // List mode replays the compiled body, using the second list for far bodies, and takes no
    // random draws.
    if (list_mode) {
        call_display_list(o.list_ids[far ? outline_second_body_list : outline_body_list]);
        return;
    }
    BodyBuild b{};
    b.outline = outline;
    b.plain_floor = plain_floor;
    b.colour = colour;
    b.tall_bands = tall_bands;
    b.top_object = top_object;
    b.far = far;
    b.corner_lines = corner_lines;
    // A flat pad, a blocked outline of block kind 2, skips the side bands, hair lines, corner
    // lines and crown.
    b.flat_pad = o.blocked && o.block_kind == 2;
    b.crown_active = o.hub_marker && !b.flat_pad;
    // An outline without sides steps round the full turn at once.
    b.step = k_full_turn / static_cast<float>(o.sides > 0 ? o.sides : 1);
    // Both draws are always taken: s starts in 0..0.3 and is set to 0.3 half the time.
    float s = unit_from_draw(take_random_int()) * 0.3f;
    if (unit_from_draw(take_random_int()) < 0.5f) s = 0.3f;

    // The steps keep a fixed order because many of them take random draws: reordering or skipping
    // one changes the draws, and so the look, of every step after it.
    if (!b.flat_pad) draw_side_bands(b, s);
    if (o.charge_style && !far) draw_quad_stack(b);
    if (!b.flat_pad) draw_hair_lines(b);
    draw_top_or_crown(b);
    if (o.ray_top && !far) draw_base(b);
    // Pads come only on blocked outlines and posts only on unblocked ones; the floor disc, lid,
    // fence ring and ramps run for every outline.
    if (o.blocked) draw_body_pads(b);
    draw_body_floor_disc(b);
    draw_body_lid(b);
    draw_body_fence_ring(b);
    draw_body_ramps(b);
    if (corner_lines && !b.flat_pad) draw_corner_lines(b);
    if (!o.blocked) draw_posts(b);
    add_outline_items(b);
    draw_body_scatter(b);
}
