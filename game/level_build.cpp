#include "game/level_build.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "audio/deck.h"
#include "audio/sequencer.h"
#include "audio/song_requests.h"
#include "game/level_flow.h"
#include "game/player_ship.h"
#include "game/zone_build.h"
#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/meshes.h"
#include "gl/render_queue.h"
#include "hud/camera.h"
#include "hud/loading_screen.h"
#include "hud/particle_pools.h"
#include "hud/text_items.h"
#include "math/random_stream.h"
#include "math/rect.h"
#include "models/progress_codes.h"
#include "view/lighting.h"
#include "world/level_codes.h"
#include "world/world.h"
#include "world/zone.h"
#include "world/zones.h"

namespace {

constexpr int32_t level_limit = 10000;

void fade_both_decks() {
    fade_out_tracks(&deck_a);
    fade_out_tracks(&deck_b);
}

void silence_decks() {
    set_deck_paused(&deck_a, true);
    set_deck_paused(&deck_b, true);
    if (level_build_hooks.fade_decks) level_build_hooks.fade_decks();
}

void run_hook(void (*hook)()) {
    if (hook) hook();
}

void reset_gl_for_level() {
    reset_render_pass();
    delete_cached_lists();
    reset_mesh_table();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glNormal3f(0.0f, 0.0f, 1.0f);
    current_normal[0] = 0.0f;
    current_normal[1] = 0.0f;
    current_normal[2] = 1.0f;
    glPopMatrix();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void set_level_fog(World* w) {
    for (float& c : w->fog_colour) c = 0.0f;
    glFogfv(GL_FOG_COLOR, w->fog_colour);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    w->fog_start = 0.0f;
    glFogf(GL_FOG_START, w->fog_start);
    w->fog_end = 25000.0f;
    glFogf(GL_FOG_END, w->fog_end);
    w->fog_density = 20.0f;
    glFogf(GL_FOG_DENSITY, w->fog_density);
}

void place_ship(World* w) {
    PlayerShip& ship = w->ship;
    const RectRecord& r = w->world_rectangle;
    Vec2 position{r.c0.x + rect_width(r) / 2.0f, r.c3.y + rect_height(r) / 2.0f};
    ship.pose.ship_height = 500.0f;
    float angle;
    if (level == 0) {
        position.x += -1350.0f;
        position.y = 666.0f;
        angle = 3.1415f;
    } else if (level == 1) {
        position = Vec2{1166.0f, 1666.0f};
        angle = -2.0943334f;
    } else {
        Vec2 offset;
        make_random_vec2(&offset, 1500.0f, true);
        position = add_vec2(position, offset);
        Vec2 value;
        angle = make_random_signed_value(&value, 6.283f, false);
    }
    const Vec2 heading{std::cos(angle), std::sin(angle)};
    set_player_ship_start(&ship, heading, position, Vec2{}, Vec2{}, 20.0f, level == 0);
}

}  // namespace

void set_level_camera(World* w) {
    eye_position = look_at_point = Vec3{};
    w->saved_camera_type = CameraType::none;
    view_zoom = 0.2f;
    w->camera_type = CameraType::low_chase;
    if (game_mode == GameMode::infection) {
        view_zoom = clamp_zoom(view_zoom, infection_switch_zoom);
        w->camera_type = CameraType::high_chase;
    }
    set_camera_view(w, view_zoom);
}

LevelBuildHooks level_build_hooks = {init_lighting, reset_lighting, reset_particle_pools, fade_both_decks};

int32_t level_song(int32_t level_number) { return level_number % 4 + 7; }

void build_level(World* w) {
    crt_srand(1);
    set_live_rand(true);
    set_random_cursor(0);
    silence_decks();
    mark_level_build_step("fades", -1);
    request_song_both_decks(&deck_a, &deck_b, level_build_song);
    reset_gl_for_level();
    deactivate_text_items();
    run_hook(level_build_hooks.reset_particle_pools);
    reset_mark_rings(&w->mark_ring);
    // The creatures start afresh too, so that no creature state of the level played before
    // reaches the new one's first frames: a level plays the same whatever came before it.
    construct_creature_set(&w->creature_set);
    for (uint32_t& t : w->ship.gauges.flash_timers) t = 0;
    frame_counter = 0;
    for (float& phase : animation_phase) phase = 0.0f;
    for (auto& column : w->zone_cell_table)
        for (int32_t& cell : column) cell = -1;
    seed_level_generation(level);
    const char code[5] = {current_level_code.letters[0], current_level_code.letters[1], current_level_code.letters[2],
                          current_level_code.letters[3], 0};
    set_current_level_code_text(code);
    run_hook(level_build_hooks.init_lighting);
    run_hook(level_build_hooks.reset_lighting);
    show_loading_screen(progress_level_reset);
    mark_level_build_step("level reset", -1);
    allocate_zones(w);
    mark_level_build_step("zone construction", -1);
    for (int32_t k = 0; k < zone_count; ++k) reset_zone_recipe(w, k);
    write_difficulty_values(w);
    island_size_limits[0] = 3409;
    island_size_limits[1] = 852;
    set_level_fog(w);
    w->world_type = world_type_even + level % 2;
    reset_lifts(w, apply_world_type_settings(w));
    for (int32_t k = 0; k < zone_count; ++k) {
        const uint8_t variant = fill_zone_recipe(w, k);
        build_zones(w, k, 1, true, false, false, variant);
    }
    count_infection_target(w);
    for (TargetMarker& m : w->target_markers) m.active = 0;
    w->target_marker_count = 0;
    // In no zone until the first frame's zone test takes it, as in the program's first game:
    // keys read before that test (a bomb) and the camera below see no zone of the last game.
    w->ship_outside_zones = 1;
    place_ship(w);
    set_level_camera(w);
    mark_level_build_step("ship and camera", -1);
    silence_decks();
    mark_level_build_step("fades", -1);
    set_deck_paused(&deck_a, false);
    request_song_both_decks(&deck_a, &deck_b, level_song(level));
    w->welcome_shown = 1;
    w->welcome_end_frame = 45;
    w->game_over_shown = 0;
    w->game_over_end_frame = 0;
    level = std::clamp(level, 0, level_limit);
    set_live_rand(false);
    // Only ever lowered: it starts at 0 with the World and keeps the lowest base of every level.
    for (int32_t k = 0; k < zone_count; ++k) {
        const ZoneState& st = w->zone_states[k];
        if (st.active && st.base_height < w->lowest_zone_base) w->lowest_zone_base = st.base_height;
    }
}

bool test_level_complete(const World& w) {
    // Two platforms cleared in one frame can pass the target: that completes the level too.
    if (game_mode == GameMode::infection) return w.infections_destroyed >= w.infections_target;
    const Goal& g = w.goal;
    const PlayerShip& s = w.ship;
    if (!g.valid && s.support.supported) return false;
    const float dx = s.pose.ship_position.x - g.position[0], dy = s.pose.ship_position.y - g.position[1];
    return std::fabs(g.height - s.pose.ship_height) < 30.0f && std::sqrt(dx * dx + dy * dy) < s.pose.ship_radius + g.radius;
}

void advance_to_next_level(World* w) {
    // A fly-over still running would put the old level's ship and camera over the new start.
    leave_play(w);
    free_zones(w);
    level += 1;
    build_level(w);
    // A level can end paused (the fire keys act while paused): the next opens as a new game does.
    begin_play();
}
