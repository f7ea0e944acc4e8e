/*
 * Wears bridges down when craft hit them and takes them out of play when their hit points run out.
 * damage_bridge always subtracts the impact length from the bridge's hit points. Only craft whose
 * kind rules have marks_bridges go on to destroy the bridge, or else leave a hit mark, stop and
 * sound. destroy_bridge clears the bridge and both of its outline lines and sets the frame at
 * which it returns. It sets off bursts along the bridge's centreline and can scatter health
 * markers along that line.
 */
#include "game/bridge_damage.h"

#include <algorithm>
#include <cmath>

#include "audio/deck.h"
#include "game/craft_kinds.h"
#include "game/craft_targeting.h"
#include "game/pickup_markers.h"
#include "hud/particle_emitters.h"
#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int32_t hit_mark_period = 20;
constexpr int32_t explosion_steps = 100;

// The midpoint of a line A end and the nearer end of line B (its start on a tie).
Vec2 bridge_end(Vec2 a, const OutlineSegment& b) {
    const Vec2 other = measure_distance2(a, b.end) < measure_distance2(a, b.start) ? b.end : b.start;
    return Vec2{(a.x + other.x) * 0.5f, (a.y + other.y) * 0.5f};
}

}  // namespace

void damage_bridge(Zone* zone, int32_t craft_index, int32_t bridge_index, Vec2 impact, Vec2 hit_point) {
    MazeGraph& g = zone->maze;
    Bridge& b = g.bridges[bridge_index];
    Craft& c = zone->craft[craft_index];
    if (!b.live) return;
    // Wear happens before the kind check, so any craft lowers hit points, but a non-marking craft
    // leaves a bridge below 1 standing. Example: 50 points and an impact of length 12.7 give 37.3,
    // truncated to 37.
    b.hit_points = truncate_to_int32(static_cast<float>(b.hit_points) - measure_length2(impact));
    const CraftKindRules* rules = find_craft_kind_rules(c.kind);
    if (!rules || !rules->marks_bridges) return;
    if (b.hit_points < 1) {
        destroy_bridge(zone, bridge_index, true);
        play_game_sound(SoundEffectId::blast, 10, sfx_steal);
        return;
    }
    const MazeSettings& s = g.settings;
    DamageEffect mark{};
    mark.seed = take_random_int();
    // A random starting phase within the 20-frame period keeps marks from pulsing in step.
    mark.frame = take_random_int() % hit_mark_period;
    mark.kind = damage_hit_mark;
    mark.period = hit_mark_period;
    const float width = std::clamp(s.bridge_half_width * 2.0f, 0.0f, 100.0f);
    mark.position = Vec3{hit_point.x, hit_point.y, s.deck_height * 0.125f};
    mark.scale = Vec3{width, width, 5.0f};
    // With the effect list full the mark is dropped, but the craft still stops and the sound still
    // plays.
    if (b.effect_count < damage_effect_capacity) {
        mark.active = 1;
        b.effects[b.effect_count++] = mark;
    }
    c.velocity = Vec2{};
    // Craft hit bridges in every shown zone: the ship is measured in this zone's frame.
    const Vec2 ship = get_ship_position_in_zone(*zone);
    // Lifting the hit by the zone's base height puts it in the same vertical frame as the ship's
    // height.
    const Vec3 at{hit_point.x, hit_point.y, zone->header.base_height + s.deck_height * 0.125f};
    const float d = distance3(at, Vec3{ship.x, ship.y, world_ref->ship.pose.ship_height});
    // The farther the hit, the quieter: the distance is the float level.
    if (d <= static_cast<float>(bridge_hit_sound_reach))
        play_sound_effect(&deck_a, static_cast<int32_t>(SoundEffectId::bridge_hit), 10, true, true, d, true);
}

void destroy_bridge(Zone* zone, int32_t bridge_index, bool with_markers) {
    MazeGraph& g = zone->maze;
    if (g.bridge_count <= 0) return;
    // An index past the end is pulled to the last bridge: index 7 of 5 bridges damages bridge 4.
    const int32_t i = std::clamp(bridge_index, 0, g.bridge_count - 1);
    Bridge& b = g.bridges[i];
    if (!b.live || zone->rerolled) return;
    // A revived bridge never drops markers, even when they are asked for.
    const bool markers = with_markers && !b.revived;
    b.drawable = 0;
    b.live = 0;
    // The bridge comes back 250 frames from now, or 4250 in infection mode.
    b.revive_frame = static_cast<int32_t>(frame_counter) +
                     (game_mode == GameMode::infection ? bridge_down_frames_infection : bridge_down_frames);
    b.destroyed = 1;
    prune_damage_effects(&b);
    g.lines_b[i].live = 0;
    g.lines_a[i].live = 0;
    const OutlineSegment& a = g.lines_a[i];
    // Each end of line A is paired with the nearer end of line B, so e0 and e1 are the ends of the
    // centreline between the two lines.
    const Vec2 e0 = bridge_end(a.start, g.lines_b[i]);
    const Vec2 e1 = bridge_end(a.end, g.lines_b[i]);
    const Vec2 span = sub_vec2(e1, e0);
    // A span of length 300 gives at least 30, raised to the half width or deck height if either is
    // larger.
    const float radius = std::max({measure_length2(span) * 0.1f, g.half_width, g.settings.deck_height});
    const int32_t z = zone->header.zone_index;
    // Ten bursts at t = 0, 0.1 … 0.9, so none sits on the far end.
    for (float t = 0.0f; t < 1.0f; t += 0.1f) {
        const float at[3] = {e0.x + span.x * t, e0.y + span.y * t, zone->header.base_height};
        spawn_particle_burst(&model_library, at, radius, explosion_steps, BurstMode::sparks, z);
    }
    if (!markers) return;
    const int32_t n = take_random_int() % 10 + 1;
    // The marker value drops by 5 per level and never goes below 0. Example: a base of 40 at level
    // 3 gives 25.
    const int32_t value = std::max(world_ref->bridge_blast_base - 5 * level, 0);
    const float step = 1.0f / static_cast<float>(n);
    // Markers are spaced 1/n of the span apart starting at e0. With n = 4 they sit at t = 0, 0.25,
    // 0.5 and 0.75.
    for (float t = 0.0f; t < 1.0f; t += step)
        spawn_marker_at(&zone->marker_pool, Vec2{e0.x + span.x * t, e0.y + span.y * t}, pickup_health, value, z);
}
