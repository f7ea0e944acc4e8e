// The zone dressings of the main pass: the goal-mode ground, the dressings by kind 0..8 and the
// infection-mode dressing (kind 100). Zone-local, recorded, inside the zone frame.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "gl/render_queue.h"
#include "gl/shader_state.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "hud/landscape_particles.h"
#include "hud/particle_emitters.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/composites/composite_draw.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/ground_layers.h"
#include "objects/effect_slots.h"
#include "objects/platform_drawing.h"
#include "objects/scene_scatters.h"
#include "view/culling.h"
#include "scene/zone_pass_parts.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// The kind used for every zone in infection mode. draw_zone_dressing compares the resolved kind
// against this value, so a header decoration_kind of 100 outside infection mode also reaches
// draw_infection_dressing.
constexpr int32_t infection_dressing_kind = 100;
// Turns an integer seed into radians. For example, a seed of 16,384 gives about 3.1416.
constexpr float seed_angle = 0.0001917478f;  // 6.283 / 32,767

// Shorthand for seeded_value. Its results are reduced below with % 2, % 5, % 20 or %
// interference_pairs to pick among small sets.
int32_t S(int32_t key) { return seeded_value(key); }
// The result is used as a fraction: it is compared with thresholds such as 0.1, 0.25 and 0.5, or
// multiplied by 6.283 to give an angle.
float unit_of(int32_t v) { return unit_from_draw(v); }
// A colour as the scatters take it.
struct Rgb {
    float c[3];
};
// The scatters take the .c of a temporary Rgb. That array lives only until the end of the full
// expression, so the callee must not keep the pointer.
Rgb rgb(Vec3 v) { return Rgb{{v.x, v.y, v.z}}; }

// ---- Goal mode -----------------------------------------------------------------------------

// The turn of the trail outlines and point rings: forwards from a step of 45 degrees, or
// backwards, by the seed.
float ring_turn(int32_t seed, int32_t step) {
    // The result is in degrees. For example, with frame_counter 400 and step 2 the forward branch
    // gives (400 + 90) % 360 = 130.
    if (unit_of(seed) > 0.5f) return static_cast<float>((frame_counter + 45u * static_cast<uint32_t>(step)) % 360u);
    // The backward branch ignores step, so every layer in a zone turns by the same angle.
    return -static_cast<float>(frame_counter % 360u);
}

// One random grey (a draw), then a pushed matrix 10 (n + 1) lower, turned.
void push_turning_layer(int32_t seed, int32_t n) {
    // This consumes one draw from the shared random stream per layer, so the order of calls
    // changes the greys. A draw of 0.9 gives min(1, 1.1) = 1.
    const float g = std::min(1.0f, take_random_unit() + 0.2f);
    set_gl_color(g, g, g);
    // The matrix is left pushed. Each caller draws and then pops it. Layer n = 0 sits at -10 and n
    // = 7 at -80.
    push_matrix();
    translate_matrix(0.0f, 0.0f, -10.0f * static_cast<float>(n + 1));
    rotate_matrix(ring_turn(seed, n), 0.0f, 0.0f, 1.0f);
}

// Builds the goal-mode ground in depth order: shrubs at -15, a black detail quad at -20 and a
// light grey quad at -30. Three seeded rings follow, each 1,500 lower than the last, then 8 trail
// outlines and 12 point rings, all turning by ring_turn.
void draw_goal_mode_ground(const Zone& z) {
    const ZoneHeader& h = z.header;
    const RectRecord& r = h.arena_rect;
    push_matrix();
    translate_matrix(0.0f, 0.0f, -15.0f);
    scatter_doodle_shrubs(rgb(grey3(0.5f)).c, 800, r, true, true);
    pop_matrix();
    const Vec3 black{};
    append_quad_command(r, black, black, black, black, -20.0f,
                        static_cast<uint32_t>(model_library.detail_texture_4096), 1.0f, 1);
    const Vec3 light = grey3(0.8f);
    append_quad_command(r, light, light, light, light, -30.0f, slot_texture(white_slot), 1.0f, 0);
    for (int32_t m = 0; m < 3; ++m) {
        // This sets the ring's radius. A unit value of 0.5 gives (0.5 + 0.5) * 525 = 525, and the
        // values run from 262.5 to 787.5 over the unit range.
        const float f = (unit_of(S(h.seed + m)) + 0.5f) * 525.0f;
        push_matrix();
        translate_matrix(0.0f, 0.0f, -1500.0f * static_cast<float>(m));
        scale_matrix(f, f, -1800.0f);
        // The seed picks one of 20 ring display lists, and consecutive m take consecutive lists.
        call_display_list(model_library.ring_list_ids[(h.seed + m) % 20][0]);
        pop_matrix();
    }
    for (int32_t k = 0; k < 8; ++k) {
        push_turning_layer(h.seed, k);
        // The outlines shrink by 30 per layer, from 900 at k = 0 to 690 at k = 7.
        const float s = 900.0f - 30.0f * static_cast<float>(k);
        scale_matrix(s, s, -1.0f);
        draw_object_trail(&model_library, h.seed + k, h.seed + k);
        pop_matrix();
    }
    // The sign pairs mirror the rings in x and/or y in a cycle of four, so neighbouring rings do
    // not overlap exactly.
    static constexpr float ring_signs[4][2] = {{1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}};
    for (int32_t j = 0; j < 12; ++j) {
        push_turning_layer(h.seed, j);
        // The rings shrink from 750 at j = 0 to about 514.3 at j = 11.
        const float s = 750.0f - 21.428572f * static_cast<float>(j);
        scale_matrix(ring_signs[j % 4][0] * s, ring_signs[j % 4][1] * s, -1.0f);
        call_display_list(point_ring_lists[0]);
        pop_matrix();
    }
}

