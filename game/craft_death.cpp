#include "game/craft_death.h"

#include "game/craft_hits.h"
#include "hud/particle_emitters.h"
#include "world/craft_records.h"
#include "world/world.h"
#include "world/zone.h"

void play_craft_death_through(Craft* craft) {
    Craft& c = *craft;
    if (c.death_pending) {
        if (c.death_style == craft_death_ring) {
            const float centre[2] = {c.position.x, c.position.y};
            emit_particle_ring(centre, c.height, c.zone ? c.zone->header.zone_index : -1);
        }
        c.death_pending = 0;
        c.death_animating = 1;
        c.death_frame = 0;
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
