/*
 * Draws the HUD overlays: the compass, the status grid, the gauge marker, the help picture, the
 * goal marker, a tinted sprite and the player ship's overlay. draw_player_overlay first updates
 * the ship's averaged tilt, then builds one OverlayFrame that every drawing step reads to place
 * its matrices. Several steps advance counters on the ship (lazer_frame, the suck and blow frames,
 * the fan effect frame, the trail cursor), so the overlay is drawn once per frame. Drawing goes
 * through the command-layer wrappers, and the immediate-mode glBegin parts run only while
 * drawing_at_once holds. Many steps take values from the shared random stream, so their number and
 * order shift it for later callers.
 */
#include "hud/hud_overlays.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/gl_ext.h"
#include "gl/gl_setup.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "hud/help_picture.h"
#include "hud/lazer_sparks.h"
#include "hud/heading_emblem.h"
#include "hud/screen_lists.h"
#include "hud/tinted_sprites.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "math/vector_math.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "world/hud_sprites.h"
#include "world/landscape.h"
#include "world/landscape_queries.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// 180 / pi.
constexpr double degrees_per_radian = 57.29577951308402;
constexpr float compass_x = 0.93f, compass_y = 0.9f;
constexpr float goal_height_offset = 10.0f;  // the program-wide base + 10 offset
constexpr double picture_eye_depth = 2500.0;
// Spacing of the picture's points: 98 columns span 1274 units and 83 rows span 1245.
constexpr float picture_column_pitch = 13.0f, picture_row_pitch = 15.0f;

// The prog uniform only where GL may be called now.
void set_prog_uniform(int32_t value) {
    // Needs the extension entry point loaded and a found uniform location.
    if (drawing_at_once() && ext::glUniform1iARB && prog_location >= 0) set_prog_value(value);
}

// One row of the status panel's table: a code's list and colour.
struct StatusCellLook {
    int32_t code;
    const int32_t* list;
    float r, g, b;
};

// Looked up by code; any code not listed falls back to the first entry.
constexpr StatusCellLook status_cell_looks[] = {
    {0, grid_list_tiny, 0.0f, 0.0f, 0.0f},         {1, small_square_list, 1.0f, 1.0f, 1.0f},
    {2, nested_squares_list, 1.0f, 0.0f, 0.0f},    {3, nested_squares_list, 0.0f, 1.0f, 0.0f},
    {4, nested_squares_list, 0.0f, 0.0f, 1.0f},    {10, nested_squares_list, 0.9f, 0.8f, 0.9f},
    {11, nested_squares_list, 0.4f, 0.2f, 0.1f},   {12, nested_squares_list, 0.9f, 0.2f, 0.8f},
};
constexpr int32_t status_cell_look_count = sizeof status_cell_looks / sizeof status_cell_looks[0];

// The fixed cells of the panel: column, row, code.
constexpr int32_t status_fixed_cells[][3] = {
    {4, 1, 2}, {6, 1, 3}, {8, 1, 4}, {2, 1, 10}, {2, 2, 10}, {2, 4, 11}, {2, 5, 11}, {2, 7, 12}, {2, 8, 12},
};

// Three random channels, blue first, each off half of the time.
void set_flicker_colour() {
    const float b = take_random_signed(1.0f);
    const float g = take_random_signed(1.0f);
    const float r = take_random_signed(1.0f);
    set_gl_color(r, g, b);
}

}  // namespace

// a is the unsigned angle between the heading and the unit direction to the target; the sign test
// then picks a or 6.283 - a, giving 0 .. 360 degrees. Example, heading (1, 0): a target along +y
// gives about 270, one along -y about 90. A target within 0.000001 of the ship gives 0.
float compute_compass_angle(const float target[2], Vec2 ship_position, Vec2 heading) {
    float dx = target[0] - ship_position.x, dy = target[1] - ship_position.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 0.000001f) return 0.0f;
    dx /= length;
    dy /= length;
    const float a = std::acos(std::clamp(heading.x * dx + heading.y * dy, -1.0f, 1.0f));
    // D turned by -1.57075.
    const float c = std::cos(-1.57075f), s = std::sin(-1.57075f);
    const float px = dx * c - dy * s, py = dx * s + dy * c;
    const float e = heading.x * px + heading.y * py > 0.0f ? 6.283f - a : a;
    return float(double(e) * degrees_per_radian);
}

