/*
 * Hands out a static ring of five sprite records in turn. The counter is advanced before its slot
 * is returned, so from zero the requests get slots 1, 2, 3, 4, 0, then 1 again.
 */
#include "world/hud_sprites.h"

HudSpriteRecord hud_sprite_records[hud_sprite_capacity];
int32_t hud_sprite_request_counter;

void init_hud_sprite_records() {
    for (HudSpriteRecord& r : hud_sprite_records) {
        r.request = 0;
        for (int i = 0; i < 3; ++i) r.outline_colour[i] = r.position[i] = r.spare[i] = 0.0f;
    }
}

HudSpriteRecord* take_hud_sprite_record() {
    hud_sprite_request_counter = (hud_sprite_request_counter + 1) % hud_sprite_capacity;
    return &hud_sprite_records[hud_sprite_request_counter];
}