void draw_tethered_scatter(const Zone& z) {
    // An odd positive seed gives impostors coloured from the zone colour grid. A negative odd seed
    // gives -1 here, so it takes the green-object branch.
    if (z.header.seed % 2 == 1)
        scatter_tethered_impostors(z.maze.zone_colour_grid, z.header.arena_rect);
    else
        scatter_tethered_objects(rgb(Vec3{0.0f, 0.8f, 0.0f}).c, z.header.arena_rect);
}

void draw_kind_dressing(const Zone& z, int32_t kind, bool shown) {
    const ZoneHeader& h = z.header;
    const RectRecord& r = h.arena_rect;
    uint32_t layers[8];
    for (int32_t k = 0; k < 6; ++k)
        layers[k] = slot_texture(dense_interference_slot + 2 * (S(h.seed + k) % interference_pairs));
    layers[6] = slot_texture(thinned_shapes_slot);
    layers[7] = slot_texture(frayed_shapes_slot);
    // All eight layers are drawn only for a shown zone without a maze grid. Otherwise only the
    // first two interference layers are drawn.
    const int32_t layer_count = shown && !h.has_maze_grid ? 8 : 2;
    push_matrix();
    translate_matrix(0.0f, 0.0f, -20.0f);
    draw_layered_quad_stack(h.zone_index, r, world.world_tint, layers, layer_count, slot_texture(white_slot),
                            kind != 3 && h.zone_index != 0);
    // The floor is translated +5 inside the matrix that is still pushed at -20, so it sits at -15
    // and is undone by the pop below.
    if (kind == 5) {
        translate_matrix(0.0f, 0.0f, 5.0f);
        const float centre[2] = {h.arena_centre.x, h.arena_centre.y};
        draw_floor_at_height(centre);
    }
    pop_matrix();
    // Kinds 2, 3, 5 and 6 have no scatter. They get only the quad stack, plus the floor for kind
    // 5.
    switch (kind) {
        case 0: scatter_swaying_doodles(rgb(grey3(0.2f)).c, r); break;
        case 1: {
            // One turn of the stream per decoration cycle of the zone's craft steps.
            const float centre[2] = {0.0f, 0.0f};
            // The orbit is centred on the zone origin with radius 150.
            emit_orbit_particles(z.decoration_step_count, h.decoration_cycle, centre, 150.0f, h.zone_index);
            break;
        }
        case 4:
            scatter_doodle_shrubs(rgb(grey3(0.5f)).c, 100, r, false, false);
            draw_tethered_scatter(z);
            break;
        case 7: scatter_doodle_shrubs(rgb(grey3(0.5f)).c, 500, r, true, false); break;
        case 8: {
            const float* c = z.maze.zone_colour_grid[8877];
            scatter_doodle_shrubs(c, 200, r, true, false);
            draw_tethered_scatter(z);
            break;
        }
        default: break;
    }
}

// ---- Infection mode ------------------------------------------------------------------------

// Quad (a, b) of the 2 x 2 tiling of r, its corners ordered so that the texture is mirrored in
// x for column 1 and in y for row 1.
RectRecord tiling_quad(const RectRecord& r, int32_t a, int32_t b) {
    // Assumes c0 holds the rectangle's minimum x and maximum y. For example, with c0 = (0, 100),
    // width 100 and height 100, quad (1, 0) gives x0 = 100, x1 = 50, top = 100 and bottom = 50
    // after the swap.
    const float w = rect_width(r), hgt = rect_height(r);
    const float xmin = r.c0.x, ymax = r.c0.y;
    float x0 = xmin + static_cast<float>(a) * w / 2.0f, x1 = xmin + static_cast<float>(a + 1) * w / 2.0f;
    float top = ymax - static_cast<float>(b) * hgt / 2.0f, bottom = ymax - static_cast<float>(b + 1) * hgt / 2.0f;
    if (a == 1) std::swap(x0, x1);
    if (b == 1) std::swap(top, bottom);
    // The corner order is c0 (x0, top), c1 (x0, bottom), c2 (x1, top) and c3 (x1, bottom). The
    // swaps above flip the texture through this order.
    RectRecord q;
    q.c0 = Vec2{x0, top};
    q.c1 = Vec2{x0, bottom};
    q.c2 = Vec2{x1, top};
    q.c3 = Vec2{x1, bottom};
    return q;
}

