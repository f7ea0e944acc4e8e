// Object trails, scatters and swarms: library objects strewn over a small area by a drifting
// walk, by seeded offsets, or by seeded offsets with a seeded turn each.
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

// Every swarm draw shares these counters. build_swarm_lists resets them for each style, and each
// draw continues from where the last one left them, so the order of swarm draws decides what each
// swarm holds.
uint32_t swarm_key_counters[2] = {0, 0};

namespace {

// Size of the library's scratch point buffer that trail paths fill. Step counts above it are
// clamped to it.
constexpr int32_t trail_point_capacity = 10000;
constexpr int32_t trail_sets = 5;
constexpr int32_t trail_items = 40;

// One step of the walk: its two offsets and its object key.
struct TrailStep {
    float hx, hy;
    int32_t key;
};

// The draws are taken in a fixed order: the x flip check (only with sparse flips), the x offset
// and its coin, then the same for y, then the key. With sparse_flips, an offset may turn negative
// only when its int draw is a multiple of flip_divisor.
TrailStep take_random_step(const TrailWalk& walk) {
    TrailStep s{};
    const bool fx = !walk.sparse_flips || take_random_int() % walk.flip_divisor == 0;
    s.hx = take_random_unit() * 0.1f;
    if (fx && take_random_sign_flip()) s.hx = -s.hx;
    const bool fy = !walk.sparse_flips || take_random_int() % walk.flip_divisor == 0;
    s.hy = take_random_unit() * 0.1f;
    if (fy && take_random_sign_flip()) s.hy = -s.hy;
    s.key = take_random_int();
    return s;
}

// Keys are read at the seed plus the step index, so step i of seed s matches step i - 1 of seed s
// + 1. The sparse-flip test still draws from the random stream, so such a walk also depends on the
// stream's position.
TrailStep take_seeded_step(const ModelLibrary* lib, const TrailWalk& walk, int32_t i) {
    const uint32_t v = uint32_t(walk.seed) + uint32_t(i);
    TrailStep s{};
    // Unlike a random step, a seeded offset has the object size subtracted before its sign is
    // flipped.
    s.hx = unit_from_draw(table_key(lib, v)) * 0.1f - walk.size;
    s.hy = unit_from_draw(table_cell(lib, v + 123u, v + 456u)) * 0.1f - walk.size;
    if (!walk.sparse_flips || take_random_int() % walk.flip_divisor == 0) {
        if (unit_from_draw(table_key(lib, v + 303u)) > 0.5f) s.hx = -s.hx;
        if (unit_from_draw(table_key(lib, v + 666u)) > 0.5f) s.hy = -s.hy;
    }
    s.key = table_cell(lib, v + 808u, v + 909u);
    return s;
}

void draw_trail_object(const ModelLibrary* lib, const TrailWalk& walk, float x, float y, int32_t key) {
    push_matrix();
    translate_matrix(x, y, 0.0f);
    // Objects are always drawn at impostor level 1, with the key folded into the group's object
    // range.
    draw_library_object_pop(lib, 1, walk.group, key % library_group_objects, walk.size, walk.size);
    pop_matrix();
}

}  // namespace

