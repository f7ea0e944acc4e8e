// The maze list build: the order of its steps, the cached bridge lists, the bridge bodies and
// the pair connectors.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/quad_list.h"
#include "math/float_convert.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/model_library.h"
#include "models/composites/composite_draw.h"
#include "models/object_library.h"
#include "models/shapes/shape_library.h"
#include "platform/platform.h"
#include "scene/maze_build_steps.h"
#include "scene/zone_maze_build.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone_recipes.h"

// Four per-bridge corner tables, zeroed by clear_bridge_corner_tables during the build before the
// body lists.
Vec3 bridge_corner_tables[4][bridge_capacity];

// Allocates one GL list name into *slot and opens it for recording; it is paired with
// close_maze_list.
void open_maze_list(int32_t* slot) {
    *slot = static_cast<int32_t>(glGenLists(1));
    open_guarded_list(static_cast<uint32_t>(*slot));
}

void close_maze_list() {
    close_guarded_list();
}

// Maps a point to one of the 100 by 100 zone colour entries. x from -ex to ex becomes rows 0 to
// 99, y becomes the column, and both are clamped at the edges. The point (0, 0) reads row 50,
// column 50.
const float* arena_grid_colour(const MazeGraph& maze, Vec2 p) {
    const float ex = rect_width(maze.arena), ey = rect_height(maze.arena);
    const auto factor = [](float v) { return std::clamp(truncate_to_int32(v * 100.0f), 0, 99); };
    const int32_t row = factor((p.x + ex) / (2.0f * ex)), column = factor((p.y + ey) / (2.0f * ey));
    return maze.zone_colour_grid[row * 100 + column];
}

// The colour is set from the point's grid entry before the vertex is emitted, so colour follows
// position.
void grid_vertex(const MazeGraph& maze, Vec2 p, float z) {
    const float* c = arena_grid_colour(maze, p);
    set_gl_color(c[0], c[1], c[2]);
    glVertex3f(p.x, p.y, z);
}

// Two random draws pick the row and column, each taken modulo 100.
Vec3 take_random_grid_colour(const MazeGraph& maze) {
    const int32_t d = take_random_int(), r = take_random_int();
    const float* c = maze.zone_colour_grid[(d % 100) * 100 + r % 100];
    return Vec3{c[0], c[1], c[2]};
}

// Returns texture 0 when the maze has no zone.
uint32_t read_zone_texture(const MazeGraph& maze) {
    const Zone* zone = maze_zone(maze);
    return zone ? zone->header.landscape_textures[landscape_cover_slot] : 0;
}

void clear_bridge_corner_tables() { std::memset(bridge_corner_tables, 0, sizeof bridge_corner_tables); }

