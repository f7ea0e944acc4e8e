// Piece lists (rows of library objects squeezed into the unit interval), ribbon chains (rings of
// upright pieces over a grey band) and swarm lists.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/composites/composite_draw.h"
#include "models/library_objects.h"
#include "models/object_library.h"
#include "models/shapes/shape_library.h"

namespace {

constexpr int32_t piece_levels = 7;
constexpr int32_t piece_variants = 8;
constexpr int32_t ribbon_levels = 8;
constexpr int32_t ribbon_groups = 8;
constexpr int32_t ribbon_variants = 20;
constexpr int32_t ribbon_max_points = 15;
constexpr int32_t swarm_styles = 8;
constexpr int32_t swarm_variants = 50;
// Starting row and column for the swarm counters, restored at the start of each style.
constexpr uint32_t swarm_first_row = 304, swarm_first_column = 809;
// The ribbon's inner edge lies at this fraction of its outer ring.
constexpr float ribbon_inner = 0.85f;

void draw_piece(const ModelLibrary* lib, int32_t level, int32_t group, int32_t variant) {
    // Groups 0, 2 and 3 seed the piece count. Groups 0..4 seed the height, and groups 0, 2, 3 and
    // 4 seed the width. Any other group, such as group 5, gets 8 pieces at full height and width.
    const bool seeded_count = group == 0 || group == 2 || group == 3;
    const bool seeded_height = group <= 4;
    const bool seeded_width = group != 1 && group <= 4;
    // A seeded count is the cell mod 4 plus 6.
    const int32_t n = seeded_count ? table_cell(lib, uint32_t(group), uint32_t(variant)) % 4 + 6 : 8;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t s = table_cell(lib, uint32_t(k), uint32_t(variant));
        const int32_t w = s % library_group_objects;
        // Seeded height and width are a unit draw times 0.8 plus 0.2. Dividing by the object's own
        // bound height and by n times its width takes its size out, so piece k fills a slot f / n
        // wide starting at x = k / n.
        const float h = seeded_height ? unit_from_draw(table_key(lib, uint32_t(variant + k))) * 0.8f + 0.2f : 1.0f;
        const float f = seeded_width ? unit_from_draw(table_key(lib, uint32_t(s + variant + k))) * 0.8f + 0.2f : 1.0f;
        const int32_t object = group * library_group_objects + w;
        const RectRecord& b = lib->object_bounds[object];
        const float width = rect_width(b), height = rect_height(b);
        push_matrix();
        // With a seeded height the piece is moved in z by minus half its scaled height. The
        // translate comes before the scale, so this offset is not scaled again.
        translate_matrix(float(k) / float(n), 0.0f, seeded_height ? -0.5f * h / height : 0.0f);
        scale_matrix(f / (float(n) * width), h / height, 1.0f);
        // Level 0 calls the object's own list; levels 1..6 call the impostor lists at level - 1.
        call_display_list(level == 0 ? lib->object_list_ids[group][w] : lib->impostor_list_ids[level - 1][object]);
        pop_matrix();
    }
}

// A jittered closed ring of 12..15 points (six draws a point).
int32_t make_ribbon_ring(Vec2 points[ribbon_max_points]) {
    float o = 0.0f;
    int32_t n = 0;
    // The angle advances by 0.41886666 plus or minus up to 0.13962223 times a unit draw. The loop
    // stops at 15 points or as soon as the angle reaches a full turn, so the point that reaches it
    // is still kept.
    while (n < ribbon_max_points) {
        Vec2 jitter;
        make_random_vec2(&jitter, 0.3f, true);
        const Vec2 point{0.7f * std::sin(o) + jitter.x, 0.7f * std::cos(o) + jitter.y};
        float step = take_random_unit() * 0.13962223f;
        if (take_random_sign_flip()) step = -step;
        step += 0.41886666f;
        points[n++] = point;
        o += step;
        if (o >= k_full_turn) break;
    }
    return n;
}

Vec2 scaled(Vec2 v, float k) { return Vec2{k * v.x, k * v.y}; }

void draw_ribbon_chain(const ModelLibrary* lib, const Vec2* points, int32_t n, int32_t level, int32_t group) {
    // Side l joins points l - 1 and l on the outer ring to the same points scaled by 0.85 on the
    // inner ring. Each side gets its own grey of 0.3..0.8 times the draw range and the seed
    // table_key(l).
    for (int32_t l = 1; l < n; ++l) {
        const float grey = 0.3f + take_random_unit() * 0.5f;
        set_gl_color(grey, grey, grey);
        draw_piece_chain(lib, points[l - 1], points[l], scaled(points[l - 1], ribbon_inner),
                         scaled(points[l], ribbon_inner), level, group, table_key(lib, uint32_t(l)));
    }
    // The closing side repeats the seed of the side before it.
    const float grey = take_random_unit() * 0.8f;
    set_gl_color(grey, grey, grey);
    draw_piece_chain(lib, points[n - 1], points[0], scaled(points[n - 1], ribbon_inner), scaled(points[0], ribbon_inner),
                     level, group, table_key(lib, uint32_t(n - 1)));
    // The band runs to l = n, so point 0 is repeated and the strip closes. Each vertex takes a new
    // grey of 0..0.25 times the draw, and its texture coordinates equal its position. The band
    // goes to GL directly.
    glBegin(GL_QUAD_STRIP);
    for (int32_t l = 0; l <= n; ++l) {
        const Vec2 outer = points[l % n], inner = scaled(outer, ribbon_inner);
        for (const Vec2& v : {outer, inner}) {
            const float g = take_random_unit() * 0.25f;
            set_gl_color(g, g, g);
            glTexCoord2f(v.x, v.y);
            glVertex3f(v.x, v.y, 0.0f);
        }
    }
    glEnd();
}

}  // namespace