// The four corner colours of a quad.
struct Corners {
    Vec3 k[4];
};
Corners all_corners(Vec3 c) { return Corners{{c, c, c, c}}; }

// quarter_turns < 0: append_quad_command; otherwise the rotated form.
void append_tiling(const RectRecord& r, const Corners& c, float z, uint32_t tex, float s, uint8_t alpha_test,
                   int32_t quarter_turns = -1) {
    // Appends four commands in the order (0,0), (0,1), (1,0), (1,1), all sharing the same corner
    // colours, depth, texture and scale.
    for (int32_t a = 0; a < 2; ++a)
        for (int32_t b = 0; b < 2; ++b) {
            const RectRecord q = tiling_quad(r, a, b);
            if (quarter_turns < 0)
                append_quad_command(q, c.k[0], c.k[1], c.k[2], c.k[3], z, tex, s, alpha_test);
            else
                append_quad_command_rotated(q, c.k[0], c.k[1], c.k[2], c.k[3], z, tex, s, alpha_test,
                                            quarter_turns);
        }
}

// The rectangle's corners c1, c0, c2, c3 (around it) at height z, moved by (dx, dy): the order
// the quad emitters take.
void overlay_corners(const RectRecord& r, float dx, float dy, float z, Vec3 out[4]) {
    // The corners are reordered, not just copied, so that callers can pass p[0]..p[3] directly to
    // the emit_quad family.
    const Vec2 order[4] = {r.c1, r.c0, r.c2, r.c3};
    for (int k = 0; k < 4; ++k) out[k] = Vec3{order[k].x + dx, order[k].y + dy, z};
}

void draw_level_overlay(const Zone& z) {
    const ZoneHeader& h = z.header;
    LevelTexture& lt = model_library.level_texture;
    // GL_BLEND is left disabled on exit, whatever its state was before.
    enable_gl_cap(GL_BLEND);
    // An odd level draws four oriented quads at -120, -110, -100 and -90 on the bare arena rect.
    // An even level queues three effect entries at origin-shifted heights of -65, +85 and +235.
    if (level % 2 == 1) {
        for (int32_t k = 0; k < 4; ++k) {
            Vec3 p[4];
            overlay_corners(h.arena_rect, 0.0f, 0.0f, 10.0f * static_cast<float>(k) - 120.0f, p);
            emit_quad_oriented(k, static_cast<uint32_t>(lt.texture_name_b), p[0], p[1], p[2], p[3],
                               Vec3{0.0f, 0.0f, 0.3f}, 0.4f);
        }
    } else {
        static constexpr struct {
            float dz;
            float colour[3];
            float alpha;
        } slots[3] = {{-65.0f, {1.0f, 1.0f, 1.0f}, 0.5f}, {85.0f, {1.0f, 1.0f, 0.0f}, 0.3f}, {235.0f, {1.0f, 0.0f, 1.0f}, 0.2f}};
        for (const auto& s : slots) {
            Vec3 p[4];
            overlay_corners(h.arena_rect, h.origin[0], h.origin[1], h.origin[2] + s.dz, p);
            // Flattens the corners into x, y, z triples in overlay order, as queue_effect_entry
            // takes a 12-float array.
            float corners[12];
            for (int k = 0; k < 4; ++k) {
                corners[3 * k] = p[k].x;
                corners[3 * k + 1] = p[k].y;
                corners[3 * k + 2] = p[k].z;
            }
            queue_effect_entry(&lt, 2, corners, s.colour, s.alpha, false, 1, 0, 0);
        }
    }
    disable_gl_cap(GL_BLEND);
}

