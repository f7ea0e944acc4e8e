/*
 * Runs one game frame on the main thread. It updates the banners and the ship freeze, decides
 * which zones are shown (tiling in infection mode, a frustum sphere test in goal mode), applies
 * gravity, tests the ship's zone and culls meshes. It then replays two scene passes through the
 * shell's hooks and draws the overlays, HUD sprites, zone objects, goal marker, HUD and text
 * items, and reads a snapshot. The camera-hold and fall-reset updates run only when the ship isn't
 * frozen. The frame counter is then raised and level completion is tested. A step probe is called
 * as each GameFrameStep ends.
 */
#include "game/game_frame.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/deck.h"
#include "game/level_build.h"
#include "game/level_flow.h"
#include "game/ship_zone.h"
#include "game/zone_tiling.h"
#include "gl/gl_ext.h"
#include "gl/gl_wrappers.h"
#include "gl/render_replay.h"
#include "gl/stencil_pass.h"
#include "hud/hud_overlays.h"
#include "hud/particle_passes.h"
#include "hud/screen_lists.h"
#include "hud/text_items.h"
#include "hud/vector_font.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "objects/effect_slots.h"
#include "objects/zone_objects.h"
#include "view/culling.h"
#include "view/lighting.h"
#include "world/hud_sprites.h"
#include "world/level_codes.h"
#include "world/world.h"
#include "world/zone.h"

// Members start null. While they are null, the workers aren't woken and the scene passes are
// skipped.
GameFrameHooks game_frame_hooks;
void (*game_frame_step_probe)(int32_t step) = nullptr;