void draw_compass_arrow(const float goal[2], Vec2 ship_position, Vec2 heading) {
    const float e = compute_compass_angle(goal, ship_position, heading);
    // A black disc first, then the white arrow turned by -e over it.
    draw_list_on_screen(15.0f, 15.0f, 1.0f, disc_list[0], compass_x, compass_y, 0.0f, 0.0f, 0.0f);
    draw_rotated_list_on_screen(-e, 2.5f, 15.0f, 1.0f, compass_x, compass_y, 1.0f, 1.0f, 1.0f);
    // Five frames lit, five dark.
    const float blink = (frame_counter / 5) % 2 == 0 ? 1.0f : 0.0f;
    draw_list_on_screen(2.0f, 2.0f, 1.0f, circle_outline_list[0], compass_x, 0.86f, blink, blink, blink);
}

// Fixed cells win. Otherwise columns 4, 6 and 8 each show a marker (code 1) at row 2 + 2 x level,
// for levels 1..3 only, which keeps them on rows 4, 6 and 8 and clear of the fixed row 1. Example:
// level2 = 2 marks column 6, row 6.
int32_t status_cell_code(int32_t column, int32_t row, int32_t level1, int32_t level2, int32_t level3) {
    for (const auto& cell : status_fixed_cells)
        if (cell[0] == column && cell[1] == row) return cell[2];
    const int32_t levels[3] = {level1, level2, level3};
    for (int32_t k = 0; k < 3; ++k) {
        if (column != 4 + 2 * k) continue;
        if (levels[k] >= 1 && levels[k] <= 3 && row == 2 + 2 * levels[k]) return 1;
    }
    return 0;
}

void draw_status_grid(float fx, float fy, int32_t level1, int32_t level2, int32_t level3) {
    // A 10 x 10 grid whose cells sit (i - 5) x 0.01 from the centre, from -0.05 to +0.04.
    for (int32_t i = 0; i < 10; ++i) {
        for (int32_t j = 0; j < 10; ++j) {
            const int32_t code = status_cell_code(i, j, level1, level2, level3);
            const StatusCellLook* look = &status_cell_looks[0];
            for (int32_t k = 0; k < status_cell_look_count; ++k)
                if (status_cell_looks[k].code == code) look = &status_cell_looks[k];
            draw_list_on_screen(50.0f, 50.0f, 1.0f, look->list[0], fx + float(i - 5) * 0.01f,
                                fy + float(j - 5) * 0.01f, look->r, look->g, look->b);
        }
    }
}

void compute_gauge_needle(int32_t value, int32_t maximum, float out[2]) {
    // A maximum of 0 or less reads as an empty gauge.
    const float t = maximum > 0 ? float(value) / float(maximum) * 6.283f : 0.0f;
    out[0] = 10.0f * std::sin(t);
    out[1] = 10.0f * std::cos(t);
}

void draw_screen_marker(float fx, float fy, int32_t value, int32_t maximum, float r, float g, float b) {
    float needle[2];
    compute_gauge_needle(value, maximum, needle);
    draw_list_on_screen(10.0f, 10.0f, 1.0f, disc_list[0], fx, fy, r, g, b);
    float a[3];
    begin_window_anchor(fx, fy, screen_list_eye_depth, a);
    set_gl_color(1.0f, 1.0f, 1.0f);
    // Without drawing at once only the disc appears; the needle lines are skipped.
    if (drawing_at_once()) {
        glBegin(GL_LINES);
        glVertex3f(a[0], a[1], a[2]);
        glVertex3f(a[0] + needle[0], a[1] + needle[1], a[2]);
        glVertex3f(a[0], a[1], a[2]);
        glVertex3f(a[0], a[1] + 10.0f, a[2]);
        glEnd();
    }
    pop_matrix();
}