namespace {

// Bridge i's centre line: M0, M1 (the mid points of the two lines' starts and ends), its
// direction, length, unit direction, left normal and middle.
struct CentreLine {
    Vec2 m0, m1, d;
    float length;
    Vec2 u, n, middle;
};

// Each end is the middle of the two outline lines. u is d normalized, and n is u turned a quarter
// turn: u = (1, 0) gives n = (0, 1).
CentreLine centre_line(const MazeGraph& maze, int32_t i) {
    const OutlineSegment& a = maze.lines_a[i];
    const OutlineSegment& b = maze.lines_b[i];
    CentreLine c{};
    c.m0 = midpoint2(a.start, b.start);
    c.m1 = midpoint2(a.end, b.end);
    c.d = sub_vec2(c.m1, c.m0);
    c.length = measure_length2(c.d);
    c.u = c.d;
    normalize_vec2(&c.u);
    c.n = Vec2{-c.u.y, c.u.x};
    c.middle = add_vec2(c.m0, scale_vec2(c.d, 0.5f));
    return c;
}

constexpr Vec3 white{1.0f, 1.0f, 1.0f};

// ---- Cached lists -------------------------------------------------------------------------

void compile_cached_list(const MazeGraph& maze, int32_t i) {
    const MazeSettings& s = maze.settings;
    const Zone* zone = maze_zone(maze);
    const Landscape* land = zone ? zone->landscape : nullptr;
    const uint32_t zone_texture = read_zone_texture(maze);
    const OutlineSegment& a = maze.lines_a[i];
    const OutlineSegment& b = maze.lines_b[i];
    const Bridge& br = maze.bridges[i];
    const int32_t seed = br.seed;
    const float o = s.hub_helix_top;
    // When the two lines run opposite ways, a's start is matched with b's end, so each midpoint
    // lies across the bridge.
    const Vec2 p_end = br.same_direction ? midpoint2(a.start, b.start) : midpoint2(a.start, b.end);
    const Vec2 q_end = br.same_direction ? midpoint2(a.end, b.end) : midpoint2(a.end, b.start);
    const float span = measure_distance2(q_end, p_end);
    // The step count grows with the square root of the span: a span of 900 gives trunc(30 * 1.333)
    // = 39 steps. Spans too short for one step compile nothing.
    const int32_t c = truncate_to_int32(std::sqrt(span) * 1.333f);
    if (c < 1) return;
    // f is one step as a fraction of the span and e its length. e also sizes each walk and tile,
    // so the tiles follow the steps.
    const float f = 1.0f / static_cast<float>(c), e = span / static_cast<float>(c);
    const int32_t textures = land ? land->island_texture_count : 0;
    const auto island_texture = [&](int32_t k) {
        // Island textures are cycled by seed plus step. A landscape without any falls back to the
        // zone's cover texture.
        return textures > 0 ? land->island_textures[k % textures] : zone_texture;
    };
    float x = 0.0f;
    // Samples sit at fractions 0, 1/c, up to (c - 1)/c, so the last one stops one step short of
    // q_end.
    for (int32_t m = 0; m < c; ++m, x += f) {
        float z = o;
        // The height is the hub helix top, or a random multiple of it when the seed's draw is
        // below 0.66.
        if (unit_from_draw(seed) < 0.66f) z = o * (0.33f + static_cast<float>(take_random_int()) * 1.33f * k_random_unit);
        const Vec2 p = add_vec2(p_end, scale_vec2(sub_vec2(q_end, p_end), x));
        // The walk variant is chosen by bridge and step, each offset by the seed, from table 6's
        // seven-by-twenty lists.
        const int32_t walk = model_library.lattice_walk_lists[6][(i + seed) % 7][(m + seed) % 20];
        push_matrix();
        translate_matrix(p.x, p.y, z);
        scale_matrix(e, e, 20.0f);
        glLineWidth(2.0f);
        set_gl_color(0.2f, 0.2f, 0.2f);
        call_display_list(walk);
        glLineWidth(1.0f);
        pop_matrix();
        Vec3 grey;
        // The second copy is shifted by 2 on every axis and drawn in a random grey whose range
        // reaches higher on even bridges.
        make_random_grey(&grey, 0.0f, i % 2 == 0 ? 1.0f : 0.33f);
        set_colour(grey);
        push_matrix();
        translate_matrix(p.x + 2.0f, p.y + 2.0f, z + 2.0f);
        scale_matrix(e, e, 20.0f);
        call_display_list(walk);
        pop_matrix();
        // A tile turned by a random angle, its corners at jittered heights.
        RectRecord tile;
        make_square_around(&tile, Vec2{}, e);
        Vec2 pair;
        rotate_rect(&tile, make_random_signed_value(&pair, 1.0f, false) * k_full_turn);
        Vec2* corners[4] = {&tile.c0, &tile.c1, &tile.c2, &tile.c3};
        for (Vec2* k : corners) *k = add_vec2(*k, p);
        float heights[4];
        // The corner heights are drawn in the order 2, 0, 1, 3, which fixes which draw from the
        // random stream goes to which corner.
        for (int k : {2, 0, 1, 3}) heights[k] = z - 10.0f + make_random_signed_value(&pair, 20.0f, true);
        const int32_t t1 = island_texture(seed + m), t2 = island_texture(seed + m + 1);
        Vec3 colour{};
        // Only lines with i % 3 of 1 or 2 reach here, because build_cached_bridge_lists skips
        // multiples of three. i % 3 == 1 tints blue and the rest green.
        if (i % 3 == 1) colour.z = make_random_signed_value(&pair, 0.5f, false);
        else colour.y = make_random_signed_value(&pair, 1.0f, false);
        // The low two bits of the second texture choose the quad's orientation.
        emit_quad_oriented(t2 & 3, static_cast<uint32_t>(t1), at_height(tile.c0, heights[0]),
                           at_height(tile.c2, heights[2]), at_height(tile.c3, heights[3]),
                           at_height(tile.c1, heights[1]), colour, 1.0f);
        if (m % 2 == 0) {  // a standing card
            // Each card stands 30 units from the step point at a random angle. It runs from the
            // ground up to a jittered height and cycles the field textures of the interference
            // pairs.
            const float angle = make_random_signed_value(&pair, k_full_turn, false);
            const Vec2 e2{p.x + 30.0f * std::cos(angle), p.y + 30.0f * std::sin(angle)};
            const float h = z - 10.0f + make_random_signed_value(&pair, 20.0f, true);
            Vec3 card;
            make_random_grey(&card, 0.2f, 0.7f);
            const uint32_t field = slot_texture(interference_slot + 2 * ((m + i) % interference_pairs));
            emit_quad_oriented(m % 4, field, at_height(e2, h), at_height(p, h), at_height(p, 0.0f),
                               at_height(e2, 0.0f), card, 1.0f);
        }
    }
}

// ---- Bodies -------------------------------------------------------------------------------

struct BodyContext {
    // Per-bridge state shared by the body helpers. seed and c change for each bridge; the rest
    // stays fixed for the whole build.
    const MazeGraph* maze;
    CentreLine c;
    int32_t seed;
    // t is the deck height and o the hub helix top, both copied from the settings by
    // build_bridge_body_lists.
    float t, o;
};

// The centre-line quad from the body base up to the deck top, moved along n by `offset`.
void centre_quad(const BodyContext& b, float offset, Vec3* q) {
    const Vec2 shift = scale_vec2(b.c.n, offset);
    const Vec2 m0 = add_vec2(b.c.m0, shift), m1 = add_vec2(b.c.m1, shift);
    q[0] = at_height(m0, b.o - 10.0f);
    q[1] = at_height(m1, b.o - 10.0f);
    q[2] = at_height(m1, b.t);
    q[3] = at_height(m0, b.t);
}

// A window quad in the wave texture along the centre line, with its pattern fixed by the bridge
// seed.
void emit_centre_window(const BodyContext& b) {
    Vec3 q[4];
    centre_quad(b, 0.0f, q);
    emit_quad_seeded_window(seeded_value, slot_texture(wave_slot), q[0], q[1], q[2], q[3], 0.02f, b.seed, black3, 1.0f);
}

void emit_slab(const BodyContext& b, float offset, uint32_t tex, Vec3 colour) {
    Vec3 q[4];
    centre_quad(b, offset, q);
    emit_quad(tex, q[0], q[1], q[2], q[3], colour, 1.0f);
}

template <class Contents>
void panel_frame(const BodyContext& b, float side, Contents contents) {
    Vec3 axis;
    float angle;
    Matrix3 work;
    compose_quarter_turn_axis_angle(&work, &axis, &angle, b.c.u);
    push_matrix();
    translate_matrix(b.c.middle.x + side * b.c.n.x, b.c.middle.y + side * b.c.n.y, (b.o - b.t) / 2.0f + b.t);
    rotate_matrix(angle * k_radians_to_degrees, axis.x, axis.y, axis.z);
    scale_matrix(b.c.length, b.o - b.t, 1.0f);
    contents();
    pop_matrix();
}

// Draws one library trail with fixed settings. Only key, start and the optional line colour vary,
// and the bounds it returns are discarded.
void walk(int32_t key, Vec2 start, bool colour_line = false, Vec3 line_colour = black3) {
    RectRecord bounds;
    const TrailWalk trail{50, 3, 0.02f, false, key, true, start, false, 1, false, colour_line, line_colour};
    draw_object_trail_path(&model_library, trail, &bounds);
}

// Scatters library objects seeded one past the bridge seed.
void scatter(int32_t seed) { draw_object_scatter(&model_library, 100, 1, 3, 0.02f, seed + 1); }

// A start point made from two seeded values at seed + j and seed + j + 1, each halved. Callers
// step j by two, so different starts use different seeds.
Vec2 seeded_start(int32_t seed, int32_t j) {
    return Vec2{0.5f * seeded_unit_value(&model_library, static_cast<uint32_t>(seed + j), 1),
                0.5f * seeded_unit_value(&model_library, static_cast<uint32_t>(seed + j + 1), 1)};
}

void draw_body_slabs(const BodyContext& b, int32_t pass) {
    const int32_t s = b.seed;
    // Any pair's speckled twin and field, and those of every second pair.
    const int32_t pair = s % interference_pairs, even_pair = 2 * (s % (interference_pairs / 2));
    const uint32_t pair_a = slot_texture(interference_slot + 2 * pair + 1),
                   pair_b = slot_texture(interference_slot + 2 * even_pair + 1);
    const uint32_t close_a = slot_texture(interference_slot + 2 * pair),
                   close_b = slot_texture(interference_slot + 2 * even_pair);
    for (float side : {1.0f, -1.0f}) {
        // The positive side starts at 0 and the negative at -2.5, so the two stacks never share an
        // offset. Pass 0 lays 0, 2.5, 5 and 7.5 on one side and -2.5, -5, -7.5 and -10 on the
        // other, each with both textures.
        const float first = side > 0.0f ? 0.0f : -2.5f;
        if (pass == 0) {
            for (int k = 0; k < 3; ++k) {
                const float offset = first + side * 2.5f * static_cast<float>(k);
                emit_slab(b, offset, pair_a, black3);
                emit_slab(b, offset, pair_b, black3);
            }
            emit_slab(b, first + side * 7.5f, close_a, black3);
            emit_slab(b, first + side * 7.5f, close_b, black3);
        } else {
            // Pass 1 keeps only the innermost slab on each side, at 0 and -2.5, in the close
            // textures.
            emit_slab(b, first, close_a, black3);
            emit_slab(b, first, close_b, black3);
        }
    }
}

// Kinds 1 to 6 choose the body's look. Only kind 3 uses pass, so every other kind compiles the
// same calls into both lists, and any other kind compiles an empty list.
void draw_body_kind(const BodyContext& b, int32_t kind, int32_t pass, uint32_t zone_texture) {
    const int32_t s = b.seed;
    switch (kind) {
        case 1:
        case 4:
            emit_centre_window(b);
            panel_frame(b, 3.0f, [&] {
                set_gl_color(world.world_tint[0], world.world_tint[1], world.world_tint[2]);
                walk(s + 303, Vec2{0.5f, 0.5f});
                set_gl_color(0.8f, 0.8f, 0.8f);
                walk(s + (kind == 1 ? 404 : 808), Vec2{-0.5f, 0.5f});
                // Kind 4 uses other walk keys and adds a white scatter on both panels.
                if (kind == 4) set_colour(white), scatter(s);
            });
            panel_frame(b, -3.0f, [&] {
                set_gl_color(world.fog_colour[0], world.fog_colour[1], world.fog_colour[2]);
                walk(s + (kind == 1 ? 505 : 123), Vec2{0.5f, -0.5f});
                set_colour(black3);
                walk(s + (kind == 1 ? 606 : 456), Vec2{-0.5f, -0.5f});
                if (kind == 4) set_colour(white), scatter(s);
            });
            break;
        case 2: emit_centre_window(b); break;
        case 3: draw_body_slabs(b, pass); break;
        case 5:
            emit_centre_window(b);
            // Kind 5 uses a single panel on the centre line, with three walks from seeded starts.
            panel_frame(b, 0.0f, [&] {
                set_colour(black3);
                walk(s + 303, seeded_start(s, 0));
                walk(s + 808, seeded_start(s, 2));
                walk(s + 909, seeded_start(s, 4));
            });
            break;
        case 6: {
            // Kind 6 is forced for paired bridges. It stacks three zone-texture slabs at 0, -2.5
            // and -5 in black, white and black, then draws five walks whose line greys come from
            // greys.
            emit_slab(b, 0.0f, zone_texture, black3);
            emit_slab(b, -2.5f, zone_texture, white);
            emit_slab(b, -5.0f, zone_texture, black3);
            static const int32_t keys[5] = {303, 808, 909, 1909, 2909};
            static const float greys[5] = {0.0f, 0.1f, 0.2f, 0.0f, 0.2f};
            panel_frame(b, 0.0f, [&] {
                set_colour(black3);
                for (int k = 0; k < 5; ++k)
                    walk(s + keys[k], seeded_start(s, 2 * k), true, Vec3{greys[k], greys[k], greys[k]});
            });
            break;
        }
        default: break;
    }
}

// Lays 25 diamond tiles at fractions 0.02, 0.06 up to 0.98, the middles of 25 equal parts of the
// centre line. Each diamond reaches 1.3 half widths to each side, 2% of the length back, and a
// random length forward. Each is stacked three times from o - 10 downward in steps of 1.5, with
// shrinking window sizes and darkening greys.
void lay_diamond_tiles(const BodyContext& b) {
    const float w = b.maze->half_width;
    float x = 0.02f;
    for (int32_t k = 0; k < 25; ++k, x += 0.04f) {
        const Vec2 p = add_vec2(b.c.m0, scale_vec2(b.c.d, x));
        Vec2 pair;
        make_random_signed_value(&pair, k_full_turn, false);
        const float l = 0.02f * b.c.length + make_random_signed_value(&pair, 0.01f * b.c.length, false);
        const Vec2 corners[4] = {add_vec2(p, scale_vec2(b.c.u, l)), add_vec2(p, scale_vec2(b.c.n, 1.3f * w)),
                                 sub_vec2(p, scale_vec2(b.c.u, 0.02f * b.c.length)),
                                 sub_vec2(p, scale_vec2(b.c.n, 1.3f * w))};
        static const float windows[3] = {1.5f, 0.7f, 0.3f};
        static const float greys[3] = {0.4f, 0.2f, 0.0f};
        float z = b.o - 10.0f;
        for (int layer = 0; layer < 3; ++layer, z -= 1.5f) {
            // Each layer takes two draws: one seeds the window, the other picks the pair texture.
            const int32_t window_seed = take_random_int();
            const int32_t r = take_random_int();
            const float g = greys[layer];
            emit_quad_seeded_window(seeded_value, small_slot_texture(interference_slot + 2 * (r % interference_pairs)),
                                    at_height(corners[0], z), at_height(corners[1], z), at_height(corners[2], z),
                                    at_height(corners[3], z), windows[layer], window_seed, Vec3{g, g, g}, 1.0f);
        }
    }
}

// ---- Pair connectors ------------------------------------------------------------------------

void compile_pair_connector(MazeGraph* maze, int32_t i, int32_t* slot) {
    const MazeSettings& s = maze->settings;
    const float o = s.hub_helix_top;
    Bridge& br = maze->bridges[i];
    const int32_t j = br.partner;
    const auto ends = [&](int32_t k, Vec2* e, Vec2* st) {
        *e = midpoint2(maze->lines_a[k].end, maze->lines_b[k].end);
        *st = midpoint2(maze->lines_a[k].start, maze->lines_b[k].start);
    };
    Vec2 e, st, e2, st2;
    ends(i, &e, &st);
    ends(j, &e2, &st2);
    const Vec2 along = sub_vec2(e, st);
    Vec2 far_e, far_s;
    // Compares how far along i's direction the partner's end and start lie, measured from i's end.
    // Whichever lies further along is paired with i's end, so far_e and far_s lie on the same
    // sides as e and st.
    if (dot2(sub_vec2(e2, e), along) > dot2(sub_vec2(st2, e), along)) {
        far_e = midpoint2(e, e2), far_s = midpoint2(st, st2);
    } else {
        far_e = midpoint2(e, st2), far_s = midpoint2(st, e2);
    }
    const Vec2 quad[4] = {e, st, far_s, far_e};
    const uint32_t zone_texture = read_zone_texture(*maze);
    const uint32_t detail = static_cast<uint32_t>(model_library.detail_texture_4096);
    open_maze_list(slot);
    // Layers start 20 above the hub helix top, and each one lowers the next by 5, so the five
    // layers sit at o + 20, o + 15, o + 10, o + 5 and o.
    float z = o + 20.0f;
    const auto layer = [&](uint32_t tex, Vec3 colour, bool rotated) {
        // A rotated layer starts from the second corner, which turns its texture a quarter
        // relative to the others.
        const int r = rotated ? 1 : 0;
        emit_quad(tex, at_height(quad[r % 4], z), at_height(quad[(r + 1) % 4], z), at_height(quad[(r + 2) % 4], z),
                  at_height(quad[(r + 3) % 4], z), colour, 1.0f);
        z -= 5.0f;
    };
    layer(zone_texture, black3, false);
    layer(zone_texture, white, false);
    layer(zone_texture, black3, false);
    layer(detail, black3, false);
    Vec3 primary;
    pick_primary_colour(&primary);
    layer(detail, primary, true);
    // The axle along the bridge's own centre.
    Vec2 across{-(e.y - st.y), e.x - st.x};
    normalize_vec2(&across);
    Vec3 axis;
    float angle;
    Matrix3 work;
    compose_quarter_turn_axis_angle(&work, &axis, &angle, across);
    const Vec2 mid = midpoint2(e, st);
    push_matrix();
    translate_matrix(mid.x, mid.y, o - 10.0f);
    rotate_matrix(angle * k_radians_to_degrees, axis.x, axis.y, axis.z);
    // The axle is 50 wide and as long as the end-to-start distance. The scales after it compound,
    // so the clusters are 60 wide at half length and the prisms 9 wide.
    scale_matrix(50.0f, 50.0f, measure_distance2(e, st));
    call_display_list(band_cylinder_lods_d[4]);
    scale_matrix(1.2f, 1.2f, 0.5f);
    const int32_t cluster = model_library.spiral_cluster_list_ids[37 / 8][37 % 8];
    call_display_list(cluster);
    // Flipping z draws the mirror image of the previous call through the axle's middle.
    scale_matrix(1.0f, 1.0f, -1.0f);
    call_display_list(cluster);
    scale_matrix(0.15f, 0.15f, 1.0f);
    call_display_list(octagon_prism_list[0]);
    scale_matrix(1.0f, 1.0f, -1.0f);
    call_display_list(octagon_prism_list[0]);
    pop_matrix();
    // The quad's bounding sphere at top height is stored on the bridge and used to place up to 30
    // seeded points. Points outside the quad are dropped, so fewer walks may be drawn. The seeds
    // depend only on i and k, so both passes draw the same walks.
    const float top = o + 20.0f;
    compute_quad_bounding_sphere(at_height(quad[0], top), at_height(quad[1], top), at_height(quad[2], top),
                                 at_height(quad[3], top), &br.pair_radius, &br.pair_centre);
    for (int32_t k = 0; k < 30; ++k) {
        const float a = unit_from_draw(seeded_value(808 + i + k)) * k_full_turn;
        const float distance = unit_from_draw(seeded_value(i + k)) * br.pair_radius + 1.0f;
        const Vec2 point{br.pair_centre.x + distance * std::cos(a), br.pair_centre.y + distance * std::sin(a)};
        if (!test_point_in_quad2(point, quad[0], quad[1], quad[2], quad[3])) continue;
        push_matrix();
        translate_matrix(point.x, point.y, top);
        scale_matrix(50.0f, 50.0f, 1.0f);
        walk(303 + i + k, Vec2{}, true, black3);
        pop_matrix();
    }
    close_maze_list();
}

}  // namespace

