/*
 * Draws the goal mode's target markers and, when the ship is near one, aims and draws that
 * marker's beams, then turns what they reached into play effects. find_target_firing picks the
 * marker and casts a beam_reach line from its hub centre along the ship's heading.
 * draw_target_markers draws from that result and returns it for fire_target_markers. Both take
 * draws from the shared random stream, so the order of the two calls fixes the draw sequence.
 */
#include "game/target_markers.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "audio/deck.h"
#include "audio/song_requests.h"
#include "game/bridge_damage.h"
#include "game/craft_targeting.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "hud/line_effects.h"
#include "math/geometry.h"
#include "math/random_stream.h"
#include "models/composites/composite_draw.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr float firing_distance = 20.0f;
constexpr float beam_reach = 1500.0f;
constexpr int32_t beam_count = 16;
constexpr float open_space_half_width = 50.0f;
constexpr int32_t converging_particles = 25;

void draw_markers(const World& w) {
    disable_lighting_guarded();
    for (int32_t i = 0; i < w.target_marker_count; ++i) {
        const TargetMarker& m = w.target_markers[i];
        if (!m.active) continue;
        // Flicker: each active marker takes one draw per frame, giving a grey from 0.2 up to 1.0;
        // inactive markers take none.
        const float g = std::min(1.0f, 0.2f + 0.8f * take_random_unit());
        set_gl_color(g, g, g);
        push_matrix();
        translate_matrix(m.position[0], m.position[1], m.position[2] + 5.0f);
        scale_matrix(20.0f, 20.0f, 1.0f);
        call_display_list(disc_list[0]);
        pop_matrix();
    }
    enable_lighting_guarded();
}

// Returns the first match in array order, so with two markers in range the lower index fires; the
// distance is 3D, with the ship's height as z.
const TargetMarker* find_firing_marker(const World& w) {
    const PlayerShip& s = w.ship;
    for (int32_t i = 0; i < w.target_marker_count; ++i) {
        const TargetMarker& m = w.target_markers[i];
        if (!m.active || m.zone != s.pose.ship_zone) continue;
        const Vec3 at{m.position[0], m.position[1], m.position[2]};
        if (distance3(at, Vec3{s.pose.ship_position.x, s.pose.ship_position.y, s.pose.ship_height}) < firing_distance)
            return &m;
    }
    return nullptr;
}

// The bridge's segment the beams aim at: line A's start to the end of line B across from it.
void bridge_target_segment(const MazeGraph& g, int32_t b, Vec2* a, Vec2* e) {
    *a = g.lines_a[b].start;
    *e = g.bridges[b].same_direction ? g.lines_b[b].end : g.lines_b[b].start;
}

// Every live bridge is tested and a later hit overwrites an earlier one. The result is the
// highest-indexed live bridge whose segment the line crosses within beam_reach of c, not the
// nearest; it is -1 if none.
int32_t find_target_bridge(const MazeGraph& g, Vec2 c, Vec2 end) {
    int32_t target = -1;
    for (int32_t b = 0; b < g.bridge_count; ++b) {
        if (!g.bridges[b].live) continue;
        Vec2 a, e, crossing;
        bridge_target_segment(g, b, &a, &e);
        if (intersect_segments2(c, end, a, e, &crossing, false) && measure_distance2(crossing, c) < beam_reach)
            target = b;
    }
    return target;
}

// Sixteen beams from the hub to points spread along a..e: the zone's colour, or a grey half the
// time.
void emit_beams(const Zone& zone, int32_t hub, Vec2 c, Vec2 a, Vec2 e, float height) {
    // The seed is wrapped into 0..colour_grid_side-1 even when negative (seed -1 with side 8 gives
    // 7), and the diagonal cell k,k gives the colour.
    const int32_t k = ((zone.maze.hub_outlines[hub].seed % colour_grid_side) + colour_grid_side) % colour_grid_side;
    const float* cell = zone.maze.zone_colour_grid[k * colour_grid_side + k];
    const float start[2] = {c.x, c.y};
    for (int32_t i = 1; i <= beam_count; ++i) {
        float colour[3];
        // Brightened: a channel of 0.5 becomes (0.5+0.3)*1.2 = 0.96, and anything from about 0.53
        // up saturates at 1.
        for (int j = 0; j < 3; ++j) colour[j] = std::clamp((cell[j] + 0.3f) * 1.2f, 0.0f, 1.0f);
        if (roll_half_chance()) {
            const float g = std::min(1.0f, 0.4f + 0.6f * take_random_unit());
            colour[0] = colour[1] = colour[2] = g;
        }
        // f runs from 1/16 to 16/16, so the last beam ends exactly at e and none ends at a; vector
        // is that point's offset from the hub centre.
        const float f = static_cast<float>(i) / static_cast<float>(beam_count);
        const float vector[2] = {a.x + (e.x - a.x) * f - c.x, a.y + (e.y - a.y) * f - c.y};
        emit_wavy_line_strip(start, vector, colour, height, zone.landscape, false);
    }
}

void wear_target_bridge(Zone* zone, int32_t b) {
    Bridge& bridge = zone->maze.bridges[b];
    // Damage grows with level but is held to 33..100: level 0 gives 20, raised to 33; level 10
    // gives 70; level 16 and up give 100.
    bridge.hit_points -= std::clamp(5 * level + 20, 33, 100);
    if (bridge.hit_points > 0) return;
    play_game_sound(roll_half_chance() ? SoundEffectId::part_cleared : SoundEffectId::blast, 10, sfx_plain);
    // A music jump is posted only when deck A has no pending action; the retrigger below is posted
    // either way.
    if (std::atomic_ref<uint8_t>(deck_a.action_request).load(std::memory_order_acquire) == 0)
        post_music_action(&deck_a, MUSIC_ACTION_JUMP_PATTERN, take_random_int());
    post_retrigger_step(&deck_a, 16);
    destroy_bridge(zone, b, false);
}