void draw_object_trail_path(ModelLibrary* lib, const TrailWalk& walk, RectRecord* bounds) {
    // Points go into the library's single scratch buffer, so a second walk overwrites the first
    // one's points.
    const int32_t n = std::clamp(walk.count, 0, trail_point_capacity);
    float (*points)[3] = lib->trail_path_points;
    float s = walk.start.x, r = walk.start.y;
    float sum_x = 0.0f, sum_y = 0.0f;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const TrailStep step = walk.use_random ? take_random_step(walk) : take_seeded_step(lib, walk, i);
        s += step.hx;
        r += step.hy;
        // sum_x and sum_y are running sums of every position so far, not a mean. The drift from
        // that sum to the current point is normalised and added at 0.05, which pushes the point
        // away from the sum. On step 0 the sum equals the point, so the drift is zero and the
        // point stays put.
        sum_x += s;
        sum_y += r;
        Vec2 drift{s - sum_x, r - sum_y};
        // A drift shorter than 1e-4 is used as it is rather than divided by its near-zero length.
        if (std::sqrt(drift.x * drift.x + drift.y * drift.y) > 1e-4f) normalize_vec2(&drift);
        s += 0.05f * drift.x;
        r += 0.05f * drift.y;
        if (walk.clamp) {
            s = std::clamp(s, -0.5f, 0.5f);
            r = std::clamp(r, -0.5f, 0.5f);
        }
        // Objects are drawn here only when the walk is not to be centred first; otherwise the
        // second loop draws them.
        if (!walk.objects_after) draw_trail_object(lib, walk, s, r, step.key);
        points[i][0] = s;
        points[i][1] = r;
        points[i][2] = 0.0f;
        // The box starts at the first point. With n = 0 it stays all zero.
        if (i == 0) {
            x0 = x1 = s;
            y0 = y1 = r;
        } else {
            x0 = std::min(x0, s), x1 = std::max(x1, s);
            y0 = std::min(y0, r), y1 = std::max(y1, r);
        }
    }
    make_rect(bounds, x0, y0, x1, y1);
    if (walk.objects_after) {
        // Here x1 >= x0, so this is the box's midpoint. Example: x from -0.1 to 0.3 gives cx =
        // 0.1, and the points then span -0.2 .. 0.2. The bound corners are shifted by the same
        // amount so they still enclose the path.
        const float cx = x0 + std::fabs(x1 - x0) * 0.5f, cy = y0 + std::fabs(y1 - y0) * 0.5f;
        for (int32_t i = 0; i < n; ++i) {
            points[i][0] -= cx;
            points[i][1] -= cy;
        }
        for (Vec2* c : {&bounds->c0, &bounds->c1, &bounds->c2, &bounds->c3}) {
            c->x -= cx;
            c->y -= cy;
        }
    }
    // The path line goes to GL itself, and only where GL may be called; it is never recorded.
    const bool direct = gl_calls_allowed();
    // The colour is set even when GL is not called directly, so it reaches the recorded list and
    // applies to the objects drawn after it.
    if (direct) glBegin(GL_LINE_STRIP);
    if (walk.colour_line) set_gl_color(walk.colour.x, walk.colour.y, walk.colour.z);
    if (direct) {
        for (int32_t i = 0; i < n; ++i) glVertex3f(points[i][0], points[i][1], points[i][2]);
        glEnd();
    }
    if (walk.objects_after) {
        for (int32_t j = 0; j < n; ++j) {
            const uint32_t v = uint32_t(walk.seed) + uint32_t(j);
            // Keys are taken afresh. In random mode each is a new int draw taken after all the
            // steps, not the step's own key. In seeded mode it comes from the same cells
            // take_seeded_step read.
            const int32_t key = walk.use_random ? take_random_int() : table_cell(lib, v + 808u, v + 909u);
            draw_trail_object(lib, walk, points[j][0], points[j][1], key);
        }
    }
}

void build_object_trail_lists(ModelLibrary* lib) {
    struct TrailSet {
        int32_t group;
        bool colour_line;
        Vec3 colour;
    };
    static constexpr TrailSet sets[trail_sets] = {
        {3, false, {}}, {3, true, {0, 0, 0}}, {0, true, {1, 1, 1}}, {3, true, {0, 0, 0}}, {3, true, {0, 0, 0}}};
    for (int32_t s = 0; s < trail_sets; ++s) {
        for (int32_t i = 0; i < trail_items; ++i) {
            const int32_t k = s * trail_items + i;
            compile_shape_list(&lib->object_trail_lists[s][i], [&] {
                TrailWalk walk{};
                // Each item gets its own random step count. All walks use random mode and are
                // centred before their objects are placed. Even items flip signs only when the
                // draw is a multiple of 8; odd items may flip on every step.
                walk.count = take_random_int() % 100 + 100;
                walk.group = sets[s].group;
                walk.size = 0.03f;
                walk.use_random = true;
                walk.sparse_flips = i % 2 == 0;
                walk.flip_divisor = 8;
                walk.objects_after = true;
                walk.colour_line = sets[s].colour_line;
                walk.colour = sets[s].colour;
                // The bounds are stored per list so that draw_object_trail can later scale the
                // list to a unit extent.
                draw_object_trail_path(lib, walk, &lib->object_trail_bounds[k]);
            });
        }
    }
}