// Skips dead lines, every third line, and paired or gated bridges. Lists are keyed by zone index
// and line. A line whose list begin_cached_list refuses is neither compiled nor ended.
void build_cached_bridge_lists(MazeGraph* maze) {
    for (int32_t i = 0; i < maze->line_count; ++i) {
        const Bridge& br = maze->bridges[i];
        if (!maze->lines_a[i].live || i % 3 == 0 || br.paired || br.gated) continue;
        const uint32_t group = static_cast<uint32_t>(maze->zone_index);
        if (!begin_cached_list(group, i)) continue;
        compile_cached_list(*maze, i);
        end_cached_list(group, i);
    }
}

// Runs twice, filling each decorated bridge's near list on pass 0 and its far list on pass 1. A
// bridge is decorated when its line is live, decor is on, and it falls on the decor period or is
// paired.
void build_bridge_body_lists(MazeGraph* maze) {
    BodyContext b{};
    b.maze = maze;
    const MazeSettings& s = maze->settings;
    b.t = s.deck_height;
    b.o = s.hub_helix_top;
    const uint32_t zone_texture = read_zone_texture(*maze);
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < maze->line_count; ++i) {
            Bridge& br = maze->bridges[i];
            if (!maze->lines_a[i].live || !(i % read_decor_period(s) == 0 || br.paired) || !s.bridge_decor) continue;
            open_maze_list(&br.list_ids[pass == 0 ? near_list : far_list]);
            // Without a fixed decor kind, a kind is drawn on each pass, so the near and far lists
            // may differ in kind and decor_kind keeps the last one. Paired bridges always become
            // 6.
            int32_t kind = s.bridge_decor_kind != 0 ? s.bridge_decor_kind : take_random_int() % 6 + 1;
            if (br.paired) kind = 6;
            br.decor_kind = kind;
            b.seed = br.seed;
            b.c = centre_line(*maze, i);
            // Diamond tiles go only into the near list of paired bridges.
            if (pass == 0 && br.paired) lay_diamond_tiles(b);
            draw_body_kind(b, kind, pass, zone_texture);
            close_maze_list();
        }
    }
}