namespace {

void set_frame_gl_state() {
    enable_gl_cap(GL_DEPTH_TEST);
    disable_gl_cap(GL_LIGHTING);
    disable_gl_cap(GL_BLEND);
    disable_gl_cap(GL_ALPHA_TEST);
    enable_gl_cap(GL_FOG);
    // Sets the blend function even though blending is off here, so later code that enables
    // blending gets this function.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void apply_frame_light(World* w) {
    float centre[3] = {0.0f, 0.0f, 0.0f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    apply_lighting_preset(w, current_light_preset, centre, zero, 1.0f, 0, zero, 1);
}

void write_creature_header(World* w) {
    const PlayerShip& s = w->ship;
    // Fills four pairs of rows: even rows get the ship's position and height, odd rows get its
    // planar heading with Z set to zero.
    for (int k = 0; k < 8; k += 2) {
        float* p = w->creature_set.header[k];
        float* h = w->creature_set.header[k + 1];
        p[0] = s.pose.ship_position.x;
        p[1] = s.pose.ship_position.y;
        p[2] = s.pose.ship_height;
        h[0] = s.pose.ship_heading.x;
        h[1] = s.pose.ship_heading.y;
        h[2] = 0.0f;
    }
}

void step_done(GameFrameStep step) {
    if (game_frame_step_probe) game_frame_step_probe(step);
}

void run_pass(int32_t pass) {
    if (game_frame_hooks.run_scene_pass) game_frame_hooks.run_scene_pass(pass);
}

void draw_hud_sprites() {
    for (HudSpriteRecord& r : hud_sprite_records) {
        if (!r.request) continue;
        draw_tinted_sprite(r);
        // Clearing the request after drawing means each request draws exactly once.
        r.request = 0;
    }
}

void draw_gauge(float fx, int32_t value, int32_t maximum, uint32_t gain, uint32_t loss, float r, float g, float b) {
    const float grey = gauge_grey(gain, loss);
    draw_list_on_screen(13.0f, 13.0f, 1.0f, disc_list[0], fx, 0.975f, grey, grey, grey);
    draw_screen_marker(fx, 0.975f, value, maximum, r, g, b);
}

void draw_banner(const char* words, int32_t length) {
    char line[32];
    // %.4s reads at most four letters of the level code. Example: "welcome to" plus a space and
    // four letters is 15 characters, the length draw_hud passes.
    std::snprintf(line, sizeof line, "%s %.4s", words, current_level_code.letters);
    // Grey flickers from 0.5 upwards by a fresh random value each frame.
    const float grey = 0.5f + 0.5f * float(take_random_int()) * k_random_unit;
    set_gl_color(grey, grey, grey);
    draw_screen_text(line, length, 0.4f, 0.45f, 0);
}

// The read-back finishes the frame's drawing so far; no flush before it.
void read_snapshot() {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The ring slot cycles with the frame counter. An unallocated slot skips the read.
    unsigned char* target = model_library.snapshot_ring[frame_counter % k_snapshot_ring_size];
    if (!target) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads a centred 100×100 block. Example: an 800×600 viewport reads from (350, 250). Pack
    // alignment 1 keeps the 300-byte rows tightly packed.
    glReadPixels((viewport[2] - 100) / 2, (viewport[3] - 100) / 2, 100, 100, GL_RGB, GL_UNSIGNED_BYTE, target);
}

}  // namespace

void draw_hud(World* w) {
    const PlayerShip& s = w->ship;
    if (game_mode == GameMode::goal) {
        draw_compass_arrow(w->goal.position, s.pose.ship_position, s.pose.ship_heading);
        draw_status_grid(0.1f, 0.9f, s.gauges.upgrades[0][2] + 1, s.gauges.upgrades[1][2] + 1, s.gauges.upgrades[2][2] + 1);
    }
    draw_gauge(0.89f, s.gauges.health, s.gauges.health_max, s.gauges.flash_timers[flash_health_gain], s.gauges.flash_timers[flash_health_loss],
               0.0f, 0.4f, 0.0f);
    draw_gauge(0.93f, s.gauges.bombs, s.gauges.bombs_max, s.gauges.flash_timers[flash_bombs_gain], s.gauges.flash_timers[flash_bombs_loss], 0.4f,
               0.0f, 0.0f);
    draw_gauge(0.97f, s.gauges.wind, s.gauges.wind_max, s.gauges.flash_timers[flash_wind_gain], s.gauges.flash_timers[flash_wind_loss], 0.0f, 0.0f,
               0.4f);
    if (game_mode == GameMode::infection) {
        draw_list_on_screen(20.0f, 15.0f, 1.0f, disc_list[0], 0.05f, 0.97f, 0.0f, 0.0f, 0.0f);
        char count[16];
        // Shows how many infections remain: the target minus those destroyed.
        const int32_t n = std::snprintf(count, sizeof count, "%i", w->infections_target - w->infections_destroyed);
        set_gl_color(1.0f, 1.0f, 1.0f);
        draw_screen_text(count, n, 0.037f, 0.965f, 0);
    }
    const float a = animation_phase[1];
    // The level code's grey pulses with animation phase 1 through the absolute value of a sine.
    const float code_grey = std::fabs(std::sin(6.283f * a + 2.8762169f));
    set_gl_color(code_grey, code_grey, code_grey);
    draw_screen_text(current_level_code.letters, 4, 0.05f, 0.05f, 0);
    const char digit = level_number_digit(level);
    draw_screen_text(&digit, 1, 0.2f, 0.05f, 0);
    if (w->welcome_shown) draw_banner("welcome to", 15);
    if (w->game_over_shown) draw_banner("game over in", 17);
    if (game_paused) {
        static const char pause_line[] = "game paused, but the scroll below can be an interesting read";
        const float g = std::fabs(std::sin(6.283f * a + 0.15493222f));
        set_gl_color(g, g, g);
        // 60 is the pause line's length without its terminator.
        draw_screen_text(pause_line, 60, 0.05f, 0.5f, 0);
    }
}

void set_up_frame_drawing(World* w) {
    set_frame_gl_state();
    const Vec3 black{0.0f, 0.0f, 0.0f};
    run_stencil_pass(0, 0, black, black, black, black);
    apply_frame_light(w);
}

char level_number_digit(int32_t level_number) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", level_number);
    // Gives the first character only. Example: level 12 gives '1'.
    return text[0];
}

float gauge_grey(uint32_t gain, uint32_t loss) {
    const float f = float(frame_counter);
    // The timers are frame numbers, and gain is checked first. Example: gain 100 at frame 50 gives
    // 0.75. Afterwards, while the frame is before loss, grey falls from 0.5 towards 0.
    if (frame_counter < gain) return 0.5f + 0.5f * f / float(gain);
    if (frame_counter < loss) return 0.5f - 0.5f * f / float(loss);
    return 0.5f;
}