void draw_object_trail(const ModelLibrary* lib, int32_t set, int32_t item) {
    // set and item are folded separately. Example: set 7, item 45 gives set 2, item 5, so k = 85.
    const int32_t k = (set % trail_sets) * trail_items + item % trail_items;
    const RectRecord& b = lib->object_trail_bounds[k];
    const float width = rect_width(b), height = rect_height(b);
    push_matrix();
    // A trail without extent (never built) is scaled to nothing rather than by infinity.
    scale_matrix(width > 0.0f ? 1.0f / width : 0.0f, height > 0.0f ? 1.0f / height : 0.0f, 1.0f);
    call_display_list(lib->object_trail_lists[k / trail_items][k % trail_items]);
    pop_matrix();
}

void draw_object_scatter(const ModelLibrary* lib, int32_t count, int32_t style, int32_t group, float size,
                         int32_t seed) {
    // Keys as unsigned sums: a seed near the top of the int range wraps instead of reading
    // before the table.
    const uint32_t c = uint32_t(seed);
    // Every key is read twice: the cell at m plus an offset gives a number, which is added to the
    // seed for a second lookup. x and y are the unit draw times 0.5 minus size, each negated on
    // its own coin.
    for (int32_t m = 0; m < count; ++m) {
        const uint32_t u = uint32_t(m);
        auto t = [&](uint32_t k) { return uint32_t(table_key(lib, k)); };
        float x = unit_from_draw(table_key(lib, c + t(u))) * 0.5f - size;
        if (unit_from_draw(table_key(lib, c + t(u + 303u))) > 0.5f) x = -x;
        float y = unit_from_draw(table_cell(lib, c + t(u + 123u), c + t(u + 456u))) * 0.5f - size;
        if (unit_from_draw(table_key(lib, c + t(u + 666u))) > 0.5f) y = -y;
        const int32_t key = table_cell(lib, c + t(u + 808u), c + t(u + 909u));
        push_matrix();
        translate_matrix(x, y, 0.0f);
        draw_library_object_pop(lib, style, group, key % library_group_objects, size, size);
        pop_matrix();
    }
}

void draw_object_swarm(const ModelLibrary* lib, int32_t count, int32_t style, int32_t group) {
    // The counters are bound by reference, so their advances persist after the call.
    uint32_t& p = swarm_key_counters[0];
    uint32_t& q = swarm_key_counters[1];
    auto l = [&](uint32_t k) { return table_cell(lib, p + k, q + k); };
    for (int32_t m = 0; m < count; ++m) {
        // Each object reads keys at offsets 0..6 and then moves the counters by 7. The next l(0)
        // is a fresh cell for the axis flip. After one more move by 1, l(0) gives the angle, and a
        // final move by 1 leaves the counters 9 past where the object began.
        float x = unit_from_draw(l(0)), y = unit_from_draw(l(1));
        const int32_t key = l(2);
        // Negating both coordinates together moves the point to the opposite quadrant, on the same
        // line through the centre.
        if (unit_from_draw(l(3)) > 0.5f) x = -x, y = -y;
        x = 0.425f * x;
        y = 0.425f * y;
        Vec3 axis{unit_from_draw(l(4)), unit_from_draw(l(5)), unit_from_draw(l(6))};
        p += 7, q += 7;
        normalize_vec3(&axis);
        if (unit_from_draw(l(0)) > 0.5f) axis = Vec3{-axis.x, -axis.y, -axis.z};
        p += 1, q += 1;
        push_matrix();
        translate_matrix(x, y, 0.0f);
        // The angle is the cell mod 360, in whole degrees.
        const float angle = float(l(0) % 360);
        p += 1, q += 1;
        rotate_matrix(angle, axis.x, axis.y, axis.z);
        draw_library_object(lib, style, group, key % library_group_objects, 0.3f, 0.3f);
        pop_matrix();
    }
}
