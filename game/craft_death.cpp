/*
 * Steps the drawer runs on one craft at a time. It plays a pending death through to its reward and
 * respawn frame, sinks a craft that lost its support, and eases a craft's position towards its
 * recent positions. Each step reads and writes only the craft given, apart from the reward and the
 * particle ring.
 */
#include "game/craft_death.h"

#include <algorithm>

#include "game/craft_hits.h"
#include "hud/particle_emitters.h"
#include "world/craft_records.h"
#include "world/outline.h"
#include "world/world.h"
#include "world/zone.h"

void play_craft_death_through(Craft* craft) {
    Craft& c = *craft;
    if (c.death_pending) {
        if (c.death_style == craft_death_ring) {
            // Where the craft is drawn: lowered by what it has sunk.
            const float centre[2] = {c.position.x, c.position.y};
            emit_particle_ring(centre, c.height + c.sink_offset, c.zone ? c.zone->header.zone_index : -1);
        }
        c.death_pending = 0;
        c.death_animating = 1;
        c.death_frame = 0;
        // A quiet death has length 0, and the increment below makes its frame 1 on this same call,
        // so it is rewarded at once. A burst death is rewarded on the eleventh call, counting this
        // one.
        c.death_length = c.death_style == craft_death_ring ? burst_death_length : 0;
    }
    if (c.death_animating) ++c.death_frame;
    if (c.death_animating && c.death_frame > c.death_length) {
        c.death_frame = 0;
        c.death_length = 0;
        c.death_pending = 0;
        c.death_animating = 0;
        award_craft_destruction(&c);
        c.respawn_frame = int32_t(frame_counter) + c.respawn_delay;
    }
}

void sink_dying_craft(Craft* craft) {
    Craft& c = *craft;
    if (!c.dying || c.dying_counter <= 0 || c.kind == CraftKind::player_slot) return;
    if (c.dying_counter <= craft_sink_frames) {
        // With the counter starting at 1, the craft sinks 1 + 2 + ... + 60 = 1830 in all before
        // its health is zeroed.
        c.sink_offset -= static_cast<float>(c.dying_counter);
        c.dying_counter += 1;
        return;
    }
    c.health = 0;
    c.dying_counter = 0;
}

void average_recent_positions(Craft* craft) {
    Craft& c = *craft;
    if (c.kind == CraftKind::player_slot) return;
    const int32_t n = c.recent_ring_full ? craft_recent_positions : std::clamp(c.recent_ring_index, 0, craft_recent_positions);
    if (n == 0) return;
    Vec2 sum{};
    for (int32_t i = 0; i < n; ++i) sum = add_vec2(sum, c.recent_positions[i]);
    const Vec2 mean = scale_vec2(sum, 1.0f / static_cast<float>(n));
    const Vec2 away = sub_vec2(mean, c.position);
    const float distance = measure_length2(away);
    const float reach = std::max(c.radius, 0.0f);
    // Distance exceeds reach, which is at least 0, so the divisor is nonzero. With radius 2 and
    // the mean 5 away, the craft moves 2 towards the mean. A negative radius gives reach 0 and
    // leaves the position unchanged.
    c.position = distance > reach ? add_vec2(c.position, scale_vec2(away, reach / distance)) : mean;
}

void settle_drawn_craft(Craft* craft) {
    sink_dying_craft(craft);
    average_recent_positions(craft);
}