void emit_overflow_sparks(const Zone& z) {
    const Landscape& l = *z.landscape;
    const int32_t count = l.overflow_cell_count;
    // The function returns with no draws when there are no overflow cells or when the zone is
    // re-rolled, so the random stream is left untouched in those cases.
    if (count < 1 || z.rerolled) return;
    const float w = rect_width(l.rect), hgt = rect_height(l.rect);
    for (int32_t n = 0; n < 50; ++n) {
        // Random draws happen in a fixed order for each spark: cell, offset, grey and rise.
        const CellIndex& cell = l.overflow_cells[take_random_int() % count];
        // Cell indices are clamped into the landscape grid before they are placed.
        const int32_t i = std::clamp(cell.i, 0, landscape_side - 1), j = std::clamp(cell.j, 0, landscape_side - 1);
        Vec2 offset;
        make_random_vec2(&offset, 5.0f, true);
        // Cells map onto 1,024 steps across the landscape rect. For example, i = 512 with w =
        // 2,000 gives c0.x + 1,000, plus an offset of up to 5.
        const float x = l.rect.c0.x + static_cast<float>(i) * w / 1024.0f + offset.x;
        const float y = l.rect.c3.y + static_cast<float>(j) * hgt / 1024.0f + offset.y;
        Particle q{};
        reset_particle_record(&q);
        q.alive = 1;
        q.kind = ParticleKind::flicker_object;
        q.spawns_child = 0;
        q.random_turn = 0;
        // The grey is 0.5 r + 0.2, capped at 1.
        const float g = std::min(1.0f, take_random_unit() * 0.5f + 0.2f);
        const float up = take_random_unit() * 5.0f;
        q.position[0] = x;
        q.position[1] = y;
        q.position[2] = z.header.base_height + up;
        q.velocity[0] = q.velocity[1] = 0.0f;
        q.velocity[2] = 15.0f;
        q.life = 1.0f;
        q.decay = 0.05f;
        // The colour test reads q.seed after reset_particle_record. Below 0.1 the spark is pure
        // green; otherwise it takes the grey g.
        const bool green = unit_of(q.seed) < 0.1f;
        q.colour[0] = green ? 0.0f : g;
        q.colour[1] = green ? 1.0f : g;
        q.colour[2] = green ? 0.0f : g;
        spawn_particle(&effect_particles, &q, z.header.zone_index);
    }
}

void draw_islands(const Zone& z) {
    Landscape& l = *z.landscape;
    // The loop starts at 1, so island 0 is never drawn here.
    for (int32_t i = 1; i < l.island_count; ++i) {
        const LandscapeIsland& is = l.islands[i];
        if (is.cleared || l.island_cell_counts[i] > island_list_cell_limit) continue;  // no step clears one
        if (!test_sphere_in_frustum(world_ref, is.centre, is.radius)) continue;
        const float beyond = std::max(0.0f, get_eye_distance(world_ref, is.centre) - 250.0f);
        // lod runs from 1 to 7, so list 0 is never used. At an eye distance of 750, beyond is 500
        // and trunc(2) + 1 gives 3. At 2,000 it gives 7 + 1, capped to 7.
        const int32_t lod = std::min(7, std::clamp(truncate_to_int32(beyond * 0.004f), 0, 7) + 1);
        if (is.dark) {  // no step makes an island dark
            push_shader_state(100 + i % 3, 1, 0.0f, 0.0f);
            push_matrix();
            scale_matrix(1.0f, 1.0f, is.z_scale);  // no step sets it: 1
            call_display_list(static_cast<int32_t>(is.lists[lod]));
            pop_matrix();
            pop_shader_state();
        } else if (i % 5 == 0) {
            push_matrix();
            scale_matrix(1.0f, 1.0f, 20.0f);
            call_display_list(static_cast<int32_t>(is.lists[lod]));
            pop_matrix();
        }
        // The two offset copies are drawn only for an even index or a multiple of 5. For example,
        // island 3 is skipped, while islands 4 and 5 are drawn.
        if (i % 2 != 0 && i % 5 != 0) continue;
        push_shader_state(0, 0, 0.0f, 0.0f);
        // The first copy sits 20 units from the centre along the seed's angle, at -85 and scaled
        // 60 in z.
        const float a = static_cast<float>(is.seed) * seed_angle;
        const Vec2 o{20.0f * std::cos(a), 20.0f * std::sin(a)};
        push_matrix();
        translate_matrix(o.x, o.y, -85.0f);
        scale_matrix(1.0f, 1.0f, 60.0f);
        call_display_list(static_cast<int32_t>(is.lists_b[lod]));
        pop_matrix();
        // The second copy uses the first offset rotated by a seeded angle b (a standard 2D
        // rotation), at -170 with z flipped by -80.
        const float b = unit_of(S(is.seed)) * 6.283f;
        const Vec2 t{o.x * std::cos(b) - o.y * std::sin(b), o.x * std::sin(b) + o.y * std::cos(b)};
        push_matrix();
        translate_matrix(t.x, t.y, -170.0f);
        scale_matrix(1.0f, 1.0f, -80.0f);
        call_display_list(static_cast<int32_t>(is.lists_b[lod]));
        pop_matrix();
        pop_shader_state();
    }
}

