// The frame of platform drawing: the per-platform steps before and after the type drawers,
// the shared geometry of box sides and panels, and the dispatch by type.
#include "objects/platform_drawing.h"

#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/shader_state.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "math/vector_math.h"
#include "models/model_library.h"
#include "objects/height_offsets.h"
#include "objects/object_hooks.h"
#include "objects/part_clock.h"
#include "objects/platform_body.h"
#include "objects/platform_drawers.h"
#include "view/culling.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// No level build attaches a platform (attached stays 0): a gate beside a destroyed bridge stays.
bool on_destroyed_bridge(const Platform& p, const Zone* zone) {
    // Only an attached platform that is on a bridge and not on a hub, with a zone, can count as on
    // a destroyed bridge.
    if (!p.attached || p.on_hub || !p.on_bridge || !zone) return false;
    // An out-of-range attach_index counts as not destroyed, so the platform is drawn.
    if (p.attach_index < 0 || p.attach_index >= zone->maze.bridge_count) return false;
    return zone->maze.bridges[p.attach_index].destroyed != 0;
}

}  // namespace

void draw_platform(Platform* p) {
    // Constructed first so that its lifetime spans every return below.
    const PartClock clock(part_platforms, p);
    using enum PlatformType;
    if (p->type == empty) return;
    // Runs before the zone lookup and every other check, so it happens for every non-empty
    // platform, including those skipped just below.
    if (object_hooks.push_ship_off_platform) object_hooks.push_ship_off_platform(*p);

    // The result may be null; on_destroyed_bridge and the branch below both allow for that.
    Zone* zone = find_zone(p->zone_index);
    if (on_destroyed_bridge(*p, zone)) return;

    // An out-of-range zone_index reads row 0 (index -1 gives row 0), so the table lookup stays in
    // bounds even without a zone.
    const int32_t row = p->zone_index >= 0 && p->zone_index < zone_count ? p->zone_index : 0;
    const int32_t prog = zone_shader_table[row].platform_prog;
    // Each path below ends with pop_shader_state, which keeps the push and pop paired.
    push_shader_state(prog, prog != 0 ? 1 : 0, 0.0f, 0.0f);
    if (!zone) {
        // A platform of no zone has no base height: its body alone.
        draw_body_ending(p, false);
        pop_shader_state();
        return;
    }
    // Every visibility test takes the outline's centre at the zone's base height.
    const PlatformFrame f{p, zone, Vec3{p->outline.centre.x, p->outline.centre.y, zone->header.base_height}};
    switch (p->type) {
        case screen_box:
        case screen_box_b: draw_box_platform(f); break;
        case window_pad: draw_pad_platform(f); break;
        case code_box: draw_double_box_platform(f); break;
        case emitter_pad: draw_crown_platform(f); break;
        case shell_pad: draw_core_platform(f); break;
        case sphere_pad: draw_sphere_platform(f); break;
        case bar_stack: draw_bar_platform(f); break;
        case charge_strip: draw_strip_platform(f); break;
        case guarded_pad: draw_ring_platform(f); break;
        case island: draw_island_platform(f); break;
        case bridge_gate:
        case shape_gate: draw_gate_platform(f); break;
        // Any type with no listed drawer gets only the near body list.
        default: draw_body_ending(p, false); break;
    }
    pop_shader_state();
}

// ---- Shared by the type drawers ---------------------------------------------------------------

namespace {
// The platform's point as the view tests take it.
struct ViewPoint {
    float p[3];
    // The view tests take a float pointer, so the frame's point is copied into an array that lives
    // only for the call.
    explicit ViewPoint(const PlatformFrame& f) : p{f.point.x, f.point.y, f.point.z} {}
};
}  // namespace

bool platform_in_frustum(const PlatformFrame& f, float radius) {
    return test_sphere_in_frustum(&world, ViewPoint(f).p, radius);
}

bool platform_beyond(const PlatformFrame& f, float limit) {
    return test_beyond_eye_distance(&world, ViewPoint(f).p, limit);
}

float platform_eye_distance(const PlatformFrame& f) { return get_eye_distance(&world, ViewPoint(f).p); }

int32_t platform_lod(const PlatformFrame& f, int32_t count, float start, float step) {
    return compute_distance_lod(&world, count, start, step, ViewPoint(f).p);
}

