// The static game state: the World record and the program-wide level counter. A plain record
// header: the generators, the drawers and the game frame read it; the game simulation
// completes the record.
#pragma once

#include <cstdint>

struct PlayerShip {
    float ship_position[2];
    float ship_height;
    int32_t ship_zone;
    float ship_heading, ship_previous_heading;
    uint8_t ship_move_in_progress;
};

struct BombRecord {
    uint8_t flag;
    int32_t frame;
    int32_t value;
};

// The blob display lists the mark drawer compiles on the first frame (8 size classes, 32 used
// per class); the mark ring only holds them. The landscape's decorations call them too.
struct MarkRing {
    int32_t mark_blob_lists[8][32];
    int32_t curve_blob_lists[8][256];
};

struct World {
    uint8_t camera_hold;
    uint8_t culling_off;
    int32_t camera_type = 1;
    int32_t saved_camera_type;
    float flyover_saved_position[2];
    float flyover_saved_height;
    int32_t flyover_saved_zone;
    int32_t flyover_target_states[3];
    int32_t flyover_kind;
    BombRecord bomb_record;
    PlayerShip ship;
    MarkRing mark_ring;
};

extern World world;
extern int32_t level;