// The integer jitter of a stencil layer (32-bit wrapping, division towards zero).
Vec3 layer_jitter(int32_t j, int32_t t, float q, float k) {
    // Sums are taken in 64 bits and then truncated to 32. A zero divisor yields 0. iabs leaves
    // INT_MIN unchanged.
    auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    auto sq = [&](int32_t v) { return wrap(static_cast<int64_t>(v) * v); };
    auto div = [](int32_t a, int32_t b) { return b == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(a) / b); };
    auto iabs = [](int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; };
    // Worked example with j = 2, t = 1, q = 0: A = 3 and B = 1. Then x = 0 + 9 - 1 - 1 = 7, m = 7,
    // n = 0, y = 0 + 49 - 7 - 0 = 42, and z = 49 + 5 - 0 - 1,764 = -1,710. warp_direction then
    // reshapes (7, 42, -1,710) with k.
    const int32_t A = iabs(wrap(static_cast<int64_t>(j) + t));
    const int32_t B = iabs(wrap(static_cast<int64_t>(t) + truncate_to_int32(static_cast<float>(j) * q)));
    const int32_t x = wrap(static_cast<int64_t>(div(B, wrap(int64_t(A) + 1))) + sq(A) - div(A, wrap(int64_t(B) + 1)) - sq(B));
    const int32_t m = iabs(x), n = iabs(truncate_to_int32(static_cast<float>(x) * q));
    const int32_t y = wrap(static_cast<int64_t>(div(n, wrap(int64_t(m) + 1))) + sq(m) - div(m, wrap(int64_t(n) + 1)) - sq(n));
    const int32_t u = iabs(y);
    const int32_t zz = wrap(static_cast<int64_t>(sq(m)) + div(u, wrap(int64_t(m) + 1)) - div(m, wrap(int64_t(u) + 1)) - sq(u));
    Vec3 in{static_cast<float>(x), static_cast<float>(y), static_cast<float>(zz)};
    Vec3 out;
    warp_direction(&out, 1, &in, k);
    return out;
}

void draw_stencil_layers(const Zone& z) {
    const ZoneHeader& h = z.header;
    const int32_t sd = h.seed;
    // A dim zone draws a few lighting-free tiled quads with no jitter. Otherwise the zone draws
    // jittered, tinted pattern quads.
    const bool dim = unit_of(S(sd + 12345)) < 0.33f;
    const int32_t t1 = S(sd + 808) % 5, t2 = S(sd + 909) % 5;
    // A dim zone draws j = 1..3, or only j = 1 when t1 >= 3. A non-dim zone draws 19 layers (j =
    // 1..19) or 7 layers (1, 4, ..., 19).
    const int32_t step = t1 < 3 ? 1 : 3, limit = dim ? 4 : 20;
    static constexpr float layer_colours[5][3] = {{1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 1.0f},
                                                  {1.0f, 0.5f, 0.0f}, {0.3f, 0.3f, 0.3f}};
    enable_gl_cap(GL_BLEND);
    disable_depth_write();
    if (dim) disable_gl_cap(GL_LIGHTING);
    for (int32_t j = 1; j < limit; j += step) {
        const int32_t first = slot_texture(interference_slot + 2 * ((sd + j) % interference_pairs));
        const int32_t second = slot_texture(dense_interference_slot + 2 * ((sd + j) % interference_pairs));
        int32_t t = model_library.detail_texture_4096;
        // t1 = 0 uses the light interference texture and 1 uses the dense one. t1 = 2 alternates
        // between them, taking the dense one on odd j. Values 3 and 4 keep the 4,096 detail
        // texture.
        if (t1 == 0) t = first;
        else if (t1 == 1) t = second;
        else if (t1 == 2) t = j % 2 == 1 ? second : first;
        Vec3 d{};
        if (!dim) {
            const float k = std::fabs(std::sin(unit_of(S(sd + j)) * 6.283f + animation_phase[1] * 6.283f));
            const float q = std::sin(k * 6.283f);
            const Vec3 v = layer_jitter(j, t, q, k);
            // The jitter is scaled by 15 per axis. Its z raises or lowers both the stencil pass
            // and the quad.
            d = Vec3{15.0f * v.x, 15.0f * v.y, 15.0f * v.z};
        }
        const RectRecord layer = move_rect(h.arena_rect, d.x, d.y);
        // The first argument is 1 for j = 1..5, 2 for j = 6..11, 3 for j = 12..17 and 4 for j =
        // 18..19.
        if (dim) record_stencil_pass(4, h.landscape_textures[landscape_cover_slot], layer, d.z);
        else if (t1 < 3) record_stencil_pass((j / 6) % 4 + 1, static_cast<uint32_t>(t), layer, d.z);
        else record_stencil_pass(1, static_cast<uint32_t>(t), layer, d.z);
        // The test is enabled after each stencil pass is recorded and is disabled only once, after
        // the loop.
        enable_gl_cap(GL_STENCIL_TEST);
        const float* c = layer_colours[t2];
        // The seeded colour is drawn at a third of its strength.
        const Vec3 colour{c[0] * 0.333f, c[1] * 0.333f, c[2] * 0.333f};
        Vec3 p[4];
        // Each layer's quad sits 2 j above its jittered height, so later layers stack higher.
        overlay_corners(layer, 0.0f, 0.0f, d.z + 2.0f * static_cast<float>(j), p);
        if (dim) {
            push_shader_state(700 + sd % 3, 1, 0.0f, 0.0f);
            emit_quad_tiled(j % 4, static_cast<uint32_t>(model_library.level_texture.texture_name_a), p[0], p[1],
                            p[2], p[3], Vec3{1.0f, 1.0f, 1.0f}, Vec2{3.33f, 3.33f});
        } else {
            push_shader_state(310 + sd % 3, 1, 0.0f, 0.0f);
            emit_quad(h.landscape_textures[landscape_pattern_slot], p[0], p[1], p[2], p[3], colour, 0.5f);
        }
        pop_shader_state();
    }
    // Lighting is re-enabled only for a dim zone, and then unconditionally. The closing pass below
    // uses zeros over the arena rect, as draw_phantom_surface also does.
    if (dim) enable_gl_cap(GL_LIGHTING);
    disable_gl_cap(GL_BLEND);
    disable_gl_cap(GL_STENCIL_TEST);
    enable_depth_write();
    record_stencil_pass(0, 0, h.arena_rect, 0.0f);
}

