/*
 * Handles the platforms the player destroys. Each clear_platform_part call takes one hit off an
 * infected platform's appendage, and the last hit clears the platform and counts an infection.
 * update_platforms_near_player runs while the ship is grounded near its zone's base or supported
 * above ground. It charges up to six in-range charge strips, drawing three beams from the ship to
 * each, and bursts strips whose charge has passed their limit. The beams are drawn with lighting
 * off, under a matrix lifted by beam_lift, into one render job.
 */
#include "game/platform_drain.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "audio/deck.h"
#include "game/craft_hits.h"
#include "game/ship_actions.h"
#include "gl/gl_wrappers.h"
#include "gl/line_buffer.h"
#include "gl/render_queue.h"
#include "hud/particle_emitters.h"
#include "hud/line_effects.h"
#include "models/model_library.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

// Animation length set on a platform when its last part is cleared.
constexpr int32_t cleared_burst_length = 30;
// Only drained strips count towards this cap; bursts do not.
constexpr int32_t drains_per_call = 6;
// Added to each craft's radius to give its kill distance.
constexpr float burst_kill_reach = 200.0f;
constexpr float beam_lift = 10.0f;

Vec2 segment_middle(const OutlineSegment& s) { return Vec2{(s.start.x + s.end.x) * 0.5f, (s.start.y + s.end.y) * 0.5f}; }

// Maps any integer into 0..side-1, negatives included: for a side of 100, -3 gives 97.
int32_t wrap100(int32_t v) { return (v % colour_grid_side + colour_grid_side) % colour_grid_side; }

void burst_platform(Zone* zone, Platform* p, float ship_height) {
    const Vec2 centre = p->outline.centre;
    for (int32_t i = 0; i < zone->craft_count; ++i) {
        Craft& c = zone->craft[i];
        // A craft dies when its distance is within its own radius plus burst_kill_reach.
        if (!c.dead && measure_distance2(c.position, centre) <= c.radius + burst_kill_reach)
            kill_craft(&c, craft_death_ring);
    }
    const int32_t z = zone->header.zone_index;
    // Particles appear at the ship's height above the centre, and a burst appears at the zone's
    // base height.
    const float above[3] = {centre.x, centre.y, ship_height};
    emit_object_particles(above, 100, 200.0f, 1, z);
    const float ground[3] = {centre.x, centre.y, zone->header.base_height};
    spawn_particle_burst(&model_library, ground, p->outline.radius, 60, BurstMode::objects, z);
    // Cleared strips are skipped by later drains, and collision with them is switched off.
    p->cleared = 1;
    p->collision_off = 1;
}

void drain_platform(Zone* zone, Platform* p, Vec2 ship) {
    // Charge rises before the outline check, so a strip with no segments still charges up to its
    // burst.
    p->charge += 1;
    const Outline& o = p->outline;
    if (o.segment_count <= 0) return;
    const Vec2 s = segment_middle(o.segments[0]);
    // The beam ends at the third segment's middle, or the last one's with fewer: with 2 segments,
    // index 1.
    const Vec2 e = segment_middle(o.segments[std::min(2, o.segment_count - 1)]);
    PlayerShip* player = &world_ref->ship;
    run_player_ship_action(player, ship_action_platform_beam, zone, false, s, e, nullptr, false);
    // The grid row comes from seeded_value(seed) and the column from the seed itself, both wrapped
    // into the grid.
    const int32_t cell = wrap100(seeded_value(p->seed)) * colour_grid_side + wrap100(p->seed);
    float colour[3];
    // Colour is lifted by 0.3, scaled by 1.2 and clamped: 0.5 becomes 0.96.
    for (int k = 0; k < 3; ++k) colour[k] = std::clamp((zone->maze.zone_colour_grid[cell][k] + 0.3f) * 1.2f, 0.0f, 1.0f);
    const float start[2] = {ship.x, ship.y};
    // Three beams run from the ship to the points a quarter, a half and three quarters along s to
    // e; each vector is an offset from the ship.
    for (float t : {0.25f, 0.5f, 0.75f}) {
        const float vector[2] = {s.x + (e.x - s.x) * t - ship.x, s.y + (e.y - s.y) * t - ship.y};
        emit_wavy_line_strip(start, vector, colour, 0.0f, zone->landscape, zone->header.has_landscape != 0);
    }
}

}  // namespace

void clear_platform_part(Platform* p) {
    // Without an appendage or once cleared, a hit does nothing.
    if (!p->appendage || p->cleared) return;
    p->appendage->hits_left -= 1;
    if (p->appendage->hits_left > 0) return;
    // Counted once, since cleared is then set and blocks further calls.
    world_ref->infections_destroyed += 1;
    p->triggered = 1;
    p->cleared = 1;
    p->anim_length = cleared_burst_length;
    p->anim_step = 0;
    play_game_sound(SoundEffectId::drain, 10, sfx_random_rate);
}

float measure_drain_range(int32_t level_number) {
    // Level 0 gives 250, level 10 gives 500, and level 14 and above give 600.
    return std::clamp(static_cast<float>(level_number) * 25.0f + 250.0f, 250.0f, 600.0f);
}

void update_platforms_near_player(Zone* zone) {
    const PlayerShip& s = world_ref->ship;
    // Nothing drains while the ship is airborne or the zone is re-rolled.
    if (s.pose.airborne || zone->rerolled) return;
    const bool low = std::fabs(s.pose.ship_height - zone->header.base_height) <= s.pose.ship_radius;
    // The ship counts as low within ship_radius of the base height; otherwise it needs a support
    // ground height of at least 1.
    if (!low && !(s.support.ground_height >= 1.0f)) return;
    // Lighting, matrix and render job are opened here and closed in reverse order at the end, with
    // no return between.
    disable_lighting_guarded();
    push_matrix();
    translate_matrix(0.0f, 0.0f, beam_lift);
    open_render_job();  // with the frame's jobs used up the beams are dropped; the drain goes on
    // The platforms are zone-local: so is the ship here.
    const Vec2 ship = get_ship_position_in_zone(*zone);
    const float range = measure_drain_range(level);
    int32_t drained = 0;
    for (int32_t i = 0; i < zone->platform_count && drained < drains_per_call; ++i) {
        Platform* p = &zone->platforms[i];
        // Skips strips that are not charge platforms, are already cleared or lie beyond the range.
        if (!p->charge_platform || p->cleared || measure_distance2(ship, p->outline.centre) > range) continue;
        // A strip past its limit bursts instead of draining.
        if (p->charge > p->charge_limit) {
            burst_platform(zone, p, s.pose.ship_height);
            continue;
        }
        drain_platform(zone, p, ship);
        ++drained;
    }
    close_render_job(job_lines, 1, 0);
    pop_matrix();
    enable_lighting_guarded();
}