void build_piece_lists(ModelLibrary* lib) {
    for (int32_t i = 0; i < piece_levels; ++i)
        for (int32_t m = 0; m < library_groups; ++m)
            for (int32_t j = 0; j < piece_variants; ++j)
                compile_shape_list(&lib->piece_list_ids[i][m][j], [&] { draw_piece(lib, i, m, j); });
}

void draw_piece_chain(const ModelLibrary* lib, Vec2 p, Vec2 q, Vec2 r, Vec2 s, int32_t level, int32_t group,
                      int32_t seed) {
    level = std::clamp(level, 0, piece_levels - 1);
    group = std::clamp(group, 0, library_groups - 1);
    // below is the unit vector at minus a quarter turn. acos alone covers only half a turn, so a
    // rung leaning toward below gets its angle mirrored to the full turn minus the acos.
    const Vec2 below{std::cos(-k_quarter_turn), std::sin(-k_quarter_turn)};
    for (int32_t c = 0; c < 8; ++c) {
        // t runs 0 .. 0.875. Rung 0 joins r to s, and later rungs step toward p and q but never
        // reach them.
        const float t = float(c) * 0.125f;
        // Each rung picks its piece variant from the cell at row seed, column c.
        const int32_t variant = table_cell(lib, uint32_t(seed), uint32_t(c)) % piece_variants;
        const Vec2 e1{r.x + (p.x - r.x) * t, r.y + (p.y - r.y) * t};
        const Vec2 e2{s.x + (q.x - s.x) * t, s.y + (q.y - s.y) * t};
        const Vec2 d{e2.x - e1.x, e2.y - e1.y};
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // A rung without length keeps the x direction instead of a NaN angle.
        const Vec2 u = length > 0.0f ? Vec2{d.x / length, d.y / length} : Vec2{1.0f, 0.0f};
        float a = std::acos(std::clamp(u.x, -1.0f, 1.0f));
        if (dot2(u, below) > 0.0f) a = k_full_turn - a;
        push_matrix();
        // Each rung is placed at z 1, turned in the plane to its direction, stood up about x and
        // stretched by its length, so the piece's unit width spans the rung.
        translate_matrix(e1.x, e1.y, 1.0f);
        rotate_matrix(float(double(a) * 57.29577951308402), 0.0f, 0.0f, 1.0f);
        rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
        scale_matrix(length, 1.0f, 1.0f);
        call_display_list(lib->piece_list_ids[level][group][variant]);
        pop_matrix();
    }
}

void build_ribbon_chain_lists(ModelLibrary* lib) {
    for (int32_t i = 0; i < ribbon_groups; ++i) {
        for (int32_t v = 0; v < ribbon_variants; ++v) {
            Vec2 points[ribbon_max_points];
            // One ring is made per group and variant and shared by all eight levels. Each level's
            // compile still takes its own random greys.
            const int32_t n = make_ribbon_ring(points);
            for (int32_t k = 0; k < ribbon_levels; ++k)
                compile_shape_list(&lib->ribbon_chain_list_ids[k][i][v], [&] { draw_ribbon_chain(lib, points, n, k, i); });
        }
    }
}

void build_swarm_lists(ModelLibrary* lib) {
    for (int32_t i = 0; i < swarm_styles; ++i) {
        // The counters are reset for each style, so every style reads the same key sequence. Swarm
        // k of group j therefore gets the same count and placements in every style.
        swarm_key_counters[0] = swarm_first_row;
        swarm_key_counters[1] = swarm_first_column;
        for (int32_t j = 0; j < library_groups; ++j) {
            for (int32_t k = 0; k < swarm_variants; ++k) {
                compile_shape_list(&lib->swarm_list_ids[i][j][k], [&] {
                    // The object count is the cell mod 8, read before the counters move by 1.
                    // draw_object_swarm then moves them 9 further per object.
                    const int32_t n = table_cell(lib, swarm_key_counters[0], swarm_key_counters[1]) % 8;
                    ++swarm_key_counters[0];
                    ++swarm_key_counters[1];
                    draw_object_swarm(lib, n, i, j);
                });
            }
        }
    }
}