Corners surface_palette(int32_t sd) {
    static constexpr float palette[5][4][3] = {
        {{0.6f, 0.6f, 0.6f}, {0.3f, 0.3f, 0.3f}, {0.4f, 0.4f, 0.4f}, {0.6f, 0.6f, 0.6f}},
        {{0.0666f, 0.0666f, 0.0666f}, {0.0666f, 0.0666f, 0.0666f}, {0.0666f, 0.0666f, 0.0666f}, {0.0666f, 0.0666f, 0.0666f}},
        {{0.05f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, {0.15f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.05f}, {0.0f, 0.0f, 0.1f}, {0.0f, 0.0f, 0.15f}, {0.0f, 0.0f, 0.2f}},
        {{0.0f, 0.05f, 0.0f}, {0.0f, 0.1f, 0.0f}, {0.0f, 0.15f, 0.0f}, {0.0f, 0.2f, 0.0f}}};
    // f lies in [1, 1.2] and pulses with animation_phase[1]. Channels scale by f and are capped at
    // 1, so row 0's 0.6 becomes at most 0.72.
    const float f = std::fabs(std::sin(unit_of(sd) * 6.283f + animation_phase[1] * 6.283f)) * 0.2f + 1.0f;
    // The seed picks one of five rows: grey, near-black, or a red, blue or green ramp.
    const auto& row = palette[S(sd + 76234) % 5];
    Vec3 p[4];
    for (int n = 0; n < 4; ++n)
        p[n] = Vec3{std::min(1.0f, row[n][0] * f), std::min(1.0f, row[n][1] * f), std::min(1.0f, row[n][2] * f)};
    return Corners{{p[0], p[2], p[1], p[3]}};  // passed P1, P3, P2, P4
}

// Uses the kept-shore texture turned by the header's mask_overlay_orientation, at full alpha.
void oriented_quad(const ZoneHeader& h, const RectRecord& r, float z, Vec3 colour) {
    Vec3 p[4];
    overlay_corners(r, 0.0f, 0.0f, z, p);
    emit_quad_oriented(h.mask_overlay_orientation, h.landscape_textures[landscape_kept_shore_slot], p[0], p[1], p[2],
                       p[3], colour, 1.0f);
}

void draw_phantom_surface(const Zone& z) {
    const ZoneHeader& h = z.header;
    const int32_t sd = h.seed;
    const RectRecord& r = h.arena_rect;
    // The cover texture is recorded as a stencil at -50, and the palette and shore quads below are
    // drawn with the stencil test enabled.
    record_stencil_pass(h.mask_overlay_orientation, h.landscape_textures[landscape_cover_slot], r, -50.0f);
    enable_gl_cap(GL_STENCIL_TEST);
    const Corners palette = surface_palette(sd);
    const uint32_t wave = slot_texture(wave_slot);
    // A unit value of at least 0.25 gives one unblended tiling at scale 1. Otherwise each cell
    // gets a palette quad at -50 and a light grey quad at -55, both at scale 2 with the alpha
    // test.
    if (unit_of(S(sd % 13 + sd % 7)) >= 0.25f) {
        append_tiling(r, palette, -50.0f, wave, 1.0f, 0);
    } else {
        // Each cell's palette quad, then its light grey one below it.
        const Corners grey = all_corners(grey3(0.8f));
        for (int32_t a = 0; a < 2; ++a)
            for (int32_t b = 0; b < 2; ++b) {
                const RectRecord q = tiling_quad(r, a, b);
                append_quad_command(q, palette.k[0], palette.k[1], palette.k[2], palette.k[3], -50.0f, wave, 2.0f, 1);
                append_quad_command(q, grey.k[0], grey.k[1], grey.k[2], grey.k[3], -55.0f, wave, 2.0f, 1);
            }
    }
    // Three shore quads follow: dark at -45, light shifted 3.33 along the seed angle e at -48, and
    // mid grey shifted along g at -54. The rect from the g shift is reused by the loop below.
    oriented_quad(h, r, -45.0f, grey3(0.2f));
    const float e = static_cast<float>(sd) * seed_angle + animation_phase[1] * 6.283f;
    oriented_quad(h, move_rect(r, 3.33f * std::cos(e), 3.33f * std::sin(e)), -48.0f, grey3(0.8f));
    float g = unit_of(S(sd)) * 6.283f;
    // A second seeded draw reverses the direction g turns with the animation phase.
    if (unit_of(S(sd + S(sd))) > 0.5f) g = -g;
    g += animation_phase[1] * 6.283f;
    const RectRecord moved = move_rect(r, 3.33f * std::cos(g), 3.33f * std::sin(g));
    oriented_quad(h, moved, -54.0f, grey3(0.4f));
    disable_gl_cap(GL_STENCIL_TEST);
    record_stencil_pass(0, 0, r, 0.0f);
    // Eight quads go on the g-shifted rect, alternating black and white, from -60 down in steps of
    // 8 to -116.
    float k_value = 0.0f, height = -60.0f;
    for (int32_t m = 0; m < 4; ++m)
        for (int32_t n = 0; n < 2; ++n) {
            // k_value grows 0, 0.8, ..., 5.6. At phase 0, k = 0.8 gives gk ≈ 0.894 + 0.8 ≈ 1.694,
            // and k = 0 always gives 0.
            const float gk = std::sqrt(k_value) + k_value + animation_phase[1] * k_value;
            push_shader_state(500 + (sd + m) % 4, 1, gk, gk * gk + gk);
            oriented_quad(h, moved, height, grey3(n == 0 ? 0.0f : 1.0f));
            pop_shader_state();
            k_value += 0.8f;
            height -= 8.0f;
        }
}

void draw_deep_surface(const Zone& z) {
    const RectRecord& r = z.header.arena_rect;
    Corners palette = surface_palette(z.header.seed);
    const uint32_t field = static_cast<uint32_t>(model_library.field_texture_4096);
    // The first tiling covers the arena at -800. The second covers a rect grown by 300 at -820,
    // with colours at 0.3 of the first.
    for (int32_t p = 0; p < 2; ++p) {
        append_tiling(p == 0 ? r : grow_rect(r, 300.0f), palette, -800.0f - 20.0f * static_cast<float>(p), field,
                      0.5f, 1);
        // This dimming also runs after the last pass, so the palette ends at 0.09 of its start.
        // For example, 0.6 becomes 0.054.
        for (Vec3& c : palette.k) c = Vec3{c.x * 0.3f, c.y * 0.3f, c.z * 0.3f};
    }
    // The red channel is forced to 0.6 for the deepest tiling at -1200, at scale 2.2.
    for (Vec3& c : palette.k) c.x = 0.6f;
    append_tiling(grow_rect(r, 300.0f), palette, -1200.0f, field, 2.2f, 1);
}

void draw_fading_stack(const Zone& z) {
    const ZoneHeader& h = z.header;
    // base is 300, 301 or 302 by seed, so the first layers can share a program with the later
    // ones.
    const int32_t base = 300 + h.seed % 3;
    auto layer = [&](int32_t i, int32_t program, uint32_t tex, float g) {
        push_shader_state(program, 1, 0.0f, 0.0f);
        Vec3 p[4];
        overlay_corners(h.arena_rect, 0.0f, 0.0f, -45.0f - 5.0f * static_cast<float>(i), p);
        emit_quad_oriented(0, tex, p[0], p[1], p[2], p[3], grey3(g), 1.0f);
        pop_shader_state();
    };
    const uint32_t shore = h.landscape_textures[landscape_shore_slot];
    const uint32_t kept_shore = h.landscape_textures[landscape_kept_shore_slot];
    if (z.rerolled) {
        for (int32_t i = 0; i < 36; ++i) {
            // A re-rolled zone has 36 layers: 0..7 on the shore texture with base, 8..27 on kept
            // shore with 301, and 28..35 with 302. Grey falls by 1/72 from 0.5 to about 0.014 at i
            // = 35, 220 below the top at -45.
            const int32_t program = i < 8 ? base : i < 28 ? 301 : 302;
            layer(i, program, i < 8 ? shore : kept_shore, 0.5f - static_cast<float>(i) * 0.013888889f);
        }
    } else {
        // Otherwise the zone has eight shore layers, grey from 0.5 down to 0.0625 at -80.
        for (int32_t i = 0; i < 8; ++i) layer(i, base, shore, 0.5f - static_cast<float>(i) * 0.0625f);
    }
}

void draw_backdrop(const Zone& z) {
    const ZoneHeader& h = z.header;
    const int32_t sd = h.seed;
    // An even seed uses program 402, and odd or negative odd seeds use 401.
    push_shader_state(sd % 2 == 0 ? 402 : 401, 1, 0.0f, 0.0f);
    const float s = std::sin(unit_of(sd) * 6.283f + animation_phase[2] * 6.283f);
    set_gl_color(0.0f, 0.0f, 0.0f);
    push_matrix();
    // The depth follows a seeded value: 300 plus S(sd + 1) times a small factor, downwards.
    translate_matrix(0.0f, 0.0f, -(static_cast<float>(S(sd + 1)) * 0.010162664f + 300.0f));
    rotate_matrix(3.0f * s, 0.0f, 0.0f, 1.0f);
    // s swings in [-1, 1], so the black quad overhangs the arena by between -250 and 750 per axis
    // while it rocks up to 3 degrees.
    scale_matrix(rect_width(h.arena_rect) + 500.0f * s + 250.0f, rect_height(h.arena_rect) + 500.0f * s + 250.0f,
                 1.0f);
    call_display_list(unit_quad_list[0]);
    pop_matrix();
    pop_shader_state();
}

void draw_red_layers(const Zone& z) {
    const ZoneHeader& h = z.header;
    const int32_t sd = h.seed;
    disable_depth_write();
    // Depth writes are off for both tilings and are turned back on afterwards. An even level uses
    // program 201, otherwise 202.
    push_shader_state(level % 2 == 0 ? 201 : 202, 1, 0.0f, 0.0f);
    // Both tilings are pushed up to 300 away from the arena, each along its own seeded angle.
    const float reach = unit_of(S(sd + 808)) * 300.0f;
    for (int32_t t = 0; t < 2; ++t) {
        const float a = unit_of(S(sd + t)) * 6.283f;
        const RectRecord r = move_rect(h.arena_rect, reach * std::cos(a), reach * std::sin(a));
        // Layer t sits at -160 + 10 t with texture scale t, so t = 0 uses scale 0. The rotated
        // emitter is used with one quarter turn.
        append_tiling(r, all_corners(Vec3{1.0f, 0.0f, 0.0f}), 10.0f * static_cast<float>(t) - 160.0f,
                      static_cast<uint32_t>(model_library.level_texture.texture_name_a), static_cast<float>(t), 1, 1);
    }
    pop_shader_state();
    enable_depth_write();
}

}  // namespace

