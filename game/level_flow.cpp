/*
 * Manages the state around play. begin_play clears the pause, its hold-off, any pending restart
 * and unread key taps, and leave_play ends a fly-over and a bridge's camera hold before a level is
 * left. A restart resets level to 0 and posts song 0 to both decks under deck A's lock. A fly-over
 * saves the ship's world-space pose and camera type, turns culling off and holds the camera, and
 * end_zone_flyover puts each of these back. The view-ray pick intersects the eye-to-look-at ray
 * with each active zone's base plane and records the bridge or hub id found there.
 */
#include "game/level_flow.h"

#include <cmath>

#include "audio/deck.h"
#include "audio/song_requests.h"
#include "math/vector_math.h"
#include "platform/platform.h"
#include "world/broadphase.h"
#include "world/world.h"
#include "world/zone.h"

// Set only by start_zone_flyover and cleared by end_zone_flyover; leave_play tests it so the
// ending runs only while a fly-over is on.
uint8_t flyover_active;

void begin_play() {
    game_paused = 0;
    pause_holdoff_frame = 0;
    restart_request = 0;
    plat::input_readers.drop_taps();
}

void leave_play(World* w) {
    // Each ending is guarded, so leaving a level with neither running leaves the camera untouched.
    if (flyover_active) end_zone_flyover(w);
    if (w->camera_held_by_bridge) end_camera_hold(w);
}

void end_camera_hold(World* w) {
    w->camera_held_by_bridge = 0;
    // Chained assignment: both the bridge and its zone become -1, meaning no bridge holds the
    // camera.
    w->held_bridge = w->held_bridge_zone = -1;
    w->camera_hold = 0;
    w->camera_type = w->saved_camera_type;
}

void restart_game(World*) {
    // The lock spans the level reset and both posts, so another taker of deck A's lock sees all
    // three together.
    plat::enter(&deck_a.song_request_lock);
    level = 0;
    post_song_request(&deck_a, 0);
    post_song_request(&deck_b, 0);
    plat::leave(&deck_a.song_request_lock);
}

void request_song_both_decks(World*, int32_t song_a, int32_t song_b) {
    request_deck_songs(&deck_a, song_a, &deck_b, song_b);
}

void start_zone_flyover(World* w) {
    // Even levels give kind 1 (turning_down), odd levels kind 2 (behind_down); level 3 gives 3 % 2
    // + 1 = 2.
    const int32_t kind = level % 2 + 1;
    flyover_active = 1;
    w->culling_off = 1;
    // A contact starts it on the scene worker, the ship local to its zone; the main thread ends
    // it with the ship in world coordinates: the pose is kept in world coordinates.
    const Vec2 at = get_ship_world_position(w->ship.pose);
    // Saved in world coordinates and written back into ship_position as they are when the fly-over
    // ends.
    w->flyover_saved_position[0] = at.x;
    w->flyover_saved_position[1] = at.y;
    w->flyover_saved_height = w->ship.pose.ship_height;
    w->flyover_saved_zone = w->ship.pose.ship_zone;
    w->flyover_kind = kind;
    w->camera_hold = 1;
    // Restored by end_zone_flyover after the hold is released.
    w->saved_camera_type = w->camera_type;
    w->camera_type = kind == 1 ? CameraType::turning_down : CameraType::behind_down;
}

void end_zone_flyover(World* w) {
    flyover_active = 0;
    w->ship.pose.ship_position.x = w->flyover_saved_position[0];
    w->ship.pose.ship_position.y = w->flyover_saved_position[1];
    w->ship.pose.ship_height = w->flyover_saved_height;
    w->ship.pose.ship_zone = w->flyover_saved_zone;
    w->culling_off = 0;
    w->camera_hold = 0;
    // Every fly-over target state goes back to -1.
    for (int32_t& s : w->flyover_target_states) s = -1;
    w->camera_type = w->saved_camera_type;
    w->flyover_kind = 0;
}

void pick_maze_element_on_view_ray(World* w) {
    // Cleared on each call, so only this frame's picks remain.
    w->picked_keys.clear();
    for (int32_t k = 0; k < zone_count; ++k) {
        if (!w->zone_states[k].active) continue;
        const Zone* z = w->zone_slots[k];
        if (!z) continue;
        Vec3 d{look_at_point.x - eye_position.x, look_at_point.y - eye_position.y,
               look_at_point.z - eye_position.z};
        normalize_vec3(&d);
        // A near-horizontal ray never reaches the base plane, and skipping it avoids dividing by
        // almost zero.
        if (std::fabs(d.z) < 1e-5f) continue;
        // Distance along the unit direction to the plane z = base_height: an eye at z 100 looking
        // with d.z -0.5 at a base of 0 gives t = 200.
        const float t = (z->header.base_height - eye_position.z) / d.z;
        // A negative t means the plane lies behind the eye.
        if (t < 0.0f) continue;
        const Vec3 hit{eye_position.x + t * d.x, eye_position.y + t * d.y, eye_position.z + t * d.z};
        const float hx = hit.x - eye_position.x, hy = hit.y - eye_position.y, hz = hit.z - eye_position.z;
        // With d of unit length this distance is t itself, so planes met farther than 250 from the
        // eye are skipped.
        if (std::sqrt(hx * hx + hy * hy + hz * hz) > 250.0f) continue;
        bool on_bridge = false;
        int32_t bridge = -1, hub = -1;
        // The hit is made local to the zone by subtracting its origin before the maze lookup.
        const Vec2 local{hit.x - z->header.origin[0], hit.y - z->header.origin[1]};
        if (!find_maze_element_at(z->maze, *z, local, &on_bridge, &bridge, &hub)) continue;
        // A bridge wins over a hub when both indexes are set.
        if (on_bridge && bridge >= 0) w->picked_keys.insert(z->maze.bridges[bridge].id);
        else if (hub >= 0) w->picked_keys.insert(z->maze.hub_outlines[hub].id);
    }
}
