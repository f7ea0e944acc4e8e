// The zone's maze build steps: counters and arena, the colour scheme and grid, the minimap
// list, bridge wall strips and fringe strokes.
#include "scene/zone_maze_build.h"
#include "math/rect.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"
#include "scene/maze_build_steps.h"
#include "world/maze_graph.h"
#include "world/world.h"

namespace {

// Colour schemes of zone styles 1..7: three colours each.
constexpr float style_schemes[7][9] = {
    {0.5f, 0.3f, 0.0f, 0.8f, 0.8f, 0.0f, 0.8f, 0.0f, 0.0f},
    {0.8f, 0.8f, 0.8f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0.8f},
    {0.8f, 0.8f, 0.8f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 0.0f},
    {0.8f, 0.0f, 0.8f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 0.0f},
    {0.8f, 0.8f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 0.0f, 0.8f},
    {0.5f, 0.3f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.8f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f},
};

// Euclidean length of a 2D vector.
float length2(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// True when the segment is long enough for strokes; a degenerate one takes its four draws.
bool fringe_segment_usable(Vec2 p0, Vec2 p1, Vec2* unit, float* length) {
    *length = length2(Vec2{p1.x - p0.x, p1.y - p0.y});
    // The random direction is never read. Its only effect is to advance the random stream by the
    // same amount as a usable segment's setup, and dropping it would shift every later draw of the
    // build. On false, *unit is left unset.
    if (static_cast<double>(*length) < 1e-7) {
        Vec2 direction;
        make_random_vec2(&direction, 1.0f, true);
        return false;
    }
    *unit = Vec2{(p1.x - p0.x) / *length, (p1.y - p0.y) / *length};
    return true;
}

// j1 and j2 of a stroke: magnitude then sign, twice.
void take_stroke_jitter(float jitter, float* j1, float* j2) {
    *j1 = take_random_signed(jitter);
    *j2 = take_random_signed(jitter);
}

// One GL line across the segment: from q offset j1 along n to q offset length + j2. For example, n
// (0,1), length 10, j1 0.2 and j2 -0.1 give y+0.2 to y+9.9.
void stroke(Vec2 q, Vec2 n, float z, float length, float j1, float j2) {
    glVertex3f(q.x + n.x * j1, q.y + n.y * j1, z);
    glVertex3f(q.x + n.x * (length + j2), q.y + n.y * (length + j2), z);
}

}  // namespace

// The order of draws matters: in mode 1 the brightness is drawn before the colour pick, and
// swapping them changes every cell. For example, style 1 with f 0.5 and pick 1 gives (0.4, 0.4,
// 0).
void fill_zone_colour_grid(float (*grid)[3], const float scheme[9], int32_t /*seed*/, int32_t mode) {
    for (int32_t cell = 0; cell < colour_grid_side * colour_grid_side; ++cell) {
        float* c = grid[cell];
        if (mode == 1) {
            const float f = std::clamp(unit_from_draw(take_random_int()) * 0.8f + 0.2f, 0.0f, 1.0f);
            const float* pick = scheme + 3 * (take_random_int() % 3);
            for (int k = 0; k < 3; ++k) c[k] = pick[k] * f;
        } else {
            for (int k = 0; k < 3; ++k) c[k] = unit_from_draw(take_random_int());
        }
    }
}

// The fixed 98 x 83 picture table that this step could fill is not built: nothing reads it.
void begin_zone_maze_build(MazeGraph* maze, const RectRecord& arena, int32_t zone_index) {
    reset_maze_for_build(maze, arena, zone_index);
    // An out-of-range zone index counts as style 0. Styles outside 1..7 keep the zero scheme and
    // mode 0, which gives a random colour per cell.
    const int32_t style = zone_index >= 0 && zone_index < zone_count ? world.zone_states[zone_index].zone_style : 0;
    float scheme[9] = {};
    int32_t mode = 0;
    if (style >= 1 && style <= 7) {
        std::memcpy(scheme, style_schemes[style - 1], sizeof scheme);
        mode = 1;
    }
    // The fill ignores this value, but drawing it still advances the stream before the grid draws.
    const int32_t seed = take_random_int();
    fill_zone_colour_grid(maze->zone_colour_grid, scheme, seed, mode);
}

// Positions are mapped relative to the arena centre over twice the arena size. For example, in an
// arena 400 wide, a point 200 right of centre maps to x 0.25.
void build_maze_minimap_list(MazeGraph* maze) {
    open_guarded_list(static_cast<uint32_t>(maze->maze_minimap_list));
    const RectRecord& a = maze->arena;
    const float w = rect_width(a), h = rect_height(a);
    const Vec2 centre{a.c0.x + w / 2.0f, a.c1.y + h / 2.0f};
    const auto map = [&](Vec2 p) { return Vec2{(p.x - centre.x) / (2.0f * w), (p.y - centre.y) / (2.0f * h)}; };
    for (int32_t i = 0; i < maze->hub_count; ++i) {
        const Hub& hub = maze->hubs[i];
        // Hubs that are neither live nor lift stops are left off the map.
        if (!hub.live && !hub.lift_stop) continue;
        const Vec2 p = map(hub.centre);
        push_matrix();
        translate_matrix(p.x, p.y, 0.0f);
        // The unit disc is scaled by the same divisors as the mapping, so it keeps the hub's size
        // on the map.
        scale_matrix(hub.radius / (2.0f * w), hub.radius / (2.0f * h), 1.0f);
        // The value is unused; the draw keeps each drawn hub's share of the stream at one.
        take_random_int();
        // Lift stops are drawn a lighter grey than other hubs.
        const float g = hub.lift_stop ? 0.888f : 0.666f;
        set_gl_color(g, g, g);
        call_display_list(disc_list[0]);
        pop_matrix();
    }
    const float half_width = maze->settings.bridge_half_width;
    for (int32_t i = 0; i < maze->bridge_count; ++i) {
        if (!maze->bridges[i].live) continue;
        const OutlineSegment& la = maze->lines_a[i];
        const OutlineSegment& lb = maze->lines_b[i];
        // The bridge's centre line runs between the midpoints of its two outline segments.
        const Vec2 p0 = map(midpoint2(la.start, lb.start)), p1 = map(midpoint2(la.end, lb.end));
        const float d = length2(Vec2{p1.x - p0.x, p1.y - p0.y});
        // Unit normal to the mapped centre line; the second call below draws on the opposite side
        // with -n.
        const Vec2 n{-(p1.y - p0.y) / d, (p1.x - p0.x) / d};
        // Converts world lengths to map units using the larger arena side.
        const float s = 1.0f / std::max(2.0f * w, 2.0f * h);
        Vec3 colour;
        // Three draws per live bridge for its tint, taken before its strokes.
        colour.x = unit_from_draw(take_random_int());
        colour.y = unit_from_draw(take_random_int());
        colour.z = unit_from_draw(take_random_int());
        // With a step of 2% of the mapped length, each side gets about 50 strokes; the jitter is a
        // tenth of the half width.
        draw_fringe_strokes_tinted(p0, p1, n, half_width * s, d * 0.02f, half_width * 0.1f * s, colour);
        draw_fringe_strokes_tinted(p0, p1, Vec2{-n.x, -n.y}, half_width * s, d * 0.02f, half_width * 0.1f * s, colour);
    }
    close_guarded_list();
}

// Stroke i stands at i*step from p0, for truncate(span/step) strokes. Each takes the jitter draws
// and then one draw for its tint, k, which is 0.7 times the unit value drawn.
void draw_fringe_strokes_tinted(Vec2 p0, Vec2 p1, Vec2 n, float length, float step, float jitter, Vec3 colour) {
    Vec2 u;
    float span;
    if (!fringe_segment_usable(p0, p1, &u, &span)) return;
    const int32_t count = truncate_to_int32(span / step);
    glBegin(GL_LINES);
    for (int32_t i = 0; i < count; ++i) {
        const float along = static_cast<float>(i) * step;
        const Vec2 q{p0.x + u.x * along, p0.y + u.y * along};
        float j1, j2;
        take_stroke_jitter(jitter, &j1, &j2);
        const float k = unit_from_draw(take_random_int()) * 0.7f;
        set_gl_color(0.3f + k * colour.x, 0.3f + k * colour.y, 0.3f + k * colour.z);
        stroke(q, n, 0.0f, length, j1, j2);
    }
    glEnd();
}

void draw_fringe_strokes_ramped(Vec2 p0, Vec2 p1, Vec2 n, float z, float length, float step, float jitter,
                                bool colour_flag, Vec3 colour) {
    Vec2 u;
    float span;
    if (!fringe_segment_usable(p0, p1, &u, &span)) return;
    const int32_t count = truncate_to_int32(span / step);
    glBegin(GL_LINES);
    // Drawn once per segment, even when colour_flag is off, so the draw count does not depend on
    // the flag.
    const bool backwards = unit_from_draw(take_random_int()) > 0.5f;
    for (int32_t i = 0; i < count; ++i) {
        const float along = static_cast<float>(i) * step;
        const Vec2 q{p0.x + u.x * along, p0.y + u.y * along};
        float j1, j2;
        take_stroke_jitter(jitter, &j1, &j2);
        if (colour_flag) {
            // For example, with count 4, f runs 0, 0.25, 0.5, 0.75; backwards turns that into 1,
            // 0.75, 0.5, 0.25.
            const float f = static_cast<float>(i) / static_cast<float>(count);
            const float a = backwards ? 1.0f - f : f;
            set_gl_color(a * colour.x, a * colour.y, a * colour.z);
        }
        stroke(q, n, z, length, j1, j2);
    }
    glEnd();
}

// Each quad shades from start_colour at the segment's start to end_colour at its end. A dead
// segment draws nothing and takes no draws.
void draw_bridge_wall_strip(OutlineSegment* lines, int32_t index, bool layered, bool cap, bool posts, float h,
                            Vec3 start_colour, Vec3 end_colour) {
    OutlineSegment& seg = lines[index];
    if (!seg.live) return;
    const Vec2 s = seg.start, e = seg.end;
    const auto wall_quad = [&](float z0, float z1) {
        set_colour(start_colour), glVertex3f(s.x, s.y, z0);
        set_colour(start_colour), glVertex3f(s.x, s.y, z1);
        set_colour(end_colour), glVertex3f(e.x, e.y, z1);
        set_colour(end_colour), glVertex3f(e.x, e.y, z0);
    };
    glBegin(GL_QUADS);
    const int32_t layers = layered ? 10 : 1;
    for (int32_t k = 0; k < layers; ++k) {
        // Bands are 5 units tall. For example, layered with h 100 puts bases at 5, 15, ..., 95;
        // unlayered gives one band from 5 to 10.
        const float b = 5.0f + static_cast<float>(k) * h * 0.1f;
        wall_quad(b, b + 5.0f);
    }
    // The cap band spans the top 5 units, from h - 5 to h.
    if (cap) wall_quad(h - 5.0f, h);
    glEnd();
    if (!posts) return;
    const float length = length2(Vec2{e.x - s.x, e.y - s.y});
    // Spacing grows with the square root of the length. For example, length 900 gives spacing 90
    // and 10 posts, the first at the start point.
    const float spacing = 3.0f * std::sqrt(length);
    const int32_t count = truncate_to_int32(length / spacing);
    // Posts are black, and all of them are drawn in one GL_LINES batch.
    set_gl_color(0.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    for (int32_t j = 0; j < count; ++j) {
        // The direction is refreshed and a normalised copy is taken for each post.
        refresh_segment_direction(&seg);
        Vec2 u = seg.direction;
        normalize_vec2(&u);
        const float along = static_cast<float>(j) * spacing;
        const Vec2 p{s.x + u.x * along, s.y + u.y * along};
        glVertex3f(p.x, p.y, 0.0f);
        glVertex3f(p.x, p.y, h);
        Vec2 a, b;
        // A second line joins random offsets of up to 1.5 at the bottom and top of the post,
        // beside its straight line.
        make_random_vec2(&a, 1.5f, true);
        make_random_vec2(&b, 1.5f, true);
        glVertex3f(p.x + a.x, p.y + a.y, 0.0f);
        glVertex3f(p.x + b.x, p.y + b.y, h);
    }
    glEnd();
}