void draw_infection_dressing(Zone* zone) {
    const Zone& z = *zone;
    const ZoneHeader& h = z.header;
    // Zones without a landscape draw no infection dressing at all.
    if (!z.landscape) return;
    // The calls run back to front. Each helper restores the blend, stencil, depth-write and
    // lighting state it changes before the next helper starts.
    draw_level_overlay(z);
    emit_overflow_sparks(z);
    const uint32_t field = static_cast<uint32_t>(model_library.field_texture_4096);
    append_tiling(h.arena_rect, all_corners(grey3(1.0f)), -15.0f, field, 0.75f, 1);
    append_tiling(grow_rect(h.arena_rect, 200.0f), all_corners(grey3(0.3f)), -25.0f, field, 0.75f, 1);
    // Islands are drawn only when the zone has neither a maze grid nor a landscape variant.
    if (!h.has_maze_grid && !h.landscape_variant) draw_islands(z);
    Vec3 p[4];
    overlay_corners(h.arena_rect, 0.0f, 0.0f, -40.0f, p);
    // A black cover quad at -40 lies between the islands and the stencil layers.
    emit_quad(h.landscape_textures[landscape_cover_slot], p[0], p[1], p[2], p[3], Vec3{}, 1.0f);
    draw_stencil_layers(z);
    // A zone with a mask overlay gets the stencilled phantom surface. Otherwise it gets the deep
    // tilings from -800 to -1200.
    if (h.mask_overlay)
        draw_phantom_surface(z);
    else
        draw_deep_surface(z);
    // The fading shore stack is skipped for maze-grid zones.
    if (!h.has_maze_grid) draw_fading_stack(z);
    draw_backdrop(z);
    draw_red_layers(z);
}

void draw_zone_dressing(Zone* zone, bool shown) {
    const ZoneHeader& h = zone->header;
    // The decoration count of the zone's craft steps starts again once it passes the cycle.
    if (zone->decoration_step_count > h.decoration_cycle) zone->decoration_step_count = 0;
    // In goal mode the ground is drawn as well as any kind dressing below, so both can stack.
    if (h.has_landscape && game_mode == GameMode::goal) draw_goal_mode_ground(*zone);
    // The kind is resolved here, after the decoration counter reset above, which
    // draw_kind_dressing's orbit stream reads.
    const int32_t kind = game_mode == GameMode::infection ? infection_dressing_kind : h.decoration_kind;
    // Kinds outside 0..8, other than 100, draw nothing. Kinds 0..8 also need has_landscape, while
    // the infection path checks the landscape pointer instead.
    if (kind == infection_dressing_kind)
        draw_infection_dressing(zone);
    else if (kind >= 0 && kind <= 8 && h.has_landscape)
        draw_kind_dressing(*zone, kind, shown);
}