bool update_banners(World* w) {
    const uint32_t f = frame_counter;
    // The freeze is rebuilt from scratch on each call from the banner state and the pause state.
    w->ship_frozen = 0;
    // Either banner ends a running fly-over.
    if (flyover_active && (w->welcome_shown || w->game_over_shown)) end_zone_flyover(w);
    if (w->welcome_shown && f < w->welcome_end_frame) w->ship_frozen = 1;
    if (w->game_over_shown && f < w->game_over_end_frame) w->ship_frozen = 1;
    if (w->welcome_shown && f > w->welcome_end_frame) {
        w->ship_frozen = 0;
        w->welcome_shown = 0;
    }
    if (w->game_over_shown && f > w->game_over_end_frame) {
        w->game_over_shown = 0;
        restart_request = 1;
        // Returning false makes run_game_frame stop drawing this frame.
        return false;
    }
    if (w->ship.gauges.health <= 0 && !w->game_over_shown) {
        w->game_over_shown = 1;
        w->ship_frozen = 1;
        // The game-over banner runs for banner_frames (45) frames from the frame in which health
        // reached zero.
        w->game_over_end_frame = f + banner_frames;
    }
    if (game_paused) w->ship_frozen = 1;
    return true;
}

void mark_goal_mode_zones(World* w) {
    for (int32_t k = 0; k < zone_count; ++k) {
        ZoneState& st = w->zone_states[k];
        const Zone* z = w->zone_slots[k];
        if (!st.active || !z) continue;
        const RectRecord& r = st.arena_rect;
        // The X extent comes from corners c0 and c2, the Y extent from c0 and c1, so the box holds
        // for either corner order.
        const float minx = std::fmin(r.c0.x, r.c2.x), maxx = std::fmax(r.c0.x, r.c2.x);
        const float miny = std::fmin(r.c0.y, r.c1.y), maxy = std::fmax(r.c0.y, r.c1.y);
        float centre[3] = {(minx + maxx) * 0.5f + z->header.origin[0], (miny + maxy) * 0.5f + z->header.origin[1],
                           z->header.base_height + z->header.origin[2]};
        const float half_diagonal = 0.5f * std::sqrt((maxx - minx) * (maxx - minx) + (maxy - miny) * (maxy - miny));
        // Example: a 100×100 arena has a half diagonal of about 70.7. With a height scale of 50
        // the sphere radius is 70.7.
        const float radius = std::fmax(z->header.height_scale, half_diagonal);
        st.shown = test_sphere_in_frustum(w, centre, radius) ? 1 : 0;
    }
}

void apply_gravity_and_ceiling(World* w) {
    PlayerShip& s = w->ship;
    if (!w->ship_frozen) {
        const double v = s.pose.vertical_speed;
        // Computed in double. Example: v = 0 gives -5, and v = -10 gives -10 - (1 + 1) × 5 = -20,
        // so the fall speeds up.
        s.pose.vertical_speed = float(v - (std::sqrt(std::fabs(0.1 * v)) + 1.0) * 5.0);
    }
    if (game_mode != GameMode::infection) return;
    if (w->ship_outside_zones) {
        // Outside every zone, infection mode keeps the height within ±500.
        s.pose.ship_height = std::fmin(500.0f, std::fmax(-500.0f, s.pose.ship_height));
        return;
    }
    const Zone* z = find_zone(s.pose.ship_zone);
    if (!z) return;
    const float limit = z->header.base_height + z->header.height_scale - 1.5f * s.pose.ship_radius;
    // Checks the next height. Example: a base of 0, a height scale of 1000 and radius 10 give a
    // limit of 985. The ship is then stopped at 984.9.
    if (s.pose.vertical_speed + s.pose.ship_height > limit) {
        s.pose.vertical_speed = 0.0f;
        s.pose.ship_height = limit - 0.1f;
    }
}

