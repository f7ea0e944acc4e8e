/*
 * Turns the World's camera type, the ship's pose and the zoom into a CameraView, loads it into the
 * modelview and keeps the view state. compute_camera_view sends the three chase types through the
 * chase_rules table to compute_chase_view and handles the rest in a switch. Every known type
 * writes the shared eye_position and look_at_point, and the chase path reads them back on the next
 * call to ease the eye towards its desired point. set_camera_view runs compute then load, then
 * refreshes the kept matrices and the viewport_width and viewport_height that
 * draw_backdrop_gradient reads.
 */
#include "hud/camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_wrappers.h"
#include "gl/view_state.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

float view_zoom = 0.8f;

namespace {

// A chase type: the desired eye lies back x zoom behind the ship and up x zoom above it.
struct ChaseRule {
    CameraType type;
    float zoom_min, zoom_max;
    float back, up;
    float clearance;  // share of the landscape height added to the eye
    bool view_hold;
};

// Example, low chase at zoom 0.8 with heading (1, 0) and the ship at the origin: the desired eye
// is (-2000, 0, 800).
constexpr ChaseRule chase_rules[] = {
    {CameraType::high_chase, 0.33f, 0.8f, 1500.0f, 3500.0f, 0.5f, true},
    {CameraType::low_chase, 0.33f, 0.8f, 2500.0f, 1000.0f, 1.0f, false},
    {CameraType::very_low_chase, 0.15f, 1.0f, 2500.0f, 200.0f, 0.0f, false},
};

// Eye and target closer than this, as when both are still zero, make the chase snap to the desired
// view instead of easing.
constexpr float snap_distance = 0.0001f;
constexpr float follow_min_distance = 0.0001f;
constexpr float follow_base_gain = 0.2f;
// The slope times follow_push_limit is about 0.25, so the gain runs from 0.2 to 0.45.
constexpr float follow_gain_slope = 0.0795798f;
constexpr float follow_push_limit = 3.1415f;
constexpr float view_hold_distance = 1.0f;
constexpr float clearance_scale_limit = 1000.0f;
constexpr float clearance_offset = -50.0f;

constexpr Vec3 up_z{0.0f, 0.0f, 1.0f};


// Null for every non-chase type, which sends compute_camera_view on to its switch.
const ChaseRule* find_chase_rule(CameraType type) {
    for (const ChaseRule& r : chase_rules)
        if (r.type == type) return &r;
    return nullptr;
}

CameraView look_at(Vec3 eye, Vec3 target, Vec3 up) {
    CameraView v;
    v.kind = camera_view_look_at;
    v.eye = eye;
    v.target = target;
    v.up = up;
    return v;
}

// Landscape height under the desired eye, times the rule's share: only over a relief
// landscape of the ship's zone.
float measure_landscape_clearance(const World* w, Vec3 desired, float share) {
    // A share of 0, as for the very low chase, skips the landscape lookup.
    if (share == 0.0f) return 0.0f;
    const int32_t k = w->ship.pose.ship_zone;
    if (k < 0 || k >= zone_count || w->zone_slots[k] == nullptr) return 0.0f;
    const Zone& z = *w->zone_slots[k];
    if (!zone_has_relief(z)) return 0.0f;
    float ox = z.header.origin[0], oy = z.header.origin[1];
    // Ship positions already in the zone's frame, or outside all zones, need no origin subtracted.
    if (w->ship.pose.in_zone_frame || w->ship_outside_zones) ox = oy = 0.0f;
    // height_scale is held to 0 .. 1000 before the height query.
    const float scale = std::clamp(z.landscape->height_scale, 0.0f, clearance_scale_limit);
    const float h = get_landscape_cell_height_scaled(*z.landscape, Vec2{desired.x - ox, desired.y - oy},
                                                     z.header.arena_rect, scale, clearance_offset);
    return h * share;
}

// Moves `from` towards `to` by a gain of 0.2 .. 0.45, larger the more `w` (eye minus target
// before the move) points along the way.
Vec3 follow_towards(Vec3 from, Vec3 to, Vec3 w) {
    // push is the part of w along the move, held to 0 .. 3.1415. Example: w of length 2 along v
    // gives push 2 and a gain of about 0.36. A distance that is not above 0.0001, NaN included,
    // leaves `from` unchanged.
    const Vec3 v = sub3(to, from);
    const float d = length3(v);
    if (!(d > follow_min_distance)) return from;
    const float push = std::clamp(dot3(w, v) / d, 0.0f, follow_push_limit);
    const float g = follow_base_gain + follow_gain_slope * push;
    return Vec3{from.x + g * v.x, from.y + g * v.y, from.z + g * v.z};
}

CameraView compute_chase_view(const World* w, const ChaseRule& rule, float zoom, Vec3 ship, Vec2 heading) {
    zoom = std::clamp(zoom, rule.zoom_min, rule.zoom_max);
    const Vec3 desired{ship.x - heading.x * zoom * rule.back, ship.y - heading.y * zoom * rule.back,
                       ship.z + zoom * rule.up};
    // The eye height is clamped only for the high chase in the infection mode.
    const bool clamp_height = rule.type == CameraType::high_chase && game_mode == GameMode::infection;
    Vec3 eye = eye_position, target = look_at_point;
    // The snap path sets the target straight to the ship and leaves last_view_eye and
    // last_view_target alone.
    if (length3(sub3(eye, target)) < snap_distance) {
        eye = desired;
        eye.z += measure_landscape_clearance(w, desired, rule.clearance);
        if (clamp_height) eye.z = std::clamp(eye.z, camera_high_chase_floor, camera_high_chase_ceiling);
        eye_position = eye;
        look_at_point = ship;
        return look_at(eye, ship, up_z);
    }
    // One offset, taken before either move, drives the gain of both the eye and the target.
    const Vec3 before = sub3(eye, target);
    eye = follow_towards(eye, desired, before);
    // The clearance is added to the eased eye, not to the desired point, and the stored
    // eye_position keeps it.
    eye.z += measure_landscape_clearance(w, desired, rule.clearance);
    target = follow_towards(target, ship, before);
    // With the hold, the returned view stays at last_view_* until the eased eye or target drifts
    // more than 1 unit from it, while eye_position and look_at_point keep easing. The height clamp
    // applies only when a new hold is taken.
    if (rule.view_hold) {
        if (length3(sub3(eye, last_view_eye)) > view_hold_distance ||
            length3(sub3(target, last_view_target)) > view_hold_distance) {
            if (clamp_height) eye.z = std::clamp(eye.z, camera_high_chase_floor, camera_high_chase_ceiling);
            last_view_eye = eye;
            last_view_target = target;
        }
        eye_position = eye;
        look_at_point = target;
        return look_at(last_view_eye, last_view_target, up_z);
    }
    eye_position = eye;
    look_at_point = target;
    return look_at(eye, target, up_z);
}

}  // namespace