// Reads decor_kind, so it must run after build_bridge_body_lists. A partner index outside the line
// count, or a dead partner, skips the bridge.
void build_pair_connector_lists(MazeGraph* maze) {
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < maze->line_count; ++i) {
            Bridge& br = maze->bridges[i];
            if (!br.live || !br.paired || br.decor_kind != 6) continue;
            if (br.partner < 0 || br.partner >= maze->line_count || !maze->bridges[br.partner].live) continue;
            compile_pair_connector(maze, i, &br.list_ids[pass == 0 ? pair_near_list : pair_far_list]);
        }
    }
}

// Mode 1 only draws, mode 0 runs the whole build in this order, and any other mode does nothing.
// The corner tables are cleared before the body lists, and the connectors follow the body lists
// whose decor_kind they read.
void draw_or_build_zone_maze(MazeGraph* maze, uint8_t mode) {
    if (mode == 1) draw_zone_maze(maze);
    if (mode != 0) return;
    build_maze_minimap_list(maze);
    if (maze_extras_flag) build_cached_bridge_lists(maze);
    clear_bridge_corner_tables();
    build_bridge_body_lists(maze);
    build_pair_connector_lists(maze);
    build_bridge_edge_lists(maze);
    build_crossing_lists(maze);
    build_bridge_detail_lists(maze);
    build_hub_outline_lists(maze);
    place_bridge_items(maze);
}