// The spinning object at the point of open space the beams reach, and the particles that
// converge on it.
void show_open_space_point(const World& w, Vec2 end, float marker_height, int32_t zone_index) {
    // Depth test is off so the spinning object shows through the scene, and it is back on before
    // the particles spawn.
    disable_gl_cap(GL_DEPTH_TEST);
    push_matrix();
    translate_matrix(end.x, end.y, w.ship.pose.ship_height);
    rotate_matrix(360.0f * animation_phase[0], 0.0f, 0.0f, 1.0f);
    scale_matrix(300.0f, 300.0f, 300.0f);
    const float grey = take_random_unit();
    set_gl_color(grey, grey, grey);
    draw_object_trail(&model_library, 0, static_cast<int32_t>(frame_counter / 100u));
    pop_matrix();
    enable_gl_cap(GL_DEPTH_TEST);
    for (int32_t i = 0; i < converging_particles; ++i) {
        // t goes from 0 to 0.96 in steps of 0.04, placing the 25 particles around a radius-200
        // circle about end, at the marker's height.
        const float t = static_cast<float>(i) * 0.04f;
        Particle p{};
        p.alive = 1;
        p.kind = ParticleKind::flicker_object;
        p.group = -1;
        p.life = 1.0f;
        p.child_threshold = 0.5f;
        p.random_turn = 1;
        p.position[0] = end.x + 200.0f * std::sin(k_full_turn * t);
        p.position[1] = end.y + 200.0f * std::cos(k_full_turn * t);
        p.position[2] = marker_height;
        // One draw r sets both the inward speed (up to 30) and the first two colour channels (0.5
        // to 1.0), so faster particles are brighter.
        const float r = take_random_unit();
        Vec2 towards{end.x - p.position[0], end.y - p.position[1]};
        normalize_vec2(&towards);
        p.velocity[0] = towards.x * r * 30.0f;
        p.velocity[1] = towards.y * r * 30.0f;
        p.seed = std::clamp(take_random_int(), 1, 32767);
        p.colour[0] = p.colour[1] = 0.5f + 0.5f * r;
        p.decay = 0.05f;
        spawn_particle(&effect_particles, &p, zone_index);
    }
}

TargetFiring find_target_firing(const World& w) {
    TargetFiring f;
    const TargetMarker* m = find_firing_marker(w);
    if (!m) return f;
    const Zone* zone = find_zone(m->zone);
    // Without a zone, or with a hub index outside the outline array, no marker is reported, so
    // only the discs are drawn and firing does nothing.
    if (!zone || m->hub < 0 || m->hub >= hub_slot_capacity) return f;
    f.marker = static_cast<int32_t>(m - w.target_markers);
    const Vec2 c = zone->maze.hub_outlines[m->hub].centre;
    Vec2 heading = w.ship.pose.ship_heading;
    normalize_vec2(&heading);
    // Beams start at the hub centre, not at the marker, and reach 1500 along the normalised
    // heading; for heading (3,4) the end is centre + (900, 1200).
    f.end = Vec2{c.x + beam_reach * heading.x, c.y + beam_reach * heading.y};
    f.bridge = find_target_bridge(zone->maze, c, f.end);
    return f;
}

}  // namespace

TargetFiring draw_target_markers(const World& w) {
    draw_markers(w);
    const TargetFiring f = find_target_firing(w);
    // find_target_firing sets marker only after checking the zone and the hub, and the lookups
    // below rely on that.
    if (f.marker < 0) return f;
    const TargetMarker& m = w.target_markers[f.marker];
    const Zone& zone = *find_zone(m.zone);
    const Vec2 c = zone.maze.hub_outlines[m.hub].centre;
    if (f.bridge >= 0) {
        Vec2 a, e;
        bridge_target_segment(zone.maze, f.bridge, &a, &e);
        emit_beams(zone, m.hub, c, a, e, m.position[2]);
        return f;
    }
    const Vec2 end = f.end;
    // With no bridge hit, the beams fan across a 100-wide segment at the end, 50 either side along
    // the perpendicular of end taken as a vector.
    Vec2 left{-end.y, end.x}, right{end.y, -end.x};
    normalize_vec2(&left);
    normalize_vec2(&right);
    const Vec2 a{end.x + left.x * open_space_half_width, end.y + left.y * open_space_half_width};
    const Vec2 e{end.x + right.x * open_space_half_width, end.y + right.y * open_space_half_width};
    emit_beams(zone, m.hub, c, a, e, m.position[2]);
    show_open_space_point(w, end, m.position[2], m.zone);
    return f;
}

void fire_target_markers(World* w, const TargetFiring& f) {
    // Cleared on every call, so the point force lasts only for frames whose beams reach open
    // space.
    w->point_force_active = 0;
    if (f.marker < 0) return;
    if (f.bridge >= 0) {
        wear_target_bridge(find_zone(w->target_markers[f.marker].zone), f.bridge);
        return;
    }
    w->point_force_position[0] = f.end.x;
    w->point_force_position[1] = f.end.y;
    w->point_force_active = 1;
}