void draw_text_picture(float fx, float fy) {
    float a[3];
    begin_window_anchor(fx, fy, picture_eye_depth, a);
    if (drawing_at_once()) {
        glPointSize(2.0f);
        glBegin(GL_POINTS);
        for (int32_t i = 0; i < help_picture_rows; ++i) {
            for (int32_t j = 0; j < help_picture_columns; ++j) {
                int32_t rgb[3];
                // Four characters per pixel, row-major, so pixel (i, j) starts at 4 x (i x columns
                // + j).
                decode_picture_pixel(help_picture_text + 4 * (i * help_picture_columns + j), rgb);
                glColor3f(float(rgb[0]) / 255.0f, float(rgb[1]) / 255.0f, float(rgb[2]) / 255.0f);
                // Columns run right and rows run down from the anchor; each coordinate is
                // truncated to a whole unit.
                glVertex3f(float(truncate_to_int32(a[0] + picture_column_pitch * float(j))),
                           float(truncate_to_int32(a[1] - picture_row_pitch * float(i))), float(truncate_to_int32(a[2])));
            }
        }
        glEnd();
        glFlush();
        glPointSize(1.0f);
    }
    pop_matrix();
}

void draw_goal_marker(const Goal& goal) {
    // A valid goal floats 10 above its height; an invalid one sits at it.
    const float h = goal.valid ? goal.height + goal_height_offset : goal.height;
    push_matrix();
    translate_matrix(goal.position[0], goal.position[1], h);
    scale_matrix(goal.radius, goal.radius, 1.0f);
    // Each disc gets its own flicker colour, so a marker takes six stream values.
    set_flicker_colour();
    call_display_list(disc_list[0]);
    pop_matrix();
    push_matrix();
    translate_matrix(goal.position[0], goal.position[1], h + 2.0f);
    scale_matrix(goal.radius * 0.5f, goal.radius * 0.5f, 1.0f);
    set_flicker_colour();
    call_display_list(disc_list[0]);
    pop_matrix();
}

// ---- Player overlay -----------------------------------------------------------------------

