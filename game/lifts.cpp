/*
 * Moves lifts between their stops and carries the ship on rides called by U or D. step_lift reads
 * the keys only when the lift is waiting and the ship is within the current stop's radius and 10
 * height units of it. It then stops a finished ride and advances a moving path only while the
 * current stop's zone slot is loaded. start_ride sets the lift's endpoints and a two-key path.
 * take_ship_along must follow it, because it builds the ship's own path from the endpoints just
 * copied, keeping the ship's heading, and queues deck A's speed change.
 */
#include "game/lifts.h"

#include <algorithm>
#include <cmath>

#include "audio/deck.h"
#include "audio/song_requests.h"
#include "objects/lift_star.h"
#include "platform/platform.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Time of a ride path's second key; the first is at 0.
constexpr float ride_time = 10.0f;

// current_stop becomes the destination as soon as the ride starts, so during the ride step_lift
// checks the destination zone's slot.
void start_ride(Lift* lift, int32_t from, int32_t to) {
    const LiftStop& a = lift->stops[from];
    const LiftStop& n = lift->stops[to];
    lift->target_stop = to;
    std::copy(a.point, a.point + 3, lift->from_point);
    std::copy(n.point, n.point + 3, lift->to_point);
    lift->from_radius = a.radius;
    lift->to_radius = n.radius;
    lift->moving = 1;
    // The lift's own path always carries the heading (1, 0).
    start_ride_path(&lift->path, a.point, n.point, Vec2{1.0f, 0.0f});
    lift->current_stop = to;
}

// The ship rides along; the ride's sound and deck A's change at the end of the pattern.
void take_ship_along(Lift* lift, bool upwards) {
    PlayerShip& ship = world_ref->ship;
    // Uses lift->from_point and lift->to_point, so start_ride must have run first.
    start_ride_path(&ship.pose.path, lift->from_point, lift->to_point, ship.pose.ship_heading);
    ship.pose.riding = 1;
    play_game_sound(SoundEffectId::ride, 10, sfx_steal);
    QueuedChange change{};
    // An upward ride sets normal_speed and a downward one alternate_speeds.
    change.alternate_speeds = !upwards;
    change.normal_speed = upwards;
    change.window = true;
    queue_deck_change(&deck_a, change);
    // Posted after the change has been queued.
    post_retrigger_step(&deck_a, 16);
}

// Reads the held state, not a tap, so a key still held when a ride ends can start the next ride at
// once.
bool key_pressed(int vk) { return plat::input_readers.key_state(vk) != 0; }

}  // namespace

void start_ride_path(KeyPath* path, const float from[3], const float to[3], Vec2 heading) {
    *path = KeyPath{};
    path->key_count = 2;
    const float* points[2] = {from, to};
    for (int k = 0; k < 2; ++k) {
        PathKey& key = path->keys[k];
        key.x = points[k][0], key.y = points[k][1], key.z = points[k][2];
        // Key 0 at time 0 and key 1 at ride_time.
        key.time = k == 0 ? 0.0f : ride_time;
        key.heading_x = heading.x, key.heading_y = heading.y;
    }
}

void send_lift_up(Lift* lift, int32_t a) {
    // The first valid stop above wins: from stop 1, with stop 2 invalid and stop 3 valid, the ride
    // goes 1 to 3. When there is none, nothing happens.
    for (int32_t n = a + 1; n < lift_stop_count; ++n) {
        if (!lift->stops[n].valid) continue;
        start_ride(lift, a, n);
        take_ship_along(lift, true);
        return;
    }
}

void send_lift_down(Lift* lift, int32_t a) {
    // The min keeps a start beyond the array inside it. From stop 0 the loop never runs.
    for (int32_t n = std::min(a, lift_stop_count) - 1; n >= 0; --n) {
        if (!lift->stops[n].valid) continue;
        start_ride(lift, a, n);
        take_ship_along(lift, false);
        return;
    }
}

void send_lift_to_stop(Lift* lift, int32_t n) {
    // Out-of-range or invalid stops are ignored. No ship, sound or music goes with this ride.
    if (n < 0 || n >= lift_stop_count || !lift->stops[n].valid) return;
    start_ride(lift, lift->current_stop, n);
}

void step_lift(Lift* lift) {
    if (!lift->in_use) return;
    World* w = world_ref;
    const int32_t c = lift->current_stop;
    const LiftStop& stop = lift->stops[c];
    if (!lift->moving) {
        // Lifts of every shown zone step: the ship is measured in the stop's zone's frame.
        const PlayerShip& ship = w->ship;
        // The stop index is used as the zone index. Without that zone, the ship's stored position
        // is used as it is.
        const Zone* zone = find_zone(c);
        const Vec2 at = zone ? get_ship_position_in_zone(*zone) : ship.pose.ship_position;
        const float dx = at.x - stop.point[0], dy = at.y - stop.point[1];
        // The ship must be inside the stop's radius horizontally and within 10 of the stop's
        // height.
        if (std::sqrt(dx * dx + dy * dy) < stop.radius && std::fabs(stop.point[2] - ship.pose.ship_height) < 10.0f) {
            if (key_pressed('U')) send_lift_up(lift, c);
            else if (key_pressed('D')) send_lift_down(lift, c);
        }
    }
    // finished comes from the last advance, so a ride that ended on the previous frame is stopped
    // before any new advance.
    if (lift->path.finished) lift->moving = 0;
    // With the current stop's zone slot empty the path is not advanced, and the lift stays where
    // it is mid-ride.
    if (!w->zone_slots[lift->current_stop]) return;
    if (lift->moving) advance_key_path(&lift->path);
}

void update_and_draw_lift(Lift* lift) {
    // Stepping first lets the drawing show this frame's position.
    step_lift(lift);
    draw_lift(*lift);
}