CameraView compute_camera_view(const World* w, float zoom) {
    const PlayerShip& s = w->ship;
    const Vec3 ship{s.pose.ship_position.x, s.pose.ship_position.y, s.pose.ship_height};
    const Vec2 h = s.pose.ship_heading;
    const CameraType type = w->camera_type;
    // This 0.33 .. 0.45 clamp comes before the rule's own 0.33 .. 0.8 clamp, so 0.45 is the
    // ceiling here.
    if (game_mode == GameMode::infection && type == CameraType::high_chase)
        zoom = clamp_zoom(zoom, infection_chase_zoom);
    if (const ChaseRule* rule = find_chase_rule(type)) return compute_chase_view(w, *rule, zoom, ship, h);
    switch (type) {
    case CameraType::turning_down: {
        look_at_point = ship;
        eye_position = Vec3{ship.x, ship.y, ship.z + zoom};
        CameraView v;
        v.kind = camera_view_turning;
        // One degree per frame_counter step, wrapping at 360.
        v.turn_degrees = static_cast<float>(frame_counter % 360u);
        v.translation = Vec3{-ship.x, -ship.y, -(ship.z + zoom)};
        return v;
    }
    case CameraType::behind_down:
        look_at_point = ship;
        eye_position = Vec3{ship.x, ship.y, ship.z + 1.0f};
        // The stored eye_position is 1 above the ship, but the view's eye sits zoom behind it
        // along the heading, with +x as up.
        return look_at(Vec3{ship.x - h.x * zoom, ship.y - h.y * zoom, ship.z + 1.0f}, ship, Vec3{1.0f, 0.0f, 0.0f});
    case CameraType::top_view:
        look_at_point = ship;
        // Example: zoom 0.8 puts the eye 1650 above the ship.
        eye_position = Vec3{ship.x, ship.y, ship.z + zoom * 500.0f + 1250.0f};
        return look_at(eye_position, ship, Vec3{-1.0f, 0.0f, 0.0f});
    default:
        // An unknown type returns the identity view and leaves eye_position and look_at_point as
        // they were.
        return CameraView{};
    }
}

void load_camera_view(const CameraView& view) {
    select_modelview_matrix();
    load_identity_matrix();
    // The turning path goes through the matrix wrappers without the gl_calls_allowed check; the
    // look-at path needs GL callable now.
    if (view.kind == camera_view_turning) {
        rotate_matrix(view.turn_degrees, 0.0f, 0.0f, 1.0f);
        translate_matrix(view.translation.x, view.translation.y, view.translation.z);
    } else if (view.kind == camera_view_look_at && gl_calls_allowed()) {
        gluLookAt(view.eye.x, view.eye.y, view.eye.z, view.target.x, view.target.y, view.target.z, view.up.x,
                  view.up.y, view.up.z);
    }
}

void set_camera_view(World* w, float zoom) {
    load_camera_view(compute_camera_view(w, zoom));
    // Without GL the kept matrices and viewport size stay from an earlier call.
    if (!gl_calls_allowed()) return;
    keep_view_state();
    viewport_width = view_viewport[2];
    viewport_height = view_viewport[3];
}