namespace {

struct OverlayFrame {
    PlayerShip* ship;
    Zone* zone;  // null outside the zones
    float x, y, height, radius;
    // Degrees for apply_tilt, from the averaged tilt_angle.
    float tilt_degrees;
    bool outside;
};

void apply_tilt(const OverlayFrame& f) {
    // The axis is read from the ship's averaged tilt_axis, not from the frame.
    rotate_matrix(f.tilt_degrees, f.ship->pose.tilt_axis[0], f.ship->pose.tilt_axis[1], f.ship->pose.tilt_axis[2]);
}

void push_ship_frame(const OverlayFrame& f) {
    push_matrix();
    // Every caller must pair this with pop_matrix.
    translate_matrix(f.x, f.y, f.height - 2.0f);
    apply_tilt(f);
}

bool zone_has_landscape(const Zone* z) { return z && zone_has_relief(*z); }

// Step 1: the ground tilt with the wobble, into the four-frame history. True when the
// wobble ran (the wake is drawn only then).
bool update_ship_tilt(PlayerShip& s, Zone* zone, bool outside) {
    // Outside the zones the ship stands upright, the history is left as it was and no wake is
    // drawn.
    if (outside) {
        s.pose.tilt_axis[0] = s.pose.tilt_axis[1] = 0.0f;
        s.pose.tilt_axis[2] = 1.0f;
        s.pose.tilt_angle = 0.0f;
        return false;
    }
    Vec3 axis{0.0f, 0.0f, 1.0f};
    float angle = 0.0f;
    if (zone_has_landscape(zone)) {
        // The orientation query works in the zone's frame, so the position is shifted there and
        // restored straight after.
        s.pose.ship_position.x -= zone->header.origin[0];
        s.pose.ship_position.y -= zone->header.origin[1];
        float ground_angle = 0.0f;
        const float scale = std::clamp(zone->landscape->height_scale, 0.0f, 1000.0f);
        get_landscape_orientation(*zone->landscape, &axis, &ground_angle, s.pose.ship_position,
                                  s.pose.ship_radius, zone->header.arena_rect, scale);
        s.pose.ship_position.x += zone->header.origin[0];
        s.pose.ship_position.y += zone->header.origin[1];
        // Height above the ground, held to 0 .. 50, fades the ground tilt: full on the ground,
        // none at 50 or above; example, 25 above keeps half the ground angle.
        const float w = std::clamp(s.pose.ship_height - zone->header.base_height - s.support.ground_height, 0.0f, 50.0f);
        angle = (1.0f - 0.02f * w) * ground_angle;
    }
    bool wobbled = false;
    // Only while not over a floor and not riding: the ground tilt is combined with a wobble about
    // the heading axis.
    if (!s.support.over_floor && !s.pose.riding) {
        Matrix3 r1, r2;
        build_axis_angle_matrix3(&r1, axis, angle);
        const double wobble = s.pose.ground_factor;
        const float wobble_angle = float(std::sin(6.283 * double(animation_phase[0])) * wobble * 0.3 +
                                         std::sin(6.283 * double(animation_phase[1])) * wobble * 1.33);
        build_axis_angle_matrix3(&r2, Vec3{s.pose.ship_heading.x, s.pose.ship_heading.y, 0.0f}, wobble_angle);
        multiply_matrix3(&r1, r2);
        extract_axis_angle(r1, &axis, &angle);
        wobbled = true;
    }
    // frame_counter & 3 cycles through four slots, and the used tilt is the mean of all four, so a
    // change shows a quarter at a time per frame.
    const int32_t slot = frame_counter & 3;
    s.pose.tilt_axis_history[slot][0] = axis.x;
    s.pose.tilt_axis_history[slot][1] = axis.y;
    s.pose.tilt_axis_history[slot][2] = axis.z;
    s.pose.tilt_angle_history[slot] = angle;
    for (int32_t c = 0; c < 3; ++c)
        s.pose.tilt_axis[c] = (s.pose.tilt_axis_history[0][c] + s.pose.tilt_axis_history[1][c] + s.pose.tilt_axis_history[2][c] +
                          s.pose.tilt_axis_history[3][c]) / 4.0f;
    s.pose.tilt_angle = (s.pose.tilt_angle_history[0] + s.pose.tilt_angle_history[1] + s.pose.tilt_angle_history[2] +
                    s.pose.tilt_angle_history[3]) / 4.0f;
    return wobbled;
}

void draw_shadow_disc(const OverlayFrame& f, float z, float r, float g, float b) {
    push_matrix();
    translate_matrix(f.x, f.y, z);
    apply_tilt(f);
    scale_matrix(25.0f, 25.0f, 1.0f);
    set_gl_color(r, g, b);
    call_display_list(disc_list[0]);
    pop_matrix();
}

void draw_shadow_discs(const OverlayFrame& f) {
    // Enabling the test clips the discs to whatever stencil function is current, such as the EQUAL
    // 1 left by run_stencil_pass.
    const PlayerShip& s = *f.ship;
    enable_gl_cap(GL_STENCIL_TEST);
    // Taken even when no disc is drawn, so this step always uses one stream value.
    const float g = take_random_unit();
    // The island disc has its own random colour and lies at height 5, only when the ship is above
    // 6.
    if (s.support.on_island && f.height > 6.0f) {
        Vec3 c;
        make_random_vec3(&c);
        draw_shadow_disc(f, 5.0f, c.x, c.y, c.z);
    }
    const float base = f.zone ? f.zone->header.base_height : 0.0f;
    const float deck = f.zone ? f.zone->maze.settings.deck_height : 0.0f;
    // Example with base 100 and deck 40: a ship on a bridge or hub at height 150 is above 142, so
    // its shadow lies at 142; at 120 it lies at 102.
    if (s.support.on_bridge_or_hub && f.height > base + deck + 2.0f) draw_shadow_disc(f, base + deck + 2.0f, g, g, g);
    else if (s.support.on_bridge_or_hub && f.height > base + 2.0f) draw_shadow_disc(f, base + 2.0f, g, g, g);
    else if (zone_has_landscape(f.zone)) draw_shadow_disc(f, base + s.support.ground_height + 2.0f, g, g, g);
    disable_gl_cap(GL_STENCIL_TEST);
}

void draw_ship_body(const OverlayFrame& f, float theta_degrees) {
    const int32_t* ribbons = &model_library.ribbon_chain_list_ids[0][0][0];
    push_ship_frame(f);
    rotate_matrix(theta_degrees, 0.0f, 0.0f, 1.0f);
    scale_matrix(33.0f, 33.0f, 5.0f);
    set_gl_color(0.0f, 0.0f, 0.0f);
    call_display_list(ribbons[ship_body_ribbon]);
    set_gl_color(0.0f, 0.0f, 0.0f);
    call_display_list(ribbons[ship_keel_ribbon]);
    pop_matrix();
}

void draw_wake(const OverlayFrame& f) {
    const PlayerShip& s = *f.ship;
    const float wobble = s.pose.ground_factor;
    const float phase0 = animation_phase[0], phase1 = animation_phase[1];
    // o and p sway the wake sideways with the two animation phases, scaled by half the radius and
    // the ground factor.
    const float j_term = std::sin(6.283f * phase0 + 2.7889717f);
    const float l = f.radius * 0.5f * wobble;
    const float o = (std::sin(6.283f * phase1) + j_term) * l;
    const float p = (std::sin(6.283f * phase1 + 0.6626804f) - j_term) * l;
    double s_scale = 100.0;
    // Layers sink 22 x the ground factor each, dim by 0.1 each from 1.0, and shrink by 0.9 each:
    // 100, 90, 81 and so on.
    for (int32_t j = 0; j < wake_layers; ++j) {
        const float b = float(10 - j) * 0.1f;
        push_matrix();
        translate_matrix(f.x + o, f.y + p,
                         f.height - 8.0f - float(j) * wobble * 22.0f + float(double(o + p) * 0.3003003003003003));
        if (j % 2 == 0) rotate_matrix(take_random_unit() * 360.0f, 0.0f, 0.0f, 1.0f);
        else rotate_matrix(float(j % 3) * 120.0f + phase1 * 360.0f, 0.0f, 0.0f, 1.0f);
        scale_matrix(float(s_scale) * wobble, float(s_scale) * wobble, 1.0f);
        s_scale *= 0.9;
        const float grey = std::min(1.0f, take_random_unit() + 0.2f);
        set_gl_color(grey * b, grey * b, grey * b);
        const int32_t variant = take_random_int() % library_group_objects;
        call_display_list(model_library.mirrored_object_lists[1][0][variant]);
        if (j % 2 == 1) {
            set_gl_color(grey, grey, grey);
            // Odd layers add a curve chain that steps to the next of 20 every 50 frames.
            call_display_list(model_library.curve_chain_lists_a[(j + frame_counter / 50) % 20][1]);
        }
        pop_matrix();
    }
}

void draw_disc_stack(const OverlayFrame& f) {
    // Eight discs from 10.5 down to -3.5 in steps of 2, their grey falling as 0.2 / i.
    for (int32_t i = 1; i <= 8; ++i) {
        push_ship_frame(f);
        translate_matrix(0.0f, 0.0f, 10.5f - 2.0f * float(i - 1));
        const float grey = 0.2f / float(i);
        set_gl_color(grey, grey, grey);
        call_display_list(disc_list_large[0]);
        pop_matrix();
    }
}

void draw_spiral_and_aim(const OverlayFrame& f) {
    const PlayerShip& s = *f.ship;
    push_ship_frame(f);
    translate_matrix(0.0f, 0.0f, 11.5f);
    set_gl_color(0.2f, 0.2f, 0.2f);
    call_display_list(disc_list_large[0]);
    set_gl_color(1.0f, 1.0f, 0.0f);
    set_gl_line_width(1.2f);
    if (drawing_at_once()) {
        // A static buffer, rebuilt on every call and only while drawing at once.
        static float spiral[overlay_spiral_capacity][3];
        const int32_t n = build_overlay_spiral(f.radius, spiral);
        glBegin(GL_LINE_STRIP);
        for (int32_t i = 0; i < n; ++i) glVertex3f(spiral[i][0], spiral[i][1], spiral[i][2]);
        glEnd();
    }
    set_gl_color(1.0f, 1.0f, 1.0f);
    if (drawing_at_once()) {
        glBegin(GL_LINES);
        glVertex3f(0.0f, 0.0f, 1.5f);
        // The aim line is 1.2 radii long along the heading, at the spiral's height of 1.5.
        glVertex3f(1.2f * f.radius * s.pose.ship_heading.x, 1.2f * f.radius * s.pose.ship_heading.y, 1.5f);
        glEnd();
    }
    pop_matrix();
    set_gl_line_width(1.0f);
}

void draw_lazer(const OverlayFrame& f) {
    PlayerShip& s = *f.ship;
    // The beam shows for overlay_effect_frames frames after activation; lazer_frame is raised
    // before emitting, so the first frame emits frame 1.
    if (s.weapons.lazer_active && s.weapons.lazer_frame < overlay_effect_frames) {
        push_ship_frame(f);
        translate_matrix(0.0f, 0.0f, 12.0f);
        s.weapons.lazer_frame += 1;
        // On a hit the beam reaches the hit distance; otherwise free_lazer_length, which is reset
        // to lazer_range after this frame.
        const float reach = s.weapons.lazer_hit ? s.weapons.hit_distance : s.weapons.free_lazer_length;
        const float direction[2] = {s.pose.ship_heading.x * reach, s.pose.ship_heading.y * reach};
        float start[2] = {s.pose.ship_position.x, s.pose.ship_position.y};
        // Inside a zone the beam starts in the zone's frame.
        if (!f.outside && f.zone) {
            start[0] -= f.zone->header.origin[0];
            start[1] -= f.zone->header.origin[1];
        }
        const int32_t zone = f.outside ? -1 : s.pose.ship_zone;
        emit_beam_particles(start, direction, s.weapons.lazer_frame, f.radius, s.gauges.powered, f.height, zone);
        if (s.gauges.powered) {
            // Seven more beams at 0.785375 steps round the heading, eight directions in all.
            for (int32_t n = 1; n <= 7; ++n) {
                Vec2 d = s.pose.ship_heading;
                rotate_vec2(&d, float(n) * 0.785375f);
                normalize_vec2(&d);
                const float length = s.weapons.lazer_hit ? s.weapons.spread_lengths[n - 1] : s.weapons.lazer_range;
                const float extra[2] = {d.x * length, d.y * length};
                emit_beam_particles(start, extra, s.weapons.lazer_frame, f.radius, s.gauges.powered, f.height, zone);
            }
        }
        s.weapons.free_lazer_length = s.weapons.lazer_range;
        pop_matrix();
    } else if (s.weapons.lazer_active) {
        // The display is over: the next burst sweeps from its own heading only.
        s.weapons.lazer_active = 0;
        s.weapons.lazer_hit = 0;
        s.weapons.previous_aim_valid = 0;
    }
}

// Serves both suck and blow through pointers to their flag and frame count. The emblem shrinks as
// the count nears overlay_effect_frames; after that the flag is cleared and the count is left as
// it is.
void draw_wind_emblem(const OverlayFrame& f, uint8_t* on, int32_t* frames, float radius, float lift,
                      const float colour[3]) {
    const PlayerShip& s = *f.ship;
    if (*on && *frames < overlay_effect_frames) {
        push_ship_frame(f);
        translate_matrix(0.0f, 0.0f, lift);
        const float origin[2] = {f.zone ? f.zone->header.origin[0] : 0.0f, f.zone ? f.zone->header.origin[1] : 0.0f};
        // Inside the zones the ring is placed relative to the zone's origin.
        draw_heading_emblem(s.pose.ship_position, s.pose.ship_heading, 0.0f, overlay_effect_frames, *frames, radius, f.height, colour,
                            s.pose.ship_zone, uint8_t(!f.outside), origin);
        *frames += 1;
        pop_matrix();
    } else if (*on) {
        *on = 0;
    }
}

void draw_outline_ring(const OverlayFrame& f, float width, float grey, float lift) {
    // The width stays set after the call; draw_player_overlay resets it after both rings.
    set_gl_line_width(width);
    set_gl_color(grey, grey, grey);
    push_ship_frame(f);
    translate_matrix(0.0f, 0.0f, lift);
    scale_matrix(22.0f, 22.0f, 1.0f);
    call_display_list(circle_outline_list[0]);
    pop_matrix();
}

void draw_trail(const OverlayFrame& f) {
    PlayerShip& s = *f.ship;
    // The cursor slot holds the current position, written just before this call, and the loop
    // walks from the oldest slot up to the one before it.
    float prev_x = s.pose.trail[s.pose.trail_cursor].x, prev_y = s.pose.trail[s.pose.trail_cursor].y;
    for (int32_t i = 1; i < ship_trail_length; ++i) {
        const ShipTrailPoint& t = s.pose.trail[(s.pose.trail_cursor + i) % ship_trail_length];
        const float dx = t.x - prev_x, dy = t.y - prev_y;
        // Points within 5 of the last drawn one, or of the current position at the start, are
        // skipped.
        if (std::sqrt(dx * dx + dy * dy) < 5.0f) continue;
        set_gl_color(t.colour[0], t.colour[1], t.colour[2]);
        push_matrix();
        translate_matrix(t.x, t.y, 8.0f);
        apply_tilt(f);
        const float q = (take_random_unit() * 0.5f + 0.5f) * 5.0f;
        scale_matrix(q, q, 1.0f);
        call_display_list(circle_outline_list[0]);
        pop_matrix();
        prev_x = t.x;
        prev_y = t.y;
    }
    // The next frame writes the following slot, over the oldest point.
    s.pose.trail_cursor = (s.pose.trail_cursor + 1) % ship_trail_length;
}

void draw_turbo_flame(const OverlayFrame& f) {
    const PlayerShip& s = *f.ship;
    // The flame trails behind the ship unless turbo_reverse puts it ahead.
    const Vec2 d = s.pose.turbo_reverse ? s.pose.ship_heading : Vec2{-s.pose.ship_heading.x, -s.pose.ship_heading.y};
    const float px = f.x + d.x * f.radius, py = f.y + d.y * f.radius;
    float phi = std::acos(std::clamp(d.x, -1.0f, 1.0f));
    // Makes phi a full-circle angle from +x: example, d = (0, -1) gives 270 degrees rather than
    // 90.
    if (d.x * std::cos(-1.57075f) + d.y * std::sin(-1.57075f) > 0.0f) phi = 6.283f - phi;
    const float phi_degrees = float(double(phi) * degrees_per_radian);
    Vec3 c;
    make_random_vec3(&c);
    set_gl_color(c.x, c.y, c.z);
    push_matrix();
    translate_matrix(px, py, f.height + 10.0f);
    apply_tilt(f);
    rotate_matrix(phi_degrees - 90.0f, 0.0f, 0.0f, 1.0f);
    rotate_matrix(-90.0f, 1.0f, 0.0f, 0.0f);
    scale_matrix(30.0f, 1.0f, 40.0f);
    // Both ripple lists step through 20 frames; a second copy at 0.6 size is drawn inside the
    // first.
    const int32_t k = frame_counter % 20;
    call_display_list(ripple_ribbon_lists[k]);
    call_display_list(ripple_arc_lists[k]);
    scale_matrix(0.6f, 1.0f, 0.6f);
    call_display_list(ripple_ribbon_lists[k]);
    call_display_list(ripple_arc_lists[k]);
    pop_matrix();
}

void draw_nose(const OverlayFrame& f, float theta_degrees) {
    // The prog value 50 holds until draw_player_overlay restores the base value at its end.
    set_prog_uniform(50);
    Vec3 c;
    make_random_vec3(&c);
    set_gl_color(c.x, c.y, c.z);
    push_matrix();
    translate_matrix(f.x, f.y, f.radius * 0.666f + f.height);
    apply_tilt(f);
    rotate_matrix(-theta_degrees, 0.0f, 0.0f, 1.0f);
    scale_matrix(f.radius, f.radius, f.radius);
    const int32_t nose = model_library.curve_chain_lists_a[16][1];
    call_display_list(nose);
    // The nose is drawn twice, the second time mirrored in x.
    scale_matrix(-1.0f, 1.0f, 1.0f);
    call_display_list(nose);
    pop_matrix();
}

}  // namespace