void update_bridge_camera_hold(World* w) {
    PlayerShip& s = w->ship;
    const Zone* z = find_zone(s.pose.ship_zone);
    const bool bridge_holds = s.support.supported && s.support.bridge_index != -1 && z && z->maze.bridges[s.support.bridge_index].hold_camera;
    // A hold starts only in goal mode, with no hold already active, while the ship rests on a
    // bridge flagged hold_camera. It saves the camera type first so that end_camera_hold can
    // restore it.
    if (!w->camera_held_by_bridge && game_mode == GameMode::goal && bridge_holds && !w->camera_hold) {
        w->camera_hold = 1;
        w->camera_held_by_bridge = 1;
        w->saved_camera_type = w->camera_type;
        w->camera_type = CameraType::very_low_chase;
        w->held_bridge = s.support.bridge_index;
        w->held_bridge_zone = s.pose.ship_zone;
    } else if (w->camera_held_by_bridge && w->camera_hold &&
               (s.support.bridge_index != w->held_bridge || s.pose.ship_zone != w->held_bridge_zone)) {
        end_camera_hold(w);
    }
    // Being airborne ends any camera hold, including holds not started by a bridge.
    if (s.pose.airborne && w->camera_hold) end_camera_hold(w);
}

void reset_fallen_ship(World* w) {
    PlayerShip& s = w->ship;
    const Zone* z = w->zone_slots[0];
    // Example: with the lowest zone base at -100, the reset happens once the ship is below -300.
    if (!z || !(s.pose.ship_height < w->lowest_zone_base - 200.0f)) return;
    const RectRecord& r = z->header.arena_rect;
    s.pose.ship_position.x = (r.c0.x + r.c1.x + r.c2.x + r.c3.x) * 0.25f + z->header.origin[0];
    s.pose.ship_position.y = (r.c0.y + r.c1.y + r.c2.y + r.c3.y) * 0.25f + z->header.origin[1];
    s.pose.ship_height = z->header.base_height;
}

void run_game_frame(World* w) {
    step_done(frame_step_begin);
    const bool first_frame = frame_counter == 0;
    if (first_frame) {
        // The first frame's random draws come from a live stream seeded with 1. Live mode ends
        // once the zones are tiled or marked, and the cursor is rewound to 0.
        set_live_rand(true);
        set_random_cursor(0);
        crt_srand(1);
    }
    set_up_frame_drawing(w);
    clear_effect_slots(&model_library.level_texture);
    upload_level_textures(&model_library);
    clear_sfx_frame(&deck_a);
    if (!update_banners(w)) {
        // An early return must still turn live mode off on the first frame.
        if (first_frame) set_live_rand(false);
        return;
    }
    extract_frustum_planes();
    pick_maze_element_on_view_ray(w);
    if (game_mode == GameMode::infection) tile_zones(w);
    else mark_goal_mode_zones(w);
    if (first_frame) {
        set_live_rand(false);
        set_random_cursor(0);
    }
    write_creature_header(w);
    if (game_frame_hooks.start_workers) game_frame_hooks.start_workers();
    apply_gravity_and_ceiling(w);
    test_ship_zones(w);
    cull_mesh_records(w);
    begin_render_frame();
    step_done(frame_step_setup);
    run_pass(1);
    step_done(frame_step_pass_1);
    const float ring_centre[3] = {w->ship.pose.ship_position.x, w->ship.pose.ship_position.y, -20.0f};
    emit_dual_ring_particles(ring_centre);
    draw_player_overlay(w->ship);
    step_done(frame_step_overlay);
    run_pass(2);
    step_done(frame_step_pass_2);
    draw_hud_sprites();
    step_done(frame_step_hud_sprites);
    draw_zone_objects(w);
    step_done(frame_step_zone_objects);
    // The shader program is unbound only when the extension entry point is loaded, so the goal
    // marker and HUD draw with fixed-function GL.
    if (ext::glUseProgramObjectARB) ext::glUseProgramObjectARB(0);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    if (game_mode == GameMode::goal) draw_goal_marker(w->goal);
    step_done(frame_step_goal_marker);
    // Depth testing is off for the HUD so it draws over the scene. It is turned back on afterwards
    // for the next frame.
    glDisable(GL_DEPTH_TEST);
    draw_hud(w);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    step_done(frame_step_hud);
    draw_text_items();
    step_done(frame_step_text_items);
    // Read after the HUD and text items, so the snapshot includes them.
    read_snapshot();
    step_done(frame_step_snapshot);
    if (!w->ship_frozen) {
        update_bridge_camera_hold(w);
        reset_fallen_ship(w);
    }
    // Raised before the completion test, so a level built from here starts the next frame with the
    // counter that build_level reset.
    frame_counter += 1;
    if (test_level_complete(*w)) advance_to_next_level(w);
    step_done(frame_step_end);
}
