// Sphere-patch drawings requested by the platform drawer during a scene pass and drawn by the
// game frame after the second pass: a static table of five records.
#pragma once

#include <cstdint>

constexpr int32_t hud_sprite_capacity = 5;

struct HudSpriteRecord {
    uint8_t request;  // draw this record in the current frame
    int32_t detail;
    int32_t radius;
    int32_t segments;
    int32_t rings;
    float texture_step;
    uint8_t random_texture_offset;
    uint8_t checker;
    float texture_scale;
    int32_t stride_a, stride_b;
    int32_t index_offset;
    uint8_t plain_outline;
    float outline_colour[3];
    float position[3];  // world position, the zone's origin added
    float spare[3];
};

extern HudSpriteRecord hud_sprite_records[hud_sprite_capacity];
// The running request counter; a request takes slot (counter + 1) mod 5.
extern int32_t hud_sprite_request_counter;

// Clears the request bytes, the colours and the positions (static construction).
void init_hud_sprite_records();
// The record the next request fills: the counter advanced, its slot returned.
HudSpriteRecord* take_hud_sprite_record();