int32_t build_overlay_spiral(float radius, float out[][3]) {
    int32_t n = 0;
    double r = 0.0, a = 0.0;
    // The radius grows 0.5 and the angle 0.3 per point, so the last point lies just past the
    // radius; example, radius 10 gives 21 points ending at 10.5. The angle limit stops it after
    // 547 points, and a negative radius gives none.
    while (r <= double(radius) && n < overlay_spiral_capacity) {
        r += 0.5;
        out[n][0] = float(std::cos(a) * r);
        out[n][1] = float(std::sin(a) * r);
        out[n][2] = 1.5f;
        ++n;
        a += 0.3;
        if (a > 163.878) break;
    }
    return n;
}

float compute_heading_angle(Vec2 heading) {
    // The angle is measured from +y towards +x: heading (1, 0) gives about 90 and (-1, 0) about
    // 270.
    float theta = std::acos(std::clamp(heading.y, -1.0f, 1.0f));
    // The heading turned by -1.57075: its y is x sin + y cos.
    if (heading.x * std::sin(-1.57075f) + heading.y * std::cos(-1.57075f) > 0.0f) theta = 6.283f - theta;
    return float(double(theta) * degrees_per_radian);
}

void draw_player_overlay(PlayerShip& ship) {
    World& w = world;
    OverlayFrame f{};
    f.ship = &ship;
    f.outside = w.ship_outside_zones != 0;
    f.zone = f.outside ? nullptr : find_zone(ship.pose.ship_zone);
    // The tilt is updated first because the frame's tilt degrees and apply_tilt read its result.
    const bool wobbled = update_ship_tilt(ship, f.zone, f.outside);
    f.x = ship.pose.ship_position.x;
    f.y = ship.pose.ship_position.y;
    f.height = ship.pose.ship_height;
    f.radius = ship.pose.ship_radius;
    f.tilt_degrees = ship.pose.tilt_angle * k_radians_to_degrees;
    const float theta = compute_heading_angle(ship.pose.ship_heading);

    disable_lighting_guarded();
    // The powered state ends once frame_counter reaches its end frame.
    if (ship.gauges.powered && uint32_t(frame_counter) >= ship.gauges.powered_end_frame) ship.gauges.powered = 0;
    // Written before draw_trail, which reads this slot as the current position.
    ship.pose.trail[ship.pose.trail_cursor].x = f.x;
    ship.pose.trail[ship.pose.trail_cursor].y = f.y;
    // No shadow discs while the camera is held.
    if (!w.camera_hold) draw_shadow_discs(f);
    draw_ship_body(f, theta);
    if (wobbled) draw_wake(f);
    draw_disc_stack(f);
    draw_spiral_and_aim(f);
    draw_lazer(f);
    static constexpr float suck_colour[3] = {0.0f, 0.0f, 1.0f};
    static constexpr float blow_colour[3] = {0.3f, 0.0f, 1.0f};
    draw_wind_emblem(f, &ship.weapons.suck_active, &ship.weapons.suck_frame, ship.weapons.suck_radius, 8.0f, suck_colour);
    draw_wind_emblem(f, &ship.weapons.blow_active, &ship.weapons.blow_frame, ship.weapons.blow_radius, 12.0f, blow_colour);
    // Only kind 1 draws here, and the frame is counted before the rings are drawn.
    if (ship.gauges.fan_effect_active && ship.gauges.fan_effect_kind == 1 && ship.gauges.fan_effect_frame < ship.gauges.fan_effect_length) {
        ship.gauges.fan_effect_frame += 1;
        const float c = take_random_unit();
        draw_hurt_rings(ship.gauges.fan_effect_frame, ship.gauges.fan_effect_length, c, ship.pose.ship_position, ship.pose.ship_velocity,
                        f.radius, f.height + 2.0f);
    }
    draw_outline_ring(f, 10.0f, 0.0f, 6.0f);
    draw_outline_ring(f, 3.0f, 1.0f, 8.0f);
    set_gl_line_width(1.0f);
    draw_trail(f);
    if (ship.pose.turbo) draw_turbo_flame(f);
    draw_nose(f, theta);
    enable_lighting_guarded();
    // Restores the prog value changed by draw_nose.
    set_prog_uniform(current_shader_state.base_prog_value);
}

void draw_tinted_sprite(const HudSpriteRecord& record) {
    // Three stream values make the tint, with alpha 1.
    const int32_t d1 = take_random_int(), d2 = take_random_int(), d3 = take_random_int();
    set_gl_color4(unit_from_draw(d1), unit_from_draw(d2), unit_from_draw(d3), 1.0f);
    enable_gl_cap(GL_ALPHA_TEST);
    // Alpha test goes through the command layer; the texture is bound only when GL may be called
    // now.
    if (gl_calls_allowed()) {
        gl_texture_on();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(model_library.texture_ids[lattice_slot]));
    }
    push_matrix();
    translate_matrix(record.position[0], record.position[1], record.position[2]);
    draw_textured_sphere_patch(record);
    pop_matrix();
}