// u is S - E made 5 long: for segment (0,0)-(100,0) with centre (50,50), u = (-5,0) and step_in =
// (0,5), so the wall runs from (5,5) to (95,5).
WallSide make_wall_side(const Platform& p, int32_t segment, float height) {
    const OutlineSegment& s = p.outline.segments[segment];
    WallSide w;
    Vec3 u{s.start.x - s.end.x, s.start.y - s.end.y, 0.0f};
    normalize_vec3(&u);
    u.x *= 5.0f;
    u.y *= 5.0f;
    Vec2 n;
    compute_edge_normal_towards(s.start, s.end, p.outline.centre, &n);
    normalize_vec2(&n);
    w.step_in = Vec2{n.x * 5.0f, n.y * 5.0f};
    // The low edge uses the shared height_offset_minus_5 while the high edge is measured from -5.
    const float low = height_offset_minus_5, high = -5.0f + height;
    const Vec2 a{s.start.x - u.x + w.step_in.x, s.start.y - u.y + w.step_in.y};
    const Vec2 b{s.end.x + u.x + w.step_in.x, s.end.y + u.y + w.step_in.y};
    w.start_low = Vec3{a.x, a.y, low};
    w.start_high = Vec3{a.x, a.y, high};
    w.end_low = Vec3{b.x, b.y, low};
    w.end_high = Vec3{b.x, b.y, high};
    w.middle = Vec2{(s.start.x + s.end.x) * 0.5f, (s.start.y + s.end.y) * 0.5f};
    const Vec2 d{s.end.x - s.start.x, s.end.y - s.start.y};
    w.length = std::sqrt(d.x * d.x + d.y * d.y);
    Vec2 unit;
    make_unit_vec2(d, &unit);
    // acos of the clamped x component gives 0..pi, and a negative y mirrors it: direction (0,-1)
    // gives 4.712 rad, about 270 degrees.
    float a_rad = std::acos(std::fmax(-1.0f, std::fmin(1.0f, unit.x)));
    if (unit.y < 0.0f) a_rad = 6.283f - a_rad;
    w.heading = static_cast<float>(a_rad * k_radians_to_degrees_d);
    return w;
}

void wall_corners(const WallSide& w, float k, Vec3 out[4]) {
    // Each k is one step_in of 5 units: k = 1 goes 5 further in and k = -1 goes back onto the
    // segment line.
    const float dx = w.step_in.x * k, dy = w.step_in.y * k;
    const Vec3 in[4] = {w.start_low, w.start_high, w.end_high, w.end_low};
    for (int i = 0; i < 4; ++i) out[i] = Vec3{in[i].x + dx, in[i].y + dy, in[i].z};
}

// Leaves its push open; the caller must pop_matrix after drawing.
void place_panel(Vec2 point, float z, float heading) {
    push_matrix();
    translate_matrix(point.x, point.y, z);
    rotate_matrix(heading, 0.0f, 0.0f, 1.0f);
    rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
    rotate_matrix(90.0f, 0.0f, 0.0f, 1.0f);
}

void draw_body_ending(Platform* p, bool far) {
    static const float black[3] = {0.0f, 0.0f, 0.0f};
    // list_mode true calls the compiled body list rather than building one, in black with corner
    // lines on.
    draw_platform_body(&p->outline, true, false, black, false, false, far, true);
}

void call_branching_list(const ModelLibrary* library, int32_t kind, int32_t variant, int32_t bank_selector) {
    // bank_selector 1 selects index 0 and any other value index 1.
    const int32_t bank = bank_selector == 1 ? 0 : 1;
    // The double mod keeps negative inputs in range: kind -1 becomes 4 and variant -31 becomes 29.
    const int32_t k = ((kind % 5) + 5) % 5;
    call_display_list(library->branching_list_ids[bank][k][((variant % 30) + 30) % 30]);
}

void call_ribbon_chain_list(const ModelLibrary* library, int32_t level, int32_t chain, int32_t variant,
                            const float colour[3]) {
    set_gl_color(colour[0], colour[1], colour[2]);
    // The level is clamped while chain and variant wrap.
    const int32_t l = level < 0 ? 0 : (level > 7 ? 7 : level);
    call_display_list(library->ribbon_chain_list_ids[l][((chain % 8) + 8) % 8][((variant % 20) + 20) % 20]);
}

int32_t pick_paired_texture_slot(bool second, bool use_given, int32_t value) {
    // With use_given no random value is drawn, so the shared random stream is left untouched.
    const int32_t k = use_given ? value : take_random_int();
    // The pair index wraps non-negatively: with six pairs, k = -1 gives pair 5, slot
    // interference_slot + 10, plus 1 for the second of the pair.
    return interference_slot + 2 * (((k % interference_pairs) + interference_pairs) % interference_pairs) +
           (second ? 1 : 0);
}
